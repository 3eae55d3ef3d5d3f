#include "graphics/text/FontCache.h"

#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/GlyphPages.h"
#include "graphics/text/GlyphFont.h"

namespace graphics {

namespace {

os::InputStream* streamOf(FT_Stream record) {
    return static_cast<os::InputStream*>(record->descriptor.pointer);
}

// FreeType calls these from C frames: nothing may be thrown through them.
unsigned long readStream(FT_Stream record, unsigned long offset, unsigned char* buffer, unsigned long count) {
    os::InputStream* stream = streamOf(record);
    // Count 0 asks for a seek, which succeeds by answering 0; the next read
    // seeks anyway.
    if (!stream || !buffer || count == 0) return 0;
    try {
        stream->seek(static_cast<std::int64_t>(offset), os::kSeekBegin);
        unsigned long done = 0;
        while (done < count) {
            const unsigned long want = count - done;
            const std::uint32_t chunk = static_cast<std::uint32_t>(want > 0x40000000ul ? 0x40000000ul : want);
            const std::uint32_t got = stream->read(buffer + done, chunk);
            if (got == 0) break;
            done += got;
        }
        return done;
    } catch (...) {
        return 0;
    }
}

void closeStream(FT_Stream record) {
    os::InputStream* stream = streamOf(record);
    if (!stream) return;
    try {
        stream->close();
    } catch (...) {
    }
}

// A stream record over the given stream, which the record's owner deletes.
FT_Stream makeRecord(os::InputStream* stream) {
    auto* record = new FT_StreamRec{};
    record->descriptor.pointer = stream;
    record->read = &readStream;
    record->close = &closeStream;
    try {
        record->size = static_cast<unsigned long>(static_cast<std::uint32_t>(stream->size()));
        const std::int64_t at = stream->tell();
        record->pos = at < 0 ? 0 : static_cast<unsigned long>(at);
    } catch (const os::IOException&) {
        // Unmeasurable: FreeType then finds nothing to read and refuses the face.
        record->size = 0;
        record->pos = 0;
    }
    return record;
}

// Named by the file of the skin package, which is what the user can mend:
// the streams are often copies in memory whose own names say nothing.
[[noreturn]] void throwBadFont(const char16_t* fileName) {
    os::String message(u"Bad font file ");
    message.append(os::String(fileName));
    throw os::FormatException(message);
}

constexpr const char16_t* kRegularFile = u"Font.ttf";
constexpr const char16_t* kBoldFile = u"FontBD.ttf";

void deleteRecord(FT_StreamRec_*& record) {
    if (!record) return;
    delete streamOf(record);
    delete record;
    record = nullptr;
}

}  // namespace

FontCache::FontCache(os::InputStream* regular, os::InputStream* bold) {
    try {
        if (!regular) throwBadFont(kRegularFile);
        if (!bold) throwBadFont(kBoldFile);
        regularStream_ = makeRecord(regular);
        regular = nullptr;
        boldStream_ = makeRecord(bold);
        bold = nullptr;

        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) throw std::bad_alloc();
        library_ = library;

        FT_Open_Args args{};
        args.flags = FT_OPEN_STREAM;
        args.stream = regularStream_;
        FT_Face face = nullptr;
        if (FT_Open_Face(library_, &args, 0, &face) != 0) throwBadFont(kRegularFile);
        regularFace_ = face;
        args.stream = boldStream_;
        face = nullptr;
        if (FT_Open_Face(library_, &args, 0, &face) != 0) throwBadFont(kBoldFile);
        boldFace_ = face;
    } catch (...) {
        // No destructor runs for a constructor that throws.
        delete regular;
        delete bold;
        if (regularFace_) FT_Done_Face(regularFace_);
        if (boldFace_) FT_Done_Face(boldFace_);
        if (library_) FT_Done_FreeType(library_);
        deleteRecord(regularStream_);
        deleteRecord(boldStream_);
        throw;
    }
}

FontCache::~FontCache() {
    // GL text keeps glyphs of these fonts in texture pages; they go first,
    // while the fonts they came from still exist.  No scene context is made
    // just for this: without one there are no pages.
    if (GLSceneContext* scene = GLSceneContext::current()) {
        GLState* state = scene->glState();
        if (state != nullptr && state->glyphCache() != nullptr) state->glyphCache()->clear();
    }
    for (std::uint32_t i = 0; i < fonts_.size(); ++i) delete fonts_[i];
    FT_Done_Face(regularFace_);
    FT_Done_Face(boldFace_);
    FT_Done_FreeType(library_);
    deleteRecord(regularStream_);
    deleteRecord(boldStream_);
}

GlyphFont* FontCache::get(const FontDescriptor& descriptor) {
    // Antialiasing and outline width are not compared: one font serves both.
    for (std::uint32_t i = 0; i < fonts_.size(); ++i) {
        GlyphFont* font = fonts_[i];
        if (font && font->descriptor()->pixelSize == descriptor.pixelSize &&
            font->descriptor()->bold == descriptor.bold)
            return font;
    }
    auto* made = new GlyphFont(descriptor, *this);
    if (!fonts_.pushBack(made)) {
        // Not kept: a font the cache does not own would outlive the skin's
        // teardown.  The last font stands in; with none the caller is told.
        delete made;
        return fonts_.size() == 0 ? nullptr : fonts_[fonts_.size() - 1];
    }
    return made;
}

}  // namespace graphics

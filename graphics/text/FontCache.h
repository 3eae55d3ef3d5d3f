// The FreeType library, the regular and bold faces and the fonts made over
// them: one font per pixel size and weight, owned here.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/text/Font.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StreamRec_;

namespace os {
class InputStream;
}

namespace graphics {
class GlyphFont;

class FontCache {
public:
    // Takes over both streams (deleted here, also when this throws).  A missing stream, or one
    // that FreeType cannot open as a face, throws os::FormatException ("Bad font file Font.ttf" or
    // "Bad font file FontBD.ttf"): a skin cannot load without both faces, so a built cache
    // always has them.
    FontCache(os::InputStream* regular, os::InputStream* bold);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    // First font with the same pixel size and bold byte, else a new one appended.  Fonts stay
    // until the cache goes.  When the list cannot grow the new font is dropped and the last
    // one answers; null when there is none.
    GlyphFont* get(const FontDescriptor& descriptor);
    FT_LibraryRec_* library() const { return library_; }
    FT_FaceRec_* regularFace() const { return regularFace_; }
    FT_FaceRec_* boldFace() const { return boldFace_; }
    std::uint32_t fontCount() const { return fonts_.size(); }

private:
    FT_LibraryRec_* library_ = nullptr;
    os::Vector<GlyphFont*> fonts_;
    FT_StreamRec_* regularStream_ = nullptr;
    FT_StreamRec_* boldStream_ = nullptr;
    FT_FaceRec_* regularFace_ = nullptr;
    FT_FaceRec_* boldFace_ = nullptr;
};
}  // namespace graphics

/*
 * Builds font caches over whole, damaged and missing font data and checks what they look up,
 * refuse and release. The streams are made with new and belong to the cache from the constructor
 * call on, even when it throws, so the tests never delete them. Streams given a log write their
 * closing and deletion into it, which is how the teardown order becomes visible. Drawing a word
 * makes the glyphs get loaded, so a font that was merely listed is also shown to work.
 */
#include "graphics/text/FontCache.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/collections/ChunkAllocator.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/RefusingHeap.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/GlyphPages.h"
#include "graphics/display/gl/RectPacker.h"
#include "graphics/display/gl/TextureStoreBase.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/RecordingGL.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/GlyphFont.h"

namespace graphics {
namespace {

// Starts from the path this source was compiled under, so the data is found whatever the working
// directory: /a/b/FontCache_test.cpp gives /a/b/testdata/fontcache_fuzz/ plus the name.
std::string testDataPath(const char* name) {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/testdata/fontcache_fuzz/" + name;
}

// A file that cannot be opened gives an empty vector, not an error; tests that could mistake this
// for a damaged font check the size first.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    const std::string bytes = read.str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A memory stream over its own bytes that can note its closing and deletion
// in a shared log, and can fail every read.
class TestStream final : public os::CMemoryInputStream {
public:
    // The base class is constructed before bytes_ exists, so it starts over nothing and is pointed
    // at the bytes in the body.
    explicit TestStream(std::vector<std::uint8_t> bytes, std::vector<std::string>* log = nullptr,
                        std::string tag = {}, bool failReads = false)
        : os::CMemoryInputStream(nullptr, 0),
          bytes_(std::move(bytes)),
          log_(log),
          tag_(std::move(tag)),
          failReads_(failReads) {
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }
    // The log is written from the destructor, so it has to outlive whatever cache owns the stream.
    ~TestStream() override {
        if (log_) log_->push_back("delete " + tag_);
    }
    void close() override {
        if (log_) log_->push_back("close " + tag_);
        os::CMemoryInputStream::close();
    }
    // With failReads_ set the size can still be asked; just the reading throws. The cache must
    // catch this in its read callback, because FreeType's C frames lie between.
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        if (failReads_) throw os::IOException(u"read failed");
        return os::CMemoryInputStream::read(buffer, count);
    }

private:
    // The base reads straight from this buffer, so it must not be resized after reset.
    std::vector<std::uint8_t> bytes_;
    // Not owned; null when the test does not follow the stream's life.
    std::vector<std::string>* log_;
    std::string tag_;
    bool failReads_;
};

using testing::fontOf;

std::unique_ptr<FontCache> dejaVuCache() {
    return std::make_unique<FontCache>(new TestStream(fileBytes(testing::dejaVuSansPath())),
                                       new TestStream(fileBytes(testing::dejaVuSansBoldPath())));
}

// Draws the text glyph by glyph through the painter's mask drawing and
// counts the pixels that changed.
std::size_t drawWord(Font& font, const std::u16string& text, bool outline) {
    // The canvas starts opaque white and the ink is black, so a pixel that is no longer white was
    // touched by a glyph.
    Painter painter = testing::makePainter(Argb32, 200, 60, 0xFFFFFFFFu);
    std::int32_t x = 4;
    const std::int32_t baseline = 40;
    for (char16_t c : text) {
        Glyph* g = font.glyph(c, 0);
        const GlyphBitmap* b = outline ? g->outline : g->plain;
        // A glyph without ink draws nothing but still moves the pen below.
        if (b && b->pixels && b->width > 0 && b->rows > 0) {
            // Bitmap offsets are relative to the pen and the baseline: top -10 with 10 rows covers
            // y 30 to 40 here.
            const Rect r(x + b->left, baseline + b->top, x + b->left + b->width, baseline + b->top + b->rows);
            // The flag tells the painter whether the rows are packed 1-bit or one byte a pixel;
            // the wrong one would misread the row length.
            painter.drawMask(r, b->pixels, b->mono ? 1u : 0u, 0xFF000000u);
        }
        x += g->advance;
    }
    return testing::changedPixels(painter, 0xFFFFFFFFu).size();
}

// Compares pointers, since the promise is the same font object and not just an equal one.
TEST(FontCache, GetMatchesPixelSizeAndBoldOnly) {
    auto cache = dejaVuCache();
    EXPECT_EQ(cache->fontCount(), 0u);
    GlyphFont* plain = cache->get(fontOf(14));
    EXPECT_EQ(cache->fontCount(), 1u);
    // Antialiasing and outline width do not make another font: the first one made stays.
    EXPECT_EQ(cache->get(fontOf(14, 0, 0, 2)), plain);
    // The request for antialias 0 and outline width 2 was answered by this font without altering
    // its descriptor.
    EXPECT_EQ(plain->descriptor()->antialias, 1);
    EXPECT_EQ(plain->descriptor()->outlineWidth, 1u);
    EXPECT_EQ(cache->fontCount(), 1u);

    GlyphFont* bold = cache->get(fontOf(14, 1));
    GlyphFont* larger = cache->get(fontOf(15));
    EXPECT_NE(bold, plain);
    EXPECT_NE(larger, plain);
    EXPECT_NE(larger, bold);
    EXPECT_EQ(cache->fontCount(), 3u);
    // The lookup must also find entries behind the first: bold 14 is second in the list and
    // regular 15 third.
    EXPECT_EQ(cache->get(fontOf(14, 1, 0, 2)), bold);
    EXPECT_EQ(cache->get(fontOf(15)), larger);
    EXPECT_EQ(cache->fontCount(), 3u);
    EXPECT_EQ(&plain->cache(), cache.get());
    EXPECT_NE(cache->regularFace(), cache->boldFace());
    EXPECT_NE(cache->library(), nullptr);
}

// A damaged file may be refused or accepted, but a refusal must be a FormatException and an
// accepted face must survive drawing. An exception of another type escapes the catch and fails the
// test.
TEST(FontCache, BadFontFilesThrowOrGiveAFontThatDraws) {
    const std::vector<std::uint8_t> sans = fileBytes(testing::dejaVuSansPath());
    ASSERT_GT(sans.size(), 100000u);
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(18);
    std::vector<std::uint8_t> noise(100);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0,    0,
                                           0x0D, 'I', 'H', 'D', 'R',  0,    0,    0,    1,    0,    0,
                                           0,    1,   8,   6,   0,    0,    0,    0x1F, 0x15, 0xC4, 0x89};
    // n must not exceed the font's size; the size check above covers the fixed lengths used below.
    auto prefix = [&](std::size_t n) {
        return std::vector<std::uint8_t>(sans.begin(), sans.begin() + static_cast<long>(n));
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool failReads;
        bool mustThrow;  // not a font at all; the others may open or not
    };
    // Truncated fonts of 1 KiB and more may keep enough of their headers to open, so either
    // outcome is allowed. In the throwing case the size is right but reads deliver nothing, so the
    // face must be refused.
    const std::vector<Case> cases = {
        {"empty", {}, false, true},
        {"random bytes", noise, false, true},
        {"png", png, false, true},
        {"16 bytes of the font", prefix(16), false, true},
        {"1 KiB of the font", prefix(1024), false, false},
        {"half the font", prefix(sans.size() / 2), false, false},
        {"90 percent of the font", prefix(sans.size() * 9 / 10), false, false},
        {"reads throw", sans, true, true},
        // Opens, but holds one 8-pixel strike of two 1-bit glyphs.
        {"bitmap font", fileBytes(testDataPath("two_glyphs.bdf")), false, false},
    };
    // Without this check a missing data file would pass unnoticed: its empty bytes would be
    // refused, which this case allows.
    ASSERT_GT(cases.back().bytes.size(), 100u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The damaged file as the regular face, then as the bold one.
        for (bool asBold : {false, true}) {
            // Both are new in each round, because the previous cache deleted its streams whether
            // or not it was built.
            auto* damaged = new TestStream(c.bytes, nullptr, {}, c.failReads);
            auto* good = new TestStream(sans);
            std::unique_ptr<FontCache> cache;
            try {
                cache = asBold ? std::make_unique<FontCache>(good, damaged)
                               : std::make_unique<FontCache>(damaged, good);
            } catch (const os::FormatException& e) {
                EXPECT_NE(std::u16string(e.message()).find(u"Bad font file"), std::u16string::npos);
                // A refusal is acceptable for every case; mustThrow forbids only the opening
                // checked below.
                continue;
            }
            EXPECT_FALSE(c.mustThrow) << (asBold ? "as bold" : "as regular");
            // FreeType accepted it: every font over it must still draw without fault.
            for (std::uint8_t antialias : {1, 0}) {
                // Made directly and not through get, which ignores antialiasing and would hand the
                // first font back for the second pass. It also goes before the cache whose face it
                // uses.
                GlyphFont font(fontOf(20, asBold ? 1 : 0, antialias, 2), *cache);
                drawWord(font, u"Hamburg", false);
                drawWord(font, u"Hamburg", true);
            }
        }
    }
}

// The face opens, but FreeType refuses every outline: the glyphs stay empty
// with zero metrics, and the text draws nothing.
TEST(FontCache, FontWithDamagedOutlinesGivesEmptyGlyphs) {
    std::vector<std::uint8_t> damaged = fileBytes(testing::dejaVuSansPath());
    ASSERT_GT(damaged.size(), 12u);
    auto be32 = [&](std::size_t at) {
        // Font files store numbers with the high byte first: 00 00 01 2C reads as 300.
        return static_cast<std::uint32_t>(damaged[at] << 24 | damaged[at + 1] << 16 | damaged[at + 2] << 8 |
                                          damaged[at + 3]);
    };
    // The table count is the 16-bit number at byte 4 of the file header.
    const std::size_t tables = static_cast<std::size_t>(damaged[4] << 8 | damaged[5]);
    bool overwritten = false;
    for (std::size_t i = 0; i < tables; ++i) {
        // The header takes 12 bytes and each table record 16, so record 2 starts at byte 44. A
        // record holds the tag, a checksum, the offset and the length, four bytes each.
        const std::size_t record = 12 + 16 * i;
        if (std::string(damaged.begin() + static_cast<long>(record),
                        damaged.begin() + static_cast<long>(record) + 4) != "glyf")
            continue;
        // The offset counts from the start of the file, so it indexes the vector directly.
        const std::size_t offset = be32(record + 8);
        const std::size_t length = be32(record + 12);
        // Keeps the fill below inside the vector if the directory is not what the test expects.
        ASSERT_LE(offset + length, damaged.size());
        std::fill(damaged.begin() + static_cast<long>(offset),
                  damaged.begin() + static_cast<long>(offset + length), std::uint8_t{0xFF});
        overwritten = true;
    }
    // Stops here when the font has no such table, since it would then be undamaged and the checks
    // below would fail for a misleading reason.
    ASSERT_TRUE(overwritten);

    // Only outline data was overwritten; the directory and the other tables are intact, so the
    // face still opens.
    FontCache cache(new TestStream(damaged), new TestStream(fileBytes(testing::dejaVuSansBoldPath())));
    for (std::uint8_t antialias : {1, 0}) {
        GlyphFont font(fontOf(20, 0, antialias), cache);
        EXPECT_EQ(font.metrics()->xHeight, 0);
        EXPECT_EQ(font.metrics()->capHeight, 0);
        EXPECT_GT(font.metrics()->lineHeight, 0);  // the size metrics do not need outlines
        for (char16_t c : std::u16string(u"Hamburg")) {
            Glyph* g = font.glyph(c, 0);
            // The record is still made for the character asked for, although nothing could be
            // loaded for it.
            EXPECT_EQ(g->code, c);
            EXPECT_EQ(g->advance, 0);
            EXPECT_EQ(g->width, 0);
            // An empty glyph still has both bitmap nodes, with null pixels; code reading them
            // tests the pixels, not the node.
            EXPECT_EQ(g->plain->pixels, nullptr);
            EXPECT_EQ(g->outline->pixels, nullptr);
        }
        EXPECT_EQ(drawWord(font, u"Hamburg", true), 0u);
    }
    // The bold face is whole and unaffected.
    EXPECT_GT(cache.get(fontOf(20, 1))->glyph(u'H', 0)->advance, 0);
}

// Ownership passes even when construction fails: whatever stream was given must be deleted exactly
// once.
TEST(FontCache, MissingStreamsThrowAndTheOtherStreamIsDeleted) {
    std::vector<std::string> log;
    EXPECT_THROW(FontCache(nullptr, new TestStream(fileBytes(testing::dejaVuSansPath()), &log, "bold")),
                 os::FormatException);
    // No closing is logged, because the null check throws before a stream record or face exists.
    EXPECT_EQ(log, (std::vector<std::string>{"delete bold"}));
    log.clear();
    // The empty stream does no harm here: the missing bold stream is noticed before anything is
    // read.
    EXPECT_THROW(FontCache(new TestStream({}, &log, "regular"), nullptr), os::FormatException);
    EXPECT_EQ(log, (std::vector<std::string>{"delete regular"}));
    // A regular face that opens and a bold one that does not: both go.
    log.clear();
    EXPECT_THROW(FontCache(new TestStream(fileBytes(testing::dejaVuSansPath()), &log, "regular"),
                           new TestStream({1, 2, 3}, &log, "bold")),
                 os::FormatException);
    // Needed before back() is called on the log.
    ASSERT_FALSE(log.empty());
    // Deletions are counted instead of comparing the whole log, so the test does not depend on
    // when FreeType closes a stream it refused.
    EXPECT_EQ(std::count(log.begin(), log.end(), "delete regular"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "delete bold"), 1);
    // The regular record is deleted before the bold one, after both faces and the library are
    // gone.
    EXPECT_EQ(log.back(), "delete bold");
}

TEST(FontCache, MissingFontNamesTheSkinFile) {
    struct Case {
        const char* name;
        bool regular;
        bool bold;
        const char16_t* file;
    };
    // With neither stream the regular file is named, because it is checked first.
    const Case cases[] = {
        {"no regular", false, true, u"Font.ttf"},
        {"no bold", true, false, u"FontBD.ttf"},
        {"neither", false, false, u"Font.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream that is present is not deleted here; the throwing constructor does that.
        os::InputStream* regular = c.regular ? new TestStream(fileBytes(testing::dejaVuSansPath())) : nullptr;
        os::InputStream* bold = c.bold ? new TestStream(fileBytes(testing::dejaVuSansBoldPath())) : nullptr;
        try {
            FontCache cache(regular, bold);
            // Reached only when construction succeeded, which would otherwise let the test pass
            // without checking a message.
            ADD_FAILURE() << "a cache without a face";
        } catch (const os::FormatException& e) {
            EXPECT_EQ(std::u16string(e.message()), std::u16string(u"Bad font file ") + c.file);
        }
    }
    // A stream that is no font is named by its file too.
    try {
        // The regular face has to open first, or the message would name its file instead.
        FontCache cache(new TestStream(fileBytes(testing::dejaVuSansPath())), new TestStream({1, 2, 3}));
        ADD_FAILURE() << "a cache over a bad bold face";
    } catch (const os::FormatException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"Bad font file FontBD.ttf");
    }
}

TEST(FontCache, FontsStayUntilTheCacheGoes) {
    auto cache = dejaVuCache();
    std::vector<GlyphFont*> made;
    // Past the list's first growth steps.
    for (std::uint32_t size = 6; size < 46; ++size) made.push_back(cache->get(fontOf(size, size % 2)));
    // Sizes 6 to 45 make 40 fonts, the odd sizes bold and the even ones regular.
    EXPECT_EQ(cache->fontCount(), 40u);
    for (std::uint32_t i = 0; i < made.size(); ++i) {
        // Undoes the order of creation: index 1 is size 7, which is bold.
        const std::uint32_t size = 6 + i;
        EXPECT_EQ(cache->get(fontOf(size, size % 2, 0, 2)), made[i]) << size;
        EXPECT_EQ(made[i]->descriptor()->pixelSize, size);
        // The forty fonts share two faces, so drawing with each after the others exist shows that
        // none depends on being the one made last.
        EXPECT_GT(drawWord(*made[i], u"Ha", false), 0u) << size;
    }
    EXPECT_EQ(cache->fontCount(), 40u);
}

// The font list lives in the program's heap; a refusing heap stops it growing.
// Small fonts keep every glyph block below the refused size.
TEST(FontCache, FontThatCannotBeListedIsDroppedAndTheLastAnswers) {
    auto cache = dejaVuCache();
    {
        // Its bitmap nodes go back to the pool, where the refused fonts find them.
        GlyphFont warm(fontOf(6), *cache);
    }
    {
        os::testing::RefusingHeap heap;
        // The limit must lie below the size of the list's first block, or the font would be kept
        // and get would not answer null.
        heap.refuseAbove(100);
        EXPECT_EQ(cache->get(fontOf(6)), nullptr);
        // Shows that the null came from a refused allocation and not from some other path.
        EXPECT_GE(heap.refusals(), 1u);
    }
    EXPECT_EQ(cache->fontCount(), 0u);
    std::vector<GlyphFont*> made;
    // Sizes 6 to 21 give sixteen fonts, the point at which the test relies on the list having to
    // grow for one more.
    for (std::uint32_t size = 6; size < 22; ++size) made.push_back(cache->get(fontOf(size)));
    ASSERT_EQ(cache->fontCount(), 16u);
    {
        os::testing::RefusingHeap heap;
        heap.refuseAbove(100);
        // The answer is the font of size 21, although size 5 was asked for: callers may get a font
        // of another size when memory is short.
        EXPECT_EQ(cache->get(fontOf(5)), made.back());
        EXPECT_GE(heap.refusals(), 1u);
    }
    EXPECT_EQ(cache->fontCount(), 16u);
    // With the heap willing again the same request makes a real font, so the failed attempt left
    // nothing behind that would match.
    GlyphFont* five = cache->get(fontOf(5));
    EXPECT_EQ(five->descriptor()->pixelSize, 5u);
    EXPECT_EQ(cache->fontCount(), 17u);
}

// Glyphs of the fonts that GL text put into texture pages go with the fonts:
// the pages are dropped and the labels' slots emptied and forgotten.
TEST(FontCache, TeardownEmptiesTheGlGlyphPages) {
    // The order of declaration matters: the cache's destructor looks for the current scene, so the
    // recorder and the scene must both outlive the cache made in the inner block.
    RecordingGL gl;
    GLSceneContext scene(gl);
    ASSERT_NE(scene.glState(), nullptr);
    GlyphPages* pages = scene.glState()->glyphCache();
    ASSERT_NE(pages, nullptr);
    auto texture = std::make_unique<GLTexture>();
    // Gives the page a texture name, so that dropping it shows up as a GL deletion.
    texture->glName = 40;
    auto tree = std::make_unique<RectPacker>();
    tree->reset(64, 64);
    pages->addPage(std::move(texture), std::move(tree));
    GlyphSlot slot;
    slot.glyph[0] = 0;
    slot.glyph[1] = 7;
    slot.glyph[2] = 0;
    // The pages keep the slot's address and write to it when they are cleared, so it too must
    // outlive the cache.
    pages->addSlot(&slot);
    {
        auto cache = dejaVuCache();
        EXPECT_GT(drawWord(*cache->get(fontOf(14)), u"Ha", false), 0u);
        // From here on only the teardown at the end of the block is recorded.
        gl.clearCalls();
    }
    EXPECT_EQ(pages->pageCount(), 0u);
    EXPECT_EQ(pages->slotCount(), 0u);
    EXPECT_TRUE(slot.isEmpty());
    EXPECT_EQ(gl.trace({"glDeleteTextures"}), (std::vector<std::string>{"glDeleteTextures(1, ptr)"}));
    // The one deletion is the only GL call; tearing down the fonts themselves makes none.
    EXPECT_EQ(gl.calls().size(), 1u);
}

TEST(FontCache, TearsDownFontsThenFacesThenStreams) {
    std::vector<std::string> log;
    {
        // The log is declared outside this block because the streams write to it while the cache
        // is being destroyed.
        FontCache cache(new TestStream(fileBytes(testing::dejaVuSansPath()), &log, "regular"),
                        new TestStream(fileBytes(testing::dejaVuSansBoldPath()), &log, "bold"));
        // Two sizes in both weights put both faces to use with several fonts over each.
        for (std::uint32_t size : {10u, 20u})
            for (std::uint8_t bold : {0, 1}) {
                GlyphFont* font = cache.get(fontOf(size, bold));
                EXPECT_GT(drawWord(*font, u"Hamburg", false), 0u);
            }
        // Opening the faces and loading glyphs must not close or delete a stream, since later
        // glyphs are still read from it.
        EXPECT_TRUE(log.empty());
    }
    // Closing a face closes its stream; the streams themselves go last.
    EXPECT_EQ(log,
              (std::vector<std::string>{"close regular", "close bold", "delete regular", "delete bold"}));
}

}  // namespace
}  // namespace graphics

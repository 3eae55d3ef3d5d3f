// FreeType itself, driven directly, is the judge of what drawn text should
// look like: the glyphs it renders, set side by side by their advances and
// laid black over white with exact arithmetic, must match what the text
// drawing puts on a surface to within one level per channel.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/streams/Stream.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/FontCache.h"
#include "graphics/text/GlyphFont.h"
#include "graphics/text/TextDraw.h"

namespace graphics {
namespace {

using testing::dejaVuCache;

constexpr std::int32_t kWidth = 260;
constexpr std::int32_t kHeight = 40;
constexpr std::int32_t kPenX = 6;
constexpr std::int32_t kBaseline = 28;

// Grey levels, row by row, of the text as FreeType renders it.
class Reference {
public:
    Reference(const std::string& path, std::uint32_t pixelSize) {
        FT_Init_FreeType(&library_);
        ok_ = FT_New_Face(library_, path.c_str(), 0, &face_) == 0 &&
              FT_Set_Pixel_Sizes(face_, 0, pixelSize) == 0;
    }
    ~Reference() {
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    bool ok() const { return ok_; }

    // White, then each glyph's coverage a over what is there: d (255 - a) / 255.
    std::vector<double> draw(const std::u16string& text) {
        std::vector<double> grey(static_cast<std::size_t>(kWidth * kHeight), 255.0);
        std::int32_t pen = kPenX;
        for (char16_t code : text) {
            FT_Load_Char(face_, code, 0);
            FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL);
            const FT_GlyphSlot slot = face_->glyph;
            const FT_Bitmap& b = slot->bitmap;
            for (unsigned r = 0; r < b.rows; ++r) {
                for (unsigned c = 0; c < b.width; ++c) {
                    const std::int32_t x = pen + slot->bitmap_left + static_cast<std::int32_t>(c);
                    const std::int32_t y = kBaseline - slot->bitmap_top + static_cast<std::int32_t>(r);
                    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                    const double a = b.buffer[static_cast<std::ptrdiff_t>(r) * b.pitch + c];
                    double& d = grey[static_cast<std::size_t>(y * kWidth + x)];
                    d = d * (255.0 - a) / 255.0;
                }
            }
            pen += static_cast<std::int32_t>(slot->advance.x >> 6);
        }
        return grey;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
};

// Pixels whose channels are off the reference by more than one level.
std::int32_t misses(const Painter& drawn, const std::vector<double>& reference, std::string& first) {
    std::int32_t count = 0;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const Color c = testing::nativeAt(drawn, x, y);
            const double want = reference[static_cast<std::size_t>(y * kWidth + x)];
            for (std::uint32_t channel : {color::red(c), color::green(c), color::blue(c)}) {
                if (std::abs(static_cast<double>(channel) - want) <= 1.0) continue;
                if (count == 0) {
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                            std::to_string(channel) + ", FreeType gives " + std::to_string(want);
                }
                ++count;
                break;
            }
        }
    }
    return count;
}

TEST(FreeTypeJudge, WordsAndSingleGlyphsMatchFreeTypeWithinOneLevel) {
    std::unique_ptr<FontCache> cache = dejaVuCache();
    ASSERT_NE(cache, nullptr) << "DejaVu Sans is not installed";
    // Where two glyph boxes overlap, the reference lays them in the order
    // the drawing does, so the words hold to one level there as well.
    const std::u16string words = u"Hamburgefonstiv 0123";
    const std::u16string singles = u"HamburgefonstivWQ@&%g0123456789\x00C4\x00E9";
    for (std::uint32_t size : {14u, 20u}) {
        SCOPED_TRACE(size);
        FontDescriptor descriptor;
        descriptor.pixelSize = size;
        Font* font = cache->get(descriptor);
        Reference reference(testing::dejaVuSansPath(), size);
        ASSERT_TRUE(reference.ok());

        std::vector<std::u16string> texts = {words};
        for (char16_t code : singles) texts.emplace_back(1, code);
        for (const std::u16string& text : texts) {
            Painter drawn = testing::makePainter(Argb32, kWidth, kHeight, 0xFFFFFFFF);
            TextPen pen{0, &drawn, 0, 0};
            drawTextAt(*font, pen, text.c_str(), static_cast<std::int32_t>(text.size()), kPenX, kBaseline,
                       kTextBottom, 0xFF000000, 0, false, false);
            if (text == words) testing::saveForLooking(drawn, "FreeTypeJudge-Words" + std::to_string(size));
            std::string first;
            EXPECT_EQ(misses(drawn, reference.draw(text), first), 0)
                << "text of " << text.size() << " starting U+" << std::hex << static_cast<unsigned>(text[0])
                << ": " << first;
        }
    }
}

}  // namespace
}  // namespace graphics

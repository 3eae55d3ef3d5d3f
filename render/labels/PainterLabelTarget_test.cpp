#include "render/labels/PainterLabelTarget.h"

#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"

namespace render {
namespace {

using testing::SkinDataBuilder;
using testing::SkinnedFrame;

constexpr std::uint32_t kPaper = 0xFFFFFFFFu;

std::int32_t inkedPixels(const graphics::Painter& painter, const os::Rect& box) {
    std::int32_t n = 0;
    for (std::int32_t y = box.y0; y < box.y1; ++y)
        for (std::int32_t x = box.x0; x < box.x1; ++x) {
            graphics::Color c = 0;
            painter.getPixel(c, x, y);
            if ((c | 0xFF000000u) != kPaper) ++n;
        }
    return n;
}

TEST(PainterLabelTarget, MeasuresWithTheSkinFontsAndDrawsIntoTheBox) {
    SkinDataBuilder data;
    SkinnedFrame frame(data);
    graphics::Bitmap page(120, 60);
    page.fillRect(os::Rect(0, 0, 120, 60), kPaper);
    PainterLabelTarget target;
    EXPECT_FALSE(target.ready());
    EXPECT_EQ(target.measureText(u"Main Street", 1), (os::Point{0, 0})) << "no skin, no fonts";

    target.setFrame(&page, frame.skin.get());
    ASSERT_TRUE(target.ready());
    const os::Point size = target.measureText(u"Main Street", 1);
    EXPECT_GT(size.x, 0);
    EXPECT_GT(size.y, 0);
    EXPECT_EQ(target.measureText(u"", 1), (os::Point{0, 0}));
    EXPECT_GT(target.lineHeight(1), 0);
    // A font number past the list measures with the last font.
    EXPECT_GT(target.measureText(u"Main Street", 1000).x, 0);

    LabelTextLook look;
    look.font = 1;
    look.colour = 0xFF000000u;
    look.shadow = 0;
    const os::Rect box(10 << 16, 5 << 16, (10 + size.x) << 16, (5 + size.y) << 16);
    target.drawText(u"Main Street", look, box, 0);
    EXPECT_GT(inkedPixels(page, os::Rect(10, 5, 10 + size.x, 5 + size.y)), 0);
    EXPECT_EQ(inkedPixels(page, os::Rect(0, 0, 10, 40)), 0) << "nothing left of the box";

    // At a point with its baseline on it (centered labels): above the
    // point, and a descender below the baseline as the font says.
    std::int32_t descender = 1;
    std::int32_t capHeight = 0;
    target.textMetrics(1, descender, capHeight);
    EXPECT_LE(descender, 0);
    EXPECT_GT(capHeight, 0);
    EXPECT_LT(capHeight, target.lineHeight(1));
    const os::Rect at(60 << 16, 30 << 16, 60 << 16, 30 << 16);
    target.drawText(u"Ex", look, at, 0x108);
    EXPECT_GT(inkedPixels(page, os::Rect(60, 30 - capHeight, 60 + size.x, 30)), 0);
    EXPECT_EQ(inkedPixels(page, os::Rect(60, 30 - descender + 1, 100, 40)), 0)
        << "nothing below the descender";

    target.fillBox(os::Rect(100 << 16, 10 << 16, 110 << 16, 20 << 16), 0xFF2040C0u, 0xFF000000u);
    EXPECT_EQ(inkedPixels(page, os::Rect(101, 11, 109, 19)), 64);
}

// A name longer than the first leg of its path carries on round the corner:
// no glyph is lost and none is drawn past the end of the last leg.
TEST(PainterLabelTarget, TextAlongAPathCarriesOnRoundTheCorner) {
    SkinDataBuilder data;
    SkinnedFrame frame(data);
    graphics::Bitmap page(200, 200);
    page.fillRect(os::Rect(0, 0, 200, 200), kPaper);
    PainterLabelTarget target;
    target.setFrame(&page, frame.skin.get());
    ASSERT_TRUE(target.ready());
    const os::String name(u"Long Riverside Promenade");
    const std::int32_t width = target.measureText(name, 1).x;
    ASSERT_GT(width, 60);
    LabelTextLook look;
    look.font = 1;
    look.colour = 0xFF000000u;
    // Right along y = 40 for 40 pixels, then down along x = 60 far enough
    // for the rest.
    const os::Point path[] = {{20 << 16, 40 << 16}, {60 << 16, 40 << 16}, {60 << 16, (60 + width) << 16}};
    target.drawTextAlong(name, look, path, 3);
    EXPECT_GT(inkedPixels(page, os::Rect(15, 20, 58, 60)), 0) << "the first leg";
    EXPECT_GT(inkedPixels(page, os::Rect(40, 70, 90, 40 + width)), 0) << "the second leg";
    EXPECT_EQ(inkedPixels(page, os::Rect(0, 0, 200, 15)), 0) << "nothing above the path";
}

}  // namespace
}  // namespace render

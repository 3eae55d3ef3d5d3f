/*
 * Runs the target over a small bitmap and a built skin: first without a frame, then measuring,
 * then drawing, with the results judged by counting pixels that no longer have the paper colour.
 */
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

// The box is half open: x1 and y1 are not counted.
std::int32_t inkedPixels(const graphics::Painter& painter, const os::Rect& box) {
    std::int32_t n = 0;
    for (std::int32_t y = box.y0; y < box.y1; ++y)
        for (std::int32_t x = box.x0; x < box.x1; ++x) {
            graphics::Color c = 0;
            painter.getPixel(c, x, y);
            // Alpha is forced to opaque before comparing, so only a change of colour counts as
            // ink.
            if ((c | 0xFF000000u) != kPaper) ++n;
        }
    return n;
}

TEST(PainterLabelTarget, MeasuresWithTheSkinFontsAndDrawsIntoTheBox) {
    SkinDataBuilder data;
    SkinnedFrame frame(data);
    graphics::Bitmap page(120, 40);
    page.fillRect(os::Rect(0, 0, 120, 40), kPaper);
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
    // Zero alpha selects the drawing path without a shadow.
    look.shadow = 0;
    // Whole pixels shifted to 16.16, with exactly the measured size, so the text has no spare
    // room.
    const os::Rect box(10 << 16, 5 << 16, (10 + size.x) << 16, (5 + size.y) << 16);
    target.drawText(u"Main Street", look, box, 0);
    EXPECT_GT(inkedPixels(page, os::Rect(10, 5, 10 + size.x, 5 + size.y)), 0);
    EXPECT_EQ(inkedPixels(page, os::Rect(0, 0, 10, 40)), 0) << "nothing left of the box";

    target.fillBox(os::Rect(100 << 16, 10 << 16, 110 << 16, 20 << 16), 0xFF2040C0u, 0xFF000000u);
    // Leaves out the one-pixel rim where the frame lies: 8 by 8 inner pixels make 64.
    EXPECT_EQ(inkedPixels(page, os::Rect(101, 11, 109, 19)), 64);
}

}  // namespace
}  // namespace render

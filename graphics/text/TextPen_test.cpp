/*
 * Checks how a pen turns an angle into a glyph step and a flip, where it gets its painter, and how
 * it passes shapes on. The drawing tests work on two equal surfaces: one is drawn through the pen,
 * the other by calling the painter directly, and their pixels must match. This ties each pen call
 * to one painter operation, including the choice between whole-pixel and fixed-point rectangles.
 */
#include <string>

#include <gtest/gtest.h>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/text/TextDraw.h"

namespace graphics {
namespace {

constexpr Color kRed = 0xFF0000FF;
constexpr Color kBlue = 0xFFFF0000;

TEST(TextPen, AngleGoesToEightDegreeStepsAndTurnsOverNearAHalfTurn) {
    struct Case {
        std::int32_t degrees;
        std::int32_t step;
        bool flipped;
    };
    // A remainder of 5 or more rounds up: 172 is 21 * 8 + 4 and stays at step 21, while 173 rounds
    // to 22, past the last step, and turns over. Negative angles gain 180 and start flipped, so -7
    // becomes 173 and the second turn cancels the first, but -8 becomes 172 and stays flipped.
    const Case cases[] = {
        {0, 0, false},  {4, 0, false},   {5, 1, false},   {90, 11, false}, {172, 21, false}, {173, 0, true},
        {176, 0, true}, {180, 0, true},  {-1, 0, false},  {-4, 0, false},  {-5, 0, false},   {-7, 0, false},
        {-8, 21, true}, {-90, 11, true}, {-180, 0, true}, {200, 0, true},
    };
    for (const Case& c : cases) {
        TextPen pen;
        // The pen starts with other values so that setAngle has to write both fields on every
        // path.
        pen.rotationStep = 9;
        pen.flipped = 1;
        pen.setAngle(c.degrees);
        EXPECT_EQ(pen.rotationStep, c.step) << c.degrees;
        EXPECT_EQ(pen.flipped != 0, c.flipped) << c.degrees;
    }
}

TEST(TextPen, PensFromCanvasAndTheDefaultPenStartPlain) {
    Painter painter(Argb32, 8, 8);
    PainterCanvas canvas(&painter);
    const TextPen pen = TextPen::fromCanvas(canvas);
    EXPECT_EQ(pen.painter, &painter);
    EXPECT_EQ(pen.colour, 0u);
    EXPECT_EQ(pen.rotationStep, 0);
    EXPECT_EQ(pen.flipped, 0);

    TextPen& shared = TextPen::defaultPen();
    EXPECT_EQ(&shared, &TextPen::defaultPen());
    // The default pen takes the current painter once, on its first use, so this holds only while
    // that painter is still the current one.
    EXPECT_EQ(shared.painter, &Painter::current());
    EXPECT_EQ(shared.colour, 0u);
}

TEST(TextPen, ClipLinesRectanglesAndFramesGoToThePainter) {
    Painter painter = testing::makePainter(Argb32, 20, 20);
    TextPen pen{0, &painter, 0, 0};
    pen.setClip(Rect(2, 3, 15, 16));
    EXPECT_EQ(pen.getClip(), Rect(2, 3, 15, 16));
    // The clip is opened to the whole surface again, or it would cut the shapes below on one side
    // only.
    pen.setClip(Rect(0, 0, 20, 20));

    Painter expected = testing::makePainter(Argb32, 20, 20);
    pen.fillRect(Rect(1, 1, 5, 4), kRed);
    expected.fillRect(Rect(1, 1, 5, 4), kRed);
    // Fixed coordinates count 256 to the pixel, so 6 * 256 is pixel 6.
    pen.fillRect(Rect(6 * 256, 1 * 256, 9 * 256, 5 * 256), kBlue, true);
    expected.fillRectFixed(Rect(6 * 256, 1 * 256, 9 * 256, 5 * 256), kBlue);
    pen.frameRect(Rect(1, 8, 7, 14), kRed);
    expected.drawFrame(Rect(1, 8, 7, 14), kRed, 0);
    pen.frameRect(Rect(10 * 256, 8 * 256, 18 * 256, 15 * 256), kBlue, true);
    expected.fillRectFrame(Rect(10 * 256, 8 * 256, 18 * 256, 15 * 256), 1, kBlue);
    pen.drawLine(0, 18, 19, 18, kRed);
    expected.drawLineWidth(0, 18, 19, 18, kRed, 1);
    testing::saveForLooking(painter, "TextPen-Shapes");
    EXPECT_EQ(testing::pixelsOf(painter), testing::pixelsOf(expected));
    // The frame is one pixel wide: its inside is untouched.
    EXPECT_EQ(testing::nativeAt(painter, 3, 10), 0u);
    EXPECT_EQ(testing::nativeAt(painter, 1, 10), kRed);

    // Without a painter nothing happens and the clip reads as empty.
    TextPen none;
    none.fillRect(Rect(0, 0, 4, 4), kRed);
    none.setClip(Rect(0, 0, 4, 4));
    EXPECT_TRUE(none.getClip().isEmpty());
}

TEST(TextPen, HighlightBoxSkipsTheColoursThatAreZero) {
    struct Case {
        Color fill;
        Color frame;
    };
    // Zero means no colour, so the last case must leave the surface untouched.
    const Case cases[] = {{kRed, kBlue}, {kRed, 0}, {0, kBlue}, {0, 0}};
    for (const Case& c : cases) {
        Painter painter = testing::makePainter(Argb32, 10, 10);
        TextPen pen{0, &painter, 0, 0};
        fillHighlightBox(pen, Rect(1, 1, 9, 9), c.fill, c.frame);
        Painter expected = testing::makePainter(Argb32, 10, 10);
        if (c.fill) expected.fillRect(Rect(1, 1, 9, 9), c.fill);
        if (c.frame) expected.drawFrame(Rect(1, 1, 9, 9), c.frame, 0);
        testing::saveForLooking(painter, std::string("TextPen-Highlight") + (c.fill ? "Fill" : "") +
                                             (c.frame ? "Frame" : ""));
        EXPECT_EQ(testing::pixelsOf(painter), testing::pixelsOf(expected)) << c.fill << c.frame;
        // The frame goes on top of the fill.
        EXPECT_EQ(testing::nativeAt(painter, 1, 1), c.frame ? c.frame : c.fill);
    }
}

}  // namespace
}  // namespace graphics

#include "ui/testing/FixedTextLayout.h"

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/text/TextDraw.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui::testing {
namespace {

TEST(FixedTextLayout, MeasuresEightPixelsAUnitAndTenALine) {
    struct Case {
        std::u16string text;
        std::int32_t width;  // the width handed in
        std::uint32_t flags;
        graphics::TextSize expected;
    };
    const Case cases[] = {
        {u"", 0, 0, {0, 0}},
        {u"abc", 0, 0, {24, 10}},
        {u"abc\nde", 0, 0, {24, 20}},
        {u"ab\n", 0, 0, {16, 20}},         // an empty paragraph is a line
        {u"abcdefghij", 32, 0, {32, 30}},  // 4 units a line
        {u"abcdefghij", 32, graphics::kTextSingleLine, {80, 10}},
        {u"abcdefghij", 32, graphics::kTextStrikeThrough, {80, 10}},  // no wrap
        {u"abc", 4, 0, {8, 30}},                                      // at least one unit a line
    };
    graphics::testing::FakeFont font;
    for (const Case& c : cases) {
        FixedTextLayout layout;
        os::String text(c.text.c_str());
        graphics::TextSize size{c.width, 0};
        layout.measureString(text, font, size, c.flags);
        EXPECT_EQ(size, c.expected) << "width " << c.width;
        EXPECT_EQ(FixedTextLayout::sizeOf(c.text, c.flags ? 0 : c.width), c.expected);
        EXPECT_EQ(layout.measures, 1);
    }
}

TEST(FixedTextLayout, RecordsDrawsWithTheirColoursAndFlags) {
    FixedTextLayout layout;
    graphics::testing::FakeFont font;
    RecordingCanvas canvas;
    graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
    const os::String text(u"Go");
    layout.drawString(pen, {1, 2, 3, 4}, font, 0xFF0000FF, 0x11, 0x22, text, 0x2000);
    layout.draw(canvas, {5, 6, 7, 8}, font, 0xFF00FF00, graphics::TextRange(text), 1);
    ASSERT_EQ(layout.draws.size(), 2u);
    EXPECT_EQ(layout.draws[0].text, u"Go");
    EXPECT_EQ(layout.draws[0].rect, graphics::Rect(1, 2, 3, 4));
    EXPECT_EQ(layout.draws[0].shadowColour, 0x11u);
    EXPECT_EQ(layout.draws[0].outlineColour, 0x22u);
    EXPECT_EQ(layout.draws[0].flags, 0x2000u);
    EXPECT_EQ(layout.draws[1].textColour, 0xFF00FF00u);
    EXPECT_EQ(layout.draws[1].flags, 1u);
    EXPECT_TRUE(canvas.calls().empty());  // nothing reached the canvas
}

TEST(RecordingCanvas, RecordsCallsAndKeepsSettableBounds) {
    RecordingCanvas canvas({10, 20, 110, 70});
    EXPECT_EQ(canvas.getBounds(), graphics::Rect(10, 20, 110, 70));
    EXPECT_EQ(canvas.width(), 100);
    EXPECT_EQ(canvas.height(), 50);
    canvas.fillRect({0, 0, 5, 5}, 0xFF000000);
    canvas.drawFrame({1, 1, 4, 4}, 0xFFFFFFFF, 1);
    canvas.fillRect({2, 2, 3, 3}, 0xFF00FF00);
    ASSERT_EQ(canvas.calls().size(), 3u);
    EXPECT_EQ(canvas.calls()[1].op, "frame");
    EXPECT_EQ(canvas.calls()[1].extra, 1u);
    EXPECT_EQ(canvas.callsOf("fill").size(), 2u);
    EXPECT_EQ(canvas.take().size(), 3u);
    EXPECT_TRUE(canvas.calls().empty());
    canvas.setBounds({0, 0, 8, 8});
    EXPECT_EQ(canvas.getClip(), graphics::Rect(0, 0, 8, 8));
}

}  // namespace
}  // namespace ui::testing

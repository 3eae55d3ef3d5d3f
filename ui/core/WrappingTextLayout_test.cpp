// The default caption layout breaks after hyphens and slashes and at spaces.
#include "ui/core/WrappingTextLayout.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextTypes.h"

namespace ui {
namespace {

TEST(WrappingTextLayout, BreaksAfterHyphenAndSlashAndDropsTheSpace) {
    graphics::testing::FakeFont font;
    graphics::Painter painter = graphics::testing::makePainter(graphics::Argb32, 100, 100, 0);
    graphics::TextPen pen;
    pen.painter = &painter;
    WrappingTextLayout layout;
    EXPECT_EQ(layout.maxLines(), 0);
    struct Case {
        std::u16string text;
        std::int32_t width;
        std::int32_t lines;
        std::int32_t widest;
    };
    // A-B/C in 25 pixels: "A-", "B/", "C"; a space at the break is not measured.
    for (const Case& c : {Case{u"A-B/C", 25, 3, 20}, Case{u"A-B/C", 45, 2, 40}, Case{u"ab cd", 25, 2, 20},
                          Case{u"A-B/C", 100, 1, 50}}) {
        const graphics::TextRange range(c.text.data(), c.text.data() + c.text.size());
        graphics::Rect box{0, 0, c.width, 1000};
        // The box goes in as the room to fill and comes back as the space taken; with 1000 pixels
        // of height only the width forces breaks.
        layout.layoutAndDraw(pen, box, font, 0xFF000000u, 0, 0, range, true, 0);
        EXPECT_EQ(box, (graphics::Rect{0, 0, c.widest, 12 * c.lines})) << c.width;
    }
    // The predicates are those of the program's captions.
    for (char16_t ch : std::u16string(u"-.,;:)&/\\")) EXPECT_TRUE(layout.isTrailingPunct(ch)) << +ch;
    for (char16_t ch : std::u16string(u" \t\r\n")) EXPECT_TRUE(layout.isWhitespace(ch)) << +ch;
    for (char16_t ch : std::u16string(u"\t\r\n -.,;:)&")) EXPECT_TRUE(layout.isBreakBefore(ch)) << +ch;
    EXPECT_FALSE(layout.isTrailingPunct(u'a'));
    // A slash ends its line but does not count as a character to break before, though
    // isTrailingPunct accepts it.
    EXPECT_FALSE(layout.isBreakBefore(u'/'));
}

TEST(TextRange, AnEmptyStringGivesAnEmptyRange) {
    const os::String empty;
    const graphics::TextRange range(empty);
    EXPECT_EQ(range.length(), 0);
    EXPECT_TRUE(range.isEmpty());
}

}  // namespace
}  // namespace ui

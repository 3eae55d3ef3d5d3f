// The contact rows' layout over a font of fixed advances: zero rows measure
// as the width given and nothing high, the separator never follows the last
// value, a value wraps in what the label leaves and is drawn one pixel right
// of it; and the measuring record of the rich texts, parsed once per text.
#include "screens/dialogs/objects/KeyValueTable.h"

#include <gtest/gtest.h>

#include <string>

#include "base/testing/Printers.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/text/TextDraw.h"
#include "screens/dialogs/objects/DetailsRichTextView.h"

namespace screens {
namespace {

using os::testing::toUtf8;

KeyValueTableLayout contactRows(std::vector<KeyValueRow> rows) {
    return KeyValueTableLayout(std::move(rows), 0, 0, os::String(u": "), os::String(u"; "));
}

// The first and last column with ink in the rows [y0, y1), -1 when none.
std::pair<std::int32_t, std::int32_t> inkColumns(const graphics::Painter& page, std::int32_t x0,
                                                 std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    std::int32_t first = -1;
    std::int32_t last = -1;
    for (std::int32_t x = x0; x < x1; ++x)
        for (std::int32_t y = y0; y < y1; ++y)
            if (*page.target->pixel32(x, y) != 0xFFFFFFFFu) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(KeyValueTable, ZeroRowsMeasureAsTheWidthGivenAndNothingHigh) {
    graphics::testing::FakeFont font;
    KeyValueTableLayout none = contactRows({});
    graphics::TextSize size{240, 99};
    none.measureRows(font, font, size);
    EXPECT_EQ(size, (graphics::TextSize{240, 0}));
    graphics::Painter page(graphics::Argb32, 100, 20);
    page.fillRect(graphics::Rect(0, 0, 100, 20), 0xFFFFFFFFu);
    graphics::TextPen pen{0xFF000000u, &page};
    none.drawRows(pen, graphics::Rect(0, 0, 100, 20), font, font, 0xFF000000u);
    EXPECT_EQ(inkColumns(page, 0, 100, 0, 20).first, -1) << "nothing drawn";
}

TEST(KeyValueTable, LabelsTakeSuffixAndBlankAndOnlyTheLastValueNoSeparator) {
    KeyValueTableLayout rows = contactRows({{os::String(u"Phone"), os::String(u"030 1")},
                                            {os::String(u"Fax"), os::String(u"030 2")},
                                            {os::String(u"Web"), os::String(u"a.org")}});
    EXPECT_EQ(toUtf8(rows.labelText(0)), "Phone:  ");
    EXPECT_EQ(toUtf8(rows.valueText(0)), "030 1; ");
    EXPECT_EQ(toUtf8(rows.valueText(1)), "030 2; ");
    EXPECT_EQ(toUtf8(rows.valueText(2)), "a.org") << "never after the last row";
    KeyValueTableLayout one = contactRows({{os::String(u"Phone"), os::String(u"030 1, 030 2")}});
    EXPECT_EQ(toUtf8(one.valueText(0)), "030 1, 030 2");
    KeyValueTableLayout longAffixes({{os::String(u"A"), os::String(u"b")},
                                     {os::String(u"C"), os::String(u"d")}},
                                    0, 0, os::String(u"0123456789xyz"), os::String(u"abcdefghijk"));
    EXPECT_EQ(toUtf8(longAffixes.labelSuffix()), "012345678") << "nine characters at most";
    EXPECT_EQ(toUtf8(longAffixes.valueText(0)), "babcdefghi");
}

TEST(KeyValueTable, ValuesWrapBesideTheirLabelsAndRowsStack) {
    graphics::testing::FakeFont font;  // 10 pixels a character, lines 12 high
    KeyValueTableLayout rows = contactRows(
        {{os::String(u"Fax"), os::String(u"12")}, {os::String(u"Web"), os::String(u"aaaa bbbb cccc")}});
    graphics::TextSize wide{300, 0};
    rows.measureRows(font, font, wide);
    EXPECT_EQ(wide, (graphics::TextSize{300, 24})) << "two rows of one line, the width given";
    graphics::TextSize narrow{120, 0};
    rows.measureRows(font, font, narrow);
    // "Web:  " takes 60 pixels; the 60 left hold one word a line.
    EXPECT_EQ(narrow.height, 12 + 36);
    EXPECT_GE(narrow.width, 120);

    graphics::Painter page(graphics::Argb32, 300, 30);
    page.fillRect(graphics::Rect(0, 0, 300, 30), 0xFFFFFFFFu);
    graphics::TextPen pen{0xFF000000u, &page};
    rows.drawRows(pen, graphics::Rect(0, 0, 300, 30), font, font, 0xFF000000u);
    // Row one: "Fax:  " ink up to the colon, then the value from one pixel
    // right of the label's 60 pixels (its first glyph one pixel in).
    const auto label = inkColumns(page, 0, 61, 0, 12);
    EXPECT_EQ(label.first, 1);
    EXPECT_LT(label.second, 40);
    EXPECT_EQ(inkColumns(page, 40, 300, 0, 12).first, 62);
    EXPECT_NE(inkColumns(page, 0, 300, 12, 24).first, -1) << "the second row below the first";
}

TEST(TextMetrics, TheSameTextIsNotMeasuredAgainAndRangesCloseAtTheEnd) {
    TextMetrics metrics;
    EXPECT_TRUE(TextMetrics::setText(metrics, os::String(u"<b>open")));
    EXPECT_EQ(toUtf8(metrics.links.text), "open");
    ASSERT_EQ(metrics.links.bold.starts.size(), 1u);
    ASSERT_EQ(metrics.links.bold.ends.size(), 1u) << "the open bold range is closed";
    EXPECT_EQ(metrics.links.bold.ends[0], 4);
    // A record that holds the text keeps what it made of it.
    metrics.links.text = os::String(u"kept");
    EXPECT_FALSE(TextMetrics::setText(metrics, os::String(u"<b>open")));
    EXPECT_EQ(toUtf8(metrics.links.text), "kept");
    EXPECT_TRUE(TextMetrics::setText(metrics, os::String(u"<a href=\"https://a.org\">x</a>")));
    EXPECT_EQ(toUtf8(metrics.links.text), "x");
    ASSERT_EQ(metrics.links.links.size(), 1u);
    EXPECT_EQ(toUtf8(metrics.links.links[0].target), "https://a.org");
    EXPECT_EQ(metrics.links.bold.starts.size(), 0u) << "nothing of the old text is left";
}

}  // namespace
}  // namespace screens

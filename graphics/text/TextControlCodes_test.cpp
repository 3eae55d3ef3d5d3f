// The scanners of a map object's composed text: the parts hidden by the
// escape, record and unit separators, and the marked part.
#include "graphics/text/TextControlCodes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace graphics {
namespace {

using Spans = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Runs a table through findHiddenParts with a fresh span list per row, then checks by hand what a
// table row cannot show: appending to a filled list and a null text.
TEST(TextControlCodes, FindHiddenParts) {
    struct Case {
        const char* name;
        std::u16string text;
        std::int32_t count;
        std::int32_t base;
        Spans expected;
    };
    // The literals are split after a hex escape because such an escape swallows the hex digits
    // that follow it: "\x1B" joined to "cd" would be one character. The row with an embedded zero
    // gives its length, as the string would otherwise end there.
    const Case cases[] = {
        {"plain", u"abc", 3, 0, {}},
        {"escape",
         u"ab\x1B"
         u"cd",
         5,
         0,
         {{0, 2}}},
        {"record separator, with a base",
         u"ab\x1E"
         u"cd",
         5,
         10,
         {{10, 12}}},
        {"at the start hides nothing",
         u"\x1B"
         u"abc",
         4,
         0,
         {}},
        {"one span per escape",
         u"a\x1B"
         u"b\x1E"
         u"c",
         5,
         0,
         {{0, 1}, {0, 3}}},
        {"the tail after the last unit separator",
         u"ab\x1F"
         u"cd\x1C"
         u"ef",
         8,
         0,
         {{6, 8}}},
        {"an empty tail adds nothing", u"ab\x1F", 3, 0, {}},
        {"the count ends the scan",
         u"ab\x1B"
         u"cd",
         2,
         0,
         {}},
        {"the tail ends with the count",
         u"a\x1F"
         u"bcdef",
         4,
         0,
         {{2, 4}}},
        {"a zero unit ends the scan",
         std::u16string(u"ab\0\x1B"
                        u"c",
                        5),
         5,
         0,
         {}},
        {"escape and tail",
         u"ab\x1B"
         u"cd\x1F"
         u"e",
         7,
         0,
         {{0, 2}, {6, 7}}},
    };
    for (const Case& c : cases) {
        os::Vector<HiddenSpan> spans;
        // The count is passed apart from the string's size, so a row can stop the scan early, as
        // with count 2 on five units.
        TextControlCodes::findHiddenParts(c.text.data(), c.count, spans, c.base);
        Spans got;
        // Copied into standard pairs so that gtest can compare and print whole lists.
        for (std::uint32_t i = 0; i < spans.size(); ++i) got.emplace_back(spans[i].start, spans[i].end);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // Spans are added to those already there.
    os::Vector<HiddenSpan> spans;
    // A marker span that the scan of "ab" plus escape must leave in first place, with its own {0,
    // 2} behind it.
    ASSERT_TRUE(spans.pushBack(HiddenSpan{7, 8}));
    const std::u16string text = u"ab\x1B";
    TextControlCodes::findHiddenParts(text.data(), 3, spans, 0);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].start, 7);
    // A null text returns before the list is touched, even with a count of 3.
    TextControlCodes::findHiddenParts(nullptr, 3, spans, 0);
    EXPECT_EQ(spans.size(), 2u);
}

// Checks the three outcomes of findMarkedPart: nothing found, a part with a closer, and a part
// left open, which keeps its kind and start but has length -1.
TEST(TextControlCodes, FindMarkedPart) {
    struct Case {
        const char* name;
        std::u16string text;
        std::int32_t count;
        MarkedPart expected;
    };
    // Expected values are kind, start and length. In "a second opener closes" the 1 at index 1
    // opens and the 3 at index 3 ends the part, giving {1, 1, 2}; the 3 does not open a part of
    // its own.
    const Case cases[] = {
        {"none", u"abc", 3, {0, -1, -1}},
        {"closed",
         u"ab\x02"
         u"cd\x02"
         u"e",
         7,
         {2, 2, 3}},
        {"closed by another control",
         u"\x05"
         u"xy\n",
         4,
         {5, 0, 3}},
        {"a second opener closes",
         u"a\x01"
         u"b\x03",
         4,
         {1, 1, 2}},
        {"seven opens nothing",
         u"a\x07"
         u"b",
         3,
         {0, -1, -1}},
        {"unterminated",
         u"ab\x04"
         u"cd",
         5,
         {4, 2, -1}},
        {"the count ends it",
         u"ab\x04"
         u"cd\x04",
         5,
         {4, 2, -1}},
        {"the zero unit ends it",
         std::u16string(u"a\x06"
                        u"b\0\x06",
                        5),
         5,
         {6, 1, -1}},
    };
    for (const Case& c : cases) {
        // Starts from nines so that a scanner that failed to reset its output would show up in the
        // rows that find nothing.
        MarkedPart got{9, 9, 9};
        findMarkedPart(c.text.data(), c.count, got);
        EXPECT_EQ(got.kind, c.expected.kind) << c.name;
        EXPECT_EQ(got.start, c.expected.start) << c.name;
        EXPECT_EQ(got.length, c.expected.length) << c.name;
    }
}

}  // namespace
}  // namespace graphics

/*
 * Checks that a font built from style runs picks the right inner font for a character position,
 * using fake fonts whose cap height and advance tell them apart. Glyphs, metrics and descriptors
 * are mostly compared by address, so a pass means the expected font itself answered, not one with
 * equal values. A test sets a default font and runs, then asks for glyphs, widths or metrics. The
 * runs are held by pointer, so each vector stays a live, unchanged local while the font uses it.
 * The cursor is also tested alone, with plain integers in place of font pointers.
 */
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/testing/FakeFont.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/RunFont.h"

namespace graphics {
namespace {

using testing::FakeFont;
using testing::fontRun;

// Cap height decides which font supplies the metrics, and advance shows up in measured widths; the
// other fields keep the defaults of the shape.
FakeFont::Shape shapeWith(std::int32_t capHeight, std::int32_t advance) {
    FakeFont::Shape shape;
    shape.capHeight = capHeight;
    shape.advance = advance;
    return shape;
}

// Keeps the order of the list and does not sort, so callers must write the runs by ascending
// start, as the cursor's walk requires.
os::Vector<StyleRun> runsOf(std::initializer_list<StyleRun> list) {
    os::Vector<StyleRun> runs;
    for (const StyleRun& r : list) runs.pushBack(r);
    return runs;
}

TEST(RunFont, WithoutRunsItIsItsDefaultFont) {
    FakeFont plain;
    RunFont font;
    font.setDefaultFont(&plain);
    os::Vector<StyleRun> none;
    font.setRuns(none);
    for (char16_t code : {u'a', u' ', u'\x00AD', char16_t(0xE000)}) {
        EXPECT_EQ(font.glyph(code, 0), plain.glyph(code, -1));
        // 70000 is above 0xFFFF, so this lookup bypasses the cursor, while position 0 above goes
        // through it and gets the default because there are no runs.
        EXPECT_EQ(font.glyph(code, 70000), plain.glyph(code, -1));
    }
    EXPECT_EQ(font.metrics(), plain.metrics());
    EXPECT_EQ(font.descriptor(), plain.descriptor());
    EXPECT_EQ(font.measureRun(u"abc"), plain.measureRun(u"abc"));
}

TEST(RunFont, EachCharacterTakesTheFontOfTheRunHoldingItsPosition) {
    FakeFont plain(shapeWith(7, 10));
    FakeFont bold(shapeWith(7, 14));
    FakeFont big(shapeWith(7, 20));
    // Runs [2, 4) bold, [4, 5) big, [7, 9) bold; gaps take the default.
    os::Vector<StyleRun> runs = runsOf({fontRun(bold, 2, 4), fontRun(big, 4, 5), fontRun(bold, 7, 9)});
    RunFont font;
    font.setDefaultFont(&plain);
    font.setRuns(runs);

    Font* expected[] = {&plain, &plain, &bold, &bold, &big, &plain, &plain, &bold, &bold, &plain};
    // Forwards, backwards and in jumps: the cursor must find the run from
    // wherever it was left.
    std::vector<std::int32_t> order;
    for (std::int32_t i = 0; i < 10; ++i) order.push_back(i);
    for (std::int32_t i = 9; i >= 0; --i) order.push_back(i);
    // Jumps make the cursor cross several runs in one call: going from 8 to 0 walks back from [7,
    // 9) to [2, 4), whose start is still above 0, so the default is returned.
    for (std::int32_t i : {8, 0, 4, 9, 2, 7, 1, 5}) order.push_back(i);
    for (std::int32_t i : order) {
        // Position 5 going forwards shows both loops at work: [4, 5) ends at 5, so the cursor
        // steps on to [7, 9), then back because 7 > 5, and neither run covers it.
        EXPECT_EQ(font.glyph(u'x', i), expected[i]->glyph(u'x', -1)) << "index " << i;
    }

    // The line's offset moves every lookup into the whole text.
    font.setIndexOffset(3);
    EXPECT_EQ(font.glyph(u'x', 0), bold.glyph(u'x', -1));   // position 3
    EXPECT_EQ(font.glyph(u'x', 1), big.glyph(u'x', -1));    // position 4
    EXPECT_EQ(font.glyph(u'x', 2), plain.glyph(u'x', -1));  // position 5

    // Measuring goes through the same lookup: a x b x c x over [0, 6).
    font.setIndexOffset(0);
    EXPECT_EQ(font.measureRun(u"xxxxxx").width, 10 + 10 + 14 + 14 + 20 + 10);
}

TEST(RunFont, TheRunFontIsAskedWithoutAPosition) {
    FakeFont plain;
    FakeFont bold(shapeWith(7, 14));
    os::Vector<StyleRun> runs = runsOf({fontRun(bold, 1, 2)});
    RunFont font;
    font.setDefaultFont(&plain);
    font.setRuns(runs);
    plain.setRecording(true);
    bold.setRecording(true);
    font.glyph(u'a', 0);
    font.glyph(u'b', 1);
    using Calls = std::vector<std::pair<char16_t, std::int32_t>>;
    // Whole call lists are compared, so an extra request to either font fails too: the default
    // must not be asked about a character that a run covers.
    EXPECT_EQ(plain.calls(), (Calls{{u'a', -1}}));
    EXPECT_EQ(bold.calls(), (Calls{{u'b', -1}}));
}

TEST(RunFont, PositionsOutsideSixteenBitsTakeTheDefaultFont) {
    FakeFont plain;
    FakeFont bold(shapeWith(7, 14));
    // The end is exclusive, so this run covers up to 0xFFFE. Position 0xFFFF still reaches the
    // cursor and falls outside the run, while 0x10000 is turned away before it.
    os::Vector<StyleRun> runs = runsOf({fontRun(bold, 0, 0xFFFF)});
    RunFont font;
    font.setDefaultFont(&plain);
    font.setRuns(runs);
    struct Case {
        std::int32_t offset;
        std::int32_t index;
        Font* font;
    };
    // The sum of offset and index decides, not either alone: 0xFFF0 + 0x20 is 0x10010, past the
    // 16-bit range although both parts fit in it. The last sum is 4294967294, which needs the
    // 64-bit addition.
    const Case cases[] = {
        {0, 0, &bold},
        {0, 0xFFFE, &bold},
        {0, 0xFFFF, &plain},
        {0, 0x10000, &plain},
        {0xFFF0, 0x20, &plain},
        {0, -1, &plain},
        // The sum must not wrap round into a run.
        {0x7FFFFFFF, 0x7FFFFFFF, &plain},
    };
    for (const Case& c : cases) {
        font.setIndexOffset(c.offset);
        EXPECT_EQ(font.glyph(u'a', c.index), c.font->glyph(u'a', -1)) << c.offset << " + " << c.index;
    }
}

TEST(RunFont, MetricsAreThoseOfTheTallestCapitalsTiesToTheEarlierFont) {
    FakeFont plain(shapeWith(7, 10));
    FakeFont tallA(shapeWith(11, 12));
    FakeFont tallB(shapeWith(11, 14));
    FakeFont small(shapeWith(5, 8));
    FakeFont level(shapeWith(7, 16));
    struct Case {
        const char* name;
        std::vector<Font*> runFonts;
        Font* expected;
    };
    // Only a strictly greater cap height replaces the current choice, which starts as the default
    // font. In the level case 7 > 7 fails and plain stays, then 11 > 7 picks tallA.
    const Case cases[] = {
        {"no runs", {}, &plain},
        {"smaller runs", {&small, &small}, &plain},
        {"a taller run", {&small, &tallB}, &tallB},
        {"ties keep the earlier", {&tallA, &tallB}, &tallA},
        {"ties keep the earlier, other order", {&tallB, &tallA}, &tallB},
        {"a level run, then a taller one", {&level, &tallA}, &tallA},
        {"a run as tall as the default", {&level}, &plain},
    };
    for (const Case& c : cases) {
        os::Vector<StyleRun> runs;
        std::uint16_t at = 0;
        for (Font* f : c.runFonts) {
            // Runs are one character long and adjacent, [0, 1) then [1, 2), which keeps them
            // sorted; their length plays no part in the choice of metrics.
            runs.pushBack(fontRun(*f, at, static_cast<std::uint16_t>(at + 1)));
            ++at;
        }
        RunFont font;
        font.setDefaultFont(&plain);
        font.setRuns(runs);
        EXPECT_EQ(font.metrics(), c.expected->metrics()) << c.name;
        EXPECT_EQ(font.descriptor(), c.expected->descriptor()) << c.name;
    }
}

TEST(RunFont, NewRunsOrANewDefaultFontChooseTheMetricsAgain) {
    FakeFont plain(shapeWith(7, 10));
    FakeFont tall(shapeWith(11, 12));
    FakeFont taller(shapeWith(13, 12));
    RunFont font;
    font.setDefaultFont(&plain);
    os::Vector<StyleRun> runs = runsOf({fontRun(tall, 0, 1)});
    font.setRuns(runs);
    font.setIndexOffset(5);
    // This call also stores the chosen font, so the checks after the next changes would see a
    // stale answer if a setter failed to clear it.
    EXPECT_EQ(font.metrics(), tall.metrics());

    font.setDefaultFont(&taller);
    EXPECT_EQ(font.metrics(), taller.metrics());
    EXPECT_EQ(font.indexOffset(), 5);

    os::Vector<StyleRun> none;
    font.setDefaultFont(&plain);
    font.setRuns(none);
    EXPECT_EQ(font.metrics(), plain.metrics());
    EXPECT_EQ(font.indexOffset(), 0);  // an offset belongs to the runs it was set for
}

TEST(RunFont, WithNoFontAtAllNothingIsMeasuredOrDrawn) {
    RunFont font;
    EXPECT_EQ(font.metrics()->lineHeight, 0);
    EXPECT_EQ(font.metrics()->capHeight, 0);
    EXPECT_EQ(font.descriptor()->pixelSize, 0u);
    Glyph* glyph = font.glyph(u'a', 0);
    ASSERT_NE(glyph, nullptr);
    // The shared empty glyph stands in for a missing font, so callers get a valid pointer with
    // zero advance.
    EXPECT_EQ(glyph->advance, 0);
    EXPECT_EQ(glyph->plain, nullptr);
    EXPECT_EQ(font.measureRun(u"abc"), (TextSize{0, 0}));

    // Runs but no default: characters outside them have no glyph, those in
    // them take their run's font, and the metrics come from the run.
    FakeFont bold(shapeWith(7, 14));
    os::Vector<StyleRun> runs = runsOf({fontRun(bold, 1, 2)});
    font.setRuns(runs);
    // With no default, the first run that has a font is taken without comparing heights. The
    // earlier calls found no font, and setting the runs makes the choice start afresh.
    EXPECT_EQ(font.metrics(), bold.metrics());
    // Only b, at position 1, lies in the run: 0 + 14 + 0.
    EXPECT_EQ(font.measureRun(u"abc").width, 14);
}

TEST(StyleRunCursor, FindsTheCoveringRunOrTheDefault) {
    const StyleRun runs[] = {{100, 0, 2}, {200, 2, 3}, {300, 5, 9}, {400, 9, 10}};
    StyleRunCursor cursor;
    cursor.setDefault(7);
    EXPECT_EQ(cursor.find(0), 7u);  // no runs yet
    cursor.setRuns(runs, 4);
    // Positions 3 and 4 fall in the gap between runs, 10 and 11 lie past the last one; 7 differs
    // from every run value, so a default cannot pass for a hit.
    const std::uintptr_t expected[] = {100, 100, 200, 7, 7, 300, 300, 300, 300, 400, 7, 7};
    std::vector<std::int32_t> order;
    for (std::int32_t i = 0; i < 12; ++i) order.push_back(i);
    for (std::int32_t i = 11; i >= 0; --i) order.push_back(i);
    for (std::int32_t i : {11, 0, 9, 1, 6, 3}) order.push_back(i);
    for (std::int32_t i : order) EXPECT_EQ(cursor.find(i), expected[i]) << "index " << i;
    EXPECT_EQ(cursor.find(-5), 7u);
    // A count of zero drops the runs even though the pointer is not null, and the default set
    // earlier survives.
    cursor.setRuns(runs, 0);
    EXPECT_EQ(cursor.find(0), 7u);
}

TEST(RunFont, HostileTextsMeasureWithoutFaults) {
    FakeFont plain;
    FakeFont bold(shapeWith(9, 14));
    // The gap from 3 to 99 and the end at 40000 let long texts cross between run fonts and the
    // default while being measured.
    os::Vector<StyleRun> runs = runsOf({fontRun(bold, 0, 3), fontRun(bold, 100, 40000)});
    RunFont font;
    font.setDefaultFont(&plain);
    font.setRuns(runs);
    for (const auto& hostile : testing::hostileTexts()) {
        const auto n = static_cast<std::int32_t>(hostile.text.size());
        const TextSize size = font.measureText(hostile.text.data(), n, true);
        EXPECT_GE(size.width, 0) << hostile.name;
        // The result is not checked here; the call only has to finish.
        font.fitText(hostile.text.data(), 500, n);
    }
}

}  // namespace
}  // namespace graphics

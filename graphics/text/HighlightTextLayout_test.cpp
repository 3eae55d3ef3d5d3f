#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/text/PatternMatcher.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/HighlightTextLayout.h"
#include "graphics/text/TextDraw.h"

namespace graphics {
namespace {

using testing::colourRun;
using testing::FakeFont;
using testing::fontRun;
using testing::rangeOf;

constexpr Color kWhite = 0xFFFFFFFFu;
constexpr Color kInk = 0xFF202020u;
constexpr Color kFill = 0x8000C0FFu;  // translucent: a box filled twice shows
constexpr Color kFrame = 0xFF0000C0u;
constexpr Color kOtherFill = 0x80FF8000u;
constexpr Color kOtherFrame = 0xFF008000u;

// Offsets instead of pointers, so that one marking can be applied to texts that live at different
// addresses.
struct Offsets {
    std::int32_t begin, end;
};

// Marks the spans and runs it is given, by offsets into each text it lays out.
class MarkedLayout : public HighlightTextLayout {
public:
    explicit MarkedLayout(std::int32_t maxLines = 0, Font* highlight = nullptr)
        : HighlightTextLayout(maxLines, highlight) {}
    void prepareRuns(const TextRange& text, const Rect&, Font&) override {
        // The same layout object is measured and drawn repeatedly, also with different texts.
        // Without the reset the old spans would pile up and point into a text that may be gone.
        spans.resize(0);
        for (const Offsets& o : marked) spans.pushBack({text.begin + o.begin, text.begin + o.end});
        styleRuns.assign(runs);
    }
    std::vector<Offsets> marked;
    os::Vector<StyleRun> runs;
};

// A painter and the pen that draws into it. The pen holds the address of its own target's painter,
// so a Target has to stay where it was constructed; a copied pen would still point to the first
// painter.
struct Target {
    explicit Target(std::int32_t width = 140, std::int32_t height = 40)
        : painter(testing::makePainter(Argb32, width, height, kWhite)) {
        pen.painter = &painter;
    }
    Painter painter;
    TextPen pen;
};

// A box one line high; drawExpected adds the line's position and the height of 12.
struct Box {
    std::int32_t x0, x1;  // from the line's left edge
    Color fill, frame;
};

// What the layout should have drawn on the line at (x, y): the boxes, then the
// text with its colour runs, each by the routine that draws it.
void drawExpected(Target& target, FakeFont& font, const std::u16string& line, std::int32_t x, std::int32_t y,
                  std::int32_t right, std::uint32_t flags, const std::vector<Box>& boxes,
                  const std::vector<StyleRun>& runs) {
    // The boxes come before the text because their fill is translucent: filled afterwards, it
    // would tint the characters and change the pixels.
    for (const Box& b : boxes) {
        fillHighlightBox(target.pen, Rect(x + b.x0, y, x + b.x1, y + 12), b.fill, b.frame);
    }
    drawTextWithColours(font, target.pen, line.data(), static_cast<std::int32_t>(line.size()),
                        Rect(x, y, right, y + 12), flags, kInk, 0, 0, runs.data(),
                        static_cast<std::int32_t>(runs.size()));
}

TEST(HighlightTextLayout, SpansAreBoxedAndTheirCharactersTakeTheFrameColour) {
    const std::u16string text = u"abcdefgh";
    struct Case {
        const char* name;
        std::vector<Offsets> spans;
        std::vector<SpanColours> colours;
        std::vector<Box> boxes;
        std::vector<StyleRun> runs;
    };
    // At 10 pixels per character the span 1..3 covers 10..30. In "one pair per span" the second
    // pair has frame 0: its box at 50..60 is still expected, but the f inside gets no colour run
    // and keeps the ink colour.
    const std::vector<Case> cases = {
        {"one span, the default colours", {{1, 3}}, {}, {{10, 30, kFill, kFrame}}, {colourRun(kFrame, 1, 3)}},
        {"a colour list of the wrong length is ignored",
         {{1, 3}, {5, 6}},
         {{kOtherFill, kOtherFrame}},
         {{10, 30, kFill, kFrame}, {50, 60, kFill, kFrame}},
         {colourRun(kFrame, 1, 3), colourRun(kFrame, 5, 6)}},
        {"one pair per span",
         {{1, 3}, {5, 6}},
         {{kOtherFill, kOtherFrame}, {kFill, 0}},
         {{10, 30, kOtherFill, kOtherFrame}, {50, 60, kFill, 0}},
         {colourRun(kOtherFrame, 1, 3)}},
        // A frame in the text colour gives the characters no colour of their own.
        {"a frame in the text colour", {{0, 2}}, {{kFill, kInk}}, {{0, 20, kFill, kInk}}, {}},
        {"empty spans are passed over",
         {{2, 2}, {3, 5}},
         {},
         {{30, 50, kFill, kFrame}},
         {colourRun(kFrame, 3, 5)}},
    };
    for (const Case& c : cases) {
        FakeFont font;
        MarkedLayout layout;
        layout.defaultSpanColours = {kFill, kFrame};
        layout.marked = c.spans;
        // For a case without colours the list stays empty, which is what selects the default pair.
        for (const SpanColours& pair : c.colours) layout.spanColours.pushBack(pair);
        Target drawn;
        // The box is 120 wide and the text 80, so everything stays on one line. Its corner at (4,
        // 2) shows that the boxes are placed from the line's origin and not from the surface's.
        layout.drawIn(drawn.pen, Rect(4, 2, 124, 30), font, kInk, 0, 0, rangeOf(text), 0);
        Target expected;
        drawExpected(expected, font, text, 4, 2, 124, 0, c.boxes, c.runs);
        EXPECT_EQ(testing::pixelsOf(drawn.painter), testing::pixelsOf(expected.painter)) << c.name;
        // The number of the case names the picture. The subtraction works because c refers to the
        // element inside the vector and not to a copy.
        testing::saveForLooking(drawn.painter, std::string("HighlightTextLayout-Spans-") +
                                                   std::to_string(&c - cases.data()));
    }
}

// A span is contiguous in the text but not always on screen, so its boxes have to be built from
// where the characters end up.
TEST(HighlightTextLayout, ReorderedSpansGiveSeparateBoxesAndTouchingOnesMerge) {
    // ab, a space, three Arabic letters, a space, cd: the Arabic run is laid
    // out right to left inside the line.
    const std::u16string text = u"ab \u0628\u0628\u0628 cd";
    FakeFont font;
    // Asks the glyph layout itself where the characters land. The cases below rest on the Arabic
    // letters 3, 4 and 5 sitting at 50, 40 and 30, so the test stops here if they do not.
    std::vector<CharBox> boxes(text.size());
    layoutGlyphsInBox(font, Rect(0, 0, 200, 12), 0, text.data(), static_cast<std::int32_t>(text.size()),
                      boxes.data());
    ASSERT_EQ(boxes[3].left, 50);  // the first letter sits rightmost
    ASSERT_EQ(boxes[5].left, 30);

    struct Case {
        const char* name;
        const char* tag;
        Offsets span;
        std::vector<Box> boxes;
    };
    // Traced for 1..5: b and the space cover 10..30, letters 3 and 4 cover 40..60, and letter 5 at
    // 30..40 is outside the span, which leaves the gap. Extending the span to letter 5 closes it.
    const std::vector<Case> cases = {
        // b and the space, then the first two letters further right.
        {"apart", "Apart", {1, 5}, {{10, 30, kFill, kFrame}, {40, 60, kFill, kFrame}}},
        // The space, then the letters from the right back to it: one box.
        {"touching", "Touching", {2, 6}, {{20, 60, kFill, kFrame}}},
        {"right to left only", "RightToLeft", {3, 5}, {{40, 60, kFill, kFrame}}},
    };
    for (const Case& c : cases) {
        MarkedLayout layout;
        layout.defaultSpanColours = {kFill, kFrame};
        layout.marked = {c.span};
        Target drawn;
        layout.drawIn(drawn.pen, Rect(0, 0, 140, 30), font, kInk, 0, 0, rangeOf(text), 0);
        Target expected;
        // However many boxes the span falls into, its characters take the frame colour through a
        // single run, since runs count in text order.
        drawExpected(expected, font, text, 0, 0, 140, 0, c.boxes,
                     {colourRun(kFrame, static_cast<std::uint16_t>(c.span.begin),
                                static_cast<std::uint16_t>(c.span.end))});
        EXPECT_EQ(testing::pixelsOf(drawn.painter), testing::pixelsOf(expected.painter)) << c.name;
        testing::saveForLooking(drawn.painter, std::string("HighlightTextLayout-Mixed-") + c.tag);
    }
}

// Spans are given for the full text while the line drawn is a shortened one, so offsets past the
// cut must be limited to what is really there.
TEST(HighlightTextLayout, TheEllipsizedLastLineKeepsTheSpansBeforeTheCut) {
    // Six characters fit; with ".." four of them stay.
    const std::u16string text = u"abcdefghij";
    struct Case {
        const char* name;
        const char* tag;
        std::vector<Offsets> spans;
        std::vector<Box> boxes;
        std::vector<StyleRun> runs;
        // The flags the expected line is drawn with. A line that shows a span is drawn with the
        // caller's flags, here 0; a line without one goes through the plain line drawing, which
        // uses the single-line and no-clip flags.
        std::uint32_t lineFlags;
    };
    // The drawn line "abcd.." has six characters. The span 3..8 is therefore cut to 3..6 and its
    // box ends at 60, while 6..8 starts at the very end of the line and marks nothing.
    const std::vector<Case> cases = {
        {"a span before the cut",
         "Before",
         {{1, 3}},
         {{10, 30, kFill, kFrame}},
         {colourRun(kFrame, 1, 3)},
         0},
        // A span that runs on past the cut reaches into the dots.
        {"a span across the cut",
         "Across",
         {{3, 8}},
         {{30, 60, kFill, kFrame}},
         {colourRun(kFrame, 3, 6)},
         0},
        {"only spans after the cut", "After", {{6, 8}}, {}, {}, kTextSingleLine | kTextNoClip},
    };
    for (const Case& c : cases) {
        FakeFont font;
        // The limit of one line is what brings the dots: the flags passed to drawIn are 0.
        MarkedLayout layout(1);
        layout.defaultSpanColours = {kFill, kFrame};
        layout.marked = c.spans;
        Target drawn;
        layout.drawIn(drawn.pen, Rect(0, 0, 60, 30), font, kInk, 0, 0, rangeOf(text), 0);
        Target expected;
        drawExpected(expected, font, u"abcd..", 0, 0, 60, c.lineFlags, c.boxes, c.runs);
        EXPECT_EQ(testing::pixelsOf(drawn.painter), testing::pixelsOf(expected.painter)) << c.name;
        testing::saveForLooking(drawn.painter, std::string("HighlightTextLayout-Ellipsis-") + c.tag);
    }
}

// Guards the offset of each line within the whole text, in measuring as well as in drawing.
TEST(HighlightTextLayout, LinesAreMeasuredAndDrawnInTheFontsOfTheirRuns) {
    FakeFont font;
    FakeFont::Shape boldShape;
    // Wider than the normal 10, so that the measured width tells which font was used: "ban" takes
    // 42 in bold and 30 otherwise.
    boldShape.advance = 14;
    FakeFont bold(boldShape);
    // "ban" on the second line is bold: positions count from the whole text.
    const std::u16string text = u"aaaa ban";
    MarkedLayout layout;
    layout.runs.pushBack(fontRun(bold, 5, 8));
    TextSize size{45, 100};
    layout.measure(rangeOf(text), font, size, 0);
    // The first line is 40 wide and the second 42, over two lines of 12. Were the run 5..8 counted
    // from the start of the second line, it would miss the three characters there and the width
    // would come out as 40.
    EXPECT_EQ(size, (TextSize{42, 24}));

    Target drawn;
    layout.drawIn(drawn.pen, Rect(0, 0, 45, 30), font, kInk, 0, 0, rangeOf(text), 0);
    Target expected;
    // Font runs alone make no boxes, so each line is expected from the plain line drawing, in a
    // single font.
    drawTextWithColours(font, expected.pen, u"aaaa", 4, Rect(0, 0, 45, 12), kTextSingleLine | kTextNoClip,
                        kInk, 0, 0);
    drawTextWithColours(bold, expected.pen, u"ban", 3, Rect(0, 12, 45, 24), kTextSingleLine | kTextNoClip,
                        kInk, 0, 0);
    EXPECT_EQ(testing::pixelsOf(drawn.painter), testing::pixelsOf(expected.painter));
    testing::saveForLooking(drawn.painter, "HighlightTextLayout-RunFonts");
}

// Laying out needs a default font's measurements, so a call that reaches neither default font
// shows that the stored layout was used again.
TEST(StyledLayoutEngine, LaysOutAgainOnlyWhenTheRunsOrTheFontChange) {
    FakeFont font;
    FakeFont other;
    FakeFont bold;
    const std::u16string text = u"abc def";
    MarkedLayout layout;
    layout.runs.pushBack(fontRun(bold, 1, 2));
    // Measures once and tells whether the text was laid out anew. Both default fonts are watched,
    // because the layout may be handed either; earlier calls are cleared first so that only this
    // measurement counts.
    auto laysOut = [&](Font& with) {
        font.clearCalls();
        other.clearCalls();
        font.setRecording(true);
        other.setRecording(true);
        // Made afresh for each call: measure writes its result into it, and a box that shrank
        // between calls would be a second reason to lay out again.
        TextSize size{100, 100};
        layout.measure(rangeOf(text), with, size, 0);
        font.setRecording(false);
        other.setRecording(false);
        return !font.calls().empty() || !other.calls().empty();
    };
    EXPECT_TRUE(laysOut(font));
    EXPECT_FALSE(laysOut(font)) << "the same text, font and runs";

    // Equal runs in another vector are the same marking.
    os::Vector<StyleRun> copy;
    copy.pushBack(fontRun(bold, 1, 2));
    layout.runs = copy;
    EXPECT_FALSE(laysOut(font)) << "equal runs";

    // Changes one run in place and leaves their number alone, so comparing the counts would not be
    // enough to notice it.
    layout.runs[0].end = 3;
    EXPECT_TRUE(laysOut(font)) << "a run changed";
    EXPECT_FALSE(laysOut(font));
    layout.runs.pushBack(fontRun(bold, 4, 5));
    EXPECT_TRUE(laysOut(font)) << "a run added";
    // The text and the runs are as before; the default font alone has to be enough to invalidate
    // the stored layout.
    EXPECT_TRUE(laysOut(other)) << "another default font";
    EXPECT_FALSE(laysOut(other));
}

os::PatternMatcher matcherOf(const char16_t* query, bool byWords) {
    return os::PatternMatcher(os::SearchPattern(os::String(query), true), byWords, -1);
}

// Calls computeRuns directly, so that the choice of matches is tested apart from any drawing.
TEST(SearchTextLayout, MarksTheMatchesInTheHighlightFont) {
    FakeFont bold;
    struct Case {
        const char* name;
        const char16_t* query;
        bool byWords;
        const char16_t* text;
        std::int32_t limit;
        std::vector<std::pair<int, int>> runs;
    };
    // A query not taken by words marks one match: "ana" occurs in "banana" at 1 and at 3, and 1..4
    // is the mark. By words, "ab cd" against "xab cd" finds cd at a word start but not ab, so the
    // whole query at 1..6 replaces the single word. With a limit of 3, "ab cd" is searched as "ab
    // " and cd is not found.
    const std::vector<Case> cases = {
        {"at a word start", u"ban", false, u"a banana", -1, {{2, 5}}},
        {"anywhere when not at a word start", u"ana", false, u"banana", -1, {{1, 4}}},
        {"not found", u"xyz", false, u"banana", -1, {}},
        {"every word, sorted", u"cd ab", true, u"ab x cd", -1, {{0, 2}, {5, 7}}},
        {"a word found twice counts twice", u"ab zz", true, u"ab ab", -1, {{0, 2}, {3, 5}}},
        // One of two words: the whole query, found inside a word, is the mark.
        {"the whole query instead", u"ab cd", true, u"xab cd", -1, {{1, 6}}},
        {"the words found when the whole query is not there", u"ab cd", true, u"xab zz cd", -1, {{7, 9}}},
        {"only the first characters are searched", u"cd", false, u"ab cd", 3, {}},
        {"a limit past the end", u"cd", false, u"ab cd", 100, {{3, 5}}},
        {"limit 0 searches nothing", u"ab", false, u"ab", 0, {}},
        {"an empty query", u"", false, u"ab", -1, {}},
    };
    for (const Case& c : cases) {
        SearchTextLayout layout(matcherOf(c.query, c.byWords), &bold, false, c.limit);
        const std::u16string text(c.text);
        layout.computeRuns(rangeOf(text));
        std::vector<std::pair<int, int>> runs;
        for (const StyleRun& run : layout.styleRuns) {
            // A font run carries the address of its font as the value, so this checks that the
            // mark uses the highlight font itself.
            EXPECT_EQ(run.value, reinterpret_cast<std::uintptr_t>(&bold)) << c.name;
            runs.emplace_back(run.start, run.end);
        }
        EXPECT_EQ(runs, c.runs) << c.name;
    }

    // Without a highlight font there is nothing to mark with.
    SearchTextLayout noFont(matcherOf(u"ab", false), nullptr, false, -1);
    const std::u16string text = u"ab";
    noFont.computeRuns(rangeOf(text));
    EXPECT_TRUE(noFont.styleRuns.isEmpty());
}

// The layout can be made before there is a query; until then it must lay out text without marking
// it.
TEST(SearchTextLayout, TheQueryIsGivenLaterAndOneLineMeansALimitOfOne) {
    FakeFont bold;
    SearchTextLayout oneLine(&bold, true);
    EXPECT_EQ(oneLine.maxLines(), 1);
    EXPECT_EQ(oneLine.searchLimit, -1);
    EXPECT_FALSE(oneLine.matcher.hasQuery());
    const std::u16string text = u"ab cd";
    oneLine.computeRuns(rangeOf(text));
    EXPECT_TRUE(oneLine.styleRuns.isEmpty());
    // A limit of 0 lines means that the number of lines is not limited.
    EXPECT_EQ(SearchTextLayout(&bold, false).maxLines(), 0);

    // Laid out, the match takes the highlight font's advances.
    FakeFont font;
    FakeFont::Shape wide;
    wide.advance = 14;
    FakeFont highlight(wide);
    SearchTextLayout layout(matcherOf(u"cd", false), &highlight, true, -1);
    TextSize size{200, 100};
    layout.measure(rangeOf(text), font, size, 0);
    // "ab " takes 30 in the normal font and "cd" 28 in the wide one, so the match was already in
    // its own font when the line was measured.
    EXPECT_EQ(size, (TextSize{30 + 28, 12}));
}

// Covers what the edit field needs beyond highlighting: where each line starts, how lines break,
// and the selection as a span.
TEST(EditTextLayout, RecordsLineStartsAndDrawsTheSelection) {
    FakeFont font;
    struct Case {
        const char* name;
        const char16_t* text;
        std::int32_t width;
        bool breakSearch;
        std::vector<std::int32_t> starts;
        TextSize size;
    };
    // Starts count from the beginning of the text and include the line ends before them: in
    // "ab\n\ncd" the empty line starts at 3 and cd at 4, while CR LF is passed as one end, putting
    // cd at 4 as well.
    const std::vector<Case> cases = {
        {"an empty line between two", u"ab\n\ncd", 100, true, {0, 3, 4}, {20, 36}},
        {"CR LF ends a line once", u"ab\r\ncd", 100, true, {0, 4}, {20, 24}},
        // "abc d" fits 55, the e does not: the break search goes back to the
        // space, without it the line is cut at the e.
        {"break search", u"abc def", 55, true, {0, 4}, {50, 24}},
        {"no break search", u"abc def", 55, false, {0, 5}, {50, 24}},
        {"a character wider than the box takes a line", u"abc", 5, true, {0, 1, 2}, {10, 36}},
    };
    for (const Case& c : cases) {
        EditTextLayout layout(kFill);
        layout.breakSearch = c.breakSearch ? 1 : 0;
        os::Vector<std::int32_t> starts;
        // A leftover entry that must disappear: the list is replaced by each measurement and not
        // added to.
        starts.pushBack(99);
        layout.lineStarts = &starts;
        const std::u16string text(c.text);
        TextSize size{c.width, 100};
        layout.measure(rangeOf(text), font, size, 0);
        EXPECT_EQ(std::vector<std::int32_t>(starts.begin(), starts.end()), c.starts) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }

    // The selection, given either way round, is the one span.
    EditTextLayout layout(kFill);
    layout.setSelection(4, 1);
    EXPECT_EQ(layout.selectionStart, 1);
    EXPECT_EQ(layout.selectionEnd, 4);
    const std::u16string text = u"abc def";
    Target drawn;
    layout.drawIn(drawn.pen, Rect(3, 5, 103, 35), font, kInk, 0, 0, rangeOf(text), 0);
    Target expected;
    // Characters 1..4 give the box 10..40. The selection has no frame colour, so the selected
    // characters keep the ink colour and no run is expected.
    drawExpected(expected, font, text, 3, 5, 103, 0, {{10, 40, kFill, 0}}, {});
    EXPECT_EQ(testing::pixelsOf(drawn.painter), testing::pixelsOf(expected.painter));
    testing::saveForLooking(drawn.painter, "EditTextLayout-Selection");

    // A selection past the end of a shorter text stops at its end.
    layout.setSelection(2, 50);
    const std::u16string shorter = u"abc";
    // setSelection knows no text and takes 50 as it comes; the limit is applied here, where the
    // text is given, and the span becomes 2..3.
    layout.prepareRuns(rangeOf(shorter), Rect(0, 0, 10, 10), font);
    ASSERT_EQ(layout.spans.size(), 1u);
    // Compared as pointers: the span has to lie in the text that was passed in, not in a copy of
    // it.
    EXPECT_EQ(layout.spans[0].begin, shorter.data() + 2);
    EXPECT_EQ(layout.spans[0].end, shorter.data() + 3);
}

// The box is 30 high. Two lines end at 24, a third would end at 36, so "ef" is left out altogether
// instead of being cut in half.
TEST(EditTextLayout, DrawsOnlyTheLinesThatFitWhole) {
    FakeFont font;
    EditTextLayout layout(kFill);
    const std::u16string text = u"ab\ncd\nef";
    Target drawn;
    layout.drawIn(drawn.pen, Rect(0, 0, 100, 30), font, kInk, 0, 0, rangeOf(text), 0);
    Target expected;
    // An empty selection leaves the lines to the plain line drawing.
    drawExpected(expected, font, u"ab", 0, 0, 100, kTextSingleLine | kTextNoClip, {}, {});
    drawExpected(expected, font, u"cd", 0, 12, 100, kTextSingleLine | kTextNoClip, {}, {});
    EXPECT_EQ(testing::pixelsOf(drawn.painter), testing::pixelsOf(expected.painter));
}

TEST(HighlightTextLayout, RunsFollowTheTextWithHiddenSpansRemoved) {
    struct Case {
        const char* name;
        std::vector<HiddenSpan> hidden;
        std::vector<std::pair<int, int>> runs, expected;
    };
    // Hidden spans count from the original text, also after an earlier one has been removed. In
    // "two spans" the run 6..8 lies behind one hidden character and then two more, so it moves by
    // 3 to 3..5. In "a run between two spans" the start 3 moves by 2 and the end 9 by 4, which
    // gives 1..5.
    const std::vector<Case> cases = {
        {"the worked example", {{2, 5}}, {{0, 3}, {3, 4}, {4, 8}, {6, 9}}, {{0, 2}, {2, 5}, {3, 6}}},
        {"a run over the whole span", {{2, 5}}, {{1, 7}}, {{1, 4}}},
        {"runs inside are erased, the next one still moves", {{2, 6}}, {{2, 3}, {3, 6}, {7, 9}}, {{3, 5}}},
        {"two spans", {{1, 2}, {4, 6}}, {{0, 1}, {2, 4}, {6, 8}, {8, 9}}, {{0, 1}, {1, 3}, {3, 5}, {5, 6}}},
        {"a run between two spans", {{0, 2}, {5, 7}}, {{3, 9}}, {{1, 5}}},
        {"no spans", {}, {{1, 2}}, {{1, 2}}},
        {"no runs", {{1, 2}}, {}, {}},
    };
    for (const Case& c : cases) {
        os::Vector<HiddenSpan> hidden;
        for (const HiddenSpan& h : c.hidden) hidden.pushBack(h);
        os::Vector<StyleRun> runs;
        for (auto [s, e] : c.runs) {
            // All runs share one value, to show that moving and erasing them leaves it untouched.
            runs.pushBack(colourRun(0x1234, static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(e)));
        }
        adjustRunsForHiddenSpans(hidden, runs);
        std::vector<std::pair<int, int>> out;
        for (const StyleRun& r : runs) {
            EXPECT_EQ(r.value, 0x1234u) << c.name;
            out.emplace_back(r.start, r.end);
        }
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// Runs four differently set up layouts over difficult texts. Beyond a height that is not negative
// it checks no results; the point is that measuring and drawing come to an end without a fault.
TEST(HighlightTextLayout, HostileTextsWithoutFaults) {
    FakeFont font;
    FakeFont bold;
    Target target(64, 64);
    MarkedLayout marked(2);
    marked.defaultSpanColours = {kFill, kFrame};
    // Reaches far beyond a short text and still fits the 16 bits of a run's offsets.
    marked.runs.pushBack(fontRun(bold, 1, 40000));
    EditTextLayout edit(kFill);
    edit.setSelection(1, 90000);
    os::Vector<std::int32_t> starts;
    edit.lineStarts = &starts;
    SearchTextLayout search(matcherOf(u"ab", true), &bold, false, -1);
    SearchTextLayout oneLine(matcherOf(u"a", false), &bold, true, 10);
    AbstractTextLayout* layouts[] = {&marked, &edit, &search, &oneLine};
    for (const auto& hostile : testing::hostileTexts()) {
        const auto n = static_cast<std::int32_t>(hostile.text.size());
        // Kept within the text because MarkedLayout turns offsets into pointers unchecked. From
        // three characters on, the two spans overlap at character 2; for shorter texts the second
        // one is empty.
        marked.marked = {{0, std::min(3, n)}, {std::min(2, n), n}};
        for (AbstractTextLayout* layout : layouts) {
            // One pixel is narrower than any normal character of the font, so no line can hold
            // even its first character.
            for (std::int32_t width : {1, 64}) {
                TextSize size{width, 64};
                layout->measure(rangeOf(hostile.text), font, size, 0);
                EXPECT_GE(size.height, 0) << hostile.name;
                layout->drawIn(target.pen, Rect(0, 0, width, 64), font, kInk, 0, 0, rangeOf(hostile.text),
                               kTextEllipsis);
            }
        }
    }
}

}  // namespace
}  // namespace graphics

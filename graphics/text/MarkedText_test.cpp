// Marked text: runs handed in from outside and moved by hiding, and composed
// texts whose control characters mark parts shown in highlight boxes.
#include "graphics/text/MarkedText.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text/SearchPattern.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/TextDraw.h"

namespace graphics {
namespace {

using testing::FakeFont;
using testing::fontRun;
using testing::ScopedSkin;

constexpr Color kWhite = 0xFFFFFFFFu;
constexpr Color kBlack = 0xFF000000u;
constexpr Color kGreen = 0xFF00FF00u;

std::vector<std::pair<int, int>> ranges(const os::Vector<StyleRun>& runs) {
    std::vector<std::pair<int, int>> out;
    for (const StyleRun& r : runs) out.emplace_back(r.start, r.end);
    return out;
}

os::PatternMatcher query(const char16_t* text) {
    return os::PatternMatcher(os::SearchPattern(os::String(text), true), false, -1);
}

TEST(MatchTextLayout, SuppliedRunsReplaceThePatternsMatches) {
    FakeFont font;
    FakeFont highlight;
    const os::String text(u"the map here");
    MatchTextLayout layout(query(u"map"), &highlight, false);
    EXPECT_EQ(layout.runsSupplied, 0);
    TextSize size{200, 40};
    // "map" stands at offsets 4 to 7, so before setRuns the run comes from the pattern.
    layout.measure(TextRange(text), font, size, 0);
    EXPECT_EQ(ranges(layout.styleRuns), (std::vector<std::pair<int, int>>{{4, 7}}));

    os::Vector<StyleRun> supplied;
    supplied.pushBack(fontRun(highlight, 0, 3));
    supplied.pushBack(fontRun(highlight, 8, 12));
    layout.setRuns(supplied);
    EXPECT_EQ(layout.runsSupplied, 1);
    // Measured twice: the second pass must start from the supplied runs too, and the pattern's
    // match at 4 to 7 must not come back.
    for (int i = 0; i < 2; ++i) {
        // measure writes its result into size, so the room on offer is set anew before the call.
        size = TextSize{200, 40};
        layout.measure(TextRange(text), font, size, 0);
        EXPECT_EQ(ranges(layout.styleRuns), (std::vector<std::pair<int, int>>{{0, 3}, {8, 12}}));
    }
    // The highlight font widens the runs' characters: 7 at 10 px, 5 at 14.
    FakeFont::Shape wide;
    wide.advance = 14;
    FakeFont bold(wide);
    // A run carries its font as an integer in value. The layout holds its own copy of the runs, so
    // they have to be handed in again for the new font to count.
    supplied[0].value = supplied[1].value = reinterpret_cast<std::uintptr_t>(&bold);
    layout.setRuns(supplied);
    size = TextSize{500, 40};
    layout.measure(TextRange(text), font, size, 0);
    // The runs cover "the" and "here", 3 + 4 characters at 14 px; the other five stay at 10 px, so
    // the width is 98 + 50 = 148.
    EXPECT_EQ(size.width, 5 * 10 + 7 * 14);
}

TEST(MatchTextLayout, HidingMovesTheSuppliedRunsOncePerCall) {
    FakeFont font;
    FakeFont highlight;
    // The literal is split because a hex escape takes in every hex digit that follows: c, d, e and
    // f would become part of the escape.
    const os::String text(
        u"ab\x1B"
        u"cdefghijk");
    MatchTextLayout layout(&highlight, false);
    layout.hideMode = 1;
    layout.spansFixed = 1;
    // The hidden span covers the escape character, c and d, so offsets from 5 on move down by 3.
    layout.hiddenSpans.pushBack(HiddenSpan{2, 5});
    os::Vector<StyleRun> supplied;
    // In turn, the runs end inside the hidden span, lie wholly inside it, start inside it, and
    // start behind it.
    for (auto [s, e] : {std::pair{0, 3}, {3, 4}, {4, 8}, {6, 9}}) {
        supplied.pushBack(fontRun(highlight, static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(e)));
    }
    layout.setRuns(supplied);
    // 0-3 is cut to 0-2, 3-4 vanishes, 4-8 becomes 2-5 and 6-9 becomes 3-6. Moving these a second
    // time would give other numbers, which the loop below would catch.
    const std::vector<std::pair<int, int>> moved{{0, 2}, {2, 5}, {3, 6}};
    Painter painter = testing::makePainter(Argb32, 200, 40, kWhite);
    TextPen pen;
    pen.painter = &painter;
    // A measure and a draw both hide the spans: the runs are moved from the
    // supplied ones each time, not moved again.
    for (int i = 0; i < 2; ++i) {
        TextSize size{200, 40};
        layout.measure(TextRange(text), font, size, 0);
        EXPECT_EQ(ranges(layout.styleRuns), moved);
        layout.drawIn(pen, Rect(0, 0, 200, 40), font, kBlack, 0, 0, TextRange(text), 0);
        EXPECT_EQ(ranges(layout.styleRuns), moved);
    }
    // Nothing hidden in this call: the runs are the supplied ones again.
    layout.hideMode = 0;
    TextSize size{200, 40};
    layout.measure(TextRange(text), font, size, 0);
    EXPECT_EQ(ranges(layout.styleRuns), (std::vector<std::pair<int, int>>{{0, 3}, {3, 4}, {4, 8}, {6, 9}}));

    // Runs found by the pattern are not moved by the hook.
    MatchTextLayout found(query(u"zz"), &highlight, false);
    // No layout runs here: the run is put in by hand, and the hook must return at once because
    // runsSupplied is still 0.
    found.styleRuns.pushBack(fontRun(highlight, 6, 9));
    adjustRunsOnHide(found, layout.hiddenSpans);
    EXPECT_EQ(ranges(found.styleRuns), (std::vector<std::pair<int, int>>{{6, 9}}));
}

// Keeps what the highlight layout was given to draw: the line, the spans as
// text and their colour pairs.
class RecordingPlainLayout : public PlainTextLayout {
public:
    using PlainTextLayout::PlainTextLayout;
    // The spans are copied as strings while the line is drawn, since they point into a display
    // text that is gone once layoutAndDraw returns. The span lists are cleared per line and so
    // hold what the last drawn line saw, while lines keeps growing.
    void drawLine(TextPen& pen, std::int32_t x, std::int32_t y, std::int32_t right, Font& font,
                  Color textColour, Color shadowColour, Color outlineColour, const char16_t* begin,
                  const char16_t* end, std::uint32_t flags) override {
        lines.emplace_back(begin, end);
        shownSpans.clear();
        shownColours.clear();
        for (const HighlightSpan& s : spans) shownSpans.emplace_back(s.begin, s.end);
        for (const SpanColours& c : spanColours) shownColours.push_back(c);
        PlainTextLayout::drawLine(pen, x, y, right, font, textColour, shadowColour, outlineColour, begin, end,
                                  flags);
    }
    std::vector<std::u16string> lines;
    std::vector<std::u16string> shownSpans;
    std::vector<SpanColours> shownColours;
};

struct Drawn {
    std::u16string line;
    std::vector<std::u16string> spans;
    std::vector<SpanColours> colours;
};

// Draws the text in a one-line layout and returns what the recorder saw. Unless the caller brings
// a painter, it uses a scratch one 800 px wide, on which the longest text drawn this way, the
// eleven parts at 520 px, still fits.
Drawn drawOneLine(const std::u16string& text, Painter* into = nullptr) {
    FakeFont font;
    RecordingPlainLayout layout(nullptr, true);
    Painter scratch = testing::makePainter(Argb32, 800, 20, kWhite);
    Painter& painter = into ? *into : scratch;
    TextPen pen;
    pen.painter = &painter;
    layout.drawIn(pen, Rect(0, 0, painter.target->width, 20), font, kBlack, 0, 0,
                  TextRange(text.data(), text.data() + text.size()), 0);
    Drawn d;
    if (!layout.lines.empty()) d.line = layout.lines.front();
    d.spans = layout.shownSpans;
    d.colours = layout.shownColours;
    return d;
}

constexpr char16_t kPad = 0xE000;

TEST(PlainTextLayout, MarkedPartsArePaddedAndBoxedInTheirKindsColours) {
    ScopedSkin scoped;
    const SpanColours pairs[3] = {{0xFF000011u, 0xFF000012u},
                                  {0xFF000021u, 0xFF000022u},
                                  {0xFF000031u, 0xFF000032u}};
    for (int i = 0; i < 3; ++i) scoped.skin().setMarkColours(i, pairs[i]);

    const std::u16string p = std::u16string(1, kPad);
    const Drawn d = drawOneLine(
        u"see \x01Main St\x1F and \x05"
        u"Elm\x1F");
    // The text's own space and the added one make two before a box. The closing 0x1F stays in the
    // line, behind the space added after the box.
    EXPECT_EQ(d.line, u"see  " + p + u"\x01Main St" + p + u" \x1F and  " + p +
                          u"\x05"
                          u"Elm" +
                          p + u" \x1F");
    EXPECT_EQ(d.spans, (std::vector<std::u16string>{p + u"\x01Main St" + p, p +
                                                                                u"\x05"
                                                                                u"Elm" +
                                                                                p}));
    ASSERT_EQ(d.colours.size(), 2u);
    EXPECT_EQ(d.colours[0].fill, pairs[0].fill);    // kind 1
    EXPECT_EQ(d.colours[1].frame, pairs[1].frame);  // kind 5

    // Each kind's pair: 1 and 4 the first, 2 and 5 the second, 3 and 6 the third.
    for (char16_t kind = 1; kind <= 6; ++kind) {
        // One opener and an x, with nothing to close the part. For kind 4, (4 - 1) % 3 = 0 gives
        // the first pair.
        const Drawn k = drawOneLine(std::u16string(1, kind) + u"x");
        ASSERT_EQ(k.colours.size(), 1u) << int(kind);
        EXPECT_EQ(k.colours[0].fill, pairs[(kind - 1) % 3].fill) << int(kind);
        // At the start of the text: no space in front; at its end: none behind.
        EXPECT_EQ(k.line, p + std::u16string(1, kind) + u"x" + p) << int(kind);
    }
}

TEST(PlainTextLayout, UnclosedPartRunsToTheEndAndOnlyTenAreMarked) {
    const std::u16string p = std::u16string(1, kPad);
    // No character below 32 follows the opener, so the part takes in everything up to the end of
    // the text, and no space is added behind the box.
    const Drawn open = drawOneLine(
        u"ab\x03"
        u"cd");
    EXPECT_EQ(open.line, u"ab " + p +
                             u"\x03"
                             u"cd" +
                             p);
    EXPECT_EQ(open.spans, std::vector<std::u16string>{p +
                                                      u"\x03"
                                                      u"cd" +
                                                      p});

    std::u16string eleven;
    // Each 0x01 closes the part before it and opens the next, so the parts follow one another with
    // no text in between.
    for (int i = 0; i < 11; ++i)
        eleven +=
            u"\x01"
            u"ab";
    const Drawn d = drawOneLine(eleven);
    EXPECT_EQ(d.spans.size(), 10u);
    std::u16string expected;
    for (int i = 0; i < 10; ++i)
        expected += p +
                    u"\x01"
                    u"ab" +
                    p + u" ";
    // The eleventh part is appended as it stands, opener included, without pads or a box.
    expected +=
        u"\x01"
        u"ab";
    EXPECT_EQ(d.line, expected);

    // The pads measure as spaces, the control characters as nothing:
    // ten parts of 10 + 20 + 10 and a space, then "ab".
    FakeFont font;
    PlainTextLayout layout(nullptr, false);
    TextSize size{2000, 40};
    layout.measure(TextRange(eleven.data(), eleven.data() + eleven.size()), font, size, 0);
    EXPECT_EQ(size, (TextSize{10 * 50 + 20, 12}));

    // Kinds 7 and up mark nothing.
    const Drawn none = drawOneLine(
        u"a\x07"
        u"b\x1F");
    EXPECT_EQ(none.line,
              u"a\x07"
              u"b\x1F");
    EXPECT_TRUE(none.spans.empty());
}

TEST(PlainTextLayout, TheBoxIsFilledBehindThePart) {
    ScopedSkin scoped;
    scoped.skin().setMarkColours(0, SpanColours{kGreen, 0});
    Painter painter = testing::makePainter(Argb32, 120, 20, kWhite);
    // "ab", a space, then the padded part "cd" from x = 30 to 70.
    drawOneLine(
        u"ab\x01"
        u"cd",
        &painter);
    testing::saveForLooking(painter, "PlainTextLayout-box");
    std::int32_t firstGreen = -1;
    std::int32_t lastGreen = -1;
    // Columns run in the outer loop, so firstGreen ends up as the leftmost column with a green
    // pixel and lastGreen as the rightmost.
    for (std::int32_t x = 0; x < 120; ++x) {
        for (std::int32_t y = 0; y < 20; ++y) {
            if (testing::nativeAt(painter, x, y) == kGreen) {
                if (firstGreen < 0) firstGreen = x;
                lastGreen = x;
            }
        }
    }
    // The padded part is 10 + 20 + 10 px wide, from 30 up to 70. The bounds allow the fill to
    // start or stop a few columns inside that range, but not to leave it.
    EXPECT_GE(firstGreen, 30);
    EXPECT_LE(firstGreen, 32);
    EXPECT_GE(lastGreen, 67);
    EXPECT_LT(lastGreen, 70);
}

// The number in first place selects the constructor with a line limit. It takes no pattern, and
// searchLimit is then expected to be -1.
TEST(PlainTextLayout, LineLimitConstructor) {
    FakeFont highlight;
    PlainTextLayout layout(2, &highlight);
    EXPECT_EQ(layout.maxLines(), 2);
    EXPECT_EQ(layout.highlightFont, &highlight);
    EXPECT_EQ(layout.searchLimit, -1);
}

TEST(MarkedText, HostileTextsMeasureAndDrawWithoutFaults) {
    ScopedSkin scoped;
    FakeFont font;
    FakeFont highlight;
    Painter painter = testing::makePainter(Argb32, 120, 48, kWhite);
    TextPen pen;
    pen.painter = &painter;
    os::Vector<StyleRun> supplied;
    supplied.pushBack(fontRun(highlight, 1, 5));
    // The runs overlap, and this one reaches to 60000, beyond the end of a shorter text: the
    // layout has to cope with supplied runs that do not fit.
    supplied.pushBack(fontRun(highlight, 3, 60000));
    for (const testing::HostileText& h : testing::hostileTexts()) {
        const TextRange text(h.text.data(), h.text.data() + h.text.size());
        MatchTextLayout match(query(u"ab"), &highlight, false);
        MatchTextLayout supplying(&highlight, true);
        supplying.setRuns(supplied);
        supplying.hideMode = 2;
        PlainTextLayout plain(&highlight, false);
        PlainTextLayout limited(1, &highlight);
        limited.hideMode = 1;
        // The four layouts cover pattern runs, supplied runs, and marked parts without and with a
        // line limit, two of them with hiding switched on.
        for (AbstractTextLayout* layout :
             std::vector<AbstractTextLayout*>{&match, &supplying, &plain, &limited}) {
            TextSize size{120, 48};
            layout->measure(text, font, size, 0);
            // An empty text has to give a zero size, height included, rather than the height of
            // one empty line.
            if (text.isEmpty()) {
                EXPECT_EQ(size, TextSize{}) << h.name;
            }
            // A line of the fake font is 12 px high, so another height would mean that part of a
            // line was counted.
            EXPECT_EQ(size.height % 12, 0) << h.name;
            // One line at most when limited to one: it takes the whole rest.
            if (layout->maxLines() == 1) {
                EXPECT_LE(size.height, 12) << h.name;
            }
            layout->drawIn(pen, Rect(0, 0, 120, 48), font, kBlack, 0, 0, text, kTextEllipsis);
        }
        // Never more than ten boxes.
        EXPECT_LE(plain.spans.size(), 10u) << h.name;
    }
}

}  // namespace
}  // namespace graphics

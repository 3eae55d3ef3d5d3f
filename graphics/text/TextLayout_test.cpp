// The layouts' measuring and drawing: the wrapping base, the outlined form,
// the engine layout's key, line limit, hiding of composed parts and
// alignment.  The fake font's letters advance 10 pixels, lines are 12 high.
#include "graphics/text/TextLayout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/WordWrap.h"

namespace graphics {
namespace {

using testing::expectSameDrawing;
using testing::FakeFont;
using testing::penOn;
using testing::rangeOf;
using testing::white;

// Colours hold alpha in the top byte and red in the lowest, so 0xFF0000FF is opaque red.
constexpr Color kWhite = 0xFFFFFFFF;
constexpr Color kBlack = 0xFF000000;
constexpr Color kRed = 0xFF0000FF;

TEST(TextLayout, EmptyTextsMeasureZeroAndDrawNothingInEveryClass) {
    FakeFont font;
    const char16_t zeroFirst[] = u"\0abc";
    const char16_t word[] = u"abc";
    // The last range is reversed: isEmpty() is false for it, because begin differs from end and
    // points at 'c', and length() gives -2, yet it has to count as empty like the others. The
    // third is empty because its first unit is zero, although four units lie between its ends.
    const std::vector<TextRange> empties = {TextRange(), TextRange(word, word),
                                            TextRange(zeroFirst, zeroFirst + 4), TextRange(word + 2, word)};
    TextLayoutBase base;
    OutlinedTextLayout outlined(kRed);
    TextLayout unlimited(0);
    TextLayout limited(2);
    TextBlock block(1);
    TextLayout hiding(0);
    hiding.hideMode = 1;
    for (TextLayoutBase* layout :
         std::vector<TextLayoutBase*>{&base, &outlined, &unlimited, &limited, &block, &hiding}) {
        for (const TextRange& text : empties) {
            // The size starts at 100 x 100 so that a layout which returned early without writing
            // it would fail.
            TextSize size{100, 100};
            layout->measure(text, font, size, 0);
            EXPECT_EQ(size, (TextSize{0, 0}));
            size = {100, 100};
            layout->measure(text, font, size, kTextSingleLine);
            EXPECT_EQ(size, (TextSize{0, 0}));
            Painter painter = white();
            TextPen pen = penOn(painter);
            layout->drawIn(pen, Rect(0, 0, 160, 60), font, kBlack, 0, kRed, text, 0);
            EXPECT_TRUE(testing::changedPixels(painter, kWhite).empty());
        }
    }
}

// measure takes the box in size and returns the text's extent in the same object. A line holds at
// least one character even with no width to fill, so three letters make 3 * 12 = 36 pixels of
// height.
TEST(TextLayout, MeasureInAnEmptyBoxPutsEachCharacterOnItsOwnLine) {
    FakeFont font;
    TextLayout layout;
    const std::u16string text = u"abc";
    TextSize size{0, 0};
    layout.measure(rangeOf(text), font, size, 0);
    EXPECT_EQ(size, (TextSize{10, 36}));
    ASSERT_EQ(layout.engine().lines.size(), 3u);
    // The key holds the width as 1 although the box came in with 0.
    EXPECT_EQ(layout.engine().keyWidth, 1);
}

TEST(TextLayout, MeasureDropsTheCallersFlagsButTheSingleLineShortcut) {
    FakeFont font;
    const std::u16string text = u"aaa bbb ccc";
    TextLayout layout;
    // A width of 75 has room for "aaa bbb" at 70 but not for all eleven characters at 110, so
    // "ccc" goes to a second line. The space at the break adds nothing to the width.
    TextSize plain{75, 100};
    layout.measure(rangeOf(text), font, plain, 0);
    EXPECT_EQ(plain, (TextSize{70, 24}));
    for (std::uint32_t flags : {kTextCenter | kTextRight, kTextMiddle | kTextBottom,
                                std::uint32_t{kTextEllipsis}, kTextJustify | kTextNoClip}) {
        TextSize size{75, 100};
        layout.measure(rangeOf(text), font, size, flags);
        EXPECT_EQ(size, plain) << flags;
    }
    // Hide mode 0: one line through the font.
    TextSize single{75, 100};
    // All eleven characters count, 11 * 10 = 110, so this path neither wraps nor clamps to the
    // box.
    layout.measure(rangeOf(text), font, single, kTextSingleLine);
    EXPECT_EQ(single, (TextSize{110, 12}));
    // Any other hide mode lays the text out as usual.
    layout.hideMode = 1;
    TextSize hidden{75, 100};
    layout.measure(rangeOf(text), font, hidden, kTextSingleLine);
    EXPECT_EQ(hidden, plain);
}

// Vertical flags change only top and bottom, the centre flag only left and right. Halves round
// differently: 12 high in 51 leaves 39 and starts at 19, rounded down, while 30 wide in 101 leaves
// 71 and starts at 36, rounded up.
TEST(TextLayout, AlignRectPlacesTheTextBlock) {
    FakeFont font;
    // A text taller than the rectangle is placed by the lines that fit whole. Two lines need 24 of
    // the 20 pixels, so a single line of 12 is placed: centred it covers 4 to 16, at the bottom 8
    // to 20.
    struct Case {
        const char* name;
        const char16_t* text;
        Rect rect;
        std::uint32_t flags;
        Rect expected;
    };
    // "aaa bbb ccc" in 75 pixels is 70 x 24; "abc" is 30 x 12.
    const Case cases[] = {
        {"none", u"abc", Rect(0, 0, 100, 50), 0, Rect(0, 0, 100, 50)},
        {"bottom", u"abc", Rect(0, 0, 100, 50), kTextBottom, Rect(0, 38, 100, 50)},
        {"middle", u"abc", Rect(0, 0, 100, 50), kTextMiddle, Rect(0, 19, 100, 31)},
        {"middle odd", u"abc", Rect(0, 0, 100, 51), kTextMiddle, Rect(0, 19, 100, 31)},
        // 24 high in 20: the 8 pixels left of the second line are centred.
        {"middle taller", u"aaa bbb ccc", Rect(0, 0, 75, 20), kTextMiddle, Rect(0, 4, 75, 16)},
        {"bottom taller", u"aaa bbb ccc", Rect(0, 0, 75, 20), kTextBottom, Rect(0, 8, 75, 20)},
        {"centre", u"abc", Rect(0, 0, 100, 50), kTextCenter, Rect(35, 0, 65, 50)},
        {"centre odd", u"abc", Rect(0, 0, 101, 50), kTextCenter, Rect(36, 0, 66, 50)},
        {"centre full", u"aaa bbb ccc", Rect(0, 0, 70, 50), kTextCenter, Rect(0, 0, 70, 50)},
        {"both", u"abc", Rect(10, 10, 110, 60), kTextCenter | kTextMiddle, Rect(45, 29, 75, 41)},
    };
    for (const Case& c : cases) {
        // A new layout for each case keeps the lines of an earlier case from being reused.
        TextLayout layout;
        const std::u16string text = c.text;
        const Rect got = layout.alignRect(c.rect, font, rangeOf(text), c.flags);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(TextLayout, HideModeTwoShortensTheLineAndEllipsizesOnlyWhatStillDoesNotFit) {
    FakeFont font;
    // Before an escape is the long form the short one replaces.
    const std::u16string text = u"Long name\x1BShort";
    // Besides the escape the text has 14 characters, 140 pixels, so the box of 150 keeps it whole
    // and the narrower ones switch to the part from the escape on. The five letters there need 50:
    // they fit in 60, and in 40 they are cut to dots.
    struct Case {
        const char* name;
        std::int32_t width;
        const char16_t* shown;
    };
    for (const Case& c : {Case{"fits", 60, u"\x1BShort"}, Case{"still too wide", 40, u"\x1BSh.."},
                          Case{"whole text fits", 150, u"Long name\x1BShort"}}) {
        TextLayout layout(0);
        layout.hideMode = 2;
        Painter painter = white();
        TextPen pen = penOn(painter);
        // The height has room for two lines, so the single line comes from the hide mode and not
        // from a lack of space.
        const Rect rect(0, 0, c.width, 24);
        layout.drawIn(pen, rect, font, kBlack, 0, 0, rangeOf(text), kTextEllipsis);
        EXPECT_EQ(layout.maxLines(), 0) << c.name;  // the one-line limit ends with the call

        Painter reference = white();
        TextPen refPen = penOn(reference);
        const std::u16string shown = c.shown;
        // The reference hands the finished characters, dots included, straight to the line
        // drawing, so the layout must arrive at the same characters and the same position.
        drawTextWithColours(font, refPen, shown.c_str(), static_cast<std::int32_t>(shown.size()),
                            Rect(0, 0, c.width, 12), kTextEllipsis | kTextSingleLine | kTextNoClip, kBlack, 0,
                            0);
        expectSameDrawing(painter, reference, std::string("TextLayout-HideMode2-") + c.name);
    }
}

TEST(TextLayout, HideModeOneReportsTheSpansAndKeepsFixedOnes) {
    FakeFont font;
    // Overrides the hook through which the layout reports its hidden spans. The list is emptied on
    // each call, so it holds the latest report and not a sum of both measurements.
    struct Spy : TextLayout {
        void spansHidden(const os::Vector<HiddenSpan>& spans) override {
            reported.clear();
            for (std::uint32_t i = 0; i < spans.size(); ++i) {
                reported.push_back({spans[i].start, spans[i].end});
            }
        }
        std::vector<std::pair<std::int32_t, std::int32_t>> reported;
    };
    // The literal is split after each escape because a hex escape swallows all hex digits that
    // follow: "\x1Ecd" in one piece would be read as a single character.
    const std::u16string text =
        u"ab\x1E"
        u"cd\x1F"
        u"ef";
    Spy layout;
    layout.hideMode = 1;
    TextSize size{200, 100};
    layout.measure(rangeOf(text), font, size, 0);
    using Spans = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // The indices count the separators too: "ab" is 0 to 2, "cd" 3 to 5 and "ef" 6 to 8, with
    // separators at 2 and 5.
    EXPECT_EQ(layout.reported, (Spans{{0, 2}, {6, 8}}));
    // "\x1E" "cd\x1F" is left: the separators stay and advance like spaces.
    EXPECT_EQ(size, (TextSize{40, 12}));

    // With spansFixed set the layout uses the list it is given instead of finding spans in the
    // text. The list is emptied first so that no span of the first measurement stays in it. Hiding
    // 0 to 3 takes "ab" and the first separator, which leaves five characters, 50 pixels.
    layout.spansFixed = 1;
    layout.hiddenSpans.resize(0);
    ASSERT_TRUE(layout.hiddenSpans.pushBack(HiddenSpan{0, 3}));
    size = {200, 100};
    layout.measure(rangeOf(text), font, size, 0);
    EXPECT_EQ(layout.reported, (Spans{{0, 3}}));
    EXPECT_EQ(size, (TextSize{50, 12}));
}

TEST(TextLayout, CopyWithoutSpans) {
    const std::u16string text = u"abcdefghij";
    struct Case {
        const char* name;
        std::vector<HiddenSpan> spans;
        std::int32_t length;
        const char16_t* expected;
    };
    // Ends are exclusive, and overlapping spans remove their union: 1 to 5 with 3 to 7 leaves "a"
    // and "hij". A start at or past the length stops the walk, so the span 0 to 1 listed after 10
    // to 12 is not applied and "a" stays. An end past the length counts as the length.
    const Case cases[] = {
        {"none", {}, 10, u"abcdefghij"},
        {"two", {{2, 4}, {6, 8}}, 10, u"abefij"},
        {"overlapping", {{1, 5}, {3, 7}}, 10, u"ahij"},
        {"inside another", {{1, 8}, {2, 3}}, 10, u"aij"},
        {"start past the length ends the walk", {{2, 3}, {10, 12}, {0, 1}}, 10, u"abdefghij"},
        {"end past the length", {{8, 20}}, 10, u"abcdefgh"},
        {"shorter length", {{1, 2}}, 4, u"acd"},
        {"everything", {{0, 10}}, 10, u""},
    };
    for (const Case& c : cases) {
        os::Vector<HiddenSpan> spans;
        for (const HiddenSpan& s : c.spans) ASSERT_TRUE(spans.pushBack(s));
        // The output starts with other text, which the copy has to replace even when nothing is
        // left to copy.
        os::String out(u"old");
        copyWithoutSpans(text.c_str(), c.length, spans, out);
        EXPECT_EQ(std::u16string(out.c_str(), out.length()), std::u16string(c.expected)) << c.name;
        EXPECT_EQ(out.c_str()[out.length()], u'\0') << c.name;
    }
}

TEST(TextLayout, TheKeyKeepsTheLinesUntilLimitBoxWidthFontOrTextChange) {
    FakeFont font;
    FakeFont other;
    const std::u16string text = u"aaa bbb ccc ddd";
    TextLayout layout(2);
    TextSize size{75, 100};
    layout.measure(rangeOf(text), font, size, 0);
    const TextLine* lines = layout.engine().lines.data();
    ASSERT_NE(lines, nullptr);

    // Applies a change, measures again and tells whether the text was laid out anew. New lines
    // need measurements from a font, so a recorded call on either font means a new layout and
    // silence means that the key matched.
    auto relaidOut = [&](auto&& change, Font& f, std::int32_t width) {
        change();
        font.clearCalls();
        other.clearCalls();
        font.setRecording(true);
        other.setRecording(true);
        TextSize again{width, 30};  // the height is not in the key
        layout.measure(rangeOf(text), f, again, 0);
        font.setRecording(false);
        other.setRecording(false);
        return !font.calls().empty() || !other.calls().empty();
    };
    // The checks build on each other: each starts from the limit, box, font and width that the one
    // before has left, so their order matters.
    EXPECT_FALSE(relaidOut([] {}, font, 75));
    EXPECT_EQ(layout.engine().lines.data(), lines);
    EXPECT_FALSE(relaidOut([&] { layout.setMaxLines(2); }, font, 75));
    // A box without size leaves the key alone even with 5 as the second argument. Once the box is
    // 20 x 12, changing that argument from 5 to 4 makes new lines.
    EXPECT_FALSE(relaidOut([&] { layout.setBox({0, 0}, 5); }, font, 75));
    EXPECT_TRUE(relaidOut([&] { layout.setMaxLines(3); }, font, 75));
    EXPECT_TRUE(relaidOut([&] { layout.setBox({20, 12}, 5); }, font, 75));
    EXPECT_FALSE(relaidOut([&] { layout.setBox({20, 12}, 5); }, font, 75));
    EXPECT_TRUE(relaidOut([&] { layout.setBox({20, 12}, 4); }, font, 75));
    EXPECT_TRUE(relaidOut([] {}, font, 80));
    EXPECT_TRUE(relaidOut([] {}, other, 80));
}

TEST(TextLayout, ADifferentTextAtTheSameAddressIsLaidOutAgain) {
    FakeFont font;
    TextLayout layout;
    std::u16string buffer = u"aaaaaaaaaaaa";  // one word: cut where it stops fitting
    TextSize size{75, 100};
    layout.measure(rangeOf(buffer), font, size, 0);
    EXPECT_EQ(size, (TextSize{70, 24}));

    const char16_t* before = buffer.data();
    // The new text also has twelve units and is written over the old one in place. Pointers, width
    // and font all match the last call, so only the characters can tell the layout that its lines
    // are stale. The address check below makes sure that this is the case being tested.
    buffer.replace(0, buffer.size(), u"aa bb cc dd ");
    ASSERT_EQ(buffer.data(), before);
    size = {75, 100};
    layout.measure(rangeOf(buffer), font, size, 0);
    EXPECT_EQ(size, (TextSize{60, 24}));
    ASSERT_EQ(layout.engine().lines.size(), 2u);
    EXPECT_EQ(layout.engine().lines[0].end - buffer.data(), 6);  // "aa bb " then "cc dd "

    // A heap block written over with another text of the same length.
    auto first = std::make_unique<char16_t[]>(6);
    // The range keeps its pointers through both texts. In 25 pixels "ab cd" breaks at the space
    // into two lines, while "abcde" is cut into "ab", "cd" and "e", three lines or 36 pixels.
    std::u16string(u"ab cd").copy(first.get(), 5);
    TextRange range(first.get(), first.get() + 5);
    size = {25, 100};
    layout.measure(range, font, size, 0);
    EXPECT_EQ(size, (TextSize{20, 24}));
    std::u16string(u"abcde").copy(first.get(), 5);
    size = {25, 100};
    layout.measure(range, font, size, 0);
    EXPECT_EQ(size, (TextSize{20, 36}));
}

TEST(TextLayout, AGivenEngineIsOwnedAndReplaced) {
    // Counts the layouts by their storeKey calls and reports its own deletion. Both go through
    // pointers to the test's variables, since a deleted engine can no longer be asked.
    struct CountingEngine : TextLayoutEngine {
        CountingEngine(std::int32_t* layouts, bool* deleted)
            : TextLayoutEngine(nullptr, 0), layouts_(layouts), deleted_(deleted) {}
        ~CountingEngine() override { *deleted_ = true; }
        void storeKey(const Rect& rect, Font& font, const TextRange& text) override {
            ++*layouts_;
            TextLayoutEngine::storeKey(rect, font, text);
        }
        std::int32_t* layouts_;
        bool* deleted_;
    };
    FakeFont font;
    const std::u16string text = u"aaa bbb ccc";
    // These variables outlive the block below, because the second engine writes its flag when the
    // layout is destroyed at the block's end.
    std::int32_t firstLayouts = 0;
    bool firstDeleted = false;
    std::int32_t secondLayouts = 0;
    bool secondDeleted = false;
    {
        // The engine is made with a null owner and the layout enters itself there. From then on
        // the layout deletes the engine, so the test must not.
        TextLayout layout(UseEngine{}, new CountingEngine(&firstLayouts, &firstDeleted));
        EXPECT_EQ(layout.engine().owner, &layout);
        TextSize size{75, 100};
        layout.measure(rangeOf(text), font, size, 0);
        EXPECT_EQ(size, (TextSize{70, 24}));
        EXPECT_EQ(firstLayouts, 1);

        // The old engine is deleted at once. The new one has no key yet, so the same text and
        // width are laid out again and its count goes to 1.
        layout.replaceEngine(new CountingEngine(&secondLayouts, &secondDeleted));
        EXPECT_TRUE(firstDeleted);
        EXPECT_EQ(layout.engine().owner, &layout);
        size = {75, 100};
        layout.measure(rangeOf(text), font, size, 0);
        EXPECT_EQ(size, (TextSize{70, 24}));
        EXPECT_EQ(secondLayouts, 1);
        EXPECT_FALSE(secondDeleted);
    }
    EXPECT_TRUE(secondDeleted);
}

TEST(TextLayout, AFontWithoutLineHeightDrawsNothing) {
    FakeFont::Shape shape;
    shape.lineHeight = 0;
    FakeFont font(shape);
    const std::u16string text = u"aaa bbb ccc";
    // 0 is no limit, so the values cover unlimited, single-line and several-line layouts.
    for (std::int32_t limit : {0, 1, 2}) {
        TextLayout layout(limit);
        Painter painter = white();
        TextPen pen = penOn(painter);
        layout.drawIn(pen, Rect(0, 0, 75, 40), font, kBlack, 0, 0, rangeOf(text), kTextMiddle | kTextCenter);
        EXPECT_TRUE(testing::changedPixels(painter, kWhite).empty()) << limit;
        TextSize size{75, 40};
        layout.measure(rangeOf(text), font, size, 0);
        EXPECT_EQ(size.height, 0) << limit;
    }
    TextLayoutBase base;
    TextSize size{75, 40};
    base.measure(rangeOf(text), font, size, 0);
    // The base still wraps at 75 and reports its widest line, "aaa bbb" at 70; two lines of no
    // height add up to 0.
    EXPECT_EQ(size, (TextSize{70, 0}));
}

TEST(TextLayoutBase, SingleLineDrawingEllipsizesOnlyWithTheFlag) {
    FakeFont font;
    const std::u16string text = u"abcdefgh";
    // The box runs from 5 to 60, which is 55 pixels for eight letters that need 80.
    const Rect rect(5, 5, 60, 30);
    struct Case {
        const char* name;
        std::uint32_t flags;
        const char16_t* shown;
    };
    for (const Case& c : {Case{"ellipsis", kTextSingleLine | kTextEllipsis, u"abc.."},
                          Case{"clipped", kTextSingleLine, u"abcdefgh"}}) {
        TextLayoutBase layout;
        Painter painter = white();
        TextPen pen = penOn(painter);
        layout.drawIn(pen, rect, font, kBlack, 0, 0, rangeOf(text), c.flags);
        Painter reference = white();
        TextPen refPen = penOn(reference);
        const std::u16string shown = c.shown;
        drawTextWithColours(font, refPen, shown.c_str(), static_cast<std::int32_t>(shown.size()), rect,
                            c.flags, kBlack, 0, 0);
        expectSameDrawing(painter, reference, std::string("TextLayoutBase-SingleLine-") + c.name);
    }
}

TEST(TextLayoutBase, MeasureWidensForLongWordsUnlessStrikeThroughAsksToCut) {
    FakeFont font;
    TextLayoutBase layout;
    // In 35 pixels the long word either widens the result to its own 80, with "ij" on a second
    // line, or is cut. Cutting gives "abc", "def", "gh" and "ij", 4 * 12 = 48 high, because "gh
    // ij" would need 50.
    const std::u16string text = u"abcdefgh ij";
    TextSize widened{35, 100};
    layout.measure(rangeOf(text), font, widened, 0);
    EXPECT_EQ(widened, (TextSize{80, 24}));
    // Ink ends 8 pixels into each 10-pixel cell: three letters reach 28.
    TextSize cut{35, 100};
    layout.measure(rangeOf(text), font, cut, kTextStrikeThrough);
    EXPECT_EQ(cut, (TextSize{28, 48}));
    TextSize single{35, 100};
    layout.measure(rangeOf(text), font, single, kTextSingleLine);
    EXPECT_EQ(single, (TextSize{110, 12}));
}

TEST(TextLayoutBase, DrawWrapsLikeWrapTextAndTheFormsForward) {
    FakeFont font;
    const std::u16string text = u"aaa bbb ccc";
    const Rect rect(2, 3, 77, 60);
    Painter reference = white();
    TextPen refPen = penOn(reference);
    Rect box = rect;
    ASSERT_TRUE(wrapText(refPen, font, box, text.data(), text.data() + text.size(), 0, kBlack, 0, kRed, false,
                         nullptr));

    TextLayoutBase layout;
    Painter painter = white();
    TextPen pen = penOn(painter);
    layout.drawIn(pen, rect, font, kBlack, 0, kRed, rangeOf(text), 0);
    expectSameDrawing(painter, reference, "TextLayoutBase-Wrap");

    Painter viaString = white();
    TextPen stringPen = penOn(viaString);
    layout.drawString(stringPen, rect, font, kBlack, 0, kRed, os::String(text.c_str()), 0);
    EXPECT_EQ(testing::pixelsOf(viaString), testing::pixelsOf(reference));

    // The outlined layout keeps its own outline and never shadows.
    OutlinedTextLayout outlined(kRed);
    Painter viaOutlined = white();
    TextPen outlinedPen = penOn(viaOutlined);
    // The shadow and outline passed here differ from the reference, which has a red outline and no
    // shadow, so using either one would change pixels.
    outlined.drawIn(outlinedPen, rect, font, kBlack, 0xFF00FF00, 0xFFFF0000, rangeOf(text), 0);
    EXPECT_EQ(testing::pixelsOf(viaOutlined), testing::pixelsOf(reference));
}

TEST(TextLayout, HostileTextsAreMeasuredAndDrawn) {
    FakeFont font;
    TextLayoutBase base;
    OutlinedTextLayout outlined(kRed);
    TextBlock block(0);
    block.separator = u',';
    block.separatorBeginsLine = 1;
    // Owns one layout for each pair of limit and hide mode. The list named all holds bare pointers
    // to them, so this vector must live as long as the loops run.
    std::vector<std::unique_ptr<TextLayout>> layouts;
    for (std::int32_t limit : {0, 1, 2}) {
        for (std::int32_t hide : {0, 1, 2}) {
            layouts.push_back(std::make_unique<TextLayout>(limit));
            layouts.back()->hideMode = hide;
        }
    }
    std::vector<TextLayoutBase*> all = {&base, &outlined, &block};
    for (auto& l : layouts) all.push_back(l.get());
    Painter painter = white(200, 100);
    TextPen pen = penOn(painter);
    for (const testing::HostileText& hostile : testing::hostileTexts()) {
        const TextRange text = rangeOf(hostile.text);
        // The layouts are reused from text to text, so each one meets the next text with the state
        // left by the last.
        for (TextLayoutBase* layout : all) {
            for (std::uint32_t flags : {kTextSingleLine | kTextEllipsis | kTextCenter,
                                        kTextMiddle | kTextRight | kTextStrikeThrough}) {
                TextSize size{200, 100};
                layout->measure(text, font, size, flags);
                // No exact sizes or pixels are expected for these texts: sizes must not be
                // negative, and drawing must return.
                EXPECT_GE(size.width, 0) << hostile.name;
                EXPECT_GE(size.height, 0) << hostile.name;
                layout->drawIn(pen, Rect(0, 0, 200, 100), font, kBlack, 0, kRed, text, flags);
            }
        }
    }
}

}  // namespace
}  // namespace graphics

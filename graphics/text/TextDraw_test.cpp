/*
 * Draws block-shaped fake glyphs onto small white painters and checks either the pixels or the
 * recorded character boxes. Expected results are worked out by hand or drawn on a second painter
 * through another call, often a lower-level one, so the tests of drawGlyphRun support the later
 * ones that use it as their reference. Tests along a line replay the glyph origins that the fake
 * font recorded. Right-to-left cases depend on an interface language that a local object keeps in
 * force while they draw. Many pixel checks go through inkBounds, which takes white as the
 * untouched background.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/ScopedInterfaceLanguage.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"

namespace graphics {
namespace {

using testing::FakeFont;
using testing::white;

// Serves as the background that inkBounds compares with, so anything drawn in this colour would
// count as no ink.
constexpr Color kWhite = 0xFFFFFFFF;
// Red is in the lowest byte and blue in the third, with alpha on top.
constexpr Color kRed = 0xFF0000FF;
constexpr Color kGreen = 0xFF00FF00;
constexpr Color kBlue = 0xFFFF0000;
// This interface language makes runs go right to left; the paired loops use 1033 for left to
// right.
constexpr std::uint16_t kArabic = 1025;

// The fake font draws every letter as a solid block from one pixel right of
// the pen to one pixel short of its advance (10), seven rows tall above the
// baseline; its outline block is one pixel larger all round.

Rect inkBounds(const Painter& painter) {
    Rect bounds;
    for (const Point& p : testing::changedPixels(painter, kWhite)) bounds.extendByPoint(p);
    // A surface without changes gives an all-zero rectangle, which is what the tests compare with
    // to say that nothing was drawn.
    if (bounds.isNull()) return Rect(0, 0, 0, 0);
    // The collected points include the last inked pixel, so one is added to make the right and
    // bottom edges exclusive: ink ending at column 29 and row 20 gives 30 and 21.
    return {bounds.x0, bounds.y0, bounds.x1 + 1, bounds.y1 + 1};
}

std::uint32_t at(const Painter& p, std::int32_t x, std::int32_t y) { return testing::nativeAt(p, x, y); }

std::vector<CharBox> layoutOf(Font& font, const std::u16string& text) {
    // One record more than the text needs, all filled with 7, so that a write past the count shows
    // up.
    std::vector<CharBox> boxes(text.size() + 1, CharBox{7, 7, 7});
    layoutGlyphs(font, text.c_str(), text.c_str(), static_cast<std::int32_t>(text.size()), boxes.data());
    return boxes;
}

std::vector<CharBox> boxLayoutOf(Font& font, const std::u16string& text, const Rect& box, std::uint32_t flags,
                                 std::int32_t scale = 0x10000) {
    std::vector<CharBox> boxes(text.size(), CharBox{});
    TextPen pen = TextPen::defaultPen();
    // Passing a record array makes this a layout call, so the colours can be 0 and the pen's
    // painter is not drawn on.
    drawTextInBox(font, pen, text.c_str(), static_cast<std::int32_t>(text.size()), box, flags, 0, 0, false,
                  boxes.data(), scale, nullptr, 0);
    return boxes;
}

// Gives a single bool, so a failed expectation prints the streamed index but not the three values.
bool sameBox(const CharBox& a, const CharBox& b) {
    return a.left == b.left && a.right == b.right && a.advance == b.advance;
}

// --- Runs ------------------------------------------------------------------

TEST(GlyphRun, OutlinePassGoesUnderThePlainGlyphs) {
    FakeFont font;
    Painter painter = white(120, 40);
    // The pen's own colour stays 0: red and blue reach the glyphs through the arguments of the
    // run.
    TextPen pen{0, &painter, 0, 0};
    drawGlyphRun(font, pen, u"HI", u"HI", -1, {10, 20}, kRed, kBlue, true, nullptr, 0, 0x10000, false,
                 nullptr, 0, false, false);
    testing::saveForLooking(painter, "GlyphRun-Outlined");
    // Plain ink of H covers x 11..18, rows 13..19; its outline x 10..19, rows 12..20.
    EXPECT_EQ(at(painter, 11, 13), kRed);
    EXPECT_EQ(at(painter, 18, 19), kRed);
    EXPECT_EQ(at(painter, 10, 12), kBlue);
    EXPECT_EQ(at(painter, 19, 20), kBlue);
    // Where the outline of I overlaps the plain H, the text colour wins.
    EXPECT_EQ(at(painter, 20, 15), kBlue);
    // The outlines set the bounds: columns 10..29 and rows 12..20, written with exclusive ends.
    EXPECT_EQ(inkBounds(painter), Rect(10, 12, 30, 21));

    // Layout mode draws nothing at all, outlined or not.
    Painter untouched = white(120, 40);
    TextPen other{0, &untouched, 0, 0};
    CharBox boxes[2];
    // Asks for the outline, underline and strike-through as well, since any of the three could
    // still reach the painter in layout mode.
    drawGlyphRun(font, other, u"HI", u"HI", 2, {10, 20}, kRed, kBlue, true, boxes, 0, 0x10000, false, nullptr,
                 0, true, true);
    EXPECT_EQ(inkBounds(untouched), Rect(0, 0, 0, 0));
    // Recorded positions include the origin: 10 plus one advance of 10.
    EXPECT_EQ(boxes[1].left, 20);
}

TEST(GlyphRun, ColourRunsColourTheirCharactersInTheMainPassOnly) {
    // Right to left the characters come last to first: the runs still go
    // by each character's place in the text.
    for (bool rtl : {false, true}) {
        // Must be in scope for the draw call below, as the direction comes from the interface
        // language and not from an argument.
        os::testing::ScopedInterfaceLanguage language(rtl ? kArabic : 1033);
        FakeFont font;
        Painter painter = white(120, 40);
        TextPen pen{0, &painter, 0, 0};
        // Run ends are exclusive: the first run colours only b, the second d and e, while a and c
        // fall back to the text colour.
        const StyleRun runs[] = {{kGreen, 1, 2}, {kBlue, 3, 5}};
        // Five characters take 50 pixels. Starting at 60 and growing leftwards fills 10..60, the
        // same span as starting at 10 left to right, so one set of sample points serves both
        // directions.
        drawGlyphRun(font, pen, u"abcde", u"abcde", 5, {rtl ? 60 : 10, 20}, kRed, 0xFF00FFFF, true, nullptr,
                     0, 0x10000, false, runs, 2, false, false);
        testing::saveForLooking(painter, rtl ? "GlyphRun-ColourRunsRtl" : "GlyphRun-ColourRuns");
        const Color expected[] = {kRed, kGreen, kRed, kBlue, kBlue};
        // Column 15 + 10 * i lies inside the block of character i, which fills 11 + 10 * i to 18 +
        // 10 * i, and row 16 is the middle of rows 13..19.
        for (std::int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(at(painter, 15 + i * 10, 16), expected[i]) << i << " " << rtl;
        // The outline pass keeps the outline colour under every character.
        EXPECT_EQ(at(painter, 20, 12), 0xFF00FFFFu);
        // Row 12 is one above the plain ink, so only the outline pass can colour it. Columns 20
        // and 40 belong to b and d, which both have a colour run.
        EXPECT_EQ(at(painter, 40, 12), 0xFF00FFFFu);
    }
}

TEST(GlyphRun, LayoutRecordsInkAdvanceAndZeroMetricCharacters) {
    FakeFont font;
    font.setAdvance(u'w', 14);
    // The literal is cut in two because a hex escape takes every hex digit after it; without the
    // cut, the b would become part of \x00AD.
    const std::vector<CharBox> boxes = layoutOf(font,
                                                u"a\x01w\x00AD"
                                                u"b");
    // Ink is two pixels narrower than the advance, so w, starting at 10 with advance 14, ends at
    // 22. The control character and the soft hyphen have no width: left equals right and the next
    // character starts at the same place.
    const CharBox expected[] = {{0, 8, 10}, {10, 10, 0}, {10, 22, 14}, {24, 24, 0}, {24, 32, 10}};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(sameBox(boxes[i], expected[i])) << i;
    // Only count records are written.
    EXPECT_TRUE(sameBox(boxes[5], CharBox{7, 7, 7}));

    // Every record starts at -1, and a run of nothing leaves them so.
    CharBox none[2] = {{5, 5, 5}, {5, 5, 5}};
    // With a count of 0 no record belongs to the run, so the fives stay.
    layoutGlyphs(font, u"ab", u"ab", 0, none);
    EXPECT_TRUE(sameBox(none[0], CharBox{5, 5, 5}));
    // The -1 is resolved by looking for the terminator, which gives zero characters here and again
    // leaves the records alone.
    layoutGlyphs(font, u"", u"", -1, none);
    EXPECT_TRUE(sameBox(none[0], CharBox{5, 5, 5}));
    // Here the count is 2, so both records are reset before the null context ends the layout.
    layoutGlyphs(font, nullptr, u"ab", 2, none);
    EXPECT_TRUE(sameBox(none[0], CharBox{-1, -1, -1}));
    EXPECT_TRUE(sameBox(none[1], CharBox{-1, -1, -1}));
}

TEST(GlyphRun, RightToLeftRunsGrowLeftwardsFromTheirStart) {
    os::testing::ScopedInterfaceLanguage arabic(kArabic);
    FakeFont font;
    // A left-to-right word inside a right-to-left line keeps its own order.
    const std::vector<CharBox> boxes = layoutOf(font, u"abc");
    // The run starts at 0 and takes 30 pixels leftwards, so it covers -30..0. Within that span a
    // is still leftmost, and each ink box keeps its width of 8.
    EXPECT_TRUE(sameBox(boxes[0], CharBox{-30, -22, 10}));
    EXPECT_TRUE(sameBox(boxes[1], CharBox{-20, -12, 10}));
    EXPECT_TRUE(sameBox(boxes[2], CharBox{-10, -2, 10}));

    // Aligned right, the start is the right edge; by default the text still
    // sits at the left edge.
    const std::vector<CharBox> right = boxLayoutOf(font, u"abc", Rect(0, 0, 100, 20), kTextRight);
    // The text is 30 wide in a box of 100, so it begins at 70, and the third character two
    // advances later at 90.
    EXPECT_EQ(right[0].left, 70);
    EXPECT_EQ(right[2].left, 90);
    const std::vector<CharBox> left = boxLayoutOf(font, u"abc", Rect(0, 0, 100, 20), 0);
    EXPECT_EQ(left[0].left, 0);
    const std::vector<CharBox> centred = boxLayoutOf(font, u"abc", Rect(0, 0, 100, 20), kTextCenter);
    // The free 70 pixels are split evenly, 35 on each side.
    EXPECT_EQ(centred[0].left, 35);
}

TEST(GlyphRun, UnderlineAndStrikeRunUnderTheWholeRunEitherWay) {
    for (bool rtl : {false, true}) {
        os::testing::ScopedInterfaceLanguage language(rtl ? kArabic : 1033);
        FakeFont::Shape shape;
        // With the baseline at 20, a position of 2 and a thickness of 2 put the underline on rows
        // 22 and 23. The strike-through fills rows 17 and 18, which fits half the x-height of 6
        // above the baseline and the same thickness.
        shape.underlinePosition = 2;
        shape.underlineThickness = 2;
        shape.xHeight = 6;
        FakeFont font(shape);
        Painter drawn = white(120, 40);
        TextPen pen{0, &drawn, 0, 0};
        drawGlyphRun(font, pen, u"ab", u"ab", 2, {40, 20}, kRed, 0, false, nullptr, 0, 0x10000, false,
                     nullptr, 0, true, true);
        testing::saveForLooking(drawn, rtl ? "GlyphRun-LinesRtl" : "GlyphRun-Lines");

        Painter expected = white(120, 40);
        TextPen reference{0, &expected, 0, 0};
        // The reference draws the same run without lines and adds them by hand, so a difference
        // can only come from the lines.
        drawGlyphRun(font, reference, u"ab", u"ab", 2, {40, 20}, kRed, 0, false, nullptr, 0, 0x10000, false,
                     nullptr, 0, false, false);
        // The run starts at 40 in both directions, but right to left it covers 20..40 and not
        // 40..60. The lines span both full advances, including the gaps around the ink.
        const std::int32_t x0 = rtl ? 20 : 40;
        expected.fillRect(Rect(x0, 22, x0 + 20, 24), kRed);
        expected.fillRect(Rect(x0, 17, x0 + 20, 19), kRed);
        EXPECT_EQ(testing::pixelsOf(drawn), testing::pixelsOf(expected)) << rtl;
    }
}

TEST(GlyphRun, ScaleShrinksTheStepsWithRounding) {
    FakeFont font;
    // An odd advance makes rounding visible: half of 11 is 5.5 and becomes 6, a quarter is 2.75
    // and becomes 3. Cutting off the fraction would give 5 and 2.
    font.setAdvance(u'n', 11);
    struct Case {
        std::int32_t scale;
        std::int32_t second;  // where the second character starts
    };
    const Case cases[] = {{0x10000, 11}, {0x8000, 6}, {0x4000, 3}, {0x20000, 22}};
    for (const Case& c : cases) {
        CharBox boxes[3];
        TextPen& pen = TextPen::defaultPen();
        drawGlyphRun(font, pen, u"nnn", u"nnn", 3, {0, 0}, 0, 0, false, boxes, 0, c.scale, false, nullptr, 0,
                     false, false);
        EXPECT_EQ(boxes[1].left, c.second) << c.scale;
        // Each step is rounded by itself and then added up. At half scale the third character
        // starts at 6 + 6 = 12, not at 11, the half of 22.
        EXPECT_EQ(boxes[2].left, 2 * c.second) << c.scale;
        // The recorded advance stays at the font's own 11, so a caller cannot add up advances to
        // find positions in a scaled run.
        EXPECT_EQ(boxes[1].advance, 11);
    }
}

// --- Boxes -----------------------------------------------------------------

TEST(TextInBox, JustifySpreadsTheFreeWidthOverTheSpaces) {
    FakeFont font;
    struct Case {
        const char* name;
        std::u16string text;
        std::int32_t boxWidth;
        // Holds one entry per character that is laid out, so it is shorter than the text when a
        // trailing space is dropped.
        std::vector<std::int32_t> advances;  // of the characters, in order
    };
    // Two spaces in a box of 57 share the 7 pixels left by a text of 50 as 3 and 4; three spaces
    // share 10 as 3, 3 and 4, so the last one takes the remainder. A single space is not
    // stretched, nor is a text that fills only half its box. The no-break space counts as a space.
    // With the trailing space the text would be 60 wide, so dropping it is what leaves 7 pixels to
    // share.
    const Case cases[] = {
        {"oneSpace", u"ab c", 47, {10, 10, 10, 10}},
        {"twoSpaces", u"a b c", 57, {10, 13, 10, 14, 10}},
        {"remainderToTheLast", u"a b c d", 80, {10, 13, 10, 13, 10, 14, 10}},
        {"noBreakSpace",
         u"a\x00A0"
         u"b c",
         57,
         {10, 13, 10, 14, 10}},
        {"halfEmpty", u"a b c", 100, {10, 10, 10, 10, 10}},
        {"trailingSpaceDropped", u"a b c ", 57, {10, 13, 10, 14, 10}},
    };
    for (const Case& c : cases) {
        const std::vector<CharBox> boxes =
            boxLayoutOf(font, c.text, Rect(5, 0, 5 + c.boxWidth, 20), kTextJustify);
        for (std::size_t i = 0; i < c.advances.size(); ++i)
            EXPECT_EQ(boxes[i].advance, c.advances[i]) << c.name << " " << i;
        // The box begins at 5, so this also shows that positions are in the painter's coordinates
        // and not relative to the box.
        EXPECT_EQ(boxes[0].left, 5) << c.name;
        if (c.text.size() > c.advances.size()) {
            EXPECT_EQ(boxes.back().advance, -1) << c.name << ": the dropped space is not laid out";
        }
    }
    // Without the flag nothing stretches.
    const std::vector<CharBox> plain = boxLayoutOf(font, u"a b c", Rect(0, 0, 57, 20), 0);
    // The same 7 free pixels are now left over after the last character.
    EXPECT_EQ(plain[1].advance, 10);
}

TEST(TextInBox, TooWideTextIsCutAtTheSidesAndStartsAtTheLeadingEdge) {
    FakeFont font;
    const std::u16string text = u"abcdef";  // 60 pixels
    const Rect box(40, 5, 65, 35);
    std::vector<std::uint32_t> first;
    // Left, centred and right alignment must all give the same picture, because a text of 60
    // pixels cannot be aligned in a box 25 wide.
    for (std::uint32_t flags : {0u, std::uint32_t{kTextCenter}, std::uint32_t{kTextRight}}) {
        Painter painter = white(120, 40);
        // Smaller than the surface on purpose of the check below: a clip reset to the whole
        // surface would differ from one put back.
        painter.setClip(Rect(2, 2, 118, 38));
        TextPen pen{0, &painter, 0, 0};
        drawTextInBox(font, pen, text.c_str(), -1, box, flags, kRed, 0, false, nullptr, 0x10000, nullptr, 0);
        // The first block begins at 41, one pixel inside the box. The third letter starts at 60
        // and would ink 61..68, but is cut before the box's right edge at 65.
        EXPECT_EQ(inkBounds(painter), Rect(41, 7, 65, 14)) << flags;
        EXPECT_EQ(painter.clip, Rect(2, 2, 118, 38)) << "the clip is put back";
        if (first.empty())
            first = testing::pixelsOf(painter);
        else
            EXPECT_EQ(testing::pixelsOf(painter), first) << flags;
    }

    // Never clipped: aligned as asked even past the box.
    Painter free = white(120, 40);
    TextPen freePen{0, &free, 0, 0};
    // Without clipping the right alignment holds: the text starts at 65 - 60 = 5, so its ink runs
    // from 6 to 63.
    drawTextInBox(font, freePen, text.c_str(), -1, box, kTextRight | kTextNoClip, kRed, 0, false, nullptr,
                  0x10000, nullptr, 0);
    testing::saveForLooking(free, "TextInBox-NoClip");
    EXPECT_EQ(inkBounds(free), Rect(6, 7, 64, 14));

    // Right to left, a text too wide starts at the right edge and runs out
    // past the left one.
    {
        os::testing::ScopedInterfaceLanguage arabic(kArabic);
        std::vector<CharBox> boxes(6);
        TextPen pen = TextPen::defaultPen();
        drawTextInBox(font, pen, text.c_str(), 6, box, kTextCenter, 0, 0, false, boxes.data(), 0x10000,
                      nullptr, 0);
        // Starting at the right edge, 65, the last letter sits at 55 and the first at 65 - 60 = 5,
        // although centring was asked for.
        EXPECT_EQ(boxes[5].left, 55);
        EXPECT_EQ(boxes[0].left, 5);
    }

    // A box outside the painter's clip draws nothing and leaves the clip.
    Painter clipped = white(120, 40);
    // Ends at column 20 while the box begins at 40, so the two have nothing in common.
    clipped.setClip(Rect(0, 0, 20, 40));
    TextPen clippedPen{0, &clipped, 0, 0};
    drawTextInBox(font, clippedPen, text.c_str(), -1, box, 0, kRed, 0, false, nullptr, 0x10000, nullptr, 0);
    EXPECT_EQ(inkBounds(clipped), Rect(0, 0, 0, 0));
    EXPECT_EQ(clipped.clip, Rect(0, 0, 20, 40));
    // So does a box beyond the surface, which the painter cannot clip to.
    Painter beyond = white(120, 40);
    TextPen beyondPen{0, &beyond, 0, 0};
    drawTextInBox(font, beyondPen, text.c_str(), -1, Rect(200, 5, 230, 35), 0, kRed, 0, false, nullptr,
                  0x10000, nullptr, 0);
    EXPECT_EQ(inkBounds(beyond), Rect(0, 0, 0, 0));
}

TEST(TextInBox, BaselineFollowsTheVerticalFlagsAndStaysInsideTheBox) {
    struct Case {
        const char* name;
        std::int32_t lineHeight;
        std::int32_t descender;
        std::uint32_t flags;
        Rect box;
        std::int32_t baseline;
    };
    // Normally the baseline is the top of the line plus line height plus descender: 4 + 12 - 3 =
    // 13. Middle adds half the spare height, (32 - 12) / 2 = 10, and bottom adds all 20. A result
    // of 6 is raised to 4 + 7 = 11 so that the ascent fits, and 41 is lowered to the box's bottom
    // at 36. In the last case a box 5 high cannot hold the ascent of 7, so the computed 12 stands.
    const Case cases[] = {
        {"top", 12, -3, 0, {0, 4, 100, 36}, 13},
        {"middle", 12, -3, kTextMiddle, {0, 4, 100, 36}, 23},
        {"bottom", 12, -3, kTextBottom, {0, 4, 100, 36}, 33},
        {"bottomWins", 12, -3, kTextBottom | kTextMiddle, {0, 4, 100, 36}, 33},
        {"raisedToTheAscent", 4, -2, 0, {0, 4, 100, 36}, 11},
        {"loweredToTheBottom", 12, 5, kTextBottom, {0, 4, 100, 36}, 36},
        {"noRoomNoClamp", 4, -2, 0, {0, 10, 100, 15}, 12},
    };
    for (const Case& c : cases) {
        FakeFont::Shape shape;
        shape.lineHeight = c.lineHeight;
        shape.descender = c.descender;
        FakeFont font(shape);
        Painter painter = white(120, 50);
        TextPen pen{0, &painter, 0, 0};
        drawTextInBox(font, pen, u"HH", 2, c.box, c.flags, kRed, 0, false, nullptr, 0x10000, nullptr, 0);
        testing::saveForLooking(painter, std::string("TextInBox-Baseline-") + c.name);
        // Two blocks from pen positions 0 and 10 fill columns 1..18. In the last case the ink
        // begins at row 5, above the box's top at 10, so the expected result relies on the box
        // cutting at the sides but not at the top.
        EXPECT_EQ(inkBounds(painter), Rect(1, c.baseline - 7, 19, c.baseline)) << c.name;
    }
}

TEST(TextInBox, NothingForNullOrEmptyTextsAndThePlainFormsAreTheBoxWithTheirColours) {
    FakeFont font;
    Painter painter = white(120, 40);
    TextPen pen{0, &painter, 0, 0};
    drawTextInBox(font, pen, nullptr, -1, Rect(0, 0, 100, 30), 0, kRed, 0, false, nullptr, 0x10000, nullptr,
                  0);
    drawTextInBox(font, pen, u"abc", 0, Rect(0, 0, 100, 30), 0, kRed, 0, false, nullptr, 0x10000, nullptr, 0);
    drawTextInBox(font, pen, u"", -1, Rect(0, 0, 100, 30), 0, kRed, 0, false, nullptr, 0x10000, nullptr, 0);
    // Justifying drops the trailing space, which here is the whole text, so no underline may be
    // left behind either.
    drawTextInBox(font, pen, u" ", -1, Rect(0, 0, 100, 30), kTextJustify | kTextUnderline, kRed, 0, false,
                  nullptr, 0x10000, nullptr, 0);
    EXPECT_EQ(inkBounds(painter), Rect(0, 0, 0, 0));

    const Rect box(5, 2, 105, 32);
    // Colours only the middle letter, so a form that loses its runs gives a different picture.
    const StyleRun runs[] = {{kGreen, 1, 2}};
    struct Case {
        const char* name;
        // Plain function pointers accept only lambdas without captures, which is why the box and
        // the runs are handed in as arguments.
        void (*draw)(Font&, TextPen&, const Rect&, const StyleRun*);
        void (*reference)(Font&, TextPen&, const Rect&, const StyleRun*);
    };
    const Case cases[] = {
        {"plain",
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             drawTextPlain(f, p, u"Hey", 3, b, kTextCenter, kRed, r, 1);
         },
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             drawTextInBox(f, p, u"Hey", 3, b, kTextCenter, kRed, 0, false, nullptr, 0x10000, r, 1);
         }},
        {"outlined",
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             drawTextOutlined(f, p, u"Hey", 3, b, kTextCenter, kRed, kBlue, r, 1);
         },
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             drawTextInBox(f, p, u"Hey", 3, b, kTextCenter, kRed, kBlue, true, nullptr, 0x10000, r, 1);
         }},
        {"coloursPlain",
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             drawTextWithColours(f, p, u"Hey", 3, b, kTextCenter, kRed, 0, 0, r, 1);
         },
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             drawTextPlain(f, p, u"Hey", 3, b, kTextCenter, kRed, r, 1);
         }},
        {"coloursOutlined",
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             drawTextWithColours(f, p, u"Hey", 3, b, kTextCenter, kRed, 0, kBlue, r, 1);
         },
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             drawTextOutlined(f, p, u"Hey", 3, b, kTextCenter, kRed, kBlue, r, 1);
         }},
        {"coloursShadowBeatsOutline",
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             // Both extra colours are set here; the green outline must be ignored once there is a
             // shadow.
             drawTextWithColours(f, p, u"Hey", 3, b, kTextCenter, kRed, kBlue, kGreen, r, 1);
         },
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             drawTextShadowedInBox(f, p, u"Hey", 3, b, kTextCenter, kRed, kBlue, r, 1);
         }},
        {"shadowedInBox",
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             drawTextShadowedInBox(f, p, u"Hey", 3, b, kTextCenter, kRed, kBlue, r, 1);
         },
         [](Font& f, TextPen& p, const Rect& b, const StyleRun* r) {
             // Moved by a seventh of the capital height (14 / 7), without runs.
             drawTextPlain(f, p, u"Hey", 3, Rect(b.x0 + 2, b.y0 + 2, b.x1 + 2, b.y1 + 2), kTextCenter, kBlue);
             // The text comes second so that it covers its shadow where they overlap, and it alone
             // gets the colour runs.
             drawTextPlain(f, p, u"Hey", 3, b, kTextCenter, kRed, r, 1);
         }},
    };
    FakeFont::Shape tall;
    // Divides evenly by seven, so the expected shadow offset is exactly 2 pixels.
    tall.capHeight = 14;
    FakeFont big(tall);
    for (const Case& c : cases) {
        Painter drawn = white(120, 40);
        TextPen drawnPen{0, &drawn, 0, 0};
        c.draw(big, drawnPen, box, runs);
        Painter expected = white(120, 40);
        TextPen expectedPen{0, &expected, 0, 0};
        c.reference(big, expectedPen, box, runs);
        testing::saveForLooking(drawn, std::string("TextInBox-") + c.name);
        EXPECT_EQ(testing::pixelsOf(drawn), testing::pixelsOf(expected)) << c.name;
        // Two blank pictures would compare equal, so each case must also have drawn something.
        EXPECT_NE(inkBounds(drawn), Rect(0, 0, 0, 0)) << c.name;
    }

    // The shadow is a shifted copy in its own colour.
    Painter shadowed = white(120, 40);
    TextPen shadowPen{0, &shadowed, 0, 0};
    // A text colour of 0 draws no text, which leaves the blue copy as the only ink to measure.
    drawTextShadowedInBox(big, shadowPen, u"H", 1, box, 0, 0, kBlue);
    Painter unshifted = white(120, 40);
    TextPen unshiftedPen{0, &unshifted, 0, 0};
    drawTextPlain(big, unshiftedPen, u"H", 1, box, 0, kBlue);
    const Rect a = inkBounds(shadowed);
    const Rect b = inkBounds(unshifted);
    EXPECT_EQ(a, Rect(b.x0 + 2, b.y0 + 2, b.x1 + 2, b.y1 + 2));
}

// --- Anchored text -----------------------------------------------------------

TEST(TextAt, AnchorFlagsPlaceTheRunAroundThePoint) {
    FakeFont font;  // "Hg": 20 wide, ascent 7 + descent 2
    struct Case {
        std::uint32_t flags;
        bool rtl;
        Point start;  // pen origin expected
    };
    // The text is 20 wide, so centring moves the start left by 10 and right alignment by 20; right
    // wins over centre, and bottom over middle. Without a vertical flag the baseline is 20 + 7 + 2
    // = 29, middle adds half the ascent, cut to 3, and bottom keeps 20. Right to left the start is
    // the run's right end, hence 20 more in each of those cases.
    const Case cases[] = {
        {0, false, {50, 29}},
        {kTextCenter, false, {40, 29}},
        {kTextRight, false, {30, 29}},
        {kTextRight | kTextCenter, false, {30, 29}},
        {kTextBottom, false, {50, 20}},
        {kTextMiddle, false, {50, 23}},
        {kTextBottom | kTextMiddle | kTextCenter, false, {40, 20}},
        {0, true, {70, 29}},
        {kTextCenter, true, {60, 29}},
        {kTextRight, true, {50, 29}},
    };
    for (const Case& c : cases) {
        os::testing::ScopedInterfaceLanguage language(c.rtl ? kArabic : 1033);
        Painter drawn = white(120, 40);
        TextPen pen{0, &drawn, 0, 0};
        drawTextAt(font, pen, u"Hg", -1, 50, 20, c.flags, kRed, 0, false, false);
        Painter expected = white(120, 40);
        TextPen reference{0, &expected, 0, 0};
        drawGlyphRun(font, reference, u"Hg", u"Hg", 2, c.start, kRed, 0, false, nullptr, 0, 0x10000, false,
                     nullptr, 0, false, false);
        EXPECT_EQ(testing::pixelsOf(drawn), testing::pixelsOf(expected)) << c.flags << " " << c.rtl;
    }

    // Fixed point: the sizes move to 16.16 with the point.
    Painter fixedDrawn = white(120, 40);
    TextPen fixedPen{0, &fixedDrawn, 0, 0};
    // Half a pixel past 50, so that a fraction lost on the way would show.
    const std::int32_t x = (50 << 16) + 0x8000;
    drawTextAt(font, fixedPen, u"Hg", 2, x, 20 << 16, kTextCenter | kTextMiddle, kRed, 0, false, true);
    Painter fixedExpected = white(120, 40);
    TextPen fixedReference{0, &fixedExpected, 0, 0};
    // The expected start subtracts half the width, 10 pixels, and adds 3.5 pixels, half the
    // ascent; in whole pixels that half was cut to 3.
    drawGlyphRun(font, fixedReference, u"Hg", u"Hg", 2, {x - (10 << 16), (20 << 16) + 7 * 0x8000}, kRed, 0,
                 false, nullptr, 0, 0x10000, true, nullptr, 0, false, false);
    testing::saveForLooking(fixedDrawn, "TextAt-Fixed");
    EXPECT_EQ(testing::pixelsOf(fixedDrawn), testing::pixelsOf(fixedExpected));
    EXPECT_NE(inkBounds(fixedDrawn), Rect(0, 0, 0, 0));

    // Outlined at a point: the outlined run from there.
    Painter outlined = white(120, 40);
    TextPen outlinedPen{0, &outlined, 0, 0};
    // The baseline is at the given 20: unlike drawTextAt without flags, no height is added.
    drawTextOutlinedAt(font, outlinedPen, u"Hg", -1, {30, 20}, kRed, kBlue, false);
    Painter outlinedExpected = white(120, 40);
    TextPen outlinedReference{0, &outlinedExpected, 0, 0};
    drawGlyphRun(font, outlinedReference, u"Hg", u"Hg", 2, {30, 20}, kRed, kBlue, true, nullptr, 0, 0x10000,
                 false, nullptr, 0, false, false);
    EXPECT_EQ(testing::pixelsOf(outlined), testing::pixelsOf(outlinedExpected));
    // Neither call may change the surface, so the same picture is compared again below. The null
    // text comes with a count of 3, which must not cause a read.
    drawTextOutlinedAt(font, outlinedPen, u"", -1, {30, 20}, kRed, kBlue, false);
    drawTextOutlinedAt(font, outlinedPen, nullptr, 3, {30, 20}, kRed, kBlue, false);
    EXPECT_EQ(testing::pixelsOf(outlined), testing::pixelsOf(outlinedExpected));
}

TEST(TextAt, ShadowFallsAwayFromTheLight) {
    FakeFont::Shape shape;
    shape.capHeight = 21;  // a seventh of it is 3
    FakeFont font(shape);
    struct Case {
        std::int32_t angle;
        std::int32_t offset;
        Point shift;
    };
    // With 0 the light is at the right and the shadow goes left; with 90 it is above and the
    // shadow goes down, as y grows downwards. Angles outside the circle are not wrapped: 400 and
    // -30 both act like 0. An offset of 0 or -4 gives way to the font's own 3 pixels.
    const Case cases[] = {
        {0, 2, {-2, 0}},   {45, 2, {-2, 2}},  {90, 2, {0, 2}},   {135, 2, {2, 2}},
        {180, 2, {2, 0}},  {225, 2, {2, -2}}, {270, 2, {0, -2}}, {315, 2, {-2, -2}},
        {400, 2, {-2, 0}}, {-30, 2, {-2, 0}}, {135, 0, {3, 3}},  {90, -4, {0, 3}},
    };
    for (const Case& c : cases) {
        // A text colour of 0 is not drawn, which leaves the shadow alone.
        Painter shadow = white(120, 40);
        TextPen pen{0, &shadow, 0, 0};
        drawTextShadowedAt(font, pen, u"H", 1, 50, 30, kTextBottom, 0, kBlue, c.angle, c.offset);
        Painter plain = white(120, 40);
        TextPen plainPen{0, &plain, 0, 0};
        drawTextAt(font, plainPen, u"H", 1, 50, 30, kTextBottom, kBlue, 0, false, false);
        const Rect a = inkBounds(shadow);
        const Rect b = inkBounds(plain);
        EXPECT_EQ(a, Rect(b.x0 + c.shift.x, b.y0 + c.shift.y, b.x1 + c.shift.x, b.y1 + c.shift.y))
            << c.angle << " " << c.offset;
    }

    // Shadow first, then the text over it.
    Painter both = white(120, 40);
    TextPen pen{0, &both, 0, 0};
    drawTextShadowedAt(font, pen, u"H", 1, 50, 30, kTextBottom, kRed, kBlue, 135, 2);
    testing::saveForLooking(both, "TextAt-Shadowed");
    // The text fills columns 51..58 and rows 9..29. This point lies left of the shadow, which
    // starts at 53.
    EXPECT_EQ(at(both, 52, 28), kRed);
    // The last pixel of the shadow, 58 + 2 and 29 + 2, lies outside the text.
    EXPECT_EQ(at(both, 60, 31), kBlue);
    // No shadow colour: only the text.
    Painter none = white(120, 40);
    TextPen nonePen{0, &none, 0, 0};
    drawTextShadowedAt(font, nonePen, u"H", 1, 50, 30, kTextBottom, kRed, 0, 135, 2);
    EXPECT_EQ(inkBounds(none), Rect(51, 9, 59, 30));
}

TEST(TextAt, AtPointPicksShadowThenOutlineThenPlain) {
    FakeFont::Shape shape;
    shape.capHeight = 14;
    FakeFont font(shape);
    struct Case {
        const char* name;
        Color shadow;
        Color outline;
    };
    // The first case sets both colours, so it also checks that the shadow takes precedence.
    const Case cases[] = {{"shadow", kBlue, kGreen}, {"outline", 0, kGreen}, {"plain", 0, 0}};
    for (const Case& c : cases) {
        Painter drawn = white(120, 40);
        TextPen pen{0, &drawn, 0, 0};
        drawTextAtPoint(pen, font, u"Ab", -1, 40, 25, kRed, c.shadow, c.outline);
        Painter expected = white(120, 40);
        TextPen reference{0, &expected, 0, 0};
        // Follows the expected choice with the anchored forms: bottom anchor, light at 135
        // degrees, and offset 0, which asks for the font's own shadow distance.
        if (c.shadow)
            drawTextShadowedAt(font, reference, u"Ab", -1, 40, 25, kTextBottom, kRed, c.shadow, 135, 0);
        else
            drawTextAt(font, reference, u"Ab", -1, 40, 25, kTextBottom, kRed, c.outline, c.outline != 0,
                       false);
        testing::saveForLooking(drawn, std::string("TextAtPoint-") + c.name);
        EXPECT_EQ(testing::pixelsOf(drawn), testing::pixelsOf(expected)) << c.name;
    }
    // The shadow sits down and to the right by 14 / 7.
    Painter drawn = white(120, 40);
    TextPen pen{0, &drawn, 0, 0};
    drawTextAtPoint(pen, font, u"A", 1, 40, 25, 0, kBlue, 0);
    // The block is 14 rows high above a baseline at 25, thus columns 41..48 and rows 11..24; the
    // shadow moves both by 2.
    EXPECT_EQ(inkBounds(drawn), Rect(43, 13, 51, 27));
}

TEST(TextAt, CanvasFormsDrawWhatThePenFormsDraw) {
    FakeFont font;
    const Rect box(10, 5, 110, 35);
    const StyleRun runs[] = {{kGreen, 0, 1}};
    Painter viaCanvas = white(120, 40);
    PainterCanvas canvas(&viaCanvas);
    // The four calls pile up on one surface and the boxes overlap, so the pen forms below must run
    // in the same order with the same arguments.
    drawTextPlainConverted(font, canvas, u"ab", 2, box, 0, kRed, runs, 1);
    drawTextAtConverted(font, canvas, u"cd", 2, 60, 30, kTextBottom, kRed, kBlue, true, false);
    drawTextShadowedAtConverted(font, canvas, u"ef", 2, 30, 20, 0, kRed, kBlue, 90, 1);
    drawTextWithColoursConverted(font, canvas, u"gh", 2, box, kTextRight, kRed, 0, kBlue, runs, 1);

    Painter viaPen = white(120, 40);
    TextPen pen{0, &viaPen, 0, 0};
    drawTextPlain(font, pen, u"ab", 2, box, 0, kRed, runs, 1);
    drawTextAt(font, pen, u"cd", 2, 60, 30, kTextBottom, kRed, kBlue, true, false);
    drawTextShadowedAt(font, pen, u"ef", 2, 30, 20, 0, kRed, kBlue, 90, 1);
    drawTextWithColours(font, pen, u"gh", 2, box, kTextRight, kRed, 0, kBlue, runs, 1);
    testing::saveForLooking(viaCanvas, "TextAt-Canvas");
    EXPECT_EQ(testing::pixelsOf(viaCanvas), testing::pixelsOf(viaPen));
    EXPECT_NE(inkBounds(viaCanvas), Rect(0, 0, 0, 0));
}

// --- Along a segment ---------------------------------------------------------

constexpr std::int32_t kOne = 0x10000;  // one pixel in 16.16

// Fits 32 bits only for coordinates from -32768 to 32767. Points at -20000 and 20000 can be
// written this way, although the distance between them, 40000 pixels, no longer fits.
Point fixedPoint(std::int32_t x, std::int32_t y) { return {x * kOne, y * kOne}; }

TEST(TextAlongLine, StopsBeforeTheGlyphThatWouldPassTheEnd) {
    FakeFont font;
    struct Case {
        const char* name;
        bool overflow;
        std::int32_t count;
        std::int32_t drawn;
    };
    // The segment goes from 10 to 45. A fourth glyph would end at 50, so it is left out unless
    // overflow is allowed.
    const Case cases[] = {
        {"fits", false, -1, 3},      // 35 pixels hold three advances of 10
        {"overflow", true, -1, 6},   // all of them, past the end
        {"countFirst", true, 2, 2},  // the count ends it before the text does
        {"terminator", true, 9, 6},  // and the terminator before the count
    };
    for (const Case& c : cases) {
        Painter painter = white(120, 40);
        TextPen pen{0, &painter, 0, 0};
        // Starts at a value that no call should leave behind, so a count that was never written
        // would fail the check.
        std::int32_t drawn = -1;
        const Point end = drawTextAlongLine(font, pen, u"abcdef", c.count, &drawn, fixedPoint(10, 20),
                                            fixedPoint(45, 20), kRed, 0, false, c.overflow);
        EXPECT_EQ(drawn, c.drawn) << c.name;
        // The fraction along the segment is cut to 1/65536, which leaves
        // each point a hair short of the exact one.
        EXPECT_NEAR(end.x, (10 + 10 * c.drawn) * kOne, 64) << c.name;
        // The returned point is where the next glyph would start and not the segment's end: after
        // three glyphs it is near 40, not 45. With a level segment y stays exact.
        EXPECT_EQ(end.y, 20 * kOne) << c.name;
        // Has to stop the test on a mismatch, since the loop below indexes the origins. The font
        // is shared by the cases, so the list must hold one call's glyphs only.
        ASSERT_EQ(font.origins.size(), static_cast<std::uint32_t>(c.drawn)) << c.name;
        Painter expected = white(120, 40);
        TextPen reference{kRed, &expected, 0, 0};
        for (std::int32_t i = 0; i < c.drawn; ++i) {
            const Point origin = font.origins[static_cast<std::uint32_t>(i)];
            EXPECT_NEAR(origin.x, (10 + 10 * i) * kOne, 64) << c.name << i;
            EXPECT_EQ(origin.y, 20 * kOne) << c.name << i;
            // Replays at the recorded origins and not the ideal ones, so the pixels can be
            // compared exactly even though positions may be off by up to 64 units.
            drawGlyph(reference, *font.glyph(u"abcdef"[i], i), origin, false, true);
        }
        testing::saveForLooking(painter, std::string("TextAlongLine-") + c.name);
        EXPECT_EQ(testing::pixelsOf(painter), testing::pixelsOf(expected)) << c.name;
    }
}

TEST(TextAlongLine, TurnsTheGlyphsToTheSegmentAndLeavesThePenLevel) {
    FakeFont font;
    struct Case {
        const char* name;
        Point start;
        Point end;
        std::int32_t angle;
    };
    // With y growing downwards, a segment whose end has the smaller y rises on screen and gets a
    // positive angle.
    const Case cases[] = {
        {"rising", fixedPoint(20, 60), fixedPoint(80, 0), 45},
        {"falling", fixedPoint(20, 0), fixedPoint(80, 60), -45},
        {"down", fixedPoint(40, 2), fixedPoint(40, 58), -90},
        {"leftwards", fixedPoint(100, 30), fixedPoint(10, 30), 180},
    };
    for (const Case& c : cases) {
        Painter painter = white(120, 64);
        TextPen pen{0, &painter, 0, 0};
        std::int32_t drawn = 0;
        const Point end =
            drawTextAlongLine(font, pen, u"Road", 4, &drawn, c.start, c.end, kRed, kBlue, true, false);
        testing::saveForLooking(painter, std::string("TextAlongLine-") + c.name);
        EXPECT_EQ(drawn, 4) << c.name;
        // Drawing turns the glyphs, so a turn left in the caller's pen would tilt its next text.
        EXPECT_EQ(pen.rotationStep, 0) << c.name;
        EXPECT_EQ(pen.flipped, 0) << c.name;

        // The same glyphs, turned by the segment's angle, outlines first.
        TextPen turned{0, nullptr, 0, 0};
        turned.setAngle(c.angle);
        Painter expected = white(120, 64);
        turned.painter = &expected;
        ASSERT_EQ(font.origins.size(), 4u);
        // All outlines are finished before the first plain glyph; going glyph by glyph, an outline
        // could cover ink of the neighbour before it.
        for (bool outline : {true, false}) {
            turned.colour = outline ? kBlue : kRed;
            for (std::uint32_t i = 0; i < 4; ++i) {
                drawGlyph(turned, *font.glyph(u"Road"[i], static_cast<std::int32_t>(i)), font.origins[i],
                          outline, true);
            }
        }
        EXPECT_EQ(testing::pixelsOf(painter), testing::pixelsOf(expected)) << c.name;
        EXPECT_NE(inkBounds(painter), Rect(0, 0, 0, 0)) << c.name;

        // Each origin is one advance further along the segment, to within
        // 1/256 pixel (the length is a rounded one); the end point is where
        // a fifth glyph would go.
        const double dx = c.end.x - c.start.x;
        const double dy = c.end.y - c.start.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // Runs one past the last glyph on purpose: index 4 stands for the returned end point. For
        // the leftwards segment that is 100 - 40 = 60 pixels.
        for (std::uint32_t i = 0; i <= 4; ++i) {
            const Point p = i < 4 ? font.origins[i] : end;
            EXPECT_NEAR(p.x, c.start.x + dx * (10.0 * kOne * i) / length, 256.0) << c.name << i;
            EXPECT_NEAR(p.y, c.start.y + dy * (10.0 * kOne * i) / length, 256.0) << c.name << i;
        }
    }
}

TEST(TextAlongLine, NothingToDrawGivesNoEndPoint) {
    FakeFont font;
    Painter painter = white(120, 40);
    TextPen pen{0, &painter, 0, 0};
    std::int32_t drawn = 7;
    // These are raw 16.16 units, so the mark lies a tiny fraction of a pixel from the origin;
    // compare it before shifting to whole pixels.
    const Point none{-1, -1};
    EXPECT_EQ(drawTextAlongLine(font, pen, nullptr, 3, &drawn, fixedPoint(0, 0), fixedPoint(40, 0), kRed, 0,
                                false, true),
              none);
    // The count began at 7, so a null text must still write 0.
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(drawTextAlongLine(font, pen, u"", -1, &drawn, fixedPoint(0, 0), fixedPoint(40, 0), kRed, 0,
                                false, true),
              none);
    EXPECT_EQ(drawTextAlongLine(font, pen, u"ab", 0, &drawn, fixedPoint(0, 0), fixedPoint(40, 0), kRed, 0,
                                false, true),
              none);
    // Equal ends give no direction to draw in, so even with overflow allowed there is no end
    // point.
    EXPECT_EQ(drawTextAlongLine(font, pen, u"ab", 2, &drawn, fixedPoint(5, 5), fixedPoint(5, 5), kRed, 0,
                                false, true),
              none);
    // A segment whose ends are more than 32,767 pixels apart is no label's.
    EXPECT_EQ(drawTextAlongLine(font, pen, u"ab", 2, &drawn, fixedPoint(-20000, 5), fixedPoint(20000, 5),
                                kRed, 0, false, true),
              none);
    EXPECT_EQ(inkBounds(painter), Rect(0, 0, 0, 0));

    // A segment shorter than the first glyph draws nothing and ends where it
    // started.
    EXPECT_EQ(drawTextAlongLine(font, pen, u"ab", 2, &drawn, fixedPoint(5, 5), fixedPoint(9, 5), kRed, 0,
                                false, false),
              fixedPoint(5, 5));
    // Only 4 pixels are available for an advance of 10. The result is the start point and not {-1,
    // -1}, which tells a segment that is too short from having nothing to draw.
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(inkBounds(painter), Rect(0, 0, 0, 0));

    // The fixed-point mask blit leaves out what is not more than a pixel
    // wide, so one-pixel glyphs vanish along lines, though they count.
    FakeFont::Shape thin;
    // An advance of 3 leaves one column of ink, as the block keeps a pixel free on either side.
    thin.advance = 3;  // ink one pixel wide
    FakeFont narrow(thin);
    const Point end = drawTextAlongLine(narrow, pen, u"iii", 3, &drawn, fixedPoint(5, 20), fixedPoint(60, 20),
                                        kRed, 0, false, false);
    // The skipped glyphs still move the pen: 5 + 3 * 3 = 14.
    EXPECT_NEAR(end.x, 14 * kOne, 64);
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(inkBounds(painter), Rect(0, 0, 0, 0));
}

// --- Hostile texts -----------------------------------------------------------

TEST(TextDrawHostile, EveryEntryPointTakesEveryHostileText) {
    FakeFont font;
    Painter painter = white(64, 32);
    TextPen pen{kRed, &painter, 0, 0};
    // Most of this loop checks only that the calls return; their pictures are not compared.
    for (const testing::HostileText& hostile : testing::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        const char16_t* text = hostile.text.c_str();
        // The explicit count covers the whole string, including any terminator inside it, while
        // the calls with -1 stop at the first one.
        const auto n = static_cast<std::int32_t>(hostile.text.size());
        // The extra record keeps data() non-null for an empty text, so the layout calls always get
        // a real array.
        std::vector<CharBox> boxes(hostile.text.size() + 1);
        layoutGlyphs(font, text, text, n, boxes.data());
        layoutGlyphsInBox(font, Rect(0, 0, 50, 20), kTextJustify | kTextCenter, text, n, boxes.data());
        // Combines justifying, underline, outline and half scale, so their width arithmetic meets
        // each odd text together.
        drawTextInBox(font, pen, text, n, Rect(2, 2, 60, 30), kTextJustify | kTextUnderline, kRed, kBlue,
                      true, nullptr, 0x8000, nullptr, 0);
        drawTextWithColours(font, pen, text, -1, Rect(0, 0, 64, 32), kTextRight, kRed, kBlue, 0);
        drawTextAt(font, pen, text, n, 10, 10, kTextCenter, kRed, kBlue, true, false);
        drawTextAt(font, pen, text, n, 10 << 16, 10 << 16, 0, kRed, 0, false, true);
        drawTextAtPoint(pen, font, text, n, 5, 25, kRed, kBlue, 0);
        std::int32_t drawn = 0;
        // One segment rises with overflow allowed; the next call runs the same segment backwards
        // without it, so both directions and both ways of stopping are covered.
        drawTextAlongLine(font, pen, text, n, &drawn, {2 << 16, 30 << 16}, {60 << 16, 3 << 16}, kRed, kBlue,
                          true, true);
        drawTextAlongLine(font, pen, text, -1, &drawn, {60 << 16, 3 << 16}, {2 << 16, 30 << 16}, kRed, 0,
                          false, false);
    }
    // After every text the pen must be level and the clip must cover the whole surface again, so
    // no early return may skip putting them back.
    EXPECT_EQ(pen.rotationStep, 0);
    EXPECT_EQ(painter.clip, Rect(0, 0, 64, 32));
}

}  // namespace
}  // namespace graphics

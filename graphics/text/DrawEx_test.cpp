/*
 * Checks the block layout by its pixels: each text and the icon get a colour of their own, and the
 * tests search the painted surface for the area a colour covers. The fixture holds fake fonts with
 * fixed sizes, the layouts and a white painter, so expected positions can be worked out by hand.
 * Texts have to be set before measuring or drawing, since the block description just points to the
 * fixture's strings. The measuring tests also check that the painter stays white. Where a test
 * draws a second time, it mostly takes a new painter, because ink from the first drawing would
 * blur the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "base/testing/ScopedInterfaceLanguage.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextLayout.h"

namespace graphics {

namespace {

// The inks have to differ from each other and from the background, or inkOf would mix up the parts
// of a block.
constexpr Color kWhite = 0xFFFFFFFF;
constexpr Color kMainInk = 0xFF000000;
constexpr Color kSecondaryInk = 0xFFFF0000;  // blue
constexpr Color kThirdInk = 0xFF0000FF;      // red
constexpr Color kIconInk = 0xFF00FF00;       // green, the fake skin's icon marker

// The range borrows the characters, so the string has to outlive it and stay unchanged.
TextRange range(const std::u16string& s) { return TextRange(s.data(), s.data() + s.size()); }

// Where one colour was drawn.
struct Ink {
    // The reversed start values let the first pixel found set all four edges. With a count of 0
    // the edges mean nothing, so check the count before relying on them.
    std::int32_t x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;  // inclusive
    std::int32_t count = 0;
};

Ink inkOf(const Painter& painter, Color colour) {
    Ink ink;
    for (std::int32_t y = 0; y < painter.height(); ++y) {
        for (std::int32_t x = 0; x < painter.width(); ++x) {
            // Exact matches alone count, so a pixel blended with the background is not part of the
            // ink.
            if (testing::nativeAt(painter, x, y) != colour) continue;
            ink.x0 = std::min(ink.x0, x);
            ink.y0 = std::min(ink.y0, y);
            ink.x1 = std::max(ink.x1, x);
            ink.y1 = std::max(ink.y1, y);
            ++ink.count;
        }
    }
    return ink;
}

// The fake fonts advance 10 px a character, lines are 12 px; the fake skin's spacing unit is
// 2 px and the blocks use one unit of gap.
class DrawExTest : public ::testing::Test {
protected:
    // The canvas takes the painter's address, so painter has to stay declared before canvas;
    // members are built in that order.
    DrawExTest() : painter(testing::makePainter(Argb32, 200, 100, kWhite)), canvas(&painter) {
        texts.mainFont = &mainFont;
        texts.mainLayout = &mainLayout;
        texts.secondaryFont = &secondaryFont;
        texts.secondaryLayout = &secondaryLayout;
        texts.thirdFont = &thirdFont;
        texts.colours.main.text = kMainInk;
        texts.colours.secondary.text = kSecondaryInk;
        texts.colours.third.text = kThirdInk;
        texts.gapCount = 1;
    }
    // Copies the texts into the fixture first, because the ranges must point to strings that live
    // as long as the test. Calling it again replaces the earlier ranges.
    void setTexts(const std::u16string& main, const std::u16string& secondary, const std::u16string& third) {
        main_ = main;
        secondary_ = secondary;
        third_ = third;
        texts.mainText = range(main_);
        texts.secondaryText = range(secondary_);
        texts.thirdText = range(third_);
    }
    // Takes the box by value, so the new bottom reaches the caller through the return value and
    // the same rectangle can be used again.
    std::int32_t measuredBottom(Rect box, const TextSize& icon) {
        TextLayout::drawEx(canvas, box, icon, texts, true);
        return box.y1;
    }
    void draw(Rect box, const TextSize& icon) { TextLayout::drawEx(canvas, box, icon, texts, false); }

    testing::ScopedSkin scoped;
    testing::FakeFont mainFont, secondaryFont, thirdFont;
    TextLayout mainLayout, secondaryLayout;
    TextBlockTexts texts;
    Painter painter;
    PainterCanvas canvas;
    std::u16string main_, secondary_, third_;
};

TEST_F(DrawExTest, MeasuresTheHeightTheBlockNeeds) {
    // Main text height h1 (12 a line), icon height I, corner text h3 = 12, secondary h2 = 12,
    // gap 2: bottom = top + max(rest - H + h1, 0) + lower + H with H = max(I, h1).
    struct Case {
        const char* name;
        std::u16string main, secondary, third;
        TextSize icon;
        std::int32_t height;
    };
    const Case cases[] = {
        {"main only", u"Main", u"", u"", {}, 12},
        {"main beside a taller icon", u"Main", u"", u"", {30, 40}, 40},
        {"wrapped main beside a short icon", u"a\nb\nc\nd", u"", u"", {30, 20}, 48},
        // The icon pushes the wrapped text down by 20 - 12 when a lower text follows.
        {"pushed down, corner text below", u"a\nb\nc\nd", u"", u"7 km", {30, 20}, 12 + 56},
        {"secondary under a tall icon", u"Main", u"Sub", u"", {30, 40}, 40 + 12 + 2},
        {"secondary beside the corner text", u"Main", u"Sub", u"7 km", {}, 12 + 12 + 2},
        {"corner text under the main text", u"Main", u"", u"7 km", {}, 12 + 12},
        {"corner text beside a tall icon's slack", u"Main", u"", u"7 km", {30, 40}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTexts(c.main, c.secondary, c.third);
        // The box starts at 5 with no height, so a result that forgot the top or leaned on the old
        // bottom would show.
        EXPECT_EQ(measuredBottom(Rect(0, 5, 200, 5), c.icon), 5 + c.height);
    }
    // Measuring must leave the canvas alone.
    EXPECT_TRUE(testing::changedPixels(painter, kWhite).empty());
}

TEST_F(DrawExTest, CornerTextSecondaryAndMainKeepToTheirPlaces) {
    setTexts(u"Main", u"Sub", u"7 km");
    // With 12 px lines the lower strip begins at 48, which leaves the main text the rectangle from
    // 0 to 48.
    draw(Rect(0, 0, 200, 60), {});
    testing::saveForLooking(painter, "DrawEx-Places");
    // The corner text's rectangle is {160, 48, 200, 60}.
    const Ink third = inkOf(painter, kThirdInk);
    ASSERT_GT(third.count, 0);
    // The corner text is 4 characters or 40 px wide, so it begins at 200 - 40 = 160. The ink edges
    // are inclusive, hence 199 and 59 as the last column and row.
    EXPECT_GE(third.x0, 160);
    EXPECT_GE(third.y0, 48);
    EXPECT_LE(third.x1, 199);
    EXPECT_LE(third.y1, 59);
    // The secondary text's block starts at 60 - max(12, 12) = 48, from the left.
    const Ink secondary = inkOf(painter, kSecondaryInk);
    ASSERT_GT(secondary.count, 0);
    EXPECT_GE(secondary.y0, 48);
    EXPECT_LT(secondary.x0, 10);
    // Taller than the (missing) icon and with texts below, the main text starts at the top of
    // {0, 0, 200, 48} rather than in its middle.
    const Ink main = inkOf(painter, kMainInk);
    ASSERT_GT(main.count, 0);
    EXPECT_LT(main.x0, 10);
    EXPECT_LT(main.y1, 12);

    // Alone it is centred in the box.
    setTexts(u"Main", u"", u"");
    // A new painter, since the first one already carries main text ink at the top.
    Painter alone = testing::makePainter(Argb32, 200, 100, kWhite);
    PainterCanvas aloneCanvas(&alone);
    Rect box(0, 0, 200, 60);
    TextLayout::drawEx(aloneCanvas, box, {}, texts, false);
    const Ink centred = inkOf(alone, kMainInk);
    ASSERT_GT(centred.count, 0);
    // (60 - 12) / 2 = 24, so the line fills rows 24 to 35.
    EXPECT_GE(centred.y0, 24);
    EXPECT_LT(centred.y1, 36);
}

TEST_F(DrawExTest, SecondaryTextRisingIntoTheMainLineIsCutToOneLine) {
    // 55 characters at 20 a line need at least three lines, 36 px, which is more than the 18 px
    // below the main line in the 30 px box.
    const std::u16string longText = u"aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk lll mmm nnn";
    setTexts(u"Main", longText, u"");
    // Box 30 high: the wrapped secondary text would start above 12, the foot of the main line.
    draw(Rect(0, 0, 200, 30), {});
    testing::saveForLooking(painter, "DrawEx-CutSecondary");
    // It becomes the 17 characters that fit in 200 - 20 - 2 px, then "..".
    Painter reference = testing::makePainter(Argb32, 200, 100, kWhite);
    PainterCanvas referenceCanvas(&reference);
    TextLayout cutLayout;
    const std::u16string cut = longText.substr(0, 17) + u"..";
    // The reference draws the shortened text directly at 12, the foot of the main line, with a
    // layout of its own so that no box from the tested one affects it.
    cutLayout.drawOnCanvas(referenceCanvas, Rect(0, 12, 200, 30), secondaryFont, kSecondaryInk, 0, 0,
                           range(cut), 0);
    const Ink secondary = inkOf(painter, kSecondaryInk);
    const Ink expected = inkOf(reference, kSecondaryInk);
    ASSERT_GT(secondary.count, 0);
    // Equal pixel counts and right edges stand in for comparing the glyphs: a different cut or
    // missing dots would change them.
    EXPECT_EQ(secondary.count, expected.count);
    EXPECT_EQ(secondary.x1, expected.x1);
    EXPECT_GE(secondary.y0, 12);
    EXPECT_LT(secondary.y1, 24);
    const Ink main = inkOf(painter, kMainInk);
    ASSERT_GT(main.count, 0);
    EXPECT_LT(main.y1, 12);

    // 20 px high: not even one secondary line fits under the main line.
    Painter low = testing::makePainter(Argb32, 200, 100, kWhite);
    PainterCanvas lowCanvas(&low);
    // One secondary line would reach from 12 to 24, past the bottom at 20, so it is left out while
    // the main text is still drawn.
    Rect box(0, 0, 200, 20);
    TextLayout::drawEx(lowCanvas, box, {}, texts, false);
    EXPECT_EQ(inkOf(low, kSecondaryInk).count, 0);
    EXPECT_GT(inkOf(low, kMainInk).count, 0);
}

TEST_F(DrawExTest, WrappedMainTextBesideATallIconStartsAtTheIconsFoot) {
    setTexts(u"aa\nbb\ncc\ndd\nee", u"Sub", u"");
    // The secondary text takes rows 88 to 99, so the five main lines exactly fill 28 to 88.
    draw(Rect(0, 0, 200, 100), {30, 40});
    testing::saveForLooking(painter, "DrawEx-TallIcon");
    // Five lines (60 px) are taller than the 40 px icon: drawn from 40 - 12 = 28 down, the
    // first line beside the icon, the others from the left edge.
    const Ink main = inkOf(painter, kMainInk);
    ASSERT_GT(main.count, 0);
    EXPECT_GE(main.y0, 28);
    EXPECT_LT(main.y0, 40);
    // The lines below the first are not indented, so the ink as a whole reaches the left edge.
    EXPECT_LT(main.x0, 10);
    Ink firstLine;
    // The left edge of all the ink comes from the lower lines, so the top inked row is searched
    // alone to find where the first line starts.
    for (std::int32_t x = 0; x < 200; ++x) {
        if (testing::nativeAt(painter, x, main.y0) == kMainInk) {
            firstLine.x0 = std::min(firstLine.x0, x);
        }
    }
    EXPECT_GE(firstLine.x0, 30);
}

TEST_F(DrawExTest, MainTextIsRightAlignedUnderARightToLeftInterface) {
    setTexts(u"Main", u"", u"");
    draw(Rect(0, 0, 200, 30), {});
    // Four characters take 40 px from the left edge.
    EXPECT_LT(inkOf(painter, kMainInk).x1, 50);

    // Created after the first drawing, so that one still uses the language set before; this one
    // holds until the test ends.
    os::testing::ScopedInterfaceLanguage arabic(1025);
    Painter rtl = testing::makePainter(Argb32, 200, 100, kWhite);
    PainterCanvas rtlCanvas(&rtl);
    Rect box(0, 0, 200, 30);
    TextLayout::drawEx(rtlCanvas, box, {}, texts, false);
    testing::saveForLooking(rtl, "DrawEx-RightToLeft");
    const Ink main = inkOf(rtl, kMainInk);
    ASSERT_GT(main.count, 0);
    // The 40 px of text now begin at 160.
    EXPECT_GT(main.x0, 150);
}

// A 20 x 16 green image.
class GreenImage {
public:
    // Filled with the same ink as the fake skin's icons, so that one search finds images and icons
    // alike.
    GreenImage() {
        Painter& p = target.ensureSize(Point{20, 16}, true);
        p.fillRect(Rect(0, 0, 20, 16), kIconInk);
    }
    RenderTarget target;
};

// Runs each variant twice, measuring into a box without height and then drawing into one 40 px
// high. The rows with and without an image show that the margin is added just when there is an
// image, while an empty cell still keeps its 30 x 24.
TEST_F(DrawExTest, ImageVariantsPassTheImageBoxOn) {
    setTexts(u"Main", u"", u"");
    GreenImage image;
    // Measured: the image box with a margin of 4 against the 12 px main line.
    struct Case {
        const char* name;
        bool inCell;
        bool withImage;
        std::int32_t height;
        std::int32_t textLeft;  // the main text's first ink column when drawn
        Point imageAt;
    };
    const Case cases[] = {
        {"image", false, true, 16 + 4, 20 + 4, {0, 0}},
        {"no image", false, false, 12, 0, {}},
        {"image in a 30 x 24 cell", true, true, 24 + 4, 30 + 4, {5, 4}},
        {"empty cell", true, false, 24, 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image* shown = c.withImage ? &image.target : nullptr;
        // No height to start with, so the measured bottom is the height itself.
        Rect measured(0, 0, 200, 0);
        if (c.inCell) {
            drawExWithImageInCell(canvas, measured, shown, 30, 24, 255, texts, true, 4);
        } else {
            drawExWithImage(canvas, measured, shown, 255, texts, true, 4);
        }
        EXPECT_EQ(measured.y1, c.height);
        EXPECT_TRUE(testing::changedPixels(painter, kWhite).empty());

        // A new painter for each case, as the shared one has to stay white for the measuring
        // check.
        Painter drawn = testing::makePainter(Argb32, 200, 60, kWhite);
        PainterCanvas drawnCanvas(&drawn);
        Rect box(0, 0, 200, 40);
        if (c.inCell) {
            drawExWithImageInCell(drawnCanvas, box, shown, 30, 24, 255, texts, false, 4);
        } else {
            drawExWithImage(drawnCanvas, box, shown, 255, texts, false, 4);
        }
        testing::saveForLooking(drawn, std::string("DrawEx-") + (c.inCell ? "Cell" : "Image") +
                                           (c.withImage ? "" : "None"));
        const Ink icon = inkOf(drawn, kIconInk);
        if (c.withImage) {
            EXPECT_EQ(icon.x0, c.imageAt.x);
            EXPECT_EQ(icon.y0, c.imageAt.y);
            // The full 320 pixels show that the image was neither scaled nor covered by the text.
            EXPECT_EQ(icon.count, 20 * 16);
        } else {
            EXPECT_EQ(icon.count, 0);
        }
        const Ink main = inkOf(drawn, kMainInk);
        ASSERT_GT(main.count, 0);
        EXPECT_GE(main.x0, c.textLeft);
        // The first character is 10 px wide, so its ink has to begin within that distance of the
        // expected edge.
        EXPECT_LT(main.x0, c.textLeft + 10);
    }
}

// Pairs each kind of icon with a skin that draws it and one that does not: undrawn, the main text
// starts at the left edge. The text begins at 26 beside a point icon, 16 plus a space of 10, and
// at 20 beside a skin icon, 16 plus the margin of 4.
TEST_F(DrawExTest, SkinIconVariantsPassTheIconBoxOnOnlyWhenDrawn) {
    // The fake skin's icons are 16 x 16; a space of the main font is 10 px.
    struct Case {
        const char* name;
        bool poi;
        bool drawn;
        std::u16string secondary;
        std::int32_t textLeft;
        // Centred means (40 - 16) / 2 = 12. The -1 of the undrawn cases is not compared.
        std::int32_t iconTop;  // box 40 high: 12 when centred
    };
    const Case cases[] = {
        {"point icon, centred", true, true, u"", 16 + 10, 12},
        {"point icon with a secondary text, at the top", true, true, u"Sub", 16 + 10, 0},
        {"point icon not drawn", true, false, u"", 0, -1},
        {"skin icon, centred", false, true, u"", 16 + 4, 12},
        {"skin icon with a secondary text, at the top", false, true, u"Sub", 16 + 4, 0},
        {"skin icon not drawn", false, false, u"", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTexts(u"Main", c.secondary, u"");
        // Has to be set before the draw call, whose result decides whether an icon box is passed
        // on.
        scoped.skin().iconsDrawn = c.drawn;
        Painter drawn = testing::makePainter(Argb32, 200, 60, kWhite);
        PainterCanvas drawnCanvas(&drawn);
        Rect box(0, 0, 200, 40);
        if (c.poi) {
            drawExWithPoiIcon(drawnCanvas, box, 1, 2, 3, 4, texts, false, 4);
        } else {
            drawExWithSkinIcon(drawnCanvas, box, 7, texts, false, 4);
        }
        testing::saveForLooking(drawn, std::string("DrawEx-") + (c.poi ? "Poi" : "Skin") +
                                           (c.drawn ? (c.secondary.empty() ? "Centred" : "Top") : "None"));
        const Ink icon = inkOf(drawn, kIconInk);
        if (c.drawn) {
            EXPECT_EQ(icon.x0, 0);
            EXPECT_EQ(icon.y0, c.iconTop);
        } else {
            EXPECT_EQ(icon.count, 0);
        }
        const Ink main = inkOf(drawn, kMainInk);
        ASSERT_GT(main.count, 0);
        // Tells the two outcomes apart: an icon box kept for an undrawn icon would push the text
        // away from 0.
        EXPECT_GE(main.x0, c.textLeft);
        EXPECT_LT(main.x0, c.textLeft + 10);
    }

    // Measured, the icon counts as drawn: its height plus the margin.
    setTexts(u"Main", u"", u"");
    // The last case above left this false.
    scoped.skin().iconsDrawn = true;
    Rect poi(0, 0, 200, 0);
    drawExWithPoiIcon(canvas, poi, 1, 2, 3, 4, texts, true, 4);
    // The 20 px of icon and margin exceed the 12 px main line, so they give the height.
    EXPECT_EQ(poi.y1, 16 + 4);
    Rect skinIcon(0, 0, 200, 0);
    drawExWithSkinIcon(canvas, skinIcon, 7, texts, true, 4);
    EXPECT_EQ(skinIcon.y1, 16 + 4);
    EXPECT_TRUE(testing::changedPixels(painter, kWhite).empty());
}

// Runs the awkward sample texts through wrapping, cutting and drawing. There is no expected
// picture; the calls have to return and the measured height must not be negative.
TEST_F(DrawExTest, HostileTextsAreMeasuredAndDrawn) {
    for (const testing::HostileText& hostile : testing::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        // At most 8 units; substr gives a shorter text whole, even an empty one.
        const std::u16string short3 = hostile.text.substr(0, 8);
        // A null entry stands for a text left out, so each sample is tried both as all three texts
        // and as a main text alone.
        const std::u16string* choices[][3] = {
            {&hostile.text, &hostile.text, &short3},
            {&hostile.text, nullptr, nullptr},
        };
        for (const auto& choice : choices) {
            // setTexts copies its arguments, so the temporary strings made here may end with the
            // call.
            setTexts(*choice[0], choice[1] ? *choice[1] : u"", choice[2] ? *choice[2] : u"");
            Rect measured(0, 0, 120, 0);
            TextLayout::drawEx(canvas, measured, {16, 16}, texts, true);
            EXPECT_GE(measured.y1, 0);
            // A 60 px box is low enough that long samples also reach the branch that cuts the
            // secondary text to one line.
            draw(Rect(0, 0, 120, 60), {16, 16});
        }
    }
}

}  // namespace

}  // namespace graphics

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/collections/Vector.h"
#include "base/testing/ScopedInterfaceLanguage.h"
#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextDraw.h"

namespace graphics {

namespace {

constexpr Color kWhite = 0xFFFFFFFF;
constexpr Color kInk = 0xFF000000;

os::String str(const std::u16string& text) {
    return os::String(text.data(), static_cast<std::uint32_t>(text.size()));
}

// A white painter and a pen over it.
struct Board {
    Board(std::int32_t width, std::int32_t height)
        : painter(testing::makePainter(Argb32, width, height, kWhite)) {
        pen.painter = &painter;
    }
    void text(Font& font, const std::u16string& s, std::int32_t x, std::int32_t y) {
        drawTextAtPoint(pen, font, s.data(), static_cast<std::int32_t>(s.size()), x, y, kInk, 0, 0);
    }
    Painter painter;
    TextPen pen;
};

// Value fonts of 20 px (advance 20, capital height 14) and unit fonts of 10 px (advance 10,
// line height 12, descender -2) from the fake skin, whose requests then start empty.
class ValueWithUnitTest : public ::testing::Test {
protected:
    ValueWithUnitTest()
        : valueFont(*scoped.skin().getFont(20, 0, 1, 1)), unitFont(*scoped.skin().getFont(10, 0, 1, 1)) {
        scoped.skin().requests.clear();
    }
    std::vector<std::uint32_t> requestedSizes() {
        std::vector<std::uint32_t> sizes;
        for (const FontDescriptor& d : scoped.skin().requests) sizes.push_back(d.pixelSize);
        return sizes;
    }
    Rect measure(const Rect& box, const std::u16string& value, const std::u16string& unit,
                 std::uint32_t flags, bool stacked = false) {
        return drawValueWithUnit(board.pen, box, str(value), str(unit), valueFont, unitFont, kInk, 0, 0,
                                 flags, stacked, true);
    }

    testing::ScopedSkin scoped;
    Font& valueFont;
    Font& unitFont;
    Board board{120, 48};
};

TEST_F(ValueWithUnitTest, ShrinksBothFontsInFiveStepsAndKeepsTheLastTry) {
    // "12345" is 100 px and "km" 20 px at the given sizes; a space is 10 px.  The factors are
    // floats stepped in double: 20 px goes to 18, 15, 13, 11, 9 and 10 px to 9, 7, 6, 5, 4.
    struct Case {
        std::int32_t width;
        std::vector<std::uint32_t> sizes;
        std::int32_t total;
    };
    const Case cases[] = {
        {200, {}, 100 + 20 + 10},                          // fits with a space between
        {100, {18, 9, 15, 7}, 75 + 14},                    // fits at 0.8, no room for the space
        {10, {18, 9, 15, 7, 13, 6, 11, 5, 9, 4}, 45 + 8},  // never fits: half size stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        scoped.skin().requests.clear();
        const Rect out = measure(Rect(0, 0, c.width, 30), u"12345", u"km", kTextCenter);
        EXPECT_EQ(requestedSizes(), c.sizes);
        EXPECT_EQ(out.x1 - out.x0, c.total);
    }
    // The smaller fonts keep the given weight, smoothing and outline.
    Font& bold = *scoped.skin().getFont(20, 1, 0, 2);
    scoped.skin().requests.clear();
    drawValueWithUnit(board.pen, Rect(0, 0, 10, 30), str(u"12345"), str(u"km"), bold, unitFont, kInk, 0, 0, 0,
                      false, true);
    ASSERT_EQ(scoped.skin().requests.size(), 10u);
    EXPECT_EQ(scoped.skin().requests[0].bold, 1);
    EXPECT_EQ(scoped.skin().requests[0].antialias, 0);
    EXPECT_EQ(scoped.skin().requests[0].outlineWidth, 2u);
}

TEST_F(ValueWithUnitTest, WithoutSkinTheGivenFontsStay) {
    SkinServices::setCurrent(nullptr);
    const Rect out = measure(Rect(0, 0, 10, 30), u"12345", u"km", kTextCenter);
    EXPECT_EQ(out.x1 - out.x0, 120);
}

TEST_F(ValueWithUnitTest, MeasuredBoxIsPlacedByTheFlags) {
    // "12" 40 + "km" 20 + space 10 = 70 in a box 200 wide: the margin is 65.
    struct Case {
        Rect box;
        std::uint32_t flags;
        Rect expected;
    };
    const Case cases[] = {
        {Rect(10, 5, 210, 35), 0, Rect(10, 5, 80, 35)},
        {Rect(10, 5, 210, 35), kTextCenter, Rect(75, 5, 145, 35)},
        {Rect(10, 5, 210, 35), kTextRight, Rect(140, 5, 210, 35)},
        {Rect(10, 5, 211, 35), kTextRight, Rect(140, 5, 211, 35)},  // odd leftover
        {Rect(10, 5, 70, 35), kTextCenter, Rect(10, 5, 70, 35)},    // too narrow: margin 0
        {Rect(10, 5, 70, 35), 0, Rect(10, 5, 70, 35)},
    };
    for (const Case& c : cases) {
        const Rect out = measure(c.box, u"12", u"km", c.flags);
        EXPECT_EQ(out.x0, c.expected.x0) << c.box.x1 << " flags " << c.flags;
        EXPECT_EQ(out.x1, c.expected.x1) << c.box.x1 << " flags " << c.flags;
        EXPECT_EQ(out.y0, c.expected.y0);
        EXPECT_EQ(out.y1, c.expected.y1);
    }
    // Nothing is drawn in measure mode.
    EXPECT_TRUE(testing::changedPixels(board.painter, kWhite).empty());
}

TEST_F(ValueWithUnitTest, ValueLosesItsSpacesWhenNoSpaceFitsBesideTheUnit) {
    // "1 234" is 100 px, "km" 20 px, a space 10 px.
    const Rect roomy = measure(Rect(0, 0, 130, 30), u"1 234", u"km", kTextCenter);
    EXPECT_EQ(roomy.x1 - roomy.x0, 130);
    const Rect tight = measure(Rect(0, 0, 125, 30), u"1 234", u"km", kTextCenter);
    EXPECT_EQ(tight.x1 - tight.x0, 100);

    // Drawn: "1234" in one piece, then the unit right after it.
    Board drawn(130, 40);
    drawValueWithUnit(drawn.pen, Rect(0, 0, 125, 40), str(u"1 234"), str(u"km"), valueFont, unitFont, kInk, 0,
                      0, kTextCenter, false, false);
    testing::saveForLooking(drawn.painter, "ValueWithUnit-LosesSpaces");
    // Box 12..112 after centring; baseline 40 - 20 + 14 / 2 = 27.
    Board reference(130, 40);
    reference.text(valueFont, u"1234", 12, 27);
    reference.text(unitFont, u"km", 92, 27);
    EXPECT_EQ(testing::pixelsOf(drawn.painter), testing::pixelsOf(reference.painter));
}

TEST_F(ValueWithUnitTest, ValueCapitalsAreCentredInTheBox) {
    Board drawn(100, 50);
    drawValueWithUnit(drawn.pen, Rect(0, 6, 100, 50), str(u"8"), str(u"m"), valueFont, unitFont, kInk, 0, 0,
                      0, false, false);
    testing::saveForLooking(drawn.painter, "ValueWithUnit-Centred");
    // Half height 22, baseline 50 - 22 + 7 = 35: the capital's ink spans rows 21..34,
    // around the box's middle row 28.
    std::int32_t first = -1, last = -1;
    for (std::int32_t y = 0; y < 50; ++y) {
        if (testing::nativeAt(drawn.painter, 5, y) == kWhite) continue;
        if (first < 0) first = y;
        last = y;
    }
    EXPECT_EQ(first, 21);
    EXPECT_EQ(last, 34);
}

TEST_F(ValueWithUnitTest, StackedUnitDrawsNumeratorOverDenominatorWithALine) {
    Board drawn(100, 40);
    const Rect out = drawValueWithUnit(drawn.pen, Rect(0, 0, 100, 40), str(u"5"), str(u"km/h"), valueFont,
                                       unitFont, kInk, 0, 0, 0, true, false);
    testing::saveForLooking(drawn.painter, "ValueWithUnit-Stacked");
    // Value 20 + column max("km" 20, "h" 10) + space 10 = 50, left-aligned.
    EXPECT_EQ(out.x1, 50);
    // Middle 20, an eighth of the capital height 1: "km" at x 30 on baseline 19, "h" at x 35
    // on baseline 20 - 2 + 12 + 1 = 31, the line on row 20 from x 30 over 20 pixels.
    Board reference(100, 40);
    reference.text(unitFont, u"km", 30, 19);
    reference.text(unitFont, u"h", 35, 31);
    reference.pen.drawLine(30, 20, 50, 20, kInk);
    reference.text(valueFont, u"5", 0, 27);
    EXPECT_EQ(testing::pixelsOf(drawn.painter), testing::pixelsOf(reference.painter));

    // The numerator's ink lies above the line and the denominator's below it.
    EXPECT_NE(testing::nativeAt(drawn.painter, 33, 15), kWhite);
    EXPECT_NE(testing::nativeAt(drawn.painter, 38, 27), kWhite);
    EXPECT_NE(testing::nativeAt(drawn.painter, 30, 20), kWhite);
    EXPECT_NE(testing::nativeAt(drawn.painter, 49, 20), kWhite);
    for (std::int32_t x = 30; x < 50; ++x) {
        EXPECT_EQ(testing::nativeAt(drawn.painter, x, 19), kWhite) << x;
        EXPECT_EQ(testing::nativeAt(drawn.painter, x, 21), kWhite) << x;
    }
}

TEST_F(ValueWithUnitTest, StackedUnitWithoutSlashInItsHeadDrawsLikeAPlainUnit) {
    struct Case {
        const char* name;
        std::u16string unit;
        bool likePlain;
    };
    const Case cases[] = {
        {"no slash", u"km", true},
        {"slash after 31 characters", std::u16string(31, u'm') + u"/h", true},
        {"slash and denominator within 31 characters", std::u16string(29, u'm') + u"/h", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board stacked(120, 40), plain(120, 40);
        drawValueWithUnit(stacked.pen, Rect(0, 0, 120, 40), str(u"5"), str(c.unit), valueFont, unitFont, kInk,
                          0, 0, 0, true, false);
        drawValueWithUnit(plain.pen, Rect(0, 0, 120, 40), str(u"5"), str(c.unit), valueFont, unitFont, kInk,
                          0, 0, 0, false, false);
        EXPECT_EQ(testing::pixelsOf(stacked.painter) == testing::pixelsOf(plain.painter), c.likePlain);
        EXPECT_FALSE(testing::changedPixels(stacked.painter, kWhite).empty());
    }
}

TEST_F(ValueWithUnitTest, DrawingStaysInTheBoxAndRestoresTheClip) {
    Board drawn(80, 60);
    const Rect callerClip(2, 3, 70, 50);
    drawn.pen.setClip(callerClip);
    // Too wide even at half size: drawn anyway, cut at the box.
    const Rect box(10, 10, 40, 40);
    drawValueWithUnit(drawn.pen, box, str(u"123456"), str(u"km/h"), valueFont, unitFont, kInk, 0xFF0000FF, 0,
                      kTextCenter, true, false);
    testing::saveForLooking(drawn.painter, "ValueWithUnit-Clipped");
    const std::vector<Point> changed = testing::changedPixels(drawn.painter, kWhite);
    EXPECT_FALSE(changed.empty());
    for (const Point& p : changed) {
        EXPECT_TRUE(p.x >= box.x0 && p.x < box.x1 && p.y >= box.y0 && p.y < box.y1) << p.x << "," << p.y;
    }
    const Rect after = drawn.pen.getClip();
    EXPECT_EQ(after.x0, callerClip.x0);
    EXPECT_EQ(after.y0, callerClip.y0);
    EXPECT_EQ(after.x1, callerClip.x1);
    EXPECT_EQ(after.y1, callerClip.y1);
}

TEST_F(ValueWithUnitTest, EmptyBoxDrawsNothing) {
    const Rect boxes[] = {Rect(40, 10, 30, 40), Rect(10, 40, 60, 40), Rect(10, 40, 60, 30)};
    for (const Rect& box : boxes) {
        Board drawn(80, 60);
        drawValueWithUnit(drawn.pen, box, str(u"12"), str(u"km/h"), valueFont, unitFont, kInk, 0, 0, 0, true,
                          false);
        os::Vector<os::String> values, units;
        values.pushBack(str(u"1"));
        units.pushBack(str(u"h"));
        drawValueUnitPairs(drawn.pen, box, values, units, valueFont, unitFont, kInk, 0, 0, 0, false);
        EXPECT_TRUE(testing::changedPixels(drawn.painter, kWhite).empty());
    }
}

class ValueUnitPairsTest : public ValueWithUnitTest {
protected:
    ValueUnitPairsTest() {
        values.pushBack(str(u"1"));
        values.pushBack(str(u"30"));
        units.pushBack(str(u"h"));
        units.pushBack(str(u"min"));
    }
    os::Vector<os::String> values, units;
};

TEST_F(ValueUnitPairsTest, TotalHoldsTheGapsWhileTheyFitAndOnePixelMore) {
    // Values "130" 60 px, units "hmin" 40 px, three gaps of a 10 px space.
    struct Case {
        std::int32_t width;
        std::int32_t total;
        std::size_t requests;
    };
    const Case cases[] = {
        {200, 60 + 40 + 30 + 1, 0}, {130, 60 + 40 + 30 + 1, 0},
        {129, 60 + 40 + 1, 0},  // gaps dropped, no shrinking
        {90, 54 + 36 + 1, 2},   // 0.9: 18 px and 9 px
        {5, 27 + 16 + 1, 10},   // half size stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        scoped.skin().requests.clear();
        const Rect out = drawValueUnitPairs(board.pen, Rect(0, 0, c.width, 30), values, units, valueFont,
                                            unitFont, kInk, 0, 0, kTextCenter, true);
        EXPECT_EQ(out.x1 - out.x0, c.total);
        EXPECT_EQ(scoped.skin().requests.size(), c.requests);
    }
}

TEST_F(ValueUnitPairsTest, PairsAreDrawnInOrderWithTheirGaps) {
    Board drawn(200, 40);
    const Rect out = drawValueUnitPairs(drawn.pen, Rect(0, 0, 200, 40), values, units, valueFont, unitFont,
                                        kInk, 0, 0, 0, false);
    testing::saveForLooking(drawn.painter, "ValueUnitPairs-Gaps");
    EXPECT_EQ(out.x1, 200 - 2 * 34);
    Board reference(200, 40);
    reference.text(valueFont, u"1", 0, 27);
    reference.text(unitFont, u"h", 30, 27);
    reference.text(valueFont, u"30", 50, 27);
    reference.text(unitFont, u"min", 100, 27);
    EXPECT_EQ(testing::pixelsOf(drawn.painter), testing::pixelsOf(reference.painter));

    // Without room for the gaps the pairs touch.
    Board tight(200, 40);
    drawValueUnitPairs(tight.pen, Rect(0, 0, 110, 40), values, units, valueFont, unitFont, kInk, 0, 0,
                       kTextRight, false);
    testing::saveForLooking(tight.painter, "ValueUnitPairs-NoGaps");
    Board touching(200, 40);
    // Total 101 right-aligned in 110: left 8, first x (8 + 110 - 101) / 2 = 8.
    touching.text(valueFont, u"1", 8, 27);
    touching.text(unitFont, u"h", 28, 27);
    touching.text(valueFont, u"30", 38, 27);
    touching.text(unitFont, u"min", 78, 27);
    EXPECT_EQ(testing::pixelsOf(tight.painter), testing::pixelsOf(touching.painter));
}

TEST_F(ValueUnitPairsTest, NoPairsMeasureOnePixel) {
    os::Vector<os::String> none;
    const Rect out = drawValueUnitPairs(board.pen, Rect(0, 0, 100, 30), none, none, valueFont, unitFont, kInk,
                                        0, 0, kTextCenter, true);
    EXPECT_EQ(out.x1 - out.x0, 1);
}

TEST_F(ValueWithUnitTest, RightToLeftInterfaceKeepsTheOrder) {
    // The value stays left of its unit, and pairs stay in their order.
    const auto drawBoth = [this](Board& board) {
        drawValueWithUnit(board.pen, Rect(0, 0, 120, 40), str(u"12"), str(u"km/h"), valueFont, unitFont, kInk,
                          0, 0, kTextCenter, true, false);
        os::Vector<os::String> values, units;
        values.pushBack(str(u"1"));
        values.pushBack(str(u"30"));
        units.pushBack(str(u"h"));
        units.pushBack(str(u"min"));
        drawValueUnitPairs(board.pen, Rect(0, 40, 140, 80), values, units, valueFont, unitFont, kInk, 0, 0, 0,
                           false);
    };
    Board leftToRight(140, 80);
    drawBoth(leftToRight);
    os::testing::ScopedInterfaceLanguage arabic(1025);
    Board rightToLeft(140, 80);
    drawBoth(rightToLeft);
    testing::saveForLooking(rightToLeft.painter, "ValueWithUnit-RightToLeft");
    EXPECT_FALSE(testing::changedPixels(rightToLeft.painter, kWhite).empty());
    EXPECT_EQ(testing::pixelsOf(rightToLeft.painter), testing::pixelsOf(leftToRight.painter));
}

TEST_F(ValueWithUnitTest, HostileTextsAreMeasuredAndDrawn) {
    // The box sits inside a larger board, so ink that escapes it shows.
    const Rect box(16, 8, 80, 40);
    std::size_t inked = 0;
    for (const testing::HostileText& hostile : testing::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        Board drawn(96, 48);
        const os::String text = str(hostile.text);
        for (bool stacked : {false, true}) {
            drawValueWithUnit(drawn.pen, box, text, text, valueFont, unitFont, kInk, 0xFF808080, 0,
                              kTextCenter, stacked, false);
        }
        os::Vector<os::String> values, units;
        values.pushBack(text);
        values.pushBack(text);
        units.pushBack(text);
        drawValueUnitPairs(drawn.pen, box, values, units, valueFont, unitFont, kInk, 0, 0xFF0000FF,
                           kTextRight, false);
        const std::vector<Point> changed = testing::changedPixels(drawn.painter, kWhite);
        inked += changed.empty() ? 0 : 1;
        for (const Point& p : changed) {
            ASSERT_TRUE(p.x >= box.x0 && p.x < box.x1 && p.y >= box.y0 && p.y < box.y1)
                << "ink outside the box at " << p.x << "," << p.y;
        }
    }
    EXPECT_GT(inked, 0u) << "the letters at least leave ink";
}

}  // namespace

}  // namespace graphics

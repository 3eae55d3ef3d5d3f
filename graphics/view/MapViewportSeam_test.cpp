/*
 * Table-driven tests of the viewport seam's own logic and of the integer values the globe is
 * painted from. The seam is abstract, so FlatViewport stands in for a view, and only its
 * projection and level fields are set. A case builds its own view or value object, so none depends
 * on what an earlier one left behind.
 */
#include "graphics/view/MapViewportSeam.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "graphics/testing/FlatViewport.h"

namespace graphics {
namespace {

// The level counts in kProjectionGlobeZoomedOut alone, where 20 is still flat and 21 is the globe.
// The rows at level 25 in the other modes show that a high level cannot switch the globe on.
TEST(MapViewportSeam, GlobeViewIsModeThreeOrModeFourAboveLevelTwenty) {
    const struct {
        std::int32_t mode;
        std::int32_t level;
        bool globe;
    } cases[] = {
        {0, 25, false},
        {kProjectionMercator, 25, false},
        {kProjectionGlobe, 0, true},
        {kProjectionGlobe, 25, true},
        {kProjectionGlobeZoomedOut, 20, false},
        {kProjectionGlobeZoomedOut, 21, true},
        {kProjectionGlobeZoomedOut, 0, false},
    };
    for (const auto& c : cases) {
        testing::FlatViewport view;
        view.projection = c.mode;
        view.level = c.level;
        EXPECT_EQ(view.isGlobeView(), c.globe) << "mode " << c.mode << " level " << c.level;
    }
}

TEST(MapViewportSeam, RectanglesWrapAcrossTheMeridianTowardsTheCentre) {
    constexpr std::int32_t east = 1 << 30;  // 180 degrees
    // A full turn is 2^31 map units, which a signed 32-bit integer holds only as the negative
    // value. It serves below as the westernmost centre and as the left end of a moved rectangle.
    constexpr std::int32_t turn = std::numeric_limits<std::int32_t>::min();
    const struct {
        std::int32_t mode;
        Rect rect;
        std::int32_t centerX;
        Rect wrapped;
    } cases[] = {
        // Just west of the meridian seen from just east of it: a turn east.
        {0, Rect(-east, 0, -east + 100, 10), east - 50, Rect(east, 0, east + 100, 10)},
        // And back the other way.
        {kProjectionGlobe, Rect(east - 100, 0, east, 10), -east + 50, Rect(-east - 100, 0, -east, 10)},
        // Half a turn away or less stays.
        {0, Rect(-100, 0, 100, 10), east, Rect(-100, 0, 100, 10)},
        {0, Rect(-east, 0, -east, 10), 0, Rect(-east, 0, -east, 10)},
        // Mercator does not wrap.
        {kProjectionMercator, Rect(-east, 0, -east + 100, 10), east - 50, Rect(-east, 0, -east + 100, 10)},
        // Ends pushed past the 32-bit range stop there.
        {0, Rect(-east, 0, east - 1, 10), std::numeric_limits<std::int32_t>::max(),
         Rect(east, 0, std::numeric_limits<std::int32_t>::max(), 10)},
        {0, Rect(0, 0, east, 10), turn, Rect(turn, 0, -east, 10)},
    };
    // In the first case the middle lies 2^31 - 100 units from the centre and, after the move, 100.
    // In the two cases that stay, the middle is exactly 2^30 away on either side, and a tie must
    // not move the rectangle.
    for (const auto& c : cases) {
        testing::FlatViewport view;
        view.projection = c.mode;
        const Rect got = view.wrapRectLongitude(c.rect, c.centerX);
        EXPECT_EQ(got, c.wrapped) << c.rect.x0 << ".." << c.rect.x1 << " near " << c.centerX;
    }
    // A null rectangle covers nothing, so it must come back null instead of being moved to a real
    // place.
    testing::FlatViewport view;
    EXPECT_TRUE(view.wrapRectLongitude(Rect(), east).isNull());
}

TEST(MapViewportSeam, ScaleRatioCarriesHalfPiInGlobeViewsAndGivesTheFactor) {
    const struct {
        std::int32_t numerator;
        std::int32_t denominator;
        bool globe;
        std::int32_t storedDenominator;
        std::int32_t factor;
    } cases[] = {
        // 1,000 x 2^15 map units a pixel: k = 1000.
        {1, 1000 << 15, false, 1000 << 15, 1000},
        // floor(2^25 x pi/2) = 52707178; / 3 >> 15 = 536.
        {3, 1 << 25, true, 52707178, 536},
        // Finer than 2^15 units a pixel: k = 0, and the globe is skipped.
        {4, 0x1FFFF, false, 0x1FFFF, 0},
        {0, 1000, false, 1000, 0},
        // Beyond 32 bits the largest denominator stays.
        {1, std::numeric_limits<std::int32_t>::max(), true, std::numeric_limits<std::int32_t>::max(), 65535},
    };
    // The numerator must come back as given, since the pi/2 goes into the denominator alone. In
    // the third case 0x1FFFF / 4 is 32767, one short of 2^15, so the shift leaves 0.
    for (const auto& c : cases) {
        GlobeViewValues v;
        v.setScaleRatio(c.numerator, c.denominator, c.globe);
        EXPECT_EQ(v.scaleNumerator, c.numerator);
        EXPECT_EQ(v.scaleDenominator, c.storedDenominator) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(v.globeFactor, c.factor) << c.numerator << "/" << c.denominator;
    }
}

TEST(MapViewportSeam, RotationKeepsWholeDegreesWithRoundedQ10CosineAndSine) {
    const struct {
        std::int32_t degrees;
        std::int32_t stored;
        std::int32_t cosine;
        std::int32_t sine;
    } cases[] = {
        {0, 0, 1024, 0},       {90, 90, 0, 1024},     {180, 180, -1024, 0}, {270, 270, 0, -1024},
        {-90, 270, 0, -1024},  {450, 90, 0, 1024},    {30, 30, 887, 512},   {45, 45, 724, 724},
        {135, 135, -724, 724}, {359, 359, 1024, -18},
    };
    // Negative results show that the rounding is a floor: the sine of 359 degrees is about -17.87,
    // plus 0.5 is -17.37, and its floor is -18 where truncation would give -17. For -90 the C++
    // remainder is negative too, so a turn has to be added to reach 270.
    for (const auto& c : cases) {
        GlobeViewValues v;
        v.setRotation(c.degrees);
        EXPECT_EQ(v.rotationDegrees, c.stored) << c.degrees;
        EXPECT_EQ(v.rotationCos, c.cosine) << c.degrees;
        EXPECT_EQ(v.rotationSin, c.sine) << c.degrees;
    }
}

}  // namespace
}  // namespace graphics

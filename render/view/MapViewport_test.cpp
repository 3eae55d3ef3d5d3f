/*
 * Pins the numeric behaviour of the map viewport: which scale ratio, tilt, anchor, rotation and
 * projection it settles on for given requests. A request such as a scale, tilt or centre goes in
 * through a setter, and the tests read back the derived public fields, which depend on each other:
 * the scale level limits the tilt, moves the anchor and, in one projection mode, switches the flat
 * map to a globe. Expected values are integers in fixed-point map units, where 0x40000000 stands
 * for 180 degrees. The projection mode, tick source and main viewport are shared process state, so
 * tests change them through scope objects or put them back by hand.
 */
#include "render/view/MapViewport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "base/system/Clock.h"
#include "base/system/Geo.h"
#include "render/testing/ViewFixtures.h"
#include "settings/MapViewFacts.h"

namespace render {

namespace {

using testing::calibratedView;
using testing::FixedUnits;
using testing::kScreen;
using testing::ProjectionScope;
using testing::RecordedScene;

// GoogleTest builds a new fixture for each test, so the scene and units start afresh, unlike the
// global projection mode and the main viewport.
class ViewState : public ::testing::Test {
protected:
    RecordedScene scene;
    // System 0 is metric. The other columns used here are 1 for nautical and 2 for statute.
    FixedUnits metric{0};
};

TEST_F(ViewState, FreshViewSitsAtTheMiddleLevelOfItsTable) {
    const MapViewport view;
    // The default table has rows 0 to 28, so 14 is the middle one; the 22-row Mercator table below
    // starts at 11.
    EXPECT_EQ(view.level, 14u);
    EXPECT_EQ(view.scale, 14.0f);
    EXPECT_EQ(view.ratioNum, 50);
    // Row 14 holds 1607597 for metric, and ratios are stored divided by 8 with the fraction
    // dropped: 1607597 / 8 = 200949.
    EXPECT_EQ(view.ratioDen, 200949);
    EXPECT_EQ(view.lengthDen, 200949);
    EXPECT_EQ(view.levelDen, 200949);
    // With these numbers 200949 / 50 is 4018, and shifting that right by 15 leaves 0: the high
    // part is empty at this level.
    EXPECT_EQ(view.unitsPerPixelHi, (200949 / 50) >> 15);
    EXPECT_EQ(view.tiltInUse, 90);
    EXPECT_EQ(view.anchor, (Point{0, 0}));
    EXPECT_EQ(view.anchorOverrideX, -1);
    EXPECT_EQ(view.perspectivePercent, 100);

    // Stays in force to the end of the test, so only views constructed after this line start from
    // the Mercator table.
    const ProjectionScope mercator(ProjectionMode::kMercator);
    const MapViewport mercatorView;
    EXPECT_EQ(mercatorView.level, 11u);
    EXPECT_EQ(mercatorView.ratioNum, 50);
    EXPECT_EQ(mercatorView.ratioDen, 3276800 / 8);
}

// The ratio is pixels over map units. At level 3 the nautical row gives 40000 / 1306655, so forty
// pixels cover about 1306 units, which is 24.4 m along the equator, or the 80 ft its label shows.
// Each system has its own column so that its labels come out as round distances.
TEST_F(ViewState, DenominatorsAreTheMapUnitsOfFortyPixels) {
    // {metric, nautical, statute} of every row of the default table.
    const std::int32_t expected[29][3] = {
        {267932, 326663, 326663},       {428692, 489995, 489995},        {643039, 816659, 816659},
        {1071731, 1306655, 1306655},    {1607597, 1959983, 1959983},     {2679329, 3266639, 3266639},
        {4286927, 4899958, 4899958},    {643039, 816659, 816659},        {1071731, 1306655, 1306655},
        {1607597, 1984847, 1724738},    {2679329, 2977271, 2587107},     {4286927, 4962119, 4311845},
        {643039, 694696, 603658},       {1071731, 992423, 862369},       {1607597, 1488635, 1293553},
        {2679329, 2481059, 2155922},    {4286927, 3969695, 3449476},     {643039, 694696, 603658},
        {1071731, 992423, 862369},      {1607597, 1488635, 1293553},     {2679329, 2481059, 2155922},
        {4286927, 3969695, 3449476},    {6430391, 6946966, 6036583},     {10717319, 9924238, 8623691},
        {16075978, 14886356, 12935536}, {26793296, 24810594, 21559226},  {42869276, 39696952, 34494764},
        {64303912, 69469664, 60365836}, {107173184, 99242376, 86236904},
    };
    const ScaleLevel* table = MapViewport::defaultScaleTable();
    for (int row = 0; row < 29; ++row) {
        for (int system = 0; system < 3; ++system) {
            EXPECT_EQ(table[row].denominators[system], expected[row][system])
                << "row " << row << " system " << system;
        }
    }
}

// One distance per row means the map does not change size with the unit system; the cost is labels
// that are not round outside metric, as the scale label test shows.
TEST_F(ViewState, MercatorDenominatorsAreOneDistanceForEverySystem) {
    const std::int32_t expected[22] = {
        159999,   319999,   639999,   1279999,  2559999,   5119999,   1023999, 2047999,
        4095999,  819200,   1638400,  3276800,  655359,    1310719,   2621439, 5242879,
        10485759, 20971518, 41943036, 83886072, 167772144, 335544288,
    };
    const ScaleLevel* table = MapViewport::mercatorScaleTable();
    for (int row = 0; row < 22; ++row) {
        for (int system = 0; system < 3; ++system)
            EXPECT_EQ(table[row].denominators[system], expected[row])
                << "row " << row << " system " << system;
    }
}

TEST_F(ViewState, LevelRatioClampsTheLevelAndKeepsAnUnknownSystemsDenominator) {
    std::uint32_t level = 40;
    std::int32_t num = 0;
    std::int32_t den = 0;
    // Level is an in-out argument: 40 is past the last row and is written back as 28. The final
    // argument is the density, which multiplies the row's numerator: 40 / 8 = 5, times 2 is 10.
    MapViewport::levelRatio(level, num, den, 0, 2);
    EXPECT_EQ(level, 28u);
    EXPECT_EQ(num, 2 * 40 / 8);
    EXPECT_EQ(den, 107173184 / 8);

    level = 3;
    den = 800;
    // System 7 has no column, so the caller's denominator of 800 is kept, yet it still goes
    // through the division by 8 and becomes 100. Callers must therefore set it before the call.
    MapViewport::levelRatio(level, num, den, 7, 1);
    EXPECT_EQ(num, 5000);
    EXPECT_EQ(den, 100);
}

TEST_F(ViewState, ZoomBytesReadTwoRowsOnAndTheSearchNeverMatchesRowZero) {
    struct Case {
        std::int32_t level;
        std::int32_t zoom;
    };
    for (const Case& c : {Case{-5, 29}, Case{-2, 29}, Case{0, 27}, Case{1, 27}, Case{12, 19}, Case{26, 11},
                          Case{27, 11}, Case{100, 11}}) {
        // The row read is level + 2, held within the table: level 0 reads row 2, while -2 and -5
        // both read row 0, and 27 and 100 both read row 28.
        EXPECT_EQ(MapViewport::levelZoom(c.level), c.zoom) << c.level;
    }
    struct Search {
        std::int32_t zoom;
        std::int32_t level;
    };
    // 29 is only row 0's: no match, and not below the last row's 11.
    for (const Search& s : {Search{29, 0}, Search{27, 1}, Search{25, 4}, Search{11, 26}, Search{10, 28},
                            Search{40, 0}, Search{28, 0}}) {
        // The two functions are not exact inverses. Levels 0 and 1 both give zoom 27, and the
        // search returns 1. A zoom with no matching row gives 0, except one below the last row's,
        // which gives 28.
        EXPECT_EQ(MapViewport::levelOfZoom(s.zoom), s.level) << s.zoom;
    }
}

TEST_F(ViewState, AnchorGlidesToTheScreenCentreBetweenLevelsFourteenAndFifteen) {
    MapViewport view;
    // The second argument is the anchor mode. Mode 2 puts the anchor at 204, below the centre row
    // 136, while the scale is at 14 or finer.
    view.setScreenRect(kScreen, 2);
    EXPECT_EQ(view.centerAnchorX, 240);
    EXPECT_EQ(view.centerAnchorY, 136);
    EXPECT_EQ(view.modeAnchorY, 204);
    struct Case {
        float scale;
        Point anchor;
    };
    // From 14 to 15 the anchor row moves linearly: at 14.5 it is half way from 204 to 136, which
    // is 170. Going from 16 back to 15 shows that the result depends on the scale alone and not on
    // the previous one.
    for (const Case& c : {Case{3.0f, {240, 204}}, Case{14.0f, {240, 204}}, Case{14.5f, {240, 170}},
                          Case{16.0f, {240, 136}}, Case{15.0f, {240, 136}}}) {
        view.setScale(kScreen, metric, nullptr, c.scale);
        EXPECT_EQ(view.anchor, c.anchor) << c.scale;
    }

    // The override moves x in anchor modes 1 and 2 only, from the next
    // setScreenRect on.
    view.setScale(kScreen, metric, nullptr, 3.0f);
    view.setAnchorOverride(100);
    EXPECT_EQ(view.anchor.x, 240);
    view.setScreenRect(kScreen, 1);
    EXPECT_EQ(view.anchor, (Point{100, 136}));
    view.setScreenRect(kScreen, 0);
    EXPECT_EQ(view.anchor, (Point{240, 136}));
    view.clearAnchorOverride();
    view.setScreenRect(kScreen, 2);
    EXPECT_EQ(view.anchor, (Point{240, 204}));
}

// Keeps notifications in order, so tests can check how often a setter reports as well as what it
// reports.
class RecordingListener : public MapViewportListener {
public:
    void scaleChanged(std::int32_t level) override { levels.push_back(level); }
    void centerChanged(std::int32_t x, std::int32_t y) override { centers.push_back(Point{x, y}); }
    std::vector<std::int32_t> levels;
    std::vector<Point> centers;
};

TEST_F(ViewState, SetScaleRoundsUpAndMovesTheRatioTowardTheFinerLevel) {
    MapViewport view;
    RecordingListener listener;
    view.setScale(kScreen, metric, &listener, 3.0f);
    EXPECT_EQ(view.level, 3u);
    EXPECT_EQ(view.ratioNum, 5000);
    EXPECT_EQ(view.ratioDen, 133966);

    // Row 2 at row 3's numerator: 80379; half way from 133966 is 107172.
    view.setScale(kScreen, metric, &listener, 2.5f);
    // 2.5 rounds up to level 3. levelDen keeps the whole level's denominator, while ratioDen and
    // lengthDen hold the interpolated one.
    EXPECT_EQ(view.level, 3u);
    EXPECT_EQ(view.levelDen, 133966);
    // The gap 133966 - 80379 is 53587; half of it, 26793.5, is rounded to 26794 before it is
    // subtracted.
    EXPECT_EQ(view.ratioDen, 133966 - 26794);
    EXPECT_EQ(view.lengthDen, view.ratioDen);
    // Moves the scale up to the level already chosen, 2.5 to 3, which drops the interpolation from
    // the denominators.
    view.snapToLevel();
    EXPECT_EQ(view.scale, 3.0f);
    EXPECT_EQ(view.lengthDen, 133966);

    // Beyond the table: the last row's ratio, the level kept as asked.
    view.setScale(kScreen, metric, &listener, 30.0f);
    EXPECT_EQ(view.level, 30u);
    EXPECT_EQ(view.ratioNum, 5);
    // The second 3 shows that the listener is told on every one of these calls, even when the
    // level has not changed.
    EXPECT_EQ(listener.levels, (std::vector<std::int32_t>{3, 3, 30}));
    EXPECT_FALSE(view.canZoomOut());

    // Density multiplies the numerator and clamps the level.
    view.setDensity(2, kScreen, metric);
    EXPECT_EQ(view.level, 28u);
    EXPECT_EQ(view.ratioNum, 10);
    // The bar is forty pixels at density 1, so it doubles along with the numerator.
    EXPECT_EQ(view.scaleBarLength(), 80);
}

TEST_F(ViewState, TheGlobeCarriesPiInItsRatioButNotInItsLengths) {
    MapViewport view;
    view.setScale(kScreen, metric, nullptr, 22.0f);
    ASSERT_TRUE(view.isGlobe());
    EXPECT_EQ(view.lengthDen, 6430391 / 8);
    // The denominator is divided by 8 and truncated first, 6430391 / 8 = 803798, and only then
    // multiplied by pi and rounded, giving 2525206. Code that measures distances must use
    // lengthDen, which stays at 803798.
    EXPECT_EQ(view.ratioDen, static_cast<std::int32_t>(static_cast<double>(803798.0f * 3.14159265f) + 0.5));
    view.setScale(kScreen, metric, nullptr, 20.0f);
    EXPECT_FALSE(view.isGlobe());
    EXPECT_EQ(view.ratioDen, 2679329 / 8);
}

TEST_F(ViewState, CentreLatitudeIsClampedOnlyInTheFlatMap) {
    // This is the latitude at which the square Web Mercator map ends; its projected y grows
    // without bound towards the poles.
    EXPECT_EQ(kFlatLatitudeLimit, os::geo::degreesToUnits(85.0511287798066));
    MapViewport view;
    RecordingListener listener;
    view.setScale(kScreen, metric, nullptr, 20.0f);
    view.setCenter(&listener, testing::degrees(10, 89));
    // 85.0511 / 180 of 0x40000000 is 507349745. The listener below receives this clamped value,
    // not the 89 degrees asked for.
    EXPECT_EQ(view.center.y, 507349745);
    ASSERT_EQ(listener.centers.size(), 1u);
    EXPECT_EQ(listener.centers[0], view.center);

    // Level 21 is where the default projection turns into a globe, which can show the poles, so
    // the latitude passes unchanged.
    view.setScale(kScreen, metric, nullptr, 21.0f);
    view.setCenter(&listener, testing::degrees(10, 89));
    EXPECT_EQ(view.center.y, os::geo::degreesToUnits(89));

    // Beyond 180 degrees the centre comes round the other side.
    view.setCenter(nullptr, Point{0x40000000 + 1000, 0});
    // A full turn is 0x80000000 units, so 1000 units past 180 degrees becomes 1000 units past
    // -180. The globe's sine is taken from the wrapped longitude, so wrapping has to come first.
    EXPECT_EQ(view.center.x, -0x40000000 + 1000);
    EXPECT_EQ(view.globeSin, os::fixedSin(-view.center.x));
}

TEST_F(ViewState, ProjectionWordDecidesGlobeAndLatitudeClamp) {
    struct Case {
        std::int32_t mode;
        float scale;
        bool globe;
        bool clamps;
    };
    // Mode 7 draws flat but, like Mercator and the globe, keeps the latitude.
    for (const Case& c : {Case{0, 25, false, true}, Case{2, 5, false, false}, Case{3, 2, true, false},
                          Case{4, 20, false, true}, Case{4, 21, true, false}, Case{7, 5, false, false}}) {
        const ProjectionScope projection(c.mode);
        MapViewport view;
        view.setScale(kScreen, metric, nullptr, c.scale);
        // The scale has to be set before the centre, since it decides in mode 4 whether the
        // latitude is clamped.
        view.setCenter(nullptr, testing::degrees(10, 88));
        EXPECT_EQ(view.isGlobe(), c.globe) << c.mode << " at " << c.scale;
        EXPECT_EQ(view.isFlatProjection(), c.clamps) << c.mode << " at " << c.scale;
        EXPECT_EQ(view.center.y == os::geo::degreesToUnits(88), !c.clamps) << c.mode << " at " << c.scale;
        EXPECT_EQ(view.isPlainTopDown(), !c.globe);
        EXPECT_EQ(view.projectionMode(), c.mode);
    }
}

TEST_F(ViewState, MercatorClampsLongitudeAndProjectsTheCentre) {
    const ProjectionScope mercator(ProjectionMode::kMercator);
    EXPECT_EQ(settings::projectionMode(), settings::ProjectionMode::Mercator);
    EXPECT_EQ(MapViewport::maxScaleLevel(), 21u);
    MapViewport view;
    view.setCenter(nullptr, Point{0x40000000, testing::degrees(0, 60).y});
    // Exactly 180 degrees stays at the right edge and is not wrapped to the left one.
    EXPECT_EQ(view.center.x, 0x40000000);
    // The cosine of 60 degrees is 0.5, which is 0x8000 with 16 fraction bits.
    EXPECT_EQ(view.latCos, 0x8000);
    EXPECT_EQ(view.projectedCenter.y, MapViewport::mercatorY(view.center.y));
}

TEST_F(ViewState, TiltedViewOfTheCalibratedScreen) {
    MapViewport view = calibratedView();
    view.setTilt(kScreen, 25);
    EXPECT_EQ(view.tiltInUse, 25);
    EXPECT_EQ(view.horizonPx, 139);
    EXPECT_EQ(view.cameraDistPx, 329);
    EXPECT_EQ(view.farRow, 111);
    EXPECT_EQ(view.skyRow, 129);
    EXPECT_EQ(view.fitTopRow, 143);
    EXPECT_EQ(view.row18, 168);
    EXPECT_EQ(view.skyLine(), 129);
    // Q10 at the end.
    EXPECT_NEAR(view.tiltCos, 928, 1);
    EXPECT_NEAR(view.tiltSin, 433, 1);
    EXPECT_GT(view.farLimit, 0);
    EXPECT_NE(graphics::GLSceneContext::current(), nullptr);

    view.setScale(kScreen, metric, nullptr, 10.0f);
    // At level 10 the view is forced to look straight down, so there is no sky to draw and the sky
    // line is 0. Only tiltInUse changes; the tilt asked for is remembered separately.
    EXPECT_EQ(view.tiltInUse, 90);
    EXPECT_EQ(view.skyLine(), 0);
    // Zooming back in brings the asked tilt back.
    view.setScale(kScreen, metric, nullptr, 3.0f);
    EXPECT_EQ(view.tiltInUse, 25);
}

TEST_F(ViewState, CoarseLevelsRaiseTheTilt) {
    struct Case {
        float scale;
        std::int32_t tilt;
    };
    // The asked 25 is raised to the lowest tilt the level permits. Fractional scales interpolate:
    // 8.5 lies half way between 50 and 65, and 57.5 is rounded to 58.
    for (const Case& c : {Case{3, 25}, Case{4, 25}, Case{5, 28}, Case{6, 33}, Case{7, 38}, Case{8, 50},
                          Case{9, 65}, Case{10, 90}, Case{8.5f, 58}}) {
        MapViewport view = calibratedView();
        view.setScale(kScreen, metric, nullptr, c.scale);
        view.setTilt(kScreen, 25);
        EXPECT_EQ(view.tiltInUse, c.tilt) << c.scale;
    }
    // Level 9 is the last one in the cases above that still permits a tilt other than 90.
    EXPECT_EQ(MapViewport::rotationLimitLevel(), 9u);
}

TEST_F(ViewState, TiltRowsTakeTheNearerRowAndTiesTheSteeperOne) {
    struct Case {
        std::int32_t tilt;
        std::uint32_t level;
        std::int32_t row;
    };
    // 30 lies between 33 and 28: 2 from 28, 3 from 33: row 5; 44 is 6 from
    // both 38 and 50: the steeper row 2.
    for (const Case& c : {Case{95, 0, 0}, Case{90, 28, 0}, Case{20, 0, 10}, Case{25, 0, 10}, Case{30, 0, 5},
                          Case{44, 0, 2}, Case{65, 0, 1}, Case{25, 3, 7}, Case{25, 28, 0}, Case{70, 9, 1}}) {
        // The level also limits the row, to 10 - level but not below 0: a tilt of 25 reaches row
        // 10 at level 0, only row 7 at level 3, and row 0 at level 28.
        EXPECT_EQ(MapViewport::tiltRowFor(c.tilt, c.level), c.row) << c.tilt << " at " << c.level;
    }
    // A negative fraction blends towards the finer level: half way from level 9's 65 to level 8's
    // 50 is 57.5. In the next line a quarter of the way from 50 to 65 is 53.75.
    EXPECT_FLOAT_EQ(MapViewport::interpolatedTilt(25, 9, -0.5f), 57.5f);
    EXPECT_FLOAT_EQ(MapViewport::interpolatedTilt(25, 8, 0.25f), 53.75f);
}

TEST_F(ViewState, TiltRequestsOutsideTheRangeAreIgnored) {
    MapViewport view = calibratedView();
    view.setTilt(kScreen, 40);
    ASSERT_EQ(view.tiltInUse, 40);
    for (std::int32_t t : {95, 5, -3, 9}) {
        view.setTilt(kScreen, t);
        // Neither the asked nor the used tilt may change, since a rejected request that was
        // remembered would surface at the next scale change.
        EXPECT_EQ(view.tiltAsked, 40) << t;
        EXPECT_EQ(view.tiltInUse, 40) << t;
    }
    view.setTilt(kScreen, 90);
    EXPECT_EQ(view.tiltInUse, 90);
    // Looking straight down does not overwrite the last tilted angle, which is what set3D goes
    // back to.
    EXPECT_EQ(view.last3DTilt, 40);
    view.set3D(kScreen, true);
    EXPECT_EQ(view.tiltInUse, 40);

    // A fresh view goes to 25 when switched to 3D.
    MapViewport fresh = calibratedView();
    fresh.set3D(kScreen, true);
    EXPECT_EQ(fresh.tiltInUse, 25);
    EXPECT_TRUE(fresh.canRaiseTilt());
    // 25 is the lowest tilt at this scale, so only raising is possible.
    EXPECT_FALSE(fresh.canLowerTilt());
}

TEST_F(ViewState, PerspectivePercentIsClampedAndKeepsTheAngle) {
    MapViewport view = calibratedView();
    view.setTilt(kScreen, 25);
    view.setPerspectivePercent(150, kScreen);
    EXPECT_EQ(view.perspectivePercent, 100);
    view.setPerspectivePercent(-20, kScreen);
    // The percentage is held in 0 to 100. Even at 0 the perspective angle and the sky row keep the
    // values of the tilt.
    EXPECT_EQ(view.perspectivePercent, 0);
    EXPECT_FLOAT_EQ(view.perspectiveAngle, 10.9f);
    EXPECT_EQ(view.skyRow, 129);
    view.resetPerspectivePercent(kScreen);
    EXPECT_EQ(view.perspectivePercent, 100);
}

TEST_F(ViewState, RotationIsStoredInOneTurnWithItsQ10Terms) {
    MapViewport view;
    struct Case {
        std::int32_t set;
        std::int32_t stored;
        std::int32_t cos;
        std::int32_t sin;
    };
    // The stored angle is in 0 to 359, so -90 becomes 270 and 900 becomes 180. The terms are
    // scaled by 1024: cosine of 30 degrees is 886.8, rounded to 887.
    for (const Case& c : {Case{0, 0, 1024, 0}, Case{90, 90, 0, 1024}, Case{-90, 270, 0, -1024},
                          Case{720 + 180, 180, -1024, 0}, Case{30, 30, 887, 512}}) {
        view.setRotation(c.set);
        EXPECT_EQ(view.rotation, c.stored) << c.set;
        EXPECT_EQ(view.rotationCos, c.cos) << c.set;
        EXPECT_EQ(view.rotationSin, c.sin) << c.set;
    }
    // The delta is the shorter signed way round: from 350 to 10 it is +20, not -340. Exactly half
    // a turn comes out as +180, and angles outside one turn are reduced first, so -10 to 370 is
    // also 20.
    EXPECT_EQ(MapViewport::rotationDelta(350, 10), 20);
    EXPECT_EQ(MapViewport::rotationDelta(10, 350), -20);
    EXPECT_EQ(MapViewport::rotationDelta(0, 180), 180);
    EXPECT_EQ(MapViewport::rotationDelta(-10, 370), 20);
}

TEST_F(ViewState, ScaleLabelsInEachUnitSystem) {
    struct Case {
        std::uint32_t level;
        std::int32_t system;
        bool noSpace;
        std::u16string text;
    };
    for (const Case& c :
         {Case{12, 0, false, u"1.2 km"}, Case{13, 2, false, u"1 mi"}, Case{3, 1, false, u"80 ft"},
          Case{3, 1, true, u"80ft"}, Case{11, 0, false, u"800 m"}, Case{9, 1, false, u"0.2 nm"},
          Case{8, 2, false, u"800 ft"}, Case{14, 2, false, u"1.5 mi"}, Case{3, 5, false, u""},
          Case{29, 0, false, u""}}) {
        char16_t buffer[64];
        MapViewport::scaleLabel(c.level, FixedUnits(c.system), buffer, c.noSpace);
        EXPECT_EQ(std::u16string(buffer), c.text) << c.level << " " << c.system;
    }
    const ProjectionScope mercator(ProjectionMode::kMercator);
    char16_t buffer[64];
    MapViewport::scaleLabel(9, FixedUnits(0), buffer, false);
    EXPECT_EQ(std::u16string(buffer), u"1.5 km");
    MapViewport::scaleLabel(9, FixedUnits(2), buffer, false);
    // The same distance as the 1.5 km above: 5015.5 ft is about 1529 m.
    EXPECT_EQ(std::u16string(buffer), u"5015.5 ft");
}

TEST_F(ViewState, DiffersComparesCentreScaleAndRotationOnly) {
    MapViewport a = calibratedView();
    MapViewport b = a;
    EXPECT_FALSE(a.differs(b));
    b.setTilt(kScreen, 30);
    b.anchor.x += 5;
    // Tilt and anchor do not count as a difference, so a change in them alone will not keep an
    // animation loop that tests differs() running.
    EXPECT_FALSE(a.differs(b));
    b.setRotation(360);
    EXPECT_FALSE(a.differs(b));
    b.setRotation(1);
    EXPECT_TRUE(a.differs(b));
    EXPECT_TRUE(a.rotationDiffers(1));
    MapViewport c = a;
    c.setScale(kScreen, metric, nullptr, 3.001f);
    EXPECT_TRUE(a.differs(c));
    // The destination comes first: c takes over the state of a.
    MapViewport::assign(c, a);
    EXPECT_FALSE(a.differs(c));
}

// Installs a hand-driven clock for its lifetime and puts the previous source back, so animation
// steps do not depend on real time.
class TickScope {
public:
    TickScope() : previous_(os::setTickSource(&clock)) {}
    ~TickScope() { os::setTickSource(previous_); }
    // Must stay declared before previous_: members are initialised in declaration order, and
    // previous_'s initialiser passes the clock's address on. The start of 1000 is distinct from
    // the 0 that marks a finished rotation.
    os::ManualTickSource clock{1000};

private:
    os::TickSource* previous_;
};

TEST_F(ViewState, AnimationTurnsAtASpeedChosenByTheTurnLeft) {
    struct Case {
        std::int32_t target;
        std::int32_t afterOneSecond;
    };
    // With 90 degrees left the turn runs at 45 a second. Short turns stop at the target instead of
    // overshooting, and -90 is reached backwards through 315.
    for (const Case& c : {Case{90, 45}, Case{2, 2}, Case{-90, 315}, Case{40, 40}}) {
        TickScope ticks;
        MapViewport view = calibratedView();
        MapViewport target = view;
        target.setRotation(c.target);
        // The first call only records the start time; the view starts to turn at the next call,
        // once time has passed.
        view.animateTowards(target, kScreen, metric, true);
        EXPECT_EQ(view.rotation, 0) << c.target;
        ticks.clock.advance(1000);
        view.animateTowards(target, kScreen, metric, true);
        EXPECT_EQ(view.rotation, c.afterOneSecond) << c.target;
    }
    // Two degrees at three degrees a second: one degree after a third.
    TickScope ticks;
    MapViewport view = calibratedView();
    MapViewport target = view;
    target.setRotation(2);
    view.animateTowards(target, kScreen, metric, true);
    ticks.clock.advance(333);
    view.animateTowards(target, kScreen, metric, true);
    // 333 ms at three degrees a second is 0.999, which is rounded to 1.
    EXPECT_EQ(view.rotation, 1);
    ticks.clock.advance(1000);
    view.animateTowards(target, kScreen, metric, true);
    EXPECT_EQ(view.rotation, 2);
    EXPECT_EQ(view.rotationAnimStart, 0u);
}

TEST_F(ViewState, AnimationEasesTheScaleAndSnapsWhenClose) {
    TickScope ticks;
    MapViewport view = calibratedView();
    MapViewport target = view;
    target.setScale(kScreen, metric, nullptr, 5.0f);
    target.holderFlag = 1;
    target.setCenter(nullptr, testing::degrees(37.7, 55.8));

    view.animateTowards(target, kScreen, metric, true);
    // The centre and holderFlag are copied at the first step; only the scale and rotation are
    // spread over time.
    EXPECT_EQ(view.center, target.center);
    EXPECT_EQ(view.holderFlag, 1);
    EXPECT_EQ(view.scale, 3.0f);
    EXPECT_EQ(view.scaleAnimStart, 1000u);
    // 0.25 s at up to two levels a second, eased: r = 1 - 0.05^4.
    ticks.clock.advance(250);
    view.animateTowards(target, kScreen, metric, true);
    // 3 + 2 * 0.25 * r is 3.5 less about 0.000003, well within the tolerance.
    EXPECT_NEAR(view.scale, 3.5f, 1e-4);
    // The start time moves to the current tick, so the next step measures only the time since this
    // one.
    EXPECT_EQ(view.scaleAnimStart, 1250u);
    // The limit of 20 steps makes a scale that never settles fail the check below instead of
    // hanging the test.
    for (int i = 0; i < 20 && view.differs(target); ++i) {
        ticks.clock.advance(100);
        view.animateTowards(target, kScreen, metric, true);
    }
    EXPECT_FALSE(view.differs(target));

    // Without animation the target scale is taken at once.
    MapViewport jump = calibratedView();
    jump.animateTowards(target, kScreen, metric, false);
    EXPECT_EQ(jump.scale, 5.0f);
}

TEST_F(ViewState, MainViewIsMadeBeforeMainAndCopiedWhole) {
    MapViewport& main = MapViewport::main();
    EXPECT_EQ(ProjectionMode::value(), ProjectionMode::kGlobeZoomedOut);
    EXPECT_GT(main.ratioNum, 0);
    // The main view is shared by the whole process, so its state is saved here and assigned back
    // at the end.
    const MapViewport saved = main;
    main.setCenter(nullptr, Point{1234, 5678});
    RecordingListener listener;
    // setCenter had no listener, so the single recorded centre can only come from this call.
    MapViewport::notifyMainCenter(&listener);
    ASSERT_EQ(listener.centers.size(), 1u);
    EXPECT_EQ(listener.centers[0], (Point{1234, 5678}));
    MapViewport::assign(main, saved);
}

TEST_F(ViewState, LevelPredicatesFollowTheProjection) {
    EXPECT_TRUE(MapViewport::isFarLevel(19));
    EXPECT_FALSE(MapViewport::isFarLevel(18));
    EXPECT_TRUE(MapViewport::isCoarseLevel(7));
    EXPECT_TRUE(MapViewport::isLevelBelow2(1));
    EXPECT_EQ(MapViewport::anchorShiftLevel(), 14u);
    const ProjectionScope mercator(ProjectionMode::kMercator);
    // The limits move with the projection, whatever the number in a name says: level 8 counts as
    // above 9 here, and level 1 no longer as below 2.
    EXPECT_TRUE(MapViewport::isFarLevel(14));
    EXPECT_TRUE(MapViewport::isLevelAbove9(8));
    EXPECT_FALSE(MapViewport::isLevelBelow2(1));
    EXPECT_TRUE(MapViewport::isDetailLevel(1));
    // Under Mercator the shift level equals the table's last level; in the default projection it
    // is 14, where the anchor starts to glide.
    EXPECT_EQ(MapViewport::anchorShiftLevel(), 21u);
    EXPECT_EQ(settings::maxScaleLevel(), 21u);
}

}  // namespace

}  // namespace render

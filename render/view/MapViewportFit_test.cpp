#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

using os::geo::degreesToUnits;

class RecordingListener final : public MapViewportListener {
public:
    void scaleChanged(std::int32_t level) override { levels.push_back(level); }
    void centerChanged(std::int32_t x, std::int32_t y) override { centers.push_back(Point{x, y}); }
    std::vector<std::int32_t> levels;
    std::vector<Point> centers;
};

// Restores the process-wide projection word.
class ProjectionGuard {
public:
    explicit ProjectionGuard(std::int32_t mode) : saved_(ProjectionMode::value()) {
        ProjectionMode::set(mode);
    }
    ~ProjectionGuard() { ProjectionMode::set(saved_); }

private:
    std::int32_t saved_;
};

const Point kSize{480, 272};
const Point kMoscow{degreesToUnits(37.6), degreesToUnits(55.75)};
const Point kEquator{degreesToUnits(37.6), 0};

// The views are checked against the numbers of the calibrated 480 x 272
// screen: at scale 3.0 (metric, density 1) a pixel is 133966 / 5000 units.
class ViewFitTest : public ::testing::Test {
protected:
    // anchorMode 2 puts the anchor at (240, 204), 0 at the screen center.
    MapViewport makeView(std::int32_t anchorMode, const Point& center, float scale = 3.0f) {
        MapViewport view;
        view.setScreenRect(kSize, anchorMode);
        view.setScale(kSize, units_, nullptr, scale);
        view.setCenter(nullptr, center);
        return view;
    }
    MapViewport tilted(std::int32_t anchorMode, const Point& center) {
        MapViewport view = makeView(anchorMode, center);
        view.setTilt(kSize, 25);
        return view;
    }

    testing::RecordedScene scene_;
    testing::FixedUnits units_;
};

// --- Panning ---------------------------------------------------------------------------

TEST_F(ViewFitTest, PanningBringsThePointUnderTheFirstFingerUnderTheSecond) {
    struct Case {
        const char* name;
        std::int32_t rotation;
        bool tilt;
        Point from;
        Point to;
    };
    const Case cases[] = {
        {"top-down", 0, false, {240, 204}, {240, 241}},
        {"top-down, diagonal", 0, false, {100, 50}, {300, 250}},
        {"rotated", 30, false, {100, 50}, {300, 250}},
        {"tilted", 0, true, {200, 240}, {260, 180}},
        {"tilted and rotated", 200, true, {200, 240}, {260, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapViewport view = c.tilt ? tilted(2, kMoscow) : makeView(2, kMoscow);
        view.setRotation(c.rotation);
        Point grabbed;
        view.screenToMap(c.from.x, c.from.y, grabbed);
        RecordingListener listener;
        view.panByScreenDelta(&listener, c.from, c.to);
        Point under;
        view.screenToMap(c.to.x, c.to.y, under);
        // Within a pixel's worth of ground (27 units, 48 east-west here).
        EXPECT_NEAR(under.x, grabbed.x, 60);
        EXPECT_NEAR(under.y, grabbed.y, 30);
        ASSERT_EQ(listener.centers.size(), 1u);
        EXPECT_EQ(listener.centers[0], view.center);
        EXPECT_EQ(view.projectedCenter,
                  (Point{static_cast<std::int32_t>(std::int64_t{view.center.x} * view.latCos / 0x8000),
                         view.center.y}));
        std::int32_t s = 0, cosine = 0;
        os::fixedSinCos(view.center.y, s, cosine);
        EXPECT_EQ(view.latSin, s);
        EXPECT_EQ(view.latCos, cosine);
    }
}

TEST_F(ViewFitTest, PanningByNothingKeepsTheCenterAndStillTells) {
    MapViewport view = makeView(2, kMoscow);
    RecordingListener listener;
    view.panByScreenDelta(&listener, Point{100, 100}, Point{100, 100});
    EXPECT_EQ(view.center, kMoscow);
    ASSERT_EQ(listener.centers.size(), 1u);
    EXPECT_EQ(listener.centers[0], kMoscow);
    // 37 pixels down at 26.79 units a pixel moves the map 991 units north.
    view.panByScreenDelta(nullptr, Point{240, 204}, Point{240, 241});
    EXPECT_EQ(view.center, (Point{kMoscow.x, kMoscow.y + 991}));
}

TEST_F(ViewFitTest, PanningATiltedViewAboveTheSkyRowActsOnTheSkyRow) {
    const MapViewport start = tilted(2, kMoscow);
    ASSERT_EQ(start.skyRow, 129);
    MapViewport high = start;
    MapViewport onSky = start;
    high.panByScreenDelta(nullptr, Point{100, 10}, Point{170, 60});
    onSky.panByScreenDelta(nullptr, Point{100, 129}, Point{170, 129});
    EXPECT_EQ(high.center, onSky.center);
    EXPECT_NE(high.center, start.center);
}

TEST_F(ViewFitTest, PanningStopsAtTheLatitudeLimitOfTheProjection) {
    {
        SCOPED_TRACE("flat: 85.0511287798066 degrees");
        MapViewport view = makeView(2, Point{0, degreesToUnits(85.0)}, 20.0f);
        view.panByScreenDelta(nullptr, Point{240, 0}, Point{240, 272});
        EXPECT_EQ(view.center.y, 507349745);
        view.panByScreenDelta(nullptr, Point{240, 272}, Point{240, 0});
        view.panByScreenDelta(nullptr, Point{240, 272}, Point{240, 0});
        EXPECT_LT(view.center.y, 507349745);
    }
    {
        SCOPED_TRACE("globe: 72 degrees");
        // Level 22 is the globe in the default projection mode.
        MapViewport view = makeView(0, Point{0, degreesToUnits(60.0)}, 22.0f);
        ASSERT_TRUE(view.isGlobe());
        RecordingListener listener;
        view.panByScreenDelta(&listener, Point{240, 0}, Point{240, 1000});
        EXPECT_EQ(view.center.y, degreesToUnits(72.0));
        ASSERT_EQ(listener.centers.size(), 1u);
        EXPECT_EQ(listener.centers[0], view.center);
        view.panByScreenDelta(nullptr, Point{240, 6000}, Point{240, 0});
        EXPECT_EQ(view.center.y, -degreesToUnits(72.0));
    }
}

TEST_F(ViewFitTest, GlobePanningWrapsTheLongitudeAndTurnsTheGlobe) {
    MapViewport view = makeView(0, Point{degreesToUnits(179.0), 0}, 22.0f);
    const Point before = view.projectedCenter;
    // 100 pixels at 6430391 / 40 units a pixel: 2.69 degrees east.
    view.panByScreenDelta(nullptr, Point{340, 136}, Point{240, 136});
    const std::int64_t east = std::int64_t{degreesToUnits(179.0)} + 100 * (6430391 / 8) / 5;
    EXPECT_EQ(view.center.x, static_cast<std::int32_t>(east - (std::int64_t{1} << 31)));
    EXPECT_EQ(view.center.y, 0);
    std::int32_t s = 0, c = 0;
    os::fixedSinCos(-view.center.x, s, c);
    EXPECT_EQ(view.globeSin, s);
    EXPECT_EQ(view.globeCos, c);
    EXPECT_EQ(view.projectedCenter, before);

    // Turned by 90 degrees (east up, south to the right) the same drag
    // moves the view south.
    MapViewport turned = makeView(0, Point{0, 0}, 22.0f);
    turned.setRotation(90);
    turned.panByScreenDelta(nullptr, Point{340, 136}, Point{240, 136});
    EXPECT_EQ(turned.center.x, 0);
    EXPECT_EQ(turned.center.y, -100 * (6430391 / 8) / 5);
}

TEST_F(ViewFitTest, MercatorPanningClampsTheLongitudeAndKeepsTheOrdinate) {
    testing::ProjectionScope mercator(ProjectionMode::kMercator);
    MapViewport view = makeView(0, Point{degreesToUnits(170.0), degreesToUnits(40.0)}, 17.0f);
    view.panByScreenDelta(nullptr, Point{400, 136}, Point{0, 136});
    EXPECT_EQ(view.center.x, 0x40000000);
    EXPECT_EQ(view.latSin, 0);
    EXPECT_EQ(view.latCos, 0x8000);
    EXPECT_EQ(view.projectedCenter, (Point{view.center.x, MapViewport::mercatorY(view.center.y)}));
}

// --- Zoom factor ------------------------------------------------------------------------

TEST_F(ViewFitTest, ZoomFactorsGiveTheScaleOfTheDividedPixel) {
    const struct {
        float scale;
        float factor;
        float expected;
    } cases[] = {
        {3.0f, 1.0f, 3.0f},
        {2.5f, 1.0f, 2.5f},
        // 26.79 / 2.8 = 9.57 units a pixel, between level 0 (6.70) and 1 (10.72).
        {3.0f, 2.8f, 0.7143f},
        // 53.59 units, between level 4 (40.19) and 5 (66.98).
        {3.0f, 0.5f, 4.5f},
        // Finer than level 0 can show.
        {3.0f, 100.0f, 0.0f},
        // Coarser than the last level: that level.
        {3.0f, 1e-6f, 28.0f},
        // The globe: pixel sizes without its factor pi.  80380 units lie
        // between level 20 (66983) and 21 (107173).
        {22.0f, 2.0f, 20.3333f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        const MapViewport view = makeView(0, kMoscow, c.scale);
        EXPECT_NEAR(view.scaleForZoomFactor(c.factor, units_), c.expected, 0.0005f);
    }
}

// --- Ground extents and fitting ---------------------------------------------------------

TEST_F(ViewFitTest, GroundExtentsOfTheScreenTopDownAndTilted) {
    const MapViewport flat = makeView(2, kMoscow);
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    const Rect screen(0, 0, 480, 272);
    flat.groundExtents(kSize, screen, 90, 3, units_, left, right, top, bottom);
    EXPECT_EQ(left, 6430);
    EXPECT_EQ(right, 6430);
    EXPECT_EQ(top, 5465);
    EXPECT_EQ(bottom, 1821);

    // Tilt 25: F = 139, D = 329 and the 13.3-degree row 143; the sides are
    // those of the bottom edge 207 pixels below the horizon.
    const MapViewport view = tilted(2, kMoscow);
    ASSERT_EQ(view.tiltInUse, 25);
    view.groundExtents(kSize, screen, 25, 3, units_, left, right, top, bottom);
    EXPECT_EQ(left, 4317);
    EXPECT_EQ(right, 4317);
    EXPECT_EQ(top, 6893);
    EXPECT_EQ(bottom, 2895);

    // The same terms worked out for a tilt the view does not use.
    std::int32_t l2 = 0, r2 = 0, t2 = 0, b2 = 0;
    flat.groundExtents(kSize, screen, 25, 3, units_, l2, r2, t2, b2);
    EXPECT_EQ((std::vector<std::int32_t>{l2, r2, t2, b2}),
              (std::vector<std::int32_t>{left, right, top, bottom}));
}

TEST_F(ViewFitTest, FitLevelOfTwoPointsFollowsRotationReferenceAndLatitude) {
    // Two points 4000 units apart east-west; the screen is 480 x 272 with
    // the anchor in its middle.
    const std::int32_t d = 2000;
    const struct {
        const char* name;
        std::int32_t latitude;
        std::int32_t rotation;
        bool reference;
        float startScale;
        std::uint32_t expected;
    } cases[] = {
        // 480 pixels take 4000 units from level 1 (10.72 units a pixel) on.
        {"across the screen", 0, 0, false, 14.0f, 1},
        {"from the finest level", 0, 0, false, 0.0f, 1},
        // Turned upright, 272 pixels need level 2 (16.08).
        {"turned upright", 0, 90, false, 14.0f, 2},
        // From the first point all 4000 units lie right of the anchor: 240
        // pixels need level 3 (26.79).
        {"seen from a point", 0, 0, true, 14.0f, 3},
        // At 60 degrees the same longitudes are half the ground.
        {"at 60 degrees", degreesToUnits(60.0), 0, false, 14.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point middle{kEquator.x, c.latitude};
        MapViewport view = makeView(0, middle, c.startScale);
        view.setRotation(c.rotation);
        const Point points[2] = {{middle.x - d, middle.y}, {middle.x + d, middle.y}};
        EXPECT_EQ(view.fitLevel(kSize, units_, points, 2, nullptr, c.reference ? &points[0] : nullptr, {}),
                  c.expected);
    }
}

TEST_F(ViewFitTest, FitLevelKeepsTheLevelForTooFewPointsAndStopsAtTheEnds) {
    const MapViewport view = makeView(0, kEquator, 7.0f);
    const Point one[1] = {kEquator};
    EXPECT_EQ(view.fitLevel(kSize, units_, one, 1, nullptr, nullptr, {}), 7u);
    EXPECT_EQ(view.fitLevel(kSize, units_, nullptr, 0, nullptr, nullptr, {}), 7u);
    const Point same[2] = {kEquator, kEquator};
    EXPECT_EQ(view.fitLevel(kSize, units_, same, 2, nullptr, nullptr, {}), 0u);
    EXPECT_EQ(makeView(0, kEquator, 0.0f).fitLevel(kSize, units_, same, 2, nullptr, nullptr, {}), 0u);
    // Half the world fits nowhere: the coarsest level.
    const Point world[2] = {{-0x3FFFFFFF, 0}, {0x3FFFFFFF, 0}};
    EXPECT_EQ(view.fitLevel(kSize, units_, world, 2, nullptr, nullptr, {}), 28u);
}

TEST_F(ViewFitTest, MarginsShrinkTheAreaOfTheirLevel) {
    const MapViewport view = makeView(0, kEquator, 14.0f);
    const Point points[2] = {{kEquator.x - 2000, 0}, {kEquator.x + 2000, 0}};
    // Level 1 has 5144 units across; 40 pixels off each side leave 4287.
    const std::int32_t fits[] = {0, 40};
    EXPECT_EQ(view.fitLevel(kSize, units_, points, 2, nullptr, nullptr, fits), 1u);
    // 60 pixels leave 3858: level 2.
    const std::int32_t tight[] = {0, 60};
    EXPECT_EQ(view.fitLevel(kSize, units_, points, 2, nullptr, nullptr, tight), 2u);
    // The left half of the screen, the anchor on its right edge: 240
    // pixels take 4000 units from level 3 on.
    const Rect half(0, 0, 240, 272);
    EXPECT_EQ(view.fitLevel(kSize, units_, points, 2, &half, nullptr, {}), 3u);
}

TEST_F(ViewFitTest, LevelToFitRectAndShowRect) {
    MapViewport view = makeView(2, kMoscow, 14.0f);
    EXPECT_EQ(view.levelToFitRect(kSize, units_, Rect(), nullptr), 14u);
    EXPECT_EQ(view.levelToFitRect(kSize, units_, Rect(5, 5, 5, 9), nullptr), 14u);

    // A tiny rectangle ends at level 2, not below.
    RecordingListener listener;
    const Rect tiny(kMoscow.x, kMoscow.y, kMoscow.x + 10, kMoscow.y + 10);
    view.showRect(kSize, units_, &listener, tiny, nullptr);
    EXPECT_EQ(view.level, 2u);
    ASSERT_EQ(listener.levels, std::vector<std::int32_t>{2});
    ASSERT_EQ(listener.centers.size(), 1u);
    EXPECT_EQ(listener.centers[0], view.center);

    // An empty rectangle changes nothing.
    const MapViewport before = view;
    view.showRect(kSize, units_, &listener, Rect(0, 0, 0, 100), nullptr);
    EXPECT_EQ(view.center, before.center);
    EXPECT_EQ(view.level, before.level);

    // The rectangle's middle goes to the middle of the screen even though
    // the anchor is lower, and the whole rectangle shows.
    const Rect block(kMoscow.x - 30000, kMoscow.y - 20000, kMoscow.x + 30000, kMoscow.y + 20000);
    view.showRect(kSize, units_, nullptr, block, nullptr);
    EXPECT_EQ(view.level, view.levelToFitRect(kSize, units_, block, nullptr));
    Point middle;
    view.mapToScreenInt(kMoscow.x, kMoscow.y, middle);
    EXPECT_NEAR(middle.x, 240, 1);
    EXPECT_NEAR(middle.y, 136, 1);
    for (const Point corner : {Point{block.x0, block.y0}, Point{block.x1, block.y1}}) {
        Point s;
        view.mapToScreenInt(corner.x, corner.y, s);
        EXPECT_TRUE(Rect(0, 0, 481, 273).containsPixel(s.x, s.y)) << s.x << "," << s.y;
    }
}

TEST_F(ViewFitTest, ShowRectCentresTurnedViewsAtEveryLatitude) {
    const struct {
        double latitude;
        std::int32_t rotation;
    } cases[] = {{0, 0}, {0, 90}, {56, 0}, {56, 90}, {56, 30}, {70, 90}, {70, 30}, {-70, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.latitude << " degrees, turned by " << c.rotation);
        const Point middle{kEquator.x, degreesToUnits(c.latitude)};
        MapViewport view = makeView(2, middle, 14.0f);
        view.setRotation(c.rotation);
        view.showRect(kSize, units_, nullptr,
                      Rect(middle.x - 30000, middle.y - 20000, middle.x + 30000, middle.y + 20000), nullptr);
        Point screen;
        view.mapToScreenInt(middle.x, middle.y, screen);
        EXPECT_NEAR(screen.x, 240, 1);
        EXPECT_NEAR(screen.y, 136, 1);
    }
}

// An area beside the anchor (the screen right of a column of controls):
// the rectangle's middle goes to the area's middle, at any latitude, where
// a ground length across the screen is more map x than it is at the
// equator, and the whole rectangle stays inside the area.
TEST_F(ViewFitTest, ShowRectCentresOnAnAreaBesideTheAnchor) {
    const Rect area(160, 0, 480, 272);
    const struct {
        double latitude;
        std::int32_t rotation;
    } cases[] = {{0, 0}, {56, 0}, {70, 0}, {56, 90}, {70, 30}, {-56, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.latitude << " degrees, turned by " << c.rotation);
        const Point middle{kEquator.x, degreesToUnits(c.latitude)};
        MapViewport view = makeView(2, middle, 14.0f);
        view.setRotation(c.rotation);
        const Rect block(middle.x - 20000, middle.y - 20000, middle.x + 20000, middle.y + 20000);
        view.showRect(kSize, units_, nullptr, block, &area);
        Point screen;
        view.mapToScreenInt(middle.x, middle.y, screen);
        EXPECT_NEAR(screen.x, 320, 1);
        EXPECT_NEAR(screen.y, 136, 1);
        if (c.rotation != 0) continue;  // a turned square's corners reach further out
        for (const Point corner : {Point{block.x0, block.y0}, Point{block.x1, block.y1}}) {
            Point s;
            view.mapToScreenInt(corner.x, corner.y, s);
            EXPECT_TRUE(Rect(area.x0, area.y0, area.x1 + 1, area.y1 + 1).containsPixel(s.x, s.y))
                << s.x << "," << s.y;
        }
    }
}

TEST_F(ViewFitTest, ShowRectInATiltedViewPutsTheSouthernEdgeOnItsRow) {
    MapViewport view = tilted(2, kMoscow);
    const Rect block(kMoscow.x - 3000, kMoscow.y - 3000, kMoscow.x + 3000, kMoscow.y + 3000);
    view.showRect(kSize, units_, nullptr, block, nullptr);
    ASSERT_NE(view.tiltInUse, 90);
    // The row leaves the rectangle (u) its share of the ground (v) between
    // the anchor and the top: 272 * (5v + u) / 6v.
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    view.groundExtents(kSize, Rect(0, 0, 480, 272), view.tiltInUse, view.level, units_, left, right, top,
                       bottom);
    const std::int64_t v = std::int64_t{top} + bottom;
    const std::int64_t row = 272 * (5 * v + 6000) / (6 * v);
    Point south;
    view.mapToScreenInt(kMoscow.x, block.y0, south);
    EXPECT_NEAR(south.y, row, 1);
    for (const Point corner : {Point{block.x0, block.y0}, Point{block.x1, block.y0},
                               Point{block.x0, block.y1}, Point{block.x1, block.y1}}) {
        Point s;
        view.mapToScreenInt(corner.x, corner.y, s);
        EXPECT_TRUE(Rect(0, view.skyRow, 481, 273).containsPixel(s.x, s.y)) << s.x << "," << s.y;
    }
}

TEST_F(ViewFitTest, LevelToFitRectAtMeasuresFromTheOtherCenterAndComesBack) {
    MapViewport view = makeView(2, kMoscow, 14.0f);
    RecordingListener listener;
    const Rect rect(kEquator.x - 2000, -1000, kEquator.x + 2000, 1000);
    const std::uint32_t at = view.levelToFitRectAt(kSize, units_, kEquator, rect);
    EXPECT_EQ(at, view.levelToFitRect(kSize, units_, rect, nullptr));
    EXPECT_EQ(view.center, kMoscow);
    EXPECT_EQ(view.latCos, makeView(2, kMoscow, 14.0f).latCos);
}

// --- Fitting with obstacles --------------------------------------------------------------

TEST(ViewRectBlocked, BoundsMustStayInsideTheAreaAndClearOfObstacles) {
    const Rect area(0, 0, 480, 272);
    const Rect bounds(100, 100, 200, 150);
    const struct {
        const char* name;
        std::vector<Rect> obstacles;
        std::int32_t margin;
        bool blocked;
    } cases[] = {
        {"inside", {}, 0, false},
        {"margin still inside", {}, 100, false},
        {"margin beyond the edge", {}, 101, true},
        {"on an obstacle", {Rect(150, 0, 480, 120)}, 0, true},
        {"obstacle only touching", {Rect(200, 0, 480, 272)}, 0, false},
        {"touched through the margin", {Rect(200, 0, 480, 272)}, 1, true},
        {"inverted obstacles are none", {Rect(300, 300, 0, 0), Rect()}, 0, false},
        {"the second obstacle", {Rect(0, 0, 10, 10), Rect(190, 140, 195, 145)}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapViewport::isRectBlocked(area, c.obstacles.data(),
                                             static_cast<std::uint32_t>(c.obstacles.size()), bounds,
                                             c.margin),
                  c.blocked);
    }
    EXPECT_TRUE(MapViewport::isRectBlocked(area, nullptr, 0, Rect(-1, 0, 10, 10), 0));
    EXPECT_FALSE(MapViewport::isRectBlocked(area, nullptr, 0, Rect(0, 0, 480, 272), 0));
}

TEST_F(ViewFitTest, LevelToFitPointsWithoutObstaclesFindsTheFinestFreeLevel) {
    // Two points 2000 units either side of the middle, north and south: at
    // level 2 they lie 124 pixels from the anchor row 136, at level 1 186.
    const Point points[2] = {{kEquator.x, -2000}, {kEquator.x, 2000}};
    const MapViewport view = makeView(0, kEquator, 14.0f);
    EXPECT_EQ(view.levelToFitPoints(kSize, units_, points, 2, nullptr, 0, nullptr, {}), 2u);
    EXPECT_EQ(view.levelToFitPoints(kSize, units_, points, 2, nullptr, 5, nullptr, {}), 2u);
    EXPECT_EQ(view.levelToFitPoints(kSize, units_, points, 1, nullptr, 0, nullptr, {}), 14u);

    const struct {
        const char* name;
        std::vector<Rect> obstacles;
        std::vector<std::int32_t> margins;
        std::uint32_t expected;
    } cases[] = {
        {"an empty list", {}, {}, 2},
        // At level 2 the top point is on row 12, under a bar 30 pixels high.
        {"a bar across the top", {Rect(0, 0, 480, 30)}, {}, 3},
        {"an inverted obstacle", {Rect(10, 10, 5, 5)}, {}, 2},
        {"a margin at level 2", {}, {0, 0, 20}, 3},
        {"a margin at another level", {}, {0, 0, 0, 20}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view.levelToFitPoints(kSize, units_, points, 2, c.obstacles.data(),
                                        static_cast<std::uint32_t>(c.obstacles.size()), nullptr, c.margins),
                  c.expected);
    }
    // Starting from the finest level, where they do not fit.
    const MapViewport fine = makeView(0, kEquator, 0.0f);
    EXPECT_EQ(fine.levelToFitPoints(kSize, units_, points, 2, nullptr, 0, nullptr, {}), 2u);
}

TEST_F(ViewFitTest, LevelToFitPointsMeasuresEveryLevelAtTheGivenCenter) {
    const Point points[2] = {{kEquator.x, -2000}, {kEquator.x, 2000}};
    // The view looks one degree east: at level 14 the points lie 1484
    // pixels off the screen.
    const MapViewport view = makeView(0, Point{kEquator.x + degreesToUnits(1.0), 0}, 14.0f);
    EXPECT_EQ(view.levelToFitPoints(kSize, units_, points, 2, nullptr, 0, &kEquator, {}), 2u);
    // Seen from its own center the view must zoom out to level 18, where a
    // degree is 223 pixels.
    EXPECT_EQ(view.levelToFitPoints(kSize, units_, points, 2, nullptr, 0, nullptr, {}), 18u);
}

// --- Sizes on screen ----------------------------------------------------------------------

TEST_F(ViewFitTest, RectLargeOnScreenComparesTheAreaWithTheMinimum) {
    // At the equator 268 units are 10 pixels at scale 3.
    const MapViewport view = makeView(2, kEquator);
    const Rect square(kEquator.x - 134, -134, kEquator.x + 134, 134);
    const struct {
        const char* name;
        Rect rect;
        std::int32_t minPixels;
        bool large;
    } cases[] = {
        {"10 pixels square, 10 asked", square, 10, true},
        {"10 pixels square, 11 asked", square, 11, false},
        {"long but thin", Rect(kEquator.x, 0, kEquator.x + 2680, 10), 10, false},
        {"wider than 0x7FFF 24.8 units", Rect(kEquator.x, 0, kEquator.x + 5400, 1), 1000, true},
        {"wider than 0x7FFFFF units", Rect(0, 0, 0x800000, 0), 1000000, true},
        {"empty", Rect(kEquator.x, 0, kEquator.x, 0), 1, false},
        {"empty, nothing asked", Rect(kEquator.x, 0, kEquator.x, 0), 0, true},
        {"the largest minimum", square, INT32_MAX, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view.isRectLargeOnScreen(c.rect, c.minPixels), c.large);
    }
    // North, the same longitudes are narrower ground.
    const MapViewport north = makeView(2, Point{kEquator.x, degreesToUnits(60.0)});
    const Rect northSquare(kEquator.x - 134, degreesToUnits(60.0) - 134, kEquator.x + 134,
                           degreesToUnits(60.0) + 134);
    EXPECT_TRUE(north.isRectLargeOnScreen(northSquare, 7));
    EXPECT_FALSE(north.isRectLargeOnScreen(northSquare, 8));
}

TEST_F(ViewFitTest, RectLargeOnScreenAsksMoreOfFarGroundInATiltedView) {
    const MapViewport view = tilted(2, kEquator);
    // 30 pixels square at the anchor.
    const Rect atAnchor(kEquator.x - 402, -402, kEquator.x + 402, 402);
    // 20000 units north is drawn on row 108, 96 pixels up of the 139 to the
    // horizon: the minimum grows by (139 / 43)^2.
    const Rect far(kEquator.x - 402, 20000 - 402, kEquator.x + 402, 20000 + 402);
    EXPECT_TRUE(view.isRectLargeOnScreen(atAnchor, 30));
    EXPECT_FALSE(view.isRectLargeOnScreen(far, 10));
    EXPECT_TRUE(view.isRectLargeOnScreen(far, 2));
    EXPECT_FALSE(view.isRectLargeOnScreen(far, INT32_MAX));
}

// --- Tap tolerance ---------------------------------------------------------------------------

TEST_F(ViewFitTest, TapRadiusIsElevenPixelsOfGroundAtMost500Metres) {
    // A pixel step of the screen is a whole number of map units.
    const auto metres = [](std::int32_t units, std::int32_t density) {
        return static_cast<float>(units) * os::geo::metresPerUnit * static_cast<float>(density) * 11.0f;
    };
    const struct {
        float scale;
        std::int32_t density;
        float metres;
    } cases[] = {
        // A pixel is 2 metres at level 6 (80 m for 40 pixels): 107 units.
        {6.0f, 1, 22.0f},
        // Twice the density: half the ground per pixel (53 units), twice
        // the pixels.
        {6.0f, 2, metres(53, 2)},
        {3.0f, 1, metres(26, 1)},
        {0.0f, 1, metres(6, 1)},
        // 75 metres a pixel: capped.
        {14.0f, 1, 500.0f},
        {28.0f, 1, 500.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        MapViewport view = makeView(2, kEquator);
        view.setDensity(c.density, kSize, units_);
        view.setScale(kSize, units_, nullptr, c.scale);
        EXPECT_NEAR(view.tapRadiusAt(240, 204), c.metres, c.metres * 0.005f);
        EXPECT_EQ(view.tapRadiusAtMapPoint(view.center), view.tapRadiusAt(240, 204));
    }
    // Ground measures the same at 55.75 degrees: a pixel east spans more
    // longitude.
    EXPECT_NEAR(makeView(2, kMoscow, 6.0f).tapRadiusAt(240, 204), 22.0f, 0.22f);
    // In a tilted view far rows hold more ground.
    const MapViewport view = tilted(2, kEquator);
    EXPECT_GT(view.tapRadiusAt(240, 140), 2.0f * view.tapRadiusAt(240, 204));
}

}  // namespace

}  // namespace render

/*
 * Checks the arithmetic that carries map points to screen pixels and back, for the flat, Mercator
 * and globe projections, seen from above, tilted and turned. Many tests start from
 * calibratedView(), whose anchor is pixel (240, 204) and whose scale draws 5000 pixels for 133966
 * map units; where another scale or projection is needed, a MapViewport is configured step by
 * step. A ProjectionScope selects the projection for the rest of its block, so its place in a test
 * decides which checks it governs. Map y grows northwards and screen y downwards, so vertical
 * signs flip between the two. Longitude 180 degrees is 0x40000000 units.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "base/geometry/MapUnits.h"
#include "base/system/IntMath.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

using testing::calibratedView;
using testing::degrees;
using testing::FixedUnits;
using testing::kScreen;
using testing::ProjectionScope;
using testing::RecordedScene;

// GoogleTest builds a new fixture for each test, so nothing a test changes here reaches the next
// one. The two helpers turn the out-parameter calls into values that fit inside EXPECT_EQ.
class ViewTransform : public ::testing::Test {
protected:
    RecordedScene scene;
    FixedUnits metric{0};

    // Goes through the whole-pixel form, so a comparison made with it cannot see an error that
    // rounding hides. Fraction bits have to be checked with the Q8 and Q16 calls.
    static Point screenOf(const MapViewport& view, const Point& map) {
        Point out;
        view.mapToScreenInt(map.x, map.y, out);
        return out;
    }
    // Takes whole pixels only. At the calibrated scale a pixel is about 27 units high, so a map
    // point sent through screenOf and back may move by about 13 units.
    static Point mapOf(const MapViewport& view, std::int32_t sx, std::int32_t sy) {
        Point out;
        view.screenToMap(sx, sy, out);
        return out;
    }
};

TEST_F(ViewTransform, CalibratedViewPlacesTheCentreInEveryFormat) {
    const MapViewport view = calibratedView();
    const Point c = view.center;
    Point out;
    view.mapToScreenInt(c.x, c.y, out);
    EXPECT_EQ(out, (Point{240, 204}));
    view.mapToScreenQ8(c.x, c.y, out);
    // Q8 has 8 fraction bits: 240 * 256 = 61440 and 204 * 256 = 52224. Q16 has 16, so the same
    // pixel is multiplied by 65536.
    EXPECT_EQ(out, (Point{61440, 52224}));
    view.mapToScreenQ16(c.x, c.y, out);
    EXPECT_EQ(out, (Point{15728640, 13369344}));
    // The flag picks the format: true answers in Q16, and false, as passed to
    // projectedPointToScreen below, in whole pixels. mapToScreenPoint has no flag and answers in
    // Q8.
    view.mapToScreen(c.x, c.y, true, out);
    EXPECT_EQ(out, (Point{15728640, 13369344}));
    view.mapToScreenPoint(c, out);
    EXPECT_EQ(out, (Point{61440, 52224}));
    view.projectedPointToScreen(view.projectPoint(c), false, out);
    EXPECT_EQ(out, (Point{240, 204}));
    EXPECT_EQ(mapOf(view, 240, 204), c);
}

TEST_F(ViewTransform, CalibratedViewTopDownAndTilted) {
    MapViewport view = calibratedView();
    const Point c = view.center;
    // North, 1000 units are 1000 * 5000 / 133966 = 37.3 pixels, so row 167. East, the same count
    // is first multiplied by latCos / 0x8000, about 0.56 at this latitude, which leaves 21 pixels.
    EXPECT_EQ(screenOf(view, Point{c.x + 1000, c.y}), (Point{261, 204}));
    EXPECT_EQ(screenOf(view, Point{c.x, c.y + 1000}), (Point{240, 167}));

    view.setTilt(kScreen, 25);
    // At this tilt a point 1000 units ahead rises by 1000 * 3724 / (8814 + 1000) = 379 units, or
    // 14 pixels, so row 190. The divisor grows with depth, so 20000 units rise only 96 pixels. At
    // 5000 units behind the anchor the divisor is down to 3814 and the row drops to 386.
    struct Case {
        std::int32_t east;
        std::int32_t north;
        Point screen;
    };
    // Rows approach the horizon at 204 - 139 = 65; x shrinks with depth.
    for (const Case& k : {Case{0, 1000, {240, 190}}, Case{0, 5000, {240, 154}}, Case{0, 20000, {240, 108}},
                          Case{0, 100000, {240, 76}}, Case{0, -5000, {240, 386}},
                          Case{2000, 20000, {253, 108}}, Case{0, 0, {240, 204}}}) {
        EXPECT_EQ(screenOf(view, Point{c.x + k.east, c.y + k.north}), k.screen) << k.east << " " << k.north;
    }
    EXPECT_EQ(mapOf(view, 240, 204), c);
    // The inverse solves the same fraction for depth: 104 rows up are 2786 units, and 2786 * 8814
    // / (3724 - 2786) = 26178. The divisor reaches zero at the horizon, so small steps near it are
    // large steps on the ground.
    EXPECT_EQ(mapOf(view, 240, 100), (Point{c.x, c.y + 26178}));
}

TEST_F(ViewTransform, WholePixelsRoundHalvesAwayFromZero) {
    MapViewport view = calibratedView();
    // At one pixel for two units, 5 units are 2.5 pixels.
    view.ratioNum = 1;
    view.ratioDen = 2;
    Point out;
    // South is down the screen, so y - 5 gives 204 + 3 = 207. Both signs are tried because adding
    // a half and rounding down would turn -2.5 into -2.
    view.projectedToScreen(view.projectedCenter.x + 5, view.projectedCenter.y - 5, out);
    EXPECT_EQ(out, (Point{243, 207}));
    view.projectedToScreen(view.projectedCenter.x - 5, view.projectedCenter.y + 5, out);
    EXPECT_EQ(out, (Point{237, 201}));
    struct Case {
        std::int64_t a;
        std::int32_t c;
        std::int64_t q;
    };
    // 4 / 3 = 1.33 stays at 1, which shows that only halves and more move outwards.
    for (const Case& k : {Case{5, 2, 3}, Case{-5, 2, -3}, Case{0, 7, 0}, Case{4, 3, 1}, Case{-4, 3, -1}}) {
        EXPECT_EQ(MapViewport::divRound(k.a, k.c), k.q) << k.a << "/" << k.c;
    }
    EXPECT_EQ(MapViewport::clampToInt32(std::int64_t{1} << 40), 0x7FFFFFFF);
    EXPECT_EQ(MapViewport::clampToInt32(-(std::int64_t{1} << 40)), -0x7FFFFFFF - 1);
    EXPECT_EQ(MapViewport::roundToInt(-2.5), -3);
    EXPECT_EQ(MapViewport::roundToInt(2.5), 3);
    // 640 is 2.5 * 256, exactly a half, and 639 is just below it.
    EXPECT_EQ(geo::q8Round(Point{640, -640}), (Point{3, -3}));
    EXPECT_EQ(geo::q8Round(Point{639, -639}), (Point{2, -2}));
    // Unlike q8Round, these two round down: -1 / 256 becomes -1 and 767 / 256 = 2.996 becomes 2. A
    // caller who wants the nearest pixel must add a half first.
    EXPECT_EQ(MapViewport::q8ToPixel(Point{-1, 767}), (Point{-1, 2}));
    EXPECT_EQ(MapViewport::q16ToPixel(Point{0x18000, -0x8000}), (Point{1, -1}));
}

TEST_F(ViewTransform, FixedPointResultsClampToInt32AndWholePixelsDoNot) {
    MapViewport view = calibratedView();
    view.setScale(kScreen, metric, nullptr, 0.0f);
    Point out;
    // At this scale 2^31 units are about 320 million pixels. That fits in 32 bits as whole pixels
    // but not with 8 or 16 fraction bits, so the fixed-point forms return the limit. North is up,
    // hence the negative limit for y.
    view.offsetToScreenQ16(std::int64_t{1} << 31, 0, 0, out);
    EXPECT_EQ(out.x, 0x7FFFFFFF);
    view.offsetToScreenQ8(0, std::int64_t{1} << 31, 0, out);
    EXPECT_EQ(out.y, -0x7FFFFFFF - 1);
    view.offsetToScreen(std::int64_t{1} << 31, 0, 0, out);
    EXPECT_EQ(out.x,
              static_cast<std::int32_t>(240 + MapViewport::divRound((std::int64_t{1} << 31) * 5000, 33491)));
}

// A point just in front of the camera plane of a steep view lands far off
// the screen; the fixed-point forms must pin it to the edge it lies towards,
// not wrap round to the other one.
TEST_F(ViewTransform, FixedPointResultsSaturateJustInFrontOfTheCamera) {
    // Has to stand before the view is set up, so that scale, centre and tilt are all worked out
    // under Mercator.
    const ProjectionScope mercator(ProjectionMode::kMercator);
    const Point screen{800, 480};
    MapViewport view;
    view.setScreenRect(screen, 2);
    view.setDensity(8, screen, metric);
    view.setScale(screen, metric, nullptr, 9.8614f);
    view.setCenter(nullptr, degrees(37.6, 55.75));
    view.setTilt(screen, 25);
    // Turned by a quarter, east is ahead and north is to the left.
    view.setRotation(90);
    // The cases below rely on an exact quarter turn: with a cosine of zero, east feeds only depth
    // and north only the sideways offset. ASSERT ends the test here, since the table means nothing
    // without it.
    ASSERT_EQ(view.rotationCos, 0);
    ASSERT_EQ(view.rotationSin, 1024);
    // The camera plane lies this far behind the anchor, so depth is measured from it and the cases
    // subtract it to get offsets from the centre.
    const std::int64_t d = view.cameraDist;
    ASSERT_GT(d, 4000000);
    ASSERT_LT(d, 4300000);

    constexpr std::int32_t kRight = 0x7FFFFFFF;
    constexpr std::int32_t kBottom = 0x7FFFFFFF;
    // Written as a subtraction because the literal 0x80000000 does not fit a signed 32-bit int.
    constexpr std::int32_t kLeft = -0x7FFFFFFF - 1;
    enum Form { kQ8, kQ16, kQ16H };
    struct Case {
        Form form;
        std::int64_t depth;  // ahead of the camera plane
        std::int64_t south;  // to the right of the view's axis
        std::int32_t x;
        std::int32_t y;
    };
    // The sideways sign alone decides between left and right. Every case ends at the bottom,
    // because a point so close to the camera plane is far behind the anchor and so below it on the
    // screen.
    for (const Case& k :
         {Case{kQ16, 1413, 0x40000000, kRight, kBottom}, Case{kQ16, 1413, -0x40000000, kLeft, kBottom},
          Case{kQ16H, 1413, 0x40000000, kRight, kBottom}, Case{kQ8, 1, 0x7FFFFFFF, kRight, kBottom},
          Case{kQ8, 1, -0x7FFFFFFF, kLeft, kBottom}}) {
        // For depth 1413 the point is d - 1413 units west of the centre, just 1413 units in front
        // of the plane. North is to the left, so a positive south goes to the right.
        const std::int64_t east = k.depth - d;
        const std::int64_t north = -k.south;
        Point out;
        switch (k.form) {
        case kQ8:
            view.offsetToScreenQ8(east, north, 0, out);
            break;
        case kQ16:
            view.offsetToScreenQ16(east, north, 0, out);
            break;
        case kQ16H:
            // The height has 16 fraction bits here as well, so 1 << 16 is a single unit.
            view.offsetToScreenQ16H(east, north, 1 << 16, out);
            break;
        }
        EXPECT_EQ(out, (Point{k.x, k.y})) << k.form << " " << k.depth << " " << k.south;
    }
}

TEST_F(ViewTransform, HeightLiftsPointsOnlyInTheTiltedView) {
    MapViewport view = calibratedView();
    const Point c = view.center;
    Point flat, raised;
    // Seen from straight above, height has no direction on the screen, so the raised and the flat
    // point share a pixel.
    view.mapToScreenH(c.x, c.y, 512, raised);
    view.mapToScreenInt(c.x, c.y, flat);
    EXPECT_EQ(raised, flat);

    view.setTilt(kScreen, 25);
    view.mapToScreenH(c.x, c.y, 512, raised);
    // k = 512 * 928 >> 10 = 464 units up at the anchor, scaled by F / D.
    EXPECT_EQ(raised, (Point{240, 204 - static_cast<std::int32_t>(
                                            MapViewport::divRound(464LL * 3724 / 8814 * 5000, 133966))}));
    Point q16;
    view.mapToScreenQ16H(c.x, c.y, 512 << 16, q16);
    // q16ToPixel rounds down, so 0x8000, half a pixel in Q16, is added to make it comparable with
    // the rounded whole-pixel form.
    EXPECT_EQ(MapViewport::q16ToPixel(Point{q16.x + 0x8000, q16.y + 0x8000}), raised);

    // The graphics side's conversions are the same transforms.
    const std::int32_t altitude = 512;
    EXPECT_EQ(view.mapToScreenClipped(c, &altitude), raised);
    // A null altitude means ground level, so the anchor comes back unchanged.
    EXPECT_EQ(view.mapToScreenClipped(c, nullptr), (Point{240, 204}));
    Point q8;
    view.mapToScreenQ8H(c.x, c.y, 512, q8);
    EXPECT_EQ(view.projectFixed8(c, 512), q8);
    // And back: the raised ground under the raised point's pixel.
    const graphics::MapViewportSeam& drawn = view;
    const Point under = drawn.screenToMap(raised, 512);
    // At this tilt one row at the anchor covers about 63 units of ground, so 30 units is just
    // under the half row that rounding can cost. The column is the anchor's own, so x must come
    // back exactly.
    EXPECT_LE(std::abs(under.y - c.y), 30);
    EXPECT_EQ(under.x, c.x);

    Point3 shifted;
    view.shiftForHeight(Point3{c.x, c.y, 512}, shifted);
    // The same 464 units as above are taken from y, while z keeps the original height.
    EXPECT_EQ(shifted, (Point3{c.x, c.y - 464, 512}));
    view.shiftForHeight(Point3{c.x, c.y, 0}, shifted);
    EXPECT_EQ(shifted, (Point3{c.x, c.y, 0}));
}

TEST_F(ViewTransform, RotationTurnsTheMapCounterClockwise) {
    MapViewport view = calibratedView();
    view.setRotation(90);
    const Point c = view.center;
    // Heading east points up when the view is turned by 90 degrees.
    const std::int32_t east = static_cast<std::int32_t>(std::int64_t{1000} * 0x8000 / view.latCos);
    EXPECT_EQ(screenOf(view, Point{c.x + east, c.y}), (Point{240, 167}));
    EXPECT_EQ(screenOf(view, Point{c.x, c.y + 1000}), (Point{203, 204}));
    const Point back = mapOf(view, 240, 167);
    // A pixel spans about 48 units of longitude but only 27 of latitude here, hence the two
    // tolerances, each a little over one pixel.
    EXPECT_NEAR(back.x, c.x + east, 60);
    EXPECT_NEAR(back.y, c.y, 30);
}

TEST_F(ViewTransform, GlobeInverseOffTheDiscAndTheDiscsRadius) {
    const ProjectionScope globe(ProjectionMode::kGlobe);
    MapViewport view;
    view.setScreenRect(kScreen, 0);
    view.setScale(kScreen, metric, nullptr, 27.0f);
    view.setCenter(nullptr, degrees(20, 10));
    std::int32_t radius = 0;
    EXPECT_TRUE(view.screenExceedsGlobe(kScreen, &radius));
    // The sphere's radius is 2^30 projected units, and the ratio turns it into pixels.
    EXPECT_EQ(radius, os::mulDiv(1 << 30, view.ratioNum, view.ratioDen));
    // The corner pixel misses the globe. The answer's y is 180 degrees, which no latitude can
    // reach, so callers can tell it from a real point.
    EXPECT_EQ(mapOf(view, 0, 0), (Point{0, 0x40000000}));
    // The inverse works at the Q15 resolution of the centre's sine: back
    // on the screen the anchor's point is the anchor.
    EXPECT_EQ(screenOf(view, mapOf(view, 240, 136)), (Point{240, 136}));
    // The far side of the globe does not show.
    EXPECT_TRUE(view.onVisibleHemisphere(view.center));
    // This is the point exactly opposite the centre at (20, 10).
    EXPECT_FALSE(view.onVisibleHemisphere(degrees(-160, -10)));
    // A rectangle this large excludes nothing by position, so the next two results depend on the
    // hemisphere alone. The small rectangle then rejects a point that is on the near side.
    const Rect all(-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF);
    EXPECT_FALSE(view.isPointVisible(all, degrees(-160, -10)));
    EXPECT_TRUE(view.isPointVisible(all, degrees(30, 20)));
    EXPECT_FALSE(view.isPointVisible(Rect(0, 0, 10, 10), degrees(30, 20)));

    // A smaller scale value is closer in: at 21 the globe is larger than the screen, at 27 it
    // fitted with room around it.
    view.setScale(kScreen, metric, nullptr, 21.0f);
    EXPECT_FALSE(view.screenExceedsGlobe(kScreen, &radius));
    // The globe's values as its painter reads them.
    const graphics::GlobeViewValues& values = view.globeValues();
    EXPECT_EQ(values.scaleNumerator, view.ratioNum);
    EXPECT_EQ(values.scaleDenominator, view.ratioDen);
    EXPECT_EQ(values.globeFactor, view.unitsPerPixelHi);
    EXPECT_EQ(values.centerLongitudeSin, view.globeSin);
    EXPECT_EQ(values.centerLatitudeCos, view.latCos);
    EXPECT_TRUE(view.isGlobeView());
}

TEST_F(ViewTransform, VisibleAreaOfFlatTiltedAndGlobeViews) {
    MapViewport view = calibratedView();
    Rect area;
    Point corners[4];
    Rect projected;
    Point projectedCorners[4];
    view.visibleMapArea(kScreen, area, corners, &projected, projectedCorners, nullptr);
    // Corner 0 is the top left pixel and corner 2 the bottom right. As map y grows northwards, the
    // area's y0 comes from the bottom corner and its y1 from the top one.
    EXPECT_EQ(corners[0], mapOf(view, 0, 0));
    EXPECT_EQ(corners[2], mapOf(view, 479, 271));
    EXPECT_EQ(area, Rect(corners[0].x, corners[2].y, corners[2].x, corners[0].y));
    EXPECT_EQ(projectedCorners[1], view.projectPoint(corners[1]));
    EXPECT_EQ(view.visibleMapRect(), area);

    Rect margin;
    view.visibleMapRectWithMargin(kScreen, margin);
    // A quarter of the size is added on every side, so the result is one and a half times as wide
    // and as high.
    EXPECT_EQ(margin, Rect(area.x0 - area.width() / 4, area.y0 - area.height() / 4,
                           area.x1 + area.width() / 4, area.y1 + area.height() / 4));

    // Tilted, the top edge is the sky row.
    view.setTilt(kScreen, 25);
    view.visibleMapArea(kScreen, area, corners, nullptr, nullptr, nullptr);
    // Rows near the horizon have no usable ground point, so the corners are taken at skyRow
    // instead of row 0.
    EXPECT_EQ(corners[0], mapOf(view, 0, view.skyRow));

    // The globe with the north pole in view spans every longitude.
    const ProjectionScope globe(ProjectionMode::kGlobe);
    MapViewport earth;
    earth.setScreenRect(kScreen, 0);
    earth.setScale(kScreen, metric, nullptr, 26.0f);
    earth.setCenter(nullptr, degrees(20, 70));
    earth.visibleMapRect(kScreen, area);
    // The lower edge is 0x20000000 units, 90 degrees, south of the centre at 70 degrees, so 20
    // degrees south. The upper edge stops one unit short of the pole, as x stops one unit short of
    // a full turn.
    EXPECT_EQ(area, Rect(-0x40000000, earth.center.y - 0x20000000, 0x3FFFFFFF, 0x1FFFFFFF));
    // A small piece of it away from the poles is bounded by its corners.
    earth.setScale(kScreen, metric, nullptr, 18.0f);
    earth.setCenter(nullptr, degrees(20, 10));
    earth.visibleMapRect(kScreen, area);
    EXPECT_TRUE(area.containsPoint(earth.center));
    EXPECT_LT(area.width(), degrees(30, 0).x);
    EXPECT_GT(area.width(), 0);
    // Turned, the box of the turned screen is measured about the anchor.
    earth.setRotation(90);
    Rect turned;
    earth.visibleMapRect(kScreen, turned);
    EXPECT_TRUE(turned.containsPoint(earth.center));
    // The screen is wider than it is high, so a quarter turn lays its long side along the
    // meridian.
    EXPECT_GT(turned.height(), area.height());
    EXPECT_LT(turned.width(), area.width());
}

TEST_F(ViewTransform, MercatorAreaStopsAtTheMeridian) {
    const ProjectionScope mercator(ProjectionMode::kMercator);
    MapViewport view;
    view.setScreenRect(kScreen, 0);
    view.setScale(kScreen, metric, nullptr, 17.0f);
    view.setCenter(nullptr, degrees(170, 0));
    Rect area;
    view.visibleMapRect(kScreen, area);
    // The centre is 10 degrees from the meridian and the screen reaches past it, so x1 is held at
    // 180 degrees and does not continue beyond.
    EXPECT_EQ(area.x1, 0x40000000);
    EXPECT_LT(area.x0, view.center.x);
    EXPECT_GT(area.y1, 0);
}

TEST_F(ViewTransform, DepthTestsOfTheTiltedView) {
    MapViewport view = calibratedView();
    const Point c = view.projectedCenter;
    EXPECT_FALSE(view.isPointBeyondDepth(Point{c.x, c.y + 100000000}));
    view.setTilt(kScreen, 25);
    struct Case {
        std::int32_t depth;
        bool beyond;
    };
    // Both limits belong to the accepted range: farLimit itself passes and one unit more fails.
    // Towards the camera the range ends at half the camera distance, and points closer than that
    // are reported as beyond too.
    for (const Case& k : {Case{0, false}, Case{view.farLimit, false}, Case{view.farLimit + 1, true},
                          Case{-view.cameraDist / 2, false}, Case{-view.cameraDist / 2 - 1, true}}) {
        EXPECT_EQ(view.isPointBeyondDepth(Point{c.x, c.y + k.depth}), k.beyond) << k.depth;
    }
    // A raised point is nearer by its height.
    EXPECT_FALSE(view.isPoint3BeyondDepth(Point3{c.x, c.y + view.farLimit - 400, 0}));
    EXPECT_TRUE(view.isPoint3BeyondDepth(Point3{c.x, c.y + view.farLimit - 400, 512}));
}

TEST_F(ViewTransform, GroundMappingOfSmallShapes) {
    MapViewport view = calibratedView();
    Point shape[2] = {{250, 224}, {240, 204}};
    // The points are changed in place. From above the ground is parallel to the screen, so nothing
    // moves and the same array can be used again below.
    view.layOnGround(Point{240, 204}, shape, 2);
    EXPECT_EQ(shape[0], (Point{250, 224}));

    view.setTilt(kScreen, 25);
    view.layOnGround(Point{240, 204}, shape, 2);
    // y: 20 * 139 / 329 below the anchor.
    EXPECT_EQ(shape[0], (Point{250, 212}));
    EXPECT_EQ(shape[1], (Point{240, 204}));

    Point fixed[1] = {{250 * 256, 224 * 256}};
    view.layOnGroundQ8(Point{240 * 256, 204 * 256}, fixed, 1);
    EXPECT_EQ(fixed[0], (Point{250 * 256, 204 * 256 + 20 * 256 * 139 / 329}));
    Point viaGraphics[1] = {{250 * 256, 224 * 256}};
    // Takes no reference point: it gives what layOnGroundQ8 gives with the anchor as reference.
    view.transformTilted(viaGraphics, 1);
    EXPECT_EQ(viaGraphics[0], fixed[0]);

    // A reference on the camera's own row gives no scale: nothing moves.
    Point unmoved[2] = {{10, 20}, {-5, 7}};
    view.layOnGround(Point{240, view.cameraDistPx + view.anchor.y}, unmoved, 2);
    EXPECT_EQ(unmoved[0], (Point{10, 20}));
    EXPECT_EQ(unmoved[1], (Point{-5, 7}));
    view.layOnGroundQ8(Point{0, (view.cameraDistPx + view.anchor.y) * 256}, unmoved, 2);
    EXPECT_EQ(unmoved[0], (Point{10, 20}));
}

TEST_F(ViewTransform, LengthConversions) {
    const MapViewport view = calibratedView();
    // 10 * 133966 / 5000 = 267.9 is cut to 267. Cutting towards zero gives -267 for -10, so
    // lengths are symmetrical about zero.
    EXPECT_EQ(view.pixelsToMap(-10, 0), -view.pixelsToMap(10, 0));
    EXPECT_EQ(view.pixelsToMap(10, 0), 10 * 133966 / 5000);
    // The second argument shifts the finished length right: 267 >> 2 = 66.
    EXPECT_EQ(view.pixelsToMap(10, 2), (10 * 133966 / 5000) >> 2);
    // Several conversions never answer less than one, so zero and negative lengths still give 1.
    // mapToPixels is different and returns 0 for 0.
    EXPECT_EQ(view.pixelsToMapX(0), 1);
    EXPECT_EQ(view.pixelsToMapX(10), 10 * 133966 / 5000 * 0x8000 / view.latCos);
    EXPECT_EQ(view.metresToPixels(0), 1);
    EXPECT_EQ(view.metresToPixels(-4), 1);
    EXPECT_EQ(view.metresToPixels(1), 2);
    EXPECT_EQ(view.metresToPixels(20), 40);
    EXPECT_EQ(view.pixelsToMetres(0), 1.0f);
    EXPECT_FLOAT_EQ(view.pixelsToMetres(40), 1071.0f * os::geo::metresPerUnit);
    EXPECT_EQ(view.mapToPixels(0, false), 0);
    EXPECT_EQ(view.mapToPixels(133966, false), 5000);
    // With the flag set the length is taken along the parallel and shrinks by latCos / 0x8000.
    EXPECT_EQ(view.mapToPixels(133966, true), 5000 * view.latCos / 0x8000);
    EXPECT_EQ(view.mapLengthToPixels(-3), 1);
    EXPECT_EQ(view.mapLengthToPixels(133966), 5000);
    std::uint32_t level = 99;
    // The level is passed by reference: 99 is above the range and is written back as 28. The
    // length belongs to that level and not to the view's own scale.
    EXPECT_EQ(view.pixelsToMapXAtLevel(10, level, metric),
              10 * (107173184 / 8) / (40 / 8) * std::int64_t{0x8000} / view.latCos);
    EXPECT_EQ(level, 28u);
}

TEST_F(ViewTransform, MeridianWrapping) {
    const MapViewport view = calibratedView();
    // Spans 190 to 150 degrees west, so it holds points from both sides of the meridian. A point
    // at 170 east has to move by a full turn, to -190, to fall inside it.
    const Rect leftCrossing(os::geo::degreesToUnits(-190), 0, os::geo::degreesToUnits(-150), 100);
    const Point east = degrees(170, 5);
    const Point west = degrees(-170, 5);
    // A full turn is 2^31 units, one more than a signed 32-bit int can hold, so it is subtracted
    // in two steps.
    EXPECT_EQ(view.wrapPointToRect(leftCrossing, east), (Point{east.x - 0x7FFFFFFF - 1, east.y}));
    EXPECT_EQ(view.wrapPointToRect(leftCrossing, west), west);
    const Rect rightCrossing(os::geo::degreesToUnits(150), 0, os::geo::degreesToUnits(190), 100);
    EXPECT_EQ(view.wrapPointToRect(rightCrossing, west).x, west.x + 0x7FFFFFFF + 1);
    EXPECT_EQ(view.wrapPoint3ToRect(rightCrossing, Point3{west.x, west.y, 9}),
              (Point3{west.x + 0x7FFFFFFF + 1, west.y, 9}));
    const Rect eastern(east.x, 0, east.x + 1000, 10);
    EXPECT_EQ(view.wrapRectLongitude(leftCrossing, eastern),
              Rect(eastern.x0 - 0x7FFFFFFF - 1, 0, eastern.x1 - 0x7FFFFFFF - 1, 10));
    EXPECT_EQ(view.wrapRectLongitude(rightCrossing, eastern), eastern);
    const Point3 six[2] = {{east.x, 0, 3}, {east.x + 5, 1, 4}};
    Point3 moved[2];
    view.wrapRect6ToRect(leftCrossing, six, moved);
    EXPECT_EQ(moved[1], (Point3{east.x + 5 - 0x7FFFFFFF - 1, 1, 4}));
    // The plain difference is 0x7E000000, about 354 degrees; taking off a full turn leaves the
    // short way round, about -5.6 degrees.
    EXPECT_EQ(MapViewport::angleDelta(0x3F000000, -0x3F000000), 0x7E000000 - 0x7FFFFFFF - 1);
    EXPECT_EQ(MapViewport::angleDelta(100, -100), 200);

    // The same view no longer wraps once the projection is Mercator, so the checks above must come
    // before this line.
    const ProjectionScope mercator(ProjectionMode::kMercator);
    EXPECT_EQ(view.wrapPointToRect(leftCrossing, east), east);
}

TEST_F(ViewTransform, MercatorOrdinate) {
    EXPECT_EQ(MapViewport::mercatorY(0), 0);
    // An ordinate of 0x40000000 is half the width of the world, which makes the Mercator map
    // square. The pole, 0x20000000, has no finite ordinate and is held at this limit.
    const std::int32_t limit = MapViewport::inverseMercatorY(0x40000000);
    EXPECT_NEAR(limit, os::geo::degreesToUnits(85.0511287798066), 2);
    EXPECT_NEAR(MapViewport::mercatorY(limit), 0x40000000, 4);
    EXPECT_EQ(MapViewport::mercatorY(0x20000000), MapViewport::mercatorY(limit));
    for (double lat : {-80.0, -45.0, 1.0, 55.75, 84.0}) {
        const std::int32_t y = os::geo::degreesToUnits(lat);
        EXPECT_NEAR(MapViewport::inverseMercatorY(MapViewport::mercatorY(y)), y, 1) << lat;
    }
}

// The inverse transform answers the map point under a pixel: taken back to
// the screen it lands within a pixel of where it came from, in every
// projection, turned and tilted.
TEST_F(ViewTransform, ScreenToMapInvertsMapToScreenWithinOnePixel) {
    // The fixed seed makes a failing case come up again on the next run. Every draw moves the
    // sequence on, so adding or removing one changes all later cases.
    std::mt19937 random(20261217);
    // Requires low <= high, as the distribution does. The generator is captured by reference so
    // that it advances between calls.
    const auto pick = [&](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    struct Kind {
        const char* name;
        std::int32_t mode;
        std::int32_t lowLevel;
        std::int32_t highLevel;
    };
    // Mercator x is not wrapped: from level 19 on the screen spans more than
    // a turn and the ends leave 32 bits.  The globe's inverse resolves the
    // sphere to Q15, some 2^15 offset units: a pixel from level 18 on.
    const Kind kinds[] = {{"flat", 4, 0, 20},
                          {"flat mode 0", 0, 0, 28},
                          {"mercator", 2, 0, 18},
                          {"globe", 3, 18, 28},
                          {"globe zoomed out", 4, 21, 28}};
    int checked = 0;
    for (const Kind& kind : kinds) {
        const ProjectionScope projection(kind.mode);
        for (int n = 0; n < 80; ++n) {
            MapViewport view;
            view.setScreenRect(kScreen, pick(0, 2));
            float scale = static_cast<float>(pick(kind.lowLevel, kind.highLevel));
            // Takes off a quarter to three quarters of a level to cover fractional scales. The
            // lowest level is left alone, so the result cannot leave the kind's range.
            if (pick(0, 1) == 1 && scale > static_cast<float>(kind.lowLevel)) scale -= 0.25f * pick(1, 3);
            view.setScale(kScreen, metric, nullptr, scale);
            // Any longitude, and latitudes up to 78.75 degrees. The braces matter: they evaluate
            // the two draws from left to right, which parentheses would not guarantee.
            view.setCenter(nullptr, Point{pick(-0x40000000, 0x40000000), pick(-0x1C000000, 0x1C000000)});
            if (pick(0, 1) == 1) view.setRotation(pick(0, 359));
            if (pick(0, 1) == 1) view.setTilt(kScreen, pick(10, 89));
            const bool globe = view.isGlobe();
            // In a tilted view only rows below fitTopRow are drawn; the maximum with 0 below
            // covers a horizon that lies above the screen.
            const std::int32_t top = view.tiltInUse != 90 ? view.fitTopRow + 1 : 0;
            const std::int32_t radius = globe ? os::mulDiv(1 << 30, view.ratioNum, view.ratioDen) : 0;

            for (int i = 0; i < 4; ++i) {
                const Point pixel{pick(0, 479), pick(std::max(top, 0), 271)};
                if (globe) {
                    const std::int64_t dx = pixel.x - view.anchor.x, dy = pixel.y - view.anchor.y;
                    // Near the rim a pixel spans more than the inverse resolves.
                    if ((dx * dx + dy * dy) * 100 > std::int64_t{radius} * radius * 81) continue;
                }
                const Point map = mapOf(view, pixel.x, pixel.y);
                const Point again = screenOf(view, map);
                const std::string where = std::string(kind.name) + " case " + std::to_string(n) + " scale " +
                                          std::to_string(view.scale) + " rotation " +
                                          std::to_string(view.rotation) + " tilt " +
                                          std::to_string(view.tiltInUse) + " pixel (" +
                                          std::to_string(pixel.x) + ", " + std::to_string(pixel.y) + ")";
                EXPECT_LE(std::abs(again.x - pixel.x), 1) << where;
                EXPECT_LE(std::abs(again.y - pixel.y), 1) << where;

                // And from the map side: the map point taken to the screen,
                // back and to the screen again stays within the pixel.
                const Point twice = screenOf(view, mapOf(view, again.x, again.y));
                EXPECT_LE(std::abs(twice.x - again.x), 1) << where;
                EXPECT_LE(std::abs(twice.y - again.y), 1) << where;
                ++checked;
            }
        }
    }
    // At most 5 * 80 * 4 = 1600 pixels are tried. The lower bound makes the test fail if the rim
    // rule ever skips so many that little is checked.
    EXPECT_GT(checked, 1000);
}

}  // namespace

}  // namespace render

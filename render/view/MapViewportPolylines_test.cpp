#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

#include "base/collections/Vector.h"
#include "base/system/IntMath.h"
#include "base/testing/RefusingHeap.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "render/view/PolylineStore.h"

namespace render {
namespace {

using testing::calibratedView;
using testing::degrees;
using testing::FixedUnits;
using testing::kScreen;
using testing::RecordedScene;

std::vector<Point> toStd(const os::Vector<Point>& v) { return std::vector<Point>(v.begin(), v.end()); }

Point offsetFrom(const Point& c, std::int32_t dx, std::int32_t dy) { return Point{c.x + dx, c.y + dy}; }

// The calibrated view tilted by 25 degrees.
MapViewport tiltedView(std::int32_t rotation) {
    MapViewport view = calibratedView();
    view.setRotation(rotation);
    view.setTilt(kScreen, 25);
    return view;
}

// Level 28 in the projection word at start: the globe, 127 pixels in radius,
// around the middle of the 480 x 272 screen.
MapViewport globeView(double longitude, double latitude) {
    const FixedUnits metric;
    MapViewport view;
    view.setScreenRect(kScreen, 0);
    view.setScale(kScreen, metric, nullptr, 28.0f);
    view.setCenter(nullptr, degrees(longitude, latitude));
    return view;
}

std::int32_t globeRadius(const MapViewport& view) {
    return os::mulDiv(1 << 30, view.ratioNum, view.ratioDen);
}

double distanceFromAnchor(const MapViewport& view, const Point& p, double unit = 1.0) {
    return std::hypot(p.x / unit - view.anchor.x, p.y / unit - view.anchor.y);
}

// Depth and sideways position of a map point in the view's rotated frame.
void rotatedFrame(const MapViewport& view, const Point& p, std::int64_t& across, std::int64_t& depth) {
    const Point o = view.flatOffset(p);
    across = (std::int64_t{o.x} * view.rotationCos - std::int64_t{o.y} * view.rotationSin) >> 10;
    depth = (std::int64_t{o.y} * view.rotationCos + std::int64_t{o.x} * view.rotationSin) >> 10;
}

// The map point at (across, depth) of the rotated frame.
Point fromRotatedFrame(const MapViewport& view, std::int64_t across, std::int64_t depth) {
    const std::int64_t dx = (across * view.rotationCos + depth * view.rotationSin) >> 10;
    const std::int64_t dy = (depth * view.rotationCos - across * view.rotationSin) >> 10;
    return view.unprojectOffset(dx, dy);
}

class ViewPolylines : public ::testing::Test {
protected:
    RecordedScene scene;
};

// --- The converters' duplicate rules ---------------------------------------------------

TEST_F(ViewPolylines, TopDownConvertersDropConsecutiveDuplicatesAndTheRingsClosingPoint) {
    const MapViewport view = calibratedView();
    const Point c = view.center;
    // 1000 units east are 21 pixels, so 10 units east or north stay on the
    // centre's pixel.
    const std::vector<Point> line{c, offsetFrom(c, 10, 0), offsetFrom(c, 1000, 0), offsetFrom(c, 1000, 10),
                                  offsetFrom(c, 5, 5)};
    struct Case {
        const char* what;
        bool closed;
        std::vector<Point> expected;
    };
    const Case cases[] = {
        {"open line", false, {{240, 204}, {261, 204}, {240, 204}}},
        {"ring: the last point on the first's pixel goes", true, {{240, 204}, {261, 204}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Point out[8];
        std::uint32_t n = view.mapPointsToScreen(line.data(), 5, out, k.closed);
        EXPECT_EQ(std::vector<Point>(out, out + n), k.expected);
        n = view.mapPointsToScreenClipped(line.data(), 5, out, 8, k.closed);
        EXPECT_EQ(std::vector<Point>(out, out + n), k.expected);

        std::vector<Point3> withHeight;
        for (const Point& p : line) withHeight.push_back(Point3{p.x, p.y, 4000});
        n = view.mapPoints3ToScreen(withHeight.data(), 5, out, k.closed);
        EXPECT_EQ(std::vector<Point>(out, out + n), k.expected);

        os::Vector<Point> projected;
        Rect bounds;
        n = view.projectPolyline(line.data(), 5, projected, k.closed, &bounds);
        EXPECT_EQ(toStd(projected), k.expected);
        EXPECT_EQ(bounds, (Rect{240, 204, 261, 204}));
    }

    // In 24.8 the small steps are distinct; only a ring's exact return to its
    // first point is dropped, and the plain copies keep everything.
    const std::vector<Point> ring{c, offsetFrom(c, 10, 0), offsetFrom(c, 1000, 0), offsetFrom(c, 1000, 0), c};
    Point out[8];
    EXPECT_EQ(view.mapPointsToQ8(ring.data(), 5, out, false), 4u);
    EXPECT_EQ(out[0], (Point{61440, 52224}));
    EXPECT_EQ(out[3], (Point{61440, 52224}));
    EXPECT_EQ(view.mapPointsToQ8(ring.data(), 5, out, true), 3u);
    EXPECT_NE(out[1], out[0]);
    std::vector<Point> projectedRing;
    for (const Point& p : ring) projectedRing.push_back(view.projectPoint(p));
    EXPECT_EQ(view.projectedPointsToQ8(projectedRing.data(), 5, out), 5u);
    EXPECT_EQ(out[2], out[3]);
    EXPECT_EQ(view.projPointsToQ8(projectedRing.data(), 5, out, true), 3u);
}

// The 24.8 polyline needs two points, the whole-pixel one only one; the
// 24.8 result goes after the buffer's offset and cuts it there.
TEST_F(ViewPolylines, PolylineCountsAndTheBufferOffset) {
    const MapViewport view = calibratedView();
    const Point c = view.center;
    os::Vector<Point> buffer;
    for (std::int32_t i = 0; i < 3; ++i) ASSERT_TRUE(buffer.pushBack(Point{-i, -i}));
    EXPECT_EQ(view.projectPolylineQ8(&c, 1, ScreenPointBuffer{&buffer, 3}, false, nullptr), 0u);
    EXPECT_EQ(buffer.size(), 3u);

    const Point two[2] = {c, offsetFrom(c, 1000, 0)};
    ASSERT_EQ(view.projectPolylineQ8Public(two, 2, ScreenPointBuffer{&buffer, 2}, false, nullptr), 2u);
    ASSERT_EQ(buffer.size(), 4u);
    EXPECT_EQ(buffer[1], (Point{-1, -1}));
    EXPECT_EQ(buffer[2], (Point{61440, 52224}));

    os::Vector<Point> whole;
    EXPECT_EQ(view.projectPolyline(&c, 1, whole, false, nullptr), 1u);
    EXPECT_EQ(whole.size(), 1u);
    EXPECT_EQ(view.projectPolylinePublic(&c, 0, whole, false, nullptr), 0u);
    EXPECT_EQ(whole.size(), 0u);

    // Halved for filling: the duplicate test follows the division.
    const Point steps[3] = {c, offsetFrom(c, 50, 0), offsetFrom(c, 1000, 0)};
    EXPECT_EQ(view.projectPolygonScaled(steps, 3, whole, false, 2, 2), 2u);
    EXPECT_EQ(toStd(whole), (std::vector<Point>{{120, 102}, {130, 102}}));

    Rect bounds;
    view.screenBoundsOfPoints(steps, 3, bounds);
    EXPECT_EQ(bounds, (Rect{240, 204, 261, 204}));
}

// --- Depth clipping ----------------------------------------------------------------------

// A line from behind the camera to beyond the far limit keeps two points, on
// the near depth and on the far limit, both on the line.
TEST_F(ViewPolylines, TiltedLineClippedAtTheNearAndFarDepths) {
    for (const std::int32_t rotation : {0, 30, 200}) {
        SCOPED_TRACE(rotation);
        const MapViewport view = tiltedView(rotation);
        ASSERT_EQ(view.tiltInUse, 25);
        ASSERT_EQ(view.cameraDist, 8814);
        ASSERT_EQ(view.farLimit, 17806);
        const std::int64_t nearPlain = view.cameraDist / -2, nearHigh = view.cameraDist * -2 / 3;
        const Point line[2] = {fromRotatedFrame(view, 300, -20000), fromRotatedFrame(view, 900, 40000)};
        // Exact in the rotated frame.  Turned back, the depth of the
        // unrotated view stays exact; a rotation's Q10 cosine and sine are
        // not quite of unit length, which scales the depth by their norm.
        const std::int64_t norm = std::int64_t{view.rotationCos} * view.rotationCos +
                                  std::int64_t{view.rotationSin} * view.rotationSin - (1 << 20);
        const std::int64_t slack = rotation == 0 ? 0 : 3 + 40000 * std::llabs(norm) / (1 << 20);

        Point clipped[4];
        ASSERT_EQ(view.clipToDepth(line, 2, clipped, 4, false), 2u);
        const std::int64_t wanted[2] = {nearPlain, view.farLimit};
        for (int i = 0; i < 2; ++i) {
            std::int64_t across, depth;
            rotatedFrame(view, clipped[i], across, depth);
            EXPECT_LE(std::llabs(depth - wanted[i]), slack) << i;
            // On the line: across grows by 600 over 60000 of depth.
            EXPECT_LE(std::llabs(across - (300 + (depth + 20000) / 100)), 4 + slack) << i;
        }

        const Point3 line3[2] = {Point3{line[0].x, line[0].y, 0}, Point3{line[1].x, line[1].y, 0}};
        Point3 clipped3[4];
        ASSERT_EQ(view.clip3ToDepth(line3, 2, clipped3, 4, false), 2u);
        std::int64_t across, depth;
        rotatedFrame(view, clipped3[0].xy(), across, depth);
        EXPECT_LE(std::llabs(depth - nearHigh), slack);

        // Only the capacity is written.
        EXPECT_EQ(view.clipToDepth(line, 2, clipped, 1, false), 1u);
    }

    // On the screen the far end lies on the far row.
    const MapViewport view = tiltedView(0);
    const Point line[2] = {fromRotatedFrame(view, 0, -20000), fromRotatedFrame(view, 0, 40000)};
    Point out[4];
    ASSERT_EQ(view.mapPointsToScreenClippedPublic(line, 2, out, 4, false), 2u);
    EXPECT_EQ(out[0].x, 240);
    EXPECT_GT(out[0].y, 272);
    EXPECT_NEAR(out[1].y, view.farRow, 1);
}

// Kinds of input and what each threshold keeps.
TEST_F(ViewPolylines, DepthClipOfRingsAndPointsWithHeight) {
    const MapViewport view = tiltedView(0);
    const std::int32_t far = view.farLimit;
    const Point beyond[4] = {fromRotatedFrame(view, -500, far + 100), fromRotatedFrame(view, 500, far + 100),
                             fromRotatedFrame(view, 500, far + 900), fromRotatedFrame(view, -500, far + 900)};
    Point out[8];
    EXPECT_EQ(view.clipToDepth(beyond, 4, out, 8, true), 0u);
    EXPECT_EQ(view.mapPointsToScreenClipped(beyond, 4, out, 8, true), 0u);
    os::Vector<Point> projected;
    EXPECT_EQ(view.projectPolyline(beyond, 4, projected, true, nullptr), 0u);

    // A ring across the far limit: its two near corners and two crossings.
    const Point across[4] = {fromRotatedFrame(view, -500, far - 1000),
                             fromRotatedFrame(view, 500, far - 1000), fromRotatedFrame(view, 500, far + 1000),
                             fromRotatedFrame(view, -500, far + 1000)};
    ASSERT_EQ(view.clipToDepth(across, 4, out, 8, true), 4u);
    EXPECT_EQ(out[0].y - view.center.y, far);
    EXPECT_EQ(out[1], across[0]);
    EXPECT_EQ(out[2], across[1]);
    EXPECT_EQ(out[3].y - view.center.y, far);
    // An open line does not close: the last corner's segment back is not cut.
    EXPECT_EQ(view.clipToDepth(across, 4, out, 8, false), 3u);

    // The same ring in projected points.
    Point projectedRing[4];
    for (int i = 0; i < 4; ++i) projectedRing[i] = view.projectPoint(across[i]);
    ASSERT_EQ(view.clipProjectedToDepth(projectedRing, 4, out, 8, true), 4u);
    EXPECT_EQ(out[0].y - view.projectedCenter.y, far);

    // Single thresholds on their own: keepFar keeps what lies at or beyond.
    EXPECT_EQ(view.clipAtDepth(across, 4, out, 8, true, far, true), 4u);
    EXPECT_EQ(out[0].y - view.center.y, far);
    EXPECT_EQ(view.clipProjectedAtDepth(projectedRing, 4, out, 8, true, far - 2000, false), 0u);

    // With height: the line leaves when its raised depth passes the limit;
    // the crossing lies on the limit lowered by the inside point's height
    // (none here), its height taken along the line.
    const Point3 climb[2] = {Point3{across[0].x, across[0].y, 0}, Point3{across[3].x, across[3].y, 2000}};
    Point3 out3[4];
    ASSERT_EQ(view.clip3ToDepth(climb, 2, out3, 4, false), 2u);
    EXPECT_EQ(out3[1].y - view.center.y, far);
    EXPECT_NEAR(out3[1].z, 1000, 2);
    const Point3 sinking[2] = {Point3{across[0].x, across[0].y, 1000},
                               Point3{across[3].x, across[3].y, 1000}};
    ASSERT_EQ(view.clip3ToDepth(sinking, 2, out3, 4, false), 2u);
    EXPECT_EQ(out3[1].y - view.center.y, far - ((1000 * view.tiltCos) >> 10));
    EXPECT_EQ(out3[1].z, 1000);
    Point3 projectedClimb[2] = {view.projectPoint3(climb[0]), view.projectPoint3(climb[1])};
    EXPECT_EQ(view.clipProjected3AtDepth(projectedClimb, 2, out3, 4, false, far, false), 2u);
    Point screen[4];
    EXPECT_EQ(view.mapPoints3ToScreenClipped(climb, 2, screen, 4, false), 2u);
    EXPECT_EQ(view.projPoints3ToScreenClipped(projectedClimb, 2, screen, 4, false), 2u);
    EXPECT_EQ(view.projPoints3ToQ8Clipped(projectedClimb, 2, screen, 4, false), 2u);
}

// --- The globe ---------------------------------------------------------------------------

// A band from 60 N to 60 S around the world: its front half shows, and where
// it goes behind the globe the output follows the rim, at the globe's
// radius, between the exit and the re-entry.
TEST_F(ViewPolylines, GlobeRingFollowsTheRimBehindTheGlobe) {
    const MapViewport view = globeView(0, 0);
    ASSERT_TRUE(view.isGlobe());
    const std::int32_t radius = globeRadius(view);
    ASSERT_EQ(radius, 127);
    const Point band[4] = {degrees(-180, 60),
                           {0x40000000, degrees(0, 60).y},
                           {0x40000000, degrees(0, -60).y},
                           degrees(-180, -60)};
    struct Form {
        const char* what;
        double unit;
    };
    for (const Form form : {Form{"pixels", 1.0}, Form{"24.8", 256.0}}) {
        SCOPED_TRACE(form.what);
        os::Vector<Point> out;
        Rect bounds;
        std::uint32_t n;
        if (form.unit == 1.0)
            n = view.projectGlobeRing(band, 4, out, true, &bounds);
        else
            n = view.projectGlobeRingQ8(band, 4, ScreenPointBuffer{&out, 0}, true, &bounds);
        ASSERT_EQ(out.size(), n);
        std::uint32_t rimLeft = 0, rimRight = 0;
        for (const Point& p : out) {
            const double d = distanceFromAnchor(view, p, form.unit);
            EXPECT_LE(d, radius + 1.0);
            const double dy = p.y / form.unit - view.anchor.y;
            // Rim points between 60 N and 60 S on either side.
            if (d >= radius - 1.0 && std::abs(dy) < radius * 0.85)
                ++(p.x / form.unit > view.anchor.x ? rimRight : rimLeft);
        }
        EXPECT_GE(rimRight, 5u);
        EXPECT_GE(rimLeft, 5u);
        EXPECT_NEAR(bounds.x1 / form.unit, view.anchor.x + radius, 1.0);
        EXPECT_NEAR(bounds.x0 / form.unit, view.anchor.x - radius, 1.0);
    }
    os::Vector<Point> out;
    EXPECT_EQ(view.projectGlobeRing(band, 1, out, true, nullptr), 0u);
    EXPECT_EQ(out.size(), 0u);
}

// Segments bend with the sphere in pieces of ratioDen * 10 / ratioNum map
// units (about ten pixels): 60 degrees of equator at 14.1 degrees a piece
// are four pieces.
TEST_F(ViewPolylines, GlobeSegmentsAreCutIntoPiecesOfTenPixels) {
    const MapViewport view = globeView(0, 0);
    ASSERT_EQ(std::int64_t{view.ratioDen} * 10 / view.ratioNum, 84173624);
    const Point equator[2] = {degrees(-30, 0), degrees(30, 0)};
    os::Vector<Point> out;
    ASSERT_EQ(view.projectGlobeRing(equator, 2, out, false, nullptr), 5u);
    EXPECT_EQ(out[0].x, view.anchor.x - 64);
    EXPECT_EQ(out[4].x, view.anchor.x + 64);
    for (const Point& p : out) EXPECT_EQ(p.y, view.anchor.y);
    // A ring adds its closing segment's pieces, back over the same points.
    EXPECT_EQ(view.projectGlobeRing(equator, 2, out, true, nullptr), 9u);
}

// Each thread projects with scratch of its own, so views on two threads do
// not disturb each other.
TEST_F(ViewPolylines, ThreadsProjectSideBySide) {
    const MapViewport view = tiltedView(30);
    std::vector<Point> line;
    for (std::int32_t i = 0; i < 200; ++i)
        line.push_back(fromRotatedFrame(view, (i % 9) * 700 - 3000, i * 400 - 30000));
    os::Vector<Point> expected;
    ASSERT_GT(view.projectPolyline(line.data(), 200, expected, false, nullptr), 2u);
    bool same[2] = {true, true};
    auto work = [&](int t) {
        os::Vector<Point> out;
        for (int round = 0; round < 200; ++round) {
            view.projectPolyline(line.data(), 200 - t * (round % 2), out, false, nullptr);
            if (t == 0 && toStd(out) != toStd(expected)) same[t] = false;
        }
        view.projectPolyline(line.data(), 200, out, false, nullptr);
        if (toStd(out) != toStd(expected)) same[t] = false;
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}

// Seen from above the north pole, a band from 30 N to 30 S leaves the
// visible half at one place and comes back at the same: the polygon for
// filling closes with a whole turn along the rim, the outline does not.
TEST_F(ViewPolylines, PoleEnclosingPolygonClosesAlongTheWholeRim) {
    const MapViewport view = globeView(0, 90);
    const std::int32_t radius = globeRadius(view);
    const Point band[4] = {degrees(-180, 30),
                           {0x40000000, degrees(0, 30).y},
                           {0x40000000, degrees(0, -30).y},
                           degrees(-180, -30)};
    auto rimQuadrants = [&](const os::Vector<Point>& points) {
        int mask = 0;
        for (const Point& p : points) {
            if (distanceFromAnchor(view, p) < radius - 3.0) continue;
            const int dx = p.x - view.anchor.x, dy = p.y - view.anchor.y;
            if (std::abs(dx) > radius / 4 && std::abs(dy) > radius / 4)
                mask |= 1 << ((dx > 0) * 2 + (dy > 0));
        }
        return mask;
    };
    os::Vector<Point> polygon, outline;
    ASSERT_GT(view.projectPolygonScaled(band, 4, polygon, true, 1, 1), 0u);
    ASSERT_GT(view.projectGlobeRing(band, 4, outline, true, nullptr), 0u);
    EXPECT_EQ(rimQuadrants(polygon), 0xF);
    EXPECT_EQ(rimQuadrants(outline), 0);
    // The 30 N circle itself lies inside the rim.
    EXPECT_NEAR(distanceFromAnchor(view, outline[0]), radius * std::cos(30 * std::numbers::pi / 180), 1.5);
}

TEST_F(ViewPolylines, GlobeConvertersSkipTheFarSide) {
    const MapViewport view = globeView(0, 0);
    const Point points[4] = {degrees(0, 0), degrees(120, 0), degrees(170, 10), degrees(30, 0)};
    Point out[4];
    ASSERT_EQ(view.mapPointsToScreenClipped(points, 4, out, 4, false), 2u);
    EXPECT_EQ(out[0], view.anchor);
    EXPECT_GT(out[1].x, view.anchor.x);
    ASSERT_EQ(view.mapPointsToQ8Clipped(points, 4, out, 4, false), 2u);
    EXPECT_EQ(out[0], (Point{view.anchor.x * 256, view.anchor.y * 256}));
    EXPECT_EQ(view.projPointsToQ8Clipped(points, 4, out, 4, false), 2u);
    Point p;
    EXPECT_FALSE(view.visibleToScreen(points[1], p));
    EXPECT_FALSE(view.visibleToScreenQ8(points[2], p));
}

// --- Rim arcs and angles ----------------------------------------------------------------

TEST_F(ViewPolylines, RimArcsRunAtTheRadiusToTheirEndAngle) {
    const MapViewport view = globeView(0, 0);
    const Point a = view.anchor;
    Point out[64];
    Rect bounds;
    ASSERT_EQ(view.horizonArc(0, 0x20000000, 100, 4, out, &bounds), 4u);
    EXPECT_EQ(out[3], (Point{a.x, a.y - 100}));
    // Both coordinates are rounded down.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(distanceFromAnchor(view, out[i]), 100.0, 1.5);
    EXPECT_EQ(bounds, (Rect{a.x, a.y - 100, out[0].x, out[0].y}));

    ASSERT_EQ(view.horizonArcQ8(0, -0x20000000, 100, 4, out, nullptr), 4u);
    EXPECT_EQ(out[3], (Point{a.x * 256, (a.y + 100) * 256}));
    ASSERT_EQ(view.horizonArcScaled(0, 0x40000000, 100, 2, out, 2, 4), 2u);
    EXPECT_EQ(out[0], (Point{a.x / 2, (a.y - 100) / 4}));
    EXPECT_EQ(out[1], (Point{(a.x - 100) / 2, a.y / 4}));

    // Fifty steps on a rim of two pixels keep only the distinct pixels.
    const std::uint32_t kept = view.horizonArc(0, 0x20000000, 2, 50, out, nullptr);
    EXPECT_LE(kept, 4u);
    for (std::uint32_t i = 1; i < kept; ++i) EXPECT_NE(out[i], out[i - 1]);

    std::int32_t right, up;
    view.screenAnglesOf(Point{a.x + 50, a.y}, Point{a.x, a.y - 50}, right, up);
    EXPECT_EQ(right, 0);
    EXPECT_NEAR(up, 0x20000000, 64);
    view.screenAnglesOfQ8(Point{a.x * 256, (a.y + 50) * 256}, Point{(a.x - 50) * 256, a.y * 256}, right, up);
    EXPECT_NEAR(right, -0x20000000, 64);
    EXPECT_NEAR(up, 0x40000000, 64);
}

// --- Shapes on a segment ----------------------------------------------------------------

TEST(ViewSegmentShapes, ArrowHeadsAndBodies) {
    const Point seg[2] = {{0, 0}, {10, 0}};
    Point head[3], body[4];
    std::int32_t length = 0;
    EXPECT_EQ(MapViewport::arrowHead(seg, 6, 12, head, length, 0), 0);
    EXPECT_EQ(MapViewport::arrowHead(seg, 6, 8, head, length, 2), 0);
    const Point same[2] = {{4, 4}, {4, 4}};
    EXPECT_EQ(MapViewport::arrowBody(same, 6, 0, body, 0), 0);

    ASSERT_EQ(MapViewport::arrowHead(seg, 6, 8, head, length, 0), 1);
    EXPECT_EQ(std::vector<Point>(head, head + 3), (std::vector<Point>{{1, 3}, {1, -3}, {9, 0}}));
    EXPECT_EQ(length, 10);
    ASSERT_EQ(MapViewport::arrowBody(seg, 6, 8, body, 1), 1);
    EXPECT_EQ(std::vector<Point>(body, body + 4), (std::vector<Point>{{2, 3}, {2, -3}, {10, -3}, {10, 3}}));

    // Large widths and lengths work in 1/64 units.
    const Point longSeg[2] = {{0, 0}, {0, 100000}};
    ASSERT_EQ(MapViewport::arrowHead(longSeg, 0x8000, 0x10000, head, length, 0), 1);
    EXPECT_EQ(std::vector<Point>(head, head + 3),
              (std::vector<Point>{{-16384, 17232}, {16384, 17232}, {0, 82768}}));

    const Point3 rising[2] = {{0, 0, 0}, {10, 0, 100}};
    Point3 head3[3], body3[4];
    ASSERT_EQ(MapViewport::arrowHead3(rising, 6, 8, head3, length, 0), 1);
    EXPECT_EQ(head3[0], (Point3{1, 3, 10}));
    EXPECT_EQ(head3[2], (Point3{9, 0, 90}));
    ASSERT_EQ(MapViewport::arrowBody3(rising, 6, 8, body3, 0), 1);
    EXPECT_EQ(body3[3], (Point3{9, 3, 90}));
}

// --- Point runs of the shared buffers ---------------------------------------------------

class ViewPointRuns : public ViewPolylines {
protected:
    void SetUp() override { clearStore(); }
    void TearDown() override { clearStore(); }
    static void clearStore() {
        PolylineRecordPool::instance().beginFrame();
        PolylineRecordPool::instance().endFrame();
    }
    static PolylineRecord flatRun(const std::vector<Point>& points) {
        PolylineRecord run;
        run.points2d = FlatPointBuffer::append(static_cast<std::uint32_t>(points.size()));
        run.count = static_cast<std::int32_t>(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) FlatPointBuffer::data()[run.points2d + i] = points[i];
        return run;
    }
};

TEST_F(ViewPointRuns, FlatRunsInWholePixelsAnd1616) {
    const MapViewport view = calibratedView();
    const Point c = view.center;
    const Point east = view.projectPoint(offsetFrom(c, 1000, 0));
    ASSERT_EQ(FlatPointBuffer::append(5), 0);
    PolylineRecord run = flatRun({view.projectPoint(c), view.projectPoint(offsetFrom(c, 10, 0)), east});
    PolylineRecord rest;
    os::Vector<Point> out;
    EXPECT_EQ(view.projectPointRun(run, rest, out, false, false), 2u);
    EXPECT_EQ(toStd(out), (std::vector<Point>{{240, 204}, {261, 204}}));
    EXPECT_EQ(rest.count, 0);
    EXPECT_EQ(view.projectPointRunPublic(run, rest, out, true, false), 3u);
    EXPECT_EQ(out[0], (Point{240 << 16, 204 << 16}));
    EXPECT_EQ(view.projectPointRun(run, rest, out, true, true), 2u);

    // A run with heights is read from the other buffer; its heights do not
    // move the points.
    PolylineRecord deep;
    deep.points3d = PointBuffer::append(2);
    deep.count = 2;
    PointBuffer::data()[deep.points3d] = Point3{view.projectedCenter.x, view.projectedCenter.y, 5000};
    PointBuffer::data()[deep.points3d + 1] = Point3{east.x, east.y, 0};
    EXPECT_EQ(view.projectPointRun(deep, rest, out, false, false), 2u);
    EXPECT_EQ(toStd(out), (std::vector<Point>{{240, 204}, {261, 204}}));

    // A run reaching past the buffer stops where the buffer does.
    PolylineRecord overlong = run;
    overlong.count = 1000;
    EXPECT_EQ(view.projectPointRun(overlong, rest, out, false, false), 2u);
}

// On the globe a run that goes behind and comes back is split: the run keeps
// what was drawn, the rest starts at the point where it reappears.
TEST_F(ViewPointRuns, GlobeRunSplitsWhereItComesBack) {
    const MapViewport view = globeView(0, 0);
    // 340 degrees east is 20 west, seen again after the far side.
    const Point far340{static_cast<std::int32_t>(std::int64_t{0x80000000} * 340 / 360), 0};
    struct Case {
        const char* what;
        std::vector<Point> points;
        std::int32_t keeps;
        std::int32_t restCount;
        bool copied;
    };
    const Case cases[] = {
        {"gone at point 1, back at point 2", {degrees(0, 0), degrees(170, 0), far340}, 2, 1, false},
        {"gone and back within one segment", {degrees(0, 0), far340}, 2, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PolylineRecord run = flatRun(k.points);
        const std::int32_t start = run.points2d;
        PolylineRecord rest;
        os::Vector<Point> out;
        const std::uint32_t n = view.projectPointRun(run, rest, out, false, false);
        ASSERT_GT(n, 1u);
        EXPECT_EQ(out[0], view.anchor);
        // The drawn part ends at the rim on the right.
        EXPECT_NEAR(out[n - 1].x, view.anchor.x + globeRadius(view), 5);
        EXPECT_EQ(run.count, k.keeps);
        ASSERT_EQ(rest.count, k.restCount);
        if (k.copied) {
            EXPECT_GE(rest.points2d, start + run.count);
            EXPECT_EQ(FlatPointBuffer::data()[start + 1], far340);
        } else {
            EXPECT_EQ(rest.points2d, start + 2);
        }
        // The rest begins on the visible side, just past 90 W.
        const Point back = FlatPointBuffer::data()[rest.points2d];
        EXPECT_TRUE(view.onVisibleHemisphere(back));
        // Pieces are about 14 degrees long at this scale.
        EXPECT_NEAR(back.x, -0x20000000, 0x20000000 / 90 * 15);
        PolylineRecord after;
        EXPECT_GT(view.projectPointRun(rest, after, out, false, false), 0u);
        EXPECT_EQ(after.count, 0);
    }
}

TEST_F(ViewPointRuns, SplittingRuns) {
    ASSERT_EQ(PointBuffer::append(20), 0);
    for (std::int32_t i = 0; i < 20; ++i) PointBuffer::data()[i] = Point3{i, 2 * i, 3 * i};
    PolylineRecord run;
    run.points3d = 5;
    run.count = 6;
    run.style = 7;
    PolylineRecord rest;
    MapViewport::splitPointRun(run, 2, rest, 1);
    EXPECT_EQ(run.count, 3);
    EXPECT_EQ(rest.points3d, 8);
    EXPECT_EQ(rest.count, 3);
    EXPECT_EQ(rest.style, 7);

    run.count = 6;
    MapViewport::splitPointRun(run, 2, rest, 0);
    EXPECT_EQ(run.count, 3);
    EXPECT_EQ(rest.count, 4);
    ASSERT_EQ(rest.points3d, 20);
    EXPECT_EQ(PointBuffer::data()[20], (Point3{7, 14, 21}));
    EXPECT_EQ(PointBuffer::data()[23], (Point3{10, 20, 30}));
}

// --- Pooling and running out of room -------------------------------------------------------

// Everything a frame projects, twice: the second time not one allocation is
// asked for (the heap refuses them all) and the answers are the same.
TEST_F(ViewPointRuns, ProjectingAgainAllocatesNothing) {
    const MapViewport flat = calibratedView();
    const MapViewport tilted = tiltedView(30);
    const MapViewport globe = globeView(10, 20);
    const Point c = flat.center;
    std::vector<Point> line;
    for (std::int32_t i = 0; i < 300; ++i)
        line.push_back(offsetFrom(c, (i % 7) * 3000 - 9000, i * 400 - 40000));
    std::vector<Point> projectedLine;
    for (const Point& p : line) projectedLine.push_back(tilted.projectPoint(p));
    std::vector<Point> world;
    for (std::int32_t i = 0; i < 36; ++i) world.push_back(degrees(i * 10 - 180, (i % 5) * 15 - 30));

    os::Vector<Point> a, b, q8, polygon, runOut, screen;
    ASSERT_TRUE(screen.resize(600));
    PolylineRecord run, rest;
    auto frame = [&] {
        std::vector<std::uint32_t> counts;
        PolylineRecordPool::instance().beginFrame();
        run = flatRun(projectedLine);
        counts.push_back(tilted.projectPolyline(line.data(), 300, a, false, nullptr));
        counts.push_back(tilted.mapPointsToScreenClipped(line.data(), 300, screen.data(), 600, true));
        counts.push_back(flat.projectPolylineQ8(line.data(), 300, ScreenPointBuffer{&q8, 0}, false, nullptr));
        counts.push_back(globe.projectGlobeRing(world.data(), 36, b, true, nullptr));
        counts.push_back(globe.projectPolygonScaled(world.data(), 36, polygon, true, 2, 2));
        counts.push_back(tilted.projectPointRun(run, rest, runOut, true, true));
        PolylineRecordPool::instance().endFrame();
        return counts;
    };
    const std::vector<std::uint32_t> first = frame();
    const std::vector<Point> firstRing = toStd(b);
    for (std::uint32_t n : first) EXPECT_GT(n, 1u);

    os::testing::RefusingHeap heap;
    heap.refuseAll(true);
    EXPECT_EQ(frame(), first);
    EXPECT_EQ(heap.requests(), 0u);
    EXPECT_EQ(toStd(b), firstRing);
    heap.refuseAll(false);

    // After the frame the store is empty and keeps its room.
    EXPECT_EQ(FlatPointBuffer::size(), 0u);
    EXPECT_GE(FlatPointBuffer::points().capacity(), 300u);
}

// Room that cannot be had ends the output where the room ends.
TEST_F(ViewPolylines, OutputThatCannotGrowEndsThere) {
    const MapViewport view = calibratedView();
    const Point c = view.center;
    std::vector<Point> line;
    for (std::int32_t i = 0; i < 6; ++i) line.push_back(offsetFrom(c, i * 1000, 0));
    os::Vector<Point> full;
    ASSERT_EQ(view.projectPolyline(line.data(), 6, full, false, nullptr), 6u);

    os::Vector<Point> out;
    ASSERT_TRUE(out.reserve(3));
    {
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_EQ(view.projectPolyline(line.data(), 6, out, false, nullptr), 3u);
        EXPECT_EQ(toStd(out), std::vector<Point>(full.begin(), full.begin() + 3));
        os::Vector<Point> none;
        EXPECT_EQ(globeView(0, 0).projectGlobeRing(line.data(), 6, none, false, nullptr), 0u);
        EXPECT_EQ(none.size(), 0u);
    }

    // A thread of its own has scratch of its own: with no memory to be had,
    // the tilted view's clip keeps nothing and writes nothing.
    const MapViewport tilted = tiltedView(0);
    std::uint32_t clipped = 99;
    Point screen[12];
    {
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        std::thread worker(
            [&] { clipped = tilted.mapPointsToScreenClipped(line.data(), 6, screen, 12, false); });
        worker.join();
    }
    EXPECT_EQ(clipped, 0u);
}

}  // namespace
}  // namespace render

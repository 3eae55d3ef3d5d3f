// The route line layer against a recording line renderer and routes of the
// test's own: the styles a record gets, the snap and projection distances,
// where a position comes onto the route, the scaling of shortened segments,
// the trimmed polylines, and what a route plan, the driven legs and a track
// hand the renderer, in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/geometry/MapUnits.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/route/StraightRoute.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "render/view/PolylineStore.h"
#include "screens/mapscreen/route/RouteLineLayer.h"
#include "screens/testing/RouteLineFakes.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using render::PolylineRecord;
using render::PolylineRecordPool;
using testing::FakeActiveRoute;
using testing::FakeJams;
using testing::RecordingLines;
using testing::RunLeg;
using Lines = std::vector<std::string>;

// Fixture shared by the tests below. googletest builds a new one for each test, so view, route,
// recorder and layer start fresh, but the settings and the record pool are process-wide singletons
// and would carry state from test to test; SetUp and TearDown therefore bracket every body with
// fresh settings and one open pool frame. Several tests draw repeatedly with the same layer, which
// also exercises the lists it keeps between draws.
class RouteLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        // Driven legs are off unless a test turns them on, so the expected lists of the other
        // drawActiveRoute tests hold just the lines ahead.
        settings::Settings::instance().DrawPassedRoute.set(false);
        PolylineRecordPool::instance().beginFrame();
    }
    void TearDown() override {
        // The reverse of SetUp: the frame opened last is closed first, then the settings go.
        PolylineRecordPool::instance().endFrame();
        app::testing::dropSettings();
    }

    // A record of the 3D buffer holding the points.
    static std::int32_t recordOf(const std::vector<os::Point3>& points) {
        // Builds by hand what the layer would otherwise make: a record from the pool, plus a run
        // of points appended to the shared 3D buffer. The result is the record's index, to be
        // looked up in the pool when needed.
        const std::int32_t index = PolylineRecordPool::instance().allocate();
        const std::int32_t first = render::PointBuffer::append(static_cast<std::uint32_t>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i)
            render::PointBuffer::data()[first + static_cast<std::int32_t>(i)] = points[i];
        PolylineRecord& line = PolylineRecordPool::instance().record(index);
        // The record refers to its points by an offset into the shared buffer and a count, so both
        // must describe the run just appended. A count of 1 is allowed here; a test below uses it
        // to show that projectOnRoute refuses such a record.
        line.points3d = first;
        line.count = static_cast<std::int32_t>(points.size());
        return index;
    }

    // A leg without road geometry, which the layer can show only as a direct line between its two
    // ends.
    static std::unique_ptr<guidance::StraightRoute> straight(os::Point from, os::Point to) {
        return std::make_unique<guidance::StraightRoute>(app::RoutePlanPoint(from), app::RoutePlanPoint(to));
    }

    render::MapViewport view;
    FakeActiveRoute route;
    RecordingLines lines;
    // The layer keeps a reference to route, so it has to stay declared after it: members are built
    // in this order and destroyed in reverse, which lets the route outlive the layer.
    RouteLineLayer layer{route};
};

// The matched fix with the two headings and the flags that make them valid.
app::MatchedFix heads(std::uint32_t flags, float heading, float routeHeading) {
    // A heading counts only if its flag is set, so a case can pass 0 for the one it leaves out:
    // with the route heading flagged alone, 0 and 90 are judged by the 90. Headings are degrees,
    // 90 pointing along growing x.
    app::MatchedFix fix;
    fix.flags = flags;
    fix.heading = heading;
    fix.routeHeading = routeHeading;
    return fix;
}

TEST_F(RouteLineTest, RecordsTakeTheirKindsStyleUnlessDirectOrCarryingTraffic) {
    struct Case {
        const char* name;
        std::int16_t made;
        std::uint8_t traffic;
        std::int32_t kind;
        std::int16_t style;
    };
    // Level 5 lies outside 0 to 4 and so stands for no traffic here. A real level outranks
    // everything else: the join made in 272 turns into 278 + 0 = 278, although without traffic it
    // would have kept 272. Without either, the kind decides, as in 272 + 4 = 276.
    const Case cases[] = {
        {"route geometry", -1, 5, 1, 273},
        {"a track", -1, 5, 3, 275},
        {"an overview route", -1, 5, 4, 276},
        {"a join made direct keeps it", 272, 5, 1, 272},
        {"a driven leg keeps its style", 274, 5, 1, 274},
        {"traffic level 3", -1, 3, 1, 281},
        {"traffic level 0 on a join", 272, 0, 1, 278},
        {"traffic level 4 on a track", -1, 4, 3, 282},
    };
    for (const Case& c : cases) {
        PolylineRecord record;
        record.style = c.made;
        record.trafficLevel = c.traffic;
        EXPECT_EQ(RouteLineLayer::styleFor(record, c.kind), c.style) << c.name;
    }
}

TEST_F(RouteLineTest, TheSnapIsOnePointFiveMetresAndTheProjectionTwentySquared) {
    // Limits are kept as squares so that distances can be compared without a root. The 64-bit type
    // matters for the values compared with them: the square of a difference above 46340 units no
    // longer fits 32 bits.
    EXPECT_EQ(RouteLineLayer::snapDistanceSquared(), 80 * 80);
    EXPECT_EQ(RouteLineLayer::projectionDistanceSquared(), std::int64_t{1072} * 1072);
}

TEST_F(RouteLineTest, APositionComesOntoTheFirstSegmentOnlyNearItAndAlongIt) {
    constexpr std::uint32_t kFirst = app::MatchedFix::kHeading;
    constexpr std::uint32_t kSecond = app::MatchedFix::kRouteHeading;
    struct Case {
        const char* name;
        std::vector<os::Point3> segment;
        os::Point3 position;
        std::int32_t factor;
        app::MatchedFix headings;
        bool placed;
        os::Point3 at;
    };
    const std::vector<os::Point3> east{{0, 0, 0}, {10000, 0, 0}};
    // Traced: (50, 40) has the square 4100, under 6400, and snaps. At 1071 units the position is
    // placed, at exactly 1072 it is not, so the limit itself is outside. The 20 m run from the
    // first point: (1800, 0) lies on the segment's own line, yet is refused at factor 32768 and
    // accepted at 16384, where x counts half, 900. Past the end of the 400-unit segment the result
    // stops at its second point. The height at 500 of 10000 units is a twentieth of 1000, so 50.
    const Case cases[] = {
        {"within the snap: the first point", east, {50, 40, 0}, 32768, {}, true, {0, 0, 0}},
        {"beside the segment: the foot", east, {500, 300, 0}, 32768, {}, true, {500, 0, 0}},
        {"just inside 20 m of the first point", east, {0, 1071, 0}, 32768, {}, true, {0, 0, 0}},
        {"20 m away", east, {0, 1072, 0}, 32768, {}, false, {}},
        {"behind the first point", east, {-500, 300, 0}, 32768, {}, false, {}},
        {"beyond the second point", {{0, 0, 0}, {400, 0, 0}}, {600, 300, 0}, 32768, {}, true, {400, 0, 0}},
        {"heading along", east, {500, 300, 0}, 32768, heads(kSecond, 0.0f, 90.0f), true, {500, 0, 0}},
        {"heading against", east, {500, 300, 0}, 32768, heads(kSecond, 0.0f, 270.0f), false, {}},
        {"the first heading alone, against",
         east,
         {500, 300, 0},
         32768,
         heads(kFirst, -90.0f, 0.0f),
         false,
         {}},
        {"the route's heading wins",
         east,
         {500, 300, 0},
         32768,
         heads(kFirst | kSecond, 270.0f, 90.0f),
         true,
         {500, 0, 0}},
        {"heights are interpolated",
         {{0, 0, 0}, {10000, 0, 1000}},
         {500, 300, 0},
         32768,
         {},
         true,
         {500, 0, 50}},
        {"x counts by the latitude's cosine", east, {1800, 0, 0}, 16384, {}, true, {1800, 0, 0}},
        {"the same at the equator is too far", east, {1800, 0, 0}, 32768, {}, false, {}},
    };
    for (const Case& c : cases) {
        const std::int32_t record = recordOf(c.segment);
        // Starts at a value that no case expects, so a call that returns true without setting the
        // point fails the comparison.
        os::Point3 out{-1, -1, -1};
        const bool placed =
            RouteLineLayer::projectOnRoute(c.position, PolylineRecordPool::instance().record(record),
                                           c.factor, c.headings, out);
        EXPECT_EQ(placed, c.placed) << c.name;
        // The point has a meaning only when the position was placed; the refused cases leave it
        // unchecked.
        if (c.placed) {
            EXPECT_EQ(out, c.at) << c.name;
        }
    }
    // Only two points of the 3D buffer make a segment.
    PolylineRecord flat = PolylineRecordPool::instance().record(recordOf(east));
    // Offset 0 is a valid place in the 2D buffer, so this makes the copy a record with flat
    // points; the pool's own record is unchanged. The position used is 50 units from the first
    // point and would snap, so the refusal comes from the kind of record alone.
    flat.points2d = 0;
    os::Point3 out;
    EXPECT_FALSE(RouteLineLayer::projectOnRoute({50, 0, 0}, flat, 32768, {}, out));
    EXPECT_FALSE(RouteLineLayer::projectOnRoute({50, 0, 0},
                                                PolylineRecordPool::instance().record(recordOf({{0, 0, 0}})),
                                                32768, {}, out));
}

TEST_F(RouteLineTest, AShortenedFlatSegmentIsMeasuredWithYScaledByTheFactor) {
    const std::int32_t ten = os::geo::metresToUnits(10.0f);
    ASSERT_EQ(ten, 536);
    struct Case {
        const char* name;
        std::int32_t factor;
        os::Point moved;
        float metres;
        os::Point at;
    };
    // The moved point lands at the wanted length from the fixed one, along the old direction, with
    // fractions dropped: the diagonal is 5000 long, so 536 units give 536 * 3 / 5 = 321 and 536 *
    // 4 / 5 = 428. At 10 m for 536 units, 500 m is well above 16383 and takes the coarse steps.
    // Two equal points have no direction, and the moved one stays where it is.
    const Case cases[] = {
        {"along x", 32768, {1000, 0}, 10.0f, {536, 0}},
        // y' = 2000 units of ground, scaled back by the factor: half of 536.
        {"along y at 60 degrees", 16384, {0, 1000}, 10.0f, {0, 268}},
        {"diagonal", 32768, {3000, 4000}, 10.0f, {321, 428}},
        // More than 16383 units work in steps of 64.
        {"a long length loses its low bits",
         32768,
         {100000, 0},
         500.0f,
         {os::geo::metresToUnits(500.0f) / 64 * 64, 0}},
        // The vector is divided by 32768 first: 30 along y.
        {"a long vector is scaled down first", 32768, {0, 1000000}, 10.0f, {0, 536}},
        {"no vector stays", 32768, {0, 0}, 10.0f, {0, 0}},
    };
    for (const Case& c : cases) {
        os::Point moved = c.moved;
        RouteLineLayer::shortenSegment(c.factor, os::Point{0, 0}, moved, c.metres);
        EXPECT_EQ(moved, c.at) << c.name;
    }
    // In space the height goes down in proportion, but never beyond the
    // moved point's own.
    os::Point3 moved{1000, 0, 500};
    // The length is measured in the plane, without the height: x goes from 1000 to 536, and the
    // height by the same ratio, 500 * 536 / 1000 = 268.
    RouteLineLayer::shortenSegment(os::Point3{0, 0, 0}, moved, 10.0f);
    EXPECT_EQ(moved, (os::Point3{536, 0, 268}));
    moved = os::Point3{100, 0, 100};
    // The wanted length may exceed the present one, and then the point moves outwards: x grows
    // from 100 to 536. The height would grow to 536 by the same ratio, but is held at the point's
    // own 100.
    RouteLineLayer::shortenSegment(os::Point3{0, 0, 0}, moved, 10.0f);
    EXPECT_EQ(moved, (os::Point3{536, 0, 100}));
}

TEST_F(RouteLineTest, TrimmedPolylinesLoseTheirEndsUnlessTheFilterCutThem) {
    const auto pointsAt = [](std::vector<std::pair<std::int32_t, std::int32_t>> xs) {
        os::Vector<guidance::RoutePoint> points;
        for (const auto& [x, element] : xs) {
            guidance::RoutePoint p;
            p.position = os::Point3{x, 0, 0};
            p.elementId = element;
            points.pushBack(p);
        }
        return points;
    };
    const TrimLengths trim{5.0f, 5.0f, 2.0f, 2.0f};
    const std::int32_t two = os::geo::metresToUnits(2.0f);
    // One output list serves all cases, so each call has to begin by emptying it; points left from
    // the case before would show up in xs.
    os::Vector<os::Point> out;
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> items;
        RouteLineLayer::ItemFilter filter;
        bool result;
        std::vector<std::int32_t> xs;
    };
    // Without a capture the lambda converts to the plain function pointer that ItemFilter is.
    // Items of element -1 are the ones it turns away.
    const RouteLineLayer::ItemFilter onElements = [](const guidance::RoutePoint& p) {
        return p.elementId >= 0;
    };
    // A trim length is what remains beside the inner neighbour, not what is cut off: the end at 0
    // moves to 10000 - two, 2 m from the point at 10000. An end segment already shorter than that
    // is kept, as with the 100-unit ones, 2 m being about 107 units. Where the filter dropped the
    // items at an end, the line's end there is a cut and is not trimmed.
    const Case cases[] = {
        {"two points are no line", {{0, 0}, {10000, 0}}, nullptr, false, {0, 10000}},
        {"a long line takes the short trims",
         {{0, 0}, {10000, 0}, {20000, 0}},
         nullptr,
         true,
         {10000 - two, 10000, 10000 + two}},
        {"a short line keeps segments shorter than the long trims",
         {{0, 0}, {100, 0}, {200, 0}},
         nullptr,
         true,
         {0, 100, 200}},
        {"equal neighbours count once", {{0, 0}, {0, 0}, {100, 0}, {200, 0}}, nullptr, true, {0, 100, 200}},
        {"ends cut by the filter stay",
         {{0, -1}, {0, 0}, {10000, 0}, {20000, 0}, {30000, -1}},
         onElements,
         true,
         {0, 10000, 20000}},
        {"one accepted item is nothing to trim", {{0, -1}, {100, 0}, {200, -1}}, onElements, true, {100}},
        {"nothing accepted", {{0, -1}, {100, -1}}, onElements, false, {}},
    };
    for (const Case& c : cases) {
        os::Vector<guidance::RoutePoint> points = pointsAt(c.items);
        guidance::RouteIteratorHolder items(new guidance::RoutePointVectorIterator(points));
        EXPECT_EQ(RouteLineLayer::buildTrimmedPolyline2D(view, items.get(), out, trim, c.filter), c.result)
            << c.name;
        std::vector<std::int32_t> xs;
        for (const os::Point& p : out) xs.push_back(p.x);
        // The list is a result only when the call returned true, so the points of refused cases
        // are not compared.
        if (c.result) {
            EXPECT_EQ(xs, c.xs) << c.name;
        }
    }
    EXPECT_FALSE(RouteLineLayer::buildTrimmedPolyline2D(view, nullptr, out, trim, nullptr));
}

// --- Route plans ---------------------------------------------------------------------------

TEST_F(RouteLineTest, AStraightLineRouteIsDirectLinesAndTheDrivenLegsWithThePassedRoute) {
    route.startSet = true;
    route.start = {0, 0};
    route.addLeg(straight({0, 0}, {1000, 0}), {1000, 0});
    route.addLeg(straight({1000, 0}, {2000, 0}), {2000, 0});
    // Both legs lack road geometry, so each gives one direct line, drawn outside a batch.
    layer.drawActiveRoute(view, lines);
    EXPECT_EQ(lines.take(), (Lines{"272:(0,0)(1000,0)", "272:(1000,0)(2000,0)"}));

    RunLeg driven;
    driven.behind = {{-3000, 0, 0}, {0, 0, 0}};
    route.driven.push_back(&driven);
    settings::Settings::instance().DrawPassedRoute.set(true);
    // The driven leg comes first and in a batch of its own, before the lines ahead. take() also
    // empties the recorder, so this list holds the second drawing alone.
    layer.drawActiveRoute(view, lines);
    EXPECT_EQ(lines.take(),
              (Lines{"begin", "274:(-3000,0)(0,0)", "end", "272:(0,0)(1000,0)", "272:(1000,0)(2000,0)"}));
    // A skin without the passed style draws no driven legs.
    lines.passedStyle = false;
    layer.drawActiveRoute(view, lines);
    EXPECT_EQ(lines.take(), (Lines{"272:(0,0)(1000,0)", "272:(1000,0)(2000,0)"}));
}

TEST_F(RouteLineTest, APositionCloseToTheRouteStartsTheRouteThereWithoutALead) {
    route.startSet = true;
    route.start = {0, 50};
    auto leg = std::make_unique<RunLeg>();
    leg->ahead({{0, 0, 0}, {10000, 0, 0}});
    route.addLeg(std::move(leg), {10000, 500});
    // The start is 50 units from the road's first point, inside the 80 of the snap, so no lead is
    // drawn and the road keeps its first point. The last line joins the road's end to the leg's
    // end point, 500 units away.
    layer.drawActiveRoute(view, lines);
    EXPECT_EQ(lines.take(), (Lines{"begin", "273:(0,0)(10000,0)", "end", "272:(10000,0)(10000,500)"}));
    EXPECT_EQ(lines.registered, 1);

    // The driven part ends at the route's start: its end moves there too,
    // and no lead joins them.
    settings::Settings::instance().DrawPassedRoute.set(true);
    RunLeg driven;
    driven.behind = {{0, 50, 0}, {-3000, 50, 0}};
    driven.behindReversed = true;
    route.driven.push_back(&driven);
    layer.drawActiveRoute(view, lines);
    EXPECT_EQ(lines.take(), (Lines{"begin", "274v:(0,0)(-3000,50)", "end", "begin", "273:(0,0)(10000,0)",
                                   "end", "272:(10000,0)(10000,500)"}));
}

TEST_F(RouteLineTest, APositionBesideTheRouteIsLedToTheFootAlongItsHeadingOnly) {
    settings::Settings::instance().DrawPassedRoute.set(true);
    route.startSet = true;
    // About 614 units from the road's first point: too far for the 80-unit snap, near enough for
    // the 1072 of the projection. Its foot on the first segment is (300, 0), so with a heading
    // along the road the lead goes there in the driven style and the road ahead begins at the
    // foot, not at (0, 0).
    route.start = {300, 536};
    auto leg = std::make_unique<RunLeg>();
    leg->ahead({{0, 0, 0}, {10000, 0, 0}});
    route.addLeg(std::move(leg), {10000, 0});
    // The driven part was made from the position backwards.
    RunLeg driven;
    driven.behind = {{300, 536, 0}, {0, 536, 0}, {-3000, 536, 0}};
    driven.behindReversed = true;
    route.driven.push_back(&driven);

    route.headings = heads(app::MatchedFix::kRouteHeading, 0.0f, 90.0f);
    layer.drawActiveRoute(view, lines);
    EXPECT_EQ(lines.take(), (Lines{"begin", "274v:(300,536)(300,0)", "274v:(300,536)(0,536)(-3000,536)",
                                   "end", "begin", "273:(300,0)(10000,0)", "end", "272:(10000,0)(10000,0)"}));

    // Against the road the projection is refused. The road keeps its first point, and the position
    // is tied to it by a line in the route's style inside the road's batch; the driven part gets
    // no lead.
    route.headings = heads(app::MatchedFix::kRouteHeading, 0.0f, 270.0f);
    layer.drawActiveRoute(view, lines);
    EXPECT_EQ(lines.take(),
              (Lines{"begin", "274v:(300,536)(0,536)(-3000,536)", "end", "begin", "273:(300,536)(0,0)",
                     "273:(0,0)(10000,0)", "end", "272:(10000,0)(10000,0)"}));
}

TEST_F(RouteLineTest, TrafficColoursTheRouteOnlyForVehiclesThatUseIt) {
    FakeJams jams;
    route.jams = &jams;
    route.startSet = true;
    route.start = {0, 0};
    auto leg = std::make_unique<RunLeg>();
    // Two pieces with levels of their own, so a car's route comes out as two lines, 278 + 3 = 281
    // and 278 + 0 = 278. Level 0 is still traffic and differs from the plain 273.
    leg->ahead({{0, 0, 0}, {5000, 0, 0}}, 3).ahead({{5000, 0, 0}, {10000, 0, 0}}, 0);
    route.addLeg(std::move(leg), {10000, 0});
    struct Case {
        const char* name;
        std::int32_t vehicle;
        bool active;
        Lines drawn;
    };
    const Case cases[] = {
        {"a car",
         2,
         true,
         {"begin", "281:(0,0)(5000,0)", "278:(5000,0)(10000,0)", "end", "272:(10000,0)(10000,0)"}},
        {"a pedestrian",
         0,
         true,
         {"begin", "273:(0,0)(5000,0)", "273:(5000,0)(10000,0)", "end", "272:(10000,0)(10000,0)"}},
        {"a bicycle",
         1,
         true,
         {"begin", "273:(0,0)(5000,0)", "273:(5000,0)(10000,0)", "end", "272:(10000,0)(10000,0)"}},
        {"traffic off for routing",
         2,
         false,
         {"begin", "273:(0,0)(5000,0)", "273:(5000,0)(10000,0)", "end", "272:(10000,0)(10000,0)"}},
    };
    // The same layer draws all the cases while the vehicle and the traffic state change under it,
    // so the choice of colours has to be made anew at each drawing.
    for (const Case& c : cases) {
        settings::Settings::instance().RoutingVehicle.set(c.vehicle);
        jams.active = c.active;
        layer.drawActiveRoute(view, lines);
        EXPECT_EQ(lines.take(), c.drawn) << c.name;
    }
}

TEST_F(RouteLineTest, APendingStartJoinsTheRouteDirectlyAndAHiddenPartFromItsStart) {
    route.pendingSet = true;
    route.pending = {-500, 0};
    auto first = std::make_unique<RunLeg>();
    first->ahead({{0, 0, 0}, {4000, 0, 0}});
    route.addLeg(std::move(first), {4000, 0});
    // A pending start, with no known one, is joined by a direct line in 272, drawn before the
    // road's batch opens.
    layer.drawActiveRoute(view, lines);
    EXPECT_EQ(lines.take(),
              (Lines{"272:(-500,0)(0,0)", "begin", "273:(0,0)(4000,0)", "end", "272:(4000,0)(4000,0)"}));

    // A known start before a road part with nothing in the view: a line of
    // the route's style to where the part starts, then its end's join.
    route.pendingSet = false;
    route.startSet = true;
    route.start = {-500, 0};
    // The leg was moved into the plan, which holds it by its base type; the cast gets back to the
    // test's own class to hide the part. With no road piece to draw there is no batch either.
    static_cast<RunLeg*>(route.plan.legs().front().get())->hideAhead = true;
    layer.drawActiveRoute(view, lines);
    EXPECT_EQ(lines.take(), (Lines{"273:(-500,0)(0,0)", "272:(4000,0)(4000,0)"}));
}

TEST_F(RouteLineTest, AViaPointBeforeTheRoadGeometryWaitsForTheLeadOnIt) {
    // The start is known: the straight join to the via point waits, and is
    // drawn after the first road part led from the position.
    route.startSet = true;
    route.start = {0, 0};
    // The straight leg ends exactly where the road geometry begins, so no further join is needed
    // between the two.
    route.addLeg(straight({0, 0}, {0, 1000}), {0, 1000});
    auto road = std::make_unique<RunLeg>();
    road->ahead({{0, 1000, 0}, {0, 9000, 0}});
    route.addLeg(std::move(road), {0, 9000});
    layer.drawActiveRoute(view, lines);
    EXPECT_EQ(lines.take(),
              (Lines{"272:(0,0)(0,1000)", "begin", "273:(0,1000)(0,9000)", "end", "272:(0,9000)(0,9000)"}));
}

TEST_F(RouteLineTest, DrivenLegsAreJoinedExceptBeforeTheLast) {
    RunLeg a, b, c;
    a.behind = {{0, 0, 0}, {100, 0, 0}};
    b.behind = {{200, 0, 0}, {300, 0, 0}};
    c.behind = {{400, 0, 0}, {500, 0, 0}};
    route.driven = {&a, &b, &c};
    // The gap between the first two legs, 100 to 200, is bridged; the one before the last leg, 300
    // to 400, stays open.
    layer.drawLegs(view, lines, false, os::Point3{});
    EXPECT_EQ(lines.take(), (Lines{"begin", "274:(0,0)(100,0)", "274v:(100,0)(200,0)", "274:(200,0)(300,0)",
                                   "274:(400,0)(500,0)", "end"}));
    EXPECT_EQ(lines.clears, 3);
    // Led to a position within the snap: the last leg's first point moves.
    layer.drawLegs(view, lines, true, os::Point3{420, 30, 0});
    // (420, 30) is 20 and 30 units from the last leg's first point, a square of 1300 under 6400,
    // so that point moves onto the position and no lead is added. The size is asserted first
    // because the next line reads entry 4: begin, leg, join, leg, last leg, end.
    const Lines led = lines.take();
    ASSERT_EQ(led.size(), 6u);
    EXPECT_EQ(led[4], "274:(420,30)(500,0)");
}

TEST_F(RouteLineTest, ATrackOfTwoPointsIsOneDirectLine) {
    const os::Point3 two[] = {{0, 0, 0}, {100, 0, 0}};
    layer.drawPointList(view, lines, two, 2);
    EXPECT_EQ(lines.take(), (Lines{"275:(0,0)(100,0)"}));
    EXPECT_EQ(lines.registered, 2);
    const os::Point3 four[] = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 50, 0}};
    // A longer track is split before its last segment, which becomes a direct line of its own.
    // Both lines contain (200, 0), so no gap opens between them. A single point, as in the last
    // call, draws nothing.
    layer.drawPointList(view, lines, four, 4);
    EXPECT_EQ(lines.take(), (Lines{"275:(0,0)(100,0)(200,0)", "275:(200,0)(300,50)"}));
    layer.drawPointList(view, lines, four, 1);
    EXPECT_TRUE(lines.take().empty());
}

TEST_F(RouteLineTest, APlanObjectCarriesTrafficOnlyOnItsFirstAdjustedJoinAndNeverForOverviewKinds) {
    FakeJams jams;
    route.jams = &jams;
    settings::Settings::instance().RoutingVehicle.set(2);
    guidance::CompositeRoute plan;
    auto leg = std::make_unique<RunLeg>();
    leg->ahead({{100, 0, 0}, {1000, 0, 0}}, 2);
    plan.appendLeg(std::move(leg), app::RoutePlanPoint(os::Point{1000, 100}));
    // The start is 100 units before the road's first point, beyond the snap and behind the
    // segment, so a line has to bridge the gap in every case.
    const app::RoutePlanPoint start(os::Point{0, 0});
    struct Case {
        const char* name;
        bool adjust;
        std::int32_t kind;
        Lines drawn;
    };
    // Adjusted, the first join belongs to the road's batch and takes its level, 278 + 2 = 280; as
    // given, it is drawn ahead of the batch in plain 273. Kind 4 gives 272 + 4 = 276 for join and
    // road despite the level. The closing join is 273 in all three, whatever the kind.
    const Case cases[] = {
        {"the active kind, adjusted",
         true,
         1,
         {"begin", "280:(0,0)(100,0)", "280:(100,0)(1000,0)", "end", "273:(1000,0)(1000,100)"}},
        {"the active kind, as given",
         false,
         1,
         {"273:(0,0)(100,0)", "begin", "280:(100,0)(1000,0)", "end", "273:(1000,0)(1000,100)"}},
        {"an overview route",
         true,
         4,
         {"begin", "276:(0,0)(100,0)", "276:(100,0)(1000,0)", "end", "273:(1000,0)(1000,100)"}},
    };
    for (const Case& c : cases) {
        layer.drawPlanObject(view, lines, plan, start, c.adjust, c.kind);
        EXPECT_EQ(lines.take(), c.drawn) << c.name;
    }
}

TEST_F(RouteLineTest, TheDrawnPositionIsTheViewsCentreWhileItStandsForTheVehicle) {
    view.center = {700, 800};
    EXPECT_EQ(layer.adjustToDrawnPosition({1, 2, 3}, view), (os::Point3{1, 2, 3}));
    view.holderFlag = 1;
    // Only x and y come from the centre; the height, 3, stays the point's own. A lost position
    // switches this off even while the view's flag is set.
    EXPECT_EQ(layer.adjustToDrawnPosition({1, 2, 3}, view), (os::Point3{700, 800, 3}));
    route.lost = true;
    EXPECT_EQ(layer.adjustToDrawnPosition({1, 2, 3}, view), (os::Point3{1, 2, 3}));
}

TEST_F(RouteLineTest, ManeuverShapesAreDrawnInTheArrowStyleOnlyOnRoadsAndNearTheGround) {
    // One turn whose shape runs east and then north.
    os::Vector<guidance::RoutePoint> shape;
    for (const os::Point3& p :
         {os::Point3{0, 0, 0}, os::Point3{1000, 0, 0}, os::Point3{2000, 0, 0}, os::Point3{2000, 1000, 0}}) {
        guidance::RoutePoint point;
        point.position = p;
        shape.pushBack(point);
    }
    guidance::Maneuver* turn =
        guidance::Maneuver::turn(90, 0,
                                 guidance::RouteIteratorHolder(new guidance::RoutePointVectorIterator(shape)),
                                 {});
    ASSERT_NE(turn, nullptr);
    guidance::RoutePoint at;
    at.setWithManeuver({2000, 0, 0}, -1, guidance::RoutePoint::kHasManeuver, os::String(), 0, 0, 0, 90, turn,
                       0, 0, 0);
    auto leg = std::make_unique<RunLeg>();
    leg->ahead({{0, 0, 0}, {2000, 0, 0}, {2000, 1000, 0}});
    // The shape is reached through the maneuver point listed on the leg; the road geometry given
    // above it has no part in the expected line.
    leg->maneuvers.pushBack(at);
    route.addLeg(std::move(leg), {2000, 1000});

    view = render::testing::calibratedView();
    view.setScale(render::testing::kScreen, render::testing::FixedUnits(), nullptr, 2.0f);
    // Checks the set-up before the layer: at a coarse level nothing would be drawn, and the
    // failure below would seem to be the layer's.
    ASSERT_FALSE(render::MapViewport::isCoarseLevel(view.level));
    // Trim lengths of zero leave the ends alone, so all four points of the shape are expected.
    layer.drawRouteLines(view, lines, TrimLengths{});
    Lines drawn = lines.take();
    ASSERT_EQ(drawn.size(), 1u);
    // The shape's four points, projected for the view.
    std::string projected = "304:";
    for (const guidance::RoutePoint& p : shape) {
        // The expected text is made with the view's own projection, so it holds for whatever scale
        // the view is set to.
        const os::Point3 q = view.projectPoint3(p.position);
        projected += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
    }
    EXPECT_EQ(drawn[0], projected);

    // Far out, nothing; nor on a route without roads.
    view.setScale(render::testing::kScreen, render::testing::FixedUnits(), nullptr, 20.0f);
    ASSERT_TRUE(render::MapViewport::isCoarseLevel(view.level));
    layer.drawRouteLines(view, lines, TrimLengths{});
    EXPECT_TRUE(lines.take().empty());
    FakeActiveRoute straightRoute;
    straightRoute.addLeg(straight({0, 0}, {1000, 0}), {1000, 0});
    RouteLineLayer straightLayer(straightRoute);
    // Back to the near scale, so that the empty result comes from the route having no roads and
    // not from the coarse level set above. The second layer is needed because a layer is bound to
    // its route when built.
    view.setScale(render::testing::kScreen, render::testing::FixedUnits(), nullptr, 2.0f);
    straightLayer.drawRouteLines(view, lines, TrimLengths{});
    EXPECT_TRUE(lines.take().empty());
}

}  // namespace
}  // namespace screens

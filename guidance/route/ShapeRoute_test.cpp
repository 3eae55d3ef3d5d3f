#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/route/JamSource.h"
#include "base/system/Geo.h"
#include "base/testing/RefusingHeap.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/ShapeRoute.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "render/view/PolylineStore.h"

namespace guidance {
namespace {

using render::testing::calibratedView;

// The shape route's points, open to the fixtures.
class OpenShapeRoute : public ShapeRoute {
public:
    using PointRouteBase::points_;
};

// A jam source answering from a table of elements; the others have no
// information.
class TableJams : public app::JamSource {
public:
    struct Answer {
        std::int32_t status;
        std::int32_t a;
        std::int32_t b;
    };

    std::int32_t status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) override {
        ++asked;
        const auto it = answers.find(ref);
        if (it == answers.end()) return kNoInfo;
        a = it->second.a;
        b = it->second.b;
        return it->second.status;
    }
    bool hasInfo(std::uint32_t ref) override { return answers.count(ref) != 0; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kNoInfo; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return currentStamp; }
    bool isActive(std::int32_t) override { return true; }

    std::map<std::uint32_t, Answer> answers;
    std::uint32_t currentStamp = 1;
    std::uint32_t asked = 0;
};

// Map units from the view's centre, in metres east and north.
os::Point3 at(double east, double north) {
    const os::Point c = calibratedView().center;
    const double unitsPerMetre = 1073741824.0 / 20037508.0;
    const double latitude = os::geo::unitsToDegrees(c.y) * 3.141592653589793 / 180.0;
    return os::Point3{c.x + static_cast<std::int32_t>(std::lround(east * unitsPerMetre / std::cos(latitude))),
                      c.y + static_cast<std::int32_t>(std::lround(north * unitsPerMetre)), 0};
}

struct Stop {
    os::Point3 position;
    std::int32_t element = 1;
    std::uint32_t weight = 0;
    // The point carries a maneuver record for finish to analyse.
    bool maneuver = false;
    const char16_t* name = u"";
};

// Appends the stops from the last back to the first, as route building
// does, then finishes the route.
void build(OpenShapeRoute& route, const std::vector<Stop>& stops) {
    for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
        route.appendPointMeasured(it->position, 0, 0, it->element, os::String(it->name), false, false, false,
                                  it->weight);
        if (!it->maneuver) continue;
        RoutePoint& p = route.points_.back();
        p.setWithManeuver(p.position, p.elementId, p.flags(), p.name, p.kind(), p.attrByte(), p.tagByte(),
                          p.turnAngle(), Maneuver::turn(0, -1, {}, {}), p.value32, p.distance, p.value24());
    }
    route.finish();
}

std::vector<os::Point3> positionsOf(RouteIteratorHolder it) {
    std::vector<os::Point3> out;
    for (; it.isValid(); it->next()) out.push_back(it->currentConst().position);
    return out;
}

// --- Building --------------------------------------------------------------------------------

// Appended from the end, the points come out in driving order, each
// measuring to the next point and to the route's end, with the turn at it.
TEST(ShapeRouteBuilding, FinishPutsThePointsInDrivingOrder) {
    const os::Point3 a = at(0, 0), b = at(100, 0), c = at(100, -100);
    OpenShapeRoute route;
    build(route, {{a, 1, 16}, {b, 1, 16}, {c, 2, 32}});
    const os::Vector<RoutePoint>& p = route.points();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].position, a);
    EXPECT_EQ(p[1].position, b);
    EXPECT_EQ(p[2].position, c);

    const float ab = os::geo::distance(a.xy(), b.xy()), bc = os::geo::distance(b.xy(), c.xy());
    EXPECT_EQ(p[0].value32, static_cast<std::int32_t>(ab));
    EXPECT_EQ(p[1].value32, static_cast<std::int32_t>(bc));
    EXPECT_EQ(p[2].value32, 0);
    EXPECT_EQ(p[2].distance, 0);
    EXPECT_EQ(p[1].distance, static_cast<std::int32_t>(bc + 0.5f));
    EXPECT_EQ(p[0].distance, static_cast<std::int32_t>(bc + 0.5f) + static_cast<std::int32_t>(ab + 0.5f));
    EXPECT_EQ(route.length(), p[0].distance);

    // East, then south: a right turn at the middle point only.
    EXPECT_EQ(p[0].turnAngle(), 0);
    EXPECT_EQ(p[1].turnAngle(), static_cast<std::int32_t>(os::geo::turnAngle(a.xy(), b.xy(), c.xy())));
    EXPECT_NEAR(p[1].turnAngle(), 90, 1);
    EXPECT_EQ(p[2].turnAngle(), 0);
    for (const RoutePoint& point : p) EXPECT_EQ(point.flags(), RoutePoint::kBuilt);
    EXPECT_EQ(p[2].elementId, 2);
    EXPECT_EQ(p[2].value24(), 32u);
    EXPECT_TRUE(route.maneuverIndex().isEmpty());
}

TEST(ShapeRouteBuilding, MeasuredPointCarriesItsFlags) {
    struct Case {
        bool a, b, c;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {false, false, false, 0x001}, {true, false, false, 0x021}, {false, true, false, 0x009},
        {false, false, true, 0x005},  {true, true, true, 0x02D},
    };
    for (const Case& k : cases) {
        ShapeRoute route;
        ASSERT_EQ(route.appendPointMeasured(at(0, 0), 0x5A, 3, 44, os::String(u"Main"), k.a, k.b, k.c, 0x123),
                  1);
        const RoutePoint& p = route.points()[0];
        EXPECT_EQ(p.flags(), k.flags);
        EXPECT_EQ(p.attrByte(), 0x5A);
        EXPECT_EQ(p.tagByte(), 0x5A);
        EXPECT_EQ(p.kind(), 3u);
        EXPECT_EQ(p.elementId, 44);
        EXPECT_EQ(p.value24(), 0x123u);
        EXPECT_EQ(p.turnAngle(), 0);
        EXPECT_TRUE(p.name == os::String(u"Main"));
    }
}

// A point at the position of the last one replaces it (unless it is covered
// by a maneuver) and adds no point; a new position extends the bounds.
TEST(ShapeRouteBuilding, SamePositionReplacesTheLastPoint) {
    ShapeRoute route;
    RoutePoint first;
    first.set(at(0, 0), 1, RoutePoint::kBuilt, os::String(), 0, 0, 0, 0, 5, 5, 10);
    ASSERT_EQ(route.appendPoint(first), 1);

    RoutePoint same;
    same.set(at(0, 0), 2, RoutePoint::kBuilt, os::String(), 0, 0, 0, 0, 7, 7, 20);
    EXPECT_EQ(route.appendPoint(same), 0);
    ASSERT_EQ(route.points().size(), 1u);
    EXPECT_EQ(route.points()[0].elementId, 2);

    RoutePoint covered;
    covered.set(at(0, 0), 3, RoutePoint::kBuilt | RoutePoint::kHasManeuver, os::String(), 0, 0, 0, 0, 0, 0,
                0);
    EXPECT_EQ(route.appendPoint(covered), 0);
    ASSERT_EQ(route.points().size(), 1u);
    EXPECT_EQ(route.points()[0].elementId, 2);

    // Another height is another position.
    os::Point3 raised = at(0, 0);
    raised.z = 4;
    RoutePoint above;
    above.set(raised, 4, RoutePoint::kBuilt, os::String(), 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(route.appendPoint(above), 1);
    EXPECT_EQ(route.points().size(), 2u);

    RoutePoint away;
    away.set(at(50, 30), 5, RoutePoint::kBuilt, os::String(), 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(route.appendPoint(away), 1);
    EXPECT_EQ(route.bounds(), os::Rect(at(0, 0).x, at(0, 0).y, at(50, 30).x, at(50, 30).y));
}

// A vector that cannot grow adds nothing and says so.
TEST(ShapeRouteBuilding, NoRoomChangesNothing) {
    ShapeRoute route;
    os::testing::RefusingHeap heap;
    heap.refuseAll(true);
    EXPECT_EQ(route.appendPointMeasured(at(0, 0), 0, 0, 1, os::String(), false, false, false, 16), 0);
    heap.refuseAll(false);
    EXPECT_TRUE(route.points().isEmpty());
    EXPECT_TRUE(route.bounds().isNull());
    EXPECT_GT(heap.refusals(), 0u);
}

// The joint of two elements is appended twice: the point that replaces the
// first keeps the length of the stretch behind it, which measuring the
// point against itself (0 m) would wipe out.
TEST(ShapeRouteBuilding, RepeatedMeasuredPointKeepsItsStretch) {
    OpenShapeRoute route;
    const os::Point3 end = at(80, 0), joint = at(40, 0), start = at(0, 0);
    route.appendPointMeasured(end, 0, 0, 2, os::String(), false, false, false, 0);
    route.appendPointMeasured(joint, 0, 0, 2, os::String(), false, false, false, 0);
    const std::int32_t stretch = route.points().back().value32;
    ASSERT_GT(stretch, 30);
    EXPECT_EQ(route.appendPointMeasured(joint, 0, 0, 1, os::String(), false, false, false, 0), 0);
    EXPECT_EQ(route.points().back().elementId, 1);
    EXPECT_EQ(route.points().back().value32, stretch);
    route.appendPointMeasured(start, 0, 0, 1, os::String(), false, false, false, 0);
    route.finish();
    ASSERT_EQ(route.points().size(), 3u);
    EXPECT_EQ(route.points()[1].value32, stretch);
    EXPECT_EQ(route.points()[0].distance, route.length());
}

// Nothing to walk, draw or finish.
TEST(ShapeRouteBuilding, EmptyRoute) {
    ShapeRoute route;
    route.finish();
    EXPECT_TRUE(route.points().isEmpty());
    EXPECT_TRUE(route.bounds().isNull());
    EXPECT_TRUE(route.atEnd());
    EXPECT_FALSE(route.hasPassedPoints());
    EXPECT_EQ(route.length(), 0);
    EXPECT_EQ(route.pathCost(), 0);
    EXPECT_EQ(route.travelTime(nullptr, 50.0f), (TravelTime{0, 0}));
    EXPECT_FALSE(route.createPointIterator(0).isValid());
    EXPECT_FALSE(route.createTurnIterator(0).isValid());
    EXPECT_FALSE(route.createManeuverIterator(calibratedView()).isValid());

    render::PolylineRecordPool& pool = render::PolylineRecordPool::instance();
    pool.beginFrame();
    os::Vector<render::PolylineHandle> pieces;
    os::Point from{1, 2}, to{3, 4};
    std::int32_t status = 0;
    EXPECT_EQ(route.remainingPart(calibratedView(), from, to, pieces, status, nullptr), 0);
    EXPECT_EQ(status, JamRun::kNoJamInformation);
    EXPECT_EQ(route.passedPart(calibratedView(), from, to, pieces), 0);
    EXPECT_TRUE(pieces.isEmpty());
    EXPECT_EQ(pool.count(), 0u);
    pool.endFrame();

    std::uint32_t passed = 9;
    RoutePoint out;
    out.elementId = 77;
    EXPECT_FALSE(route.advance(3, passed, &out));
    EXPECT_EQ(passed, 0u);
    EXPECT_EQ(out.elementId, 77);
}

// --- Cost and time ---------------------------------------------------------------------------

// value24 counts once per stretch of one element: the two points of
// element 7 add 160 once; element 7 again after element 8 adds again.
TEST(ShapeRouteCost, ElementStretchesCountOnce) {
    struct Case {
        std::vector<Stop> stops;
        std::int32_t cost;
        TravelTime time;
    };
    const Case cases[] = {
        {{{at(0, 0), 7, 160}, {at(10, 0), 7, 160}, {at(20, 0), 8, 320}}, 480, {30, 0}},
        {{{at(0, 0), 7, 160}, {at(10, 0), 7, 160}, {at(20, 0), 8, 320}, {at(30, 0), 7, 160}}, 640, {40, 0}},
        {{{at(0, 0), 7, 0xFFFFFF}}, 0xFFFFFF, {0xFFFFF, 0}},
    };
    for (const Case& k : cases) {
        OpenShapeRoute route;
        build(route, k.stops);
        EXPECT_EQ(route.pathCost(), k.cost);
        EXPECT_EQ(route.travelTime(nullptr, 0.0f), k.time);
        EXPECT_EQ(route.jamTime(nullptr), k.cost);
    }
}

// The cached time follows the jam source's stamp: a changed answer is seen
// only once the stamp grows; advancing drops the caches.
TEST(ShapeRouteCost, TravelTimeFollowsTheJamStamp) {
    OpenShapeRoute route;
    build(route, {{at(0, 0), 7, 160}, {at(10, 0), 7, 160}, {at(20, 0), 8, 320}});
    TableJams jams;
    jams.answers[7] = {1, 3, 2};
    // Element 7: 10 s become 15; element 8 has no information.
    EXPECT_EQ(route.travelTime(&jams, 0.0f), (TravelTime{35, 5}));
    jams.answers[7] = {1, 2, 1};
    EXPECT_EQ(route.travelTime(&jams, 0.0f), (TravelTime{35, 5}));
    EXPECT_EQ(route.travelTime(nullptr, 0.0f), (TravelTime{35, 5}));
    jams.currentStamp = 2;
    EXPECT_EQ(route.travelTime(&jams, 0.0f), (TravelTime{40, 10}));

    std::uint32_t passed = 0;
    EXPECT_TRUE(route.advance(1, passed, nullptr));
    // From point 1 (element 7, counted as the first) on, without jams.
    EXPECT_EQ(route.travelTime(nullptr, 0.0f), (TravelTime{30, 0}));
    EXPECT_EQ(route.pathCost(), 480);
}

// A jam ratio without a denominator gives no ratio: the base time and the
// weight stay as they are, and no delay is made up (rather than adding
// 0xFFFFFFFF).
TEST(ShapeRouteCost, ZeroDenominatorLeavesTheBaseTime) {
    OpenShapeRoute route;
    build(route, {{at(0, 0), 7, 160}, {at(10, 0), 7, 160}, {at(20, 0), 8, 320}});
    TableJams jams;
    jams.answers[7] = {1, 2, 0};
    EXPECT_EQ(route.travelTime(&jams, 0.0f), (TravelTime{30, 0}));
    EXPECT_EQ(route.jamTime(&jams), 480);
}

TEST(ShapeRouteCost, JamTime) {
    struct Case {
        const char* what;
        std::int32_t status;
        std::int32_t a, b;
        std::int32_t expected;
        std::uint32_t asked;
    };
    const Case cases[] = {
        {"no information", app::JamSource::kNoInfo, 9, 9, 160 + 320, 2},
        {"closed ends the walk", app::JamSource::kClosed, 1, 1, -1, 1},
        {"slowed by half", 1, 3, 2, 240 + 320, 2},
        {"rounded down to 0 still adds 1", 1, 1, 1000, 1 + 320, 2},
        {"free flowing at its own ratio", app::JamSource::kFree, 1, 2, 80 + 320, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        OpenShapeRoute route;
        build(route, {{at(0, 0), 7, 160}, {at(10, 0), 7, 160}, {at(20, 0), 8, 320}});
        TableJams jams;
        jams.answers[7] = {k.status, k.a, k.b};
        EXPECT_EQ(route.jamTime(&jams), k.expected);
        // Once per stretch; not cached.
        EXPECT_EQ(jams.asked, k.asked);
        EXPECT_EQ(route.jamTime(&jams), k.expected);
    }
}

TEST(ShapeRouteCost, CoversAnyElementPassedOrNot) {
    OpenShapeRoute route;
    build(route, {{at(0, 0), 7, 0}, {at(10, 0), 8, 0}, {at(20, 0), 9, 0}});
    std::uint32_t passed = 0;
    route.advance(2, passed, nullptr);
    EXPECT_TRUE(route.coversElement(7));
    EXPECT_TRUE(route.coversElement(9));
    EXPECT_FALSE(route.coversElement(10));
}

// --- Maneuvers -------------------------------------------------------------------------------

// East, a right turn in two steps 10 m apart, south, a left turn, east.
class ShapeRouteManeuvers : public ::testing::Test {
protected:
    void SetUp() override {
        build(*owned, {{at(0, 0), 1, 16},
                       {at(60, 0), 1, 16, true, u"First"},
                       {at(66, -9), 2, 16},
                       {at(66, -80), 2, 16, true, u"Second"},
                       {at(126, -80), 3, 16}});
    }

    std::unique_ptr<OpenShapeRoute> owned = std::make_unique<OpenShapeRoute>();
    OpenShapeRoute& route = *owned;
};

// The two steps of the right turn merge into one maneuver that covers the
// second point; the left turn stands alone.
TEST_F(ShapeRouteManeuvers, FinishMergesTheTurns) {
    const os::Vector<RoutePoint>& p = route.points();
    ASSERT_EQ(route.maneuverIndex().size(), 2u);
    EXPECT_EQ(route.maneuverIndex()[0], 1u);
    EXPECT_EQ(route.maneuverIndex()[1], 3u);

    const std::int32_t step1 = static_cast<std::int32_t>(
        os::geo::turnAngle(p[0].position.xy(), p[1].position.xy(), p[2].position.xy()));
    const std::int32_t step2 = static_cast<std::int32_t>(
        os::geo::turnAngle(p[1].position.xy(), p[2].position.xy(), p[3].position.xy()));
    ASSERT_GT(step1, 10);
    ASSERT_GT(step2, 10);
    ASSERT_NE(p[1].maneuver(), nullptr);
    EXPECT_EQ(p[1].turnAngle(), step1 + step2);
    EXPECT_EQ(p[1].maneuver()->turnCode(), kTurnRight);
    EXPECT_TRUE(p[1].hasFlags(RoutePoint::kHasManeuver));
    // Covered: marked, straight on, no record of its own.
    EXPECT_TRUE(p[2].hasFlags(RoutePoint::kHasManeuver));
    EXPECT_EQ(p[2].maneuver(), nullptr);
    EXPECT_EQ(p[2].turnAngle(), 0);

    ASSERT_NE(p[3].maneuver(), nullptr);
    EXPECT_EQ(p[3].maneuver()->turnCode(), kTurnLeft);
    EXPECT_EQ(p[0].maneuver(), nullptr);
    EXPECT_FALSE(p[0].hasFlags(RoutePoint::kHasManeuver));

    // The records walk the route's own points: the first over the turn and
    // the point it covers.
    EXPECT_EQ(positionsOf(p[1].maneuver()->shapeIterator()),
              (std::vector<os::Point3>{p[1].position, p[2].position}));
    EXPECT_EQ(positionsOf(p[3].maneuver()->shapeIterator()), (std::vector<os::Point3>{p[3].position}));
}

// A straight point keeps no maneuver unless the road's name changes there.
TEST(ShapeRouteManeuverMerge, StraightManeuverNeedsANewName) {
    for (const bool renamed : {false, true}) {
        OpenShapeRoute route;
        build(route, {{at(0, 0), 1, 0, false, u"Old"},
                      {at(100, 0), 1, 0, true, renamed ? u"New" : u"Old"},
                      {at(200, 0), 1, 0, false, u"New"}});
        EXPECT_EQ(route.maneuverIndex().size(), renamed ? 1u : 0u);
        EXPECT_EQ(route.points()[1].maneuver() != nullptr, renamed);
        EXPECT_EQ(route.points()[1].hasFlags(RoutePoint::kHasManeuver), renamed);
    }
}

// Each maneuver ahead with the distance to the next; advancing passes them.
TEST_F(ShapeRouteManeuvers, TurnIteratorWalksTheManeuversAhead) {
    const os::Vector<RoutePoint>& p = route.points();
    RouteIteratorHolder turns = route.createTurnIterator(0);
    ASSERT_TRUE(turns.isValid());
    EXPECT_EQ(turns->currentConst().position, p[1].position);
    EXPECT_EQ(turns->currentConst().value32, p[1].distance - p[3].distance);
    EXPECT_EQ(turns->currentConst().distance, p[1].distance);
    ASSERT_NE(turns->currentConst().maneuver(), nullptr);
    // A record of its own, with the same code.
    EXPECT_NE(turns->currentConst().maneuver(), p[1].maneuver());
    EXPECT_EQ(turns->currentConst().maneuver()->turnCode(), kTurnRight);
    EXPECT_TRUE(turns->next());
    EXPECT_EQ(turns->currentConst().position, p[3].position);
    EXPECT_EQ(turns->currentConst().value32, 0);
    EXPECT_TRUE(turns->next());
    EXPECT_FALSE(turns.isValid());
    EXPECT_FALSE(turns->next());
    // Past the end the last point stays.
    EXPECT_EQ(turns->currentConst().position, p[3].position);

    EXPECT_EQ(route.createTurnIterator(1)->currentConst().position, p[3].position);

    std::uint32_t passed = 0;
    EXPECT_EQ(route.maneuverPos(), 0u);
    route.advance(1, passed, nullptr);
    EXPECT_EQ(route.maneuverPos(), 0u);
    route.advance(1, passed, nullptr);
    EXPECT_EQ(route.maneuverPos(), 1u);
    EXPECT_EQ(route.createTurnIterator(0)->currentConst().position, p[3].position);
    route.advance(2, passed, nullptr);
    EXPECT_EQ(route.maneuverPos(), 2u);
    EXPECT_FALSE(route.createTurnIterator(0).isValid());
}

// From the last maneuver back to the first not passed, each with its shape
// from the point before it to the end of what it covers.
TEST_F(ShapeRouteManeuvers, VisibleManeuversFromTheLastBack) {
    const os::Vector<RoutePoint>& p = route.points();
    // Zoomed out far enough to hold the route.
    render::MapViewport view = calibratedView();
    view.setScale(render::testing::kScreen, render::testing::FixedUnits(), nullptr, 8.0f);
    os::Rect area;
    view.visibleMapRectWithMargin(view.screenSize, area);
    ASSERT_TRUE(area.containsRect(route.bounds()));

    RouteIteratorHolder visible = route.createManeuverIterator(view);
    ASSERT_TRUE(visible.isValid());
    EXPECT_EQ(visible->currentConst().position, p[3].position);
    EXPECT_EQ(visible->currentConst().value32, p[1].distance - p[3].distance);
    ASSERT_NE(visible->currentConst().maneuver(), nullptr);
    EXPECT_EQ(positionsOf(visible->currentConst().maneuver()->shapeIterator()),
              (std::vector<os::Point3>{p[2].position, p[3].position, p[4].position}));
    EXPECT_EQ(positionsOf(visible->currentConst().maneuver()->tail()),
              (std::vector<os::Point3>{p[4].position}));

    RouteIteratorHolder copy(visible);
    EXPECT_TRUE(visible->next());
    EXPECT_EQ(visible->currentConst().position, p[1].position);
    EXPECT_EQ(visible->currentConst().value32, 0);
    EXPECT_EQ(positionsOf(visible->currentConst().maneuver()->shapeIterator()),
              (std::vector<os::Point3>{p[0].position, p[1].position, p[2].position, p[3].position}));
    visible->next();
    EXPECT_FALSE(visible.isValid());
    // The copy stayed where it was.
    EXPECT_EQ(copy->currentConst().position, p[3].position);

    // Passed maneuvers are left out.
    std::uint32_t passed = 0;
    route.advance(2, passed, nullptr);
    visible = route.createManeuverIterator(view);
    ASSERT_TRUE(visible.isValid());
    EXPECT_EQ(visible->currentConst().position, p[3].position);
    visible->next();
    EXPECT_FALSE(visible.isValid());
}

TEST_F(ShapeRouteManeuvers, ManeuversOutsideTheViewAreNotVisible) {
    render::MapViewport view = calibratedView();
    view.setCenter(nullptr, render::testing::degrees(-40.0, -20.0));
    EXPECT_FALSE(route.createManeuverIterator(view).isValid());
}

// The copy walks its own points and maneuvers: it keeps its state when the
// source moves on, and outlives it.
TEST_F(ShapeRouteManeuvers, CloneIsIndependent) {
    std::uint32_t passed = 0;
    route.advance(1, passed, nullptr);
    std::unique_ptr<Route> copied = route.clone();
    ASSERT_NE(copied, nullptr);
    auto& copy = static_cast<ShapeRoute&>(*copied);
    EXPECT_EQ(copy.firstUnpassed(), 1);
    EXPECT_EQ(copy.length(), route.length());
    EXPECT_EQ(copy.maneuverPos(), 0u);

    route.advance(3, passed, nullptr);
    EXPECT_EQ(copy.firstUnpassed(), 1);
    EXPECT_EQ(copy.maneuverPos(), 0u);
    EXPECT_EQ(route.maneuverPos(), 2u);

    const os::Vector<RoutePoint>& p = copy.points();
    ASSERT_NE(p[1].maneuver(), nullptr);
    EXPECT_NE(p[1].maneuver(), route.points()[1].maneuver());
    EXPECT_EQ(p[1].maneuver()->turnCode(), kTurnRight);
    const std::vector<os::Point3> shape{p[1].position, p[2].position};
    const std::vector<os::Point3> tail{p[2].position, p[3].position, p[4].position};

    owned.reset();
    EXPECT_EQ(positionsOf(p[1].maneuver()->shapeIterator()), shape);
    EXPECT_EQ(positionsOf(p[1].maneuver()->tail()), tail);
    RouteIteratorHolder turns = copy.createTurnIterator(0);
    ASSERT_TRUE(turns.isValid());
    EXPECT_EQ(turns->currentConst().position, p[1].position);
}

// --- Advancing -------------------------------------------------------------------------------

TEST(ShapeRouteAdvance, PassesWhatRemains) {
    OpenShapeRoute route;
    build(route, {{at(0, 0), 1, 16}, {at(50, 0), 2, 16}, {at(100, 0), 3, 16}});
    const os::Vector<RoutePoint>& p = route.points();
    const std::int32_t total = route.length();
    const os::Rect all = route.bounds();

    std::uint32_t passed = 0;
    RoutePoint out;
    EXPECT_TRUE(route.advance(1, passed, &out));
    EXPECT_EQ(passed, 1u);
    EXPECT_EQ(out.position, p[0].position);
    EXPECT_EQ(route.length(), total - p[0].value32);
    EXPECT_EQ(route.bounds(), os::Rect(p[1].position.x, p[1].position.y, p[2].position.x, p[2].position.y));
    EXPECT_NE(route.bounds(), all);
    EXPECT_TRUE(route.hasPassedPoints());

    EXPECT_FALSE(route.advance(10, passed, &out));
    EXPECT_EQ(passed, 2u);
    EXPECT_EQ(out.position, p[2].position);
    EXPECT_EQ(route.firstUnpassed(), 3);
    EXPECT_TRUE(route.atEnd());
    EXPECT_TRUE(route.bounds().isNull());
    EXPECT_EQ(route.pathCost(), 0);
}

}  // namespace
}  // namespace guidance

/*
 * Checks the lane search from its smallest rules up: turn limits, lane masks and the continuing
 * road run from tables of cases, then the walk over junctions, then updates from a vehicle
 * position. Hand-built junction records take the place of the atlas, and their source counts its
 * reads so that a test can tell when no junction was read. One small crossing feeds the walk, the
 * junction tests and the position tests, so changing its links shifts expectations in several of
 * them. Two settings live in a singleton that outlasts a test, so the tests that change them put
 * them back.
 */
#include "guidance/guide/LanesAhead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "base/system/Geo.h"
#include "guidance/route/LaneInfo.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/testing/RoutePoints.h"
#include "settings/Settings.h"

namespace guidance {
namespace {

// The limits sit between neighbouring rows. Against a turn of the other side, 44 degrees still
// passes (-44 after 50 leaves 6), while 45 after -46 is refused. On one side the sum must stay
// below 225: 90 after 134 gives 224, 90 after 135 is refused.
TEST(LanesAhead, TurnCompatibleKeepsOneSideAndAtMostAHalfTurnAndAQuarter) {
    struct Case {
        float angle;
        float accumulated;
        bool compatible;
        float after;
    } const cases[] = {
        {30, 0, true, 30},   {50, -30, true, 20},     {-44, 50, true, 6},    {-45, -45, true, -90},
        {-50, 60, false, 0}, {45, -46, false, 0},     {-46, 45, false, 0},   {90, 134, true, 224},
        {90, 135, false, 0}, {-90, -134, true, -224}, {-90, -135, false, 0},
    };
    for (const Case& c : cases) {
        float accumulated = c.accumulated;
        EXPECT_EQ(turnCompatible(c.angle, accumulated), c.compatible)
            << c.angle << " after " << c.accumulated;
        // The accumulated value is compared only for links that may be taken; a refused row's last
        // number is a filler.
        if (c.compatible) {
            EXPECT_FLOAT_EQ(accumulated, c.after) << c.angle << " after " << c.accumulated;
        }
    }
}

// With equal lane counts the mask passes through whatever the link's masks say. In the
// proportional rows the middle lane of three overlaps both lanes of two, hence 0b11; lane 0 of two
// spreads to 0b0011 of four, and toLanes 0b0110 leaves 0b0010. In the last group the highest
// linked lanes are matched: 0b0011 to 0b1100 is a shift by two, so 0b0001 becomes 0b0100. A lane
// outside fromLanes reaches nothing.
TEST(LanesAhead, MapLanesCarriesLanesOntoTheNextRoad) {
    struct Case {
        std::uint8_t m;
        std::uint32_t p;
        std::uint32_t q;
        std::uint8_t from;
        std::uint8_t to;
        std::uint8_t reached;
    } const cases[] = {
        // Same lane count: unchanged.
        {0b0101, 3, 3, 0b001, 0b11, 0b0101},
        // Different numbers of lanes linked: spread by proportion, masked.
        {0b01, 2, 4, 0b11, 0b1111, 0b0011},
        {0b10, 2, 4, 0b11, 0b1111, 0b1100},
        {0b001, 3, 2, 0b111, 0b11, 0b01},
        {0b010, 3, 2, 0b111, 0b11, 0b11},
        {0b100, 3, 2, 0b111, 0b11, 0b10},
        {0b01, 2, 4, 0b001, 0b0110, 0b0010},
        // As many lanes linked on both sides: lined up by the highest lane.
        {0b1111, 4, 3, 0b1100, 0b0011, 0b0011},
        {0b0001, 2, 5, 0b0011, 0b1100, 0b0100},
        {0b0001, 2, 8, 0b0001, 0b10000000, 0b10000000},
        {0b0010, 2, 4, 0b0001, 0b0100, 0b0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapLanes(c.m, c.p, c.q, c.from, c.to), c.reached)
            << int(c.m) << " " << c.p << "->" << c.q << " " << int(c.from) << "->" << int(c.to);
}

// A junction source held in memory, handing out copies of its records, so a test may alter what it
// read without touching the stored junction.
class Junctions final : public JunctionSource {
public:
    // Misses count as reads too. An unknown element gives the empty record, with no lanes and no
    // links, which is how a source says there is nothing to follow.
    JunctionLanes readJunction(std::int32_t element) override {
        ++reads;
        const auto it = junctions.find(element);
        if (it == junctions.end()) return JunctionLanes{};
        return it->second;
    }
    // Stores a junction of class 0 and driving side 0, replacing an earlier one for the same
    // element. A test that needs another class sets it on the stored record afterwards.
    void add(std::int32_t element, std::uint8_t lanes, std::vector<LaneLink> links) {
        JunctionLanes j;
        j.element = element;
        j.laneCount = lanes;
        // Taken before the move below, after which the size of links can no longer be relied on.
        j.count = static_cast<std::int32_t>(links.size());
        j.links = std::move(links);
        junctions[element] = j;
    }
    std::map<std::int32_t, JunctionLanes> junctions;
    std::int32_t reads = 0;
};

// Keeps the order in which the roads were added and any repeats, so comparisons with it check the
// order of the walk as well as the roads. The lane must be a valid index of laneRoads.
std::vector<std::uint32_t> roadsOf(const LaneInfo& info, std::uint32_t lane) {
    return std::vector<std::uint32_t>(info.laneRoads[lane].begin(), info.laneRoads[lane].end());
}

// Two lanes: the left one turns left onto 10 or goes on over the short
// connector 20, the right one goes on over 20 or turns right onto 30.
// Beyond 20 the roads 40 (half left) and 50 are reached; beyond 30 only a
// left turn back, which a right turn cannot be followed by.
Junctions crossing(std::int32_t connectorLength) {
    // Only element 20 changes its part with connectorLength: at 30 m it is followed through, at 60
    // m the lanes end on it. The other roads are 100 m long, past the 50 m allowed for connectors,
    // so a path ends on them.
    Junctions j;
    j.add(1, 2,
          {{10, -90.0f, 100, 0, 0b01, 0},
           {20, 0.0f, connectorLength, 0, 0b11, 0b11},
           {30, 90.0f, 100, 0, 0b10, 0}});
    j.add(20, 2, {{40, -60.0f, 100, 0, 0b11, 0}, {50, 10.0f, 100, 0, 0b11, 0}});
    j.add(30, 1, {{60, -90.0f, 100, 0, 0b1, 0}});
    return j;
}

// Lane 0 takes link 10, then 20, whose junction adds 40 and 50 before the walk returns; lane 1
// gets 40 and 50 through 20 first and 30 last. The expected lists follow this depth-first order of
// the links.
TEST(LanesAhead, ExploreLaneFollowsShortConnectorsToTheRoadsReached) {
    Junctions junctions = crossing(30);
    const JunctionLanes start = junctions.readJunction(1);
    LaneInfo info;
    os::Vector<std::int32_t> connectors;
    EXPECT_TRUE(exploreLane(0, start, 0b01, 0, 0.0f, junctions, info, connectors));
    EXPECT_TRUE(exploreLane(1, start, 0b10, 0, 0.0f, junctions, info, connectors));
    EXPECT_EQ(roadsOf(info, 0), (std::vector<std::uint32_t>{10, 40, 50}));
    EXPECT_EQ(roadsOf(info, 1), (std::vector<std::uint32_t>{40, 50, 30}));
    ASSERT_TRUE(info.roads.find(40));
    EXPECT_FLOAT_EQ(info.roads.find(40)->angle, -60.0f);
    // Element 20 is there twice because each call for a lane adds the connectors it went through,
    // without looking for earlier entries.
    EXPECT_EQ(std::vector<std::int32_t>(connectors.begin(), connectors.end()),
              (std::vector<std::int32_t>{20, 20}));
}

TEST(LanesAhead, ExploreLaneStopsAtFiftyMetresOfConnectors) {
    // A connector of 60 m is a road of its own: the lanes end there.
    Junctions junctions = crossing(60);
    const JunctionLanes start = junctions.readJunction(1);
    LaneInfo info;
    os::Vector<std::int32_t> connectors;
    EXPECT_TRUE(exploreLane(0, start, 0b01, 0, 0.0f, junctions, info, connectors));
    EXPECT_EQ(roadsOf(info, 0), (std::vector<std::uint32_t>{10, 20}));
    EXPECT_EQ(connectors.size(), 0u);
    // A walk that starts with 51 m behind it is already over the 50 m limit, so it can take no
    // link, although lane 0 has two.
    EXPECT_FALSE(exploreLane(0, start, 0b01, 51, 0.0f, junctions, info, connectors));
    // No link used by the lanes asked for.
    EXPECT_FALSE(exploreLane(0, start, 0b100, 0, 0.0f, junctions, info, connectors));
}

// The link leads from element 1 back to itself and adds no length, so the 50 m limit alone would
// never end the walk. It must still stop after a bounded number of reads, and name the looping
// element once as the road reached.
TEST(LanesAhead, ExploreLaneEndsOnLoopsOfZeroLength) {
    Junctions junctions;
    junctions.add(1, 1, {{1, 0.0f, 0, 0, 0b1, 0}});
    LaneInfo info;
    os::Vector<std::int32_t> connectors;
    EXPECT_TRUE(exploreLane(0, junctions.readJunction(1), 0b1, 0, 0.0f, junctions, info, connectors));
    EXPECT_EQ(roadsOf(info, 0), (std::vector<std::uint32_t>{1}));
    EXPECT_LT(junctions.reads, 100);
}

// Each lane is given as the ways it leads and the ways the route takes from it. The kerb lane is
// the last one for driving side 0 and the first for 1; its additional turn is overlooked only on
// that side and only while the route does not take it. A lone lane is uninformative even if it
// turns left.
TEST(LanesAhead, UninformativeLanesOnlySayStraightOn) {
    using D = app::LaneDescriptor;
    struct Case {
        const char* what;
        std::vector<D> lanes;
        std::uint8_t drivingSide;
        bool uninformative;
    } const cases[] = {
        {"one lane", {{D::kLeft, 0}}, 0, true},
        {"all straight", {{D::kStraight, 0}, {D::kStraight, 0}, {D::kStraight, 0}}, 0, true},
        {"kerb lane also right",
         {{D::kStraight, 0}, {D::kStraight, 0}, {D::kStraight | D::kRight, 0}},
         0,
         true},
        {"kerb lane right taken",
         {{D::kStraight, D::kRight}, {D::kStraight, 0}, {D::kStraight | D::kRight, D::kRight}},
         0,
         false},
        {"far lane also left", {{D::kStraight, 0}, {D::kStraight | D::kLeft, 0}}, 0, false},
        {"mirror: kerb lane also left",
         {{D::kStraight | D::kLeft, 0}, {D::kStraight, 0}, {D::kStraight, 0}},
         1,
         true},
        {"mirror on the right side",
         {{D::kStraight | D::kLeft, 0}, {D::kStraight, 0}, {D::kStraight, 0}},
         0,
         false},
        {"mirror: far lane also right", {{D::kStraight, 0}, {D::kStraight | D::kRight, 0}}, 1, false},
        {"route from one side", {{D::kStraight, D::kStraight}, {D::kStraight, 0}}, 0, false},
        {"two ways on the first",
         {{D::kStraight | D::kKeepLeft, 0}, {D::kStraight | D::kKeepLeft, 0}},
         0,
         false},
        {"middle lane differs", {{D::kStraight, 0}, {D::kRight, 0}, {D::kStraight, 0}}, 0, false},
    };
    for (const Case& c : cases) {
        app::RouteLanes lanes;
        // The count must match the lanes filled in below, as it tells how many entries of the
        // fixed array are in use.
        lanes.laneCount = static_cast<std::uint8_t>(c.lanes.size());
        for (std::size_t i = 0; i < c.lanes.size(); ++i) lanes.lanes[i] = c.lanes[i];
        EXPECT_EQ(lanesUninformative(lanes, c.drivingSide), c.uninformative) << c.what;
    }
}

// Links are ranked by the share of their own segment that runs forward, not by distance: 500 units
// straight on (share 1) beat 985 of 1000 at 10 degrees. At 44 degrees the share is 0.719 and
// passes 0.70711; at 46 it is 0.695 and fails. A route road wins even at 80 degrees, but only when
// there is a route.
TEST(LanesAhead, ContinuationIsTheStraightestRoadWithinFortyFiveDegrees) {
    // The incoming road runs east on the equator, 1000 units to b.
    const os::Point a{0, 0};
    const os::Point b{1000, 0};
    // Gives the far end of a 1000 unit segment that leaves b at this angle to the incoming
    // direction. Rounding treats both signs alike, so at(20) and at(-20) go forward by exactly the
    // same 940 units and form a true tie.
    auto at = [&](double degrees) {
        const double r = degrees * 3.14159265358979 / 180.0;
        return os::Point{b.x + static_cast<std::int32_t>(std::lround(1000 * std::cos(r))),
                         b.y + static_cast<std::int32_t>(std::lround(1000 * std::sin(r)))};
    };
    struct Case {
        const char* what;
        std::vector<ContinuationLink> links;
        bool hasRoute;
        std::int32_t expected;
    } const cases[] = {
        {"straight before bent", {{1, at(30)}, {2, {1500, 0}}, {3, at(10)}}, false, 2},
        {"44 degrees", {{1, at(44)}}, false, 1},
        {"46 degrees", {{1, at(46)}}, false, -1},
        {"back the way", {{1, {500, 0}}}, false, -1},
        {"straightest of bends", {{1, at(40)}, {2, at(-20)}, {3, at(30)}}, false, 2},
        {"later tie wins", {{1, at(20)}, {2, at(-20)}}, false, 2},
        {"closed road skipped", {{1, {2000, 0}, false, true}, {2, at(30)}}, false, 2},
        {"route road at once", {{1, {2000, 0}}, {2, at(80), true}}, true, 2},
        {"route ignored without route", {{1, at(80), true}}, false, -1},
        {"with route, straight is no shortcut", {{1, {2000, 0}}, {2, at(5)}}, true, 1},
        {"no links", {}, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(continuationOf(a, b, c.links.data(), static_cast<std::uint32_t>(c.links.size()),
                                 c.hasRoute),
                  c.expected)
            << c.what;
}

}  // namespace
}  // namespace guidance

namespace guidance {
namespace {

// The route's elements in order, as the element iterator gives them.
struct RouteElements {
    explicit RouteElements(std::initializer_list<std::int32_t> ids) {
        for (const std::int32_t id : ids) {
            RoutePoint point;
            point.elementId = id;
            // A failed append is reported here instead of quietly giving a shorter route.
            // ASSERT_TRUE cannot be used in a constructor, as it returns from the function.
            EXPECT_TRUE(points.pushBack(point));
        }
    }
    RouteIteratorHolder iterate() { return testing::iterate(points); }
    os::Vector<RoutePoint> points;
};

os::Vector<std::int32_t> listOf(std::initializer_list<std::int32_t> ids) {
    os::Vector<std::int32_t> list;
    for (const std::int32_t id : ids) EXPECT_TRUE(list.pushBack(id));
    return list;
}

// Both lanes reach 50 through connector 20, and the route goes on to 50, so both are marked as
// ours while 40 stays off the route. Connector 20 is listed once here, although the walk passes it
// for each of the two lanes.
TEST(JunctionLanes, LanesOfTheJunctionWithTheRoutesRoad) {
    Junctions junctions = crossing(30);
    RouteElements route{1, 20, 50, 51};
    LaneInfo info;
    os::Vector<std::int32_t> connectors;
    ASSERT_TRUE(junctionLanes(1, junctions, route.iterate(), listOf({1}), info, connectors));
    EXPECT_EQ(info.laneCount, 2);
    EXPECT_EQ(std::vector<std::int32_t>(connectors.begin(), connectors.end()),
              (std::vector<std::int32_t>{20}));
    ASSERT_TRUE(info.roads.find(50));
    EXPECT_NE(info.roads.find(50)->onRoute, 0);
    EXPECT_EQ(info.roads.find(40)->onRoute, 0);
    EXPECT_NE(info.lanes[0].ours, 0);
    EXPECT_NE(info.lanes[1].ours, 0);
    EXPECT_EQ(info.lanes[0].ours & app::LaneDescriptor::kNoRoute, 0);

    // Without a route every lane is shown as driving without one.
    ASSERT_TRUE(junctionLanes(1, junctions, RouteIteratorHolder(), listOf({1}), info, connectors));
    // info still holds the result with a route from the call above, so this also shows that the
    // lanes are described afresh on each call.
    EXPECT_NE(info.lanes[0].ours & app::LaneDescriptor::kNoRoute, 0);
}

// The rows fail for different reasons: lanes that say nothing new, lane 1 without a link (bit 1 is
// in no fromLanes), a record without lane data, and one without links.
TEST(JunctionLanes, NoLanesWorthShowing) {
    struct Case {
        const char* what;
        std::uint8_t lanes;
        std::vector<LaneLink> links;
    } const cases[] = {
        {"every lane only straight on", 3, {{20, 0.0f, 100, 0, 0b111, 0}, {30, 90.0f, 100, 0, 0, 0}}},
        {"a lane leads nowhere", 2, {{20, 0.0f, 100, 0, 0b01, 0}, {30, 90.0f, 100, 0, 0b01, 0}}},
        {"no lanes", 0, {{20, 0.0f, 100, 0, 0b01, 0}}},
        {"no links", 2, {}},
    };
    for (const Case& c : cases) {
        Junctions junctions;
        junctions.add(1, c.lanes, c.links);
        RouteElements route{1, 20};
        LaneInfo info;
        os::Vector<std::int32_t> connectors;
        EXPECT_FALSE(junctionLanes(1, junctions, route.iterate(), listOf({1}), info, connectors)) << c.what;
        EXPECT_EQ(info.laneCount, 0) << c.what;
        // In the first two rows lane 0 does have links to follow, so an empty road list shows that
        // a refusal leaves nothing half filled in info.
        EXPECT_EQ(info.laneRoads[0].size(), 0u) << c.what;
    }
}

TEST(JunctionLanes, ConnectorJunctionIsFollowedAlongTheRoute) {
    // The approach 1 is itself a connector (class 12) into the junction at
    // the end of connector 20, where the lanes are read.
    Junctions junctions;
    junctions.add(1, 3, {{80, -90.0f, 100, 0, 0b001, 0}, {20, 0.0f, 10, 12, 0b111, 0}});
    // add() leaves the class at 0; without this the approach would count as a plain junction,
    // which is refused when it has more than one link.
    junctions.junctions[1].roadClass = 12;
    junctions.add(20, 3,
                  {{40, -30.0f, 100, 0, 0b011, 0},
                   {50, 20.0f, 100, 0, 0b110, 0},
                   {60, 80.0f, 100, 0, 0b100, 0}});
    RouteElements route{1, 20, 40, 41};

    LaneInfo info;
    os::Vector<std::int32_t> connectors;
    ASSERT_TRUE(
        followClass12Junction(junctions.readJunction(1), route.iterate(), 1, junctions, info, connectors));
    EXPECT_EQ(info.laneCount, 3);
    // Road 80 is missing although lane 0 has a link to it at the approach: the lanes come from the
    // junction at the end of 20, where lane 0 leads only to 40.
    EXPECT_EQ(roadsOf(info, 0), (std::vector<std::uint32_t>{40}));
    EXPECT_EQ(roadsOf(info, 1), (std::vector<std::uint32_t>{40, 50}));
    EXPECT_EQ(roadsOf(info, 2), (std::vector<std::uint32_t>{50, 60}));
    // The angles say on which side of the route's road a link lies and are not the link's own.
    // Road 40 is taken by the route and gets 0 instead of -30; road 50, to the right of it, gets
    // 90 instead of 20.
    EXPECT_FLOAT_EQ(info.roads.find(40)->angle, 0.0f);
    EXPECT_FLOAT_EQ(info.roads.find(50)->angle, 90.0f);
    EXPECT_EQ(std::vector<std::int32_t>(connectors.begin(), connectors.end()),
              (std::vector<std::int32_t>{20}));

    ASSERT_TRUE(junctionLanes(1, junctions, route.iterate(), listOf({1}), info, connectors));
    EXPECT_NE(info.roads.find(40)->onRoute, 0);

    // A plain junction succeeds only with a single link; a route that takes
    // none of the links gives nothing.
    JunctionLanes plain = junctions.readJunction(20);
    EXPECT_FALSE(followClass12Junction(plain, route.iterate(), 1, junctions, info, connectors));
    // Leaves only the link to 40, which the route takes. The record's count field still says 3, so
    // success here depends on the size of the links vector.
    plain.links.resize(1);
    EXPECT_TRUE(followClass12Junction(plain, route.iterate(), 1, junctions, info, connectors));
    // This route leaves the approach by neither 80 nor 20, so there is no road to follow to a
    // junction.
    RouteElements elsewhere{1, 99};
    EXPECT_FALSE(followClass12Junction(junctions.readJunction(1), elsewhere.iterate(), 1, junctions, info,
                                       connectors));
}

}  // namespace
}  // namespace guidance

namespace guidance {
namespace {

// At 90 km/h setting 1 adds 100 m, and at standstill setting 3 gives 400, so the shift comes after
// the 500 m minimum and can go below it. A next target caps the distance only with a route and
// only when nearer: 300 cuts 749, while 5000 changes nothing. The 30 s at 90 km/h come out as 749,
// not a rounded 750.
TEST(LanesAhead, LookAheadGrowsWithSpeedAndStopsAtTheNextTarget) {
    struct Case {
        std::int32_t amn;
        float kmh;
        bool hasRoute;
        std::uint32_t nextTarget;
        std::int32_t metres;
    } const cases[] = {
        {2, 50.0f, false, 0, 500},  // 416 m in 30 s: a junction 800 m ahead is not searched yet
        {2, 90.0f, false, 0, 749},   {1, 90.0f, false, 0, 849},   {3, 0.0f, false, 0, 400},
        {2, 90.0f, true, 300, 300},  {2, 90.0f, false, 300, 749}, {2, 90.0f, true, 0, 749},
        {2, 90.0f, true, 5000, 749},
    };
    for (const Case& c : cases) {
        settings::Settings::instance().RoutingAMN.set(c.amn);
        EXPECT_EQ(laneLookAhead(c.kmh, c.hasRoute, c.nextTarget), c.metres) << c.amn << " " << c.kmh;
    }
    // The singleton keeps its value for the tests that follow. Those that count on a look-ahead of
    // 500 m at 50 km/h need 2, the setting without a shift.
    settings::Settings::instance().RoutingAMN.set(2);
}

}  // namespace
}  // namespace guidance

namespace guidance {
namespace {

// Element 1 runs east along the equator from x 0 in steps of 100 m and
// ends at the crossing of crossing(30).
class Atlas final : public LaneAtlas {
public:
    // Both ends are included, so 600 m gives seven points. The length should be a multiple of 100,
    // otherwise the shape stops short of it.
    explicit Atlas(std::int32_t metres) : junctions(crossing(30)) {
        for (std::int32_t m = 0; m <= metres; m += 100) shape.push_back(os::Point{unitsAt(m), 0});
    }
    // Divides by the length of one degree on the equator. This holds for x here because the shapes
    // and positions lie at y 0.
    static std::int32_t unitsAt(std::int32_t metres) { return os::geo::degreesToUnits(metres / 111319.49); }
    JunctionLanes readJunction(std::int32_t element) override { return junctions.readJunction(element); }
    bool elementShape(std::int32_t element, os::Vector<os::Point>& out) override {
        // Only element 1 has a shape. For another element of a route, distances have to come from
        // the route's points.
        if (element != 1) return false;
        // Empties the caller's list first, so a list used before does not keep its old points in
        // front of the new ones.
        out.resize(0);
        for (const os::Point& p : shape) EXPECT_TRUE(out.pushBack(p));
        return true;
    }
    Junctions junctions;
    std::vector<os::Point> shape;
};

class Lanes : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so a gauge switched off there cannot leak into
    // the next test.
    void TearDown() override { settings::Settings::instance().ShowLanesGauge.set(true); }

    // Puts the vehicle 50 m past the start of the segment: segment 1 is 150 m along the element.
    // The segment needs a following point in the shape, so the last valid index is the number of
    // points less two.
    LanesInputs at(const Atlas& atlas, std::uint32_t segment, float kmh) {
        LanesInputs in;
        in.candidate.found = true;
        in.candidate.element = 1;
        in.candidate.matched = os::Point{atlas.shape[segment].x + Atlas::unitsAt(50), 0};
        in.candidate.segment = segment;
        in.candidate.segmentEnd = atlas.shape[segment + 1];
        in.speedKmh = kmh;
        return in;
    }
    // Each test gets a fresh one, but the LanesAhead objects made within one test all write to
    // this same record.
    LaneInfo info;
};

TEST_F(Lanes, JunctionWithinReachIsShownAndThenOnlyApproached) {
    Atlas atlas(600);
    LanesAhead lanes(atlas, info);
    lanes.updateLanes(at(atlas, 1, 50.0f));  // 450 m before the junction
    EXPECT_EQ(info.laneCount, 2);
    EXPECT_EQ(std::vector<std::int32_t>(lanes.laneElements().begin(), lanes.laneElements().end()),
              (std::vector<std::int32_t>{1, 20}));
    EXPECT_NEAR(info.totalDistance, 450.0f, 2.0f);
    EXPECT_NEAR(info.remainingDistance, 450.0f, 2.0f);
    // The matched position at 150 m and the five shape points from 200 to 600 m; the last is the
    // junction itself, with nothing remaining.
    ASSERT_EQ(info.path.size(), 6u);
    EXPECT_FLOAT_EQ(info.path[5].remaining, 0.0f);

    // Next fix on the same element: only the distance moves.
    const std::int32_t reads = atlas.junctions.reads;
    lanes.updateLanes(at(atlas, 3, 50.0f));
    // The junction is already known while the vehicle stays on its element, so an update must not
    // read it again. The total stays at the 450 m from when it was first shown, and only the
    // remaining distance drops to 250.
    EXPECT_EQ(atlas.junctions.reads, reads);
    EXPECT_EQ(info.laneCount, 2);
    EXPECT_NEAR(info.totalDistance, 450.0f, 2.0f);
    EXPECT_NEAR(info.remainingDistance, 250.0f, 2.0f);
}

TEST_F(Lanes, NothingBeyondReachOrWithTheGaugeOff) {
    // 750 m ahead at 50 km/h: the look-ahead is 500 m.
    Atlas far(800);
    LanesAhead lanes(far, info);
    lanes.updateLanes(at(far, 0, 50.0f));
    EXPECT_EQ(info.laneCount, 0);
    // The distance is checked before the junction is read, so a junction out of reach costs no
    // read.
    EXPECT_EQ(far.junctions.reads, 0);
    EXPECT_EQ(lanes.laneElements().size(), 0u);
    // At 110 km/h it is: 30 s are 916 m.
    lanes.updateLanes(at(far, 0, 110.0f));
    EXPECT_EQ(info.laneCount, 2);

    settings::Settings::instance().ShowLanesGauge.set(false);
    lanes.updateLanes(at(far, 0, 110.0f));
    EXPECT_EQ(info.laneCount, 0);
    EXPECT_EQ(lanes.laneElements().size(), 0u);
    // With the gauge on again, the lost position is the only reason left for showing no lanes.
    settings::Settings::instance().ShowLanesGauge.set(true);
    LanesInputs lost = at(far, 0, 110.0f);
    lost.candidate.found = false;
    lanes.updateLanes(lost);
    EXPECT_EQ(info.laneCount, 0);
}

}  // namespace
}  // namespace guidance

namespace guidance {
namespace {

// The vehicle is 150 m along element 1 and element 5 ends at 500 m, hence the 350 m in all. The
// target or maneuver sits on the point at 400 m, between the two, and must stop the search there.
TEST_F(Lanes, RouteIsWalkedToTheNextElementsJunction) {
    // Element 1 ends without lane data; the route goes on over element 5,
    // whose end has the lanes.  A target or a maneuver before it ends the
    // search.
    struct Case {
        const char* what;
        std::uint32_t secondFlags;
        bool secondManeuver;
        bool shown;
    } const cases[] = {
        {"plain point", 0, false, true},
        {"target first", RoutePoint::kPlanTarget, false, false},
        {"maneuver first", 0, true, false},
    };
    for (const Case& c : cases) {
        Atlas atlas(300);
        // The links are copied before element 1 is erased. The other way round, operator[] would
        // create an empty record for 1 and element 5 would get no links. With 1 gone, reading it
        // gives no lanes and the search has to go on along the route.
        atlas.junctions.add(5, 2, atlas.junctions.junctions[1].links);
        atlas.junctions.junctions.erase(1);
        os::Vector<RoutePoint> points;
        // Only element, position, flags and maneuver differ between the points. A null maneuver
        // marks a plain point that the search may pass.
        auto point = [&](std::int32_t element, std::int32_t metres, std::uint32_t flags, bool maneuver) {
            RoutePoint p;
            p.setWithManeuver(os::Point3{Atlas::unitsAt(metres), 0, 0}, element, flags, os::String(), 0, 0, 0,
                              90,
                              maneuver ? Maneuver::turn(90, 0, RouteIteratorHolder(), RouteIteratorHolder())
                                       : nullptr,
                              100, 0, 0);
            EXPECT_TRUE(points.pushBack(p));
        };
        point(1, 300, 0, false);
        point(1, 400, c.secondFlags, c.secondManeuver);
        point(5, 500, 0, false);
        RouteElements elements{1, 5, 20, 50};

        // A new LanesAhead for each row, but info still holds the lanes shown by the first row.
        // The later rows therefore pass only if a search that finds nothing also clears them.
        LanesAhead lanes(atlas, info);
        LanesInputs in = at(atlas, 1, 50.0f);
        // nextTargetDistance stays 0, so the look-ahead is not shortened by a target; in the
        // second row the flag on the route point alone has to end the search.
        in.hasRoute = true;
        in.points = testing::iterate(points);
        in.elements = elements.iterate();
        lanes.updateLanes(in);
        EXPECT_EQ(info.laneCount != 0, c.shown) << c.what;
        if (c.shown) {
            // The approach now spans both route elements walked, 1 and 5, followed by connector 20
            // behind the junction.
            EXPECT_EQ(std::vector<std::int32_t>(lanes.laneElements().begin(), lanes.laneElements().end()),
                      (std::vector<std::int32_t>{1, 5, 20}));
            EXPECT_NEAR(info.totalDistance, 350.0f, 2.0f);
        } else {
            EXPECT_EQ(lanes.laneElements().size(), 0u) << c.what;
        }
    }
}

}  // namespace
}  // namespace guidance

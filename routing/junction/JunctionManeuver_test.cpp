// The junction analysis over a fake road graph of straight roads between
// nodes placed in metres on the equator: sides and ordinals of junction
// layouts, straight branches, the other roads' directions, the record's
// assembly, and roundabout exit numbers.
#include "routing/junction/JunctionManeuver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "base/geometry/MapUnits.h"

namespace routing {
namespace {

// Both axes share one scale, which fits because the layouts lie on the equator. Rounding to whole
// map units moves a node by up to half a unit, so measured angles can differ slightly from the
// layout's and the angle check below allows 1 degree.
os::Point junctionAt(double east, double north) {
    return os::Point{static_cast<std::int32_t>(std::lround(east / os::geo::metresPerUnit)),
                     static_cast<std::int32_t>(std::lround(north / os::geo::metresPerUnit))};
}

// A point so many metres from the origin in the compass direction.
os::Point junctionToward(double degrees, double metres) {
    // Compass degrees run clockwise from north, so the sine gives the eastward part and the cosine
    // the northward one: 90 degrees at 30 m lies at (30, 0), and -90 at (-30, 0).
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return junctionAt(metres * std::sin(r), metres * std::cos(r));
}

// The ends are indices into the graph's nodes. A one-way road can be travelled only from its first
// end to its second; speed is the raw class that edge() hands on.
struct FakeRoad {
    std::int32_t from;
    std::int32_t to;
    std::uint16_t roadClass;
    os::String name;
    bool oneWay;
    std::uint8_t speed;
};

// Plays one road's points back once, in order, and cannot be rewound. With no continuation, a
// road's geometry ends at its own last point.
class JunctionFakeCursor final : public GeometryCursor {
public:
    JunctionFakeCursor(std::vector<os::Point> points, std::uint16_t roadClass, os::String name)
        : points_(std::move(points)), class_(roadClass), name_(std::move(name)) {}
    os::String name() const override { return name_; }
    std::uint16_t roadClass() const override { return class_; }
    bool nextPoint(os::Point& point) override {
        if (next_ >= points_.size()) return false;
        point = points_[next_++];
        return true;
    }
    std::unique_ptr<GeometryCursor> continuation() override { return nullptr; }

private:
    std::vector<os::Point> points_;
    std::uint16_t class_;
    os::String name_;
    std::size_t next_ = 0;
};

// Nodes are numbered from 0 and elements from 1, so each lookup of a road subtracts 1. Numbers are
// vector positions and stay valid as a test adds more nodes and roads, but nothing may be removed
// or reordered.
class JunctionFakeGraph final : public RouteGraphView {
public:
    std::int32_t node(os::Point position) {
        nodes.push_back(position);
        return static_cast<std::int32_t>(nodes.size() - 1);
    }
    // Element ids count from 1.
    std::int32_t road(std::int32_t from, std::int32_t to, std::uint16_t roadClass, const char16_t* name,
                      bool oneWay = false, std::uint8_t speed = 0) {
        roads.push_back(FakeRoad{from, to, roadClass, os::String(name), oneWay, speed});
        return static_cast<std::int32_t>(roads.size());
    }
    // Packs element and direction into one number: element 3 is 6 forward and 7 backward.
    // elementInfo undoes this by halving the key and testing its parity, so the two must change
    // together.
    static std::int32_t keyOf(std::int32_t element, bool forward) { return element * 2 + (forward ? 0 : 1); }

    // The ends are swapped for backward travel, so fromNode is the node the traveller leaves in
    // either direction. The element must exist: unlike the overridden lookups, this one does no
    // range check.
    NodeEdge edge(std::int32_t element, bool forward) const {
        const FakeRoad& r = roads[static_cast<std::size_t>(element - 1)];
        NodeEdge e;
        e.elementId = element;
        e.fromNode = forward ? r.from : r.to;
        e.toNode = forward ? r.to : r.from;
        // Bit 0 marks backward travel; the 30 placed from bit 11 upwards is the same for each
        // road.
        e.flags = (forward ? 0u : 1u) | (30u << 11);
        e.speed = r.speed;
        e.key = keyOf(element, forward);
        return e;
    }

    bool drivesOnLeft() const override { return left; }
    std::unique_ptr<GeometryCursor> openGeometry(std::int32_t element, bool forward, std::int32_t,
                                                 std::int32_t) override {
        if (element < 1 || element > static_cast<std::int32_t>(roads.size())) return nullptr;
        const FakeRoad& r = roads[static_cast<std::size_t>(element - 1)];
        std::vector<os::Point> points = {nodes[static_cast<std::size_t>(r.from)],
                                         nodes[static_cast<std::size_t>(r.to)]};
        // The points must run in the direction of travel, or a branch met at its far end would
        // appear to head the opposite way.
        if (!forward) std::swap(points[0], points[1]);
        return std::make_unique<JunctionFakeCursor>(points, r.roadClass, r.name);
    }
    // A two-way road is listed in both directions at each end. For a two-way road 1 from node 0 to
    // node 1, node 1 gets the backward edge as leaving and the forward edge as arriving; if the
    // road were one-way, only the arriving one. The lists are appended to, not cleared.
    void edgesAtNode(std::int32_t n, os::Vector<NodeEdge>& leaving, os::Vector<NodeEdge>& arriving,
                     std::int32_t) override {
        for (std::int32_t id = 1; id <= static_cast<std::int32_t>(roads.size()); ++id) {
            const FakeRoad& r = roads[static_cast<std::size_t>(id - 1)];
            if (r.from == n) leaving.pushBack(edge(id, true));
            if (!r.oneWay && r.to == n) leaving.pushBack(edge(id, false));
            if (r.to == n) arriving.pushBack(edge(id, true));
            if (!r.oneWay && r.from == n) arriving.pushBack(edge(id, false));
        }
    }
    // Gives the leaving edges only, in order of element id, and drops those beyond kMaxNodeEdges,
    // the number of slots the caller's buffer should have.
    std::int32_t nodeEdges(std::int32_t n, NodeEdge* buffer) override {
        os::Vector<NodeEdge> leaving, arriving;
        edgesAtNode(n, leaving, arriving, -1);
        const std::int32_t count =
            std::min<std::int32_t>(static_cast<std::int32_t>(leaving.size()), kMaxNodeEdges);
        for (std::int32_t i = 0; i < count; ++i) buffer[i] = leaving[static_cast<std::uint32_t>(i)];
        return count;
    }
    os::Point nodePosition(std::int32_t n) override {
        return n >= 0 && n < static_cast<std::int32_t>(nodes.size()) ? nodes[static_cast<std::size_t>(n)]
                                                                     : os::Point{0, 0};
    }
    // Tells which way an element is travelled between two nodes. When the element does not join
    // them, the result is false and the forward argument keeps its old value.
    bool transitionDirection(std::int32_t from, std::int32_t to, std::int32_t element,
                             bool& forward) override {
        if (element < 1 || element > static_cast<std::int32_t>(roads.size())) return false;
        const FakeRoad& r = roads[static_cast<std::size_t>(element - 1)];
        if (r.from == from && r.to == to) {
            forward = true;
            return true;
        }
        if (r.to == from && r.from == to) {
            forward = false;
            return true;
        }
        return false;
    }
    bool elementInfo(std::int32_t key, bool start, ElementInfo& info) override {
        const std::int32_t id = key / 2;
        // Keys 0 and 1 halve to element 0, which does not exist because ids start at 1, so they
        // are refused along with negative keys.
        if (key < 0 || id < 1 || id > static_cast<std::int32_t>(roads.size())) return false;
        const FakeRoad& r = roads[static_cast<std::size_t>(id - 1)];
        info.edge = edge(id, key % 2 == 0);
        // The start flag picks the end by direction of travel, not by how the road was added: for
        // a backward key, the start is the road's second node.
        const os::Point p = nodes[static_cast<std::size_t>(start ? info.edge.fromNode : info.edge.toNode)];
        info.junction = os::Point3{p.x, p.y, 0};
        info.roadClass = r.roadClass;
        info.name = r.name;
        info.secondName = os::String();
        return true;
    }
    // The code and the text are the same for any pair of elements, so a test can tell that the
    // record was filled from the graph and not left at its defaults.
    std::int32_t transitionCode(std::int32_t, std::int32_t) override { return 7; }
    bool transitionText(std::int32_t, std::int32_t, os::String& text) override {
        text = os::String(u"towards the sea");
        return true;
    }
    bool transitionExtra(std::int32_t, std::int32_t, TransitionExtra&) override { return false; }

    std::vector<os::Point> nodes;
    std::vector<FakeRoad> roads;
    bool left = false;
};

// Plays the elements that follow the manoeuvre, once and in order, each given as an id and a
// forward flag. It keeps a reference to the graph, which must outlive it, and builds each edge
// only when asked for it.
class JunctionFakeRoute final : public RouteCursor {
public:
    JunctionFakeRoute(const JunctionFakeGraph& graph, std::vector<std::pair<std::int32_t, bool>> elements)
        : graph_(graph), elements_(std::move(elements)) {}
    bool next(NodeEdge& element) override {
        if (at_ >= elements_.size()) return false;
        element = graph_.edge(elements_[at_].first, elements_[at_].second);
        ++at_;
        return true;
    }

private:
    const JunctionFakeGraph& graph_;
    std::vector<std::pair<std::int32_t, bool>> elements_;
    std::size_t at_ = 0;
};

// A junction at the origin reached from 40 m south, with branches 30 m out
// in the given compass directions; the route takes branch routeBranch.
struct JunctionLayout {
    JunctionFakeGraph graph;
    std::int32_t arrivingElement = 0;
    std::vector<std::int32_t> branches;

    // The order of creation matters: the start becomes node 0, the junction node 1 and the
    // arriving road element 1. The table test adds its branches from node 1, and another test
    // reaches the arriving road as roads[0].
    JunctionLayout(std::uint16_t arrivingClass, const char16_t* arrivingName,
                   std::initializer_list<std::tuple<double, std::uint16_t, const char16_t*>> out) {
        const std::int32_t start = graph.node(junctionAt(0, -40));
        const std::int32_t junction = graph.node(junctionAt(0, 0));
        arrivingElement = graph.road(start, junction, arrivingClass, arrivingName);
        for (const auto& [degrees, roadClass, name] : out)
            branches.push_back(
                graph.road(junction, graph.node(junctionToward(degrees, 30)), roadClass, name, false, 3));
    }
    // Describes the turn from the arriving road into one branch, with nothing after it on the
    // route. The index must be within branches. A failed call is reported here, and the record is
    // still returned for the caller's own checks.
    ManeuverInfo describe(std::size_t routeBranch) {
        ManeuverInfo info;
        JunctionFakeRoute none(graph, {});
        EXPECT_TRUE(describeManeuver(graph, JunctionFakeGraph::keyOf(arrivingElement, true),
                                     JunctionFakeGraph::keyOf(branches[routeBranch], true), none, info));
        return info;
    }
};

TEST(JunctionManeuver, JunctionLayoutsGiveTheirSidesAndOrdinals) {
    struct Case {
        const char* name;
        std::uint16_t arrivingClass;
        std::vector<std::tuple<double, std::uint16_t, const char16_t*>> branches;
        // Index into this case's branches of the one the route takes.
        std::size_t route;
        // 0 is left or keep left, 1 right or keep right, 2 straight on.
        std::uint8_t side;
        // Position among the branches on that side, counted from 1 at the sharpest; 0 where no
        // count is given. In "0 and 5" the left side holds -100 and 0, so the branch at 0 is
        // number 2.
        std::uint8_t ordinal;
    };
    const Case cases[] = {
        // A through road of one class with lower side roads: straight on.
        {"through road", 3, {{0, 3, u"Main"}, {90, 5, u"East"}, {-90, 5, u"West"}}, 0, 2, 0},
        {"bend of the through road", 3, {{40, 3, u"Main"}, {-80, 5, u"West"}}, 0, 2, 0},
        {"cross, right", 5, {{0, 5, u"North"}, {90, 5, u"East"}, {-90, 5, u"West"}}, 1, 1, 0},
        {"cross, left", 5, {{0, 5, u"North"}, {90, 5, u"East"}, {-90, 5, u"West"}}, 2, 0, 0},
        // Two branches, both left, none straight: keep left and keep right.
        {"two left, outer", 5, {{-120, 5, u"A"}, {-60, 5, u"B"}}, 0, 0, 0},
        {"two left, inner", 5, {{-120, 5, u"A"}, {-60, 5, u"B"}}, 1, 1, 0},
        {"two right, outer", 5, {{120, 5, u"A"}, {60, 5, u"B"}}, 0, 1, 0},
        {"two right, inner", 5, {{120, 5, u"A"}, {60, 5, u"B"}}, 1, 0, 0},
        // Three to the right: counted from the sharpest.
        {"three right, second", 5, {{50, 5, u"A"}, {90, 5, u"B"}, {130, 5, u"C"}}, 1, 1, 2},
        {"three right, sharpest", 5, {{50, 5, u"A"}, {90, 5, u"B"}, {130, 5, u"C"}}, 2, 1, 1},
        {"three right, 150 degrees", 5, {{60, 5, u"A"}, {100, 5, u"B"}, {150, 5, u"C"}}, 2, 1, 0},
        // Straight branches need a 10 degree margin (the measured turns come
        // within a fraction of a degree of the layout's, so the cases stand
        // clear of the margin); 0 degrees not straight counts to the left.
        {"5 and 12: none straight", 5, {{5, 5, u"A"}, {12, 5, u"B"}}, 0, 0, 0},
        {"5 and 16: 5 straight", 5, {{5, 5, u"A"}, {16, 5, u"B"}}, 0, 2, 0},
        {"0 and 5: 0 counts left", 5, {{0, 5, u"A"}, {5, 5, u"B"}, {-100, 5, u"C"}}, 0, 0, 2},
        // A branch of 140 degrees or more is no candidate: two branches stay
        // on the right, and the outer one is "keep right".
        {"sharp branch ignored", 5, {{50, 5, u"A"}, {90, 5, u"B"}, {165, 5, u"C"}}, 1, 1, 0},
        // The route leaves the road's class straight on while the road goes
        // on to the right: keep left.
        {"road bends away right", 3, {{0, 5, u"Minor"}, {70, 3, u"Main"}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor takes an initializer_list, which cannot be made from the table's vector,
        // so the layout starts without branches and they are added here from node 1, the junction.
        JunctionLayout layout(c.arrivingClass, u"Main", {});
        for (const auto& [degrees, roadClass, name] : c.branches)
            layout.branches.push_back(layout.graph.road(1, layout.graph.node(junctionToward(degrees, 30)),
                                                        roadClass, name, false, 3));
        const ManeuverInfo info = layout.describe(c.route);
        EXPECT_TRUE(info.classified);
        EXPECT_EQ(info.side, c.side);
        EXPECT_EQ(info.ordinal, c.ordinal);
        // The arrival heads due north, so a branch's compass direction is also its signed turn,
        // with left negative.
        const double want = std::get<0>(c.branches[c.route]);
        EXPECT_NEAR(info.turnAngle, static_cast<std::int32_t>(want), 1);
    }
}

TEST(JunctionManeuver, TheRecordCarriesTheLeavingRoadAndTheOtherRoads) {
    JunctionLayout layout(5, u"Main", {{90, 5, u"East"}, {0, 5, u"Main"}, {-90, 8, u"Ramp"}});
    // roads[0] is the arriving road. With its speed at 0, the 60 expected below can only come from
    // the branch's class 3.
    layout.graph.roads[0].speed = 0;
    ManeuverInfo info = layout.describe(0);
    EXPECT_EQ(info.junction.x, 0);
    EXPECT_EQ(info.junction.y, 0);
    EXPECT_EQ(info.exitKey, JunctionFakeGraph::keyOf(layout.branches[0], true));
    EXPECT_EQ(info.name, os::String(u"East"));
    EXPECT_TRUE(info.nameChanges);
    EXPECT_TRUE(info.hasAlternatives);
    EXPECT_EQ(info.speed, 60);  // speed class 3
    EXPECT_EQ(info.speedSubclass, 0);
    EXPECT_EQ(info.transitionCode, 7);
    EXPECT_TRUE(info.hasTransitionText);
    EXPECT_EQ(info.transitionText, os::String(u"towards the sea"));
    EXPECT_FALSE(info.hasTransitionExtra);
    EXPECT_FALSE(info.leavingIsLink);
    // The other roads: straight on (0 -> 0) and left (-90 -> 270 -> 135);
    // the road back (180 -> 90) is not stored, nor a direction twice, nor
    // the road the route takes, which the arriving list names again.
    std::vector<std::uint32_t> bytes;
    // Four directions are packed into one word, lowest byte first. Halving lets 0 to 359 degrees
    // fit in a byte and leaves 255 free to mark an empty slot; the bytes 0, 135, 255, 255 make
    // 0xFFFF8700.
    for (int i = 0; i < 4; ++i) bytes.push_back((info.otherRoads >> (8 * i)) & 0xFF);
    EXPECT_EQ(bytes, (std::vector<std::uint32_t>{0, 135, 255, 255}));

    // Branch 2 is the class 8 road, the only one here that counts as a link. Branch 1 bears the
    // arriving road's name, so following it changes no name.
    EXPECT_TRUE(layout.describe(2).leavingIsLink);
    EXPECT_FALSE(layout.describe(1).nameChanges);
}

TEST(JunctionManeuver, OtherRoadsKeepAtMostFourDirections) {
    // Seven branches with the route on the first leave six other roads for four slots, so two have
    // to be dropped.
    JunctionLayout layout(5, u"Main",
                          {{90, 5, u"A"},
                           {20, 5, u"B"},
                           {-20, 5, u"C"},
                           {-60, 5, u"D"},
                           {60, 5, u"E"},
                           {-120, 5, u"F"},
                           {120, 5, u"G"}});
    const ManeuverInfo info = layout.describe(0);
    std::int32_t stored = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t b = (info.otherRoads >> (8 * i)) & 0xFF;
        // No slot may be empty, and none may hold 90, the halved 180 degrees of the road back.
        EXPECT_NE(b, 255u) << i;
        EXPECT_NE(b, 90u) << i;
        ++stored;
    }
    EXPECT_EQ(stored, 4);
    // No junction: the record stays as made.
    JunctionFakeGraph empty;
    JunctionFakeRoute none(empty, {});
    ManeuverInfo fresh;
    // Keys of -1 name no element, yet the call succeeds and leaves the defaults: no exit key, and
    // all four direction bytes at 255, which together read 0xFFFFFFFF.
    EXPECT_TRUE(describeManeuver(empty, -1, -1, none, fresh));
    EXPECT_EQ(fresh.exitKey, -1);
    EXPECT_EQ(fresh.otherRoads, 0xFFFFFFFFu);
}

// A ring of four one-way class-12 roads around the origin, entered from the
// south; exits east, north and west.
struct JunctionRing {
    JunctionFakeGraph graph;
    std::int32_t entry = 0;
    std::int32_t ring[4] = {};
    std::int32_t ringNodes[4] = {};
    std::int32_t exits[3] = {};

    JunctionRing() {
        const std::int32_t a = graph.node(junctionAt(0, -80));
        // The nodes lie at 180, 90, 0 and -90 degrees, so ring traffic runs south, east, north,
        // west: anticlockwise, as suits a graph that drives on the right.
        for (std::int32_t i = 0; i < 4; ++i) ringNodes[i] = graph.node(junctionToward(180 - 90 * i, 20));
        entry = graph.road(a, ringNodes[0], 5, u"Entry");
        for (std::int32_t i = 0; i < 4; ++i)
            ring[i] = graph.road(ringNodes[i], ringNodes[(i + 1) % 4], 12, u"", true);
        // Exit i - 1 hangs on ring node i. Node 0 in the south has only the entry, so exits[0] to
        // exits[2] are east, north and west, in the order they are passed.
        for (std::int32_t i = 1; i < 4; ++i)
            exits[i - 1] = graph.road(ringNodes[i], graph.node(junctionToward(180 - 90 * i, 80)), 5, u"Exit");
    }
    // Enters and leaves by the exit at ring node leave (1 to 3).
    ManeuverInfo enterAndLeave(std::int32_t leave) {
        // The leaving key is ring[0], so the cursor holds only what comes after it. Leaving at
        // node 3 gives ring[1], ring[2], exits[2]; leaving at node 1 gives exits[0] alone.
        std::vector<std::pair<std::int32_t, bool>> after;
        for (std::int32_t i = 1; i < leave; ++i) after.push_back({ring[i], true});
        after.push_back({exits[leave - 1], true});
        JunctionFakeRoute route(graph, after);
        ManeuverInfo info;
        describeManeuver(graph, JunctionFakeGraph::keyOf(entry, true),
                         JunctionFakeGraph::keyOf(ring[0], true), route, info);
        return info;
    }
};

TEST(JunctionManeuver, RoundaboutExitsAreNumberedAlongTheRing) {
    for (std::int32_t leave = 1; leave <= 3; ++leave) {
        SCOPED_TRACE(leave);
        JunctionRing ring;
        const ManeuverInfo info = ring.enterAndLeave(leave);
        EXPECT_TRUE(info.entersRoundabout);
        EXPECT_FALSE(info.classified);
        EXPECT_EQ(info.side, ManeuverInfo::kNoSide);
        EXPECT_EQ(info.roundaboutExit, leave);
    }
    // Two exits whose far nodes lie at one place share a number; the exits
    // after them are numbered on from it.
    JunctionRing shared;
    // The twin starts and ends at the same nodes as the east exit. Were it counted separately, the
    // north exit would become 3 instead of 2.
    shared.graph.road(shared.ringNodes[1],
                      shared.graph.roads[static_cast<std::size_t>(shared.exits[0] - 1)].to, 5, u"Twin");
    EXPECT_EQ(shared.enterAndLeave(1).roundaboutExit, 1);
    EXPECT_EQ(shared.enterAndLeave(2).roundaboutExit, 2);
    EXPECT_EQ(shared.enterAndLeave(3).roundaboutExit, 3);

    // A ring node with two ring roads out gives no roundabout result.
    JunctionRing forked;
    // The east node now has two class 12 roads out, ring[1] and this one. The route to the north
    // exit passes that node, and its number stays 0.
    forked.graph.road(forked.ringNodes[1], forked.graph.node(junctionAt(50, 50)), 12, u"", true);
    EXPECT_EQ(forked.enterAndLeave(2).roundaboutExit, 0);
    // Nor does a route that ends inside the ring.
    JunctionRing inside;
    // The cursor takes up after ring[0], as in enterAndLeave, and stops at the north node without
    // an exit. Node 0 in the call below is the entry's far end, the first node the ring's
    // constructor adds.
    JunctionFakeRoute endsInRing(inside.graph, {{inside.ring[1], true}});
    float angle = 0;
    os::Vector<OtherRoad> others;
    std::uint8_t number = 0;
    EXPECT_FALSE(analyseRoundabout(inside.graph, 0, inside.ringNodes[0], endsInRing, angle, others, number));
}

TEST(JunctionManeuver, RoundaboutExitsTurnByTheirDirectionFromTheEntry) {
    struct Case {
        std::int32_t leave;
        std::int32_t angle;
        // The other exits, halved directions in [0, 180): the road the route
        // came in on is never one of them.
        std::vector<std::uint32_t> others;
    };
    // Angles are measured from the northward entry to the exit's own direction, not along the
    // ring. East, north and west halve to 45, 0 and 135, listed in the order the ring passes them,
    // without the exit taken.
    const Case cases[] = {
        {1, 90, {0, 135, 255, 255}},  // east: a right turn; north and west remain
        {2, 0, {45, 135, 255, 255}},  // north: straight across
        {3, -90, {45, 0, 255, 255}},  // west: a left turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leave);
        JunctionRing ring;
        const ManeuverInfo info = ring.enterAndLeave(c.leave);
        EXPECT_EQ(info.turnAngle, c.angle);
        std::vector<std::uint32_t> bytes;
        for (int i = 0; i < 4; ++i) bytes.push_back((info.otherRoads >> (8 * i)) & 0xFF);
        EXPECT_EQ(bytes, c.others);
    }
}

TEST(JunctionManeuver, RingWalksGiveUpAt160RingRoads) {
    // The two sizes stand on either side of the limit: 159 ring roads are still analysed, 160 are
    // not. The exit is at the first node after the entry in both, so the limit concerns the size
    // of the ring and not the distance driven on it.
    for (const std::int32_t size : {159, 160}) {
        SCOPED_TRACE(size);
        JunctionFakeGraph graph;
        const std::int32_t a = graph.node(junctionAt(0, -2000));
        std::vector<std::int32_t> nodes;
        // Node 0 lies in the south, facing the entry. Writing 360.0 keeps the division in floating
        // point; in integers the step of 2.25 degrees for 160 nodes would be cut to whole degrees.
        for (std::int32_t i = 0; i < size; ++i)
            nodes.push_back(graph.node(junctionToward(180 + 360.0 * i / size, 1000)));
        graph.road(a, nodes[0], 5, u"Entry");
        std::vector<std::int32_t> ring;
        for (std::int32_t i = 0; i < size; ++i)
            ring.push_back(graph.road(nodes[static_cast<std::size_t>(i)],
                                      nodes[static_cast<std::size_t>((i + 1) % size)], 12, u"", true));
        const std::int32_t exit = graph.road(nodes[1], graph.node(junctionToward(190, 3000)), 5, u"Exit");
        // The ring road from node 0 to node 1 is taken as already driven, so the exit at node 1 is
        // the only element left.
        JunctionFakeRoute route(graph, {{exit, true}});
        float angle = 0;
        os::Vector<OtherRoad> others;
        std::uint8_t number = 0;
        EXPECT_EQ(analyseRoundabout(graph, a, nodes[0], route, angle, others, number), size < 160);
        if (size < 160) {
            EXPECT_EQ(number, 1);
        }
    }
}

TEST(JunctionManeuver, PointHashMapFindsWhatItWasGiven) {
    PointHashMap map(4);
    EXPECT_EQ(map.find(os::Point{1, 2}), nullptr);
    *map.assign(os::Point{1, 2}) = 7;
    // (1, 2) and (2, 1) share a bucket and stay apart.
    *map.assign(os::Point{2, 1}) = 8;
    ASSERT_NE(map.find(os::Point{1, 2}), nullptr);
    EXPECT_EQ(*map.find(os::Point{1, 2}), 7);
    EXPECT_EQ(*map.find(os::Point{2, 1}), 8);
    // The second argument is not stored when the key is already present, so the 7 survives and the
    // 99 is ignored.
    EXPECT_EQ(*map.assign(os::Point{1, 2}, 99), 7) << "assign gives the slot of a key present";
    // The coordinates of these 100 keys add up to 0, so none equals (1, 2) or (2, 1) and the count
    // becomes 102. Finding (57, -57) afterwards shows that entries survive the growth of a map
    // made with 4.
    for (std::int32_t i = 0; i < 100; ++i) *map.assign(os::Point{i, -i}) = i;
    EXPECT_EQ(map.count(), 102u);
    EXPECT_GE(map.bucketCount(), 16u);
    EXPECT_EQ(*map.find(os::Point{57, -57}), 57);
}

TEST(JunctionManeuver, ClassPrioritiesAndTurnNormalisation) {
    // Priority does not follow the class number: class 12 ranks above class 4, and class 0 above
    // class 73. Some classes share a value, such as 8, 9 and 11.
    const std::pair<std::uint32_t, std::int32_t> priorities[] = {
        {1, 17}, {2, 16}, {3, 15}, {12, 14}, {4, 13}, {67, 12}, {5, 11}, {8, 10}, {9, 10}, {11, 10}, {6, 9},
        {0, 8},  {73, 7}, {7, 6},  {66, 5},  {10, 4}, {22, 3},  {72, 2}, {26, 1}, {27, 1}, {71, 0},  {13, 0},
    };
    for (const auto& [roadClass, priority] : priorities)
        EXPECT_EQ(roadClassPriority(roadClass), priority) << roadClass;
    // The result is the first direction minus the second, brought into [-180, 180). 10 - 350 =
    // -340 becomes 20, and a half turn comes out as -180 from either side, never as 180.
    EXPECT_EQ(normalizeTurn(10, 350), 20);
    EXPECT_EQ(normalizeTurn(350, 10), -20);
    EXPECT_EQ(normalizeTurn(180, 0), -180);
    EXPECT_EQ(normalizeTurn(0, 180), -180);
}

}  // namespace
}  // namespace routing

/*
 * Opens a small routing map with three edges and checks what travelCost answers on it. The map is
 * opened while a recording index is installed as the spatial index factory, so a test can compare
 * a cost with the edge costs and also see the candidates, restrictions and result of the path
 * search behind it. Start and end positions are made by projecting grid points on edges or by
 * naming nodes. The later tests cover a map without an index, a traffic provider that blocks
 * roads, and the static helpers for candidate lists and the lower bound, which need no path
 * search.
 */
#include <gtest/gtest.h>

#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoutingQueryContext.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "map/testing/TestRoadSpatialIndex.h"

namespace map {
namespace {

namespace w = map::writer;
using Travel = RoutingVectorMap::TravelPosition;

// The test index, recording what each path search was handed.
class SearchRecordingIndex : public testing::TestRoadSpatialIndex {
public:
    using TestRoadSpatialIndex::TestRoadSpatialIndex;

    // Holds copies of the candidate lists, so they can still be examined once the query that built
    // them has returned.
    struct Search {
        std::vector<RouteCandidate> from;
        std::vector<RouteCandidate> to;
        std::array<std::int32_t, 2> restrictions;
        std::int32_t result;
    };

    // The restrictions are index state and not an argument, so they have to be noted here, while
    // the query still holds them: after travelCost returns they read {-1, -1} again.
    std::int32_t pathSearch(const std::vector<RouteCandidate>& from, const std::vector<RouteCandidate>& to,
                            RoutingQueryContext& context, os::ProgressBase* progress) override {
        const std::int32_t result = TestRoadSpatialIndex::pathSearch(from, to, context, progress);
        searches.push_back({from, to, restrictions, result});
        return result;
    }

    static std::unique_ptr<RoadSpatialIndex> make(RoadGraphData& data, MapGraphSection& section) {
        return std::make_unique<SearchRecordingIndex>(data, section);
    }

    // In call order, and it grows over several queries: a test that indexes into it after an
    // earlier query clears it first.
    std::vector<Search> searches;
};

// The small road network with roads open to every request: nodes 0 (100,
// 200), 1 (300, 200), 2 (300, 400), 3 (500, 200) in grid units of 128 map
// units; edge 0 from 0 to 1 both ways, edge 1 from 1 to 2 one way, edge 2
// from 1 to 3 both ways; of lengths 120, 90 and 110.
struct TravelMap {
    TravelMap() {
        w::RoutingMapDescription d = testing::smallRoadNetworkMap();
        d.network->graph = testing::routingGraph(27);
        // With 24 of 31 coordinate bits, 7 bits are left over, which makes one grid unit 2^7 = 128
        // map units.
        d.network->graph.coordinateBits = 24;
        // The index is created while the map opens, so the factory must be in place before
        // openRoutingMap. The earlier factory is put back straight afterwards, since other tests
        // expect a map that has no recording index.
        const RoadSpatialIndex::Factory previous = RoadSpatialIndex::factory();
        RoadSpatialIndex::setFactory(&SearchRecordingIndex::make);
        map = testing::openRoutingMap(w::writeRoutingMap(d).bytes, 0x01);
        RoadSpatialIndex::setFactory(previous);
        // The costs a default request gives the edges: their lengths.
        const app::RouteOptions defaults;
        // Edge costs depend on the request applied to the section, so the request comes before the
        // reads.
        section().apply(&defaults);
        for (std::uint32_t e = 0; e < 3; ++e) section().readEdge(e, edges[e]);
    }
    // The cast has to be dynamic: RoutingVectorMap has VectorMapBase as a virtual base, and a
    // static_cast cannot go down through one.
    RoutingVectorMap& routing() const { return *dynamic_cast<RoutingVectorMap*>(map.get()); }
    SearchRecordingIndex& index() const {
        return *dynamic_cast<SearchRecordingIndex*>(routing().spatialIndex());
    }
    RoadGraphSection& section() const { return *routing().roadSection(); }

    // A group of one position: the grid point projected on the edge.
    RoutingVectorMap::EdgePositionGroup groupOn(std::uint32_t edge, std::int32_t x, std::int32_t y) const {
        // Tests give grid units, the index works in map units: x = 200 becomes 25600.
        const os::Point point{x * 128, y * 128};
        RoadSpatialIndex::Projection p;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(index().projectOnEdge(point, edge, p));
        RoutingVectorMap::EdgePositionGroup group;
        group.reference = point;
        // The words follow the order of EdgePosition: the three measures of the projection, then
        // the distance from the point to the road, cut to a whole number.
        group.positions.push_back(
            {edge,
             p.point,
             {p.measures[0], p.measures[1], p.measures[2], static_cast<std::int32_t>(p.distance)}});
        return group;
    }

    std::unique_ptr<Map> map;
    std::array<EdgeRecord, 3> edges;
};

// The default -1 leaves the node free to use any of its edges; node(1, 2) is node 1 bound to edge
// 2.
Travel node(std::uint32_t id, std::int32_t restrictedEdge = -1) {
    Travel t;
    t.kind = Travel::kNode;
    t.node = id;
    t.restrictedEdge = restrictedEdge;
    return t;
}

Travel groups(std::int32_t kind, std::vector<RoutingVectorMap::EdgePositionGroup> g) {
    Travel t;
    t.kind = kind;
    t.groups = std::move(g);
    return t;
}

// Different nodes, the same node twice and nodes bound to an edge all give -1, and the empty
// record shows that no path search ran for them.
TEST(RoutingTravelCostTest, NodeToNodeFindsNoPath) {
    TravelMap m;
    ASSERT_TRUE(m.map);
    const app::RouteOptions params;
    EXPECT_EQ(m.routing().travelCost(node(0), node(2), &params, nullptr), -1);
    EXPECT_EQ(m.routing().travelCost(node(0), node(0), &params, nullptr), -1);
    EXPECT_EQ(m.routing().travelCost(node(0, 0), node(1, 0), &params, nullptr), -1);
    EXPECT_TRUE(m.index().searches.empty());
    // The context is gone: the index is back in its state between queries.
    EXPECT_EQ(m.index().costModel, 2);
    EXPECT_EQ(m.index().restrictions, (std::array<std::int32_t, 2>{-1, -1}));
}

TEST(RoutingTravelCostTest, StartGroupReachesTheEndsNode) {
    TravelMap m;
    ASSERT_TRUE(m.map);
    ASSERT_GT(m.edges[0].cost, 0);
    ASSERT_GT(m.edges[1].cost, 0);
    const app::RouteOptions params;
    // Halfway along edge 0, to node 2 over the one-way edge 1.
    const Travel start = groups(Travel::kStartGroups, {m.groupOn(0, 200, 150)});
    // Edge 0 runs from x = 100 to x = 300, so x = 200 leaves half of it to travel. In lengths this
    // is 120 / 2 + 90 = 150.
    EXPECT_EQ(m.routing().travelCost(start, node(2), &params, nullptr),
              m.edges[0].cost / 2 + m.edges[1].cost);
    ASSERT_EQ(m.index().searches.size(), 1u);
    const SearchRecordingIndex::Search& s = m.index().searches[0];
    ASSERT_EQ(s.from.size(), 1u);
    EXPECT_EQ(s.from[0].edge.edgeId, 0u);
    // The reference stays the point asked for, at y = 150, while the projection lies on the edge
    // at y = 200. The gap of 50 grid units comes back as 50 * 128 in extra[1].
    EXPECT_EQ(s.from[0].reference, (os::Point{200 * 128, 150 * 128}));
    EXPECT_EQ(s.from[0].projection[0], 200 * 128);
    EXPECT_EQ(s.from[0].projection[1], 200 * 128);
    EXPECT_EQ(s.from[0].fourth, 1);
    EXPECT_EQ(s.from[0].extra[1], 50 * 128);
    // Node 2's edges, incoming first; each candidate flagged.
    ASSERT_EQ(s.to.size(), 1u);
    EXPECT_EQ(s.to[0].edge.edgeId, 1u);
    EXPECT_EQ(s.to[0].reference, (os::Point{300 * 128, 400 * 128}));
    for (const RouteCandidate& c : s.from) EXPECT_EQ(c.flagA + c.flagB, 2);
    for (const RouteCandidate& c : s.to) EXPECT_EQ(c.flagA + c.flagB, 2);

    // Against the one-way edge there is no path; along the two-way edge 2
    // there is.
    EXPECT_EQ(m.routing().travelCost(groups(Travel::kStartGroups, {m.groupOn(1, 300, 390)}), node(0), &params,
                                     nullptr),
              -1);
    // The point is node 3's end of edge 2, so the whole edge counts: 110 + 90 = 200 in lengths.
    EXPECT_EQ(m.routing().travelCost(groups(Travel::kStartGroups, {m.groupOn(2, 500, 200)}), node(2), &params,
                                     nullptr),
              m.edges[2].cost + m.edges[1].cost);
    // Without groups there are no start candidates, which is answered with -1 like a missing path.
    EXPECT_EQ(m.routing().travelCost(groups(Travel::kStartGroups, {}), node(2), &params, nullptr), -1);
}

TEST(RoutingTravelCostTest, EndGroupsTakeTheCheapestAndKeepTheStartRestriction) {
    TravelMap m;
    ASSERT_TRUE(m.map);
    const app::RouteOptions params;
    // From node 0 to halfway along edge 2, or (dearer) to node 2's end of
    // edge 1.
    const Travel end = groups(Travel::kEndGroups, {m.groupOn(1, 300, 400), m.groupOn(2, 400, 250)});
    // Each end group gets a search of its own, in list order. In lengths the first costs 120 + 90
    // = 210; the second ends partway along edge 2, so it lies between 120 and 120 + 110 = 230, and
    // below 210.
    const std::int32_t viaEdge2 = m.routing().travelCost(node(0), end, &params, nullptr);
    ASSERT_EQ(m.index().searches.size(), 2u);
    const std::int32_t viaEdge1 = m.index().searches[0].result;
    EXPECT_EQ(viaEdge1, m.edges[0].cost + m.edges[1].cost);
    EXPECT_EQ(m.index().searches[1].result, viaEdge2);
    EXPECT_LT(viaEdge2, viaEdge1);
    EXPECT_GT(viaEdge2, m.edges[0].cost);
    EXPECT_LT(viaEdge2, m.edges[0].cost + m.edges[2].cost);
    // Node 0 has only edge 0.
    ASSERT_EQ(m.index().searches[0].from.size(), 1u);
    EXPECT_EQ(m.index().searches[0].from[0].edge.edgeId, 0u);

    // A start bound to an edge holds through the search and is lifted
    // after it.
    m.index().searches.clear();
    EXPECT_EQ(m.routing().travelCost(node(1, 2), groups(Travel::kEndGroups, {m.groupOn(2, 500, 200)}),
                                     &params, nullptr),
              m.edges[2].cost);
    ASSERT_EQ(m.index().searches.size(), 1u);
    EXPECT_EQ(m.index().searches[0].restrictions, (std::array<std::int32_t, 2>{2, -1}));
    // All three edges of node 1 are still handed over. The binding to edge 2 works through the
    // index's restrictions and not by shortening the candidate list.
    EXPECT_EQ(m.index().searches[0].from.size(), 3u);
    EXPECT_EQ(m.index().restrictions, (std::array<std::int32_t, 2>{-1, -1}));
}

TEST(RoutingTravelCostTest, VehicleKindSevenTravelsWithTheDefaults) {
    TravelMap m;
    ASSERT_TRUE(m.map);
    // The point is node 0's end of edge 0, so the plain cost holds both edges in full.
    const Travel start = groups(Travel::kStartGroups, {m.groupOn(0, 100, 200)});
    const std::int32_t plain = m.edges[0].cost + m.edges[1].cost;
    // Heading west: edge 0 runs east, against it; edge 1 runs north, across.
    app::RouteOptions hazardous;
    hazardous.headingKnown = true;
    hazardous.heading = 270.0f;
    // The 9600 is added once although the path takes two edges, because edge 0 alone runs against
    // the heading.
    EXPECT_EQ(m.routing().travelCost(start, node(2), &hazardous, nullptr), plain + 9600);
    // Kind 7 ignores its own fields: no hazard.
    hazardous.vehicleClass = 7;
    EXPECT_EQ(m.routing().travelCost(start, node(2), &hazardous, nullptr), plain);
    EXPECT_EQ(m.routing().travelCost(start, node(2), nullptr, nullptr), plain);
    // Kind 0 would pick cost model 1; kind 7 is a car's model 0.
    hazardous.vehicleClass = 0;
    m.routing().travelCost(start, node(2), &hazardous, nullptr);
    hazardous.vehicleClass = 7;
    m.routing().travelCost(start, node(2), &hazardous, nullptr);
    // The positions read below count on two history entries per query: the query's own model, then
    // the return to the state between queries. The first query's model is therefore fourth from
    // the end and the second's is second from the end.
    const std::vector<std::int32_t>& models = m.index().modelHistory;
    ASSERT_GE(models.size(), 4u);
    EXPECT_EQ(models[models.size() - 4], 1);
    EXPECT_EQ(models[models.size() - 2], 0);
}

// Blocks every edge when asked, and has no traffic location table to take.
class BlockingProvider : public TrafficProvider {
public:
    // Weighing edges is claimed whatever the flag says; other capabilities are claimed while
    // weighs is true.
    bool hasCapability(std::uint32_t c) override { return c == kWeighsEdges || weighs; }
    bool hasData(const EdgeCostEvaluator&) override { return true; }
    // Both outputs are set as well as the blocked state, so the caller never reads them unset.
    std::int32_t valueState(std::uint32_t, std::int32_t& s, std::int32_t& r) override {
        s = r = 1;
        return kBlocked;
    }
    void costRecord(std::uint32_t, TrafficCostRecord& out) override { out = {}; }
    // Only counts the calls, so that a test can tell whether a table was handed over.
    void setLocationTable(TmcLocationTable*, const os::Rect&) override { ++tables; }
    std::int32_t classOf(std::uint32_t) override { return kNoData; }
    std::int32_t jamLevel(std::uint32_t) override { return 0; }
    std::int32_t jamRecord(std::uint32_t, std::array<std::uint32_t, 4>& out) override {
        out = {};
        return 0;
    }
    std::int32_t dataVersion() override { return 0; }
    bool weighs = true;
    int tables = 0;
};

// Map, start and provider are the same in both queries. With useJams off the blocking provider has
// no effect and a path is found; with it on no edge can be passed and the answer is -1.
TEST(RoutingTravelCostTest, TrafficReachesTheSearchOnlyWhenAskedFor) {
    TravelMap m;
    ASSERT_TRUE(m.map);
    const Travel start = groups(Travel::kStartGroups, {m.groupOn(0, 200, 200)});
    BlockingProvider provider;
    app::RouteOptions params;
    params.useJams = false;
    EXPECT_GT(m.routing().travelCost(start, node(2), &params, &provider), 0);
    params.useJams = true;
    EXPECT_EQ(m.routing().travelCost(start, node(2), &params, &provider), -1);
    // Routing maps hold no traffic location table: the provider is never
    // handed one.
    EXPECT_EQ(provider.tables, 0);
}

TEST(RoutingTravelCostTest, WithoutSpatialIndexThereIsNoCost) {
    w::RoutingMapDescription d = testing::smallRoadNetworkMap();
    d.network->graph = testing::routingGraph(27);
    d.network->graph.coordinateBits = 24;
    std::unique_ptr<Map> map = testing::openRoutingMap(w::writeRoutingMap(d).bytes, 0x01);
    ASSERT_TRUE(map);
    auto& routing = *dynamic_cast<RoutingVectorMap*>(map.get());
    // The factory is not set here, so the map opens without an index; that is a valid state of an
    // open map.
    ASSERT_EQ(routing.spatialIndex(), nullptr);
    Travel start = groups(Travel::kStartGroups, {});
    // Written by hand, since groupOn needs an index to project with. One position on edge 0 keeps
    // the start from being empty, so the -1 is not owed to an empty group list.
    start.groups.push_back({{0, 0}, {{0, {0, 0}, {}}}});
    EXPECT_EQ(routing.travelCost(start, node(2), nullptr, nullptr), -1);
}

TEST(RoutingTravelCostTest, CandidateListsGrowAndNodesGiveTheirEdges) {
    struct Case {
        std::size_t count;
        std::size_t capacity;
        std::size_t added;
        std::size_t grownTo;
    };
    // Too small: twice the count when fewer are added than it holds, else
    // the count plus the added; room enough: unchanged.
    const Case cases[] = {{4, 4, 2, 8}, {4, 4, 4, 8}, {4, 4, 6, 10}, {0, 0, 3, 3}, {4, 10, 6, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        std::vector<RouteCandidate> list;
        list.reserve(c.capacity);
        list.resize(c.count);
        // Brings the capacity down to the count, after which the reserve restores the spare room
        // for the case that has some. The capacity check relies on the standard library giving
        // exactly the room asked for.
        list.shrink_to_fit();
        if (c.capacity > c.count) list.reserve(c.capacity);
        std::vector<RouteCandidate> more(c.added);
        // Marks the last added entry, so finding 77 at the end shows that the list was appended
        // through to its tail. This needs at least one added entry per case.
        more.back().fourth = 77;
        RoutingVectorMap::appendCandidates(list, more);
        EXPECT_EQ(list.size(), c.count + c.added);
        EXPECT_EQ(list.capacity(), c.grownTo);
        EXPECT_EQ(list.back().fourth, 77);
    }

    TravelMap m;
    ASSERT_TRUE(m.map);
    std::vector<RouteCandidate> out;
    // Outgoing and incoming go by the stored direction. Node 1 starts edges 1 and 2 and ends edge
    // 0, so the two-way edges 0 and 2 turn up once and not in both calls. The second call appends
    // behind the first.
    EXPECT_EQ(RoutingVectorMap::collectNodeCandidates(m.section(), m.index(), 1, false, out), 2u);
    EXPECT_EQ(RoutingVectorMap::collectNodeCandidates(m.section(), m.index(), 1, true, out), 1u);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].edge.edgeId, 1u);
    EXPECT_EQ(out[1].edge.edgeId, 2u);
    EXPECT_EQ(out[2].edge.edgeId, 0u);
    for (const RouteCandidate& c : out) EXPECT_EQ(c.reference, (os::Point{300 * 128, 200 * 128}));
    // Node 9 lies beyond the graph's four nodes, which gives no candidates and no error.
    EXPECT_EQ(RoutingVectorMap::collectNodeCandidates(m.section(), m.index(), 9, false, out), 0u);
}

// Sets the traffic mode for the lifetime of the object. The old mode is read in the initialiser,
// before the body changes it, and the destructor puts it back even when an assertion leaves the
// scope early.
class TrafficModeSetting {
public:
    explicit TrafficModeSetting(std::int32_t mode) : previous_(routingTrafficMode()) {
        setRoutingTrafficMode(mode);
    }
    ~TrafficModeSetting() { setRoutingTrafficMode(previous_); }

private:
    std::int32_t previous_;
};

TEST(RoutingTravelCostTest, LowerBoundIsTimeAtHighwaySpeedInTrafficModeZero) {
    // Points lie on the equator, so the distance depends on x alone.
    auto at = [](std::int32_t x) {
        RouteCandidate c;
        c.reference = {x, 0};
        return c;
    };
    // 208425 map units on the equator are 3889.49 m: 100 s at 140 km/h.
    const std::vector<RouteCandidate> origin{at(0)};
    const std::vector<RouteCandidate> far{at(208425), at(-400000)};
    const std::vector<RouteCandidate> near{at(1098)};
    struct Case {
        std::int32_t mode;
        const std::vector<RouteCandidate>* to;
        std::int32_t bound;
    };
    const std::vector<RouteCandidate> same{at(0)};
    // The nearer of the two far points counts. The value 1 for near in mode 0 fits a time cut to
    // whole seconds before it is multiplied by 16: 1098 units are about 20.5 m, or 0.53 s, which
    // gives 0 and is raised to the minimum of 1. In mode 1 the same distance is 20 whole metres.
    const Case cases[] = {
        {0, &far, 1600}, {2, &far, 3889}, {0, &near, 1}, {1, &near, 20}, {1, &same, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        TrafficModeSetting mode(c.mode);
        EXPECT_EQ(RoutingVectorMap::travelLowerBound(origin, *c.to), c.bound);
    }
    EXPECT_EQ(RoutingVectorMap::travelLowerBound(origin, {}), -1);
    EXPECT_EQ(RoutingVectorMap::travelLowerBound({}, far), -1);
}

}  // namespace
}  // namespace map

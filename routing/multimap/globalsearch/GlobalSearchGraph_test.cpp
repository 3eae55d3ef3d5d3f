// The search graph over all maps of a build, over two maps held in memory:
// junction link ids, records by element id, turn look-ups dispatched to the
// owning map, junction points, excluded maps and the overview records.
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/modules/RoutingGraph.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/FakeMapRoadGraph.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::FakeJunction;
using routing::testing::FakeJunctionTable;
using routing::testing::FakeMapRoadGraph;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;
using routing::testing::makeTurnTable;

// Neither number is 0, the map that a virtual junction link reports, so a link's descriptor cannot
// pass for one of either map.
constexpr std::int32_t kGlobalMapA = 3;
constexpr std::int32_t kGlobalMapB = 40;

// 0 -> 1 -> 2 with a turn table at node 1 (one entry: code 7).
FakeRoadGraphDescription globalPath() {
    FakeRoadGraphDescription d;
    d.nodes.resize(3);
    // Gives (10, 10), (20, 20) and (30, 30), so a returned point tells which local node it came
    // from.
    for (std::int32_t i = 0; i < 3; ++i)
        d.nodes[static_cast<std::size_t>(i)].point = os::Point{10 * (i + 1), 10 * (i + 1)};
    // Edge a ends at node 1 in slot 1 and edge b starts there in slot 1. Slots count from 1, with
    // 0 giving no turn, so this pair picks the single entry 0x0207.
    d.nodes[1].turnTable = 1;
    FakeRoadEdge a;
    a.from = 0;
    a.to = 1;
    a.slotAtEnd = 1;
    FakeRoadEdge b;
    b.from = 1;
    b.to = 2;
    b.slotAtStart = 1;
    d.edges = {a, b};
    d.turnTables[1] = makeTurnTable(1, 1, {0x0207});
    return d;
}

// Both maps have the same roads, so only the map number in an id tells their elements apart. The
// cache and the roads are declared before the graphs, which are constructed from them. The
// pointers returned lead into this object, so it has to outlive its users.
class GlobalGraphs final : public SearchGraphProvider {
public:
    GlobalGraphs()
        : roadA(globalPath()),
          roadB(globalPath()),
          graphA(roadA, kGlobalMapA, cache),
          graphB(roadB, kGlobalMapB, cache) {}
    MapSearchGraph* graphOf(std::int32_t map) override {
        if (map == kGlobalMapA) return &graphA;
        if (map == kGlobalMapB) return &graphB;
        return nullptr;
    }

    CachedRoutingGraph cache;
    FakeMapRoadGraph roadA;
    FakeMapRoadGraph roadB;
    MapSearchGraph graphA;
    MapSearchGraph graphB;
};

class GlobalOverviewRecords final : public OverviewRecordSource {
public:
    bool overviewRecord(std::int32_t map, std::uint32_t localId,
                        std::array<std::uint32_t, TGraphEdgeRef::kRecordWords>& out) override {
        if (map != kGlobalMapA) return false;
        // Local id 5 gives 500, 501, 502 and so on, so each value shows which element and word it
        // came from.
        for (std::uint32_t i = 0; i < out.size(); ++i) out[i] = localId * 100 + i;
        return true;
    }
};

std::uint32_t globalIdOf(std::int32_t map, std::uint32_t local) {
    return RoutingGraph::makeElementId(map, local);
}

// graph is declared last because params() hands out the addresses of the other three members,
// which have to exist first and outlast it. The junctions' own points, (1, 1) and (2, 2), match no
// road node, so a result taken from them would be noticed.
struct GlobalWorld {
    explicit GlobalWorld(GlobalSearchGraph::Form form = GlobalSearchGraph::Form::kGlobal)
        : junctions({FakeJunction{{globalIdOf(kGlobalMapB, 1), globalIdOf(kGlobalMapA, 1)}, os::Point{1, 1}},
                     FakeJunction{{}, os::Point{2, 2}}}),
          graph(params(), form) {}
    // Sets both end maps whatever the form; the overview test relies on this to see them dropped.
    GlobalSearchGraphParams params() {
        GlobalSearchGraphParams p;
        p.junctions = &junctions;
        p.graphs = &graphs;
        p.overview = &overview;
        p.startMap = kGlobalMapA;
        p.endMap = kGlobalMapB;
        return p;
    }

    FakeJunctionTable junctions;
    GlobalGraphs graphs;
    GlobalOverviewRecords overview;
    GlobalSearchGraph graph;
};

TEST(GlobalSearchGraph, JunctionLinksAreNumberedOncePerPair) {
    GlobalWorld w;
    const std::uint32_t junction = RoutingGraph::junctionId(0);
    const std::uint32_t memberA = globalIdOf(kGlobalMapA, 1);
    const std::uint32_t memberB = globalIdOf(kGlobalMapB, 1);

    // A link id is 0xFE000000 plus the number of links named before it. Member A is asked for
    // first and gets 0xFE000000, although junction 0 lists it second.
    const SearchEdgeRef first = w.graph.junctionId(junction, memberA);
    EXPECT_EQ(first.isVirtual, 1);
    EXPECT_EQ(first.map, 0);
    EXPECT_EQ(first.edgeId(), 0xFE000000u);
    EXPECT_EQ(first.reachedNodeId(), memberA);
    EXPECT_TRUE(first.isPassable(0));
    EXPECT_TRUE(first.isPassable(1));
    EXPECT_EQ(w.graph.junctionId(junction, memberB).edgeId(), 0xFE000001u);
    EXPECT_EQ(w.graph.junctionId(junction, memberA).edgeId(), 0xFE000000u);
    // The overview form's links share the numbering.
    const TGraphEdgeRef overview = w.graph.overviewJunctionId(RoutingGraph::junctionId(1), memberA);
    EXPECT_EQ(overview.firstId(), 0xFE000002u);
    EXPECT_EQ(overview.secondId(), memberA);
    EXPECT_EQ(w.graph.junctionLinkCount(), 3u);

    // Back from a link id to its junction and member.
    EXPECT_EQ(w.graph.lookupByValue(0xFE000001u), junction);
    EXPECT_EQ(w.graph.lookupByValue(0xFE000002u), RoutingGraph::junctionId(1));
    EXPECT_EQ(w.graph.lookupByValue(0xFE000009u), 0u);
    const SearchEdgeRef record = w.graph.recordOf(0xFE000001u, 0);
    EXPECT_EQ(record.isVirtual, 1);
    EXPECT_EQ(record.edgeId(), 0xFE000001u);
    EXPECT_EQ(record.reachedNodeId(), memberB);
    // With three links named, 0xFE000009 lies in the link range but belongs to no pair; the answer
    // is a non-virtual descriptor with map 0.
    const SearchEdgeRef unknown = w.graph.recordOf(0xFE000009u, 0);
    EXPECT_EQ(unknown.isVirtual, 0);
    EXPECT_EQ(unknown.map, 0);
    const TGraphEdgeRef found = findTGraphEdgeRef(w.graph, 0xFE000000u);
    EXPECT_EQ(found.isVirtual, 1);
    EXPECT_EQ(found.secondId(), memberA);
    const TGraphEdgeRef none = findTGraphEdgeRef(w.graph, 0xFE000009u);
    EXPECT_EQ(none.isVirtual, 0);
    EXPECT_EQ(none.flagWord(), 1u);
    EXPECT_EQ(w.graph.overviewRecordOf(0xFE000002u).secondId(), memberA);
}

TEST(GlobalSearchGraph, RecordsAndTurnsComeFromTheOwningMap) {
    GlobalWorld w;
    // Both roads come from the same description, so the indexes read from road B serve for map A
    // too.
    const std::uint32_t a = w.graphs.roadB.edgeIndex(0);
    const std::uint32_t b = w.graphs.roadB.edgeIndex(1);

    // Orientation 1 follows edge a forward to local node 1, its end; orientation 0, checked below,
    // reaches local node 0, its start.
    const SearchEdgeRef record = w.graph.recordOf(globalIdOf(kGlobalMapB, a), 1);
    EXPECT_EQ(record.isVirtual, 0);
    EXPECT_EQ(record.map, kGlobalMapB);
    EXPECT_EQ(record.edgeId(), globalIdOf(kGlobalMapB, a));
    EXPECT_EQ(record.reachedNodeId(), globalIdOf(kGlobalMapB, 1));
    EXPECT_EQ(w.graph.recordOf(globalIdOf(kGlobalMapB, a), 0).reachedNodeId(), globalIdOf(kGlobalMapB, 0));
    // A map without a search graph gives an empty descriptor of its map.
    const SearchEdgeRef elsewhere = w.graph.recordOf(globalIdOf(7, a), 1);
    EXPECT_EQ(elsewhere.map, 7);
    EXPECT_EQ(elsewhere.edge, SearchEdge{});

    const TurnResult turn{0x0207, 0, 70};
    struct Case {
        std::uint32_t from;
        std::uint32_t node;
        std::uint32_t to;
        TurnResult result;
    };
    const Case cases[] = {
        {globalIdOf(kGlobalMapA, a), globalIdOf(kGlobalMapA, 1), globalIdOf(kGlobalMapA, b), turn},
        {globalIdOf(kGlobalMapB, a), globalIdOf(kGlobalMapB, 1), globalIdOf(kGlobalMapB, b), turn},
        // Edges of two maps, a junction node, ids of nothing.
        {globalIdOf(kGlobalMapA, a), globalIdOf(kGlobalMapB, 1), globalIdOf(kGlobalMapB, b), {}},
        {globalIdOf(kGlobalMapA, a), globalIdOf(kGlobalMapA, 1), globalIdOf(kGlobalMapB, b), {}},
        {globalIdOf(kGlobalMapA, a), RoutingGraph::junctionId(0), globalIdOf(kGlobalMapA, b), {}},
        {RoutingGraph::kNoElement, globalIdOf(kGlobalMapA, 1), globalIdOf(kGlobalMapA, b), {}},
    };
    for (const Case& c : cases) {
        // Starts from values no case expects, so a look-up that returned early without writing its
        // result would fail the cases that expect an empty one.
        TurnResult out{5, 5, 5};
        w.graph.turnCost(out, c.from, c.node, c.to);
        EXPECT_EQ(out, c.result) << std::hex << c.from << " " << c.node << " " << c.to;
    }

    // By slots: no node, a zero slot or a zero low byte cost nothing.
    TurnResult out;
    w.graph.turnEntryAt(out, 1, globalIdOf(kGlobalMapB, 1), 1);
    EXPECT_EQ(out, turn);
    // out still holds the turn from the call before, so this also checks that a zero slot resets
    // it.
    w.graph.turnEntryAt(out, 0, globalIdOf(kGlobalMapB, 1), 1);
    EXPECT_EQ(out, (TurnResult{}));
    w.graph.turnEntryAt(out, 1, globalIdOf(kGlobalMapB, 1), 0x100);
    EXPECT_EQ(out, (TurnResult{}));
    w.graph.turnEntryAt(out, 1, RoutingGraph::kNoElement, 1);
    EXPECT_EQ(out, (TurnResult{}));
    // Without a graph file no map is searched over it.
    EXPECT_FALSE(w.graph.usesRestrictions(9));
}

TEST(GlobalSearchGraph, NodePointsOfMapsAndJunctions) {
    GlobalWorld w;
    EXPECT_EQ(w.graph.nodePoint(globalIdOf(kGlobalMapA, 2)), (os::Point{30, 30}));
    // A junction lies where its first member lies.
    EXPECT_EQ(w.graph.nodePoint(RoutingGraph::junctionId(0)), (os::Point{20, 20}));
    // Junction 1 exists but has no member to take a point from, so the default point comes back
    // and not the (2, 2) of its table entry. Junction 7 lies past the two-entry table.
    EXPECT_EQ(w.graph.nodePoint(RoutingGraph::junctionId(1)), (os::Point{}));
    EXPECT_EQ(w.graph.nodePoint(RoutingGraph::junctionId(7)), (os::Point{}));
    EXPECT_EQ(w.graph.nodePoint(globalIdOf(9, 1)), (os::Point{}));
    EXPECT_EQ(w.graph.nodePoint(RoutingGraph::kNoElement), (os::Point{}));
}

TEST(GlobalSearchGraph, ExcludedMapsCoverEveryMapNumber) {
    GlobalWorld w;
    // Maps 0 to 158 make 159 bits, the last one for the junction map. isExcluded also has to
    // answer for -1 and 159, just outside the set, with false.
    EXPECT_EQ(w.graph.excludedMaps().size(), 159u);
    w.graph.excludedMaps().set(158, true);
    w.graph.excludedMaps().set(0, true);
    EXPECT_TRUE(w.graph.isExcluded(158));
    EXPECT_TRUE(w.graph.isExcluded(0));
    EXPECT_FALSE(w.graph.isExcluded(157));
    EXPECT_FALSE(w.graph.isExcluded(-1));
    EXPECT_FALSE(w.graph.isExcluded(159));
}

TEST(GlobalSearchGraph, OverviewRecordsOfMapElements) {
    GlobalWorld w(GlobalSearchGraph::Form::kOverview);
    EXPECT_EQ(w.graph.form(), GlobalSearchGraph::Form::kOverview);
    // The overview form has no end maps of its own.
    EXPECT_EQ(w.graph.startMap(), -1);
    // Word 0 stays as read, while words 1 and 2 are local ids that firstId and secondId combine
    // with the map: 501 and 502 become elements of map 3.
    const TGraphEdgeRef record = w.graph.overviewRecordOf(globalIdOf(kGlobalMapA, 5));
    EXPECT_EQ(record.isVirtual, 0);
    EXPECT_EQ(record.map, kGlobalMapA);
    EXPECT_EQ(record.record[0], 500u);
    EXPECT_EQ(record.firstId(), globalIdOf(kGlobalMapA, 501));
    EXPECT_EQ(record.secondId(), globalIdOf(kGlobalMapA, 502));
    // The source answers false for map B; the descriptor still names the map, and its words are
    // all zero.
    const TGraphEdgeRef missing = w.graph.overviewRecordOf(globalIdOf(kGlobalMapB, 5));
    EXPECT_EQ(missing.map, kGlobalMapB);
    EXPECT_EQ(missing.record, (std::array<std::uint32_t, TGraphEdgeRef::kRecordWords>{}));
}

}  // namespace
}  // namespace routing::multimap

/*
 * Checks the exploration against small fake road graphs whose totals can be worked out by hand,
 * and against an independent Dijkstra on random grids. A description of nodes and edges is turned
 * into a fake atlas, an explorer is stepped until it answers 0, and a recording visitor keeps the
 * records in the order shown. The cases cover seeding, the crossing between maps, directed ids,
 * road kinds, the visitor's set and maximum, and access restrictions.
 */
#include "routing/multimap/building/RoadExplorer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/FakeMapRoadGraph.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::FakeAtlas;
using routing::testing::FakeAtlasDescription;
using routing::testing::FakeAtlasMap;
using routing::testing::FakeMapRoadGraph;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;

// Records what it is shown; the set holds directed element ids.
class ExplorerRecorder final : public RoadExplorerVisitor {
public:
    // Answering 1 keeps the step loops running until the queue is empty. Records pile up over the
    // recorder's life, so each walk needs a recorder of its own to give a clean count.
    std::int32_t visit(const ExplorerNodeRecord& record) override {
        visited.push_back(record);
        return 1;
    }
    bool inSet(std::uint32_t directedElement) override { return set.count(directedElement) != 0; }
    std::uint32_t maximumLength() override { return maximum; }

    std::vector<ExplorerNodeRecord> visited;
    std::set<std::uint32_t> set;
    // This default switches the limit off, since the saturating sums in the walk cannot exceed it.
    // Another value must be set before the explorer is created, which is when it is read.
    std::uint32_t maximum = 0xFFFFFFFFu;
};

// One routing map (number 0) over a road graph description.
class ExplorerAtlas {
public:
    explicit ExplorerAtlas(const FakeRoadGraphDescription& d) : road_(d) {
        FakeAtlasDescription description;
        FakeAtlasMap map;
        for (const auto& node : d.nodes) map.nodes.push_back(node.point);
        description.maps.push_back(map);
        atlas_ = std::make_unique<FakeAtlas>(description);
        // The atlas is handed a pointer to road_, and the state is built on the atlas. The members
        // are declared in that order so that they are destroyed in reverse, users first.
        atlas_->setRoadGraph(0, &road_);
        state_ = std::make_unique<AtlasRouteState>(*atlas_);
    }

    AtlasRouteState& routing() { return *state_; }
    FakeMapRoadGraph& road() { return road_; }
    std::uint32_t node(std::uint32_t i) const { return RoutingGraph::makeElementId(0, i); }
    // The directed id of description edge i taken along (from -> to) or
    // against.
    std::uint32_t directed(std::uint32_t i, bool against) const {
        // The graph's own index for an edge is looked up, as it need not equal the edge's place in
        // the description.
        return directedElementId(RoutingGraph::makeElementId(0, road_.edgeIndex(i)), against);
    }

    // Every record step shows until the visitor or the walk ends it.
    std::vector<ExplorerNodeRecord> walk(ExplorerRecorder& visitor, std::uint32_t startNode,
                                         std::uint32_t initial = 0) {
        std::unique_ptr<RoadExplorer> explorer =
            RoadExplorer::create(*state_, os::Point{0, 0}, app::RouteOptions(), visitor, initial,
                                 node(startNode));
        EXPECT_NE(explorer, nullptr);
        // The null test keeps a failed creation a reported failure instead of a crash, because
        // EXPECT_NE does not stop the function.
        while (explorer != nullptr && explorer->step() != 0) {
        }
        return visitor.visited;
    }

private:
    FakeMapRoadGraph road_;
    std::unique_ptr<FakeAtlas> atlas_;
    std::unique_ptr<AtlasRouteState> state_;
};

// Builds a straight line in which edge i joins node i to node i + 1. Each edge is 100 long
// whatever the spacing of the points, so the distance between two nodes is 100 times the
// difference of their numbers.
FakeRoadGraphDescription explorerLine(std::uint32_t nodes) {
    FakeRoadGraphDescription d;
    d.nodes.resize(nodes);
    for (std::uint32_t i = 0; i < nodes; ++i)
        d.nodes[i].point = os::Point{static_cast<std::int32_t>(i) * 4096, 0};
    for (std::uint32_t i = 0; i + 1 < nodes; ++i) {
        FakeRoadEdge e;
        e.from = i;
        e.to = i + 1;
        e.length = 100;
        e.cost = 100;
        d.edges.push_back(e);
    }
    return d;
}

const ExplorerNodeRecord* explorerRecordOf(const std::vector<ExplorerNodeRecord>& records,
                                           std::uint32_t node) {
    for (const ExplorerNodeRecord& r : records)
        if (r.node == node) return &r;
    return nullptr;
}

// Having no start is not an error: creation succeeds, and the missing search shows only in
// hasSearch, in the first step and in an empty record.
TEST(RoadExplorer, APointInNoRoutingMapGivesNothingAtTheFirstStep) {
    ExplorerAtlas atlas(explorerLine(3));
    ExplorerRecorder visitor;
    // Far outside the map's bounds.
    std::unique_ptr<RoadExplorer> explorer =
        RoadExplorer::create(atlas.routing(), os::Point{1 << 28, 1 << 28}, app::RouteOptions(), visitor, 0,
                             kNoElement);
    ASSERT_NE(explorer, nullptr);
    EXPECT_FALSE(explorer->hasSearch());
    EXPECT_EQ(explorer->step(), 0);
    EXPECT_TRUE(visitor.visited.empty());
    ExplorerNodeRecord record;
    explorer->nodeRecord(1, record);
    EXPECT_EQ(record.label, 0u);
}

TEST(RoadExplorer, APointOnARoadIsSeededOnItsMapAndTheWalkLeavesAlongTheRoad) {
    ExplorerAtlas atlas(explorerLine(3));
    ExplorerRecorder visitor;
    // Halfway along the road 0-1.
    std::unique_ptr<RoadExplorer> explorer =
        RoadExplorer::create(atlas.routing(), os::Point{2048, 0}, app::RouteOptions(), visitor, 0,
                             kNoElement);
    ASSERT_NE(explorer, nullptr);
    ASSERT_TRUE(explorer->hasSearch());
    EXPECT_EQ(explorer->startMap(), 0);
    while (explorer->step() != 0) {
    }
    // The seed, then every node of the line.
    ASSERT_EQ(visitor.visited.size(), 4u);
    // The seed is a node of its own beside the three of the line, which makes four records.
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_NE(explorerRecordOf(visitor.visited, atlas.node(i)), nullptr) << i;
    const ExplorerNodeRecord* far = explorerRecordOf(visitor.visited, atlas.node(2));
    const ExplorerNodeRecord* near = explorerRecordOf(visitor.visited, atlas.node(1));
    ASSERT_NE(far, nullptr);
    ASSERT_NE(near, nullptr);
    EXPECT_GT(far->total, near->total);
    // The difference is tested, not the totals themselves, since those include the part of the
    // road between the point and node 1. Node 2 can only be reached through node 1, so one full
    // road lies between them.
    EXPECT_EQ(far->total - near->total, 100u);
}

TEST(RoadExplorer, TheStartIsShownFirstWithTheInitialLengthAndTheStepsFollowTheVisitor) {
    ExplorerAtlas atlas(explorerLine(3));
    ExplorerRecorder visitor;
    // The initial 7 shows up in the totals alone: node 2 has 7 + 100 + 100 = 207, while its length
    // off the set is 200.
    const std::vector<ExplorerNodeRecord> records = atlas.walk(visitor, 0, 7);
    ASSERT_EQ(records.size(), 3u);
    const ExplorerNodeRecord& root = records[0];
    EXPECT_EQ(root.node, atlas.node(0));
    EXPECT_EQ(root.element, kNoElement);
    EXPECT_EQ(root.directedElement, kNoElement);
    EXPECT_EQ(root.parentLabel, 0u);
    EXPECT_EQ(root.total, 7u);
    EXPECT_EQ(root.parentX, root.x);

    const ExplorerNodeRecord& second = records[2];
    EXPECT_EQ(second.node, atlas.node(2));
    EXPECT_EQ(second.total, 207u);
    EXPECT_EQ(second.offSet, 200u);
    EXPECT_EQ(second.weighted, 200u);
    EXPECT_EQ(second.directedElement, atlas.directed(1, false));
    EXPECT_EQ(second.x, 2 * 4096);
    EXPECT_EQ(second.parentX, 4096);
    EXPECT_EQ(second.parentLabel, records[1].label);
    // Both points lie at latitude 0, where the cosine is 1. In Q15 the bound 0x7F00 is about
    // 0.992, which leaves room for rounding.
    EXPECT_GT(second.cosine, 0x7F00);

    // A visitor answering 0 ends the walk at once.
    class Stopper final : public RoadExplorerVisitor {
    public:
        std::int32_t visit(const ExplorerNodeRecord&) override { return 0; }
        bool inSet(std::uint32_t) override { return false; }
        std::uint32_t maximumLength() override { return 1000; }
    } stopper;
    std::unique_ptr<RoadExplorer> explorer =
        RoadExplorer::create(atlas.routing(), os::Point{0, 0}, app::RouteOptions(), stopper, 0,
                             atlas.node(0));
    ASSERT_NE(explorer, nullptr);
    // The root was settled and shown, and more nodes are queued; the 0 is the visitor's own
    // answer.
    EXPECT_EQ(explorer->step(), 0);
}

TEST(RoadExplorer, TheWalkCrossesIntoTheNextMapThroughItsJunction) {
    // Two lines of three nodes, 100 m roads, joined at map 0's node 2 and
    // map 1's node 0.
    const FakeRoadGraphDescription line = explorerLine(3);
    FakeMapRoadGraph road0(line);
    FakeMapRoadGraph road1(line);
    FakeAtlasDescription description;
    for (std::int32_t m = 0; m < 2; ++m) {
        FakeAtlasMap map;
        // Map 1 is shifted by two spacings, so its node 0 lies on the same point as map 0's node
        // 2.
        for (const auto& node : line.nodes) map.nodes.push_back(os::Point{node.point.x + m * 2 * 4096, 0});
        description.maps.push_back(map);
    }
    description.maps[0].borderNodes = {2};
    description.maps[1].borderNodes = {0};
    routing::testing::FakeJunction junction;
    junction.members = {RoutingGraph::makeElementId(0, 2), RoutingGraph::makeElementId(1, 0)};
    description.junctions = {junction};
    FakeAtlas atlas(description);
    atlas.setRoadGraph(0, &road0);
    atlas.setRoadGraph(1, &road1);
    AtlasRouteState state(atlas);
    ExplorerRecorder visitor;
    // 250 m would end the walk in map 0; the junction link counts as a
    // member of the set and starts the count again.
    visitor.maximum = 250;
    std::unique_ptr<RoadExplorer> explorer =
        RoadExplorer::create(state, os::Point{0, 0}, app::RouteOptions(), visitor, 0,
                             RoutingGraph::makeElementId(0, 0));
    ASSERT_NE(explorer, nullptr);
    while (explorer->step() != 0) {
    }
    const ExplorerNodeRecord* link = explorerRecordOf(visitor.visited, RoutingGraph::junctionId(0));
    ASSERT_NE(link, nullptr);
    // Two roads and one link make 201. The second link brings map 1's node 0 to 202, and two more
    // roads bring its node 2 to 402. Without the restart at the links, the third road would make
    // 300, over the maximum of 250.
    EXPECT_EQ(link->total, 201u);
    EXPECT_EQ(link->offSet, 0u);
    const ExplorerNodeRecord* far = explorerRecordOf(visitor.visited, RoutingGraph::makeElementId(1, 2));
    ASSERT_NE(far, nullptr);
    // Both links, each 1 m, the second one counting again from 0.
    EXPECT_EQ(far->total, 402u);
    EXPECT_EQ(far->offSet, 200u);
}

TEST(RoadExplorer, DirectedIdsDoubleTheLocalIdWithinItsMap) {
    EXPECT_EQ(directedElementId(RoutingGraph::makeElementId(3, 5), false),
              RoutingGraph::makeElementId(3, 10));
    EXPECT_EQ(directedElementId(RoutingGraph::makeElementId(3, 5), true), RoutingGraph::makeElementId(3, 11));
    EXPECT_EQ(directedElementId(RoutingGraph::makeElementId(40, 5), true),
              RoutingGraph::makeElementId(40, 11));
    // The missing element must not be doubled, or the root's record would seem to name a road.
    EXPECT_EQ(directedElementId(kNoElement, true), kNoElement);
}

TEST(RoadExplorer, RoadKindsCountAsTheirLengthsSay) {
    struct Case {
        std::uint8_t kind;
        std::uint32_t weighted;
        std::uint32_t limited;
    };
    // Kind 7 is the case that separates the two lengths: a fifth of it is weighted, but all of it
    // is limited. Kinds 6 and 10 lie beside the special ones and count in full.
    for (const Case& c : {Case{0, 100, 100}, Case{6, 100, 100}, Case{7, 20, 100}, Case{8, 20, 0},
                          Case{9, 20, 0}, Case{10, 100, 100}, Case{11, 20, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const ExplorerLengths lengths = explorerLengths(100, c.kind);
        EXPECT_EQ(lengths.length, 100u);
        EXPECT_EQ(lengths.weighted, c.weighted);
        EXPECT_EQ(lengths.limited, c.limited);

        // Walked: the node beyond one road of that kind.  A maximum of 50
        // admits a kind that counts 1, not one that counts its length.
        FakeRoadGraphDescription d = explorerLine(2);
        d.edges[0].roadClass = c.kind;
        ExplorerAtlas atlas(d);
        ExplorerRecorder visitor;
        visitor.maximum = 50;
        const std::vector<ExplorerNodeRecord> records = atlas.walk(visitor, 0);
        const ExplorerNodeRecord* beyond = explorerRecordOf(records, atlas.node(1));
        // The kinds with a limited length of 0 are tested as 1 against 50 and pass. The others are
        // tested as 100 and refused, kind 7 included, since its weighted 20 plays no part in the
        // limit.
        if (c.limited == 0) {
            ASSERT_NE(beyond, nullptr);
            EXPECT_EQ(beyond->total, 100u);
            EXPECT_EQ(beyond->offSet, 100u);
            EXPECT_EQ(beyond->weighted, c.weighted);
        } else {
            EXPECT_EQ(beyond, nullptr);
        }
    }
}

TEST(RoadExplorer, TheSetIsAlwaysAdmittedAndResetsTheLengthsBeyondIt) {
    // 0 - 1 - 2 - 3, every road 100 m; the visitor's set holds road 1-2.
    ExplorerAtlas atlas(explorerLine(4));
    ExplorerRecorder visitor;
    // From node 1 both neighbouring roads would make 100, over 0, so the start is the only record.
    visitor.maximum = 0;
    // A maximum of 0 refuses every road outside the set.
    EXPECT_EQ(atlas.walk(visitor, 1).size(), 1u);

    ExplorerRecorder withSet;
    withSet.maximum = 0;
    withSet.set.insert(atlas.directed(1, false));
    std::vector<ExplorerNodeRecord> records = atlas.walk(withSet, 1);
    // Road 1-2 is admitted as a member of the set; roads 0-1 and 2-3 are still refused.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].node, atlas.node(2));
    EXPECT_EQ(records[1].total, 100u);
    EXPECT_EQ(records[1].offSet, 0u);
    EXPECT_EQ(records[1].weighted, 0u);

    // Past the set the lengths count again from 0: 150 m allows one more
    // road beyond it, not two.
    ExplorerRecorder past;
    // Road 0 is in the set and leaves the count at 0. Road 1 makes 100 and passes, and road 2
    // would make 200 and is refused, although node 2's total is already 200.
    past.maximum = 150;
    past.set.insert(atlas.directed(0, false));
    records = atlas.walk(past, 0);
    const ExplorerNodeRecord* two = explorerRecordOf(records, atlas.node(2));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->total, 200u);
    EXPECT_EQ(two->offSet, 100u);
    EXPECT_EQ(explorerRecordOf(records, atlas.node(3)), nullptr);
    // The set is asked by direction: taken against, road 0 is not in it.
    ExplorerRecorder against;
    against.maximum = 0;
    against.set.insert(atlas.directed(0, false));
    // Leaving node 1 over road 0 asks for the odd id, while the set holds the even one.
    EXPECT_EQ(atlas.walk(against, 1).size(), 1u);
}

TEST(RoadExplorer, TwoChangesOfAccessRestrictionInARowAreRefused) {
    // 0 - 1 - 2 - 3: road 0-1 restricted; road 1-2 not; road 2-3 as listed.
    struct Case {
        bool third;
        bool reachesThree;
    };
    // Leaving the start on road 0-1 marks no change. Road 1-2 is the first change and sets the
    // mark on node 2. Road 2-3 is then refused if restricted again, and passes if it stays open.
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.third);
        FakeRoadGraphDescription d = explorerLine(4);
        d.edges[0].sourceFlag = true;
        d.edges[2].sourceFlag = c.third;
        ExplorerAtlas atlas(d);
        ExplorerRecorder visitor;
        const std::vector<ExplorerNodeRecord> records = atlas.walk(visitor, 0);
        // The change right after the start and the one after it pass.
        EXPECT_NE(explorerRecordOf(records, atlas.node(1)), nullptr);
        EXPECT_NE(explorerRecordOf(records, atlas.node(2)), nullptr);
        EXPECT_EQ(explorerRecordOf(records, atlas.node(3)) != nullptr, c.reachesThree);
    }
}

// A grid of random lengths and one-way roads, kinds plain.
FakeRoadGraphDescription explorerGrid(std::mt19937& random, std::uint32_t side) {
    FakeRoadGraphDescription d;
    d.nodes.resize(side * side);
    for (std::uint32_t i = 0; i < d.nodes.size(); ++i)
        d.nodes[i].point =
            os::Point{static_cast<std::int32_t>(i % side * 2048), static_cast<std::int32_t>(i / side * 2048)};
    for (std::uint32_t i = 0; i < d.nodes.size(); ++i) {
        for (std::uint32_t j : {i + 1, i + side}) {
            // Drops neighbours past the last node and right-hand neighbours that would wrap into
            // the next row: with a side of 7, node 6 is not joined to node 7.
            if (j >= d.nodes.size() || (j == i + 1 && j % side == 0)) continue;
            FakeRoadEdge e;
            const bool flip = random() % 2 == 1;
            e.from = flip ? j : i;
            e.to = flip ? i : j;
            e.length = 1 + random() % 300;
            e.cost = e.length;
            // About one road in four is closed against its direction. The random flip above lets
            // such one-way roads point either way across the grid.
            e.against = random() % 4 != 0;
            d.edges.push_back(e);
        }
    }
    return d;
}

// Plain Dijkstra over the description: metres from start to every node.
std::map<std::uint32_t, std::uint32_t> explorerReference(const FakeRoadGraphDescription& d,
                                                         std::uint32_t start) {
    std::map<std::uint32_t, std::uint32_t> dist{{start, 0}};
    using Entry = std::pair<std::uint32_t, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    queue.push({0, start});
    while (!queue.empty()) {
        const auto [cost, node] = queue.top();
        queue.pop();
        // A node is queued again whenever its distance drops, so older entries with a larger cost
        // are skipped here.
        if (dist[node] != cost) continue;
        for (const FakeRoadEdge& e : d.edges) {
            std::uint32_t next = 0;
            if (e.from == node && e.along)
                next = e.to;
            else if (e.to == node && e.against)
                next = e.from;
            else
                continue;
            const auto it = dist.find(next);
            if (it != dist.end() && it->second <= cost + e.length) continue;
            dist[next] = cost + e.length;
            queue.push({cost + e.length, next});
        }
    }
    return dist;
}

TEST(RoadExplorer, WithinItsLengthLimitTheWalkReachesWhatAReferenceWalkReachesAtItsLength) {
    // The fixed seed repeats the same grids on every run. One more draw anywhere would change all
    // that follow.
    std::mt19937 random(11);
    for (std::uint32_t round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const FakeRoadGraphDescription d = explorerGrid(random, 7);
        ExplorerAtlas atlas(d);
        const std::uint32_t start = static_cast<std::uint32_t>(random() % d.nodes.size());
        const std::map<std::uint32_t, std::uint32_t> reference = explorerReference(d, start);
        // Lengths are at least 1, so a maximum of 0 leaves the start alone; the largest value
        // compares the whole reachable grid.
        for (const std::uint32_t maximum : {0u, 250u, 900u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(maximum);
            ExplorerRecorder visitor;
            visitor.maximum = maximum;
            const std::vector<ExplorerNodeRecord> records = atlas.walk(visitor, start);
            std::map<std::uint32_t, std::uint32_t> walked;
            std::uint32_t last = 0;
            for (const ExplorerNodeRecord& r : records) {
                EXPECT_TRUE(walked.emplace(r.node, r.total).second) << "a node shown twice";
                // Cheapest first.
                EXPECT_GE(r.total, last);
                last = r.total;
                // Holds because the recorder's set is empty and the walk starts from 0, so nothing
                // restarts the count.
                EXPECT_EQ(r.offSet, r.total);
            }
            std::map<std::uint32_t, std::uint32_t> expected;
            // Cutting the reference by distance gives the same nodes as limiting the walk: with
            // plain kinds and an empty set, the limited length is the distance from the start, and
            // every node on a shortest path is no farther than its end.
            for (const auto& [node, metres] : reference)
                if (metres <= maximum) expected[atlas.node(node)] = metres;
            EXPECT_EQ(walked, expected);
        }
    }
}

}  // namespace
}  // namespace routing::multimap

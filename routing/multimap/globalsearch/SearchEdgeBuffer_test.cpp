/*
 * Runs SearchEdgeBuffer over three copies of one small star-shaped map and checks what reset()
 * hands to the listers and what fill() puts in the buffer. A fake provider supplies the search
 * graphs, a fake table supplies a single junction, and bufferGraph joins them with map 2 as start
 * and map 5 as destination. Map 7 is therefore listed as a map in between, and a map number the
 * provider does not know has no graph at all.
 */
#include "routing/multimap/globalsearch/SearchEdgeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "map/atlas/JunctionTable.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/testing/FakeMapRoadGraph.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::FakeMapRoadGraph;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;

// Node 0 of every map has four edges with item classes 1 to 4: 1->0 and
// 2->0 end there, 0->3 and 0->4 start there.  The header's class is 3.
FakeRoadGraphDescription bufferStar() {
    FakeRoadGraphDescription d;
    d.headerVersion = 28;
    d.headerClassByte = 3;
    d.nodes.resize(5);
    const std::uint32_t ends[4][2] = {{1, 0}, {2, 0}, {0, 3}, {0, 4}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        FakeRoadEdge e;
        e.from = ends[i][0];
        e.to = ends[i][1];
        // Edges 0 to 3 get classes 1 to 4, so the header class 3 splits them: a listing by that
        // class keeps edges 2 and 3.
        e.itemClass = static_cast<std::int8_t>(i + 1);
        d.edges.push_back(e);
    }
    return d;
}

// Search graphs over star maps 2 (start), 5 (destination) and 7.
class BufferMaps final : public SearchGraphProvider {
public:
    BufferMaps() {
        for (std::int32_t map : {2, 5, 7}) {
            roads_[map] = std::make_unique<FakeMapRoadGraph>(bufferStar());
            graphs_[map] = std::make_unique<MapSearchGraph>(*roads_[map], map, cache_);
        }
    }
    MapSearchGraph* graphOf(std::int32_t map) override {
        // Null for an unknown map makes fill() return 0, as the test does with map 9.
        auto found = graphs_.find(map);
        return found == graphs_.end() ? nullptr : found->second.get();
    }

private:
    // Members are destroyed in reverse order, so the search graphs go before the road graphs and
    // the cache they were built over.
    CachedRoutingGraph cache_;
    std::map<std::int32_t, std::unique_ptr<FakeMapRoadGraph>> roads_;
    std::map<std::int32_t, std::unique_ptr<MapSearchGraph>> graphs_;
};

// One junction: node 3 of map 2 and node 1 of map 7.
class OneJunction final : public map::JunctionTable {
public:
    std::int32_t junctionOf(std::uint32_t id) const override {
        for (const Member& m : members_)
            if (m.elementId == id) return 0;
        // A negative index tells the buffer that the node has no junction, and no link is added.
        return -1;
    }
    std::uint32_t memberIn(std::int32_t junction, std::int32_t map) const override {
        if (junction != 0) return RoutingGraph::kNoElement;
        for (const Member& m : members_)
            if (RoutingGraph::mapOfElementId(m.elementId) == map) return m.elementId;
        return RoutingGraph::kNoElement;
    }
    void members(std::int32_t junction, std::vector<Member>& out) const override {
        // The buffer passes the same vector on each call, so members left from an earlier junction
        // have to go first.
        out.clear();
        if (junction == 0) out = members_;
    }
    os::Point point(std::int32_t) const override { return os::Point{0, 0}; }
    std::uint32_t flags() const override { return 0; }
    std::uint32_t junctionCount() const override { return 1; }

private:
    // The order matters: the junction lists its links in this order, and their ids are numbered as
    // they are first named, 0xFE000000 for map 2 and 0xFE000001 for map 7.
    std::vector<Member> members_ = {{RoutingGraph::makeElementId(2, 3), false},
                                    {RoutingGraph::makeElementId(7, 1), false}};
};

std::unique_ptr<GlobalSearchGraph> bufferGraph(BufferMaps& maps, const map::JunctionTable* junctions) {
    GlobalSearchGraphParams params;
    params.junctions = junctions;
    params.graphs = &maps;
    params.startMap = 2;
    params.endMap = 5;
    // The jams source is null, but the adjuster itself has to exist: reset() passes it on as the
    // cost model for seeds in the start map, and the tests tell that from no model at all.
    params.startAdjuster = std::make_unique<JamCostAdjuster>(2, static_cast<RoutingJamsSource*>(nullptr));
    return std::make_unique<GlobalSearchGraph>(std::move(params), GlobalSearchGraph::Form::kGlobal);
}

// Seeds in one map give both listers the pair 11 and 22; seeds in different maps give each lister
// its own value twice. The cost model follows the seed's map and not the side, so with seeds in 5
// and 2 it is the backward lister that gets the jams.
TEST(SearchEdgeBuffer, ResetHandsEachListerItsSeedValuesAndTheStartMapsJams) {
    struct Case {
        std::int32_t forwardMap;
        std::int32_t backwardMap;
        std::uint32_t forwardValues[2];
        std::uint32_t backwardValues[2];
        bool forwardJams;
        bool backwardJams;
    };
    const Case cases[] = {
        {2, 2, {11, 22}, {11, 22}, true, true},
        {2, 5, {11, 11}, {22, 22}, true, false},
        {5, 2, {11, 11}, {22, 22}, false, true},
        {7, 7, {11, 22}, {11, 22}, false, false},
    };
    BufferMaps maps;
    std::unique_ptr<GlobalSearchGraph> graph = bufferGraph(maps, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seeds in " << c.forwardMap << " and " << c.backwardMap);
        SearchEdgeBuffer buffer(*graph);
        // The star has no node 9, which does no harm here: reset() only takes the map number from
        // the element and never looks the node up.
        buffer.setSeed(SearchEdgeBuffer::kForward, RoutingGraph::makeElementId(c.forwardMap, 9), 11, 100);
        buffer.setSeed(SearchEdgeBuffer::kBackward, RoutingGraph::makeElementId(c.backwardMap, 9), 22, 200);
        buffer.reset();
        EXPECT_EQ(buffer.seedMap(SearchEdgeBuffer::kForward), c.forwardMap);
        EXPECT_EQ(buffer.seedMap(SearchEdgeBuffer::kBackward), c.backwardMap);
        EXPECT_EQ(buffer.seedLength(SearchEdgeBuffer::kBackward), 200u);
        EdgeLister& forward = buffer.lister(SearchEdgeBuffer::kForward);
        EdgeLister& backward = buffer.lister(SearchEdgeBuffer::kBackward);
        EXPECT_EQ(forward.seedValue(0), c.forwardValues[0]);
        EXPECT_EQ(forward.seedValue(1), c.forwardValues[1]);
        EXPECT_EQ(backward.seedValue(0), c.backwardValues[0]);
        EXPECT_EQ(backward.seedValue(1), c.backwardValues[1]);
        EXPECT_EQ(forward.costModel() != nullptr, c.forwardJams);
        EXPECT_EQ(backward.costModel() != nullptr, c.backwardJams);
        if (c.forwardJams) {
            EXPECT_EQ(forward.costModel(), graph->jamAdjuster());
        }
    }
}

// The edge ids of the buffer, in order.
std::vector<std::uint32_t> bufferEdgeIds(SearchEdgeBuffer& buffer) {
    std::vector<std::uint32_t> ids;
    for (const SearchEdgeRef& ref : buffer.edges()) ids.push_back(ref.edgeId());
    return ids;
}

// The lister is chosen by the map and not by the side passed to fill(). Map 5 is listed on side 0
// here and still goes through the backward lister, while map 7 goes through the class lister and
// loses edges 0 and 1.
TEST(SearchEdgeBuffer, ListsTheEndMapsByTheirSeedsAndTheOthersByTheHeaderClass) {
    BufferMaps maps;
    std::unique_ptr<GlobalSearchGraph> graph = bufferGraph(maps, nullptr);
    SearchEdgeBuffer buffer(*graph);
    // Seeds of value 0 and node 0's value 0: limit 0 in the end maps.
    buffer.setSeed(SearchEdgeBuffer::kForward, RoutingGraph::makeElementId(2, 1), 0, 1);
    buffer.setSeed(SearchEdgeBuffer::kBackward, RoutingGraph::makeElementId(5, 1), 0, 1);
    buffer.reset();
    struct Case {
        std::int32_t map;
        std::vector<std::uint32_t> localEdges;
    };
    // The star's edge ids are its description order (sorted by end node).
    const Case cases[] = {{2, {0, 1, 2, 3}}, {5, {0, 1, 2, 3}}, {7, {2, 3}}, {9, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        std::vector<std::uint32_t> expected;
        for (std::uint32_t local : c.localEdges)
            expected.push_back(RoutingGraph::makeElementId(c.map, local));
        // Listed again, from what the first listing kept, the same edges.
        for (int pass = 0; pass < 2; ++pass) {
            // Kept listings are found by side and element, so both passes must use the same pair.
            // Map 9 is the exception: without a graph nothing is kept, and the second pass looks
            // it up again.
            EXPECT_EQ(buffer.fill(0, RoutingGraph::makeElementId(c.map, 0), 0), expected.size());
            EXPECT_EQ(bufferEdgeIds(buffer), expected);
            for (const SearchEdgeRef& ref : buffer.edges()) EXPECT_EQ(ref.map, c.map);
        }
    }
    // A left-out map lists nothing, nor does no element.
    graph->excludedMaps().set(7, true);
    // Map 7 was listed and kept above, yet the answer is now 0 instead of 2, because fill() asks
    // whether the map is left out before it looks at kept edges.
    EXPECT_EQ(buffer.fill(0, RoutingGraph::makeElementId(7, 0), 0), 0u);
    EXPECT_TRUE(buffer.edges().empty());
    EXPECT_EQ(buffer.fill(0, RoutingGraph::kNoElement, 0), 0u);
}

TEST(SearchEdgeBuffer, AJunctionAndItsMembersAreJoinedByOneLinkEach) {
    BufferMaps maps;
    OneJunction junctions;
    std::unique_ptr<GlobalSearchGraph> graph = bufferGraph(maps, &junctions);
    SearchEdgeBuffer buffer(*graph);
    // No seeds are set, so both sides hold the same default element and both listers get the
    // values 0 and 0.
    buffer.reset();
    const std::uint32_t junction = RoutingGraph::junctionId(0);
    const std::uint32_t member2 = RoutingGraph::makeElementId(2, 3);
    const std::uint32_t member7 = RoutingGraph::makeElementId(7, 1);

    // Asserted, not just expected, because the lines below index both entries.
    ASSERT_EQ(buffer.fill(0, junction, 0), 2u);
    EXPECT_EQ(buffer.edges()[0].isVirtual, 1);
    EXPECT_EQ(buffer.edges()[0].edgeId(), 0xFE000000u);
    EXPECT_EQ(buffer.edges()[0].reachedNodeId(), member2);
    EXPECT_EQ(buffer.edges()[1].edgeId(), 0xFE000001u);
    EXPECT_EQ(buffer.edges()[1].reachedNodeId(), member7);

    // The member lists its map's edges and then the same link back.
    buffer.fill(1, member2, 0);
    ASSERT_FALSE(buffer.edges().empty());
    // This refers into the buffer itself, so it must be read before the next fill() replaces the
    // contents. The link has the id the junction's listing gave it, but its reached end is now the
    // junction.
    const SearchEdgeRef& back = buffer.edges().back();
    EXPECT_EQ(back.isVirtual, 1);
    EXPECT_EQ(back.edgeId(), 0xFE000000u);
    EXPECT_EQ(back.reachedNodeId(), junction);
    // The bound leaves out the last entry, the junction link, and leaves the edges of the member's
    // own map.
    for (std::size_t i = 0; i + 1 < buffer.edges().size(); ++i) EXPECT_EQ(buffer.edges()[i].map, 2);

    // Without map 7 the junction leads into map 2 alone.
    graph->excludedMaps().set(7, true);
    // Junction listings are not kept, so this one is built again and skips the member in map 7; a
    // kept one would still show two links.
    ASSERT_EQ(buffer.fill(0, junction, 0), 1u);
    EXPECT_EQ(buffer.edges()[0].reachedNodeId(), member2);
}

}  // namespace
}  // namespace routing::multimap

// The seeding walk that re-opens the backward search tree around a node
// whose elements got dearer: it follows only elements open along their own
// direction, depth first, records each element it meets once by the node it
// reaches, re-opens the backward labels it passes, and a node seeded again
// is still taken as a seed node though its walk stops at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "routing/search/PathSearch.h"
#include "routing/search/SearchGraph.h"
#include "routing/testing/FakeJamStore.h"
#include "routing/testing/FakeRoadGraph.h"

namespace routing::path_search_seeding_test {
namespace {

using testing::FakeElement;
using testing::FakeJamStore;
using testing::FakeRoadGraph;

FakeElement oneWay(std::uint32_t from, std::uint32_t to) {
    FakeElement e;
    e.from = from;
    e.to = to;
    e.cost = 10;
    e.length = 100;
    e.against = false;
    return e;
}

std::vector<os::Point> pointsInARow(std::uint32_t n) {
    std::vector<os::Point> points;
    for (std::uint32_t i = 0; i < n; ++i) points.push_back(os::Point{static_cast<std::int32_t>(i) * 500, 0});
    return points;
}

std::uint32_t indexOf(const FakeRoadGraph& graph, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t i = 0; i < graph.size(); ++i)
        if (graph.elementAt(i).from == from && graph.elementAt(i).to == to) return i;
    ADD_FAILURE() << "no element " << from << " -> " << to;
    return kNoWeight;
}

// The backward labels at each node, with whether they are drained.
std::map<std::uint32_t, std::vector<int>> backwardDrained(BidirectionalSearch& search, std::uint32_t nodes) {
    std::map<std::uint32_t, std::vector<int>> out;
    for (std::uint32_t node = 0; node < nodes; ++node)
        for (std::uint32_t l = search.labelAt(1, node); l != 0 && l < search.labelCount(1);
             l = search.label(1, l).next)
            out[node].push_back(search.drainedFlag(1, l));
    return out;
}

TEST(PathSearchSeedingTest, TheWalkFollowsOpenElementsOnceAndASecondSeedStopsAtOnce) {
    // 5 -> 0 -> 1 -> 2 -> 3 -> 1 one way; 1 - 4 may only be travelled
    // against its stored direction, so the walk does not take it.
    FakeElement toFour = oneWay(1, 4);
    toFour.along = false;
    toFour.against = true;
    FakeRoadGraph graph(pointsInARow(6),
                        {oneWay(5, 0), oneWay(0, 1), oneWay(1, 2), oneWay(2, 3), oneWay(3, 1), toFour});
    SearchGraph searchGraph(graph);
    BidirectionalSearch search(searchGraph);
    FakeJamStore store;
    search.reset();
    PathSearch path(graph, search, &store, nullptr);
    ASSERT_EQ(path.run(5, 3), 40u);
    ASSERT_EQ(path.pending(), 0u);
    const std::map<std::uint32_t, std::vector<int>> before = backwardDrained(search, 6);

    path.seedNode(1);
    for (const std::uint32_t node : {1u, 2u, 3u}) EXPECT_TRUE(path.isVisited(node)) << node;
    for (const std::uint32_t node : {0u, 4u, 5u}) EXPECT_FALSE(path.isVisited(node)) << node;
    EXPECT_TRUE(path.isSeedNode(1, 0));
    EXPECT_FALSE(path.isSeedNode(2, 0));

    // Each node the walk reached hands out the reversed elements it was
    // reached by, leading back to where they start.
    const std::map<std::uint32_t, std::uint32_t> reachedFrom = {{2, 1}, {3, 2}, {1, 3}};
    for (const auto& [node, from] : reachedFrom) {
        std::vector<SearchEdge> extra;
        path.addSeedEdges(node, extra);
        ASSERT_EQ(extra.size(), 1u) << node;
        EXPECT_EQ(extra[0].element, indexOf(graph, from, node));
        EXPECT_TRUE(extra[0].reversed());
        EXPECT_EQ(extra[0].target(), from);
    }
    for (const std::uint32_t node : {0u, 4u, 5u}) {
        std::vector<SearchEdge> extra;
        path.addSeedEdges(node, extra);
        EXPECT_TRUE(extra.empty()) << node;
    }

    // The backward labels at the nodes the walk reached go back to the
    // heap with the next continued run; the others stay as they were.
    const std::map<std::uint32_t, std::vector<int>> after = backwardDrained(search, 6);
    bool anyReopened = false;
    for (const auto& [node, flags] : after) {
        if (node >= 1 && node <= 3) {
            for (const int flag : flags) EXPECT_NE(flag, -1) << node;
            anyReopened = anyReopened || !flags.empty();
        } else {
            EXPECT_EQ(flags, before.at(node)) << node;
        }
    }
    EXPECT_TRUE(anyReopened);

    // Seeded again, node 2 is visited already: nothing more is walked, but
    // it is a seed node now.
    path.seedNode(2);
    EXPECT_TRUE(path.isSeedNode(2, 0));
    std::vector<SearchEdge> extra;
    path.addSeedEdges(3, extra);
    EXPECT_EQ(extra.size(), 1u);
    EXPECT_FALSE(path.isVisited(4));
}

}  // namespace
}  // namespace routing::path_search_seeding_test

// A path search through the directed view, as the routing engine runs one,
// against a plain search over the written network: both walk states (node,
// slot of arrival), pay an edge's length and the turn table's cost between
// the arrival and the departure slot, and never take a forbidden turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <queue>
#include <tuple>
#include <vector>

#include "app/route/RouteOptions.h"
#include "map/sections/DirectedEdgeView.h"
#include "map/sections/RoadGraphSection.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/RoutingNetworks.h"

namespace map {
namespace {

namespace w = writer;

std::vector<std::int64_t> searchThroughView(RoadGraphSection& section, DirectedEdgeView& view,
                                            std::uint32_t source) {
    constexpr std::uint32_t kSlots = 256;
    const std::uint32_t nodes = view.nodeCount();
    std::vector<std::int64_t> best(std::size_t{nodes} * kSlots, -1);
    using Item = std::tuple<std::int64_t, std::uint32_t, std::uint32_t>;  // cost, node, arrival slot
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    queue.push({0, source, 0});
    std::vector<EdgeRecord> out;
    while (!queue.empty()) {
        const auto [cost, node, slot] = queue.top();
        queue.pop();
        std::int64_t& known = best[std::size_t{node} * kSlots + slot];
        if (known != -1) continue;
        known = cost;
        NodeRecord record;
        view.readNode(node, record);
        out.clear();
        view.outgoingEdges(record, out);
        for (const EdgeRecord& edge : out) {
            if (edge.cost < 0) continue;
            const bool stored = (edge.edgeId & 1u) == 0;
            const std::uint32_t leave = stored ? edge.slots[0] : edge.slots[1];
            const std::uint32_t arrive = stored ? edge.slots[1] : edge.slots[0];
            os::Point3 turn;
            section.turnCost(record.dictionaryValue, slot, leave, turn);
            if (turn.z == MapGraphSection::kForbidden) continue;
            if (best[std::size_t{edge.nodeB} * kSlots + arrive] == -1)
                queue.push({cost + turn.z + edge.cost, edge.nodeB, arrive});
        }
    }
    std::vector<std::int64_t> result(nodes, -1);
    for (std::uint32_t n = 0; n < nodes; ++n) {
        for (std::uint32_t s = 0; s < kSlots; ++s) {
            const std::int64_t c = best[std::size_t{n} * kSlots + s];
            if (c != -1 && (result[n] == -1 || c < result[n])) result[n] = c;
        }
    }
    return result;
}

TEST(DirectedSearchTest, SearchesThroughTheViewMatchAPlainSearchOfTheNetwork) {
    int differingWithoutTurns = 0;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        testing::GridOptions options;
        options.seed = seed;
        options.rows = 5 + seed % 3;
        options.columns = 7 - seed % 2;
        const std::uint32_t version = seed % 2 != 0 ? 29 : 31;
        const w::RoadNetwork network = testing::gridNetwork(version, options);
        testing::GraphSectionMap<RoadGraphSection> map(w::writeRoutingGraph(network));
        app::RouteOptions params;  // a car on the fastest route
        map.section().apply(&params);
        DirectedEdgeView view(map.section());
        for (const std::uint32_t source : {0u, static_cast<std::uint32_t>(network.nodes.size() / 2)}) {
            const std::vector<std::int64_t> expected = testing::plainShortestCosts(network, source);
            EXPECT_EQ(searchThroughView(map.section(), view, source), expected) << seed << " " << source;
            if (testing::plainShortestCosts(network, source, false) != expected) ++differingWithoutTurns;
        }
    }
    // The turns decide: ignoring them would give other costs.
    EXPECT_GT(differingWithoutTurns, 0);
}

}  // namespace
}  // namespace map

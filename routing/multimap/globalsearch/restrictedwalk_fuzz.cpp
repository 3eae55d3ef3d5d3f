// The maps between a route's start and destination are searched over the
// atlas-level routing graph of a map file: whatever the image holds, walking
// every node it names with the vehicle's rules, and every turn at those
// nodes, must give passable edges with usable costs or the map format
// error, never a crash, an endless pass or an unbounded allocation.
//
// Input: the layout of every fuzz target over graph images
// (routing/testing/GraphImageFuzzInput.h), so the graph file reader's
// corpus and this one share their seeds' form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "routing/graph/TGraphFile.h"
#include "routing/multimap/globalsearch/RestrictionRules.h"
#include "routing/testing/GraphImageFuzzInput.h"

namespace {

using routing::testing::GraphImageFuzzInput;

template <class F>
void walkTolerating(F&& f) {
    routing::testing::tolerateFormatErrors(static_cast<F&&>(f));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < GraphImageFuzzInput::kPrefix) return 0;
    GraphImageFuzzInput input(data, size);
    routing::TGraphFile graph;
    if (!input.readHeader(graph)) return 0;
    app::RouteOptions options;
    routing::multimap::RestrictionEvaluator evaluator(graph, options);
    std::vector<routing::multimap::SearchEdgeRef> edges;
    for (std::int32_t map = 0; map < 4; ++map) {
        for (std::uint32_t local = 0; local < 8; ++local) {
            const std::uint32_t id = app::RoutingGraph::makeElementId(map, local);
            for (std::uint32_t side = 0; side < 2; ++side) {
                walkTolerating([&] {
                    evaluator.adjacent(side, id, edges);
                    for (const routing::multimap::SearchEdgeRef& e : edges) {
                        if (e.edge.cost() == 0xFFFFFFFFu || !e.isPassable(side)) std::abort();
                        if (e.map < 0 || e.map >= 4) std::abort();
                    }
                });
            }
            for (std::uint32_t from = 0; from < 4; ++from) {
                for (std::uint32_t to = 0; to < 4; ++to) {
                    walkTolerating([&] {
                        routing::multimap::TurnResult turn;
                        evaluator.turnCost(turn, from, id, to);
                        if ((from == 0 || to == 0) && !(turn == routing::multimap::TurnResult{}))
                            std::abort();
                    });
                }
            }
        }
    }
    // Every rule list loaded at most once: no more pairs than rule items.
    std::uint64_t items = 0;
    for (std::uint32_t g = 0; g < graph.conditionGroupCount(); ++g) {
        std::uint32_t count = 0;
        graph.conditionGroup(g, count);
        items += count;
    }
    if (evaluator.pairs().size() > items) std::abort();
    return 0;
}

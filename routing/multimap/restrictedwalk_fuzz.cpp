// The maps between a route's start and destination are searched over the
// atlas-level routing graph of a map file: whatever the image holds, walking
// every node it names with the vehicle's rules, and every turn at those
// nodes, must give passable edges with usable costs or the map format
// error, never a crash, an endless pass or an unbounded allocation.
//
// Input: as the graph file reader's own target: one byte whose low 2 bits
// place the image in the map bytes, then the map bytes; the routable maps
// 0 to 3 are the identities of slots 0 to 3.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "map/MapExceptions.h"
#include "map/testing/BorrowedSource.h"
#include "routing/graph/TGraphFile.h"
#include "routing/multimap/RestrictionRules.h"

namespace {

constexpr std::size_t kWalkPrefix = 1;
constexpr std::size_t kWalkIdentities = 2120;

std::uint32_t walkWordAt(const std::uint8_t* b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

template <class F>
void walkTolerating(F&& f) {
    try {
        f();
    } catch (const map::MapFormatException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kWalkPrefix) return 0;
    const std::uint64_t offset = data[0] & 3;
    const std::uint8_t* bytes = data + kWalkPrefix;
    const std::size_t length = size - kWalkPrefix;
    map::testing::BorrowedSource source(bytes, length);

    std::vector<map::RoutableMap> maps;
    for (std::size_t s = 0; s < 4; ++s) {
        const std::size_t at = offset + kWalkIdentities + 8 * s;
        if (at + 8 > length) break;
        const std::uint8_t* e = bytes + at;
        maps.push_back({static_cast<std::int32_t>(walkWordAt(e + 4)),
                        static_cast<std::uint16_t>(e[0] | e[1] << 8), e[2], e[3],
                        map::RoutableMap::kRoutableType, map::RoutableMap::kRoutableFlag});
    }
    map::RoutableMapList list;
    for (const map::RoutableMap& m : maps) list.push_back(&m);

    routing::TGraphFile graph;
    try {
        graph.readHeader(source, offset, list);
    } catch (const map::MapFormatException&) {
        return 0;
    }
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

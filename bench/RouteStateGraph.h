// What the benches that route over a routing map's graph share: the demo
// region's routing map opened for a car on the fastest route, the bench's
// world made once and kept, and the Boost Graph Library's side of the
// comparison, a state graph (node, class of arrival) searched by
// dijkstra_shortest_paths until it settles the target.
//
// The state graph holds, for every element the car may drive and each way
// it may, a move from every class of arrival at its first node whose turn
// into the element is not forbidden, at the element's cost plus the turn's.
// State stateBase[node] is the node with no arrival yet (class 0).
//
// Like RatioReporter.h, this lives in an anonymous namespace of the bench
// that includes it.
#pragma once

#include <algorithm>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/property_map.hpp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "map/formats/Map.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadGraphSection.h"
#include "map/testing/RoutingMaps.h"
#include "routing/search/MapGraphSource.h"
#include "routing/search/SearchGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace {

// Made at its first use by the bench's own makeWorld(World&), found at
// instantiation; null when that set-up failed.  Kept to the end of the
// process: the map's caches hang on statics that may go before it.
template <class World>
World* sharedWorld() {
    static World* world = new World;
    static const bool ready = makeWorld(*world);
    return ready ? world : nullptr;
}

// The car on the fastest route, as every routing bench asks.
inline void applyCarFastest(map::RoadGraphSection& roads) {
    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    roads.apply(&options);
}

// The whole region of size x size towns as one routing map, with its road
// spatial index, as the demo atlas writes it, read from memory; null (with
// the reason printed) when it does not open.
inline std::unique_ptr<map::Map> openRegionRoutingMap(std::uint32_t seed, std::uint32_t size,
                                                      map::RoadGraphSection*& roads) {
    std::printf("generating a region of %u x %u towns...\n", size, size);
    std::vector<std::uint8_t> bytes;
    {
        const map::demo::Model region = map::demo::generateRegion(seed, size);
        bytes = map::demo::writeRegionRoutingMap(region);
    }
    std::unique_ptr<map::Map> opened = map::testing::openRoutingMap(bytes, 0x13);
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(opened.get());
    roads = routing == nullptr ? nullptr : routing->roadSection();
    if (roads == nullptr) {
        std::printf("the region's routing map does not open\n");
        return nullptr;
    }
    applyCarFastest(*roads);
    return opened;
}

struct StateEdge {
    std::uint32_t weight = 0;
};
using StateGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, StateEdge>;
using StateVertex = boost::graph_traits<StateGraph>::vertex_descriptor;

// The library's side, with the maps it fills on every search allocated once.
struct RouteStateGraph {
    // The element's cost as the library's side pays it, by default the
    // stored one; a bench that adds delays to some elements hands its own.
    // direction: 0 along the element's stored way, 1 against it.
    struct PlainCost {
        std::uint32_t operator()(std::uint32_t, std::uint32_t, std::uint32_t cost) const { return cost; }
    };

    // elements: every element of the source, by index.
    template <class Cost = PlainCost>
    void build(routing::MapGraphSource& source, const std::vector<routing::GraphElement>& elements,
               Cost cost = Cost{});

    // The weight of the best route, routing::kNoWeight when there is none;
    // settled, when given, counts the states the search settled.
    std::uint32_t route(std::uint32_t start, std::uint32_t target, std::uint64_t* settled = nullptr);

    std::uint32_t stateCount() const { return stateBase.empty() ? 0 : stateBase.back(); }

    std::vector<std::uint32_t> stateBase;
    std::vector<std::uint32_t> nodeOf;
    StateGraph states;
    std::size_t moveCount = 0;
    std::vector<std::uint32_t> distances;
    std::vector<StateVertex> predecessors;
};

template <class Cost>
void RouteStateGraph::build(routing::MapGraphSource& source,
                            const std::vector<routing::GraphElement>& elements, Cost cost) {
    const std::uint32_t nodes = source.nodeCount();
    // Classes of arrival per node: up to the largest class an element has
    // at it.
    std::vector<std::uint32_t> classes(nodes, 0);
    for (const routing::GraphElement& e : elements) {
        classes[e.startNode] = std::max<std::uint32_t>(classes[e.startNode], e.startClass);
        classes[e.endNode] = std::max<std::uint32_t>(classes[e.endNode], e.endClass);
    }
    stateBase.assign(nodes + 1, 0);
    for (std::uint32_t n = 0; n < nodes; ++n) stateBase[n + 1] = stateBase[n] + classes[n] + 1;
    nodeOf.resize(stateBase[nodes]);
    for (std::uint32_t n = 0; n < nodes; ++n)
        for (std::uint32_t s = stateBase[n]; s < stateBase[n + 1]; ++s) nodeOf[s] = n;
    std::vector<std::uint32_t> junctions(nodes);
    for (std::uint32_t n = 0; n < nodes; ++n) {
        routing::GraphNode node;
        source.readNode(n, node);
        junctions[n] = node.junction;
    }
    // Junctions share their tables: each turn is asked of the map once.
    std::unordered_map<std::uint64_t, std::uint32_t> turns;
    const auto turn = [&](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
        if (from == 0) return 0u;
        const std::uint64_t key = std::uint64_t{junctions[node]} << 16 | from << 8 | to;
        const auto [at, added] = turns.try_emplace(key, 0);
        if (added) at->second = source.turnEntry(junctions[node], from, to).cost;
        return at->second;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
    std::vector<StateEdge> weights;
    const auto move = [&](std::uint32_t from, std::uint32_t leave, std::uint32_t to, std::uint32_t arrive,
                          std::uint32_t paid) {
        for (std::uint32_t c = 0; c <= classes[from]; ++c) {
            const std::uint32_t t = turn(from, c, leave);
            if (t == routing::kNoWeight) continue;
            ends.push_back({stateBase[from] + c, stateBase[to] + arrive});
            weights.push_back({paid + t});
        }
    };
    for (std::uint32_t i = 0; i < elements.size(); ++i) {
        const routing::GraphElement& e = elements[i];
        if (e.closed || e.cost == routing::kNoWeight) continue;
        if (e.allowsAlong()) move(e.startNode, e.startClass, e.endNode, e.endClass, cost(i, 0, e.cost));
        if (e.allowsAgainst()) move(e.endNode, e.endClass, e.startNode, e.startClass, cost(i, 1, e.cost));
    }
    states = StateGraph(boost::edges_are_unsorted_multi_pass, ends.begin(), ends.end(), weights.begin(),
                        stateBase[nodes]);
    moveCount = ends.size();
    distances.resize(stateBase[nodes]);
    predecessors.resize(stateBase[nodes]);
}

// The first settled state of the target ends the library's search.
struct ReachedTarget {
    StateVertex state;
};

class StopAtTarget : public boost::default_dijkstra_visitor {
public:
    StopAtTarget(const std::vector<std::uint32_t>& nodeOf, std::uint32_t target, std::uint64_t* settled)
        : nodeOf_(&nodeOf), target_(target), settled_(settled) {}
    void examine_vertex(StateVertex u, const StateGraph&) {
        if (settled_ != nullptr) ++*settled_;
        if ((*nodeOf_)[u] == target_) throw ReachedTarget{u};
    }

private:
    const std::vector<std::uint32_t>* nodeOf_;
    std::uint32_t target_;
    std::uint64_t* settled_;
};

inline std::uint32_t RouteStateGraph::route(std::uint32_t start, std::uint32_t target,
                                            std::uint64_t* settled) {
    if (start == target) return 0;
    const auto index = boost::get(boost::vertex_index, states);
    try {
        boost::dijkstra_shortest_paths(
            states, stateBase[start],
            boost::weight_map(boost::get(&StateEdge::weight, states))
                .distance_map(boost::make_iterator_property_map(distances.begin(), index))
                .predecessor_map(boost::make_iterator_property_map(predecessors.begin(), index))
                .distance_inf(routing::kNoWeight)
                .visitor(StopAtTarget(nodeOf, target, settled)));
    } catch (const ReachedTarget& reached) {
        return distances[reached.state];
    }
    return routing::kNoWeight;
}

}  // namespace

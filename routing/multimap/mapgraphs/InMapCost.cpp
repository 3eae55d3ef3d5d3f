#include "routing/multimap/mapgraphs/InMapCost.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <queue>
#include <utility>

#include "base/system/Geo.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"

namespace routing::multimap {

namespace {

constexpr std::uint32_t kInMapNoCost = 0xFFFFFFFFu;

std::uint32_t inMapAdd(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t sum = a + b;
    return sum < a ? kInMapNoCost : sum;
}

// The share of an element's cost between the point and one of its nodes,
// by straight distance.
std::uint32_t inMapShare(std::uint32_t cost, const os::Point& point, const os::Point& node,
                         const os::Point& other) {
    const float whole = os::geo::distance(node, other);
    if (whole <= 0.0f) return 0;
    const float part = std::min(os::geo::distance(point, node) / whole, 1.0f);
    return static_cast<std::uint32_t>(static_cast<float>(cost) * part);
}

// The caller's jam data, lent to the search's cost model for one query.
class LentJamData final : public RoutingJamData {
public:
    explicit LentJamData(RoutingJamData& data) : data_(data) {}
    std::int32_t jamFactor(std::uint32_t edge, std::int32_t& numerator, std::int32_t& denominator) override {
        return data_.jamFactor(edge, numerator, denominator);
    }
    void stamp(std::uint32_t& out) override { data_.stamp(out); }
    bool thresholdLevel(std::uint32_t& level) override { return data_.thresholdLevel(level); }
    bool elementLevel(std::uint32_t element, std::uint32_t& level, std::uint32_t arg) override {
        return data_.elementLevel(element, level, arg);
    }
    bool levelOffset(std::uint32_t b, std::int8_t& offset) override { return data_.levelOffset(b, offset); }
    std::int32_t query(std::int32_t a, std::int32_t b) override { return data_.query(a, b); }
    std::int32_t queryForMap(std::int32_t map, std::int32_t a, std::int32_t b, std::int32_t c) override {
        return data_.queryForMap(map, a, b, c);
    }
    bool check() override { return data_.check(); }

private:
    RoutingJamData& data_;
};

}  // namespace

void inMapSearch(MapSearchGraph& graph, std::uint32_t side, const std::vector<InMapSource>& sources,
                 CostModel* model, InMapCosts& out, std::uint32_t target) {
    out.clear();
    auto stateOf = [](std::uint32_t node, std::uint32_t element) {
        return static_cast<std::uint64_t>(node) << 32 | element;
    };
    std::unordered_map<std::uint64_t, std::uint32_t> settled;
    using Entry = std::pair<std::uint32_t, std::uint64_t>;  // cost, state
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    auto reach = [&](std::uint64_t state, std::uint32_t cost) {
        auto [it, added] = settled.emplace(state, cost);
        if (!added && it->second <= cost) return;
        it->second = cost;
        queue.push({cost, state});
    };
    for (const InMapSource& source : sources) reach(stateOf(source.node, source.element), source.cost);
    std::vector<SearchEdge> edges;
    TurnResult turn;
    while (!queue.empty()) {
        const auto [cost, state] = queue.top();
        queue.pop();
        if (settled[state] != cost) continue;
        const auto node = static_cast<std::uint32_t>(state >> 32);
        const auto element = static_cast<std::uint32_t>(state);
        auto [best, first] = out.emplace(node, cost);
        if (!first && cost < best->second) best->second = cost;
        // States leave the queue cheapest first: the target's first one is
        // its cost.
        if (node == target) return;
        graph.nodeEdges(side, node, edges, model);
        for (const SearchEdge& edge : edges) {
            if (!edge.passableOn(side) || edge.cost() == kInMapNoCost) continue;
            std::uint32_t turnCost = 0;
            if (element != kNoElement) {
                // In travel order: forward the arriving element comes
                // first, backward the edge listed here does.
                if (side == 0)
                    graph.turnCost(turn, element, node, edge.edgeId());
                else
                    graph.turnCost(turn, edge.edgeId(), node, element);
                if (turn.cost == kInMapNoCost) continue;
                turnCost = turn.cost;
            }
            reach(stateOf(edge.reachedNode(), edge.edgeId()),
                  inMapAdd(inMapAdd(cost, edge.cost()), turnCost));
        }
    }
}

std::vector<InMapSource> inMapPlaceSources(MapSearchGraph& graph, bool forward, const MapEndPlace& place) {
    std::vector<InMapSource> sources;
    EdgeRecord record;
    if (place.element == kNoElement || !graph.elementRecord(place.element, record)) return sources;
    // The point lies on the element: each of its nodes that may be
    // travelled to (from, backward) costs the share of the element between
    // them, and the element is the road it is reached by.
    const os::Point first = graph.nodePoint(record.startNode());
    const os::Point second = graph.nodePoint(record.endNode());
    for (const std::uint32_t toEnd : {0u, 1u}) {
        // Forward the way leaves the point toward the node; backward it
        // comes from the node toward the point, the other way along.
        const std::uint32_t direction = forward ? toEnd : 1 - toEnd;
        const std::uint32_t node = toEnd == 1 ? record.endNode() : record.startNode();
        // A point on the node itself starts there, whichever way the
        // element may be travelled: no road it came by.
        if (place.point == (toEnd == 1 ? second : first)) {
            sources.push_back(InMapSource{node, 0, kNoElement});
            continue;
        }
        SearchEdge along;
        if (!graph.edgeDescriptor(along, place.element, direction, 0) || !along.passableOn(0)) continue;
        const std::uint32_t share = toEnd == 1 ? inMapShare(along.cost(), place.point, second, first)
                                               : inMapShare(along.cost(), place.point, first, second);
        sources.push_back(InMapSource{node, share, share == 0 ? kNoElement : place.element});
    }
    return sources;
}

std::int32_t inMapEntryCost(MapRoadGraph& roads, std::int32_t mapNumber, const MapCostEntry& from,
                            const MapCostEntry& to, const MapEndPlace& place, RoutingJamData* jams) {
    if (to.kind != MapCostEntry::kNode || to.node == kNoElement) return -1;
    if (from.kind != MapCostEntry::kForward && from.kind != MapCostEntry::kBackward) return -1;
    const bool forward = from.kind == MapCostEntry::kForward;
    CachedRoutingGraph cache;
    MapSearchGraph graph(roads, mapNumber, cache);
    if (to.node >= graph.realNodeCount()) return -1;
    std::unique_ptr<JamCostAdjuster> adjuster;
    if (jams != nullptr)
        adjuster = std::make_unique<JamCostAdjuster>(mapNumber, std::make_unique<LentJamData>(*jams));
    InMapCosts costs;
    inMapSearch(graph, forward ? 0 : 1, inMapPlaceSources(graph, forward, place), adjuster.get(), costs,
                to.node);
    const auto found = costs.find(to.node);
    if (found == costs.end()) return -1;
    const std::uint32_t in = forward && from.cost > 0 ? static_cast<std::uint32_t>(from.cost) : 0;
    const std::uint32_t total = inMapAdd(found->second, in);
    return total <= 0x7FFFFFFFu ? static_cast<std::int32_t>(total) : -1;
}

}  // namespace routing::multimap

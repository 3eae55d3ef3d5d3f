/*
 * Runs a Dijkstra search from several starts to several targets at once, where both may lie
 * partway along an edge. Each start seeds the end nodes of its edge with the cost of the stretch
 * left to them, and the queue then spreads node costs over outgoing edges. A last pass adds the
 * stretch from an end node to each target. Paths that stay on one edge are priced during seeding,
 * and the best of them bounds the search.
 */
#include "map/sections/CandidatePathSearch.h"

#include <algorithm>
#include <limits>
#include <queue>
#include <utility>

#include "base/threads/Progress.h"
#include "map/sections/DirectedEdgeView.h"
#include "map/sections/GraphRecords.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/sections/RoutingQueryContext.h"

namespace map {

namespace {

constexpr std::int64_t kUnreached = std::numeric_limits<std::int64_t>::max();

// The part of cost that part metres of total take; an edge without length
// gives neither side any.
std::int64_t share(std::int32_t cost, std::int64_t part, std::int64_t total) {
    // Multiplies in 64 bits before dividing, so the result rounds down only once: cost 50 over 50
    // of 200 metres gives 12.
    return total <= 0 ? 0 : std::int64_t{cost} * part / total;
}

}  // namespace

std::int32_t CandidatePathSearch::run(const std::vector<RouteCandidate>& from,
                                      const std::vector<RouteCandidate>& to, RoutingQueryContext& context,
                                      os::ProgressBase* progress) const {
    EdgeCostEvaluator& evaluator = context.evaluator();
    // The cost of a stored edge in a direction (0: stored, 1: against); -1
    // when the request may not take it.
    auto directedCost = [&](const EdgeRecord& e, std::uint32_t direction) -> std::int32_t {
        if (e.cost < 0) return -1;
        if (blocked != nullptr && (*blocked)(e.edgeId)) return -1;
        const std::int32_t c = evaluator.edgeCost(e.edgeId, direction, e.cost);
        if (c < 0) return -1;
        // Cost and penalty are added in 64 bits and capped, since a wrapped sum could turn
        // negative and read as a refusal.
        return static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{c} + evaluator.hazardPenalty(e.edgeId, direction),
                                   std::numeric_limits<std::int32_t>::max()));
    };
    const std::uint32_t nodes = section.nodeCount();
    const std::uint32_t edges = section.edgeCount();

    // Where a candidate lies on its edge: metres from the edge's start node.
    struct Seat {
        // Points into the caller's candidate lists, which must stay unchanged while the search
        // runs.
        const EdgeRecord* edge;
        std::int64_t fromStart;
        std::int64_t total;
        std::uint32_t start;
    };
    // Turns a candidate into a seat, or returns false to drop it. The id is checked against the
    // edge count before the length is looked up. On a reversed edge the distance is mirrored: 30
    // of 100 metres becomes 70 from the start node.
    auto seat = [&](const RouteCandidate& c, std::int32_t restriction, Seat& out) {
        const EdgeRecord& e = c.edge;
        if (e.edgeId >= edges || e.cost < 0) return false;
        if (restriction != -1 && e.edgeId != static_cast<std::uint32_t>(restriction)) return false;
        std::int64_t total = 0;
        if (!edgeMetres(e.edgeId, total)) return false;
        const std::int64_t along = std::clamp<std::int64_t>(c.extra[0], 0, total);
        out = Seat{&e, e.isReversed() ? total - along : along, total, section.edgeStartNode(e)};
        return true;
    };

    std::int64_t best = kUnreached;
    std::vector<std::int64_t> cost(nodes, kUnreached);
    using Item = std::pair<std::int64_t, std::uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    // Queues a node only on strict improvement. Older entries stay in the queue and are skipped
    // when popped.
    auto reach = [&](std::uint32_t node, std::int64_t c) {
        if (node >= nodes || c >= cost[node]) return;
        cost[node] = c;
        queue.push({c, node});
    };

    // Targets are seated first because each start is compared with them for a shared edge.
    std::vector<Seat> targets;
    for (const RouteCandidate& c : to) {
        Seat s;
        if (seat(c, restrictions[1], s)) targets.push_back(s);
    }
    for (const RouteCandidate& c : from) {
        Seat s;
        if (!seat(c, restrictions[0], s)) continue;
        const std::int32_t along = (s.edge->flags & EdgeRecord::kForward) ? directedCost(*s.edge, 0) : -1;
        const std::int32_t against = (s.edge->flags & EdgeRecord::kBackward) ? directedCost(*s.edge, 1) : -1;
        // With the start 150 metres along a 200 metre edge of cost 50, nodeB is seeded with 12 and
        // the start node with 37.
        if (along >= 0) reach(s.edge->nodeB, share(along, s.total - s.fromStart, s.total));
        if (against >= 0) reach(s.start, share(against, s.fromStart, s.total));
        for (const Seat& t : targets) {
            if (t.edge->edgeId != s.edge->edgeId) continue;
            if (s.fromStart <= t.fromStart && along >= 0)
                best = std::min(best, share(along, t.fromStart - s.fromStart, s.total));
            if (s.fromStart > t.fromStart && against >= 0)
                best = std::min(best, share(against, s.fromStart - t.fromStart, s.total));
        }
    }

    DirectedEdgeView view(section);
    NodeRecord node;
    std::vector<EdgeRecord> out;
    while (!queue.empty()) {
        // Cancelling ends only the expansion; the target pass below still uses the costs reached
        // so far, so the result may be dearer than the cheapest or -1.
        if (progress != nullptr && progress->isCancelled()) break;
        const auto [c, n] = queue.top();
        queue.pop();
        // Skips outdated entries and nodes that cannot beat the best path, as no step adds a
        // negative cost.
        if (c != cost[n] || c >= best) continue;
        out.clear();
        view.outgoingEdges(view.readNode(n, node), out);
        for (const EdgeRecord& e : out) {
            EdgeRecord stored = e;
            // The view's edge ids carry the direction in the lowest bit: 13 is stored edge 6 taken
            // against its direction.
            stored.edgeId = e.edgeId >> 1;
            const std::int32_t edgeCost = directedCost(stored, e.edgeId & 1u);
            if (edgeCost >= 0) reach(e.nodeB, c + edgeCost);
        }
    }
    // A target is entered from its start node going along the edge, or from nodeB going against
    // it.
    for (const Seat& t : targets) {
        const std::int32_t along = (t.edge->flags & EdgeRecord::kForward) ? directedCost(*t.edge, 0) : -1;
        const std::int32_t against = (t.edge->flags & EdgeRecord::kBackward) ? directedCost(*t.edge, 1) : -1;
        if (along >= 0 && t.start < nodes && cost[t.start] != kUnreached)
            best = std::min(best, cost[t.start] + share(along, t.fromStart, t.total));
        if (against >= 0 && t.edge->nodeB < nodes && cost[t.edge->nodeB] != kUnreached)
            best = std::min(best, cost[t.edge->nodeB] + share(against, t.total - t.fromStart, t.total));
    }
    if (best == kUnreached) return -1;
    return static_cast<std::int32_t>(std::min<std::int64_t>(best, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace map

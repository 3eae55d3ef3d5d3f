// The cheapest way between two sets of route candidates over one map's road
// graph: a plain search of the graph's nodes under a query's edge costs, with
// each candidate's edge cut where the candidate lies on it.  The road
// spatial indexes of a routing map answer their local path search with it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace os {
class ProgressBase;
}

namespace map {

class BlockedEdgeTest;
class MapGraphSection;
class RoutingQueryContext;
struct RouteCandidate;

struct CandidatePathSearch {
    MapGraphSection& section;
    // The length of a stored edge, whole metres; false for an edge whose
    // geometry cannot be read (no candidate lies on it then).
    std::function<bool(std::uint32_t edge, std::int64_t& metres)> edgeMetres;
    // Edges the search may not take; null for none.
    BlockedEdgeTest* blocked = nullptr;
    // The edge the start (0) and the target (1) must lie on; -1 for any.
    std::array<std::int32_t, 2> restrictions{-1, -1};

    // The cheapest cost from a candidate of from to one of to; -1 without a
    // path.  Stops early when progress is cancelled.
    std::int32_t run(const std::vector<RouteCandidate>& from, const std::vector<RouteCandidate>& to,
                     RoutingQueryContext& context, os::ProgressBase* progress) const;
};

}  // namespace map

// The travel cost between two positions of a routing map: both ends become
// route candidates on edges of the road graph, and the spatial index's local
// path search runs between them under a query context.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/system/Geo.h"
#include "base/threads/Progress.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoutingQueryContext.h"

namespace map {

namespace {

// 140 km/h, as seconds per metre.
constexpr double kSecondsPerMetre = 0.0257142857;

// Graph nodes and edges of one position kind, made into candidates.
class CostSearch {
public:
    // Keeps references only, so all four objects must outlive the search.
    CostSearch(RoadGraphSection& section, RoadSpatialIndex& index, RoutingQueryContext& context,
               os::ProgressBase& progress)
        : section_(section), index_(index), context_(context), progress_(progress) {}

    // The node's incoming, then outgoing edges that can carry a candidate;
    // false when none could.
    bool expandNode(std::uint32_t nodeId, std::vector<RouteCandidate>& out) {
        // An unknown node leaves out as it was.
        if (nodeId >= section_.nodeCount()) return false;
        NodeRecord node;
        section_.readNode(nodeId, node);
        os::Point3 point;
        section_.nodePoint(nodeId, point);
        // The list is a member, to reuse its memory from node to node; it is emptied so that no
        // edge of the node before remains.
        edges_.clear();
        section_.incomingEdges(node, edges_);
        section_.outgoingEdges(node, edges_);
        bool made = false;
        for (const EdgeRecord& edge : edges_) {
            // Such edges are left out of this search only: collectNodeCandidates does not test for
            // them.
            if (edge.isOlderComposite()) continue;
            RouteCandidate candidate;
            os::Rect area;
            if (!index_.makeCandidate(edge, node, candidate, area)) continue;
            // Set after makeCandidate, so these values stand whatever it put there.
            // groupCandidates sets the same two, so both ends of a path search carry equal flags.
            candidate.flagA = 1;
            candidate.flagB = 1;
            RoutingVectorMap::appendCandidates(out, &candidate, 1);
            made = true;
        }
        return made;
    }

    // Makes candidates straight from the given positions, without asking the spatial index as
    // expandNode does.
    void groupCandidates(const RoutingVectorMap::EdgePositionGroup& group, std::vector<RouteCandidate>& out) {
        for (const RoutingVectorMap::EdgePosition& position : group.positions) {
            // A position on an unknown edge is passed over; the others of the group still count.
            if (position.edge >= section_.edgeCount()) continue;
            RouteCandidate candidate{};
            section_.readEdge(position.edge, candidate.edge);
            candidate.reference = group.reference;
            // The four words of a position are spread out: word 0 goes beside the point, word 1
            // into fourth, words 2 and 3 into extra.
            candidate.projection = {position.point.x, position.point.y, position.words[0]};
            candidate.fourth = position.words[1];
            candidate.extra = {position.words[2], position.words[3]};
            candidate.flagA = 1;
            candidate.flagB = 1;
            RoutingVectorMap::appendCandidates(out, &candidate, 1);
        }
    }

    // The callers take -1 as "no path" and any other value as a cost.
    std::int32_t pathCost(const std::vector<RouteCandidate>& from, const std::vector<RouteCandidate>& to) {
        return index_.pathSearch(from, to, context_, &progress_);
    }

    bool cancelled() const { return progress_.isCancelled(); }

    // (target node or -1, cost)
    std::vector<std::pair<std::int32_t, std::int32_t>> results;

private:
    RoadGraphSection& section_;
    RoadSpatialIndex& index_;
    RoutingQueryContext& context_;
    os::ProgressBase& progress_;
    std::vector<EdgeRecord> edges_;
};

}  // namespace

void RoutingVectorMap::appendCandidates(std::vector<RouteCandidate>& to, const RouteCandidate* items,
                                        std::size_t n) {
    const std::size_t count = to.size();
    // Candidates mostly arrive one at a time, so room is doubled rather than fitted exactly: 10
    // held and 1 more reserves 20, while 4 held and 6 more reserves 10. items must not point into
    // to, since reserving may move its contents.
    if (to.capacity() < count + n) to.reserve(n < count ? count * 2 : count + n);
    to.insert(to.end(), items, items + n);
}

void RoutingVectorMap::appendCandidates(std::vector<RouteCandidate>& to,
                                        const std::vector<RouteCandidate>& from) {
    appendCandidates(to, from.data(), from.size());
}

// Takes the edges of one side of the node only and returns how many became candidates. The flags
// stay as makeCandidate leaves them, unlike in CostSearch::expandNode.
std::uint32_t RoutingVectorMap::collectNodeCandidates(MapGraphSection& section, RoadSpatialIndex& index,
                                                      std::uint32_t nodeId, bool incoming,
                                                      std::vector<RouteCandidate>& out) {
    if (nodeId >= section.nodeCount()) return 0;
    NodeRecord node;
    section.readNode(nodeId, node);
    os::Point3 point;
    section.nodePoint(nodeId, point);
    std::vector<EdgeRecord> edges;
    if (incoming)
        section.incomingEdges(node, edges);
    else
        section.outgoingEdges(node, edges);
    std::uint32_t made = 0;
    for (const EdgeRecord& edge : edges) {
        RouteCandidate candidate;
        os::Rect area;
        if (!index.makeCandidate(edge, node, candidate, area)) continue;
        appendCandidates(out, &candidate, 1);
        ++made;
    }
    return made;
}

std::int32_t RoutingVectorMap::travelLowerBound(const std::vector<RouteCandidate>& a,
                                                const std::vector<RouteCandidate>& b) {
    // With no pair to measure there is no bound. In travelCost -1 is never above a best cost, so
    // it does not rule a target out.
    if (a.empty() || b.empty()) return -1;
    float nearest = 0;
    bool first = true;
    for (const RouteCandidate& x : a) {
        for (const RouteCandidate& y : b) {
            const float d = os::geo::distance(x.reference, y.reference);
            // The first pair is taken whatever its distance; the starting 0 would otherwise stay
            // the nearest. Every pair is measured, so the work grows with the product of both
            // sizes.
            if (first || d < nearest) nearest = d;
            first = false;
        }
    }
    std::int64_t bound = 0;
    if (routingTrafficMode() == 0)
        bound = static_cast<std::int64_t>(static_cast<double>(nearest) * kSecondsPerMetre) * 16;
    else
        bound = static_cast<std::int64_t>(nearest);
    // Limited while still 64 bits wide, as the narrowing below could otherwise change the value.
    bound = std::min<std::int64_t>(bound, std::numeric_limits<std::int32_t>::max());
    // Short distances come out as 0, such as 30 m at 0.77 s; they give 1, so a bound that exists
    // is always positive.
    return bound == 0 ? 1 : static_cast<std::int32_t>(bound);
}

// Returns the lowest cost found, or -1 when there is no road graph, no context or no path. The
// kind of each end picks one of three ways to search.
std::int32_t RoutingVectorMap::travelCost(const TravelPosition& start, const TravelPosition& end,
                                          const app::RouteOptions* parameters, TrafficProvider* provider) {
    if (provider != nullptr) {
        if (TmcLocationTable* table = getTmcLocationTable(); table != nullptr) {
            // The provider gets the table before it is asked what it can do. One that cannot weigh
            // edges is dropped for this query only; without a table in the map it is passed on
            // unasked.
            provider->setLocationTable(table, bounds());
            if (!provider->hasCapability(TrafficProvider::kWeighsEdges)) provider = nullptr;
        }
    }
    // Declared out here because params may refer to it until the end of the call. Null parameters
    // and vehicle class 7 both lead to these defaults.
    app::RouteOptions defaults;
    const app::RouteOptions& params =
        parameters != nullptr && parameters->vehicleClass != 7 ? *parameters : defaults;

    RoadGraphSection* section = roadSection();
    RoadSpatialIndex* index = spatialIndex();
    if (section == nullptr || index == nullptr) return -1;
    RoutingQueryContextRef context(RoutingQueryContext::create(section, index, &params, provider));
    if (!context) return -1;
    // -1 stands for no restriction. Side 0 is the start and side 1 the end, and only an end given
    // as a node can have one.
    if (start.kind == TravelPosition::kNode && start.restrictedEdge != -1)
        context->restrictProviderEdge(0, start.restrictedEdge);
    if (end.kind == TravelPosition::kNode && end.restrictedEdge != -1)
        context->restrictProviderEdge(1, end.restrictedEdge);

    os::Progress progress(os::String(), os::String(), 0, 100);
    CostSearch search(*section, *index, *context.get(), progress);
    std::vector<RouteCandidate> from;
    std::vector<RouteCandidate> to;

    // Tested first: when the start has groups, the end is taken by its node whatever its kind.
    if (start.kind == TravelPosition::kStartGroups) {
        for (const EdgePositionGroup& group : start.groups) search.groupCandidates(group, from);
        // The end's node is the only target.  With several, a target whose
        // lower bound is above the best cost so far would be passed over,
        // and a cost above the best not kept.
        const std::uint32_t targets[] = {end.node};
        // -1 means no cost yet, so the first target is always searched.
        std::int32_t best = -1;
        for (const std::uint32_t target : targets) {
            if (search.cancelled()) break;
            to.clear();
            search.expandNode(target, to);
            if (best != -1 && travelLowerBound(from, to) > best) continue;
            const std::int32_t cost = search.pathCost(from, to);
            if (cost == -1) continue;
            // A cost equal to the best is still kept.
            if (best != -1 && static_cast<std::uint32_t>(cost) > static_cast<std::uint32_t>(best)) continue;
            search.results.emplace_back(static_cast<std::int32_t>(target), cost);
            best = cost;
        }
    } else if (end.kind == TravelPosition::kEndGroups) {
        // The start is expanded once and serves every group of the end.
        search.expandNode(start.node, from);
        for (const EdgePositionGroup& group : end.groups) {
            if (search.cancelled()) break;
            to.clear();
            search.groupCandidates(group, to);
            const std::int32_t cost = search.pathCost(from, to);
            // No cost is left out against a best one here; the sort at the end finds the lowest.
            // -1 stands in for the node, as a group has none.
            if (cost != -1) search.results.emplace_back(-1, cost);
        }
    } else {
        search.expandNode(start.node, from);
        // Two equal nodes, or a cancelled search, leave the results empty, and the call returns
        // -1.
        if (end.node != start.node && !search.cancelled()) {
            std::uint32_t requestMask = 0;
            section->defaultValue(&requestMask);
            // Between two plain nodes no path search runs: the value the section has for this pair
            // is itself the cost, and -1 means it has none.
            const std::int32_t direct = section->edgeLayer(start.node, end.node, requestMask);
            if (direct != -1) {
                search.expandNode(end.node, to);
                search.results.emplace_back(static_cast<std::int32_t>(end.node), direct);
            }
        }
    }

    // front() below needs at least one result.
    if (search.results.empty()) return -1;
    // Compared as unsigned, so a negative cost would come after every positive one. Equal costs
    // keep the order in which they were found.
    std::stable_sort(search.results.begin(), search.results.end(), [](const auto& a, const auto& b) {
        return static_cast<std::uint32_t>(a.second) < static_cast<std::uint32_t>(b.second);
    });
    return search.results.front().second;
}

}  // namespace map

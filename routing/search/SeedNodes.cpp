/*
 * Turns positions on road elements into temporary search nodes, runs the active strategy's search
 * between them and translates the found path back into road elements. A candidate comes from
 * projectOnElement; buildSeedEdges gives candidate k the edge numbers base + 2k and base + 2k + 1,
 * and resolveSeeds relies on that numbering to find the candidate again. The candidate lists and
 * both edge bases live in the RouteSearcher, so they must stay unchanged from the search until its
 * path has been resolved. A route has to be computed before its path or alternatives are asked
 * for.
 */
#include "routing/search/SeedNodes.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/geometry/FixedTrig.h"
#include "base/system/Geo.h"
#include "routing/search/SearchGraph.h"
#include "routing/search/SearchHooks.h"
#include "routing/search/SearchRunner.h"

namespace routing {

namespace {

// Floor of the square root, for example 4 for 24. The double result can be off by rounding for
// large values, so the two loops step it down or up until r * r <= v < (r + 1) * (r + 1).
std::uint64_t isqrt(std::uint64_t v) {
    std::uint64_t r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Rounds to the nearest metre, so a sum over segments can drift from the element's stored length.
std::uint32_t metres(const os::Point& a, const os::Point& b) {
    return static_cast<std::uint32_t>(os::geo::distance(a, b) + 0.5f);
}

// The length from a to b with the x difference scaled by the cosine.
std::int64_t scaledLength(const os::Point& a, const os::Point& b, std::int64_t k) {
    // The differences are widened to 64 bits before squaring, which would overflow 32 bits. k is
    // the squared cosine times 256, hence the division.
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    return static_cast<std::int64_t>(isqrt(static_cast<std::uint64_t>(dy * dy + dx * dx * k / 256)));
}

}  // namespace

std::uint32_t GraphSeedNodeAdder::edgeCount() { return graph_.totalEdgeCount(); }

// Returns the new node's id, or kNoWeight when buildSeedEdges left no edges. firstEdge is the edge
// count read before addNode runs, and it is set even on failure.
std::uint32_t GraphSeedNodeAdder::addSeedNode(const std::vector<SeedCandidate>& candidates, bool startSide,
                                              std::uint32_t& firstEdge) {
    edges_.clear();
    firstEdge = buildSeedEdges(searcher_, candidates, startSide, edges_);
    if (edges_.empty() || candidates.empty()) return kNoWeight;
    return graph_.addNode(edges_, candidates.front().projected.xy());
}

// Fills out with the point of the element nearest to position and returns false when the element
// can't be used. The checks run from cheap to costly, so the shape is read only for an element
// that passed permissions, filter and closures. After a false result neither out nor bounds can be
// relied on, since bounds is written only once the shape has been read.
bool projectOnElement(RouteSearcher& searcher, std::uint32_t index, const os::Point& position,
                      const os::Rect* filter, SeedCandidate& out, os::Rect& bounds) {
    RoadGraphSource& graph = *searcher.graph;
    GraphElement e;
    graph.element(index, e);
    if (!e.allowsAlong() && !e.allowsAgainst()) return false;
    if ((e.lengthFlags & GraphElement::kConditional) != 0 && searcher.elementFilter != nullptr &&
        searcher.elementFilter->excludes(e)) {
        return false;
    }
    if (searcher.closureSource != nullptr) {
        // Only directions the element permits are asked about, but a closure in one of them
        // rejects the whole element, even if the other is open.
        if (e.allowsAlong() && searcher.closureSource->closure(e.index, 0) == -1) return false;
        if (e.allowsAgainst() && searcher.closureSource->closure(e.index, 1) == -1) return false;
    }
    std::vector<os::Point3> points;
    graph.readShape(e, points);
    bounds = os::Rect();
    for (const os::Point3& p : points) {
        bounds.x0 = std::min(bounds.x0, p.x);
        bounds.y0 = std::min(bounds.y0, p.y);
        bounds.x1 = std::max(bounds.x1, p.x);
        bounds.y1 = std::max(bounds.y1, p.y);
    }
    if (points.empty()) return false;
    const std::size_t n = points.size();
    const auto take = [&](std::uint32_t along, const os::Point3& at, std::int32_t segment) {
        out.element = e;
        out.query = position;
        out.projected = at;
        out.segment = segment;
        out.along = along;
        out.offRoad = 0;
        return true;
    };
    // An exact hit on an end point skips the filter rectangle and the search over segments. At the
    // last point along is the stored length itself, not the sum of the segments, so no remainder
    // is left toward the end.
    if (position == points.front().xy()) return take(0, points.front(), 0);
    if (position == points.back().xy())
        return take(e.length(), points.back(), static_cast<std::int32_t>(n - 1));
    // The rectangle is tested against the bounds of the whole shape, so the projection itself may
    // still lie outside it.
    if (filter != nullptr && !filter->isEmpty() && !filter->overlaps(bounds)) return false;

    const std::int32_t c = os::fixedCos(position.y);
    // x differences shrink with the cosine of the latitude; scaling them makes x and y comparable,
    // so that the nearest point is the nearest on the ground.
    const double scale = c / 32768.0;
    std::uint32_t sum = 0;
    bool taken = false;
    double bestSquared = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const os::Point a = points[i - 1].xy();
        const os::Point b = points[i].xy();
        const std::uint32_t before = sum;
        sum += metres(a, b);
        const double ax = (static_cast<double>(b.x) - a.x) * scale;
        const double ay = static_cast<double>(b.y) - a.y;
        const double qx = (static_cast<double>(position.x) - a.x) * scale;
        const double qy = static_cast<double>(position.y) - a.y;
        const double lengthSquared = ax * ax + ay * ay;
        // t is the position's foot on the segment as a fraction of it. Clamping keeps the foot
        // between a and b: for a segment from (0, 0) to (5120, 0), position (-300, 100) gives t =
        // 0 and an off-road distance of 316. A segment of zero length uses its first point.
        double t = lengthSquared > 0 ? (qx * ax + qy * ay) / lengthSquared : 0;
        t = std::clamp(t, 0.0, 1.0);
        const os::Point nearest{
            a.x + static_cast<std::int32_t>(std::lround(t * (static_cast<double>(b.x) - a.x))),
            a.y + static_cast<std::int32_t>(std::lround(t * (static_cast<double>(b.y) - a.y)))};
        const double dx = (static_cast<double>(position.x) - nearest.x) * scale;
        const double dy = static_cast<double>(position.y) - nearest.y;
        const double squared = dx * dx + dy * dy;
        // The strict comparison keeps the earlier segment when two are equally near, as at a
        // shared corner.
        if (taken && !(squared < bestSquared)) continue;
        taken = true;
        bestSquared = squared;
        // Capped because the rounded segment sum can exceed the stored length, and seedEdgeWeight
        // subtracts along from that length.
        out.along = std::min(before + metres(a, nearest), e.length());
        out.offRoad = static_cast<std::uint32_t>(std::sqrt(squared));
        out.projected = os::Point3{nearest.x, nearest.y, 0};
        out.segment = static_cast<std::int32_t>(i);
        out.query = position;
        out.element = e;
    }
    // A shape with a single point has no segment and ends here, so span below is at least 1.
    if (!taken) return false;

    const std::int32_t first = points.front().z;
    const std::int32_t last = points.back().z;
    if (first == last) {
        out.projected.z = first;
    } else {
        // The third coordinate uses only the first and last points: their difference is spread
        // evenly over the segments by number, then linearly within the segment. With 0 and 100
        // over 5 points, segment 2 runs from lo = 25 to hi = 50, and halfway along it the result
        // is 25 + 12 = 37.
        const std::int64_t t = static_cast<std::int64_t>(last) - first;
        const std::int64_t m = out.segment;
        const std::int64_t span = static_cast<std::int64_t>(n) - 1;
        const std::int64_t lo = t * (m - 1) / span;
        const std::int64_t hi = t * m / span;
        // c is the cosine times 32768, so its square divided by 2^22 is the squared cosine times
        // 256: 256 for cosine 1, 64 for cosine 0.5.
        const std::int64_t k = static_cast<std::int64_t>(c) * c / (std::int64_t{1} << 22);
        const os::Point start = points[static_cast<std::size_t>(m - 1)].xy();
        const std::int64_t h = scaledLength(start, out.projected.xy(), k);
        const std::int64_t s = scaledLength(start, points[static_cast<std::size_t>(m)].xy(), k);
        out.projected.z = static_cast<std::int32_t>(first + lo + (s > 0 ? (hi - lo) * h / s : 0));
    }
    return true;
}

// Replaces each element by its related elements, keeping the order of the list and any duplicates.
// An element stays in the list only if relatedElements reports it.
void expandElements(RouteSearcher& searcher, std::vector<std::uint32_t>& elements) {
    std::vector<std::uint32_t> expanded;
    std::vector<std::uint32_t> related;
    for (const std::uint32_t e : elements) {
        related.clear();
        searcher.graph->relatedElements(e, related);
        expanded.insert(expanded.end(), related.begin(), related.end());
    }
    elements.swap(expanded);
}

// The cost of travelling between the projection and one end of the element, or kNoWeight if that
// isn't possible. With cost 120, length 120 and along 48, the part toward the start costs 48 and
// the other 72; a startPartFactor of 3 raises only the first, to 144.
std::uint32_t seedEdgeWeight(RouteSearcher& searcher, const SeedCandidate& candidate, bool startSide,
                             bool towardStart) {
    const GraphElement& e = candidate.element;
    // A closed element gives no seed edge; a point element no share.
    if (e.closed || e.cost == kNoWeight) return kNoWeight;
    const std::int64_t length = e.length();
    const std::int64_t part = towardStart ? candidate.along : length - candidate.along;
    const std::int64_t factor = towardStart ? candidate.startPartFactor : candidate.endPartFactor;
    const std::int64_t share = length > 0 ? factor * static_cast<std::int64_t>(e.cost) * part / length : 0;
    // A huge share stops one below kNoWeight, so that an expensive edge isn't taken for a closed
    // one.
    std::uint32_t weight = share < 0            ? 0u
                           : share >= kNoWeight ? kNoWeight - 1
                                                : static_cast<std::uint32_t>(share);
    WeightAdjuster* adjuster =
        searcher.activeStrategy != nullptr ? searcher.activeStrategy->weightAdjuster() : nullptr;
    if (adjuster != nullptr) {
        // The direction is that of travel on the element: leaving a start position toward the
        // element's start goes against it (1), while reaching a target from the element's start
        // goes along it (0).
        weight = adjuster->adjustWeight(e.index, startSide == towardStart ? 1 : 0, weight, 0, 0, 0);
        if (weight == kNoWeight) return kNoWeight;
        if (startSide) {
            // Added in 64 bits, as a start cost of kNoWeight would otherwise wrap to a small
            // weight; here it closes the edge.
            const std::uint64_t total =
                std::uint64_t{weight} + adjuster->startCost(e.index, towardStart ? 1 : 0);
            weight = total >= kNoWeight ? kNoWeight : static_cast<std::uint32_t>(total);
        }
    }
    return weight;
}

// Writes two edges per candidate, toward the element's start and then its end, and returns the
// number of the first. Unusable edges are written as well, because dropping one would shift the
// numbers resolveSeeds decodes. If no edge at all has both a weight and a permission, out is left
// empty.
std::uint32_t buildSeedEdges(RouteSearcher& searcher, const std::vector<SeedCandidate>& candidates,
                             bool startSide, std::vector<SearchEdge>& out) {
    out.clear();
    const std::uint32_t first = searcher.activeStrategy->seedNodeAdder().edgeCount();
    const bool zoneSwitch = searcher.graph->zoneSwitch();
    std::uint32_t c = first;
    bool usable = false;
    for (const SeedCandidate& candidate : candidates) {
        const GraphElement& e = candidate.element;
        const std::uint32_t common =
            SearchEdge::kValid |
            (zoneSwitch && (e.attribute & GraphElement::kZoneAttribute) != 0 ? SearchEdge::kZone : 0u);
        SearchEdge toStart;
        toStart.element = c;
        toStart.cost = seedEdgeWeight(searcher, candidate, startSide, true);
        toStart.lengthWord = candidate.along & SearchEdge::kLengthMask;
        toStart.targetWord = common | (searcher.graph->startNode(e) & SearchEdge::kTargetMask);
        toStart.arrivalClass = e.startClass;
        SearchEdge toEnd;
        toEnd.element = c + 1;
        toEnd.cost = seedEdgeWeight(searcher, candidate, startSide, false);
        toEnd.lengthWord = (e.length() - std::min(candidate.along, e.length())) & SearchEdge::kLengthMask;
        toEnd.targetWord = common | (e.endNode & SearchEdge::kTargetMask);
        toEnd.arrivalClass = e.endClass;
        // Start edges are travelled away from the seed node, so going to the element's start needs
        // the against permission. Target edges are listed from the seed node too but travelled
        // into it, so the permissions swap and the flag is kAgainst.
        if (startSide) {
            if (e.allowsAgainst()) toStart.targetWord |= SearchEdge::kAlong;
            if (e.allowsAlong()) toEnd.targetWord |= SearchEdge::kAlong;
        } else {
            if (e.allowsAlong()) toStart.targetWord |= SearchEdge::kAgainst;
            if (e.allowsAgainst()) toEnd.targetWord |= SearchEdge::kAgainst;
        }
        for (const SearchEdge* edge : {&toStart, &toEnd}) {
            if (edge->cost != kNoWeight && (edge->along() || edge->against())) usable = true;
        }
        out.push_back(toStart);
        out.push_back(toEnd);
        c += 2;
    }
    if (!usable) out.clear();
    return first;
}

std::uint32_t routeBetweenPositions(RouteSearcher& searcher, const std::vector<SeedCandidate>& starts,
                                    const std::vector<SeedCandidate>& targets, PositionRoute& result) {
    searcher.startCandidates = starts;
    searcher.targetCandidates = targets;
    return routeBetweenCandidates(searcher, result);
}

// Leaves the best weight in result, kNoWeight for no route. The runner is reset before the seed
// nodes are added, and both must exist before it runs.
std::uint32_t routeBetweenCandidates(RouteSearcher& searcher, PositionRoute& result) {
    SearchStrategy& strategy = *searcher.activeStrategy;
    SearchRunner& runner = strategy.runner();
    runner.reset();
    result.weight = kNoWeight;
    const std::uint32_t start =
        strategy.seedNodeAdder().addSeedNode(searcher.startCandidates, true, searcher.startSeedEdgeBase);
    if (start == kNoWeight) return kNoWeight;
    const std::uint32_t target =
        strategy.seedNodeAdder().addSeedNode(searcher.targetCandidates, false, searcher.targetSeedEdgeBase);
    if (target == kNoWeight) return kNoWeight;
    result.startNode.id = start;
    result.targetNode.id = target;
    result.weight = runner.run(start, target);

    // Seed edges lead only to the ends of an element, so the search can't find the way between two
    // points on the same one. Each such pair is tried here: with cost and length 120, going from
    // 48 to 108 costs 60. On a tie the earlier result stays.
    for (const SeedCandidate& s : searcher.startCandidates) {
        for (const SeedCandidate& t : searcher.targetCandidates) {
            if (s.element.index != t.element.index) continue;
            const GraphElement& e = s.element;
            const std::uint32_t a = s.along;
            const std::uint32_t b = t.along;
            if (!(a <= b ? e.allowsAlong() : e.allowsAgainst())) continue;
            if (e.closed || e.length() == 0) continue;
            const std::uint64_t w = std::uint64_t{e.cost} * (a <= b ? b - a : a - b) / e.length();
            if (w < result.weight) {
                result.weight = static_cast<std::uint32_t>(w);
                result.startCandidate = s;
                result.targetCandidate = t;
                // These ids mark a direct route, for which pathBetweenPositions and resolveSeeds
                // do nothing further.
                result.startNode.id = kNoWeight;
                result.targetNode.id = kNoWeight;
            }
        }
    }
    return result.weight;
}

// Replaces the seed node ids in result by the road nodes where the path enters and leaves the
// network, and strips the two seed edges from the path. A path of exactly two items therefore
// becomes empty.
void resolveSeeds(RouteSearcher& searcher, PositionRoute& result, std::vector<PathItem>& path) {
    if (result.weight == kNoWeight || result.targetNode.id == kNoWeight || path.size() < 2) return;
    RoadGraphSource& graph = *searcher.graph;
    const auto resolve = [&](const PathItem& item, std::uint32_t base,
                             const std::vector<SeedCandidate>& candidates, SeedCandidate& candidate,
                             GraphNode& node) {
        // Unsigned, so it wraps for an element below base; the check two lines down rejects that
        // before k is used. With base 1000, element 1003 gives k = 1 and an odd difference, which
        // means the end node of candidate 1.
        const std::uint32_t difference = item.element - base;
        const std::uint32_t k = difference / 2;
        if (item.element < base || k >= candidates.size()) return;
        candidate = candidates[k];
        const std::uint32_t id =
            (difference & 1) != 0 ? candidate.element.endNode : graph.startNode(candidate.element);
        graph.readNode(id, node);
    };
    resolve(path.front(), searcher.startSeedEdgeBase, searcher.startCandidates, result.startCandidate,
            result.startNode);
    resolve(path.back(), searcher.targetSeedEdgeBase, searcher.targetCandidates, result.targetCandidate,
            result.targetNode);
    path.erase(path.begin());
    path.pop_back();
}

// Returns 0 both without a route and for a direct one; result.weight tells them apart. The call
// overwrites targetNode.id, which it needs as the seed node's id, so the route must be computed
// again before another call with the same result.
std::uint32_t pathBetweenPositions(RouteSearcher& searcher, PositionRoute& result,
                                   std::vector<PathItem>& path) {
    path.clear();
    if (result.weight == kNoWeight || result.targetNode.id == kNoWeight) return 0;
    searcher.activeStrategy->runner().path(path, result.targetNode.id, -1);
    resolveSeeds(searcher, result, path);
    return static_cast<std::uint32_t>(path.size());
}

// When the runner finds nothing, as plain runners always report, resolveSeeds is skipped.
std::uint32_t nextAlternativeBetweenPositions(RouteSearcher& searcher, PositionRoute& result,
                                              std::vector<PathItem>& path, os::ProgressBase* progress) {
    const std::uint32_t found = searcher.activeStrategy->runner().nextAlternative(result, path, progress);
    if (found != 0) resolveSeeds(searcher, result, path);
    return found;
}

std::uint32_t selectAlternativeByReference(RouteSearcher& searcher, PositionRoute& result,
                                           const std::vector<PathItem>& reference,
                                           std::vector<PathItem>& path, os::ProgressBase* progress) {
    const std::uint32_t found =
        searcher.activeStrategy->runner().selectByReference(result, reference, path, progress);
    if (found != 0) resolveSeeds(searcher, result, path);
    return found;
}

// The pointer is kept, not owned, so the source must outlive its use. Null turns the closure check
// in projectOnElement off; candidates projected earlier aren't checked again.
void setClosureSource(RouteSearcher& searcher, ClosureSource* source) {
    searcher.closureSource = source;
    if (searcher.secondStrategy != nullptr) searcher.secondStrategy->setClosureSource(source);
}

// Reaches only the strategy active at this moment; nothing is remembered for one activated later.
void setRunnerEndEdge(RouteSearcher& searcher, std::uint32_t direction, std::int32_t edge) {
    searcher.activeStrategy->runner().setEndEdge(direction, edge);
}

}  // namespace routing

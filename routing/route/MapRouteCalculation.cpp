/*
 * Ties both ends of a leg to elements of one road graph, searches between them and hands the found
 * paths to the RouteMaker. The searcher, its graph source and the jam modifier are locals of
 * buildRoute, so no search state passes from one call to the next. For either end a costlier way
 * of tying is tried only while its candidate list is still empty. The options go into the section
 * before the graph is read, and the main search comes before a reference or alternatives, which
 * start from its result. Cancellation is looked at between stages and gives null, even when a main
 * route has already been made.
 */
#include "routing/route/MapRouteCalculation.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/geometry/FixedTrig.h"
#include "base/threads/Progress.h"
#include "guidance/route/Route.h"
#include "guidance/route/StraightRoute.h"
#include "map/sections/RoadGraphSection.h"
#include "routing/route/RouteList.h"
#include "routing/search/JamCostModifier.h"
#include "routing/search/MapGraphSource.h"
#include "routing/search/RouteSearcher.h"

namespace routing {

namespace {

// These values index the searcher's strategies table. The slot for alternatives may be empty, so
// buildRoute checks it before choosing it.
constexpr std::int32_t kAlternativesStrategy = 0;
constexpr std::int32_t kJamAwareStrategy = 2;
// The plain full search: adjacency mode 0, which needs no road stored from
// both of its ends.
constexpr std::int32_t kPlainStrategy = 3;

// A null progress counts as never cancelled, so callers need no check of their own.
bool cancelled(os::ProgressBase* progress) { return progress != nullptr && progress->isCancelled(); }

void report(os::ProgressBase* progress, std::int32_t percent) {
    if (progress != nullptr) progress->setValue(percent);
}

// Null stays null, so the result can be passed on unchecked.
os::ProgressBase* subRange(os::ProgressBase* progress, std::int32_t from, std::int32_t to) {
    return progress != nullptr ? progress->subRange(from, to, 0, 100) : nullptr;
}

// Copies the visited elements into a vector, so that they can be looped over after the visit. The
// vector is held by reference and must outlive the collector.
class ElementCollector final : public ElementVisitor {
public:
    explicit ElementCollector(std::vector<GraphElement>& out) : out_(out) {}
    void count(std::uint32_t) override {}
    void visit(const GraphElement& element) override { out_.push_back(element); }

private:
    std::vector<GraphElement>& out_;
};

// A directed reference: the element id times 2, plus 1 against its stored
// direction.
PathItem decodeReference(std::int32_t reference) {
    // Going through unsigned makes the shift bring in a zero at the top. Reference 12 gives
    // element 6 along its direction, 13 gives element 6 against it.
    const auto value = static_cast<std::uint32_t>(reference);
    return PathItem{static_cast<std::uint8_t>((value & 1) == 0 ? 1 : 0), value >> 1};
}

}  // namespace

MapRouteCalculation::MapRouteCalculation(map::RoadGraphSection& section, const RoutingGraphParams& params,
                                         RoadElementsNear& near, RouteMaker& maker)
    : section_(section), params_(params), near_(near), maker_(maker) {}

void MapRouteCalculation::addNodeCandidates(RouteSearcher& searcher, std::uint32_t node, bool leaving,
                                            std::vector<SeedCandidate>& out) {
    RoadGraphSource& graph = *searcher.graph;
    // An index past the graph adds no candidate, and buildRoute then goes on to its other ways of
    // tying that end.
    if (node >= graph.nodeCount()) return;
    GraphNode record;
    graph.readNode(node, record);
    std::vector<GraphElement> starting;
    ElementCollector collector(starting);
    graph.forEachElement(record, collector);
    std::vector<GraphElement> ending;
    graph.incomingElements(record, ending);
    const os::Point position = graph.nodePosition(node);
    // Leaving the node means along an element that starts there or against
    // one that ends there; entering it, the other way round.
    const auto add = [&](const GraphElement& e, bool along) {
        // When leaving, an element that ends at the node is tried with along false, so a one-way
        // road leading into the node is dropped here.
        if (!(along ? e.allowsAlong() : e.allowsAgainst())) return;
        SeedCandidate candidate;
        os::Rect bounds;
        if (projectOnElement(searcher, e.index, position, nullptr, candidate, bounds))
            out.push_back(candidate);
    };
    for (const GraphElement& e : starting) add(e, leaving);
    for (const GraphElement& e : ending) add(e, !leaving);
}

// Widens the circle until an element can be projected, then keeps the one with the smallest
// offRoad. On false, out is left as it was.
bool MapRouteCalculation::findNearestElement(RouteSearcher& searcher, const os::Point& position,
                                             SeedCandidate& out) {
    std::vector<std::uint32_t> elements;
    // The radii run 1000, 2000, 4000, 8000, 16000, 32000 and 50000. The cap turns the last
    // doubling, 64000, into exactly kLastRadius, which ends the loop below.
    for (float radius = kFirstRadius;; radius = std::min(radius * 2, kLastRadius)) {
        elements.clear();
        near_.elementsNear(position, radius, elements);
        // Sorting lets unique drop repeated ids, so no element is projected twice. It also settles
        // ties: with the strict comparison below, the lowest id wins whatever order the elements
        // were reported in.
        std::sort(elements.begin(), elements.end());
        elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
        bool found = false;
        for (const std::uint32_t element : elements) {
            SeedCandidate candidate;
            os::Rect bounds;
            if (!projectOnElement(searcher, element, position, nullptr, candidate, bounds)) continue;
            if (!found || candidate.offRoad < out.offRoad) out = candidate;
            found = true;
        }
        if (found) return true;
        if (radius >= kLastRadius) return false;
    }
}

// given, jams and progress may each be null: default options are used, no jam weighs on the
// search, and nothing is reported or cancelled. A negative index in a plan point means it names no
// node.
std::unique_ptr<app::RouteObject> MapRouteCalculation::buildRoute(const app::RoutePlanPoint& from,
                                                                  const app::RoutePlanPoint& to,
                                                                  const app::RouteOptions* given,
                                                                  app::JamSource* jams,
                                                                  os::ProgressBase* progress) {
    // Options of vehicle class 7 are replaced by the defaults as they stand,
    // as route building has always done.
    const app::RouteOptions options =
        given != nullptr && given->vehicleClass != 7 ? *given : app::RouteOptions();
    section_.apply(&options);
    MapGraphSource source(section_);
    source.setRoutingParams(params_);
    RouteSearcher searcher(&params_, &source);
    searcher.jamSource = jams;
    // The request's jams weigh every element the search reaches and keep
    // the route's ends off the elements they close.
    std::optional<JamCostModifier> modifier;
    if (jams != nullptr) {
        modifier.emplace(*jams, options.optimization);
        // Has to come before the first projection below, or an end could be tied before the
        // closures are known.
        setClosureSource(searcher, &*modifier);
    }
    WeightAdjuster* adjuster = modifier ? &*modifier : nullptr;

    std::vector<SeedCandidate> starts;
    std::vector<SeedCandidate> targets;
    if (from.index >= 0) addNodeCandidates(searcher, static_cast<std::uint32_t>(from.index), true, starts);
    if (to.index >= 0) addNodeCandidates(searcher, static_cast<std::uint32_t>(to.index), false, targets);
    report(progress, kStartTied);
    if (cancelled(progress)) return nullptr;

    // Without a usable node, the first road reference that can be projected becomes the only
    // start, and later references are not tried.
    if (starts.empty()) {
        for (const std::int32_t reference : from.elementIds) {
            const PathItem road = decodeReference(reference);
            SeedCandidate candidate;
            os::Rect bounds;
            if (!projectOnElement(searcher, road.element, from.position(), nullptr, candidate, bounds))
                continue;
            // Turning round on the road the vehicle is on costs dearly: the
            // part toward the start node of a forward reference, toward the
            // end node of a backward one.
            if (road.along != 0) {
                candidate.startPartFactor = kAgainstCurrentRoad;
            } else {
                candidate.endPartFactor = kAgainstCurrentRoad;
            }
            starts.push_back(candidate);
            break;
        }
    }
    // This start gets no turning penalty, since no current road is known for it.
    if (starts.empty()) {
        SeedCandidate candidate;
        if (findNearestElement(searcher, from.position(), candidate)) starts.push_back(candidate);
    }
    report(progress, kStartFound);
    if (cancelled(progress)) return nullptr;

    if (targets.empty()) {
        if (to.candidates.isEmpty()) {
            SeedCandidate candidate;
            if (findNearestElement(searcher, to.position(), candidate)) targets.push_back(candidate);
        } else {
            // The cosine is in units of 0x8000 and shrinks x differences at the start's y: with a
            // cosine of 0x4000, a difference of 1000 counts as 500.
            const std::int64_t cosine = os::fixedCos(from.y);
            for (const os::Point& position : to.candidates) {
                SeedCandidate candidate;
                if (!findNearestElement(searcher, position, candidate)) continue;
                // The comparison needs a start to measure from, and front() on an empty list is
                // undefined.
                if (!starts.empty()) {
                    // Points a world apart square beyond 64 bits.
                    const double dx =
                        static_cast<double>((std::int64_t{position.x} - from.x) * cosine / 0x8000);
                    const auto dy = static_cast<double>(std::int64_t{position.y} - from.y);
                    const auto snaps =
                        static_cast<double>(std::int64_t{candidate.offRoad} + starts.front().offRoad);
                    // Comparing squares saves the root. With dx 30, dy 40 and snaps of 25 and 30,
                    // 2500 is less than 3025, so the straight route is returned at once and no
                    // search is run.
                    if (dx * dx + dy * dy < snaps * snaps)
                        return std::make_unique<guidance::StraightRoute>(from, to);
                }
                targets.push_back(candidate);
            }
        }
    }
    if (starts.empty() || targets.empty()) return nullptr;
    report(progress, kSearchStart);
    if (cancelled(progress)) return nullptr;

    // A negative count is taken as none, which also keeps the loop over alternatives from running.
    const std::int32_t alternatives = std::max(options.extra, 0);
    const bool byReference = !options.valueList.empty();
    std::int32_t strategy = kPlainStrategy;
    // Alternatives or a reference take precedence over the jam-aware strategy. Jams still count
    // then, because the adjuster is passed to whichever strategy is selected.
    if ((alternatives > 0 || byReference) && searcher.strategies[kAlternativesStrategy] != nullptr) {
        strategy = kAlternativesStrategy;
    } else if (jams != nullptr && params_.jams) {
        strategy = kJamAwareStrategy;
    }
    // If the chosen strategy cannot be selected, the plain one stands in for it before the
    // calculation gives up.
    if (!searcher.selectStrategy(strategy, adjuster, to.position()) &&
        !searcher.selectStrategy(kPlainStrategy, adjuster, to.position())) {
        return nullptr;
    }
    // Only the alternatives runner reports how its search goes.
    searcher.activeStrategy->runner().setProgress(subRange(progress, kSearchStart, kSearchEnd));
    PositionRoute route;
    const std::uint32_t weight = routeBetweenPositions(searcher, starts, targets, route);
    // The runner lets go of this range once the search is over, since the later steps are given
    // ranges of their own.
    searcher.activeStrategy->runner().setProgress(nullptr);
    if (weight == kNoWeight) return nullptr;
    std::vector<PathItem> path;
    pathBetweenPositions(searcher, route, path);
    report(progress, kSearchEnd);
    if (cancelled(progress)) return nullptr;

    if (byReference) {
        std::vector<PathItem> reference;
        for (const std::int32_t id : options.valueList) reference.push_back(decodeReference(id));
        // Works on a copy, so that route keeps the main search's ends if the reference cannot be
        // followed.
        PositionRoute followed = route;
        std::vector<PathItem> selected;
        os::ProgressBase* part = subRange(progress, kSearchEnd, kDone);
        // A followed reference is returned alone, even when alternatives were asked for as well.
        if (selectAlternativeByReference(searcher, followed, reference, selected, part) != 0) {
            std::unique_ptr<guidance::Route> made = maker_.makeRoute(options, followed, selected);
            if (made != nullptr) {
                report(progress, kDone);
                return made;
            }
        }
        // A reference that cannot be followed gives the route as if none
        // had been asked for.
    }

    std::unique_ptr<guidance::Route> main = maker_.makeRoute(options, route, path);
    if (main == nullptr) return nullptr;
    if (alternatives == 0) {
        report(progress, kDone);
        return main;
    }
    auto list = std::make_unique<RouteList>(std::move(main));
    os::ProgressBase* rest = subRange(progress, kSearchEnd, kDone);
    for (std::int32_t i = 0; i < alternatives; ++i) {
        if (cancelled(progress)) return nullptr;
        // The slices meet without gaps: three alternatives get 0 to 33, 33 to 66 and 66 to 100.
        os::ProgressBase* step =
            rest != nullptr ? rest->subRange(100 * i / alternatives, 100 * (i + 1) / alternatives, 0, 100)
                            : nullptr;
        // Starts again from the main route's ends, untouched by the alternative before.
        PositionRoute next = route;
        std::vector<PathItem> found;
        // A failed attempt is skipped and the next one still runs, so the list may hold fewer
        // alternatives than asked for, or just the main route.
        if (nextAlternativeBetweenPositions(searcher, next, found, step) == 0) continue;
        std::unique_ptr<guidance::Route> made = maker_.makeRoute(options, next, found);
        if (made != nullptr) list->append(std::move(made));
    }
    report(progress, kDone);
    return list;
}

}  // namespace routing

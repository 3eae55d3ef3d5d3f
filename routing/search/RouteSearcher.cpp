/*
 * Builds the table of search strategies once and switches the active one between requests. Each
 * strategy's members are built in declaration order, so search, adder and runner can refer to a
 * graph that already exists. The table holds one reference to each strategy and the active pointer
 * another; selectStrategy moves that second one, and the destructor gives both back. With a jam
 * source and the jams parameter on, index 2 gets a newly made strategy that stays outside the
 * table.
 */
#include "routing/search/RouteSearcher.h"

#include <new>

#include "app/route/JamSource.h"
#include "routing/graph/JamList.h"

namespace routing {

namespace {

constexpr std::uint32_t kStrategyThreeFlags = 1;
constexpr std::uint32_t kStrategyFourFlags = 1;

// A strategy that cannot be made leaves its slot empty; the searcher goes on
// with the others.
template <class Make>
SearchStrategy* tryMake(Make make) {
    // Only std::bad_alloc is turned into null; other exceptions pass to the caller.
    try {
        return make();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

std::uint32_t fullSearchMode(const RoutingGraphParams* params) {
    return params != nullptr && params->restrictedRoads ? 4u : 2u;
}

StraightLineStrategy::StraightLineStrategy(RouteSearcher& searcher, RoadGraphSource& graph)
    : graph_(graph), search_(graph_), adder_(searcher, graph_), runner_(search_) {
    search_.setFlags(kFlags);
    // Installed even with no adjuster, so weightAdjuster has a potential to point at before the
    // first selection.
    potential_.emplace(&graph_, nullptr, os::Point{0, 0});
    search_.setWeightAdjuster(&*potential_);
}

StraightLineStrategy::~StraightLineStrategy() = default;

void StraightLineStrategy::setWeightAdjuster(WeightAdjuster* adjuster, const os::Point& extra) {
    // emplace destroys the old potential, so the search must let go of its pointer first.
    search_.setWeightAdjuster(nullptr);
    potential_.emplace(&graph_, adjuster, extra);
    search_.setWeightAdjuster(&*potential_);
}

FullSearchStrategy::FullSearchStrategy(RouteSearcher& searcher, RoadGraphSource& graph, std::uint32_t flags,
                                       std::uint32_t switchMode)
    : graph_(graph), search_(graph_), adder_(searcher, graph_), runner_(search_) {
    search_.setFlags(flags);
    if (switchMode != 0) {
        switch_ = new HierarchySwitch(search_);
        switch_->setThreshold(HierarchySwitch::kStrategyThreshold);
        switch_->setMode(switchMode);
        search_.setSettleObserver(switch_);
    }
}

FullSearchStrategy::~FullSearchStrategy() {
    // Detached first so that the search, which is destroyed after this body, holds no pointer to a
    // deleted switch.
    search_.setSettleObserver(nullptr);
    if (switch_ != nullptr && switch_->release()) delete switch_;
}

AlternativesStrategy::AlternativesStrategy(RouteSearcher& searcher, RoadGraphSource& graph)
    : graph_(graph), view_(graph_), search_(view_), adder_(searcher, view_), runner_(search_) {}

AlternativesStrategy::~AlternativesStrategy() = default;

// A jam source that is not itself a jam store still counts as jams for the runner, with jams then
// null.
JamAwareStrategy::JamAwareStrategy(RouteSearcher& searcher, RoadGraphSource& graph, std::uint32_t flags,
                                   JamStoreView* jams, StaticJamFilter* filter)
    : graph_(graph),
      search_(graph_),
      adder_(searcher, graph_),
      runner_(search_, graph, searcher.jamSource != nullptr || jams != nullptr, jams, filter) {
    search_.setFlags(flags);
}

JamAwareStrategy::~JamAwareStrategy() = default;

RouteSearcher::RouteSearcher(const RoutingGraphParams* graphParams, RoadGraphSource* routingGraph)
    : params(graphParams), graph(routingGraph), owning_(true) {
    // Without a graph the slots stay empty, so selectStrategy succeeds only for -1.
    if (graph == nullptr) return;
    const std::uint32_t mode = fullSearchMode(params);
    strategies[0] = tryMake([&] { return new AlternativesStrategy(*this, *graph); });
    strategies[1] = tryMake([&] { return new StraightLineStrategy(*this, *graph); });
    strategies[2] = tryMake([&] { return new FullSearchStrategy(*this, *graph, mode); });
    strategies[3] = tryMake([&] { return new FullSearchStrategy(*this, *graph, kStrategyThreeFlags); });
    strategies[4] = tryMake([&] { return new FullSearchStrategy(*this, *graph, kStrategyFourFlags, mode); });
    secondStrategy = strategies[0];
}

RouteSearcher::~RouteSearcher() {
    if (!owning_) return;
    if (activeStrategy != nullptr) activeStrategy->release();
    for (SearchStrategy*& strategy : strategies) {
        if (strategy != nullptr) strategy->release();
        strategy = nullptr;
    }
}

SearchStrategy* RouteSearcher::makeJamAwareStrategy() {
    // The traffic part's jam source also answers as the jam store the path
    // search reads.
    auto* store = dynamic_cast<JamStoreView*>(jamSource);
    return tryMake(
        [&] { return new JamAwareStrategy(*this, *graph, fullSearchMode(params), store, staticJamFilter); });
}

bool RouteSearcher::selectStrategy(std::int32_t index, WeightAdjuster* adjuster, const os::Point& extra) {
    bool selected = true;
    SearchStrategy* next = nullptr;
    if (index == 2 && jamSource != nullptr && params != nullptr && params->jams && graph != nullptr) {
        // A new strategy already carries the reference the active pointer takes over, so no addRef
        // follows. If none can be made, the current strategy stays and slot 2 is not tried.
        next = makeJamAwareStrategy();
        selected = next != nullptr;
    } else if (index != -1) {
        // An index outside the table, or a slot left empty, keeps the
        // current strategy rather than leaving none.
        if (index >= 0 && static_cast<std::size_t>(index) < kStrategyCount) next = strategies[index];
        if (next != nullptr) {
            // Taken before the old strategy is released, so choosing the active one again goes
            // from 2 references to 3 and back to 2.
            next->addRef();
        } else {
            selected = false;
        }
    }
    if (next != nullptr) {
        if (activeStrategy != nullptr && owning_) activeStrategy->release();
        activeStrategy = next;
        owning_ = true;
    }
    // Runs for -1 and after a failed selection too, so the strategy that stayed gets the new
    // adjuster.
    if (activeStrategy != nullptr) activeStrategy->setWeightAdjuster(adjuster, extra);
    return selected;
}

}  // namespace routing

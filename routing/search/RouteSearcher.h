// The route searcher's strategies: each bundles a search graph over the
// routing graph, one search over it, the seed node adder and the runner
// that drives the search.  The searcher builds strategies 1 to 4 (and 0,
// the alternatives) once; a jam-aware strategy is built for each request
// that asks for strategy 2 while jams are on.
#pragma once

#include <cstdint>
#include <optional>

#include "base/geometry/Geometry.h"
#include "routing/search/AlternativesSearch.h"
#include "routing/search/BidirectionalSearch.h"
#include "routing/search/PathSearch.h"
#include "routing/search/SearchAids.h"
#include "routing/search/SearchGraph.h"
#include "routing/search/SearchGraphBuildView.h"
#include "routing/search/SearchRunner.h"
#include "routing/search/SeedNodes.h"

namespace routing {

// The flags word of strategy 2 and the jam-aware one, and the mode that
// strategy 4's hierarchy switch turns to: 4 with restricted roads, else 2.
std::uint32_t fullSearchMode(const RoutingGraphParams* params);

// Strategy 0: the via-node alternatives over the route-building view of a
// search graph.  It keeps the adjuster it is given only to answer
// weightAdjuster; the alternatives search weighs without it.
class AlternativesStrategy final : public SearchStrategy {
public:
    AlternativesStrategy(RouteSearcher& searcher, RoadGraphSource& graph);
    ~AlternativesStrategy() override;

    SeedNodeAdder& seedNodeAdder() override { return adder_; }
    SearchRunner& runner() override { return runner_; }
    WeightAdjuster* weightAdjuster() override { return adjuster_; }
    void setWeightAdjuster(WeightAdjuster* adjuster, const os::Point&) override { adjuster_ = adjuster; }
    void setClosureSource(ClosureSource* source) override { search_.adjacency().setClosureSource(source); }

    AlternativesSearch& search() { return search_; }

private:
    SearchGraph graph_;
    SearchGraphBuildView view_;
    AlternativesSearch search_;
    RouteBuildSeedNodeAdder adder_;
    AlternativesRunner runner_;
    WeightAdjuster* adjuster_ = nullptr;
};

// Strategy 1: the compact search in node mode, keyed by the straight-line
// distance to the target.
class StraightLineStrategy final : public SearchStrategy {
public:
    static constexpr std::uint32_t kFlags = 17;

    StraightLineStrategy(RouteSearcher& searcher, RoadGraphSource& graph);
    ~StraightLineStrategy() override;

    SeedNodeAdder& seedNodeAdder() override { return adder_; }
    SearchRunner& runner() override { return runner_; }
    WeightAdjuster* weightAdjuster() override { return &*potential_; }
    // Wraps the adjuster and the target position into the potential.
    void setWeightAdjuster(WeightAdjuster* adjuster, const os::Point& extra) override;

    CompactBidirectionalSearch& search() { return search_; }
    const StraightLinePotential& potential() const { return *potential_; }

private:
    SearchGraph graph_;
    CompactBidirectionalSearch search_;
    GraphSeedNodeAdder adder_;
    CompactSearchRunner runner_;
    std::optional<StraightLinePotential> potential_;
};

// Strategies 2, 3 and 4: the full search with a fixed flags word, and for
// strategy 4 a hierarchy switch that changes it while the search runs.
class FullSearchStrategy final : public SearchStrategy {
public:
    // switchMode 0: no hierarchy switch.
    FullSearchStrategy(RouteSearcher& searcher, RoadGraphSource& graph, std::uint32_t flags,
                       std::uint32_t switchMode = 0);
    ~FullSearchStrategy() override;

    SeedNodeAdder& seedNodeAdder() override { return adder_; }
    SearchRunner& runner() override { return runner_; }
    WeightAdjuster* weightAdjuster() override { return search_.weightAdjuster(); }
    void setWeightAdjuster(WeightAdjuster* adjuster, const os::Point&) override {
        search_.setWeightAdjuster(adjuster);
    }

    BidirectionalSearch& search() { return search_; }
    // Null without one.
    const HierarchySwitch* hierarchySwitch() const { return switch_; }

private:
    SearchGraph graph_;
    BidirectionalSearch search_;
    GraphSeedNodeAdder adder_;
    BidirectionalSearchRunner runner_;
    HierarchySwitch* switch_ = nullptr;
};

// The strategy that takes jams into account: the full search driven by the
// path search, which penalises the jams on each path it finds.
class JamAwareStrategy final : public SearchStrategy {
public:
    // jams: the jam store the path search reads (null: none), filter the
    // static jam filter (may be null).
    JamAwareStrategy(RouteSearcher& searcher, RoadGraphSource& graph, std::uint32_t flags, JamStoreView* jams,
                     StaticJamFilter* filter);
    ~JamAwareStrategy() override;

    SeedNodeAdder& seedNodeAdder() override { return adder_; }
    SearchRunner& runner() override { return runner_; }
    WeightAdjuster* weightAdjuster() override { return search_.weightAdjuster(); }
    void setWeightAdjuster(WeightAdjuster* adjuster, const os::Point&) override {
        search_.setWeightAdjuster(adjuster);
    }

    BidirectionalSearch& search() { return search_; }

private:
    SearchGraph graph_;
    BidirectionalSearch search_;
    GraphSeedNodeAdder adder_;
    PathSearchRunner runner_;
};

}  // namespace routing

// A strategy of the least kind for the tests of the route searcher: one
// full bidirectional search over the map's search graph with its runner,
// its seed node adder and an optional weight adjuster.
#pragma once

#include "routing/search/BidirectionalSearch.h"
#include "routing/search/SearchRunner.h"
#include "routing/search/SeedNodes.h"

namespace routing::testing {

class PlainStrategy final : public SearchStrategy {
public:
    PlainStrategy(RouteSearcher& searcher, SearchGraph& graph, std::uint32_t flags = 1)
        : search_(graph), runner_(search_), adder_(searcher, graph) {
        search_.setFlags(flags);
    }

    SeedNodeAdder& seedNodeAdder() override { return adder_; }
    SearchRunner& runner() override { return runner_; }
    WeightAdjuster* weightAdjuster() override { return adjuster_; }
    void setClosureSource(ClosureSource* source) override { closure_ = source; }

    void setWeightAdjuster(WeightAdjuster* adjuster, const os::Point&) override {
        setWeightAdjuster(adjuster);
    }
    void setWeightAdjuster(WeightAdjuster* adjuster) {
        adjuster_ = adjuster;
        search_.setWeightAdjuster(adjuster);
    }
    BidirectionalSearch& search() { return search_; }
    ClosureSource* closureSource() const { return closure_; }

private:
    BidirectionalSearch search_;
    BidirectionalSearchRunner runner_;
    GraphSeedNodeAdder adder_;
    WeightAdjuster* adjuster_ = nullptr;
    ClosureSource* closure_ = nullptr;
};

}  // namespace routing::testing

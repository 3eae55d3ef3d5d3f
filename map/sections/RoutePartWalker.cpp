#include "map/sections/RoutePartWalker.h"

#include "map/formats/decoding/DataLimits.h"
#include "map/sections/MapGraphSection.h"

namespace map {

RoutePartWalker::RoutePartWalker(MapGraphSection& section) : section_(section) {}

void RoutePartWalker::start(const std::vector<EdgeReference>& input) {
    input_ = &input;
    cursor_ = 0;
    work_.clear();
    splits_ = 0;
    if (!input.empty()) work_.push_back(input.front());
}

const EdgeReference& RoutePartWalker::next(bool fullExpansion) {
    // Each split of sound data yields two edges that are both shorter than
    // the composite, so one input element never needs more splits than the
    // graph has edges; twice that leaves room and still ends.
    const std::uint64_t limit = std::uint64_t{section_.edgeCount()} * 2 + 2;
    EdgeReference first;
    EdgeReference second;
    while (section_.splitCompositeEdge(work_.back(), first, second)) {
        if (++splits_ > limit) throwMapFormat();
        work_.back() = second;
        work_.push_back(first);
        if (!fullExpansion) break;
    }
    return work_.back();
}

void RoutePartWalker::advance() {
    work_.pop_back();
    if (work_.empty() && input_ && cursor_ + 1 < input_->size()) {
        ++cursor_;
        work_.push_back((*input_)[cursor_]);
        splits_ = 0;
    }
}

}  // namespace map

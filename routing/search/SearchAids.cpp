/*
 * Implements the straight-line potential: start costs pass through to the inner adjuster, and heap
 * keys grow by the distance left to the target.
 */
#include "routing/search/SearchAids.h"

#include "base/geometry/FixedTrig.h"
#include "base/system/Geo.h"
#include "routing/search/SearchGraph.h"

namespace routing {

StraightLinePotential::StraightLinePotential(SearchGraph* graph, WeightAdjuster* inner,
                                             const os::Point& target)
    : graph_(graph), inner_(inner), target_(target), cosine_(os::fixedCos(target.y)) {}

std::uint32_t StraightLinePotential::startCost(std::uint32_t element, std::uint32_t towardStart) {
    return inner_ != nullptr ? inner_->startCost(element, towardStart) : towardStart;
}

// The distance is rounded to the nearest whole number: key 100 and 12.6 give 113. Adding in 64
// bits keeps a large key from wrapping round to a small one; the sum is capped at kNoWeight.
std::uint32_t StraightLinePotential::adjustKey(std::uint32_t node, std::uint32_t, std::uint32_t key) {
    if (graph_ == nullptr) return key;
    const float d = os::geo::distanceWithCos(graph_->nodePosition(node), target_, cosine_);
    const std::uint64_t keyed = std::uint64_t{key} + static_cast<std::uint32_t>(d + 0.5f);
    return keyed >= kNoWeight ? kNoWeight : static_cast<std::uint32_t>(keyed);
}

}  // namespace routing

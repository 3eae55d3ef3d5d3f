#include "routing/search/JamCostModifier.h"

#include <algorithm>
#include <limits>

#include "app/route/JamSource.h"
#include "base/system/IntMath.h"
#include "routing/search/SearchGraph.h"

namespace routing {

namespace {

// The dearest cost that is not "closed".
constexpr std::int32_t kDearest = std::numeric_limits<std::int32_t>::max();

}  // namespace

JamCostModifier::JamCostModifier(app::JamSource& source, std::int32_t mode, std::int32_t limit)
    : source_(source), mode_(mode), limit_(limit) {}

std::int32_t JamCostModifier::cost(std::uint32_t element, std::uint32_t direction, std::int32_t baseCost) {
    std::int32_t a = 1;
    std::int32_t b = 1;
    const std::int32_t status = source_.status(element * 2 + (direction & 1), a, b);
    if (status == app::JamSource::kNoInfo) return baseCost;
    if (status == app::JamSource::kClosed) return -1;
    // A ratio that is not positive tells nothing to scale by.
    if (b > limit_ || a <= 0 || b <= 0 || mode_ == kShortestMode) return baseCost;
    // In 64 bits, so that a large cost under a steep ratio saturates
    // instead of wrapping into a cheap one.
    const std::int64_t scaled = os::muldiv64(baseCost, a, b);
    return static_cast<std::int32_t>(std::min<std::int64_t>(scaled, kDearest));
}

std::uint32_t JamCostModifier::adjustWeight(std::uint32_t edgeIndex, std::uint32_t direction,
                                            std::uint32_t cost, std::uint32_t, std::uint32_t, std::uint32_t) {
    if (cost == kNoWeight) return kNoWeight;
    const auto base = static_cast<std::int32_t>(std::min<std::uint32_t>(cost, kDearest));
    const std::int32_t adjusted = this->cost(edgeIndex, direction, base);
    return adjusted < 0 ? kNoWeight : static_cast<std::uint32_t>(adjusted);
}

std::int32_t JamCostModifier::closure(std::uint32_t element, std::uint32_t direction) {
    return cost(element, direction, 0) == -1 ? -1 : 0;
}

}  // namespace routing

// Element costs under the traffic part's jams: a closed element cannot be
// driven, a jammed one costs its base cost scaled by the jam's ratio.  The
// search takes it as a weight adjuster (and the path search asks it for the
// delays on a found path); projecting a position onto the roads and the
// alternatives search take it as the closure source.
#pragma once

#include <cstdint>
#include <limits>

#include "routing/search/SearchHooks.h"
#include "routing/search/SeedNodes.h"

namespace app {
class JamSource;
}

namespace routing {

class JamCostModifier final : public WeightAdjuster, public ClosureSource {
public:
    // A ratio whose denominator is above this is not used.
    static constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();
    // The request's optimisation: on the shortest route costs are lengths,
    // which no jam changes; the other optimisations price time.
    static constexpr std::int32_t kShortestMode = 1;

    // The source is not owned and outlives the modifier.
    explicit JamCostModifier(app::JamSource& source, std::int32_t mode = 0, std::int32_t limit = kNoLimit);

    // The cost of the element in the direction (0 along its stored
    // direction, 1 against) for the base cost; -1 when it is closed.
    std::int32_t cost(std::uint32_t element, std::uint32_t direction, std::int32_t baseCost);

    // WeightAdjuster
    std::uint32_t adjustWeight(std::uint32_t edgeIndex, std::uint32_t direction, std::uint32_t cost,
                               std::uint32_t, std::uint32_t, std::uint32_t) override;
    std::uint32_t startCost(std::uint32_t, std::uint32_t) override { return 0; }
    std::uint32_t extraCost(std::uint32_t, std::uint32_t) override { return 0; }

    // ClosureSource
    std::int32_t closure(std::uint32_t element, std::uint32_t direction) override;

private:
    app::JamSource& source_;
    std::int32_t mode_;
    std::int32_t limit_;
};

}  // namespace routing

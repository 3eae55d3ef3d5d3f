#include "settings/MapViewFacts.h"

#include <atomic>

namespace settings {

namespace {

// Constant-initialised, so the settings object may ask during static
// initialisation of other translation units.
std::atomic<ProjectionMode> gMode{ProjectionMode::Standard};

constexpr std::uint32_t kLastFarFreeLevelMercator = 13;
constexpr std::uint32_t kLastFarFreeLevelStandard = 18;
constexpr std::uint32_t kMaxScaleLevelMercator = 21;
constexpr std::uint32_t kMaxScaleLevelStandard = 28;

}  // namespace

void setProjectionMode(ProjectionMode mode) { gMode.store(mode, std::memory_order_relaxed); }

ProjectionMode projectionMode() { return gMode.load(std::memory_order_relaxed); }

bool isFarLevel(std::uint32_t level) {
    return level > (projectionMode() == ProjectionMode::Mercator ? kLastFarFreeLevelMercator
                                                                 : kLastFarFreeLevelStandard);
}

std::uint32_t maxScaleLevel() {
    return projectionMode() == ProjectionMode::Mercator ? kMaxScaleLevelMercator : kMaxScaleLevelStandard;
}

}  // namespace settings

/*
 * Holds one process-wide projection mode that both level queries read afresh on each call, so a
 * mode change shows in the next answer.
 */
#include "settings/MapViewFacts.h"

#include <atomic>

#include "settings/Settings.h"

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

// Relaxed order keeps the mode itself atomic but orders no other memory around it.
void setProjectionMode(ProjectionMode mode) { gMode.store(mode, std::memory_order_relaxed); }

ProjectionMode projectionMode() { return gMode.load(std::memory_order_relaxed); }

// The limit itself is not far: in Mercator mode 13 gives false and 14 true.
bool isFarLevel(std::uint32_t level) {
    return level > (projectionMode() == ProjectionMode::Mercator ? kLastFarFreeLevelMercator
                                                                 : kLastFarFreeLevelStandard);
}

std::uint32_t maxScaleLevel() {
    return projectionMode() == ProjectionMode::Mercator ? kMaxScaleLevelMercator : kMaxScaleLevelStandard;
}

void storeMapCenter(Settings& settings, std::int32_t x, std::int32_t y) {
    // For example, -3 becomes 0xFFFFFFFD, doubles to 0xFFFFFFFA and is stored as -6.
    settings.MapXc.set(static_cast<std::int32_t>(static_cast<std::uint32_t>(x) * 2u));
    settings.MapYc.set(static_cast<std::int32_t>(static_cast<std::uint32_t>(y) * 2u));
}

}  // namespace settings

/*
 * Lets routes ask the program's traffic sources for jams through the jam source interface.
 * TrafficJamSource stands for all maps together and makes a TrafficMapJamSource for one map on
 * request; only that one answers for single road elements. Both share the helpers here for
 * classing a delay and reading the bounds. Whatever a traffic source reports is first brought into
 * the range of known jam classes.
 */
#include "routing/multimap/routes/TrafficJamSource.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "app/modules/TrafficSource.h"

namespace routing::multimap {

// The kinds of jams a route asks a map for are the purposes of the traffic
// sources' map sources.
static_assert(MultiMapJamSource::kForWeights == app::TrafficSource::kForWeights);
// forMap passes its kind on unconverted, so the values must agree; a change on one side stops the
// build.
static_assert(MultiMapJamSource::kForDrawing == app::TrafficSource::kForDrawing);
static_assert(MultiMapJamSource::kForTimes == app::TrafficSource::kForTimes);

namespace {

// A plain cast would turn costs above INT_MAX negative: 3000000000 becomes 2147483647 instead.
std::int32_t clampedCost(std::uint32_t cost) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(cost, INT_MAX));
}

// The speed ratio base / delayed sorted into a jam class by source; a
// delayed cost of 0 gives no ratio.
std::int32_t delayStatus(app::TrafficSource& source, std::uint32_t delayedCost, std::uint32_t baseCost) {
    if (delayedCost == 0) return app::JamSource::kNoInfo;
    std::int32_t jamClass = app::JamSource::kNoInfo;
    // A delayed cost of 200 against a base of 100 means half the usual speed.
    if (!source.speedClass(clampedCost(delayedCost), clampedCost(baseCost), jamClass))
        return app::JamSource::kNoInfo;
    return jamStatusOfTrafficClass(jamClass);
}

// Writes out only on success, so on false the caller's rectangle keeps its value.
bool nonEmptyBounds(app::TrafficSource& source, os::Rect& out) {
    os::Rect bounds;
    if (!source.bounds(bounds) || bounds.isEmpty()) return false;
    out = bounds;
    return true;
}

}  // namespace

// Accepts 0 up to kNoInfo, the upper end of the range; -1 or anything above becomes kNoInfo.
std::int32_t jamStatusOfTrafficClass(std::int32_t trafficClass) {
    return trafficClass >= 0 && trafficClass <= app::JamSource::kNoInfo ? trafficClass
                                                                        : app::JamSource::kNoInfo;
}

// --- TrafficMapJamSource ----------------------------------------------------------------

TrafficMapJamSource::TrafficMapJamSource(std::unique_ptr<app::TrafficSource> source)
    : source_(std::move(source)) {}

// Defined where app::TrafficSource is a complete type, which the unique_ptr needs to delete it.
TrafficMapJamSource::~TrafficMapJamSource() = default;

std::int32_t TrafficMapJamSource::status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) {
    // Set beforehand, so the numbers are defined even if jamLevel leaves them alone.
    a = 1;
    b = 1;
    const std::int32_t status = jamStatusOfTrafficClass(source_->jamLevel(ref, a, b));
    // A class with the numbers 3 and 0 keeps its status, but the caller gets 1 and 1.
    if (status == kNoInfo || a <= 0 || b <= 0) {
        // A ratio is only for a class, and never one that divides by 0.
        a = 1;
        b = 1;
    }
    return status;
}

bool TrafficMapJamSource::hasInfo(std::uint32_t ref) {
    std::int32_t a = 1;
    std::int32_t b = 1;
    return status(ref, a, b) != kNoInfo;
}

std::int32_t TrafficMapJamSource::statusForDelay(std::uint32_t delayedCost, std::uint32_t baseCost) {
    return delayStatus(*source_, delayedCost, baseCost);
}

void TrafficMapJamSource::attach(app::LocationIndex* index, const os::Rect& area) {
    source_->prepareRegion(index, area);
}

bool TrafficMapJamSource::coverage(os::Rect& out) { return nonEmptyBounds(*source_, out); }

std::uint32_t TrafficMapJamSource::stamp() { return static_cast<std::uint32_t>(source_->dataVersion()); }

bool TrafficMapJamSource::isActive(std::int32_t what) { return source_->hasData(what); }

// --- TrafficJamSource -------------------------------------------------------------------

std::unique_ptr<app::JamSource> TrafficJamSource::forMap(std::int32_t mapNumber, std::int32_t kind, float) {
    std::unique_ptr<app::TrafficSource> own = combined_.createMapSource(mapNumber, kind);
    // Null tells the caller that this map has no jams. It must not be wrapped, as the wrapper uses
    // its source without a check.
    if (own == nullptr) return nullptr;
    return std::make_unique<TrafficMapJamSource>(std::move(own));
}

// Single elements are a matter for the sources from forMap; here the answer is kNoInfo with the
// neutral ratio, without asking combined_.
std::int32_t TrafficJamSource::status(std::uint32_t, std::int32_t& a, std::int32_t& b) {
    a = 1;
    b = 1;
    return kNoInfo;
}

// Classing a delay needs two costs and no map, so the combined source can answer it directly.
std::int32_t TrafficJamSource::statusForDelay(std::uint32_t delayedCost, std::uint32_t baseCost) {
    return delayStatus(combined_, delayedCost, baseCost);
}

void TrafficJamSource::attach(app::LocationIndex* index, const os::Rect& area) {
    combined_.prepareRegion(index, area);
}

bool TrafficJamSource::coverage(os::Rect& out) { return nonEmptyBounds(combined_, out); }

std::uint32_t TrafficJamSource::stamp() { return static_cast<std::uint32_t>(combined_.dataVersion()); }

bool TrafficJamSource::isActive(std::int32_t what) { return combined_.hasData(what); }

}  // namespace routing::multimap

#include "app/diagnostics/DiagnosticCounters.h"

#include <limits>

#include "base/memory/Memory.h"

namespace app {

namespace {

constexpr std::string_view kCounterNames[DiagnosticCounters::kCount] = {
    "mapcovertime",
    "mapopeningtime",
    "maprenderingtime",
    "mapfastrenderingtime",
    "jamsrenderingtime",
    "trackrenderingtime",
    "waypointrenderingtime",
    "routesrenderingtime",
    "labelsiconsrenderingtime",
    "drawtexttime",
    "pointsrendered",
    "polylinesrendered",
    "polygonsrendered",
    "pointsinpolylinesrendered",
    "pointsinpolygonsrendered",
    "pointsinpgramsrendered",
    "labelsinpointsrendered",
    "labelsinpolylinesrendered",
    "labelsinpolygonsrendered",
    "maprenderings",
    "mapsincache",
    "fntime",
    "fn1st",
    "sfn1st",
    "fc1st",
    "fs1st",
    "fb1st",
    "fc1sh",
    "fs1sh",
    "fb1sh",
    "fnheap",
    "fn1sh",
    "sfn1sh",
    "indexchecktime",
    "indexingtime",
    "3drenderingtime",
    "3dbuildingstime",
    "3dbuildingsoutlinetime",
    "3drenderingtrianglescount",
    "3drenderinglinescount",
    "modelsloadingtime",
    "glrenderingtime",
    "modelsloaded",
    "modelsupdated",
    "modelscount",
    "texturesize",
    "texturepoolsize",
    "gldrawcalls",
    "labelprocessingtime",
    "poitime",
};

}  // namespace

void DiagnosticCounters::markHeap(Counter c) {
    const std::size_t used = os::Memory::usedBytes();
    constexpr std::size_t kMost = std::numeric_limits<std::int32_t>::max();
    values_[c] = static_cast<std::int32_t>(used < kMost ? used : kMost);
}

void DiagnosticCounters::resetAll() { values_ = startValues(); }

std::string_view DiagnosticCounters::name(Counter c) {
    return c < kCount ? kCounterNames[c] : std::string_view();
}

std::int32_t* DiagnosticCounters::find(std::string_view name) {
    for (std::uint32_t i = 0; i < kCount; ++i)
        if (kCounterNames[i] == name) return &values_[i];
    return nullptr;
}

}  // namespace app

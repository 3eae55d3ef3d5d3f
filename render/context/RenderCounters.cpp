#include "render/context/RenderCounters.h"

namespace render {

namespace {

constexpr std::string_view kNames[RenderCounters::kNamedCount] = {
    "pointsrendered",
    "polylinesrendered",
    "polygonsrendered",
    "pointsinpolylinesrendered",
    "pointsinpolygonsrendered",
    "pointsinpgramsrendered",
    "labelsinpointsrendered",
    "labelsinpolylinesrendered",
    "labelsinpolygonsrendered",
    "poitime",
    "labelsiconsrenderingtime",
    "labelprocessingtime",
    "3drenderingtrianglescount",
    "gldrawcalls",
    "3dbuildingsoutlinetime",
    "jamsrenderingtime",
    "routesrenderingtime",
    "trackrenderingtime",
};

}  // namespace

void RenderCounters::resetFrame() {
    for (std::uint32_t i = 0; i < kFrameCounters; ++i) at(static_cast<Counter>(i)) = 0;
}

std::string_view RenderCounters::name(Counter c) { return c < kNamedCount ? kNames[c] : std::string_view(); }

std::uint32_t* RenderCounters::find(std::string_view name) {
    for (std::uint32_t i = 0; i < kNamedCount; ++i)
        if (kNames[i] == name) return &at(static_cast<Counter>(i));
    return nullptr;
}

}  // namespace render

// The process-wide counters of the map frame that the diagnostic gauges read
// by name: what the frame drew, and how long some of its steps took.  All of
// them belong to the thread that draws the map.
#pragma once

#include <cstdint>
#include <string_view>

namespace render {

class RenderCounters {
public:
    enum Counter : std::uint32_t {
        // The nine the frame start sets to 0.
        kPointsRendered,
        kPolylinesRendered,
        kPolygonsRendered,
        kPointsInPolylinesRendered,
        kPointsInPolygonsRendered,
        kPointsInPgramsRendered,
        kLabelsInPointsRendered,
        kLabelsInPolylinesRendered,
        kLabelsInPolygonsRendered,
        // Milliseconds and 3D figures, each kept by its own step.
        kPoiTime,
        kLabelsIconsRenderingTime,
        kLabelProcessingTime,
        k3DRenderingTrianglesCount,
        kGLDrawCalls,
        k3DBuildingsOutlineTime,
        kJamsRenderingTime,
        kRoutesRenderingTime,
        kTrackRenderingTime,
        // No gauge shows these two: the segments of the 3D outline strips
        // drawn, and the milliseconds of the 3D building pass.
        kStripSegments,
        k3DBuildingsTime,
        kCount
    };
    static constexpr std::uint32_t kNamedCount = kTrackRenderingTime + 1;
    static constexpr std::uint32_t kFrameCounters = kLabelsInPolygonsRendered + 1;

    static std::uint32_t& at(Counter c) { return values_[c]; }
    static void add(Counter c, std::uint32_t n = 1) { values_[c] += n; }
    // The frame start: the nine drawing counters to 0.
    static void resetFrame();
    // The gauge's name of a counter ("polygonsrendered", ...); empty for
    // the counters no gauge shows.
    static std::string_view name(Counter c);
    // The counter of a gauge name; null for a name that is none.
    static std::uint32_t* find(std::string_view name);

private:
    static inline std::uint32_t values_[kCount] = {};
};

}  // namespace render

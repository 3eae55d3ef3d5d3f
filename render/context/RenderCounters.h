// The process-wide counters of the map frame that the diagnostic gauges read
// by name: what the frame drew, and how long some of its steps took.  All of
// them belong to the thread that draws the map.  They are kept among the
// application's diagnostic counters, so the gauges and every other measuring
// step see one set.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/diagnostics/DiagnosticCounters.h"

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

    // The frame counts as unsigned: the same word as the diagnostic counter.
    static std::uint32_t& at(Counter c) {
        return reinterpret_cast<std::uint32_t&>(app::DiagnosticCounters::at(kHomes[c]));
    }
    static void add(Counter c, std::uint32_t n = 1) { at(c) += n; }
    // The frame start: the nine drawing counters to 0.
    static void resetFrame();
    // The gauge's name of a counter ("polygonsrendered", ...); empty for
    // the counters no gauge shows.
    static std::string_view name(Counter c);
    // The counter of a gauge name; null for a name that is none.
    static std::uint32_t* find(std::string_view name);

private:
    using Home = app::DiagnosticCounters;
    // Where each counter lives among the diagnostic counters.  The segments
    // of the 3D outline strips are the lines the 3D buildings drew.
    static constexpr Home::Counter kHomes[kCount] = {
        Home::kPointsRendered,
        Home::kPolylinesRendered,
        Home::kPolygonsRendered,
        Home::kPointsInPolylinesRendered,
        Home::kPointsInPolygonsRendered,
        Home::kPointsInPgramsRendered,
        Home::kLabelsInPointsRendered,
        Home::kLabelsInPolylinesRendered,
        Home::kLabelsInPolygonsRendered,
        Home::kPoiTime,
        Home::kLabelsIconsRenderingTime,
        Home::kLabelProcessingTime,
        Home::k3DRenderingTrianglesCount,
        Home::kGLDrawCalls,
        Home::k3DBuildingsOutlineTime,
        Home::kJamsRenderingTime,
        Home::kRoutesRenderingTime,
        Home::kTrackRenderingTime,
        Home::k3DRenderingLinesCount,
        Home::k3DBuildingsTime,
    };
};

}  // namespace render

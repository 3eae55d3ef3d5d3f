// The process-wide figures of how long the map's work took and how much it
// drew, written by each measuring step where the work happens and read by
// the diagnostic gauges when they draw.  There is no lock: each counter is
// one aligned 32-bit word, and a reader takes the value of the previous or
// the current run of its step.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace app {

class DiagnosticCounters {
public:
    // In the order the map diagnostic gauges list them; the gauge of each
    // has the counter's name as its key.
    enum Counter : std::uint32_t {
        // How long the steps of the last map draw took (milliseconds).
        kMapCoverTime,
        kMapOpeningTime,
        kMapRenderingTime,
        kMapFastRenderingTime,
        kJamsRenderingTime,
        kTrackRenderingTime,
        kWaypointRenderingTime,
        kRoutesRenderingTime,
        kLabelsIconsRenderingTime,
        kDrawTextTime,
        // What the last frame drew; the frame start sets these to 0.
        kPointsRendered,
        kPolylinesRendered,
        kPolygonsRendered,
        kPointsInPolylinesRendered,
        kPointsInPolygonsRendered,
        kPointsInPgramsRendered,
        kLabelsInPointsRendered,
        kLabelsInPolylinesRendered,
        kLabelsInPolygonsRendered,
        // Map files.
        kMapRenderings,
        kMapsInCache,
        // The searches, until their first element is shown: milliseconds,
        // then the allocator's bytes in use at that moment.
        kFnTime,
        kFn1st,
        kSfn1st,
        kFc1st,
        kFs1st,
        kFb1st,
        kFc1sh,
        kFs1sh,
        kFb1sh,
        kFnHeap,
        kFn1sh,
        kSfn1sh,
        // The atlas index.
        kIndexCheckTime,
        kIndexingTime,
        // 3D and GL output.
        k3DRenderingTime,
        k3DBuildingsTime,
        k3DBuildingsOutlineTime,
        k3DRenderingTrianglesCount,
        k3DRenderingLinesCount,
        kModelsLoadingTime,
        kGLRenderingTime,
        kModelsLoaded,
        kModelsUpdated,
        kModelsCount,
        kTextureSize,
        kTexturePoolSize,
        kGLDrawCalls,
        kLabelProcessingTime,
        // The POI drawing time of the atlas draw and the label layout.
        kPoiTime,
        kCount
    };

    // The heap marks are -1 until their search has measured them once.
    static constexpr bool isHeapMark(Counter c) { return c >= kFc1sh && c <= kSfn1sh; }
    static constexpr std::int32_t startValue(Counter c) { return isHeapMark(c) ? -1 : 0; }

    static std::int32_t& at(Counter c) { return values_[c]; }
    static void add(Counter c, std::int32_t n = 1) { values_[c] += n; }
    // Stores the allocator's bytes in use into a heap mark (at most 2^31 - 1).
    static void markHeap(Counter c);
    // Every counter back to its start value.
    static void resetAll();

    // The gauge key of a counter ("maprenderingtime", ...).
    static std::string_view name(Counter c);
    // The counter of a gauge key, matched exactly; null for a key that has
    // none.
    static std::int32_t* find(std::string_view name);

private:
    static constexpr std::array<std::int32_t, kCount> startValues() {
        std::array<std::int32_t, kCount> values{};
        for (std::uint32_t i = 0; i < kCount; ++i) values[i] = startValue(static_cast<Counter>(i));
        return values;
    }

    static inline std::array<std::int32_t, kCount> values_ = startValues();
};

}  // namespace app

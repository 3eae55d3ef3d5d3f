// What one map's drawing walk runs with: the frame's render context (null
// when the walk only searches) and its visibility mode.
#pragma once

#include <cstdint>

namespace map {

class MapRenderContext;

struct MapDrawParams {
    // Mode kNoCulling draws what lies outside the view too.
    static constexpr std::int32_t kNoCulling = 1;

    MapRenderContext* ctx = nullptr;
    std::int32_t mode = 0;
};

}  // namespace map

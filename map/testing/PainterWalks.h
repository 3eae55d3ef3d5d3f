// The painter's walks as the tests run them for a caller: no frame, every
// object inside, over one opened drawing data.  Header-only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/decode/MapPainter.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map::testing {

inline MapDrawParams callerWalk(TinsDataBlock& data) {
    MapDrawParams params;
    params.data = &data;
    params.visibilityMode = MapDrawParams::kNoCulling;
    return params;
}

// The offsets and addresses a search finds.
inline std::vector<std::uint32_t> searchWalk(MapPainter& painter, TinsDataBlock& data,
                                             const MapSearchFilter* filter = nullptr) {
    std::vector<std::uint32_t> out;
    MapDrawParams params = callerWalk(data);
    params.results = &out;
    params.filter = filter;
    painter.draw(params);
    return out;
}

inline ObjectInfo identifyWalk(MapPainter& painter, TinsDataBlock& data, std::uint32_t id,
                               std::uint32_t flags, os::Point at = {0, 0}) {
    ObjectInfo target;
    target.objectRef[2] = static_cast<std::int32_t>(id);
    MapDrawParams params = callerWalk(data);
    params.identifyTarget = &target;
    params.identifyFlags = flags;
    params.identifyPoint = at;
    painter.draw(params);
    return target;
}

}  // namespace map::testing

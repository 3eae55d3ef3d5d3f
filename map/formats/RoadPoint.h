// A position on the road graph as routing and guidance keep it, filled part
// by part by a map's loadElementParts.  Only what the map data fills today
// is here; routing adds its own parts in place.
#pragma once

#include <cstdint>

#include "base/text/LocalizedNames.h"

namespace map {

struct RoadPoint {
    // Part bit 0x01: the element's two ids (global ones when an atlas
    // answered).
    std::uint32_t objectId[2] = {0, 0};
    // Part bit 0x08: the element's names.
    os::LocalizedNames names;
};

}  // namespace map

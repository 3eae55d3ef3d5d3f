#include "map/atlas/AtlasConstants.h"

#include "base/system/IntMath.h"

namespace map {

std::int32_t straightnessThreshold() {
    static const std::int32_t threshold = 65536 - os::cosDegrees(1);
    return threshold;
}

}  // namespace map

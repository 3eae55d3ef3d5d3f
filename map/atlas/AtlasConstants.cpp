#include "map/atlas/AtlasConstants.h"

#include "base/system/IntMath.h"
#include "base/system/StaticInit.h"

namespace map {

namespace {

// An atlas still alive when main returns frees its strings into the pool and
// takes its maps out of the memory registry: both are made before any static
// of the atlas code, so that they are destroyed after them.
[[maybe_unused]] const bool gBaseServicesReady = (os::ensureBaseServices(), true);

}  // namespace

std::int32_t straightnessThreshold() {
    static const std::int32_t threshold = 65536 - os::cosDegrees(1);
    return threshold;
}

}  // namespace map

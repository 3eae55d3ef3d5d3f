#include "base/geometry/MapUnits.h"

#include "base/system/IntMath.h"

namespace os {

namespace geo {

std::int32_t metresToUnits(float metres) { return os::floatToInt(metres / metresPerUnit + 0.5f); }

}  // namespace geo

}  // namespace os

#include "services/traffic/roadevents/RoadEventGrid.h"

namespace services::traffic {

os::Point fromGrid(const GridPoint& grid) {
    // Shifted as unsigned patterns and halved arithmetically (C++20 defines
    // the signed shift as arithmetic).
    const auto x = static_cast<std::int32_t>((grid.x << 9) + 0x80000000u);
    const auto y = static_cast<std::int32_t>((grid.y << 8) - 0x40000000u);
    return os::Point{x >> 1, y >> 1};
}

GridPoint toGrid(const os::Point& point) {
    const auto x = static_cast<std::uint32_t>(point.x);
    const auto y = static_cast<std::uint32_t>(point.y);
    return GridPoint{((x << 1) + 0x80000000u) >> 9, ((y + 0x20000000u) << 1) >> 8};
}

}  // namespace services::traffic

// Positions as road event packets carry them: 2^23 grid steps per full turn
// of longitude from the antimeridian (grid x 0 is 180 degrees west) and per
// half turn of latitude from the south pole (grid y 0 is 90 degrees south).
// Map units have 2^31 per full turn, so a grid step is 256 map units across
// and 128 up; a map point travels rounded down to its step.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace services::traffic {

struct GridPoint {
    std::uint32_t x = 0;
    std::uint32_t y = 0;

    friend constexpr bool operator==(const GridPoint& a, const GridPoint& b) {
        return a.x == b.x && a.y == b.y;
    }
};

// Both wrap as 32-bit patterns, so that no value from a packet is out of
// range: the bits above the grid's 23 shift out.
os::Point fromGrid(const GridPoint& grid);
GridPoint toGrid(const os::Point& point);

}  // namespace services::traffic

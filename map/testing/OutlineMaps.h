// Routing maps with an outline, made with the map file writer.
#pragma once

#include <cstdint>

#include "mapwriter/RoutingMapWriter.h"

namespace map::testing {

// The small routing map (coordinate bits 24: a stored unit is 128 map
// units) with three outline rings around base (1000, 2000), counts of 3
// bits, offsets of 8 bits, starting 5 bits into a word:
//   a square      (10, 15) (30, 15) (30, 35) (10, 35)
//   a long band   (20, 40) (140, 40) (140, 45) (20, 45)
//   a triangle    (150, 150) (160, 150) (155, 160)
writer::RoutingMapDescription threeRingOutlineMap();

// Stored units to map units at coordinate bits 24.
constexpr std::int32_t outlineUnits(std::int32_t stored) { return stored * 128; }

}  // namespace map::testing

// The object types that the demo atlas's features take in the drawn maps:
// the background, land use, water and buildings as areas, roads by kind and
// waterways as lines, points of interest and houses as points.  The default
// skin gives every one of them a style, and its tests read this list.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/demoatlas/TownModel.h"

namespace map::demo {

enum class DrawnKind : std::uint8_t { Point = 0, Line = 1, Area = 2 };

struct DrawnType {
    DrawnKind kind = DrawnKind::Point;
    std::uint16_t code = 0;
};

// The background the map is drawn on.
inline constexpr std::uint16_t kLandAreaType = 0x4B;
inline constexpr std::uint16_t kBuildingAreaType = 0x13;
inline constexpr std::uint16_t kRiverLineType = 0x1F;

std::uint16_t roadLineType(RoadKind kind);
std::uint16_t areaType(Area::Kind kind);

// Every type above once, with the points of interest of every category and
// the houses.
std::vector<DrawnType> drawnTypes();

}  // namespace map::demo

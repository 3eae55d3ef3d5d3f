// The object types that the demo atlas's features take in the drawn maps:
// the background, land use, water and buildings as areas, roads by kind and
// waterways as lines, points of interest and houses as points.  The default
// skin gives every one of them a style, and its tests read this list.
#pragma once

#include <cstdint>
#include <string>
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

// The shield a road number of a road of this kind is shown in: 1 for
// motorways and their links, 2 for primary roads, 3 for every other road.
std::uint8_t shieldKind(RoadKind kind);

// The name a road's line carries in the drawn map.  A line has one name, and
// a name holds either a text written along the road or road numbers shown in
// shields, not both: a named road keeps its name (de, else en); a road with
// numbers only gets each number of its ref (split at ';', control characters
// dropped, blanks trimmed) introduced by the code of its shield kind: a
// motorway of ref "A 5;A 661" is drawn as 0x01 "A 5" 0x01 "A 661".
std::u16string drawnRoadName(const Road& road);

// Every type above once, with the points of interest of every category and
// the houses.
std::vector<DrawnType> drawnTypes();

}  // namespace map::demo

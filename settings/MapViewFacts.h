// What the settings need to know of the map view before the map view exists:
// the projection mode in force and the scale-level limits that follow from
// it.  The map view sets the mode; until then the standard mode holds.
#pragma once

#include <cstdint>

namespace settings {

class Settings;

enum class ProjectionMode { Standard, Mercator };

void setProjectionMode(ProjectionMode mode);
ProjectionMode projectionMode();

// A level too far out for close-range use (taken unsigned): above 13 in the
// Mercator mode, above 18 otherwise.
bool isFarLevel(std::uint32_t level);
// The number of the last scale level: 21 in the Mercator mode, 28 otherwise.
std::uint32_t maxScaleLevel();

// Keeps the map's centre for the next run: MapXc and MapYc hold the doubled
// coordinates, doubled unsigned so that the stored value is the bit pattern
// of the doubled coordinate, negative ones included, without the overflow
// of a signed doubling.
void storeMapCenter(Settings& settings, std::int32_t x, std::int32_t y);

}  // namespace settings

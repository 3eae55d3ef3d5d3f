// The translated names of the type codes of map objects (points of
// interest, roads and lines, areas), for object cards, search results and
// the waypoint screens.
#pragma once

#include <cstdint>

namespace os {
class String;
}  // namespace os

namespace tracks {

// kind: 0 point, 1 polyline, 2 and 3 polygon; any other kind names nothing.
// For points only: alternate asks for the population range text of a city
// code instead of the point's name, and bit 0 of variant picks the short
// city name without its population (0x0100 reads as 0x0101); with both, the
// result is empty.  Empty for a code no table holds.
os::String mapObjectTypeName(std::int32_t kind, std::uint16_t code, bool alternate, std::uint32_t variant);

}  // namespace tracks

// The symbols a waypoint can be given, by number: the symbol set of the GPS
// exchange files, then the program's own "Home" and "Work".  The waypoint
// screens list them by these names.
#pragma once

#include <cstdint>

namespace os {
class String;
}

namespace render {

inline constexpr std::uint32_t kWaypointSymbolCount = 223;

// The translated name of the symbol; out is left as it was past the table.
void waypointSymbolName(std::uint32_t index, os::String& out);
std::uint32_t waypointSymbolCount();

}  // namespace render

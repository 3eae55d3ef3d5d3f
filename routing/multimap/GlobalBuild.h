// What the build over all maps' search graphs does besides the search
// itself and that a caller may want on its own: leaving out the maps of the
// regions the request avoids.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace routing::multimap {

class AtlasRouteState;
class GlobalSearchGraph;

// Excludes from graph every routing map that lies in the file of a map
// description whose name occurs in avoided, except startMap and endMap.
// The atlas's routing maps lead its map list; their files are listed once,
// on the first name that matches.
void excludeAvoidedRegions(AtlasRouteState& atlas, GlobalSearchGraph& graph, const os::String& avoided,
                           std::int32_t startMap, std::int32_t endMap);

}  // namespace routing::multimap

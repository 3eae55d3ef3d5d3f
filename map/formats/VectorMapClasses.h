// Installs the factories of the vector map classes in the map format
// registry.  The program calls it once at start, before it opens a map.
#pragma once

namespace map {

void registerVectorMapClasses();

}  // namespace map

// Installs the factories of the map classes in the map format registry.  The
// program calls both once at start, before it opens a map.
#pragma once

namespace map {

void registerVectorMapClasses();
// The 3D model map classes and the raster texture map.
void registerModelAndTextureMapClasses();

}  // namespace map

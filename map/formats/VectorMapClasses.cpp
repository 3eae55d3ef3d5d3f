/*
 * Pairs each MapClass value listed here with the function that creates its map object. Only
 * function addresses are passed, so no map is built at this point. A map class named in neither
 * list gets no factory from here.
 */
#include "map/formats/VectorMapClasses.h"

#include "map/formats/ClassicVectorMap.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/ModelMap.h"
#include "map/formats/RasterTextureMap.h"
#include "map/formats/RoutingVectorMap.h"

namespace map {

void registerVectorMapClasses() {
    MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, &ClassicVectorMap::create);
    MapFormatRegistry::setFactory(MapClass::ClassicVectorMapTmc, &ClassicVectorMapTmc::create);
    MapFormatRegistry::setFactory(MapClass::ClassicVectorMapV23, &ClassicVectorMapV23::create);
    MapFormatRegistry::setFactory(MapClass::RoutingVectorMap, &RoutingVectorMap::create);
    MapFormatRegistry::setFactory(MapClass::RoutingVectorMapTmc, &RoutingVectorMapTmc::create);
}

void registerModelAndTextureMapClasses() {
    // This factory is a free function; the others are static members named create.
    MapFormatRegistry::setFactory(MapClass::RasterTextureMap, &createRasterTextureMap);
    MapFormatRegistry::setFactory(MapClass::ModelMap, &ModelMap::create);
    MapFormatRegistry::setFactory(MapClass::ModelMapTmc, &ModelMapTmc::create);
    MapFormatRegistry::setFactory(MapClass::ModelMapTmcExt, &ModelMapTmcExt::create);
}

}  // namespace map

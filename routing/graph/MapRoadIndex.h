// What a routing map asks of the routing engine behind its road spatial
// index seam (map/sections/RoadSpatialIndex.h): the stored index of the
// map's road graph read as a "YRRT" tree, the ring walker and the street
// grid over it, and the local path search between candidate sets.
//
// The road graph's index lists edge-details entries: an item id is the
// entry's offset in the graph's details table, as the section reads it, and
// its box the bounds of the entry's edges in index cells (map units shifted
// right by 31 minus the graph's coordinate bits).
#pragma once

#include <memory>

namespace os {
class InputStream;
struct Point;
}  // namespace os

namespace map {
class MapGraphSection;
class RoadGraphData;
class RoadRingWalker;
class RoadSpatialIndex;
class StreetGridReader;
}  // namespace map

namespace routing {

// Null when the graph has no road spatial index; a damaged index header
// throws MapFormatException.
std::unique_ptr<map::RoadSpatialIndex> makeRoadSpatialIndex(map::RoadGraphData& data,
                                                            map::MapGraphSection& section);
// The same index reading the stored tree for every query, keeping no
// window around the latest one: the answers the window must give alike.
std::unique_ptr<map::RoadSpatialIndex> makeUnwindowedRoadSpatialIndex(map::RoadGraphData& data,
                                                                      map::MapGraphSection& section);
std::unique_ptr<map::RoadRingWalker> makeRoadRingWalker(map::RoadGraphData& data,
                                                        std::unique_ptr<os::InputStream> stream,
                                                        const os::Point& center);
std::unique_ptr<map::StreetGridReader> makeStreetGrid(map::RoadGraphData& data,
                                                      std::unique_ptr<os::InputStream> stream);

// Installs the three as the map area's factories; the program calls it at
// start-up, before maps open.
void installRoadSpatialIndex();

}  // namespace routing

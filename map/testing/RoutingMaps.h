// Small routing maps made with the map file writer, and their opening
// through the format registry as the program opens them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/formats/Map.h"
#include "mapwriter/RoutingMapWriter.h"

namespace map::testing {

// Version 21, identity 0x0EA7BEEF, released 2026-03-14, language 1049 in
// the header and in the graph (version 27), two texts, coordinate bits 24, a
// directory and a section table with one section.
writer::RoutingMapDescription smallRoutingMap();

// The same map over a road network of four nodes (heights 5, 7, 9, 0) and
// three edges: 0-1 both ways named text 0, 1-2 one way with one shape point
// named text 1, 1-3 both ways with two shape points.
writer::RoutingMapDescription smallRoadNetworkMap();

// A routing map of four nodes, 0 (100, 200), 1 (300, 200), 2 (300, 400)
// and 3 (500, 200), on roads open to every vehicle: 0-1 and 1-3 both ways,
// 1 -> 2 one way, so that no road leaves node 2.  Border nodes 2, 3 and 0:
// two of these maps at one place link every border node with its twin.
writer::RoutingMapDescription borderNodeMap(std::uint32_t stamp);

// Through the registry, with the vector map classes installed for the call:
// null when the map does not open; format errors pass on.
std::unique_ptr<Map> openRoutingMap(const std::vector<std::uint8_t>& bytes, std::uint32_t loadFlags = 0,
                                    std::uint16_t language = 1033);

}  // namespace map::testing

/*
 * Builds descriptions of small routing maps and opens map bytes from memory through the format
 * registry. The two builders with roads start from smallRoutingMap and replace or add what they
 * need, so a change to its header or texts reaches them too. A description has to be written to
 * bytes before openRoutingMap can take it.
 */
#include "map/testing/RoutingMaps.h"

#include "map/formats/MapFormatRegistry.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/RoutingNetworks.h"
#include "map/testing/TestMap.h"

namespace map::testing {

writer::RoutingMapDescription smallRoutingMap() {
    writer::RoutingMapDescription d;
    d.header.version = 21;
    d.header.stamp = 0x0EA7BEEF;
    d.header.year = 2026;
    d.header.month = 3;
    d.header.day = 14;
    d.header.language = 1049;
    d.header.level = 24;
    d.header.minX = -2000;
    d.header.minY = 1000;
    d.header.maxX = 6000;
    d.header.maxY = 9001;
    d.graph.version = 27;
    d.graph.language = 1049;
    d.graph.coordinateBits = 24;
    d.texts = {u"Main Street", u"River Road"};
    d.sections[2].bytes = std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    d.sections[5].length = 33;
    return d;
}

writer::RoutingMapDescription smallRoadNetworkMap() {
    writer::RoutingMapDescription d = smallRoutingMap();
    writer::RoadNetwork n;
    // The graph is copied before the class is added, so the network's graph holds one road class
    // while d.graph keeps the list it had.
    n.graph = d.graph;
    n.graph.classes = {writer::RoadClassRecord{}};
    n.textIdWidth = 1;
    n.nodes = {{100, 200, 5}, {300, 200, 7}, {300, 400, 9}, {500, 200, 0}};
    writer::RoadNetworkEdge e0;
    e0.from = 0;
    e0.to = 1;
    e0.length = 120;
    e0.nameA = 0;
    writer::RoadNetworkEdge e1;
    e1.from = 1;
    e1.to = 2;
    e1.backward = false;
    e1.length = 90;
    e1.shape = {{310, 300}};
    e1.nameA = 1;
    writer::RoadNetworkEdge e2;
    e2.from = 1;
    e2.to = 3;
    e2.length = 110;
    e2.shape = {{400, 250}, {450, 220}};
    n.edges = {e0, e1, e2};
    d.network = n;
    return d;
}

std::unique_ptr<Map> openRoutingMap(const std::vector<std::uint8_t>& bytes, std::uint32_t loadFlags,
                                    std::uint16_t language) {
    // A local, so its lifetime spans createMap and also ends when a format error is thrown.
    InstalledVectorMapClasses classes;
    MapFileLocation location;
    location.path = os::String(u"\\maps\\routing.ym2");
    return std::unique_ptr<Map>(MapFormatRegistry::instance().createMap(new MemorySource(bytes), location,
                                                                        loadFlags, language, nullptr));
}

writer::RoutingMapDescription borderNodeMap(std::uint32_t stamp) {
    writer::RoutingMapDescription d = smallRoutingMap();
    // Replaces the fixed stamp of the base map, so that two maps made here can carry different
    // identities.
    d.header.stamp = stamp;
    writer::RoadNetwork n;
    // Takes the classes and profiles of routingGraph, not d.graph, for which smallRoutingMap sets
    // neither.
    n.graph = routingGraph(27);
    // Node 1, where the three roads meet, is the one node left off the list.
    n.graph.borderNodes = {2, 3, 0};
    n.nodes = {{100, 200, 5}, {300, 200, 7}, {300, 400, 9}, {500, 200, 0}};
    writer::RoadNetworkEdge e0;
    e0.from = 0;
    e0.to = 1;
    e0.length = 120;
    writer::RoadNetworkEdge e1;
    e1.from = 1;
    e1.to = 2;
    e1.backward = false;
    e1.length = 90;
    writer::RoadNetworkEdge e2;
    e2.from = 1;
    e2.to = 3;
    e2.length = 110;
    n.edges = {e0, e1, e2};
    d.network = n;
    return d;
}

}  // namespace map::testing

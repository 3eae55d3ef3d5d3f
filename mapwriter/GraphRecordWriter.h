// A road network as plain data, and the road graph section that stores it:
// node records, edge records and their edge index, the edge details with
// shapes and names, node coordinates, adjacency, per-edge offsets and the
// part lists of composite edges.  The graph's other settings (version,
// classes, profiles, dictionary, rules, class entries) come from the
// network's description, whose counts, bounds, widths and decoding table
// values describeRoadNetwork fills in.
//
// Coordinates are grid units: map units shifted right by 31 - coordinate
// bits; heights are stored as given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapwriter/RoadGraphWriter.h"

namespace map::writer {

struct RoadNetworkNode {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    // The dictionary code of the node's turn table.
    std::uint32_t turnTable = 0;
    std::uint32_t classMaskA = 0;
    std::uint32_t classMaskB = 0;
    std::uint32_t laneField = 0;
};

// One cost of a composite edge: the index of a mask in the lane index list
// and the cost that applies when the mask holds a request's flags.
struct RoadNetworkLane {
    std::uint32_t laneIndex = 0;
    std::uint32_t value = 0;
};

struct RoadNetworkEdge {
    // Node A and node B: the edge is stored from A to B.
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    // The class descriptor index (simple edges).
    std::uint32_t roadClass = 0;
    // Passable in and against the stored direction.
    bool forward = true;
    bool backward = true;
    // Stored against the direction of travel.
    bool reversed = false;
    std::uint32_t length = 1;
    // Turn table slots at the two ends (values of the dictionary's slot
    // table; written only when the dictionary has slot values).
    std::array<std::uint32_t, 2> slots{};
    // Has conditional rules (written only with via tables).
    bool conditional = false;
    std::uint32_t matrixRow = 0;
    std::optional<std::array<std::uint32_t, 4>> rowValues;
    // The edge index entry's four words before they are shifted (versions
    // up to 28) and its value (versions 29 on).
    std::array<std::uint32_t, 4> locationWords{};
    std::uint32_t locationValue = 0;

    // Details of a simple edge.  The shape: the inner points in stored
    // order, from node A's end (node B's for a reversed edge).
    std::vector<std::array<std::int32_t, 2>> shape;
    std::int32_t nameA = -1;
    std::int32_t nameB = -1;
    std::uint32_t attribute = 0;
    // Written when the graph has a junction table.
    std::array<std::uint32_t, 2> junctionValues{};
    // Written when the graph has a restriction-kind table.
    std::uint32_t restrictionKind = 0;
    // The details' edge list; none lists the edge alone.
    std::optional<std::vector<std::uint32_t>> detailEdges;
    // The edge has no details entry of its own but that of the given simple
    // edge (the twin carriageways of a divided road share one); the fields
    // of the details above are then unused.
    std::optional<std::uint32_t> sharedDetails;
    bool packedBit0 = false;
    std::uint32_t flagField = 0;
    // Written when the graph has extra edge lists.
    std::vector<std::uint32_t> extra;
    // Versions 27 and 28 with via tables: class entries, then (with a
    // condition block) class entries with extras.
    std::vector<ClassEntryRecord> classEntries;
    std::vector<ClassEntryRecord> classEntriesWithExtras;
    // Version 31, by the header's two stored bits.
    std::optional<std::uint32_t> secondAttribute;
    std::optional<std::uint32_t> secondClassValue;

    // Non-empty: a composite edge made of these simple edges, in order.
    std::vector<std::uint32_t> parts;
    std::vector<RoadNetworkLane> forwardLanes;
    std::vector<RoadNetworkLane> backwardLanes;
    // Versions 29 on: the class entry group of a composite edge.
    std::uint32_t classEntryGroup = 0;
};

struct RoadNetwork {
    RoadGraphDescription graph;
    std::vector<RoadNetworkNode> nodes;
    // Ordered by node A: a node's outgoing edges are consecutive ids.
    std::vector<RoadNetworkEdge> edges;
    // Bits of a name id and of an extra list value.
    std::uint32_t textIdWidth = 0;
    // A road spatial index ("YRRT") in the located table "spatial": its
    // items are the details entries' offsets in the details table, their
    // boxes the bounds of the listed edges' polylines in grid units, laid
    // out as a quadtree of up to leaf items to an entry, each with its box.
    bool spatialIndex = false;
    std::uint32_t spatialIndexLeafItems = 8;
};

// The network's graph description with the node and edge counts, bounds,
// widths and the values of the decoding tables the records use.  Edges out
// of order, node ids beyond the nodes, lengths or lane values that the
// index tables cannot code throw std::invalid_argument.
RoadGraphDescription describeRoadNetwork(const RoadNetwork& network);

// The bytes of one located table of the section (nodes, edges, edgeindex,
// details, spatial, adjacency, edgeoffsets, coordinates, vianodes); empty for the
// others.  `graph` is describeRoadNetwork's result.
std::vector<std::uint8_t> graphRecordContent(const RoadNetwork& network, const RoadGraphDescription& graph,
                                             const std::string& name, const WrittenRoadGraph& written);

// The whole section.
WrittenRoadGraph writeRoutingGraph(const RoadNetwork& network);

}  // namespace map::writer

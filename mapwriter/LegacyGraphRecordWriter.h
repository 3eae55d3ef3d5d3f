// Road graphs of versions 25 and 26 from a plain road network: node records
// that carry their coordinates, edge records found through an edge index
// whose entries name the class, composite edges that name a middle node and
// the offsets of their two parts among its outgoing edges, the adjacency
// table of incoming edges and the edge details (shapes, names, attributes).
// The header and the decoding tables come from writeRoadGraph; the tables
// are given exactly the values the records use.
//
// Fields are written as given, so hostile graphs (classes, middle nodes or
// part offsets that lead nowhere, composites that contain themselves) come
// from the same description.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "mapwriter/RoadGraphWriter.h"

namespace map::writer {

struct LegacyNode {
    // In graph units, within the graph's bounds.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    // A turn table of the dictionary.
    std::uint32_t dictionaryCode = 0;
};

struct LegacyEdgeDetails {
    // Steps from the reference point, in units of 2^(31 - coordinate bits).
    std::vector<std::pair<std::int32_t, std::int32_t>> shape;
    std::optional<std::uint32_t> nameA;
    std::optional<std::uint32_t> nameB;
    std::uint32_t attribute = 0;
    // Written only when the graph has a junction table (5 bits each).
    std::uint32_t junctionAlong = 0;
    std::uint32_t junctionAgainst = 0;
    // Written only when the graph has a restriction-kind table (4 bits).
    std::uint32_t restrictionKind = 0;
    std::vector<std::uint32_t> edges;
    bool packedBit = false;
    std::uint32_t flagField = 0;
    // With extraEdgeLists.
    std::vector<std::uint32_t> extra;
};

// What a composite edge's details hold: its shape and its class value.
struct LegacyCompositeDetails {
    std::vector<std::pair<std::int32_t, std::int32_t>> shape;
    std::uint32_t classValue = 0;
};

struct LegacyEdge {
    // The node whose outgoing range holds the edge: edges are listed in
    // ascending order of it.
    std::uint32_t from = 0;
    // The start node of a simple edge (a composite edge stores none).
    std::uint32_t nodeA = 0;
    std::uint32_t nodeB = 0;
    bool forward = true;
    bool backward = true;
    bool reversed = false;
    // Metres; coded through mask A.
    std::uint32_t length = 0;
    std::uint32_t classIndex = 0;
    std::uint32_t slotA = 0;
    std::uint32_t slotB = 0;
    // Version 26 graphs with via tables.
    bool conditional = false;

    // Simple edges always have details.
    LegacyEdgeDetails details;

    bool composite = false;
    // Coded through mask B.
    std::uint32_t cost = 0;
    std::uint32_t middleNode = 0;
    std::uint32_t firstPartOffset = 0;
    std::uint32_t secondPartOffset = 0;
    // Written only when the graph stores it (storedFlag74).
    bool startsAtB = false;
    std::optional<LegacyCompositeDetails> compositeDetails;
};

struct LegacyRoadNetwork {
    std::uint32_t version = 26;
    std::vector<LegacyNode> nodes;
    std::vector<LegacyEdge> edges;
    std::vector<RoadClassRecord> classes;
    // Nodes 0 to borderNodeCount - 1 are border nodes.
    std::uint32_t borderNodeCount = 0;
    std::uint32_t coordinateBits = 24;
    // Bounds; by default those of the nodes.
    std::optional<std::array<std::int32_t, 3>> minimum;
    std::optional<std::array<std::int32_t, 3>> maximum;
    bool viaTables = true;
    bool storedFlag74 = false;
    bool junctionTable = true;
    bool restrictionKindTable = true;
    bool extraEdgeLists = false;
    std::uint32_t flagFieldWidth = 6;
    // Bits of name ids and extra values: the map's text id width.
    std::uint32_t textIdWidth = 0;
    // Lengths take 4 to 26 bits, costs 4 to 24.
    std::uint32_t maskA = ~((1u << 4) | (1u << 8) | (1u << 12) | (1u << 16) | (1u << 20) | (1u << 26));
    std::uint32_t maskB = ~((1u << 4) | (1u << 8) | (1u << 16) | (1u << 24));
    // Turn tables and slot values; an empty one is written as four turn
    // tables (codes 0-3) and slots 0-7.
    AttributeDictionaryDescription dictionary;
    // Written in place of the computed ones.
    std::optional<std::uint32_t> classIndexWidth;
    std::optional<std::uint32_t> restrictionValueWidth;
    std::optional<std::uint32_t> edgeOffsetWidth;
    // Takes the description before it is written (other header fields,
    // broken variants).
    std::function<void(RoadGraphDescription&)> adjust;
};

struct WrittenLegacyGraph {
    WrittenRoadGraph graph;
    // Per edge: the byte position of its details in the detail area (0 for
    // a composite edge without details) and the bit position of its record.
    std::vector<std::uint32_t> detailPositions;
    std::vector<std::uint64_t> recordPositions;
    // Per node: the first outgoing edge and first adjacency index.
    std::vector<std::uint32_t> firstOutgoing;
    std::vector<std::uint32_t> firstIncoming;
    // Edge ids in adjacency order: the simple edges by end node.
    std::vector<std::uint32_t> adjacency;
};

// Edges out of order, a version other than 25 and 26, or a value that no
// field can hold throw std::invalid_argument.
WrittenLegacyGraph writeLegacyRoadGraph(const LegacyRoadNetwork& network);

// A value coded through the index table of mask: the index of the first
// width that holds it, then the value in that width.
void putIndexCoded(BitSink& out, std::uint32_t mask, std::uint32_t value);

}  // namespace map::writer

// The road graph of one routing map as the multi-map searches see it: the
// decoded records of its edges and nodes, the class records that decide
// admission, turn tables, geometry and the few header values the cost models
// read.  A map hands it out for a request (the atlas has none of its own);
// the search graphs cache what it gives, keyed by the map's element ids.
//
// Records are plain words so that the caches can copy them whole; the
// accessors name the words the engine reads.  What the other words hold is
// the map's business.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace map {
class RoutingProfile;
struct TurnTable;
}  // namespace map

namespace routing::multimap {

// The decoded record of one edge (22 words).
struct EdgeRecord {
    static constexpr std::size_t kWords = 22;
    // Edge flags bit 31: the edge stands for a list of elements.
    static constexpr std::uint32_t kCompound = 0x80000000u;

    std::array<std::uint32_t, kWords> words{};

    std::uint32_t id() const { return words[0]; }
    std::uint32_t endNode() const { return words[1]; }
    std::uint32_t edgeFlags() const { return words[2]; }
    bool isCompound() const { return (words[2] & kCompound) != 0; }
    // Bit 6 a flag the descriptors carry; bits 16-22 the road class.
    std::uint32_t attributes() const { return words[5]; }
    std::uint32_t roadClass() const { return (words[5] >> 16) & 0x7F; }
    // Bits 0-7 the slot at the end node, 8-15 at the start node.
    std::uint32_t turnSlots() const { return words[9]; }
    std::uint32_t slotAtEnd() const { return words[9] & 0xFF; }
    std::uint32_t slotAtStart() const { return (words[9] >> 8) & 0xFF; }
    std::uint32_t length() const { return words[10]; }
    // Two words for travel from the start node to the end node (11, 12) and
    // two for the other way (13, 14).
    std::uint32_t forwardPair(std::size_t i) const { return words[11 + i]; }
    std::uint32_t backwardPair(std::size_t i) const { return words[13 + i]; }
    std::uint32_t startNode() const { return words[15]; }
    std::uint32_t backwardWord() const { return words[16]; }
    std::uint32_t forwardWord() const { return words[17]; }
    // One cost (word 18), or one per direction (18 and 19) on compound edges.
    std::uint32_t cost(std::size_t i) const { return words[18 + i]; }
    // Bits 0-25 the length value along the edge; 26 and 27 passage bits; 30 a
    // flag the descriptors carry.
    std::uint32_t passage() const { return words[20]; }
};

// The decoded record of one node (10 words).
struct NodeRecord {
    static constexpr std::size_t kWords = 10;

    std::array<std::uint32_t, kWords> words{};

    // The node's own edges are the edge numbers [firstEdge, endEdge).
    std::uint32_t firstEdge() const { return words[0]; }
    std::uint32_t endEdge() const { return words[1]; }
    std::uint32_t turnTableId() const { return words[2]; }
    // Copied into word 8 of every descriptor listed for the node.
    std::uint32_t listedWord() const { return words[3]; }
    // The two values that select the node's extra edge list.
    std::uint32_t extraFirst() const { return words[4]; }
    std::uint32_t extraCount() const { return words[5]; }
    // The extra cost word of seed descriptors leaving from this node.
    std::uint32_t seedValue() const { return words[6]; }
};

// The class record of a node or an edge (6 words): four class masks and a
// flags word.
struct ClassRecord {
    static constexpr std::size_t kWords = 6;
    static constexpr std::uint32_t kSpecial = 1u << 29;
    static constexpr std::uint32_t kPassableDirection0 = 1u << 30;
    static constexpr std::uint32_t kPassableDirection1 = 1u << 31;

    std::array<std::uint32_t, kWords> words{};

    std::uint32_t mask(std::size_t i) const { return words[i]; }
    std::uint32_t flags() const { return words[5]; }
    bool isSpecial() const { return (words[5] & kSpecial) != 0; }
    bool passable(std::uint32_t direction) const {
        return (words[5] & (direction == 0 ? kPassableDirection0 : kPassableDirection1)) != 0;
    }
};

// One edge of a node as its adjacency is listed and cached: one 16-byte
// unit of the adjacency cache.
struct AdjacencyItem {
    std::uint32_t edge = 0;
    std::int8_t classByte = 0;
    std::uint32_t value = 0;
    // Set when the edge is listed against its own direction (an extra edge).
    std::uint8_t direction = 0;
};
static_assert(sizeof(AdjacencyItem) == 16, "one adjacency item is one cache unit");

// One record of the road-data list of an edge range.
struct RoadDataRecord {
    std::uint8_t access = 0;
    // The low 7 bits are the road class.
    std::uint16_t classField = 0;
};

// Scratch state of the graph's decoders, owned by the caller so that two
// search graphs over one map never share a decoder's position.
struct RoadGraphWork {
    std::array<std::uint32_t, 8> words{};
};

class MapRoadGraph {
public:
    virtual ~MapRoadGraph();

    // The real nodes and edges; search graphs number their virtual ones from
    // here on.
    virtual std::uint32_t nodeCount() const = 0;
    virtual std::uint32_t edgeCount() const = 0;

    // The record of a real edge; false when it cannot be decoded (out is then
    // unspecified).  work may be null.
    virtual bool edgeRecord(std::uint32_t edge, RoadGraphWork* work, EdgeRecord& out) = 0;
    bool edgeRecord(std::uint32_t edge, EdgeRecord& out) { return edgeRecord(edge, nullptr, out); }
    virtual bool nodeRecord(std::uint32_t node, RoadGraphWork* work, NodeRecord& out) = 0;
    // The node's extra edges: edges of other nodes that reach this one and are
    // listed against their own direction.
    virtual void extraEdges(std::uint32_t node, const NodeRecord& record,
                            std::vector<std::uint32_t>& out) = 0;
    // The class record of a node or edge id; false when the id has none.
    virtual bool classRecord(std::uint32_t id, ClassRecord& out) = 0;
    virtual os::Point nodePoint(std::uint32_t node) = 0;

    // The turn table by id (rows, columns, entries in row order); false when
    // there is none.
    virtual bool turnTable(std::uint32_t id, RoadGraphWork* work, map::TurnTable& out) = 0;
    // The cost the graph gives one turn-table entry.
    virtual std::uint32_t turnEntryCost(std::uint32_t entry) = 0;

    // The node reached along the edge at the 24-bit value (a length value
    // from the edge's start).
    virtual std::uint32_t nodeAt(const EdgeRecord& record, std::uint32_t value) = 0;
    // The elements (edge numbers) a compound edge stands for, listed from its
    // end node back to its start node, as the path expansion walks them.
    virtual void compoundElements(const EdgeRecord& record, std::vector<std::uint32_t>& out) = 0;
    virtual void polyline(std::uint32_t edge, std::vector<os::Point3>& out) = 0;
    // One record per edge of [first, end).
    virtual void roadData(std::uint32_t first, std::uint32_t end, std::vector<RoadDataRecord>& out) = 0;

    // Builds the adjacency items of a node from its record and extra edges:
    // the own edges in index order (direction 0), then the extra ones
    // (direction 1).
    virtual void adjacencyItems(const NodeRecord& record, const std::vector<std::uint32_t>& extra,
                                std::vector<AdjacencyItem>& out) = 0;

    // The node's turn restriction list (graphs of header version 29 on):
    // edge numbers in bits 0-28; bit 29 set on the leading entries, which are
    // listed before the node's own edges.  Empty when none; graphs without
    // such lists need not answer.
    virtual void restrictionList(std::uint32_t node, const NodeRecord& record,
                                 std::vector<std::uint32_t>& out);

    // Header values.
    virtual std::uint8_t hierarchyDivisor() const = 0;
    // The lowest class limit at which class masks decide admission.
    virtual std::uint8_t headerClassByte() const = 0;
    // From 29 on the graph carries turn restriction lists.
    virtual std::uint32_t headerVersion() const = 0;
    // Copied whole by the cost models into their effective profile.
    virtual const map::RoutingProfile& profileRecord() const = 0;
};

}  // namespace routing::multimap

// The edge descriptor through which every multi-map search sees an edge,
// and the ways one is made: from a graph edge record, from a seed position
// on an element, from a virtual link, and from an 8-byte edge of the
// atlas-level graph file.  Descriptors are eleven plain words, built on the
// stack and copied by value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "routing/multimap/mapgraphs/MapRoadGraph.h"

namespace routing::multimap {

// A virtual link a cost model adds between two nodes (sixteen words).
struct VirtualLinkRecord {
    static constexpr std::size_t kWords = 16;

    std::array<std::uint32_t, kWords> words{};

    // Word 1: bits 8-11 a 4-bit value (bits 8-15 the class it is listed
    // for), bits 16 and 24 the passage bits.
    std::uint32_t fourBitValue() const { return (words[1] >> 8) & 0xF; }
    std::uint32_t listedClass() const { return (words[1] >> 8) & 0xFF; }
    std::uint32_t extraCost() const { return words[2]; }
    std::uint32_t key() const { return words[3] >> 5; }
    std::uint32_t firstNode() const { return words[4]; }
    std::uint32_t secondNode() const { return words[5]; }
    std::uint32_t costFromFirst() const { return words[6]; }
    std::uint32_t costFromSecond() const { return words[7]; }
    std::uint32_t slotAtFirst() const { return words[8]; }
    std::uint32_t slotAtSecond() const { return words[9]; }
};

// What gives the element list of a virtual link's key: the cost model that
// made the link.
class VirtualLinkSource {
public:
    virtual ~VirtualLinkSource();
    // The map-local elements, in order, that the link stands for.
    virtual void linkElements(std::uint32_t key, std::vector<std::uint32_t>& out) const = 0;
};

// A place on an element where a route may begin or end.
struct EdgePosition {
    EdgeRecord record;
    os::Point point;
    os::Point3 pointWithHeight;
    std::int32_t segment = 0;
    std::uint8_t flagA = 0;
    std::uint8_t flagB = 0;
    // Length value from the element's start to the position.
    std::uint32_t offset = 0;
    // Map units off the element to the position, weighed in metres.
    std::uint32_t further = 0;
};

struct ExtendedSearchEdge;

// The answer of a turn look-up: the turn table's entry and its cost
// (all zero for a turn that costs nothing).
struct TurnResult {
    std::uint32_t entry = 0;
    std::uint32_t reserved = 0;
    std::uint32_t cost = 0;

    friend bool operator==(const TurnResult& a, const TurnResult& b) {
        return a.entry == b.entry && a.reserved == b.reserved && a.cost == b.cost;
    }
};

struct SearchEdge {
    static constexpr std::size_t kWords = 11;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Word 3 bits.
    static constexpr std::uint32_t kDirection = 1u << 0;
    static constexpr std::uint32_t kPassable0 = 1u << 1;
    static constexpr std::uint32_t kPassable1 = 1u << 2;
    static constexpr std::uint32_t kSourceFlag = 1u << 3;
    static constexpr std::uint32_t kKindShift = 4;
    static constexpr std::uint32_t kKindMask = 3u << kKindShift;
    static constexpr std::uint32_t kKindGraphEdge = 1;
    static constexpr std::uint32_t kKindVirtualLink = 3;
    static constexpr std::uint32_t kLeaveSlotShift = 6;
    static constexpr std::uint32_t kReachSlotShift = 10;
    static constexpr std::uint32_t kNotNeighbour = 1u << 14;
    // Word 2 bits below the reached node.
    static constexpr std::uint32_t kReachedShift = 6;
    static constexpr std::uint32_t kPassageFlag = 1u << 5;
    static constexpr std::uint32_t kSeed = 1u << 4;

    // Metres of one map unit at the equator.
    static constexpr float kMetresPerUnit = 20037508.0f / 1073741824.0f;

    using Words = std::array<std::uint32_t, kWords>;
    Words words{};

    std::uint32_t edgeId() const { return words[0]; }
    std::uint32_t cost() const { return words[1]; }
    std::uint32_t reachedNode() const { return words[2] >> kReachedShift; }
    std::uint32_t flags() const { return words[3]; }
    std::uint32_t direction() const { return words[3] & kDirection; }
    std::uint32_t kind() const { return (words[3] & kKindMask) >> kKindShift; }
    std::uint32_t leaveSlot() const { return (words[3] >> kLeaveSlotShift) & 0xF; }
    std::uint32_t reachSlot() const { return (words[3] >> kReachSlotShift) & 0xF; }
    bool isNeighbour() const { return (words[3] & kNotNeighbour) == 0; }
    // Passable on the search side (0 forward, 1 backward).
    bool passableOn(std::uint32_t side) const;
    std::uint32_t length() const { return words[4]; }
    std::uint32_t extraCost() const { return words[5]; }
    std::uint32_t value24() const { return words[10] & 0xFFFFFF; }
    std::uint32_t roadClass() const { return (words[10] >> 24) & 0x7F; }

    void setReachedNode(std::uint32_t node) { words[2] = (words[2] & 0x3F) | node << kReachedShift; }
    void setKind(std::uint32_t kind) { words[3] = (words[3] & ~kKindMask) | kind << kKindShift; }
    void setSlots(std::uint32_t leave, std::uint32_t reach);

    // d: 1 from the start node to the end node.  p: which of a compound
    // edge's two costs.
    static void fromGraphEdge(SearchEdge& out, const EdgeRecord& record, std::uint32_t direction,
                              std::uint32_t part);
    // A seed descriptor from the position to one end of its element; f: the
    // passage bit goes to side 0's bit (set) or side 1's (clear).
    static void fromEdgePosition(SearchEdge& out, std::uint32_t id, MapRoadGraph& graph,
                                 const EdgePosition& position, bool f, std::uint32_t direction,
                                 std::uint32_t cost);
    // Leaves `node` along the link (when it is one of its ends).
    static void fromVirtualLink(ExtendedSearchEdge& out, std::uint32_t id, std::uint32_t node,
                                const VirtualLinkRecord& link, const VirtualLinkSource* source);
    // An edge of the atlas-level graph file: w0 = bytes 0-3, w1 = bytes 4-7.
    static void fromPackedEdge(SearchEdge& out, std::uint32_t w0, std::uint32_t w1);
    static void fromPackedEdge(SearchEdge& out, const std::uint8_t (&bytes)[8]);

    // The elements a virtual link descriptor stands for.
    static void virtualLinkElements(const ExtendedSearchEdge& edge, std::vector<std::uint32_t>& out);

    friend bool operator==(const SearchEdge& a, const SearchEdge& b) { return a.words == b.words; }
};

// A virtual link's descriptor with the link itself and the source of its
// element list behind it.
struct ExtendedSearchEdge {
    SearchEdge edge;
    VirtualLinkRecord link;
    const VirtualLinkSource* source = nullptr;
};

// A descriptor with its map.  Virtual references (the junction links) carry
// their global ids themselves.
struct SearchEdgeRef {
    std::uint8_t isVirtual = 0;
    std::int32_t map = 0;
    SearchEdge edge;
    std::uint32_t firstId = 0;
    std::uint32_t secondId = 0;

    std::uint32_t edgeId() const;
    std::uint32_t reachedNodeId() const;
    // Side 0 forward, 1 backward; any other side is never passable.
    bool isPassable(std::uint32_t side) const;
};

// An overview graph record with its map.
struct TGraphEdgeRef {
    static constexpr std::size_t kRecordWords = 12;

    std::uint8_t isVirtual = 0;
    std::int32_t map = 0;
    // Words 1 and 2 the first and second local ids, word 11 a flag word.
    std::array<std::uint32_t, kRecordWords> record{};
    std::uint32_t firstGlobal = 0;
    std::uint32_t secondGlobal = 0;

    std::uint32_t firstId() const;
    std::uint32_t secondId() const;
    std::uint32_t flagWord() const { return record[kRecordWords - 1]; }
    static TGraphEdgeRef makeVirtual(std::uint32_t first, std::uint32_t second);
    // Neither virtual nor of a map: what a look-up that finds nothing gives.
    static TGraphEdgeRef none();
};

// What seeding a search asks of the path search state: the ids its graph
// gives a list of seed positions and the cost of leaving a position toward
// one end of its element.
class PathSearch {
public:
    virtual ~PathSearch();
    virtual MapRoadGraph& seedGraph() = 0;
    // The first id of the list; the descriptors of position i are this + 2i
    // (toward the end node) and + 2i + 1 (toward the start node).
    virtual std::uint32_t seedBaseId(const std::vector<EdgePosition>& positions) = 0;
    // Direction 1 toward the element's end node; -1 when closed.
    virtual std::uint32_t leaveCost(const EdgePosition& position, std::uint32_t direction) = 0;

    // Two descriptors per position; out takes them only when one at least is
    // passable, else it is emptied.  Returns the first id.
    std::uint32_t seedEdges(const std::vector<EdgePosition>& positions, bool f, std::vector<SearchEdge>& out);
};

}  // namespace routing::multimap

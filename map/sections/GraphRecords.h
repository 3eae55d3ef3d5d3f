// The records a road graph section hands out: nodes, edges, edge locations,
// details, summaries and junction information.  Their field order is the
// order the record readers fill them in; the caches copy them whole.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "map/sections/RoadGraphData.h"

namespace map {

struct NodeRecord {
    std::uint32_t firstOutgoing = 0;
    std::uint32_t firstIncoming = 0;
    std::uint32_t dictionaryValue = 0;
    std::uint32_t id = 0;
    std::uint32_t outgoingEnd = 0;
    std::uint32_t incomingEnd = 0;
    // Low 16 bits: the outgoing count; bit 16: a border node.
    std::uint32_t countWord = 0;
    std::uint32_t classMaskA = 0;
    std::uint32_t classMaskB = 0;
    std::uint32_t laneField = 0;

    std::uint32_t outgoingCount() const { return countWord & 0xFFFFu; }
    bool isBorder() const { return (countWord & 0x10000u) != 0; }
};

// Where an edge's record lies, as the edge index table gives it: w0-w3 (the
// older graph versions' four row values), the byte offset of the record,
// and w5: bits 0-25 a value, 26-28 the bit offset, 29-31 three flags
// (29: a composite edge, 30 and 31: passable in and against the stored
// direction).
struct EdgeLocation {
    std::array<std::uint32_t, 4> w{};
    std::uint32_t byteOffset = 0;
    std::uint32_t w5 = 0;

    std::uint32_t bitOffset() const { return (w5 >> 26) & 7u; }
    bool isComposite() const { return (w5 & (1u << 29)) != 0; }
};

struct EdgeRecord {
    // Node word bit 31: a composite edge of the newer layout.  Flag word:
    // bits 0-25 the length, 26/27 passable in/against the stored direction,
    // 28 a composite edge of the older layout, 29 stored against the
    // direction of travel, 30 (older layout) a composite edge that starts at
    // node B, 31 the edge has conditional rules.
    static constexpr std::uint32_t kNewerComposite = 1u << 31;
    static constexpr std::uint32_t kLengthMask = 0x3FFFFFFu;
    static constexpr std::uint32_t kForward = 1u << 26;
    static constexpr std::uint32_t kBackward = 1u << 27;
    static constexpr std::uint32_t kOlderComposite = 1u << 28;
    static constexpr std::uint32_t kReversed = 1u << 29;
    static constexpr std::uint32_t kConditional = 1u << 31;

    std::uint32_t edgeId = 0;
    std::uint32_t nodeA = 0;
    // Bits 0-25 a node id (the node count for none), 26-30 the coordinate
    // bits, 31 a composite edge of the newer layout.
    std::uint32_t nodeWord = 0;
    // Older layout: the offsets of the two parts of a composite edge.
    std::uint32_t partOffsets = 0;
    std::uint32_t accessMask = 0;
    std::array<std::uint32_t, 4> classWords{};
    // The turn table slots at the edge's two ends.
    std::array<std::uint8_t, 2> slots{};
    std::uint16_t unused = 0;
    std::uint32_t matrixRow = 0;
    std::array<std::uint32_t, 4> rowValues{};
    std::uint32_t nodeB = 0;
    std::uint32_t firstPart = 0;
    std::uint32_t lastPart = 0;
    std::int32_t cost = 0;
    std::int32_t reverseCost = 0;
    std::uint32_t flags = 0;
    std::uint64_t detailPosition = 0;

    std::uint32_t length() const { return flags & kLengthMask; }
    std::uint32_t coordinateBits() const { return (nodeWord >> 26) & 31u; }
    bool isNewerComposite() const { return (nodeWord & kNewerComposite) != 0; }
    bool isOlderComposite() const { return (flags & kOlderComposite) != 0; }
    bool isReversed() const { return (flags & kReversed) != 0; }
};

// The access mask and class words of an edge, as readEdge leaves them.
struct EdgeSummary {
    std::uint32_t accessMask = 0;
    std::array<std::uint32_t, 4> classWords{};
};

// An edge as a route or a composite edge lists it: direction 1 travels it
// the stored way.
struct EdgeReference {
    std::uint8_t direction = 0;
    std::uint32_t edge = 0;

    bool operator==(const EdgeReference&) const = default;
};

struct EdgeDetails {
    // The fixed part, which the caches keep apart from the lists.
    std::array<std::uint32_t, 4> classWords{};
    std::uint16_t packed = 0;
    std::uint8_t attribute = 0;
    std::uint8_t classValue = 0;
    std::int32_t nameB = -1;
    std::int32_t nameA = -1;
    // Bits 0-29 the flag field, 30 an extra list is present, 31 class
    // entries are present.
    std::uint32_t flags = 0;

    std::vector<std::uint32_t> edges;
    os::String nameBText;
    os::String nameAText;
    std::vector<std::uint32_t> extra;
    std::vector<ClassEntry> classEntries;
    std::vector<std::uint32_t> further;
    std::uint8_t secondAttribute = 0;
    std::uint8_t secondClassValue = 0;

    // Back to an empty record before a read fills it; the lists keep their
    // buffers for the next read.
    void clear() {
        classWords = {};
        packed = 0;
        attribute = 0;
        classValue = 0;
        nameB = -1;
        nameA = -1;
        flags = 0;
        edges.clear();
        nameBText = os::String();
        nameAText = os::String();
        extra.clear();
        classEntries.clear();
        further.clear();
        secondAttribute = 0;
        secondClassValue = 0;
    }
};

struct EdgeInfo {
    std::uint8_t attribute = 0;
    std::uint8_t classValue = 0;
    std::uint16_t packed = 0;
    std::int32_t nameB = -1;
    std::int32_t nameA = -1;
    os::String nameBText;
    os::String nameAText;
};

struct LaneItem {
    std::uint16_t kind = 0;
    std::uint16_t value = 0;
    std::uint32_t distance = 0;
    os::String text;
};

struct SignpostGroup {
    std::vector<os::String> texts;
    std::vector<LaneItem> lanes;
};

struct JunctionInfo {
    std::uint8_t flag = 0;
    std::array<std::uint8_t, 2> values{};
    std::vector<SignpostGroup> groups;
};

// laneEntries' request: two runs, A of lane ids and B of positions in the
// caller's text list, each with the class index whose mask spreads its
// lanes over groups.
struct LaneRequest {
    std::uint32_t firstA = 0;
    std::uint32_t startB = 0;
    std::uint32_t further1 = 0;
    std::uint32_t further2 = 0;
    std::uint32_t endA = 0;
    std::uint32_t endB = 0;
    std::uint32_t further3 = 0;
    std::uint32_t classIndexB = 0;
    std::uint32_t classIndexA = 0;
    std::uint32_t value = 0;
};

struct LaneEntry {
    // Run A: the lane id; run B: the caller's text at that position, when
    // the list holds one.
    std::uint32_t laneId = 0;
    const os::String* text = nullptr;
    std::uint32_t group = 0;
    std::uint32_t value = 0;
    // 0 for run A, 1 for run B.
    std::uint32_t run = 0;
};

// One record of the condition record list: a text (the letters a rule tests,
// for instance), a value, a file position and a further value.
struct ConditionRecord {
    os::String text;
    std::int32_t value = -1;
    std::uint64_t position = 0;
    std::uint32_t further = 0;
};

// Told the count of a node's outgoing edges, then handed each of them.
class EdgeVisitor {
public:
    virtual ~EdgeVisitor() = default;
    virtual void count(std::uint32_t n) = 0;
    virtual void visit(const EdgeRecord& edge) = 0;
};

}  // namespace map

// The routing graph image of an atlas ("YRTG"), the graph that joins the
// maps of one atlas, as it stands inside a map file of format 76 or later.
//
// Layout (all integers little-endian, offsets relative to the image start,
// 64-bit as a low and a high word): a 4168-byte header (magic, version 3,
// header size 4168, a reserved word, seven section offsets, then per graph
// slot the first node index entry, the shared element count and the map
// identity {16-bit number, two bytes, 32-bit stamp}); at 4168 the
// equivalence list (count, then pairs of element id and group).  Then, in
// the order written here: the turn table section ("YRCR", the attribute
// dictionary layout), the condition section (group count, item count, per
// group a count byte and its 24-byte items), the date-time rule section
// (list count, rule count, per list a count byte and its 12-byte rules), the
// cost class section (class count, key count, column total, the keys, one
// column count byte per class, then the applicability bits, low bit first,
// bit (first column of the class + column) x keys + key position), the
// profile section (one profile, then optionally "TGRC", a count and that
// many profiles), the node index table (a 32-bit position per node,
// relative to the node data) and the node data (per node a head word, its
// edges as two words each, then edges x columns costs, column-major).
//
// The reserved header word at 12 is left open by the layout; it is written 0.
//
// Every count and offset can be replaced, and the image cut short, so that
// broken images can be written too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapwriter/AttributeDictionaryWriter.h"
#include "mapwriter/RoutingProfileWriter.h"

namespace map::writer {

struct RoutingGraphEdge {
    std::uint32_t w0 = 0;
    std::uint32_t w1 = 0;
};

struct RoutingGraphNodeRecord {
    std::uint32_t costClass = 0;          // 12 bits
    std::uint32_t turnTable = 0;          // 15 bits
    std::vector<RoutingGraphEdge> edges;  // at most 31
    // edges x columns of the cost class, column-major; written as given.
    std::vector<std::uint32_t> costs;
    // Written into the head in place of the edge count.
    std::optional<std::uint32_t> storedEdgeCount;
};

struct RoutingGraphMapIdentity {
    std::uint16_t number = 0;
    std::uint8_t firstPart = 0;
    std::uint8_t secondPart = 0;
    std::int32_t stamp = 0;
};

struct RoutingGraphConditionItem {
    std::uint32_t type = 0;      // +0
    std::uint32_t word4 = 0;     // +4
    std::uint32_t value = 0;     // +8
    std::uint32_t word12 = 0;    // +12
    std::uint8_t flags = 0;      // +16
    std::uint32_t ruleList = 0;  // +20
};

// month, day, hour, minute of the start and of the end, weekdays, two
// condition flags and the last-in-group flag, one byte each.
using RoutingGraphDateRule = std::array<std::uint8_t, 12>;

struct RoutingGraphFileDescription {
    std::string magic = "YRTG";
    std::uint32_t version = 3;
    std::uint32_t headerSize = 4168;

    // slots[s][a]: the node of graph slot s with local id a.  Each slot's
    // first index entry follows the previous slot's last one.
    std::vector<std::vector<RoutingGraphNodeRecord>> slots;
    std::array<std::uint32_t, 256> sharedElementCounts{};
    std::array<RoutingGraphMapIdentity, 256> identities{};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> equivalences;

    AttributeDictionaryDescription turnTables;
    std::vector<std::vector<RoutingGraphConditionItem>> conditionGroups;
    std::vector<std::vector<RoutingGraphDateRule>> ruleLists;
    std::vector<std::uint32_t> profileKeys;
    // Per class, per column, the keys it applies to: key position p is bit
    // p % 32 of word p / 32 (a word not given holds none).
    using KeyMask = std::vector<std::uint32_t>;
    std::vector<std::vector<KeyMask>> costClasses;

    std::vector<RoutingProfileRecord> profiles{RoutingProfileRecord{}};
    // Writes the first profile, then "TGRC", the count and all profiles.
    bool profileList = false;

    // Written in place of the real values (broken images).
    std::optional<std::uint32_t> equivalenceCount;
    std::optional<std::uint32_t> conditionItemCount;
    std::optional<std::uint32_t> conditionGroupCount;
    std::optional<std::uint32_t> ruleCount;
    std::optional<std::uint32_t> ruleListCount;
    std::optional<std::uint32_t> costClassCount;
    std::optional<std::uint32_t> columnTotal;
    std::optional<std::uint32_t> profileListCount;
    // Header offsets 16 to 64 by section, in header order.
    std::array<std::optional<std::uint64_t>, 7> sectionOffsets;
    std::array<std::optional<std::uint32_t>, 256> nodeIndexStarts;
    // Keeps this many bytes of the image.
    std::optional<std::size_t> cutTo;
};

enum class RoutingGraphSection : std::size_t {
    NodeIndex,
    NodeData,
    TurnTables,
    Conditions,
    Rules,
    CostClasses,
    Profiles,
};

struct WrittenRoutingGraphFile {
    std::vector<std::uint8_t> bytes;
    // Where each section was written, in header order.
    std::array<std::uint64_t, 7> sections{};
    std::array<std::uint32_t, 256> nodeIndexStarts{};

    std::uint64_t section(RoutingGraphSection s) const { return sections[static_cast<std::size_t>(s)]; }
};

WrittenRoutingGraphFile writeRoutingGraphFile(const RoutingGraphFileDescription& d);

// An element id with the graph slot in the map-number field: slots 0-31 in
// bits 26-30 (local ids of 26 bits), 32-159 as 32 + bits 24-30 with bit 31
// set (local ids of 24 bits).
std::uint32_t routingGraphElementId(std::uint32_t slot, std::uint32_t localId);

}  // namespace map::writer

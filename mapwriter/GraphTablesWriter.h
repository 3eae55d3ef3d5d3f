// The road graph tables that the graph section reads beside the records:
// the adjacency table, junction keys and their payloads, the flag matrix,
// the node links and the condition record list.  They are written into the
// positions the road graph header locates, so a graph comes out whole from
// one description; what the records need comes from the caller's content.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "mapwriter/RoadGraphWriter.h"

namespace map::writer {

// A text id, or none.
using OptionalText = std::optional<std::uint32_t>;

struct JunctionLaneRecord {
    OptionalText text;
    // Up to version 29: 3, 16 and 16 bits, the distance stored in thousands
    // (it must be a multiple of 1000).  From version 30: the two lane tables
    // code kind and value, index table C the distance.
    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    std::uint32_t distance = 0;
};

struct JunctionSignpostRecord {
    std::vector<OptionalText> texts;
    std::vector<JunctionLaneRecord> lanes;
};

struct JunctionRecord {
    std::uint32_t fromEdge = 0;
    bool fromDirection = false;
    std::uint32_t toEdge = 0;
    bool toDirection = false;
    // Coded with the junction table.
    std::optional<std::array<std::uint32_t, 2>> values;
    std::vector<JunctionSignpostRecord> groups;
};

struct ConditionListRecord {
    OptionalText text;
    OptionalText value;
    // Distance back from the list's own position.
    std::uint32_t back = 0;
    std::uint32_t further = 0;
};

struct GraphTables {
    // Text ids in junction payloads and condition records.
    std::uint32_t textIdWidth = 0;
    // The edge ids of the incoming lists, node after node.
    std::vector<std::uint32_t> adjacency;
    // Written sorted by from edge, from direction, to edge, to direction.
    std::vector<JunctionRecord> junctions;
    // Rows of the flag matrix; the row width is the longest row's.
    std::vector<std::vector<bool>> flagMatrix;
    // Per edge, the directed edges linked to its even direction; none
    // writes no node links.
    std::optional<std::vector<std::vector<std::uint32_t>>> nodeLinks;
    std::uint8_t linkIndexWidth = 16;
    std::optional<std::vector<ConditionListRecord>> conditionRecords;
    std::uint32_t conditionWidthA = 12;
    std::uint32_t conditionWidthB = 8;
};

// Sets the fields of d that tell of t's tables: the junction table and its
// count, the values t codes with decoding tables, the flag matrix size and
// the condition record list.  Writers of other tables whose layout follows
// d (the records) take d from here.
void describeGraphTables(RoadGraphDescription& d, const GraphTables& t);

// The graph of d with the tables of t in place (d's junction, flag matrix,
// node link and condition list fields are set from t); content supplies the
// other located tables.  Values t codes with decoding tables are added to
// those tables.
WrittenRoadGraph writeGraphWithTables(RoadGraphDescription d, const GraphTables& t,
                                      const RoadGraphContent& content = {});

// The 33-byte table a 32-bit mask turns into, and a value coded through it
// (the index in byte-32 bits, then the value in the indexed width).
std::array<std::uint8_t, 33> indexTableOf(std::uint32_t mask);
void putIndexCoded(BitSink& out, const std::array<std::uint8_t, 33>& table, std::uint32_t value);

}  // namespace map::writer

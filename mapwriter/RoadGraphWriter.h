// The road graph section of a routing map ("YRRF"): the tables the graph's
// second reading stage loads (decoding tables, class descriptors, the
// profile keys behind the border cost matrix, node links, class masks, the
// lane index, condition rules and class entries, the "YRCR" dictionary),
// then the header behind them, which locates each table by its distance
// back from the header's own position.  Tables no reader of the header
// loads get a placeholder word of their own, so each has a position.
//
// Fields are written as given, so broken sections (versions out of range,
// widths over their limits, too many nodes or profiles) come from the same
// description.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapwriter/AttributeDictionaryWriter.h"
#include "mapwriter/RoutingProfileWriter.h"

namespace map::writer {

// A time window as stored: two points of 4, 5, 5 and 6 bits (month, day,
// hour, minute), weekdays in 7 bits, three flags.
struct TimeRuleRecord {
    std::array<std::uint32_t, 4> start{};
    std::array<std::uint32_t, 4> end{};
    std::uint32_t weekdays = 127;
    bool needsConditionA = false;
    bool needsConditionB = false;
    bool lastInGroup = true;
};

// One class entry.  The newer layout stores kind, value, b, a and c; the
// older one a code (given in kind), the value and one more value (given in
// b).  Values are coded with the three via tables, the extra with the
// condition table, and every value used is added to its table; class
// entries without via tables throw std::invalid_argument.
struct ClassEntryRecord {
    std::uint32_t kind = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    std::uint32_t value = 0;
    bool hasExtra = false;
    std::uint32_t extra = 0;
};

struct NodeLinkRecord {
    std::uint8_t width = 0;
    // Relative to the directory.
    std::int32_t indexPosition = 0;
    std::int32_t listPosition = 0;
    std::int32_t totalLinks = 0;
};

struct LaneIndexRecord {
    std::uint32_t mask = 0;
    std::vector<std::uint32_t> values;
};

struct RoadGraphDescription {
    std::string magic = "YRRF";
    std::uint32_t version = 27;
    std::uint32_t nodeCount = 4;
    std::uint32_t edgeCount = 3;
    std::uint32_t incomingShortfall = 0;
    std::array<std::int32_t, 3> minimum{-100, 50, 0};
    std::array<std::int32_t, 3> maximum{900, 300, 20};
    std::uint32_t language = 1049;
    std::uint32_t profileCount = 1;
    // Border nodes: their ids, then a zero cost matrix of cost width bits
    // per profile and node pair, then the profile keys.
    std::vector<std::uint32_t> borderNodes;
    std::uint32_t costWidth = 8;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> profileKeys;

    std::uint32_t edgeFieldWidthA = 5;
    std::uint32_t edgeFieldWidthB = 6;
    std::uint32_t edgeFieldWidthC = 7;
    std::uint32_t classIndexWidth = 2;
    std::uint32_t edgeFieldWidthD = 3;
    std::uint32_t storedByte47 = 0;
    // Stored in the header; the tables are always written canonically.
    std::uint32_t tableEncoding = 2;
    std::uint32_t coordinateBits = 24;
    std::uint32_t storedByte51 = 0;
    std::uint32_t edgeOffsetWidth = 20;

    bool junctions = false;
    std::uint32_t junctionKeyExtraWidth = 0;
    std::uint32_t junctionCount = 0;
    // The values of the restriction-kind table, when the graph has one.
    std::optional<std::vector<std::uint32_t>> restrictionKinds;

    RoutingProfileRecord profile0;
    // The optional table as stored: 0 or a back distance.
    std::uint32_t optionalTable = 0;
    std::optional<std::uint32_t> optionalValue;
    std::uint32_t storedWidth = 10;
    std::uint32_t restrictionValueWidth = 4;
    std::uint32_t maskA = 0xFFFFFF00u;
    std::uint32_t maskB = 0xFFFF0F0Fu;
    std::uint32_t flagFieldWidth = 3;
    std::optional<NodeLinkRecord> nodeLinks;
    bool extraEdgeLists = false;
    bool profileOverride = false;
    bool storedFlag74 = false;
    // Versions 26 on.
    bool viaTables = false;

    // Versions 27 on.
    std::uint32_t laneFieldCount = 1;
    std::array<std::uint32_t, 2> storedBytes76{};
    // 8 bits up to version 28, 32 bits behind the class entry block from 29.
    std::uint32_t matrixRowWidth = 3;
    std::uint32_t matrixRowCount = 5;
    std::uint32_t classMaskCount = 0;
    // Versions 29 on.
    std::uint32_t matrixUnit = 4;
    // The masks; from version 29 also the width and the 5-bit values, width
    // rows of one value per mask.
    std::vector<std::uint32_t> classMasks;
    std::uint32_t classMaskWidth = 0;
    std::vector<std::uint32_t> classMaskValues;
    std::optional<LaneIndexRecord> laneIndex;

    std::optional<std::vector<RoutingProfileRecord>> profileBlock1;
    // With descriptorLevel; the class table is then written at that level.
    std::optional<std::vector<RoutingProfileRecord>> profileBlock2;
    std::uint32_t descriptorLevel = 0;
    std::vector<RoadClassRecord> classes;
    std::optional<std::uint32_t> classCountOverride;
    std::optional<std::vector<TimeRuleRecord>> conditions;
    bool conditionRecordList = false;
    std::optional<std::vector<std::vector<ClassEntryRecord>>> classEntryGroups;
    bool newerClassEntryLayout = false;
    // Versions 30 on.
    std::uint32_t maskC = 0xFFFFFFF0u;
    // Version 31.
    std::array<bool, 2> storedBits85{};
    std::optional<std::vector<RoutingProfileRecord>> profileBlock3;

    AttributeDictionaryDescription dictionary;
    // Values of the decoding tables by name (first, x, y, attribute,
    // junction, old, shapes, names, via1, via2, via3, classmask, condition,
    // lane1, lane2); a table not named here codes 1, 2 and 3.
    std::map<std::string, std::vector<std::uint32_t>> tableValues;
};

struct WrittenRoadGraph;

// The contents of a table that the header only locates (nodes, edges,
// edgeindex, details, adjacency, ...: the placeholder names), asked for once
// the decoding tables are written so that records can be coded with their
// codes.  Empty bytes keep the placeholder.
using RoadGraphContent =
    std::function<std::vector<std::uint8_t>(const std::string& name, const WrittenRoadGraph& written)>;

struct WrittenRoadGraph {
    // The file: a few bytes in front, the tables, then the header.
    std::vector<std::uint8_t> bytes;
    std::uint32_t headerOffset = 0;
    // File positions of the tables, by name (the table names above and
    // descriptors, borders, links, classmasks, lanes, rules, entries,
    // dictionary, and the placeholders by their role).
    std::map<std::string, std::uint32_t> positions;
    // The codes of the decoding tables, by name.
    std::map<std::string, PrefixCode> codes;
};

WrittenRoadGraph writeRoadGraph(const RoadGraphDescription& d, const RoadGraphContent& content = {});

}  // namespace map::writer

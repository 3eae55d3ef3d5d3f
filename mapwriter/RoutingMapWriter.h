// A whole routing map file: the 208-byte header with a data offset, the
// extension with the section table position (240), the additional-index
// directory position (252), the table encoding (281) and the outline record
// (320 to 495); then the sections, the section table (positions stored as
// distances back from the table), the road graph ("YRRF") with its text
// area, and the 32-byte directory, which also ends the graph data.
//
// The road graph's header sits at the map's data offset; its text area
// holds the given texts coded with the graph's first table.
//
// Fields are written as given, so broken maps come from the same
// description.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapwriter/GraphRecordWriter.h"
#include "mapwriter/GraphTablesWriter.h"
#include "mapwriter/MapHeaderWriter.h"
#include "mapwriter/RoadGraphWriter.h"

namespace map::writer {

// One entry of the section table.  A section with bytes is written in front
// of the table and its entry points at it; one without stores (0, length).
struct RoutingMapSection {
    std::optional<std::vector<std::uint8_t>> bytes;
    std::uint32_t length = 0;
};

struct RoutingMapTextLanguage {
    std::uint16_t id = 0;
    std::vector<std::u16string> texts;
};

// Outline rings, written as bits in front of the sections; the record's
// base (52, 56), ring count (76), bit position (80) and widths (164, 165,
// 169) are then set from this, over the given record.
struct RoutingMapOutline {
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    std::uint8_t xWidth = 0;
    std::uint8_t yWidth = 0;
    std::uint8_t countWidth = 0;
    // Offsets from the base; each ring's point count is stored in countWidth
    // bits, each offset in its width (higher bits are cut off).
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> rings;
    // The ring count stored in the record; the number of rings when unset.
    std::optional<std::uint32_t> storedRingCount;
    // Stored in place of the real position when set (0 for none).
    std::optional<std::uint32_t> storedBitPosition;
    // Bits written in front of the rings, so that they start inside a word.
    std::uint32_t leadingBits = 0;
};

struct RoutingMapDescription {
    // Version 19 to 22; the data offset is filled in.
    MapHeader header;
    // With a network, the graph is the network's (describeRoadNetwork) and
    // its records fill the located tables; graph and graphContent are then
    // not used.
    std::optional<RoadNetwork> network;
    RoadGraphDescription graph;
    // Contents of the graph's located tables other than its text area (see
    // writeRoadGraph).
    RoadGraphContent graphContent;
    // Junction tables, the flag matrix, node links and the condition list,
    // written as writeGraphWithTables writes them (over the network's graph
    // too); graphContent then supplies only the other tables.
    std::optional<GraphTables> tables;

    // The texts of the graph's language (its language row), then those of
    // further languages.
    std::vector<std::u16string> texts;
    std::vector<RoutingMapTextLanguage> furtherTexts;

    bool withSectionTable = true;
    std::array<RoutingMapSection, 8> sections{};
    bool withDirectory = true;
    // Eight little-endian words; word 3 (byte 12) would be the forward
    // offset of an additional index, which has no layout: keep it 0.
    std::array<std::uint32_t, 8> directory{};
    // Bytes written right behind the directory, whose word 3 then gives
    // their forward offset (32): an additional index of object types.
    std::optional<std::vector<std::uint8_t>> additionalIndex;
    // Written after the directory and the additional index (the street
    // record header, for instance, which the directory's word 4 reaches
    // forward).
    std::vector<std::uint8_t> afterDirectory;
    std::uint8_t tableEncoding = 2;
    std::array<std::uint8_t, 176> outline{};
    std::optional<RoutingMapOutline> outlineRings;
};

struct WrittenRoutingMap {
    std::vector<std::uint8_t> bytes;
    std::uint32_t dataOffset = 0;
    // 0 when absent.
    std::uint32_t sectionTable = 0;
    std::uint32_t directory = 0;
    // Map offsets of the sections that have bytes; 0 for the others.
    std::array<std::uint32_t, 8> sectionPositions{};
    // Where the graph's own bytes begin in the map: its table positions are
    // this plus the positions of the written graph.
    std::uint32_t graphBase = 0;
    WrittenRoadGraph graph;
};

WrittenRoutingMap writeRoutingMap(const RoutingMapDescription& d);

}  // namespace map::writer

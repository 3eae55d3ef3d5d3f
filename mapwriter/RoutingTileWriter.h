// Routing tiles ("YRTR") of versions 3 to 5, and broken ones: nodes and
// edges are laid out as bit records, named by their offsets from the end of
// the header, with the key table or the grid index and the link lists
// behind them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapwriter/AttributeDictionaryWriter.h"
#include "mapwriter/RoutingProfileWriter.h"

namespace map::writer {

struct TileEdgeRecord {
    std::uint32_t target = 0;  // index into the tile's nodes
    std::uint32_t length = 0;
    std::uint32_t costValue = 0;
    std::uint32_t classIndex = 0;
    std::uint32_t slotA = 0;  // version 5
    std::uint32_t slotB = 0;
};

struct TileNodeRecord {
    std::uint32_t key = 0;
    std::uint32_t code = 0;  // dictionary code, version 5
    std::vector<TileEdgeRecord> edges;
};

struct TileKeyLink {
    std::uint32_t node = 0;  // index into the tile's nodes
    std::uint32_t value = 0;
    bool withFlag = true;
    bool withoutFlag = true;
};

struct TileKeyRecord {
    std::uint32_t key = 0;
    std::uint32_t list = 0;  // index into keyLists
};

struct RoutingTileDescription {
    std::string magic = "YRTR";
    std::uint32_t version = 4;
    std::uint32_t stored[3] = {0, 0, 0};
    std::uint32_t firstInnerNode = 0;  // index into nodes
    std::vector<std::uint32_t> classWords = {0};
    RoutingProfileRecord profile;
    std::uint32_t linkValueWidth = 8;
    std::uint32_t lengthWidth = 16;
    std::uint32_t costWidth = 8;
    std::uint32_t keyWidth = 16;
    std::uint32_t gridBits = 16;
    std::vector<TileNodeRecord> nodes;
    // Versions 4 and 5, sorted by key; the last record's index is the limit.
    std::vector<TileKeyRecord> keys;
    std::vector<std::vector<TileKeyLink>> keyLists;
    // Version 3: lists of node indices that link words name.
    std::vector<std::vector<std::uint32_t>> nodeLists;
    // Version 3: the grid index, stored as given at the end.
    std::vector<std::uint8_t> spatialIndex;
    AttributeDictionaryDescription dictionary;  // version 5
    // Written in place of the real ones (broken tiles).
    std::optional<std::uint32_t> nodeAreaEnd;
    std::optional<std::uint32_t> keyCount;
    std::optional<std::uint32_t> classCount;
    std::optional<std::uint32_t> linkArea;
};

struct WrittenRoutingTile {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> nodeIds;
    std::vector<std::vector<std::uint32_t>> edgeIds;  // by node
    std::uint32_t nodeAreaEnd = 0;
    std::uint32_t lastEdgeId = 0;
    std::uint32_t linkArea = 0;                  // bit position
    std::vector<std::uint32_t> nodeListOffsets;  // from the link area
    std::uint32_t spatialIndexPosition = 0;      // byte position
};

WrittenRoutingTile writeRoutingTile(const RoutingTileDescription& d);

}  // namespace map::writer

// The spatial index of a road graph ("YRRT"): an optional tag with a
// format word, then a bit stream (low bits first in little-endian 32-bit
// words) of the header (item count; id, count, child x, child y and skip
// widths; the item-boxes bit when the format is above 0) and the tree.
//
// A node is a run of entries: the box relative to the node's origin (x0,
// x1 in the node's x width, y0, y1 in its y width), a kind bit (1: items),
// a last bit, then either the id count, the ids and (with item boxes)
// behind them each id's box relative to the entry (x0, x1, y0, y1 in the
// bit lengths of the entry's width and height), or the child's x and y widths and a skip: the
// child starts that many bits after the skip field.  The root's origin is
// (-180, -90) degrees in map units and its widths are 32.  Children are
// written behind their parent's entries, in entry order, so skips are known
// once the children are laid out.
//
// Widths are taken from the largest values unless given, and every field
// can be given as stored, so broken indexes (skips outside the index,
// widths that grow, trees too deep, a node without its last entry) come
// from the same description.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

// x0, y0, x1, y1, inclusive, in index units.
using IndexBox = std::array<std::int32_t, 4>;

struct RoadIndexEntry {
    IndexBox box{};
    // An item entry lists ids; a child entry holds the child's entries.
    bool item = true;
    std::vector<std::uint32_t> ids;
    // One per id when the index has item boxes (absolute).
    std::vector<IndexBox> idBoxes;
    std::vector<RoadIndexEntry> children;
    // As stored, in place of what the layout computes.
    std::optional<std::uint32_t> count;
    std::optional<std::uint32_t> childXWidth;
    std::optional<std::uint32_t> childYWidth;
    std::optional<std::uint32_t> skip;
    // Cleared on a node's final entry: the node runs on into what follows.
    bool lastBit = true;
};

struct RoadIndexDescription {
    // Without the tag the format word is not written and counts as 0.
    bool tag = true;
    std::uint32_t format = 1;
    bool itemBoxes = false;
    // The number of distinct ids unless given.
    std::optional<std::uint32_t> itemCount;
    std::optional<std::uint32_t> idWidth;
    std::optional<std::uint32_t> countWidth;
    std::optional<std::uint32_t> childXWidthBits;
    std::optional<std::uint32_t> childYWidthBits;
    std::optional<std::uint32_t> skipWidth;
    std::vector<RoadIndexEntry> root;
};

// The root's origin: (-180, -90) degrees in map units.
inline constexpr std::int32_t kRoadIndexOriginX = -(1 << 30);
inline constexpr std::int32_t kRoadIndexOriginY = -(1 << 29);

struct WrittenRoadIndex {
    std::vector<std::uint8_t> bytes;
    // Bit positions from byte 0: the root node and every child node in the
    // order the layout wrote them (depth first).
    std::uint64_t rootBit = 0;
    std::vector<std::uint64_t> childBits;
    std::uint32_t skipWidth = 0;
};

WrittenRoadIndex writeRoadSpatialIndex(const RoadIndexDescription& d);

struct RoadIndexItem {
    std::uint32_t id = 0;
    IndexBox box{};
};

// A quadtree over the items: a node of at most leafItems items is one item
// entry of them all; a larger node splits its bounds in four, keeps the
// items that straddle the split as item entries of their own and hands the
// others to child entries, in the order south-west, south-east,
// north-west, north-east.
RoadIndexDescription layoutRoadIndex(const std::vector<RoadIndexItem>& items, std::uint32_t leafItems,
                                     bool itemBoxes);

}  // namespace map::writer

// Spatial index sections of classic vector maps: a quad tree over a grid of
// level-11 cells, every record in a cell of the deepest level, the record ids
// in leaf order, and for versions 1 and 2 the type groups of each subtree.
// The layout facts of the written tree are returned beside the bytes, so
// tests can check queries against it and damage single fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace map::writer {

struct SpatialRecord {
    std::uint32_t id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t typeCode = 0;
};

// How an index is laid out: its version, grid, depth and type groups.
struct SpatialIndexShape {
    // Written when set (maps of version 23 and the third index carry it):
    // 0, 1 or 2, or any other value for a damaged index.  Absent means an
    // index of version 0.
    std::optional<std::uint8_t> versionByte;
    // The grid the cells are laid out in: what the opener will use (always
    // 1 for versions 1 and 2).
    std::uint8_t gridVariant = 0;
    // The deepest level is depth + 10.
    std::uint8_t depth = 4;
    // Versions 1 and 2: type groups; a code the table does not list goes to
    // the catch-all group, numbered groupCount.
    std::uint16_t groupCount = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> typeTable;  // {code, group}, sorted by code
    // Writes the top cells without children, holding their records
    // themselves above the deepest level: a shallow or damaged tree.
    bool childlessCells = false;
    // Overrides of the widths and sizes the writer would choose.
    std::optional<std::uint8_t> childPositionWidth;
    std::optional<std::uint8_t> recordIdWidth;
    std::optional<std::uint8_t> recordIndexWidth;
    std::optional<std::uint32_t> recordsSizeBits;
};

struct SpatialIndexFile {
    struct Node {
        int level = 0;
        std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Bit offset of the body from the start of the node data.
        std::uint64_t bodyBit = 0;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        // Node numbers of the children by quadrant (-1: none) and the bit
        // offsets of their position fields in the node data.
        std::array<int, 4> children{-1, -1, -1, -1};
        std::array<std::uint64_t, 4> childPositionBit{};
        // Group numbers the subtree holds, ascending.
        std::vector<std::uint16_t> groups;
        // Distribution codes by entry of groups (nodes above the deepest level).
        std::vector<std::uint8_t> codes;
    };

    std::vector<std::uint8_t> bytes;
    std::size_t headerSize = 0;
    std::size_t nodeDataAt = 0;
    std::size_t recordsAt = 0;
    std::uint8_t recordIdWidth = 0;
    std::uint8_t recordIndexWidth = 0;
    std::uint8_t childPositionWidth = 0;
    // Record ids in the order of the records area.
    std::vector<std::uint32_t> recordOrder;
    // Top cells first, in file order; then the other nodes in pre-order.
    std::vector<Node> nodes;
    std::size_t topCellCount = 0;
};

// The cells per band of a grid variant, band 0 at the south pole.
int spatialCellsInBand(int variant, int band);

SpatialIndexFile writeSpatialIndex(const std::vector<SpatialRecord>& records, const SpatialIndexShape& shape);

// Overwrites n bits (at most 64) at a bit offset of a byte buffer, low bit
// first, as the readers take them.
void patchBits(std::vector<std::uint8_t>& bytes, std::uint64_t bit, std::uint64_t value, int n);

}  // namespace map::writer

// The collision grids of a label tile: 16-bit cells laid over the tile's
// pixels, each naming the label that holds it.  The fine grid's cell is half
// a small font's line height; the coarse grid, for icons, is 20 fine cells
// across.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"

namespace render {

class LabelTile;

// A cell: bits 0-11 the owning label's index, bits 12-14 the kind, bit 15
// the side bit (for a neighbour's label: set for the east neighbour, clear
// for the west one).
using GridCell = std::uint16_t;

enum class CellKind : std::uint8_t {
    Free = 0,
    Point = 1,       // a point or icon label of this tile
    Street = 2,      // under a street name's path, owner kNoCellOwner
    RoadNumber = 4,  // index into the tile's road numbers
    Area = 5,        // index into the tile's labels
    Centered = 6,    // index 0
    Neighbour = 7,   // a west or east neighbour's label running into the tile
};

inline constexpr GridCell kCellIndexMask = 0x0FFF;
inline constexpr GridCell kCellKindMask = 0x7000;
inline constexpr GridCell kCellSideBit = 0x8000;
inline constexpr int kCellKindShift = 12;
// The index of cells nobody owns, and one more than the last index a tile's
// labels can use.
inline constexpr std::uint16_t kNoCellOwner = 0x0FFF;

inline constexpr std::uint16_t cellIndex(GridCell c) { return c & kCellIndexMask; }
inline constexpr CellKind cellKind(GridCell c) {
    return static_cast<CellKind>((c & kCellKindMask) >> kCellKindShift);
}
inline constexpr bool cellSide(GridCell c) { return (c & kCellSideBit) != 0; }
inline constexpr bool cellFree(GridCell c) { return cellKind(c) == CellKind::Free; }
inline constexpr GridCell makeCell(CellKind kind, std::uint16_t index, bool side = false) {
    return static_cast<GridCell>((side ? kCellSideBit : 0) | (static_cast<GridCell>(kind) << kCellKindShift) |
                                 (index & kCellIndexMask));
}
// The cell with a new kind and owner and its side bit as it was.
inline constexpr GridCell remarkCell(GridCell old, CellKind kind, std::uint16_t index) {
    return static_cast<GridCell>((old & kCellSideBit) | makeCell(kind, index));
}

// Row-major cells.  Every access clamps the column and row into the grid,
// so a rectangle reaching past an edge lands on the edge cells and never
// outside the storage.
class LabelGrid {
public:
    LabelGrid() = default;
    LabelGrid(const LabelGrid&) = delete;
    LabelGrid& operator=(const LabelGrid&) = delete;

    std::int32_t columns() const { return columns_; }
    std::int32_t rows() const { return rows_; }
    bool isEmpty() const { return columns_ == 0; }

    // Gives the grid columns x rows free cells.  The storage is reallocated
    // only when the number of cells changes, so a tile prepared again at the
    // same size allocates nothing.  A size that is not positive leaves a
    // 0 x 0 grid; false when the cells cannot be had, the grid then 0 x 0.
    bool resize(std::int32_t columns, std::int32_t rows);
    // Back to 0 x 0 with the storage freed; answers the bytes given back.
    std::uint32_t release();
    // Every cell free again.
    void clear();

    // A 0 x 0 grid answers a free scratch cell, so that damaged sizes can
    // never reach outside the storage; what is written there is forgotten
    // on the next access.
    GridCell& cell(std::int32_t column, std::int32_t row) {
        if (cells_.isEmpty()) {
            scratch_ = 0;
            return scratch_;
        }
        return cells_[offset(column, row)];
    }
    GridCell cell(std::int32_t column, std::int32_t row) const {
        return cells_.isEmpty() ? GridCell{0} : cells_[offset(column, row)];
    }

    // Two bytes a cell, as the tile's memory count wants it.
    std::uint32_t byteSize() const { return cells_.size() * sizeof(GridCell); }

    LabelTile* owner() const { return owner_; }
    void setOwner(LabelTile* tile) { owner_ = tile; }

private:
    std::uint32_t offset(std::int32_t column, std::int32_t row) const {
        const std::int32_t c = column < 0 ? 0 : (column >= columns_ ? columns_ - 1 : column);
        const std::int32_t r = row < 0 ? 0 : (row >= rows_ ? rows_ - 1 : row);
        return static_cast<std::uint32_t>(r) * static_cast<std::uint32_t>(columns_) +
               static_cast<std::uint32_t>(c);
    }

    os::Vector<GridCell> cells_;
    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    GridCell scratch_ = 0;
    LabelTile* owner_ = nullptr;
};

}  // namespace render

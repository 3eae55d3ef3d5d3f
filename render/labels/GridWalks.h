// The walks of the label layout over cells and tiles: a band of cells of
// some thickness along a segment of a label grid, the search for a free spot
// for a label along a segment, and the tile squares a map segment crosses.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/geometry/LineStepper.h"
#include "render/labels/LabelGrid.h"

namespace render {

struct CellOffset {
    std::int32_t dx;
    std::int32_t dy;
};

// Sweeps a brush of cells, perpendicular to the segment, along the segment's
// cells, so that a band of the given thickness is covered without holes: at
// a diagonal step of the center the corner cells of the gap come first, then
// the whole brush.  The current cell is (x, y) plus the offset at index of
// the array onGapFill names.  Bands of ordinary thickness keep their offsets
// inline; a wider one borrows storage that a later walk of the same object
// reuses, so a walk kept by its owner allocates nothing once warmed up.
// Not copyable: centerWalk steps this object's x and y.
struct ThickLineWalk {
    CellOffset* brush = inlineBrush_;
    CellOffset* gapFill = inlineGapFill_;
    std::int32_t brushCount = 0;
    std::int32_t gapFillCount = 0;
    std::int32_t x = 0;  // the current center cell
    std::int32_t y = 0;
    std::int32_t index = 0;
    bool onGapFill = false;
    os::LineStepper centerWalk{};

    ThickLineWalk() = default;
    ThickLineWalk(const ThickLineWalk&) = delete;
    ThickLineWalk& operator=(const ThickLineWalk&) = delete;

    // A band from (x0, y0) to (x1, y1) in cells.  Equal ends prepare
    // nothing: the band is empty and next answers false.  False when a
    // delta exceeds 0x3FFFFFFF or the offsets cannot be had; the band is
    // then empty too.
    bool init(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t thickness);
    // The next cell; false when the band is done.
    bool next();
    // Steps the center; false at the end of the segment.
    bool advanceCenter();

    bool isEmpty() const { return brushCount == 0; }
    CellOffset currentOffset() const {
        if (brushCount == 0) return CellOffset{0, 0};
        return onGapFill ? gapFill[index] : brush[index];
    }
    // 64 bits: a center near the end of the 32-bit range plus its offset.
    std::int64_t cellX() const { return std::int64_t{x} + currentOffset().dx; }
    std::int64_t cellY() const { return std::int64_t{y} + currentOffset().dy; }

    // Offsets kept inline; a brush of up to this many cells fits.
    static constexpr std::int32_t kInlineOffsets = 32;
    // The widest band: more cells across than any tile's grid holds.
    static constexpr std::int32_t kMaxBandCells = 0x4000;

private:
    CellOffset inlineBrush_[kInlineOffsets];
    CellOffset inlineGapFill_[kInlineOffsets];
    os::Vector<CellOffset> wideBrush_;
    os::Vector<CellOffset> wideGapFill_;
};

// Visits the cells of a band that lie inside the grid, calling
// visitor(centerColumn, centerRow, GridCell& cell) with the band's current
// center (not the visited cell's own column and row).  Stops with false as
// soon as the visitor answers false; true at the end, and at once when the
// two ends are the same cell.  A band that cannot be walked (a delta beyond
// 0x3FFFFFFF, no memory for a very wide brush) answers false without a
// visit, which callers read as "no room".
template <class Visitor>
bool walkGridCells(LabelGrid& grid, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   std::int32_t thickness, Visitor&& visitor) {
    if (x0 == x1 && y0 == y1) return true;
    ThickLineWalk walk;
    if (!walk.init(x0, y0, x1, y1, thickness)) return false;
    const std::int64_t columns = grid.columns();
    const std::int64_t rows = grid.rows();
    do {
        const std::int64_t c = walk.cellX();
        const std::int64_t r = walk.cellY();
        if (c >= 0 && c < columns && r >= 0 && r < rows) {
            if (!visitor(walk.x, walk.y,
                         grid.cell(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r)))) {
                return false;
            }
        }
    } while (walk.next());
    return true;
}

// Extents of a label about its anchor cell, in cells.
struct CellExtents {
    std::int32_t left;
    std::int32_t right;
    std::int32_t halfHeight;
};

// Walks a candidate anchor cell from start towards target (both included)
// and answers the first one where test(box) succeeds, box being the
// inclusive cell rectangle (column - left, row - halfHeight, column + right,
// row + halfHeight).  A box that leaves the fineColumns x fineRows grid is
// passed over, and so is a candidate that an exclusion rectangle (inclusive
// cells) holds; that rectangle is then swapped to the front of the list, as
// the next candidates most likely fall in it too.  False when no candidate
// passes; found is then left alone.
template <class Test>
bool searchAlongSegment(std::int32_t fineColumns, std::int32_t fineRows, os::Point start, os::Point target,
                        const CellExtents& extents, os::Rect* exclusions, std::uint32_t exclusionCount,
                        Test&& test, os::Point& found) {
    const std::int64_t dx = std::int64_t{target.x} - start.x;
    const std::int64_t dy = std::int64_t{target.y} - start.y;
    if (dx > 0x3FFFFFFF || dx < -0x3FFFFFFF || dy > 0x3FFFFFFF || dy < -0x3FFFFFFF) return false;
    std::int32_t column = start.x;
    std::int32_t row = start.y;
    os::LineStepper stepper;
    stepper.init(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), &column, &row);
    do {
        const std::int64_t left = std::int64_t{column} - extents.left;
        const std::int64_t right = std::int64_t{column} + extents.right;
        const std::int64_t top = std::int64_t{row} - extents.halfHeight;
        const std::int64_t bottom = std::int64_t{row} + extents.halfHeight;
        if (left < 0 || right >= fineColumns || top < 0 || bottom >= fineRows) continue;
        const os::Point candidate{column, row};
        bool excluded = false;
        for (std::uint32_t i = 0; i < exclusionCount; ++i) {
            if (exclusions[i].containsPoint(candidate)) {
                if (i != 0) {
                    const os::Rect first = exclusions[0];
                    exclusions[0] = exclusions[i];
                    exclusions[i] = first;
                }
                excluded = true;
                break;
            }
        }
        if (excluded) continue;
        const os::Rect box(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                           static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom));
        if (test(box)) {
            found = candidate;
            return true;
        }
    } while (stepper.step());
    return false;
}

// True when the segment crosses the rectangle, taken half-open as pixels
// are (x0 <= x < x1, y0 <= y < y1, between the integers too): exactly one
// end lies inside, or both lie outside and the segment passes through it,
// across one of its diagonals or over its (x0, y0) corner.  A segment wholly
// inside does not cross, nor does one that only touches the x1 or y1 edges.
bool segmentCrossesRect(os::Point p0, os::Point p1, const os::Rect& rect);

// Yields, one after the other, the tile squares (side 1 << shift, corners at
// multiples of the side, inclusive bounds) that a segment in map units
// crosses, from the square holding p0 to the square holding p1.  A square
// is tested grown by one unit on its x1 and y1 sides, so that, as a
// half-open rectangle, it holds every point up to its neighbours: a segment
// through a corner steps diagonally, and one along a boundary line walks
// the squares on its high side.  The caller reads current after init and
// after each next until done is set.
struct TileLineWalker {
    os::Point p0{};
    os::Point p1{};
    std::int32_t shift = 0;
    std::int64_t side = 1;
    os::Rect previous;  // empty at the start
    bool done = false;
    os::Rect current;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    std::int32_t directionCount = 0;
    std::uint8_t directions[3] = {0, 0, 0};

    // Direction codes: 0 west, 1 east, 2 south, 3 north, 4 south-west,
    // 5 south-east, 6 north-west, 7 north-east (map y grows northwards).
    // A shift past 31 is taken as 31.
    void init(os::Point from, os::Point to, std::int32_t tileShift);
    // Moves current to the next square, or sets done when current holds p1.
    void next();
};

}  // namespace render

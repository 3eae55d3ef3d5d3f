// Marking the fine grid of a label tile under street names: a band walk
// that is clipped to the grid first and hands each cell to a visitor with
// its own column and row, and the visitor that claims the cells.
#pragma once

#include <cstdint>

#include "render/labels/LabelGrid.h"

namespace render {

class LabelTile;

// Sees one cell of a walk; false stops the walk.
class GridCellVisitor {
public:
    virtual ~GridCellVisitor() = default;
    virtual bool visit(std::int32_t column, std::int32_t row, GridCell& cell) = 0;
};

// Claims each cell it visits, keeping the side bit: as a street name's
// (kind 2, no owner: 0x2FFF) when reserve is set, else as the point label
// labelIndex (kind 1).
class GridCellMarker : public GridCellVisitor {
public:
    bool visit(std::int32_t column, std::int32_t row, GridCell& cell) override;
    GridCell markedValue(GridCell old) const;

    LabelTile* tile = nullptr;
    std::int32_t labelIndex = 0;
    bool reserve = false;
};

// The band of the given thickness (cells) from cell (x0, y0) to (x1, y1),
// clipped to the grid and a one-cell margin around it; each cell of the
// band inside the grid goes to the visitor.  True at once for a segment
// within one cell or wholly outside; false when the visitor stopped it.
bool walkClippedGridCells(LabelGrid& grid, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          std::int32_t thickness, GridCellVisitor& visitor);

}  // namespace render

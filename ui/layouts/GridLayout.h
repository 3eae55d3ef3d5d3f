// The container behind most forms, settings rows and button panels: widgets
// in columns and rows, spanning several of each.  Column widths and row
// heights come from the cells, narrow spans first; spare room goes to the
// columns and rows that no cell sized, and only when the grid fills that
// direction.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "ui/core/Widget.h"
#include "ui/layouts/Table2D.h"

namespace ui {

// One placed widget, kept at its anchor (top-left) position.  A plain
// record: cells come from os::Memory::allocate and go back with free.
struct GridCell {
    Widget* widget;
    std::uint32_t columnSpan;
    std::uint32_t rowSpan;
    // The cell takes no room while its widget is hidden.
    std::uint8_t collapse;
    // A filling widget does not size its column (row), until a layout finds
    // it kept an extent of its own.
    std::uint8_t ignoreWidth;
    std::uint8_t ignoreHeight;
};

class GridLayout : public Widget {
public:
    // Grids are built by dialog code, never from outside data; a table past
    // this many positions is refused instead of allocated.
    static constexpr std::uint64_t kMaxPositions = 1u << 20;

    GridLayout(Widget* parent, std::int32_t columnSpacing, std::int32_t rowSpacing, std::int32_t layoutFlags);
    ~GridLayout() override;

    // Puts widget at (column, row) over the spans (below 1 counts as 1); a
    // null widget only makes room.  The widget becomes a child; a cell that
    // was anchored there before is dropped.  False when the tables cannot
    // grow, and for a widget the tree refuses: no cell is stored then.  No
    // layout runs.
    bool addWidget(Widget* widget, std::uint32_t column, std::uint32_t row, std::uint32_t columnSpan = 1,
                   std::uint32_t rowSpan = 1, std::uint8_t collapse = 0);
    // A horizontal rule across columnSpan columns of the row: the skin's
    // separator picture, or with padded an empty gap.  It is thickness size
    // units high and as wide as the screen until the layout narrows it;
    // thickness 0 fills the cell both ways.  False when the cell cannot be
    // stored (the separator is not kept then).
    bool addSeparator(std::uint32_t column, std::uint32_t row, std::uint32_t columnSpan,
                      std::int32_t thickness, bool padded);
    // The widget anchored at the position (after flipping), or null; null
    // outside the table too.
    Widget* widgetAt(std::uint32_t column, std::uint32_t row) const;
    // The widget covering the position as added (no flipping), or null.
    Widget* widgetCovering(std::uint32_t column, std::uint32_t row) const;
    // The cell record at the position (after flipping), or null.
    GridCell* cellAt(std::uint32_t column, std::uint32_t row) const;
    // The positive sizes of sizes[start, start + count) added up, with the
    // spacing between them (and between unset ones when countUnset).
    std::int32_t spanSum(std::uint32_t start, std::uint32_t count, const os::Vector<std::int32_t>& sizes,
                         bool countUnset, bool horizontal) const;

    void layout() override;
    // A removed child's cell goes with it.
    void onChildRemoved(Widget* child) override;

    std::uint32_t columns() const { return cells_.columns(); }
    std::uint32_t rows() const { return cells_.rows(); }
    std::int32_t columnSpacing() const { return columnSpacing_; }
    std::int32_t rowSpacing() const { return rowSpacing_; }
    // The passes the last layout ran (0 when it did nothing).
    std::int32_t lastPasses() const { return lastPasses_; }

    // Set directly by the dialog that builds the grid.  While frozen, layout
    // does nothing (so that adding many cells does not lay out each time).
    std::uint8_t frozen = 0;
    // Rows counted from the bottom, columns from the right.
    std::uint8_t flipRows = 0;
    std::uint8_t flipColumns = 0;

private:
    struct Pass;
    void sizeAxis(Pass& pass, bool horizontal);
    void shareSpare(os::Vector<std::int32_t>& sizes, std::int32_t extent, bool horizontal) const;
    // Places every cell; true when some widget did not take its rectangle.
    bool placeCells(Pass& pass);
    // The columns (rows) a span covers on screen, as a first line and a
    // count inside the table.  `at` is the anchor's line on screen.
    struct Lines {
        std::uint32_t start;
        std::uint32_t count;
    };
    static Lines spanLines(std::uint32_t at, std::uint32_t span, std::uint32_t size, bool flipped);

    Table2D<GridCell> cells_{true};
    Table2D<Widget> occupancy_{false};
    std::int32_t rowSpacing_;
    std::int32_t columnSpacing_;
    std::int32_t lastPasses_ = 0;
};

}  // namespace ui

/*
 * Lays children out in a table whose cells may span several columns and rows. addWidget stores one
 * record at a cell's anchor in cells_ and names the widget at every position it covers in
 * occupancy_; the two tables keep the same size. layout sizes the lines with sizeAxis, hands out
 * spare room with shareSpare and gives each child its rectangle in placeCells, which tells whether
 * a second pass is needed. Flips affect only the screen order, which cellAt translates.
 * onChildRemoved clears a leaving child from both tables, so a later layout does not meet it.
 */
#include "ui/layouts/GridLayout.h"

#include <algorithm>
#include <climits>
#include <new>

#include "app/base/ApplicationBase.h"
#include "base/memory/Memory.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/ImageWidgets.h"

namespace ui {

// The sizes and rectangles of one layout pass.
struct GridLayout::Pass {
    // An extent of -1 marks a line that no cell has sized yet and that may still receive spare
    // room. Zero means sized but empty: such a line gets no spare room and takes no spacing.
    os::Vector<std::int32_t> widths;
    os::Vector<std::int32_t> heights;
    // Index row + column x rows.
    os::Vector<Rect> rects;
    // Where each column (row) starts on screen.
    os::Vector<std::int32_t> columnStarts;
    os::Vector<std::int32_t> rowStarts;
    std::int32_t totalWidth = 0;
    std::int32_t totalHeight = 0;
};

GridLayout::GridLayout(Widget* parent, std::int32_t columnSpacing, std::int32_t rowSpacing,
                       std::int32_t layoutFlags)
    : Widget(parent, layoutFlags), rowSpacing_(rowSpacing), columnSpacing_(columnSpacing) {
    setContainer(true);
}

// The tables go first (occupancy, then the cells with their records); the
// children die in Widget's destructor after them.
GridLayout::~GridLayout() = default;

// A null widget only grows the tables, which reserves empty columns and rows. False can come after
// the widget has already become a child, so a caller that gives up on it has to look at its
// parent, as addSeparator does.
bool GridLayout::addWidget(Widget* widget, std::uint32_t column, std::uint32_t row, std::uint32_t columnSpan,
                           std::uint32_t rowSpan, std::uint8_t collapse) {
    if (widget) {
        addChild(widget);
        if (widget->parent() != this) return false;
    }
    // A span of zero counts as one, so every stored cell covers at least its anchor.
    columnSpan = std::max<std::uint32_t>(columnSpan, 1);
    rowSpan = std::max<std::uint32_t>(rowSpan, 1);
    // The ends are added in 64 bits: column 4294967295 with a span of 1 ends at 4294967296 instead
    // of wrapping to 0 and passing the limit check.
    const std::uint64_t endColumn = static_cast<std::uint64_t>(column) + columnSpan;
    const std::uint64_t endRow = static_cast<std::uint64_t>(row) + rowSpan;
    const std::uint64_t newColumns = std::max<std::uint64_t>(cells_.columns(), endColumn);
    const std::uint64_t newRows = std::max<std::uint64_t>(cells_.rows(), endRow);
    // Each end is checked on its own first: two ends near 2^32 multiply
    // past 64 bits and would wrap to a small product.
    if (newColumns > kMaxPositions || newRows > kMaxPositions || newColumns * newRows > kMaxPositions) {
        return false;
    }
    if (newColumns != cells_.columns() || newRows != cells_.rows() || newColumns != occupancy_.columns() ||
        newRows != occupancy_.rows()) {
        const auto c = static_cast<std::uint32_t>(newColumns);
        const auto r = static_cast<std::uint32_t>(newRows);
        const std::uint32_t oldColumns = cells_.columns();
        const std::uint32_t oldRows = cells_.rows();
        // A cell outside the table would be written past its rows.
        if (!cells_.resize(c, r)) return false;
        if (!occupancy_.resize(c, r)) {
            // Both tables keep one size: a later cell inside the cells'
            // table must also fit the occupancy's.  The new cells are
            // empty, so shrinking back drops nothing.
            cells_.resize(oldColumns, oldRows);
            return false;
        }
    }
    if (!widget) return true;

    auto* cell = static_cast<GridCell*>(os::Memory::allocate(sizeof(GridCell)));
    ::new (cell) GridCell{widget,
                          columnSpan,
                          rowSpan,
                          collapse,
                          static_cast<std::uint8_t>((widget->getFlags() & kFillWidth) ? 1 : 0),
                          static_cast<std::uint8_t>((widget->getFlags() & kFillHeight) ? 1 : 0)};
    // The record replaced here is freed before set overwrites the table's pointer to it. The
    // widget it named is not deleted.
    os::Memory::free(cells_.at(column, row));
    cells_.set(column, row, cell);
    // Each position of the span names the widget, not just the anchor; widgetCovering answers from
    // this table. The limit check above keeps both counters within 32 bits.
    for (std::uint64_t r = row; r < endRow; ++r) {
        for (std::uint64_t c = column; c < endColumn; ++c) {
            occupancy_.set(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r), widget);
        }
    }
    return true;
}

// A thickness other than zero gives a separator of fixed height that fills the width: 3 at a
// logPixel of 2 is 6 high. Without a skin the unit is 0 and so is the height. With thickness zero
// it fills both directions and its row can receive spare height. The flags are set after the cell
// is stored, which works because layout reads them afresh.
bool GridLayout::addSeparator(std::uint32_t column, std::uint32_t row, std::uint32_t columnSpan,
                              std::int32_t thickness, bool padded) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    const std::int32_t screenWidth = application ? application->screenSize().width : 0;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int64_t unit = skin ? skin->logPixel() : 0;
    const auto height =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(thickness * unit, INT32_MIN, INT32_MAX));
    Widget* separator = padded ? static_cast<Widget*>(PaddingBox::PaddingBox_hv(nullptr, screenWidth, height))
                               : new BackgroundBox(nullptr, graphics::img::kNpHorzSeparator, 0);
    if (!addWidget(separator, column, row, columnSpan, 1, 0)) {
        // Not stored: nobody else would delete it.
        if (separator->parent() == this) removeChild(separator);
        delete separator;
        return false;
    }
    if (thickness != 0) {
        separator->setFlags(kFillWidth);
        separator->setSize(Size{screenWidth, height});
    } else {
        separator->setFlags(kFillBoth);
    }
    return true;
}

// Takes screen coordinates. With three columns flipped, column 0 reads stored column 2. The range
// check comes first because the subtraction would wrap for an index past the end. The record stays
// the table's.
GridCell* GridLayout::cellAt(std::uint32_t column, std::uint32_t row) const {
    const std::uint32_t columnCount = cells_.columns();
    const std::uint32_t rowCount = cells_.rows();
    if (column >= columnCount || row >= rowCount) return nullptr;
    if (flipRows) row = rowCount - 1 - row;
    if (flipColumns) column = columnCount - 1 - column;
    return cells_.at(column, row);
}

Widget* GridLayout::widgetAt(std::uint32_t column, std::uint32_t row) const {
    const GridCell* cell = cellAt(column, row);
    return cell ? cell->widget : nullptr;
}

// Takes the coordinates given to addWidget: unlike widgetAt, it applies no flips.
Widget* GridLayout::widgetCovering(std::uint32_t column, std::uint32_t row) const {
    if (column >= occupancy_.columns() || row >= occupancy_.rows()) return nullptr;
    return occupancy_.at(column, row);
}

namespace {

// Sums and offsets are kept in 64 bits and stored at the edge of 32.
std::int32_t clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// Adds the lines from start on, with one spacing between each two that count. Positive lines count
// always, unset ones only with countUnset, zero ones not at all. For 50, -1, 0, 60 and a spacing
// of 10 the sum is 120 without the unset line and 130 with it. A count reaching past the end is
// cut.
std::int32_t GridLayout::spanSum(std::uint32_t start, std::uint32_t count,
                                 const os::Vector<std::int32_t>& sizes, bool countUnset,
                                 bool horizontal) const {
    std::int64_t sum = 0;
    std::int64_t k = 0;
    const std::uint64_t end =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(start) + count, sizes.size());
    for (std::uint64_t i = start; i < end; ++i) {
        const std::int32_t size = sizes[static_cast<std::uint32_t>(i)];
        if (size > 0) {
            sum += size;
            ++k;
        } else if (countUnset && size == -1) {
            ++k;
        }
    }
    if (k > 1) sum += (k - 1) * (horizontal ? columnSpacing_ : rowSpacing_);
    return clamp32(sum);
}

// Turns an anchor on screen into the lines its span covers there. A cell stored at column 1 of
// four with a span of 2 covers stored columns 1 and 2. Flipped, its anchor shows at 2 and the
// result starts at 1 with two lines.
GridLayout::Lines GridLayout::spanLines(std::uint32_t at, std::uint32_t span, std::uint32_t size,
                                        bool flipped) {
    if (at >= size || span == 0) return {at, 0};
    if (!flipped) return {at, std::min(span, size - at)};
    // Flipped, the anchor is the span's last line on screen: it runs back
    // towards the start.  The table grew to hold every span, so only a
    // damaged record could reach past line 0.
    const std::uint32_t count = std::min(span, at + 1);
    return {at + 1 - count, count};
}

// Raises the lines of one axis until each cell that counts fits into its span. Cells whose ignore
// mark is set are passed over, so a line holding only those stays at -1 for shareSpare.
void GridLayout::sizeAxis(Pass& pass, bool horizontal) {
    os::Vector<std::int32_t>& sizes = horizontal ? pass.widths : pass.heights;
    const std::uint32_t columnCount = cells_.columns();
    const std::uint32_t rowCount = cells_.rows();
    const std::uint32_t lineCount = horizontal ? columnCount : rowCount;
    const bool flipped = horizontal ? flipColumns != 0 : flipRows != 0;
    // Narrow spans first: a wide cell then adds only what its lines lack.
    // Spans wider than every cell's are not visited: a pass over all cells
    // for each line would go over a grid of a thousand rows a thousand times.
    std::uint32_t widest = 0;
    for (std::uint32_t j = 0; j < columnCount; ++j) {
        for (std::uint32_t k = 0; k < rowCount; ++k) {
            const GridCell* cell = cellAt(j, k);
            if (!cell || (horizontal ? cell->ignoreWidth : cell->ignoreHeight)) continue;
            widest = std::max(widest, horizontal ? cell->columnSpan : cell->rowSpan);
        }
    }
    for (std::uint32_t span = 1; span <= std::min(lineCount, widest); ++span) {
        for (std::uint32_t j = 0; j < columnCount; ++j) {
            for (std::uint32_t k = 0; k < rowCount; ++k) {
                const GridCell* cell = cellAt(j, k);
                if (!cell || (horizontal ? cell->ignoreWidth : cell->ignoreHeight)) continue;
                if ((horizontal ? cell->columnSpan : cell->rowSpan) != span) continue;
                // Reads the size the widget has now. In the second pass that is the size it kept
                // when the first one placed it, which is how a refusal reaches its column or row.
                const Widget* widget = cell->widget;
                std::int32_t w = horizontal ? widget->width() : widget->height();
                if ((widget->isHidden() && cell->collapse) || w < 0) w = 0;
                const Lines lines = spanLines(horizontal ? j : k, span, lineCount, flipped);
                const std::uint32_t start = lines.start;
                const std::uint32_t n = lines.count;
                if (n == 0) continue;
                const std::int32_t f = spanSum(start, n, sizes, false, horizontal);
                // An equal size goes on: the lack is 0, but the loop below still turns an unset -1
                // into 0. A line whose only cell is empty or collapsed thus counts as sized and
                // gets no spare room.
                if (w < f) continue;
                // Example with a spacing of 10: lines of 30 and 40 give 80, and a cell of 101 over
                // both lacks 21. Each line gets 10 and the last one the remaining 1, so they
                // become 40 and 51, and 40 + 10 + 51 is 101.
                const auto lack = static_cast<std::uint64_t>(static_cast<std::int64_t>(w) - f);
                const auto each = static_cast<std::int64_t>(lack / n);
                for (std::uint32_t i = start; i < start + n; ++i) {
                    sizes[i] = clamp32(std::max(sizes[i], 0) + each);
                }
                sizes[start + n - 1] = clamp32(static_cast<std::int64_t>(sizes[start + n - 1]) +
                                               static_cast<std::int64_t>(lack % n));
            }
        }
    }
}

void GridLayout::shareSpare(os::Vector<std::int32_t>& sizes, std::int32_t extent, bool horizontal) const {
    const std::int32_t total = spanSum(0, sizes.size(), sizes, true, horizontal);
    if (total >= extent) return;
    std::uint32_t unset = 0;
    for (std::uint32_t i = 0; i < sizes.size(); ++i) unset += sizes[i] == -1 ? 1 : 0;
    if (unset == 0) return;
    const auto spare = static_cast<std::uint64_t>(static_cast<std::int64_t>(extent) - total);
    const std::int32_t share = clamp32(static_cast<std::int64_t>(spare / unset));
    std::uint64_t extra = spare % unset;
    for (std::uint32_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] != -1) continue;
        sizes[i] = share;
        if (extra > 0 && share < INT32_MAX) {
            ++sizes[i];
            --extra;
        }
    }
}

// Works in three steps: the start of every line, the rectangle of every cell, then the children.
// Returns true when some child did not end up exactly in its rectangle. The rectangles are all
// computed before the first child is placed, so placing cannot shift them.
bool GridLayout::placeCells(Pass& pass) {
    const std::uint32_t columnCount = cells_.columns();
    const std::uint32_t rowCount = cells_.rows();

    os::Vector<std::int32_t>& columnStarts = pass.columnStarts;
    os::Vector<std::int32_t>& rowStarts = pass.rowStarts;
    std::int64_t offset = 0;
    for (std::uint32_t i = 0; i < columnCount; ++i) {
        columnStarts[i] = clamp32(x_ + offset);
        // A zero or unset column takes no spacing.
        if (pass.widths[i] > 0) offset += static_cast<std::int64_t>(pass.widths[i]) + columnSpacing_;
    }
    // Each counted column added a spacing after itself, and the last one is taken off here. Widths
    // of 50, 0 and 60 with a spacing of 10 start at 0, 60 and 60 and total 120.
    pass.totalWidth = clamp32(offset >= 1 ? offset - columnSpacing_ : offset);
    offset = 0;
    for (std::uint32_t j = 0; j < rowCount; ++j) {
        rowStarts[j] = clamp32(y_ + offset);
        if (pass.heights[j] > 0) offset += static_cast<std::int64_t>(pass.heights[j]) + rowSpacing_;
    }
    pass.totalHeight = clamp32(offset >= 1 ? offset - rowSpacing_ : offset);

    for (std::uint32_t i = 0; i < columnCount; ++i) {
        for (std::uint32_t j = 0; j < rowCount; ++j) {
            Rect& r = pass.rects[j + i * rowCount];
            r.x0 = r.x1 = columnStarts[i];
            r.y0 = r.y1 = rowStarts[j];
            const GridCell* cell = cellAt(i, j);
            if (!cell) continue;
            const Lines across = spanLines(i, cell->columnSpan, columnCount, flipColumns != 0);
            const Lines down = spanLines(j, cell->rowSpan, rowCount, flipRows != 0);
            r.x0 = columnStarts[across.start];
            r.x1 = clamp32(static_cast<std::int64_t>(r.x0) +
                           spanSum(across.start, across.count, pass.widths, true, true));
            r.y0 = rowStarts[down.start];
            r.y1 = clamp32(static_cast<std::int64_t>(r.y0) +
                           spanSum(down.start, down.count, pass.heights, true, false));
        }
    }

    bool mismatch = false;
    for (std::uint32_t i = 0; i < columnCount; ++i) {
        for (std::uint32_t j = 0; j < rowCount; ++j) {
            GridCell* cell = cellAt(i, j);
            if (!cell || !cell->widget) continue;
            Widget* widget = cell->widget;
            if (widget->isHidden() && cell->collapse) continue;
            const Rect& r = pass.rects[j + i * rowCount];
            placeChild(widget, &r);
            // A child that took itself out of the grid while being sized has
            // no cell left to mark.
            if (cellAt(i, j) != cell) continue;
            const Rect b = widget->bounds();
            if (b.x0 != r.x0 || b.y0 != r.y0 || b.x1 != r.x1 || b.y1 != r.y1) mismatch = true;
            // The widget sizes its column (row) itself in the next pass.
            if (widget->width() != static_cast<std::int64_t>(r.x1) - r.x0) cell->ignoreWidth = 0;
            if (widget->height() != static_cast<std::int64_t>(r.y1) - r.y0) cell->ignoreHeight = 0;
        }
    }
    return mismatch;
}

// Does nothing while frozen or without a cell, and lastPasses_ then reads 0. Otherwise it makes
// one pass, and a second if a child did not match its rectangle.
void GridLayout::layout() {
    lastPasses_ = 0;
    const std::uint32_t columnCount = cells_.columns();
    const std::uint32_t rowCount = cells_.rows();
    if (frozen || columnCount == 0 || rowCount == 0) return;

    // Starts the marks from the children's present flags. This picks up flags changed since
    // addWidget and drops what placeCells cleared in an earlier layout, so a child that refused
    // its size then is offered a share again.
    for (std::uint32_t r = 0; r < rowCount; ++r) {
        for (std::uint32_t c = 0; c < columnCount; ++c) {
            GridCell* cell = cells_.at(c, r);
            if (!cell) continue;
            const std::int32_t flags = cell->widget->getFlags();
            cell->ignoreWidth = (flags & kFillWidth) ? 1 : 0;
            cell->ignoreHeight = (flags & kFillHeight) ? 1 : 0;
        }
    }

    Pass pass;
    // When one of the buffers cannot be had, the children and the grid's size stay as they were.
    if (!pass.widths.resize(columnCount) || !pass.heights.resize(rowCount) ||
        !pass.rects.resize(columnCount * rowCount) || !pass.columnStarts.resize(columnCount) ||
        !pass.rowStarts.resize(rowCount)) {
        return;
    }
    for (std::int32_t n = 0; n < 2; ++n) {
        // Each pass measures from nothing. Leftovers of the first would keep a line from shrinking
        // and would hide which lines are unset.
        for (std::uint32_t i = 0; i < columnCount; ++i) pass.widths[i] = -1;
        for (std::uint32_t j = 0; j < rowCount; ++j) pass.heights[j] = -1;
        sizeAxis(pass, true);
        sizeAxis(pass, false);
        // Spare room is handed out only in a direction the grid itself fills; elsewhere unset
        // lines stay without extent. width_ still holds the size given to the grid here, as it is
        // replaced only after the last pass.
        if (layoutFlags_ & kFillWidth) shareSpare(pass.widths, width_, true);
        if (layoutFlags_ & kFillHeight) shareSpare(pass.heights, height_, false);
        ++lastPasses_;
        if (!placeCells(pass)) break;
    }
    // The grid takes the extent of its lines even in a direction it fills, so it can end smaller
    // or larger than the size it was given.
    width_ = pass.totalWidth;
    height_ = pass.totalHeight;
}

// Can run in the middle of a layout, when a child leaves while being sized; placeCells looks its
// cell up again for that reason. The tables keep their size, so the columns and rows of the child
// stay as empty lines.
void GridLayout::onChildRemoved(Widget* child) {
    for (std::uint32_t r = 0; r < cells_.rows(); ++r) {
        for (std::uint32_t c = 0; c < cells_.columns(); ++c) {
            GridCell* cell = cells_.at(c, r);
            if (cell && cell->widget == child) {
                os::Memory::free(cell);
                cells_.set(c, r, nullptr);
            }
        }
    }
    // Each position is compared, because a spanning child is named at several of them.
    for (std::uint32_t r = 0; r < occupancy_.rows(); ++r) {
        for (std::uint32_t c = 0; c < occupancy_.columns(); ++c) {
            if (occupancy_.at(c, r) == child) occupancy_.set(c, r, nullptr);
        }
    }
}

}  // namespace ui

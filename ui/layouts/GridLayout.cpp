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
    os::Vector<std::int32_t> widths;
    os::Vector<std::int32_t> heights;
    // Index row + column x rows.
    os::Vector<Rect> rects;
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

bool GridLayout::addWidget(Widget* widget, std::uint32_t column, std::uint32_t row,
                           std::uint32_t columnSpan, std::uint32_t rowSpan,
                           std::uint8_t collapse) {
    if (widget) {
        addChild(widget);
        if (widget->parent() != this) return false;
    }
    columnSpan = std::max<std::uint32_t>(columnSpan, 1);
    rowSpan = std::max<std::uint32_t>(rowSpan, 1);
    const std::uint64_t endColumn = static_cast<std::uint64_t>(column) + columnSpan;
    const std::uint64_t endRow = static_cast<std::uint64_t>(row) + rowSpan;
    const std::uint64_t newColumns = std::max<std::uint64_t>(cells_.columns(), endColumn);
    const std::uint64_t newRows = std::max<std::uint64_t>(cells_.rows(), endRow);
    if (newColumns * newRows > kMaxPositions) return false;
    if (endColumn >= cells_.columns() || endRow >= cells_.rows()) {
        const auto c = static_cast<std::uint32_t>(newColumns);
        const auto r = static_cast<std::uint32_t>(newRows);
        // A cell outside the table would be written past its rows.
        if (!cells_.resize(c, r) || !occupancy_.resize(c, r)) return false;
    }
    if (!widget) return true;

    auto* cell = static_cast<GridCell*>(os::Memory::allocate(sizeof(GridCell)));
    ::new (cell) GridCell{widget,
                          columnSpan,
                          rowSpan,
                          collapse,
                          static_cast<std::uint8_t>((widget->getFlags() & kFillWidth) ? 1 : 0),
                          static_cast<std::uint8_t>((widget->getFlags() & kFillHeight) ? 1 : 0)};
    os::Memory::free(cells_.at(column, row));
    cells_.set(column, row, cell);
    for (std::uint64_t r = row; r < endRow; ++r) {
        for (std::uint64_t c = column; c < endColumn; ++c) {
            occupancy_.set(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r), widget);
        }
    }
    return true;
}

bool GridLayout::addSeparator(std::uint32_t column, std::uint32_t row, std::uint32_t columnSpan,
                              std::int32_t thickness, bool padded) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    const std::int32_t screenWidth = application ? application->screenSize().width : 0;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int64_t unit = skin ? skin->logPixel() : 0;
    const auto height = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(thickness * unit, INT32_MIN, INT32_MAX));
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

Widget* GridLayout::widgetCovering(std::uint32_t column, std::uint32_t row) const {
    if (column >= occupancy_.columns() || row >= occupancy_.rows()) return nullptr;
    return occupancy_.at(column, row);
}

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
    return static_cast<std::int32_t>(sum);
}

std::uint32_t GridLayout::clampedSpan(std::uint32_t start, std::uint32_t span,
                                      std::uint32_t size) const {
    // With flipping, a span counted from the anchor can run past the far
    // edge; only the columns (rows) that exist take part.
    if (start >= size) return 0;
    return std::min(span, size - start);
}

void GridLayout::sizeAxis(Pass& pass, bool horizontal) {
    os::Vector<std::int32_t>& sizes = horizontal ? pass.widths : pass.heights;
    const std::uint32_t columnCount = cells_.columns();
    const std::uint32_t rowCount = cells_.rows();
    const std::uint32_t lineCount = horizontal ? columnCount : rowCount;
    // Narrow spans first: a wide cell then adds only what its lines lack.
    for (std::uint32_t span = 1; span <= lineCount; ++span) {
        for (std::uint32_t j = 0; j < columnCount; ++j) {
            for (std::uint32_t k = 0; k < rowCount; ++k) {
                const GridCell* cell = cellAt(j, k);
                if (!cell || (horizontal ? cell->ignoreWidth : cell->ignoreHeight)) continue;
                if ((horizontal ? cell->columnSpan : cell->rowSpan) != span) continue;
                const Widget* widget = cell->widget;
                std::int32_t w = horizontal ? widget->width() : widget->height();
                if ((widget->isHidden() && cell->collapse) || w < 0) w = 0;
                const std::uint32_t start = horizontal ? j : k;
                const std::uint32_t n = clampedSpan(start, span, lineCount);
                if (n == 0) continue;
                const std::int32_t f = spanSum(start, n, sizes, false, horizontal);
                if (w < f) continue;
                const std::uint32_t lack = static_cast<std::uint32_t>(w - f);
                const auto each = static_cast<std::int32_t>(lack / n);
                for (std::uint32_t i = start; i < start + n; ++i) {
                    sizes[i] = std::max(sizes[i], 0) + each;
                }
                sizes[start + n - 1] += static_cast<std::int32_t>(lack % n);
            }
        }
    }
}

void GridLayout::shareSpare(os::Vector<std::int32_t>& sizes, std::int32_t extent,
                            bool horizontal) const {
    const std::int32_t total = spanSum(0, sizes.size(), sizes, true, horizontal);
    if (total >= extent) return;
    std::uint32_t unset = 0;
    for (std::uint32_t i = 0; i < sizes.size(); ++i) unset += sizes[i] == -1 ? 1 : 0;
    if (unset == 0) return;
    const auto spare = static_cast<std::uint32_t>(static_cast<std::int64_t>(extent) - total);
    const auto share = static_cast<std::int32_t>(spare / unset);
    std::uint32_t extra = spare % unset;
    for (std::uint32_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] != -1) continue;
        sizes[i] = share;
        if (extra > 0) {
            ++sizes[i];
            --extra;
        }
    }
}

bool GridLayout::placeCells(Pass& pass) {
    const std::uint32_t columnCount = cells_.columns();
    const std::uint32_t rowCount = cells_.rows();
    std::int32_t offset = 0;
    for (std::uint32_t i = 0; i < columnCount; ++i) {
        for (std::uint32_t j = 0; j < rowCount; ++j) {
            Rect& r = pass.rects[j + i * rowCount];
            r.x0 = r.x1 = x_ + offset;
            if (const GridCell* cell = cellAt(i, j)) {
                r.x1 = r.x0 + spanSum(i, clampedSpan(i, cell->columnSpan, columnCount), pass.widths,
                                      true, true);
            }
        }
        // A zero or unset column takes no spacing.
        if (pass.widths[i] > 0) offset += pass.widths[i] + columnSpacing_;
    }
    pass.totalWidth = offset >= 1 ? offset - columnSpacing_ : offset;

    offset = 0;
    for (std::uint32_t j = 0; j < rowCount; ++j) {
        for (std::uint32_t i = 0; i < columnCount; ++i) {
            Rect& r = pass.rects[j + i * rowCount];
            r.y0 = r.y1 = y_ + offset;
            if (const GridCell* cell = cellAt(i, j)) {
                r.y1 = r.y0 + spanSum(j, clampedSpan(j, cell->rowSpan, rowCount), pass.heights,
                                      true, false);
            }
        }
        if (pass.heights[j] > 0) offset += pass.heights[j] + rowSpacing_;
    }
    pass.totalHeight = offset >= 1 ? offset - rowSpacing_ : offset;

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
            if (widget->width() != r.x1 - r.x0) cell->ignoreWidth = 0;
            if (widget->height() != r.y1 - r.y0) cell->ignoreHeight = 0;
        }
    }
    return mismatch;
}

void GridLayout::layout() {
    lastPasses_ = 0;
    const std::uint32_t columnCount = cells_.columns();
    const std::uint32_t rowCount = cells_.rows();
    if (frozen || columnCount == 0 || rowCount == 0) return;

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
    if (!pass.widths.resize(columnCount) || !pass.heights.resize(rowCount) ||
        !pass.rects.resize(columnCount * rowCount)) {
        return;
    }
    for (std::int32_t n = 0; n < 2; ++n) {
        for (std::uint32_t i = 0; i < columnCount; ++i) pass.widths[i] = -1;
        for (std::uint32_t j = 0; j < rowCount; ++j) pass.heights[j] = -1;
        sizeAxis(pass, true);
        sizeAxis(pass, false);
        if (layoutFlags_ & kFillWidth) shareSpare(pass.widths, width_, true);
        if (layoutFlags_ & kFillHeight) shareSpare(pass.heights, height_, false);
        ++lastPasses_;
        if (!placeCells(pass)) break;
    }
    width_ = pass.totalWidth;
    height_ = pass.totalHeight;
}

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
    for (std::uint32_t r = 0; r < occupancy_.rows(); ++r) {
        for (std::uint32_t c = 0; c < occupancy_.columns(); ++c) {
            if (occupancy_.at(c, r) == child) occupancy_.set(c, r, nullptr);
        }
    }
}

}  // namespace ui

// The layout of one table of a rich text document: column widths chosen
// from the cells' natural and minimum widths to fit the width there is,
// then row heights, cell rectangles and the drawing of cells and borders.
// A context lives for one layout or paint of one table and is never kept.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "graphics/raster/core/PixelFormat.h"
#include "ui/layouts/Table2D.h"

namespace graphics {
class Canvas;
class Font;
class TextLayoutBase;
struct RichTextRow;
struct RichTextTable;
}  // namespace graphics

namespace ui {

class TableLayoutContext;

// Spreads target over count entries in proportion to weights, with the
// rounding carried along so that the entries add up to target exactly.
// weights and out may be the same array.  A weight sum of 0 or below (or
// no entries) gives zeros: there is nothing to share by.
void distributeProportionally(std::int64_t target, std::int64_t weightSum, const std::int32_t* weights,
                              std::uint32_t count, std::int32_t* out);

// The drawer alignment flags of a row's cell flag word (low nibble
// horizontal, next nibble vertical); a cell without an entry is centred
// vertically.
std::uint32_t cellDrawerFlags(const graphics::RichTextRow& row, std::uint32_t cell);
// The drawer's flags of a horizontal alignment code (the low nibble: 1
// centre, 2 right, 3 justify, else left).
std::uint32_t horizontalDrawerFlags(std::int32_t code);

// One non-empty cell: first its measured size, after the layout its content
// rectangle.
struct TableCell {
    os::Rect rect{0, 0, 0, 0};
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;
    std::uint32_t flags = 0;

    // rect becomes the natural size: the text as one run.
    void measure(TableLayoutContext& context);
    // The width below which the cell cannot go without cutting a word; a
    // cell of at most one word is "single" and keeps its natural size, any
    // other is measured wrapped at its widest word.
    std::int32_t minimumWidth(TableLayoutContext& context, bool& single);
};

class TableLayoutContext {
public:
    // A table of more cell positions (widest row x rows) than this keeps no
    // cells: hostile markup must not make one layout allocate and measure
    // without bound.
    static constexpr std::uint64_t kMaxCellPositions = 1u << 20;

    // unit: the skin's size unit, by which border, spacing and padding count.
    TableLayoutContext(graphics::TextLayoutBase& textLayout, graphics::Font& font, graphics::Color colour,
                       std::int32_t unit);
    ~TableLayoutContext();
    TableLayoutContext(const TableLayoutContext&) = delete;
    TableLayoutContext& operator=(const TableLayoutContext&) = delete;

    // text: the document text the table's ranges count from, length its
    // length.  size in: the width there is (the height is not read); out:
    // the table's width and height.  The table starts at (x, y).
    void layoutTable(const char16_t* text, std::int32_t length, const graphics::RichTextTable& table,
                     std::int32_t& width, std::int32_t& height);
    // Lays the table out in rect's width at its top-left corner (again only
    // when the size or place changed) and draws cells and borders.  An
    // empty rect draws nothing.
    void paintTable(const char16_t* text, std::int32_t length, const graphics::RichTextTable& table,
                    const os::Rect& rect, graphics::Canvas& canvas);

    // The steps of a layout, in their order; public so that each can be
    // checked on its own.
    void build(const char16_t* text, std::int32_t length, const graphics::RichTextTable& table);
    void columnWidths();
    // Fills minWidths and widths (the fixed columns' widths, 0 elsewhere);
    // answers fixedSum and minTotal.
    void minimumWidths(std::int64_t& fixedSum, std::int64_t& minTotal);
    // Shares pool by natural width over the columns not fixed, none below its
    // minimum; columns that end at their minimum become fixed and leave pool
    // and weight.  Returns the sum of all widths.
    std::int64_t shrinkColumns(std::int64_t& pool, std::int64_t& weight);
    void rowHeights();
    void positions();

    void setOrigin(std::int32_t x, std::int32_t y) {
        x_ = x;
        y_ = y;
    }

    // What the steps left, for the drawing and for tests.
    std::uint32_t columnCount() const { return cells_.columns(); }
    std::uint32_t rowCount() const { return cells_.rows(); }
    TableCell* cellAt(std::uint32_t column, std::uint32_t row) const { return cells_.at(column, row); }
    // 0 or 1: no span; else the columns the cell at (column, row) covers.
    std::int32_t spanAt(std::uint32_t column, std::uint32_t row) const;
    const std::vector<std::int32_t>& columnWidthList() const { return columnWidths_; }
    const std::vector<std::int32_t>& rowHeightList() const { return rowHeights_; }
    const std::vector<std::int32_t>& widthList() const { return widths_; }
    const std::vector<std::int32_t>& minWidthList() const { return minWidths_; }
    os::Rect tableRect() const { return {x_, y_, right_, bottom_}; }
    std::int32_t spacing() const { return spacing_; }
    std::int32_t padding() const { return padding_; }
    std::int32_t border() const { return border_; }
    std::int32_t cellBorder() const { return cellBorder_; }
    // The room one column takes besides its content.
    std::int32_t step() const;

    graphics::TextLayoutBase& textLayout() { return textLayout_; }
    graphics::Font& font() { return font_; }

private:
    void clearCells();
    // The width a cell is given: its columns' widths and the steps between.
    std::int64_t givenWidth(const std::vector<std::int32_t>& widths, std::uint32_t column,
                            std::int32_t span) const;
    // Calls f(column, row, span, cell) for every cell that was made.
    template <class F>
    void forEachCell(F&& f) const;

    graphics::TextLayoutBase& textLayout_;
    graphics::Font& font_;
    graphics::Color colour_;
    std::int32_t unit_;
    Table2D<TableCell> cells_{true};
    std::vector<std::int32_t> columnWidths_;
    std::vector<std::int32_t> rowHeights_;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t right_ = 0;
    std::int32_t bottom_ = 0;
    // Per row, the span of each position; empty for rows without spans.
    std::vector<std::vector<std::int32_t>> rowSpans_;
    std::int32_t spacing_ = 0;
    std::int32_t padding_ = 0;
    std::int32_t border_ = 0;
    std::int32_t cellBorder_ = 0;
    std::vector<std::int32_t> minWidths_;
    std::vector<std::int32_t> widths_;
    // The column widths the cells had after build (their natural widths).
    std::vector<std::int32_t> natural_;
    std::vector<std::uint8_t> fixed_;
    // The size of the last layout, so that a paint in the same size does not
    // lay out again.
    bool laidOut_ = false;
    std::int32_t laidWidth_ = 0;
    std::int32_t laidHeight_ = 0;
};

}  // namespace ui

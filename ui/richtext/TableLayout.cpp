/*
 * Lays out a rich text table inside a given width and paints it. A layout cuts the text into cells
 * and measures them on one line to find the natural column widths. It then fits the columns to the
 * space left after borders and gaps, wraps the cells to get row heights, and turns widths and
 * heights into rectangles. These stages share the column and row vectors and the cell rectangles,
 * which hold measured sizes until the last stage replaces them with screen positions, so their
 * order matters. Painting reuses the last layout when the size is unchanged and recomputes just
 * the positions when the table has moved.
 */
#include "ui/richtext/TableLayout.h"

#include <algorithm>
#include <climits>
#include <new>

#include "base/memory/Memory.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/text/RichTextDocument.h"
#include "graphics/text/TextLayout.h"

namespace ui {

namespace {

// Flags for the two kinds of measurement: wrapped at the width passed in, or as one unbroken line
// for the natural width.
constexpr std::uint32_t kWrapped = 0;
constexpr std::uint32_t kOneRun = graphics::kTextSingleLine;
constexpr graphics::Color kBorderColour = 0xFF000000;

// Sums and products are kept in 64 bits and narrowed here, so a huge size sticks at the int limit
// instead of wrapping to the other sign.
std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// round(a x b / d) for d > 0, as the shares are rounded: (a x b + (d + 1) / 2) / d.
// Wide enough that no column count or text width can overflow it.
std::int64_t shareOf(std::int64_t a, std::int64_t b, std::int64_t d) {
    // The product of two 64-bit values can need 128 bits; the quotient is saturated below before
    // it is narrowed.
    const __int128 v = (static_cast<__int128>(a) * b + (d + 1) / 2) / d;
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

bool isWordBreak(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }

// The range [starts[i], ends[i]) of list when it lies inside the text;
// false for anything else, which then counts as no text at all.
bool rangeOf(const graphics::RangeList& list, std::uint32_t i, std::int32_t length, std::int32_t& start,
             std::int32_t& end) {
    // The two lists may differ in length, so the index is checked against both.
    if (i >= list.starts.size() || i >= list.ends.size()) return false;
    start = list.starts[i];
    end = list.ends[i];
    // An empty range passes here; build() rejects it separately.
    return start >= 0 && start <= end && end <= length;
}

}  // namespace

// Splits target over count entries in proportion to weights, where weightSum must be the sum of
// those weights. It rounds the running total rather than single shares, so rounding errors do not
// pile up: 100 over weights 1, 1, 1 has running totals 34 and 67 and gives 34, 33, 33.
void distributeProportionally(std::int64_t target, std::int64_t weightSum, const std::int32_t* weights,
                              std::uint32_t count, std::int32_t* out) {
    if (count == 0) return;
    // With no weight there is no proportion to follow and the division would fail, so the entries
    // become 0 and target is not handed out.
    if (weightSum <= 0) {
        for (std::uint32_t j = 0; j < count; ++j) out[j] = 0;
        return;
    }
    std::int64_t cumulative = 0;
    std::int64_t given = 0;
    for (std::uint32_t j = 0; j + 1 < count; ++j) {
        // Read before out[j] is written: the two may be the same array.
        cumulative += weights[j];
        const std::int64_t upTo = shareOf(target, cumulative, weightSum);
        out[j] = clampToInt(upTo - given);
        given = upTo;
    }
    // The last entry takes the remainder, which makes the entries add up to target exactly unless
    // one is clamped.
    out[count - 1] = clampToInt(target - given);
}

// The low four bits select the horizontal alignment and higher bits are ignored, so 0x12 gives
// kTextRight. Unlisted values add no flag.
std::uint32_t horizontalDrawerFlags(std::int32_t code) {
    switch (code & 0xF) {
    case 1:
        return graphics::kTextCenter;
    case 2:
        return graphics::kTextRight;
    case 3:
        return graphics::kTextJustify;
    default:
        return 0;
    }
}

// Joins the horizontal choice in the low four bits with the vertical one in the next four: 0x23
// gives kTextJustify with kTextBottom. A cell without an entry in cellFlags is centred vertically
// with no horizontal flag.
std::uint32_t cellDrawerFlags(const graphics::RichTextRow& row, std::uint32_t cell) {
    if (cell >= row.cellFlags.size()) return graphics::kTextMiddle;
    const std::int32_t code = row.cellFlags[cell];
    std::uint32_t flags = horizontalDrawerFlags(code);
    switch ((code >> 4) & 0xF) {
    // A vertical value of 1 adds no flag, unlike 0 and unlisted values, which select kTextMiddle.
    case 1:
        break;
    case 2:
        flags |= graphics::kTextBottom;
        break;
    default:
        flags |= graphics::kTextMiddle;
        break;
    }
    return flags;
}

// --- TableCell -----------------------------------------------------------------------------

void TableCell::measure(TableLayoutContext& context) {
    // The size goes in as the limit and comes back as the result; INT_MAX leaves the width
    // unbounded.
    graphics::TextSize size{INT_MAX, 0};
    context.textLayout().measure(graphics::TextRange(begin, end), context.font(), size, kOneRun);
    rect = os::Rect(0, 0, size.width, size.height);
}

// Finds the narrowest width that keeps the words whole by measuring them one at a time, then wraps
// the whole text at the widest. It needs rect as measure() left it, because text of at most one
// word returns that width. With more words, rect is replaced by the wrapped size, which
// rowHeights() can reuse if the column ends up exactly that wide.
std::int32_t TableCell::minimumWidth(TableLayoutContext& context, bool& single) {
    std::int32_t widest = 0;
    std::int32_t words = 0;
    const char16_t* p = begin;
    while (p < end) {
        while (p < end && isWordBreak(*p)) ++p;
        if (p == end) break;
        const char16_t* wordEnd = p;
        while (wordEnd < end && !isWordBreak(*wordEnd)) ++wordEnd;
        ++words;
        graphics::TextSize size{INT_MAX, 0};
        context.textLayout().measure(graphics::TextRange(p, wordEnd), context.font(), size, kOneRun);
        widest = std::max(widest, size.width);
        p = wordEnd;
    }
    // Text made of nothing but break characters has no words and counts as single too, keeping its
    // natural width as its minimum.
    single = words <= 1;
    if (single) return rect.width();
    graphics::TextSize size{widest, 0};
    // The result is taken from this measurement rather than from widest, so the returned width and
    // rect agree.
    context.textLayout().measure(graphics::TextRange(begin, end), context.font(), size, kWrapped);
    rect = os::Rect(0, 0, size.width, size.height);
    return size.width;
}

// --- TableLayoutContext ----------------------------------------------------------------------

TableLayoutContext::TableLayoutContext(graphics::TextLayoutBase& textLayout, graphics::Font& font,
                                       graphics::Color colour, std::int32_t unit)
    : textLayout_(textLayout), font_(font), colour_(colour), unit_(unit) {}

TableLayoutContext::~TableLayoutContext() { clearCells(); }

// Empties the grid and the vectors sized by it together, so no width or span from an earlier table
// is left to be read with a new grid. Spacing, borders and origin are kept.
void TableLayoutContext::clearCells() {
    cells_.clear();
    columnWidths_.clear();
    rowHeights_.clear();
    rowSpans_.clear();
    minWidths_.clear();
    widths_.clear();
    natural_.clear();
    fixed_.clear();
}

// Distance from the end of one column's text to the start of the next: one gap plus padding and
// cell border on both sides. Spacing 2, padding 3 and cell border 1 give 10. The same value is
// used between rows.
std::int32_t TableLayoutContext::step() const {
    return clampToInt(static_cast<std::int64_t>(spacing_) + 2LL * padding_ + 2LL * cellBorder_);
}

// Returns 0 for a cell without a span. Rows without spans keep an empty vector, so the second size
// check is needed as well.
std::int32_t TableLayoutContext::spanAt(std::uint32_t column, std::uint32_t row) const {
    if (row >= rowSpans_.size() || column >= rowSpans_[row].size()) return 0;
    return rowSpans_[row][column];
}

// Width open to a cell's text: its columns plus the steps between them, since a spanning cell also
// covers the gaps, padding and borders inside its span. With step 10, a span of 2 over widths 50
// and 30 gives 90. The span must end within widths, which build() ensures by cutting it.
std::int64_t TableLayoutContext::givenWidth(const std::vector<std::int32_t>& widths, std::uint32_t column,
                                            std::int32_t span) const {
    const std::int32_t n = std::max(span, 1);
    std::int64_t sum = static_cast<std::int64_t>(step()) * (n - 1);
    for (std::int32_t k = 0; k < n; ++k) sum += widths[column + static_cast<std::uint32_t>(k)];
    return sum;
}

// Visits the occupied positions row by row, left to right, and skips empty ones, including those
// covered by a span. The order affects the result: a spanning cell sees the column widths already
// raised by cells visited before it.
template <class F>
void TableLayoutContext::forEachCell(F&& f) const {
    for (std::uint32_t row = 0; row < cells_.rows(); ++row) {
        for (std::uint32_t column = 0; column < cells_.columns(); ++column) {
            if (TableCell* cell = cells_.at(column, row)) f(column, row, spanAt(column, row), *cell);
        }
    }
}

// Creates the cells and finds the natural column widths. Cells in one column set the widths first;
// spanning cells then add just what their columns lack. Cells point into text and do not copy it,
// so text must stay alive for as long as the cells are measured or drawn.
void TableLayoutContext::build(const char16_t* text, std::int32_t length,
                               const graphics::RichTextTable& table) {
    clearCells();
    const std::uint32_t rows = table.rowList.size();
    std::uint32_t columns = 0;
    for (std::uint32_t r = 0; r < rows; ++r)
        columns = std::max(columns, table.rowList[r].cells.starts.size());
    // The product is taken in 64 bits so that the limit check cannot itself overflow. On refusal
    // the table simply has no cells, and the later stages run over empty vectors.
    if (rows == 0 || columns == 0 || static_cast<std::uint64_t>(rows) * columns > kMaxCellPositions ||
        !cells_.resize(columns, rows)) {
        cells_.clear();
        return;
    }
    columnWidths_.assign(columns, 0);
    rowHeights_.assign(rows, 0);
    rowSpans_.assign(rows, {});

    // A row's cell positions are its columns: a spanning cell is followed by
    // empty cells for the columns it covers, which are passed over.
    for (std::uint32_t r = 0; r < rows; ++r) {
        const graphics::RichTextRow& row = table.rowList[r];
        const std::uint32_t positions = row.cells.starts.size();
        std::uint32_t column = 0;
        while (column < positions) {
            std::int32_t start = 0;
            std::int32_t end = 0;
            TableCell* cell = nullptr;
            // A bad or empty range, or one starting with a zero character, leaves the position
            // empty, but its span below still counts.
            if (rangeOf(row.cells, column, length, start, end) && start < end && text[start] != 0) {
                void* block = os::Memory::allocate(sizeof(TableCell));
                // When allocation fails the position stays empty and the rest of the table is
                // still built.
                if (block) {
                    cell = new (block) TableCell;
                    cell->begin = text + start;
                    cell->end = text + end;
                    cell->flags = cellDrawerFlags(row, column);
                    cell->measure(*this);
                    cells_.set(column, r, cell);
                    rowHeights_[r] = std::max(rowHeights_[r], cell->rect.height());
                }
            }
            std::int32_t span = column < row.columnSpans.size() ? row.columnSpans[column] : 0;
            // A span never reaches past the last column: the widest row
            // decides how many columns there are.
            span = static_cast<std::int32_t>(std::min<std::int64_t>(span, columns - column));
            // Spans of 1, 0 or less are not recorded and advance by one column, so the loop always
            // moves on. A spanning cell adds nothing to columnWidths_ here, since its width
            // belongs to several columns.
            if (span > 1) {
                if (rowSpans_[r].empty()) rowSpans_[r].assign(columns, 0);
                rowSpans_[r][column] = span;
                column += static_cast<std::uint32_t>(span);
            } else {
                if (cell) columnWidths_[column] = std::max(columnWidths_[column], cell->rect.width());
                ++column;
            }
        }
    }

    const std::int64_t stepWidth = step();
    // A zero-wide column has no weight and would get nothing from a proportional split. If the
    // table has one anywhere, the first column of a spanning cell is raised to the cell's full
    // need, so the next pass finds no shortfall.
    if (std::find(columnWidths_.begin(), columnWidths_.end(), 0) != columnWidths_.end()) {
        forEachCell([&](std::uint32_t column, std::uint32_t, std::int32_t span, TableCell& cell) {
            if (span < 2) return;
            const std::int64_t need = cell.rect.width() - stepWidth * (span - 1);
            columnWidths_[column] = clampToInt(std::max<std::int64_t>(columnWidths_[column], need));
        });
    }
    forEachCell([&](std::uint32_t column, std::uint32_t, std::int32_t span, TableCell& cell) {
        if (span < 2) return;
        // The steps inside the span already give the text room, so they are taken off: a cell 100
        // wide over two columns with step 10 needs 90 from the columns.
        const std::int64_t need = cell.rect.width() - stepWidth * (span - 1);
        std::int64_t sum = 0;
        for (std::int32_t k = 0; k < span; ++k) sum += columnWidths_[column + static_cast<std::uint32_t>(k)];
        if (sum < need) {
            std::int32_t* first = columnWidths_.data() + column;
            // Widens the spanned columns in place, by their current widths: a need of 90 over 20
            // and 40 gives 30 and 60.
            distributeProportionally(need, sum, first, static_cast<std::uint32_t>(span), first);
        }
    });
    // Kept apart because rowHeights() later overwrites columnWidths_, while fitting still needs
    // the natural widths as weights.
    natural_ = columnWidths_;
}

// Finds how far the columns can shrink, in the same order as build(): single-column cells first,
// then spanning ones. Columns that cannot shrink are marked in fixed_ and get their final width in
// widths_. fixedSum receives the total of the fixed columns, minTotal that of all columns.
void TableLayoutContext::minimumWidths(std::int64_t& fixedSum, std::int64_t& minTotal) {
    const std::uint32_t n = columnCount();
    minWidths_.assign(n, 0);
    widths_.assign(n, 0);
    fixed_.assign(n, 0);

    // Raises the column's minimum; a single word as wide as the column fixes it.
    auto raise = [&](std::uint32_t column, std::int64_t minimum, bool single) {
        if (minimum > minWidths_[column]) minWidths_[column] = clampToInt(minimum);
        // Compared with the natural width because a single word at that width leaves nothing to
        // gain from wrapping.
        if (single && minWidths_[column] == natural_[column]) fixed_[column] = 1;
    };
    // Results are kept per position, at row * n + column, because spanning cells are handled after
    // the plain ones and minimumWidth() changes rect as it runs.
    std::vector<std::uint8_t> single(static_cast<std::size_t>(n) * rowCount(), 0);
    std::vector<std::int32_t> minimum(static_cast<std::size_t>(n) * rowCount(), 0);
    forEachCell([&](std::uint32_t column, std::uint32_t row, std::int32_t span, TableCell& cell) {
        bool isSingle = false;
        const std::int32_t m = cell.minimumWidth(*this, isSingle);
        single[row * n + column] = isSingle ? 1 : 0;
        minimum[row * n + column] = m;
        if (span < 2) raise(column, m, isSingle);
    });

    const std::int64_t stepWidth = step();
    // As in build(), a zero minimum carries no weight, so the first column of a spanning cell
    // takes the need. It may also become fixed here.
    if (std::find(minWidths_.begin(), minWidths_.end(), 0) != minWidths_.end()) {
        forEachCell([&](std::uint32_t column, std::uint32_t row, std::int32_t span, TableCell&) {
            if (span < 2) return;
            raise(column, minimum[row * n + column] - stepWidth * (span - 1), single[row * n + column] != 0);
        });
    }
    forEachCell([&](std::uint32_t column, std::uint32_t row, std::int32_t span, TableCell&) {
        if (span < 2) return;
        const std::uint32_t count = static_cast<std::uint32_t>(span);
        std::int64_t sum = 0;
        std::int64_t fixedPart = 0;
        for (std::uint32_t k = column; k < column + count; ++k) {
            sum += minWidths_[k];
            if (fixed_[k]) fixedPart += minWidths_[k];
        }
        const std::int64_t need = minimum[row * n + column] - stepWidth * (span - 1);
        if (need <= sum) return;
        // No unfixed column has any minimum to grow by, so the fixed ones grow too. Returning here
        // also keeps weight above zero for the divisions below.
        if (fixedPart == sum) {
            std::int32_t* first = minWidths_.data() + column;
            distributeProportionally(need, sum, first, count, first);
            return;
        }
        // Only the columns that are not fixed grow, each by its own minimum.
        const std::int64_t share = need - fixedPart;
        // Example: need 100 over minimums 30 (fixed), 20 and 30 gives share 70 and weight 50. The
        // unfixed columns become 28 and 42, and with the 30 they make 100.
        const std::int64_t weight = sum - fixedPart;
        // The last unfixed column takes the rounding remainder. It must be looked up, since the
        // last column of the span may be fixed.
        std::uint32_t last = column;
        for (std::uint32_t k = column; k < column + count; ++k) {
            if (!fixed_[k]) last = k;
        }
        std::int64_t cumulative = 0;
        std::int64_t given = 0;
        for (std::uint32_t k = column; k < column + count; ++k) {
            if (fixed_[k]) continue;
            if (k == last) {
                minWidths_[k] = clampToInt(share - given);
                break;
            }
            cumulative += minWidths_[k];
            const std::int64_t upTo = shareOf(share, cumulative, weight);
            minWidths_[k] = clampToInt(upTo - given);
            given = upTo;
        }
    });

    // Summed at the end because spanning cells may have raised even the fixed columns.
    fixedSum = 0;
    minTotal = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        if (fixed_[k]) {
            widths_[k] = minWidths_[k];
            fixedSum += minWidths_[k];
        }
        minTotal += minWidths_[k];
    }
}

// Shares pool among the unfixed columns by natural width, raising a share that falls below its
// column's minimum. Columns that land on their minimum become fixed and leave pool and weight,
// ready for another call. With 100 available, naturals 150 and 50 and minimums of 40, the first
// pass gives 75 and 40, in total 115; pool becomes 60 and weight 150, and a second pass gives 60
// and 40.
std::int64_t TableLayoutContext::shrinkColumns(std::int64_t& pool, std::int64_t& weight) {
    const std::uint32_t n = columnCount();
    if (n == 0) return 0;
    std::vector<std::uint32_t> nowFixed;
    std::int64_t cumulative = 0;
    std::int64_t given = 0;
    auto place = [&](std::uint32_t k, std::int64_t share) {
        const std::int64_t w = std::max<std::int64_t>(share, minWidths_[k]);
        widths_[k] = clampToInt(w);
        // Gathered now and fixed after the loop, so pool and weight stay the same while shares are
        // being computed.
        if (w == minWidths_[k]) nowFixed.push_back(k);
    };
    for (std::uint32_t k = 0; k + 1 < n; ++k) {
        if (fixed_[k]) continue;
        cumulative += natural_[k];
        const std::int64_t upTo = weight > 0 ? shareOf(pool, cumulative, weight) : 0;
        place(k, upTo - given);
        given = upTo;
    }
    if (!fixed_[n - 1]) place(n - 1, pool - given);
    for (std::uint32_t k : nowFixed) {
        fixed_[k] = 1;
        pool -= minWidths_[k];
        weight -= natural_[k];
    }
    // Fixed columns count as well, so the sum can be compared directly with the available width.
    std::int64_t sum = 0;
    for (std::int32_t w : widths_) sum += w;
    return sum;
}

// Chooses widths_ from the natural widths and the space available. Wider space is shared out by
// natural width; in narrower space the minimums are worked out first. Needs right_ as the outer
// limit set by layoutTable(), before positions() replaces it with the real edge.
void TableLayoutContext::columnWidths() {
    const std::uint32_t n = columnCount();
    // What remains for text after both outer borders, one step per column and one extra gap. Width
    // 200 with border 1, spacing 2, step 10 and two columns leaves 176. positions() adds the same
    // amounts back.
    const std::int64_t available = static_cast<std::int64_t>(right_) - x_ - 2LL * border_ -
                                   static_cast<std::int64_t>(n) * step() - spacing_;
    if (available <= 0 || n == 0) {
        clearCells();
        return;
    }
    std::int64_t total = 0;
    for (std::int32_t w : natural_) total += w;
    widths_.assign(n, 0);
    if (total == available) {
        widths_ = natural_;
    } else if (total < available) {
        distributeProportionally(available, total, natural_.data(), n, widths_.data());
    } else {
        std::int64_t fixedSum = 0;
        std::int64_t minTotal = 0;
        minimumWidths(fixedSum, minTotal);
        if (available == minTotal) {
            widths_ = minWidths_;
        } else if (available < minTotal) {
            // Too narrow even for the minimums, so these are ignored and columns shrink by natural
            // width, possibly below their widest word.
            distributeProportionally(available, total, natural_.data(), n, widths_.data());
        } else {
            std::int64_t pool = available - fixedSum;
            std::int64_t weight = total - fixedSum;
            // A differing sum means some column was held at its minimum and took more than its
            // share; the second pass takes that back from the columns still unfixed.
            if (shrinkColumns(pool, weight) != available) shrinkColumns(pool, weight);
        }
    }
}

// Wraps the cells at their final widths and takes the tallest in a row as its height.
// columnWidths_ is rebuilt from the columns that cells cover, so a column without any text
// collapses to 0 whatever widths_ gave it.
void TableLayoutContext::rowHeights() {
    std::fill(columnWidths_.begin(), columnWidths_.end(), 0);
    std::fill(rowHeights_.begin(), rowHeights_.end(), 0);
    forEachCell([&](std::uint32_t column, std::uint32_t row, std::int32_t span, TableCell& cell) {
        const std::int32_t given = clampToInt(givenWidth(widths_, column, span));
        // When the width already matches, rect still holds a measurement for it and its height can
        // be used as is.
        if (cell.rect.width() != given) {
            graphics::TextSize size{given, 0};
            textLayout_.measure(graphics::TextRange(cell.begin, cell.end), font_, size, kWrapped);
            cell.rect = os::Rect(0, 0, size.width, size.height);
        }
        const std::uint32_t count = static_cast<std::uint32_t>(std::max(span, 1));
        for (std::uint32_t k = column; k < column + count; ++k) {
            columnWidths_[k] = std::max(columnWidths_[k], widths_[k]);
        }
        rowHeights_[row] = std::max(rowHeights_[row], cell.rect.height());
    });
}

// Turns widths and heights into cell rectangles and outer edges, starting from x_ and y_. It reads
// no measured rectangle, so it can run again after a move without a new layout. With x_ 0, border
// 1, spacing 2, padding 3, cell border 1 and widths 50 and 30, text starts at 7 and 67 and right_
// becomes 104.
void TableLayoutContext::positions() {
    const std::int64_t stepWidth = step();
    const std::int64_t frame = static_cast<std::int64_t>(spacing_) + 2LL * border_;
    const std::int64_t inset = static_cast<std::int64_t>(border_) + spacing_ + padding_ + cellBorder_;
    std::vector<std::int64_t> lefts(columnWidths_.size());
    std::int64_t right = static_cast<std::int64_t>(x_) + frame;
    for (std::size_t k = 0; k < columnWidths_.size(); ++k) {
        // right already includes the far edge's gap and both borders; frame is taken off to get
        // back to the column's start, and inset leads from there to its text.
        lefts[k] = right - frame + inset;
        right += columnWidths_[k] + stepWidth;
    }
    std::vector<std::int64_t> tops(rowHeights_.size());
    std::int64_t bottom = static_cast<std::int64_t>(y_) + frame;
    for (std::size_t k = 0; k < rowHeights_.size(); ++k) {
        tops[k] = bottom - frame + inset;
        bottom += rowHeights_[k] + stepWidth;
    }
    right_ = clampToInt(right);
    bottom_ = clampToInt(bottom);
    forEachCell([&](std::uint32_t column, std::uint32_t row, std::int32_t span, TableCell& cell) {
        const std::int64_t left = lefts[column];
        const std::int64_t top = tops[row];
        // The rectangle has the full row height rather than the text's own, which gives the
        // vertical alignment flags room to act.
        cell.rect = os::Rect(clampToInt(left), clampToInt(top),
                             clampToInt(left + givenWidth(columnWidths_, column, span)),
                             clampToInt(top + rowHeights_[row]));
    });
}

// Runs the stages in the order they depend on each other. width goes in as the limit and comes out
// as the width used, which may be smaller or larger. The incoming height does not limit the rows;
// it is just remembered for paintTable().
void TableLayoutContext::layoutTable(const char16_t* text, std::int32_t length,
                                     const graphics::RichTextTable& table, std::int32_t& width,
                                     std::int32_t& height) {
    laidOut_ = true;
    // Stored before width and height are overwritten, because paintTable() compares its rectangle
    // with the requested size, not with the result.
    laidWidth_ = width;
    laidHeight_ = height;
    spacing_ = clampToInt(static_cast<std::int64_t>(unit_) * table.cellSpacing);
    padding_ = clampToInt(static_cast<std::int64_t>(unit_) * table.cellPadding);
    border_ = clampToInt(static_cast<std::int64_t>(unit_) * table.border);
    // Any outer border also gives cells a border one unit thick, whatever the outer thickness.
    cellBorder_ = table.border != 0 ? unit_ : 0;
    // Must come before columnWidths(), which reads it as the limit; an earlier layout has left its
    // own result here.
    right_ = clampToInt(static_cast<std::int64_t>(x_) + width);
    build(text, length, table);
    columnWidths();
    rowHeights();
    positions();
    width = std::max(0, clampToInt(static_cast<std::int64_t>(right_) - x_));
    height = std::max(0, clampToInt(static_cast<std::int64_t>(bottom_) - y_));
}

// Draws the cell texts, then the frames. text and table are read only if a new layout is needed;
// otherwise the cells draw from the text they were built on, which must still exist.
void TableLayoutContext::paintTable(const char16_t* text, std::int32_t length,
                                    const graphics::RichTextTable& table, const os::Rect& rect,
                                    graphics::Canvas& canvas) {
    if (rect.isEmpty()) return;
    if (!laidOut_ || rect.width() != laidWidth_ || rect.height() != laidHeight_) {
        setOrigin(rect.x0, rect.y0);
        std::int32_t w = rect.width();
        std::int32_t h = rect.height();
        layoutTable(text, length, table, w, h);
    } else if (rect.x0 != x_ || rect.y0 != y_) {
        setOrigin(rect.x0, rect.y0);
        positions();
    }
    forEachCell([&](std::uint32_t, std::uint32_t, std::int32_t, TableCell& cell) {
        textLayout_.draw(canvas, cell.rect, font_, colour_, graphics::TextRange(cell.begin, cell.end),
                         cell.flags);
    });
    if (border_ != 0) canvas.drawFrame(tableRect(), kBorderColour, border_);
    if (cellBorder_ != 0) {
        // Extends the text rectangle over its padding and border. Neighbouring boxes stay one
        // spacing apart, since step() is the spacing plus twice this amount.
        const std::int64_t grow = static_cast<std::int64_t>(padding_) + cellBorder_;
        forEachCell([&](std::uint32_t, std::uint32_t, std::int32_t, TableCell& cell) {
            const os::Rect box(clampToInt(cell.rect.x0 - grow), clampToInt(cell.rect.y0 - grow),
                               clampToInt(cell.rect.x1 + grow), clampToInt(cell.rect.y1 + grow));
            canvas.drawFrame(box, kBorderColour, cellBorder_);
        });
    }
}

}  // namespace ui

// Tables come from downloaded news, weather and market markup: whatever rows,
// cell ranges, spans, flags and sizes a parsed document holds, laying a
// table out and drawing it must stay inside the text and the cell grid, give
// no negative size, and fill the width exactly whenever the natural widths
// fit it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics/raster/core/Canvas.h"
#include "graphics/text/Font.h"
#include "graphics/text/RichTextDocument.h"
#include "graphics/text/TextLayout.h"
#include "ui/richtext/TableLayout.h"

namespace {

// Every character 7 pixels wide, every line 11 tall; wraps by characters.
class FixedLayout : public graphics::TextLayoutBase {
public:
    explicit FixedLayout(const char16_t* text, std::int32_t length) : text_(text), length_(length) {}
    void measure(const graphics::TextRange& range, graphics::Font&, graphics::TextSize& size,
                 std::uint32_t flags) override {
        check(range);
        const std::int64_t n = range.end - range.begin;
        if (n <= 0) {
            size = {};
            return;
        }
        // Without a positive width there is nothing to wrap at, so the text is measured as one
        // run, just as with the single-line flag.
        const bool oneRun = (flags & graphics::kTextSingleLine) != 0 || size.width <= 0;
        // At least one character goes on a line, which also keeps the division below from dividing
        // by zero. Width 40 gives 5 per line, so 12 characters take 3 lines and measure 35 by 33.
        const std::int64_t perLine = oneRun ? n : (size.width / 7 > 0 ? size.width / 7 : 1);
        const std::int64_t lines = (n + perLine - 1) / perLine;
        size = {static_cast<std::int32_t>((n < perLine ? n : perLine) * 7),
                static_cast<std::int32_t>(lines * 11)};
    }
    void drawOnCanvas(graphics::Canvas&, const graphics::Rect&, graphics::Font&, graphics::Color,
                      graphics::Color, graphics::Color, const graphics::TextRange& range,
                      std::uint32_t) override {
        check(range);
    }

private:
    // Both measuring and drawing come through here, so a cell range that leaves the text aborts at
    // its first use. The end may equal text_ + length_, one past the last character.
    void check(const graphics::TextRange& range) const {
        if (range.begin < text_ || range.end > text_ + length_ || range.end < range.begin) std::abort();
    }
    const char16_t* text_;
    std::int32_t length_;
};

// Hands out its own zeroed members, never null. Text sizes come from FixedLayout, which does not
// look at the font.
class NoFont : public graphics::Font {
public:
    const graphics::FontMetrics* metrics() override { return &metrics_; }
    const graphics::FontDescriptor* descriptor() override { return &descriptor_; }
    graphics::Glyph* glyph(char16_t, std::int32_t) override { return &glyph_; }

private:
    graphics::FontMetrics metrics_{};
    graphics::FontDescriptor descriptor_{};
    graphics::Glyph glyph_{};
};

// Turns the input into numbers, read one after another. Past the end it yields zeros, so a short
// input still describes a complete table.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::int32_t word() { return byte() | byte() << 8; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return 0;
    Reader in{data, size};
    // The text: words of letters with blanks and line ends between them.
    const std::int32_t length = in.word() % 2048;
    // The closing null is never picked: the modulus below is the array's element count less one.
    static const char16_t kAlphabet[] = u"abcdefghij \n\t\r0123456789 klmnop.,ABCDE   ";
    os::String text;
    for (std::int32_t i = 0; i < length; ++i)
        text.appendChar(kAlphabet[in.byte() % (sizeof kAlphabet / 2 - 1)]);

    graphics::RichTextTable table;
    // The signed casts make bytes from 128 up negative, 200 becoming -56, so negative borders,
    // spacings and paddings are tried as well.
    table.border = static_cast<std::int8_t>(in.byte());
    table.cellSpacing = static_cast<std::int8_t>(in.byte());
    table.cellPadding = static_cast<std::int8_t>(in.byte());
    // Gives 0 to 4, so a size unit of zero is covered too.
    const std::int32_t unit = in.byte() % 5;
    const std::int32_t rows = in.byte() % 24;
    for (std::int32_t r = 0; r < rows; ++r) {
        graphics::RichTextRow row;
        const std::int32_t cells = in.byte() % 24;
        for (std::int32_t c = 0; c < cells; ++c) {
            // Starts and ends run independently from -2 to length + 5, so ranges may begin before
            // the text, run past it or end before they start. With length 10 the values are -2 to
            // 15.
            row.cells.starts.pushBack(in.word() % (length + 8) - 2);
            row.cells.ends.pushBack(in.word() % (length + 8) - 2);
            const std::uint8_t kind = in.byte();
            // The two low bits decide whether this cell gets a span and flags. Missing entries
            // before it are padded with 0, so a first span at cell 3 makes a list of four; cells
            // after the last entry have none, which leaves lists shorter than the cells.
            if (kind & 1) {
                while (row.columnSpans.size() <= static_cast<std::uint32_t>(c)) row.columnSpans.pushBack(0);
                row.columnSpans[static_cast<std::uint32_t>(c)] = static_cast<std::int8_t>(in.byte());
            }
            if (kind & 2) {
                while (row.cellFlags.size() <= static_cast<std::uint32_t>(c)) row.cellFlags.pushBack(0);
                row.cellFlags[static_cast<std::uint32_t>(c)] = in.byte();
            }
        }
        table.rows.starts.pushBack(0);
        table.rows.ends.pushBack(length);
        table.rowList.pushBack(row);
    }

    // Taken once the text is complete. FixedLayout compares addresses against this pointer, so
    // layoutTable and paintTable must be given the same one.
    const char16_t* chars = text.c_str();
    FixedLayout layout(chars, length);
    NoFont font;
    graphics::PainterCanvas canvas;
    // Each width gets a new context, so no result carries over from the one before. The last width
    // comes from the input and is read once, before the loop starts.
    for (std::int32_t width : {0, 1, 40, 333, 800, in.word() * 8}) {
        ui::TableLayoutContext context(layout, font, 0xFF000000, unit);
        std::int32_t w = width;
        std::int32_t h = 0;
        context.layoutTable(chars, length, table, w, h);
        if (w < 0 || h < 0) std::abort();
        for (std::uint32_t row = 0; row < context.rowCount(); ++row) {
            for (std::uint32_t column = 0; column < context.columnCount(); ++column) {
                // A span has to be cut at the last column: in a grid of 3 columns, a span of 2
                // passes at column 1 and aborts at column 2.
                const std::int32_t span = context.spanAt(column, row);
                if (span > 1 && column + static_cast<std::uint32_t>(span) > context.columnCount())
                    std::abort();
            }
        }
        // Natural widths that fit grow to fill the width exactly.
        const std::int64_t steps = static_cast<std::int64_t>(context.columnCount()) * context.step();
        // What is left for content after both borders, one step per column and one closing
        // spacing. Width 103 without border, with two columns of step 3 and spacing 1, leaves 96.
        const std::int64_t available = width - 2LL * context.border() - steps - context.spacing();
        std::int64_t widths = 0;
        for (std::int32_t v : context.widthList()) widths += v;
        // The exact fill is demanded only while the minimum list is empty, so layouts that worked
        // out minimum widths are exempt. So are tables without columns or room, and those whose
        // widths are all 0, which have nothing to share by.
        if (context.columnCount() > 0 && available > 0 && widths > 0 && widths != available &&
            context.minWidthList().empty()) {
            std::abort();
        }
        // Paints at the same width but another origin, which sends the drawn ranges through
        // FixedLayout's check. At width 0 the rectangle is empty.
        context.paintTable(chars, length, table, graphics::Rect(3, 5, 3 + width, 5 + 4000), canvas);
    }
    return 0;
}

// Rich texts come from news feeds, the market and place details: whatever
// they hold, the parse must end with every range inside the plain text and
// no list with more ends than starts, and the closing step must leave
// nothing open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/text/RichTextDocument.h"
#include "ui/richtext/RichTextMarkup.h"

namespace {

// Aborts unless the list holds well-formed ranges of a text of length characters. Start i pairs
// with end i, so before closing only the last range may lack its end: 3 starts with 2 ends pass, 3
// with 1 abort.
void check(const graphics::RangeList& list, std::int32_t length, bool closed) {
    const std::uint32_t starts = list.starts.size();
    const std::uint32_t ends = list.ends.size();
    if (ends > starts || starts > ends + 1) std::abort();
    if (closed && starts != ends) std::abort();
    for (std::uint32_t i = 0; i < starts; ++i) {
        if (list.starts[i] < 0 || list.starts[i] > length) std::abort();
        // The test against ends comes first because an open range has no end to read. Empty ranges
        // and ranges ending exactly at length pass.
        if (i < ends && (list.ends[i] < list.starts[i] || list.ends[i] > length)) std::abort();
    }
}

void checkDocument(const graphics::RichTextDocument& document, bool closed) {
    const auto length = static_cast<std::int32_t>(document.text.length());
    for (const graphics::RangeList& heading : document.headings) check(heading, length, closed);
    check(document.bold, length, closed);
    for (const graphics::RichTextLink& link : document.links) check(link.range, length, closed);
    for (const graphics::RichTextTable& table : document.tables) {
        check(table.rows, length, closed);
        for (const graphics::RichTextRow& row : table.rowList) {
            check(row.cells, length, closed);
            // Either list may be shorter than the cells, but an entry without a cell aborts. In
            // the loop below a span of 0 passes and 1 does not.
            if (row.columnSpans.size() > row.cells.starts.size()) std::abort();
            if (row.cellFlags.size() > row.cells.starts.size()) std::abort();
            for (std::int32_t span : row.columnSpans)
                if (span < 0 || span == 1 || span > ui::kMaxColumnSpan) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256 * 1024) return 0;
    os::Vector<char16_t> units;
    // Two bytes make one unit, low byte first, so 0x41 0x00 gives 0x41. Halving the size drops an
    // odd last byte, and the loop's bound skips it too.
    if (!units.resize(static_cast<std::uint32_t>(size / 2))) return 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units[static_cast<std::uint32_t>(i / 2)] = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    const os::String markup(units.data(), units.size());

    graphics::RichTextDocument document;
    ui::RichTextParserState state;
    ui::parseRichText(state, markup, document);
    if (document.text.length() > markup.length()) std::abort();
    if (state.inTable > 1 || state.inCell > 1 || state.inLink > 1 || state.headingLevel > 6) std::abort();
    // Ranges may still be open here; only after closeRichTextRanges must starts and ends match in
    // number.
    checkDocument(document, false);
    ui::closeRichTextRanges(document);
    checkDocument(document, true);
    return 0;
}

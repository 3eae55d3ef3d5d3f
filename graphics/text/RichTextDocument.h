// The parsed form of a rich text that the rich layouts read.  The markup
// parser itself lives with the widgets and installs itself here.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace graphics {
// Ranges [starts[i], ends[i]).  The last range is open while starts holds
// one more element than ends; at most one range of a list is open.
struct RangeList {
    os::Vector<std::int32_t> starts;
    os::Vector<std::int32_t> ends;

    bool isOpen() const { return starts.size() > ends.size(); }
    // Starts a range at pos unless one is open; whether it did.
    bool open(std::int32_t pos);
    // Ends the open range at pos; an open range that would end where it
    // started is dropped instead.  Nothing when no range is open.
    void close(std::int32_t pos);
    void clear() {
        starts.resize(0);
        ends.resize(0);
    }
};
struct RichTextLink {
    RangeList range;
    os::String target;
};

// Cell flags: bits 0-3 the horizontal alignment, bits 4-7 the vertical one.
constexpr std::int32_t kCellAlignLeft = 0;
constexpr std::int32_t kCellAlignCenter = 1;
constexpr std::int32_t kCellAlignRight = 2;
constexpr std::int32_t kCellAlignJustify = 3;
constexpr std::int32_t kCellAlignTop = 0x10;
constexpr std::int32_t kCellAlignBottom = 0x20;

struct RichTextRow {
    RangeList cells;                       // one range per cell
    os::Vector<std::int32_t> columnSpans;  // by cell, grown on demand; 0 = no span
    os::Vector<std::int32_t> cellFlags;    // by cell, grown with zeros on demand
};

struct RichTextTable {
    RangeList rows;  // one range per row
    os::Vector<RichTextRow> rowList;
    std::int32_t border = 0;
    std::int32_t cellSpacing = 1;
    std::int32_t cellPadding = 1;
};

// The parse result the rich layouts read.
struct RichTextDocument {
    os::String text;
    RangeList headings[6];  // the six style span sets: 0 for h6 .. 5 for h1
    RangeList bold;
    os::Vector<RichTextLink> links;
    os::Vector<RichTextTable> tables;

    // No text and every list empty, ready for the next parse.
    void clear();
};
using MarkupParser = void (*)(const os::String& markup, RichTextDocument& out);
void setMarkupParser(MarkupParser parser);  // null restores the default
// The parser installed now, null while the default parses.
MarkupParser installedMarkupParser();
// Default: out.text = markup, every list empty.
void parseMarkup(const os::String& markup, RichTextDocument& out);
}  // namespace graphics

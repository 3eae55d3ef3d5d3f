/*
 * Turns markup into plain text and position ranges in one forward pass. parseRichText clears the
 * document and hands the characters to MarkupParser::run, which sends plain characters to a
 * RichTextBuilder and complete tags and entities to their handlers. The handlers open and close
 * ranges at text_.position(), so a range is measured in the text built so far, and the text itself
 * reaches the document when run ends. Shared flags say whether a table, cell, link or heading is
 * current; they may outlast the range they refer to. closeRichTextRanges runs last, as it needs
 * the finished text's length.
 */
#include "ui/richtext/RichTextMarkup.h"

#include <algorithm>
#include <climits>
#include <new>

#include "base/text/Locale.h"
#include "ui/MarkupAttributes.h"

namespace ui {

using graphics::RangeList;
using graphics::RichTextDocument;
using graphics::RichTextLink;
using graphics::RichTextRow;
using graphics::RichTextTable;

namespace {

constexpr char16_t kNoBreakSpace = 160;

template <class T>
void push(os::Vector<T>& list, const T& value) {
    // The vector reports a failed allocation by its return value; throwing here lets the handlers
    // rely on the element being there.
    if (!list.pushBack(value)) throw std::bad_alloc();
}

// A list already long enough is left alone. Added places read as 0, which means no span or no
// flags for that cell.
template <class T>
void growTo(os::Vector<T>& list, std::uint32_t size) {
    if (list.size() < size && !list.resize(size)) throw std::bad_alloc();
}

// The no-break space is not among these: RichTextBuilder::add has a rule of its own for it.
bool isBlank(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }

// A lower-case form that does not fit one 16-bit unit leaves the character as it is, so lowering
// in place keeps the string's length.
char16_t lowerUnit(char16_t c) {
    const std::uint32_t lower = os::Locale::toLower(c);
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}

void lowerInPlace(os::String& text) {
    for (std::uint32_t i = 0; i < text.length(); ++i) *text.charAt(i) = lowerUnit(*text.charAt(i));
}

// Decimal digits only; a value past the 32-bit range is taken as its
// largest value, so that an absurd attribute cannot wrap to a small or
// negative one.
bool readNumber(const os::String& text, std::int32_t& out) {
    if (text.isEmpty()) return false;
    std::int64_t value = 0;
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = *text.charAt(i);
        if (c < u'0' || c > u'9') return false;
        // Clamping at every digit keeps the product far inside 64 bits however long the text is. A
        // later non-digit still fails the whole number and leaves out untouched.
        value = std::min<std::int64_t>(value * 10 + (c - u'0'), INT32_MAX);
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

// A spanned cell is followed by span - 1 empty cells, so that every row
// holds one range per column it covers.
void closeCell(RichTextRow& row, std::int32_t pos) {
    RangeList& cells = row.cells;
    const std::uint32_t count = cells.starts.size();
    // The sizes match only while the spanned cell is still the last range. Once its empty cells
    // are added, starts is longer than columnSpans, so closing the row again adds nothing. A span
    // of 3 opened at 0 and closed at 1 gives 0-1 1-1 1-1.
    if (count != 0 && row.columnSpans.size() == count && row.columnSpans.back() >= 2) {
        for (std::int32_t k = 1; k < row.columnSpans.back(); ++k) push(cells.starts, pos);
    }
    if (!cells.isOpen()) return;
    // Pushed directly because RangeList::close drops a range that would be empty. An empty cell
    // has to keep its place, or the cells after it would move to the wrong column.
    push(cells.ends, pos);
    while (cells.ends.size() < cells.starts.size()) {
        cells.starts[cells.ends.size()] = pos;
        push(cells.ends, pos);
    }
}

class MarkupParser {
public:
    MarkupParser(RichTextParserState& state, RichTextDocument& document, std::uint32_t markupLength)
        : state_(state), document_(document), spanBudget_(markupLength) {}

    void run(const char16_t* markup, std::uint32_t length);

private:
    // Cannot clash with a real index, as parseRichText limits the length to INT32_MAX.
    static constexpr std::uint32_t kNoToken = UINT32_MAX;

    void handleTag(const char16_t* first, const char16_t* end);
    void handleEntity(const char16_t* first, const char16_t* end);

    void openLink(const os::String& attributes);
    void closeLink();
    void appendTable(const os::String& attributes);
    void closeTableRows();
    void startRow();
    void startCell(bool header, const os::String& attributes);
    void setColumnSpan(RichTextRow& row, std::uint32_t cell, std::int32_t span);
    void closeCellTag();
    void startHeading(std::uint8_t level);
    void endHeading();

    RichTextParserState& state_;
    RichTextDocument& document_;
    // Holds the text until run ends; during the parse, positions must come from here and not from
    // document_.text.
    RichTextBuilder text_;
    // Links whose range may still be open, so that a cell end closes them
    // without walking every link of the text.
    os::Vector<std::uint32_t> openLinks_;
    // Rows of the last table that may hold an open cell.  Cells only open in
    // the last row, but a row started after "/tr" and a cell opened in the
    // closed row before it leaves more than one; closing every row's cell
    // walks these instead of every row.
    os::Vector<std::uint32_t> rowsWithOpenCell_;
    // The empty cells that column spans may still add.  A span is outside
    // input: bounded by the markup's length, a document never holds more
    // cells than the markup could spell out.
    std::int64_t spanBudget_;
};

void MarkupParser::run(const char16_t* markup, std::uint32_t length) {
    std::uint32_t token = kNoToken;
    for (std::uint32_t i = 0;; ++i) {
        // The end of the markup reads as a zero character, so it and an embedded zero take the
        // same way out, including the handling of an unclosed token.
        const char16_t c = i < length ? markup[i] : 0;
        if (token == kNoToken) {
            if (c == 0) break;
            if (c == u'<' || c == u'&')
                token = i;
            else if (!state_.inTable || state_.inCell)
                text_.add(c);
            continue;
        }
        if (c == 0) {
            // A tag or entity never closed is text, with all that follows.
            for (std::uint32_t k = token; k < i; ++k) text_.add(markup[k]);
            break;
        }
        // A token ends only with its own character, and whatever comes before that belongs to it:
        // "&a>b;c" is one unknown entity followed by "c".
        if (c == u'>' && markup[token] == u'<') {
            handleTag(markup + token + 1, markup + i);
            token = kNoToken;
        } else if (c == u';' && markup[token] == u'&') {
            handleEntity(markup + token + 1, markup + i);
            token = kNoToken;
        }
    }
    // The builder drops a held-back blank here. position() did not count it either, so no recorded
    // position lies past the end of the text.
    document_.text = text_.finish();
}

void MarkupParser::handleEntity(const char16_t* first, const char16_t* end) {
    std::uint32_t code = 0;
    const std::ptrdiff_t length = end - first;
    if (length >= 1 && first[0] == u'#') {
        if (length >= 2 && (first[1] == u'x' || first[1] == u'X'))
            code = scanNumber(u"%x", first + 2, end);
        else
            code = scanNumber(u"%u", first + 1, end);
    } else if (length <= 4) {
        // Four characters are enough for the longest known name, nbsp. A longer or unknown name
        // leaves code at 0 and adds nothing.
        os::String name(first, static_cast<std::uint32_t>(length));
        lowerInPlace(name);
        if (name == u"amp")
            code = u'&';
        else if (name == u"lt")
            code = u'<';
        else if (name == u"gt")
            code = u'>';
        else if (name == u"nbsp")
            code = kNoBreakSpace;
    }
    // A lone surrogate half or a number past the last code point names no
    // character: it disappears like an unknown name.
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0;
    // Also between table cells, where plain text is dropped.
    if (code >= 0x10000) {
        // Split into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
        // 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        code -= 0x10000;
        text_.add(static_cast<char16_t>(0xD800 + (code >> 10)));
        text_.add(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else if (code != 0) {
        // Passes through the blank rules as well, so "&#32;" collapses like a typed space.
        text_.add(static_cast<char16_t>(code));
    }
}

void MarkupParser::handleTag(const char16_t* first, const char16_t* end) {
    // The text's blank rules also tidy the tag: "< br  >" becomes "br", and at most one space
    // separates name and attributes. In "</ b>" the name is then just "/", which matches nothing.
    RichTextBuilder collapsed;
    for (const char16_t* p = first; p != end; ++p) collapsed.add(*p);
    const os::String tag = collapsed.finish();
    const int blank = tag.find(u' ');
    os::String name = blank < 0 ? tag : tag.substr(0, static_cast<std::uint32_t>(blank));
    // Attribute values keep their case: link targets hold case-sensitive
    // paths and queries.  Attribute names are lower-cased as they are read.
    const os::String attributes =
        blank < 0 ? os::String() : tag.substr(static_cast<std::uint32_t>(blank) + 1);
    lowerInPlace(name);

    if (name == u"br" || name == u"br/") {
        text_.newline();
    } else if (name == u"b") {
        // Bold tags count for nothing inside a heading. startHeading has already closed the bold
        // range, so skipping the end tag too leaves nothing open.
        if (state_.headingLevel == 0) document_.bold.open(text_.position());
    } else if (name == u"/b") {
        if (state_.headingLevel == 0) document_.bold.close(text_.position());
    } else if (name == u"a") {
        openLink(attributes);
    } else if (name == u"/a") {
        closeLink();
    } else if (name == u"table") {
        appendTable(attributes);
    } else if (name == u"/table") {
        if (state_.inTable) {
            closeTableRows();
            state_.inTable = 0;
        }
    } else if (name == u"tr") {
        startRow();
    } else if (name == u"/tr") {
        if (state_.inTable) closeTableRows();
    } else if (name == u"td" || name == u"th") {
        startCell(name == u"th", attributes);
    } else if (name == u"/td" || name == u"/th") {
        closeCellTag();
    } else if (name.length() == 2 && *name.charAt(0) == u'h' && *name.charAt(1) >= u'1' &&
               *name.charAt(1) <= u'6') {
        // Maps h1 to 6 and h6 to 1, so that a larger heading has the larger level; its ranges are
        // in headings[level - 1].
        startHeading(static_cast<std::uint8_t>(u'7' - *name.charAt(1)));
    } else if (name.length() == 3 && *name.charAt(0) == u'/' && *name.charAt(1) == u'h' &&
               *name.charAt(2) >= u'1' && *name.charAt(2) <= u'6') {
        // Any heading end ends the current heading, whatever its digit.
        endHeading();
    }
}

void MarkupParser::openLink(const os::String& attributes) {
    AttributeCursor reader(attributes);
    os::String name, value;
    // Returning before the open link is touched means that a tag whose first attribute is not
    // href, such as "<a name=n>", does not end a link around it.
    if (!nextAttribute(reader, name, value)) return;
    lowerInPlace(name);
    if (name != u"href") return;
    // Links do not nest: one left open would run on to the end of the text
    // over every later link.
    if (state_.inLink) closeLink();
    state_.inLink = 1;
    if (!document_.links.pushBack()) throw std::bad_alloc();
    RichTextLink& link = document_.links.back();
    link.range.open(text_.position());
    link.target = value;
    push(openLinks_, document_.links.size() - 1);
}

void MarkupParser::closeLink() {
    if (!state_.inLink) return;
    state_.inLink = 0;
    if (document_.links.isEmpty()) return;
    const std::uint32_t last = document_.links.size() - 1;
    // Does nothing if a cell end has closed the range already: closeCellTag leaves inLink set, so
    // an end tag can arrive after that.
    document_.links[last].range.close(text_.position());
    if (!openLinks_.isEmpty() && openLinks_.back() == last) openLinks_.popBack();
}

void MarkupParser::appendTable(const os::String& attributes) {
    state_.inTable = 1;
    if (!document_.tables.pushBack()) throw std::bad_alloc();
    // The cells a table before this one left open stay open until the
    // caller's closing step.
    rowsWithOpenCell_.resize(0);
    RichTextTable& table = document_.tables.back();
    AttributeCursor reader(attributes);
    os::String name, value;
    while (nextAttribute(reader, name, value)) {
        lowerInPlace(name);
        std::int32_t number = 0;
        // A failed read leaves the spacing and padding defaults in place. Border differs: without
        // a value it is 1, and with an unreadable one such as "thick" it is 0.
        const bool isNumber = readNumber(value, number);
        if (name == u"border")
            table.border = value.isEmpty() ? 1 : (isNumber ? number : 0);
        else if (name == u"cellspacing" && isNumber)
            table.cellSpacing = number;
        else if (name == u"cellpadding" && isNumber)
            table.cellPadding = number;
    }
}

void MarkupParser::closeTableRows() {
    if (document_.tables.isEmpty()) return;
    RichTextTable& table = document_.tables.back();
    const std::int32_t pos = text_.position();
    for (std::uint32_t row : rowsWithOpenCell_) closeCell(table.rowList[row], pos);
    rowsWithOpenCell_.resize(0);
    // Drops the range of a row that holds no text, while its rowList entry stays. The two lists
    // can therefore differ in length and must not be paired by index.
    table.rows.close(pos);
}

void MarkupParser::startRow() {
    if (!state_.inTable || document_.tables.isEmpty()) appendTable(os::String());
    RichTextTable& table = document_.tables.back();
    const std::int32_t pos = text_.position();
    // Fails when a row is still open, as after a missing "/tr". That row is ended here first, so
    // "<tr><td>a<tr><td>b" gives the rows 0-1 and 1-2.
    if (!table.rows.open(pos)) {
        closeTableRows();
        table.rows.open(pos);
    }
    if (!table.rowList.pushBack()) throw std::bad_alloc();
}

void MarkupParser::startCell(bool header, const os::String& attributes) {
    if (!state_.inTable || document_.tables.isEmpty() || document_.tables.back().rowList.isEmpty())
        startRow();
    // Taken after startRow, which may just have added both the table and the row.
    RichTextTable& table = document_.tables.back();
    const std::uint32_t rowIndex = table.rowList.size() - 1;
    RichTextRow& row = table.rowList[rowIndex];
    const std::int32_t pos = text_.position();
    if (row.cells.isOpen()) closeCell(row, pos);
    row.cells.open(pos);
    // Row indexes only grow, so looking at the last entry is enough to keep a row from being
    // listed twice.
    if (rowsWithOpenCell_.isEmpty() || rowsWithOpenCell_.back() != rowIndex)
        push(rowsWithOpenCell_, rowIndex);
    state_.inCell = 1;

    // Counts the empty cells of earlier spans too: after a first cell with colspan=2 the next cell
    // is number 2, not 1. Flags and spans are stored under this number.
    const std::uint32_t cell = row.cells.starts.size() - 1;
    // The mask picks the half to replace: 0x0F the horizontal alignment, 0xF0 the vertical one.
    // Setting one keeps the other, and a header cell's centring gives way to an align attribute.
    auto setFlags = [&row, cell](std::int32_t mask, std::int32_t bits) {
        growTo(row.cellFlags, cell + 1);
        row.cellFlags[cell] = (row.cellFlags[cell] & ~mask) | bits;
    };
    if (header) {
        document_.bold.open(pos);
        setFlags(0x0F, graphics::kCellAlignCenter);
    }
    AttributeCursor reader(attributes);
    os::String name, value;
    while (nextAttribute(reader, name, value)) {
        lowerInPlace(name);
        std::int32_t number = 0;
        if (name == u"colspan") {
            if (readNumber(value, number) && number >= 2) setColumnSpan(row, cell, number);
            continue;
        }
        lowerInPlace(value);
        if (name == u"align") {
            if (value == u"center")
                setFlags(0x0F, graphics::kCellAlignCenter);
            else if (value == u"right")
                setFlags(0x0F, graphics::kCellAlignRight);
            else if (value == u"left")
                setFlags(0x0F, graphics::kCellAlignLeft);
            else if (value == u"justify")
                setFlags(0x0F, graphics::kCellAlignJustify);
        } else if (name == u"valign") {
            if (value == u"top")
                setFlags(0xF0, graphics::kCellAlignTop);
            else if (value == u"bottom")
                setFlags(0xF0, graphics::kCellAlignBottom);
        }
    }
}

void MarkupParser::setColumnSpan(RichTextRow& row, std::uint32_t cell, std::int32_t span) {
    // A repeated colspan in the same tag replaces the earlier one, so the cells that one had taken
    // go back to the budget first.
    if (cell < row.columnSpans.size() && row.columnSpans[cell] >= 2) spanBudget_ += row.columnSpans[cell] - 1;
    // The cell itself costs nothing, hence the + 1. With 924 characters of markup, a first
    // colspan=1000 is cut to 925 and uses up the budget; later spans come out as 1 and are stored
    // as 0. closeCell reads the stored value, so the empty cells it adds match the budget.
    span = static_cast<std::int32_t>(std::min<std::int64_t>({span, kMaxColumnSpan, spanBudget_ + 1}));
    growTo(row.columnSpans, cell + 1);
    row.columnSpans[cell] = span >= 2 ? span : 0;
    if (span >= 2) spanBudget_ -= span - 1;
}

void MarkupParser::closeCellTag() {
    if (!state_.inCell) return;
    const std::int32_t pos = text_.position();
    // Ranges opened inside the cell end with it, but headingLevel and inLink stay set. The
    // handlers that run later must expect a current heading or link whose range is closed.
    document_.bold.close(pos);
    for (std::uint32_t link : openLinks_) document_.links[link].range.close(pos);
    openLinks_.resize(0);
    for (RangeList& heading : document_.headings) heading.close(pos);
    // The last table may have begun inside this cell. Then its row is the one closed, if it has
    // one, and the outer cell stays open until closeRichTextRanges.
    if (!document_.tables.isEmpty() && !document_.tables.back().rowList.isEmpty())
        closeCell(document_.tables.back().rowList.back(), pos);
    state_.inCell = 0;
}

void MarkupParser::startHeading(std::uint8_t level) {
    // Comes before the level check, so even a heading that is then ignored ends bold text.
    document_.bold.close(text_.position());
    const std::uint8_t current = state_.headingLevel;
    // A heading inside an equal or larger one is ignored.
    if (level <= current) return;
    RangeList& next = document_.headings[level - 1];
    if (current == 0) {
        next.open(text_.position());
    } else {
        RangeList& outer = document_.headings[current - 1];
        const std::int32_t pos = text_.position();
        // Happens after a cell end: in "<td><h3>A</td><td><h1>B</h1>" the h3 range is closed but
        // its level is still current.
        if (!outer.isOpen()) {
            // Nothing to hand over: the larger heading takes over without a range.
        } else if (outer.starts.back() == pos) {
            next.open(pos);
            outer.close(pos);  // drops its empty start
        } else {
            // The line break belongs to the outer heading, so it is added before the ranges change
            // over: "<h3>A<h1>B</h1>" gives 0-3 for h3 and 3-6 for h1.
            text_.newline();
            outer.close(text_.position());
            next.open(text_.position());
        }
    }
    state_.headingLevel = level;
}

void MarkupParser::endHeading() {
    const std::uint8_t current = state_.headingLevel;
    if (current == 0) return;
    // Added before the close so that the range takes in its CR and LF: "<h1>T</h1>" gives 0-3.
    text_.newline();
    document_.headings[current - 1].close(text_.position());
    state_.headingLevel = 0;
}

}  // namespace

// --- Text builder ----------------------------------------------------------------------

void RichTextBuilder::append(char16_t c) {
    if (!chars_.pushBack(c)) throw std::bad_alloc();
}

void RichTextBuilder::add(char16_t c) {
    if (c == 0) return;
    if (isBlank(c)) {
        // A blank is held only after a real character. With nothing held, at the start of a line
        // or after a no-break space, or with a space already held, it is dropped.
        if (pendingIsReal()) {
            append(pending_);
            pending_ = u' ';
        }
        return;
    }
    if (c == kNoBreakSpace) {
        // A held space is passed over here, and clearing pending_ below drops a blank that
        // follows, so the no-break space stands alone.
        if (pendingIsReal()) append(pending_);
        append(c);
        pending_ = 0;
        return;
    }
    // Writes a held space too, now that a character follows it. Since position() did not count
    // that space, "a <b>b" opens bold at 1 and the range includes it.
    if (pending_ != 0) append(pending_);
    pending_ = c;
}

void RichTextBuilder::newline() {
    if (pendingIsReal()) append(pending_);
    append(u'\r');
    append(u'\n');
    pending_ = 0;
}

std::int32_t RichTextBuilder::position() const {
    return static_cast<std::int32_t>(chars_.size() + (pendingIsReal() ? 1 : 0));
}

os::String RichTextBuilder::finish() {
    if (pendingIsReal()) append(pending_);
    pending_ = 0;
    return chars_.isEmpty() ? os::String() : os::String(chars_.data(), chars_.size());
}

// --- Parsing ---------------------------------------------------------------------------

void parseRichText(RichTextParserState& state, const os::String& markup, RichTextDocument& document) {
    document.clear();
    state.inTable = 0;
    state.inCell = 0;
    state.inLink = 0;
    // A level up to 6 is kept, so a caller can start a text inside a heading, though with no range
    // open for it. Anything larger would index past the six heading lists.
    if (state.headingLevel > 6) state.headingLevel = 0;

    // The plain text is never longer than the markup, so its positions fit.
    const std::uint32_t length = std::min<std::uint32_t>(markup.length(), INT32_MAX);
    MarkupParser parser(state, document, length);
    parser.run(markup.c_str(), length);
}

void closeRichTextRanges(RichTextDocument& document) {
    const auto end = static_cast<std::int32_t>(document.text.length());
    document.bold.close(end);
    for (RichTextLink& link : document.links) link.range.close(end);
    for (RangeList& heading : document.headings) heading.close(end);
    for (RichTextTable& table : document.tables) {
        // Visits every row, as the parser's list of rows with open cells is gone by now. Cells
        // already closed are unchanged, so the whole step can be repeated.
        for (RichTextRow& row : table.rowList) closeCell(row, end);
        table.rows.close(end);
    }
}

void parseRichTextDocument(const os::String& markup, RichTextDocument& document) {
    // A new state for each text, so a heading left open in one does not carry over to the next.
    RichTextParserState state;
    parseRichText(state, markup, document);
    closeRichTextRanges(document);
}

}  // namespace ui

#include "ui/richtext/RichTextMarkup.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "base/text/String.h"
#include "graphics/text/RichTextDocument.h"

namespace ui {
namespace {

using graphics::RangeList;
using graphics::RichTextDocument;
using os::testing::toUtf8;

// "start-end" per range, blank separated; an open range is "start-".
std::string ranges(const RangeList& list) {
    std::string out;
    for (std::uint32_t i = 0; i < list.starts.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += std::to_string(list.starts[i]) + "-";
        if (i < list.ends.size()) out += std::to_string(list.ends[i]);
    }
    return out;
}

std::vector<std::int32_t> values(const os::Vector<std::int32_t>& list) { return {list.begin(), list.end()}; }

// With the caller's closing step unless asked otherwise.
RichTextDocument parse(const os::String& markup, bool close = true) {
    RichTextDocument document;
    RichTextParserState state;
    parseRichText(state, markup, document);
    if (close) closeRichTextRanges(document);
    return document;
}

std::string plain(const char16_t* markup) { return toUtf8(parse(os::String(markup)).text); }

os::String repeat(const char16_t* piece, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i) out += piece;
    return os::String(out.data(), static_cast<std::uint32_t>(out.size()));
}

TEST(RangeList, OpensOneRangeAtATimeAndDropsEmptyOnes) {
    RangeList list;
    EXPECT_FALSE(list.isOpen());
    list.close(5);  // nothing open: nothing happens
    EXPECT_EQ(ranges(list), "");
    EXPECT_TRUE(list.open(1));
    EXPECT_FALSE(list.open(2));  // one already open
    EXPECT_EQ(ranges(list), "1-");
    list.close(3);
    EXPECT_EQ(ranges(list), "1-3");
    list.close(4);
    EXPECT_EQ(ranges(list), "1-3");
    EXPECT_TRUE(list.open(3));
    list.close(3);  // would be empty: its start goes
    EXPECT_EQ(ranges(list), "1-3");
    EXPECT_FALSE(list.isOpen());
    EXPECT_TRUE(list.open(6));
    list.close(9);
    EXPECT_EQ(ranges(list), "1-3 6-9");
}

TEST(RichTextMarkup, BlanksCollapseAndLineBreaksStay) {
    const struct {
        const char16_t* markup;
        const char* text;
    } cases[] = {
        {u"a  b", "a b"},
        {u"  a b  ", "a b"},
        {u"a\t\r\n b", "a b"},
        {u"", ""},
        {u" \t ", ""},
        // A no-break space swallows a blank on either side.
        {u"a&nbsp; b", "a\u00a0b"},
        {u"a &nbsp;b", "a\u00a0b"},
        {u"a \u00a0 b", "a\u00a0b"},
        {u"&#160;", "\u00a0"},
        {u"a<br>b", "a\r\nb"},
        {u"a <br> b", "a\r\nb"},
        {u"<br/>x<br />", "\r\nx\r\n"},
        {u"a<BR>b", "a\r\nb"},
        // Blanks inside a tag collapse before it is split.
        {u"a< br  >b", "a\r\nb"},
        // Unknown tags vanish; so does a closing tag with a blank after its slash.
        {u"<p>x</p><font color=red>y</font>", "xy"},
        {u"1 < 2 > 3", "1 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.markup));
        EXPECT_EQ(plain(c.markup), c.text);
    }
    // A zero character ends the markup.
    EXPECT_EQ(toUtf8(parse(os::String(u"ab\0cd", 5)).text), "ab");
    EXPECT_EQ(toUtf8(parse(os::String(u"a<b\0c>d", 7)).text), "a<b");
}

TEST(RichTextMarkup, EntitiesDecodeOrDisappear) {
    const struct {
        const char16_t* markup;
        const char* text;
    } cases[] = {
        {u"&#65;&#x41;&#X41;", "AAA"},
        {u"&AMP;&Lt;&gt;&amp;", "&<>&"},
        {u"a&bogus;b", "ab"},
        {u"AT&T; x", "AT x"},
        {u"&#;x&#x;y&#abc;", "xy"},
        {u"&#0;z", "z"},
        {u"&#32;a&#32;&#32;b&#10;", "a b"},
        {u"&#x44f;", "\u044f"},
        // Beyond the basic plane: a surrogate pair, not a wrapped character.
        {u"&#x1F600;", "\U0001F600"},
        {u"&#65601;", "\U00010041"},
        {u"&#65536;x", "\U00010000x"},
        // A lone surrogate half or a number past the last code point disappears.
        {u"a&#xD800;b&#xDFFF;c&#x110000;d&#4294967297;e", "abcde"},
        // Never closed: the rest is text.
        {u"a & b", "a & b"},
        {u"x &amp y", "x &amp y"},
        {u"a<b", "a<b"},
        {u"a <b c", "a <b c"},
        // A token only closes with its own character.
        {u"&a>b;c", "c"},
        {u"<b;>x", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.markup));
        EXPECT_EQ(plain(c.markup), c.text);
    }
}

TEST(RichTextMarkup, BoldMarksItsCharacters) {
    const struct {
        const char16_t* markup;
        const char* text;
        const char* bold;
    } cases[] = {
        {u"<b>x</b>", "x", "0-1"},
        {u"<b></b>x", "x", ""},
        {u"a<B>b</B>c", "abc", "1-2"},
        // The blank before a bold word belongs to it once the word follows.
        {u"a <b>b</b> c", "a b c", "1-3"},
        {u"<b>a</b><b>b</b>", "ab", "0-1 1-2"},
        {u"<b>a<b>b</b>c</b>", "abc", "0-2"},
        {u"<b>abc", "abc", "0-3"},
        {u"<b>a<br></b>", "a\r\n", "0-3"},
        // Inside a heading bold tags are ignored; a heading ends bold text.
        {u"<h1><b>x</b></h1>", "x\r\n", ""},
        {u"<b>a<h1>b</h1>", "ab\r\n", "0-1"},
        // A spaced closing tag is not a closing tag.
        {u"<b>x< / b>y", "xy", "0-2"},
        {u"<b>x</ b>y", "xy", "0-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.markup));
        const RichTextDocument document = parse(os::String(c.markup));
        EXPECT_EQ(toUtf8(document.text), c.text);
        EXPECT_EQ(ranges(document.bold), c.bold);
    }
}

TEST(RichTextMarkup, HeadingsNestOnlyOutward) {
    // Index 5 is h1, index 0 h6.
    const struct {
        const char16_t* markup;
        const char* text;
        std::vector<std::string> headings;  // h6 .. h1
    } cases[] = {
        {u"<h1>T</h1>body", "T\r\nbody", {"", "", "", "", "", "0-3"}},
        {u"<H6>a</H6>", "a\r\n", {"0-3", "", "", "", "", ""}},
        // h2 inside h1 is ignored; its end ends the h1 heading.
        {u"<h1>A<h2>B</h2>C", "AB\r\nC", {"", "", "", "", "", "0-4"}},
        // A larger heading inside a smaller one breaks the line and takes over.
        {u"<h3>A<h1>B</h1>", "A\r\nB\r\n", {"", "", "", "0-3", "", "3-6"}},
        // ... and replaces it where the smaller one has no text yet.
        {u"<h3><h1>B</h1>", "B\r\n", {"", "", "", "", "", "0-3"}},
        // A cell end closed the h3 range: h1 becomes current without a range.
        {u"<td><h3>A</td><td><h1>B</h1>", "AB\r\n", {"", "", "", "0-1", "", ""}},
        {u"a</h1>b", "ab", {"", "", "", "", "", ""}},
        {u"<h2>open", "open", {"", "", "", "", "0-4", ""}},
        {u"<h7>x</h7><h0>y", "xy", {"", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.markup));
        const RichTextDocument document = parse(os::String(c.markup));
        EXPECT_EQ(toUtf8(document.text), c.text);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(ranges(document.headings[i]), c.headings[i]) << "index " << i;
    }
}

TEST(RichTextMarkup, LinksKeepTheirTargetsCase) {
    struct Link {
        std::string range;
        std::string target;
        bool operator==(const Link&) const = default;
    };
    const struct {
        const char16_t* markup;
        const char* text;
        std::vector<Link> links;
    } cases[] = {
        {u"<a href=\"Http://Example.org/News?Id=A7\">Go</a>",
         "Go",
         {{"0-2", "Http://Example.org/News?Id=A7"}}},
        {u"<A HREF=Page.HTML>y</A>", "y", {{"0-1", "Page.HTML"}}},
        {u"<a href=\"a b&c\">z</a>", "z", {{"0-1", "a b&c"}}},
        // Only the first attribute is read.
        {u"<a name=top href=x>y</a>", "y", {}},
        {u"<a>y</a>", "y", {}},
        {u"<a href=x></a>y", "y", {{"", "x"}}},
        // Links do not nest: a new one ends the open one, so no two overlap
        // and an end tag too many closes nothing.
        {u"<a href=1>a<a href=2>b</a>c</a>d", "abcd", {{"0-1", "1"}, {"1-2", "2"}}},
        {u"<a href=1>a<a href=2>b<a href=3>c</a>d", "abcd", {{"0-1", "1"}, {"1-2", "2"}, {"2-3", "3"}}},
        {u"<a href=1><a href=2>b", "b", {{"", "1"}, {"0-1", "2"}}},
        // A tag that is no link leaves the open one alone.
        {u"<a href=1>a<a name=n>b</a>c", "abc", {{"0-2", "1"}}},
        {u"<a href=x>link<", "link<", {{"0-5", "x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.markup));
        const RichTextDocument document = parse(os::String(c.markup));
        EXPECT_EQ(toUtf8(document.text), c.text);
        std::vector<Link> links;
        for (const graphics::RichTextLink& link : document.links)
            links.push_back({ranges(link.range), toUtf8(link.target)});
        EXPECT_EQ(links, c.links);
    }
}

// One table's structure: rows, then each row's cells, spans and flags.
struct TableShape {
    std::string rows;
    std::vector<std::string> cells;
};

TableShape shapeOf(const graphics::RichTextTable& table) {
    TableShape shape{ranges(table.rows), {}};
    for (const graphics::RichTextRow& row : table.rowList) shape.cells.push_back(ranges(row.cells));
    return shape;
}

TEST(RichTextMarkup, TablesCollectRowsAndCells) {
    const struct {
        const char16_t* markup;
        const char* text;
        std::vector<TableShape> tables;
    } cases[] = {
        // Text outside cells is dropped.
        {u"<table>junk<tr>more<td>A</td>gap<td>B</td></tr></table>after", "ABafter", {{"0-2", {"0-1 1-2"}}}},
        // ... but entities there still reach the text.
        {u"<table>&lt;<tr><td>A</td>&amp;x<td>B</td></tr></table>", "<A&B", {{"1-4", {"1-2 3-4"}}}},
        {u"<table><tr><td>a<tr><td>b</table>", "ab", {{"0-1 1-2", {"0-1", "1-2"}}}},
        // A cell or a row without its table starts one.
        {u"<td>x</td>", "x", {{"0-1", {"0-1"}}}},
        {u"<tr>x<td>y", "y", {{"0-1", {"0-1"}}}},
        {u"<table><td>x</td></table>", "x", {{"0-1", {"0-1"}}}},
        // An empty row keeps its place in the row list but has no range.
        {u"<table><tr><td></td></tr><tr><td>b</td></tr></table>", "b", {{"0-1", {"0-0", "0-1"}}}},
        // A cell opened in a closed row stays open until a row end closes
        // every row's cell.
        {u"<tr><td>a</td></tr><td>b<tr><td>c</tr>", "abc", {{"0-1 2-3", {"0-1 1-3", "2-3"}}}},
        // The cell end before a new table belongs to the new one, which has
        // no row; the first table's cell waits for the closing step.
        {u"<td>a<table></td>b", "a", {{"0-1", {"0-1"}}, {"", {}}}},
        {u"<table><tr><td>1</td></tr></table><table><tr><td>2</td></tr></table>",
         "12",
         {{"0-1", {"0-1"}}, {"1-2", {"1-2"}}}},
        // Nested tables are flat: the inner start is a second table, and its
        // end leaves the table, so what follows is text again.
        {u"<table><tr><td>a<table><tr><td>b</td></tr></table>c</td></tr></table>",
         "abc",
         {{"0-3", {"0-3"}}, {"1-2", {"1-2"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.markup));
        const RichTextDocument document = parse(os::String(c.markup));
        EXPECT_EQ(toUtf8(document.text), c.text);
        ASSERT_EQ(document.tables.size(), c.tables.size());
        for (std::uint32_t t = 0; t < c.tables.size(); ++t) {
            const TableShape shape = shapeOf(document.tables[t]);
            EXPECT_EQ(shape.rows, c.tables[t].rows) << "table " << t;
            EXPECT_EQ(shape.cells, c.tables[t].cells) << "table " << t;
        }
    }
}

TEST(RichTextMarkup, ColumnSpansAddEmptyCells) {
    const struct {
        const char16_t* markup;
        const char* cells;
        std::vector<std::int32_t> spans;
    } cases[] = {
        {u"<table><tr><td colspan=3>x</td></tr></table>", "0-1 1-1 1-1", {3}},
        {u"<tr><td colspan=\"3\"></td><td>y</td>", "0-0 0-0 0-0 0-1", {3}},
        {u"<tr><td>a</td><td colspan=2>b</td><td>c", "0-1 1-2 2-2 2-3", {0, 2}},
        {u"<tr><td COLSPAN=2>a", "0-1 1-1", {2}},
        // A span closed by the row end or a new cell is followed the same way.
        {u"<tr><td colspan=2>a<td>b</tr>", "0-1 1-1 1-2", {2}},
        {u"<tr><td colspan=1>a</td><td colspan=0>b</td><td colspan=two>c</td>", "0-1 1-2 2-3", {}},
        {u"<tr><td colspan=-4>a</td>", "0-1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.markup));
        const RichTextDocument document = parse(os::String(c.markup));
        ASSERT_EQ(document.tables.size(), 1u);
        ASSERT_EQ(document.tables[0].rowList.size(), 1u);
        EXPECT_EQ(ranges(document.tables[0].rowList[0].cells), c.cells);
        EXPECT_EQ(values(document.tables[0].rowList[0].columnSpans), c.spans);
    }
}

TEST(RichTextMarkup, ColumnSpansFromOutsideAreBounded) {
    const os::String padding = repeat(u"x", 5000);
    // Past the largest span, or past the 32-bit range.
    for (const char16_t* span : {u"2000000000", u"99999999999999999999999", u"1001"}) {
        SCOPED_TRACE(toUtf8(span));
        os::String markup(u"<tr><td colspan=");
        markup.append(os::String(span));
        markup.append(os::String(u">"));
        markup.append(padding);
        const RichTextDocument document = parse(markup);
        const graphics::RichTextRow& row = document.tables[0].rowList[0];
        EXPECT_EQ(values(row.columnSpans), std::vector<std::int32_t>{kMaxColumnSpan});
        EXPECT_EQ(row.cells.starts.size(), static_cast<std::uint32_t>(kMaxColumnSpan));
        EXPECT_EQ(row.cells.ends.size(), static_cast<std::uint32_t>(kMaxColumnSpan));
    }
    // Many large spans in a short text: no more empty cells than the text
    // has characters, and the stored spans match the cells that follow them.
    const os::String markup = os::String(u"<tr>").concat(repeat(u"<td colspan=1000>a</td>", 40));
    const RichTextDocument document = parse(markup);
    const graphics::RichTextRow& row = document.tables[0].rowList[0];
    std::uint32_t extra = 0;
    for (std::uint32_t i = 0; i < row.columnSpans.size(); ++i)
        if (row.columnSpans[i] >= 2) extra += static_cast<std::uint32_t>(row.columnSpans[i]) - 1;
    EXPECT_GE(extra, 1u);
    EXPECT_LE(extra, markup.length());
    EXPECT_EQ(row.cells.starts.size(), 40u + extra);
    EXPECT_EQ(row.cells.ends.size(), row.cells.starts.size());
}

TEST(RichTextMarkup, CellAlignmentAndHeaderCells) {
    const RichTextDocument document = parse(
        u"<tr><th>H</th><td align=RIGHT valign=bottom>a</td><td align=justify valign=Top>b</td>"
        u"<td align=left>c</td><th align=left>d</th><td align=middle valign=center>e</td>"
        u"<td valign=top align=center>f</td>");
    EXPECT_EQ(toUtf8(document.text), "Habcdef");
    const graphics::RichTextRow& row = document.tables[0].rowList[0];
    using namespace graphics;
    EXPECT_EQ(values(row.cellFlags),
              (std::vector<std::int32_t>{kCellAlignCenter, kCellAlignRight | kCellAlignBottom,
                                         kCellAlignJustify | kCellAlignTop, kCellAlignLeft, kCellAlignLeft, 0,
                                         kCellAlignCenter | kCellAlignTop}));
    // Header cells are bold up to their end.
    EXPECT_EQ(ranges(document.bold), "0-1 4-5");
}

TEST(RichTextMarkup, TableAttributes) {
    const struct {
        const char16_t* markup;
        std::int32_t border, spacing, padding;
    } cases[] = {
        {u"<table>", 0, 1, 1},
        {u"<table border>", 1, 1, 1},
        {u"<table border=\"\">", 1, 1, 1},
        {u"<table border=3 cellspacing=0 cellpadding=7>", 3, 0, 7},
        {u"<TABLE BORDER=\"2\" CellPadding=\"4\">", 2, 1, 4},
        {u"<table border=thick cellspacing=x cellpadding=-2>", 0, 1, 1},
        {u"<table border=1px width=100%>", 0, 1, 1},
        {u"<table border=99999999999 cellspacing=4294967296>", INT32_MAX, INT32_MAX, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.markup));
        const RichTextDocument document = parse(os::String(c.markup));
        ASSERT_EQ(document.tables.size(), 1u);
        EXPECT_EQ(document.tables[0].border, c.border);
        EXPECT_EQ(document.tables[0].cellSpacing, c.spacing);
        EXPECT_EQ(document.tables[0].cellPadding, c.padding);
    }
}

TEST(RichTextMarkup, CellEndClosesWhatIsOpenInside) {
    const RichTextDocument document = parse(u"<td><b>a<a href=x>b<h2>c</td>d<td>e</a></b>", false);
    EXPECT_EQ(toUtf8(document.text), "abce");
    EXPECT_EQ(ranges(document.bold), "0-2");
    ASSERT_EQ(document.links.size(), 1u);
    EXPECT_EQ(ranges(document.links[0].range), "1-3");
    EXPECT_EQ(ranges(document.headings[4]), "2-3");
    EXPECT_EQ(ranges(document.tables[0].rowList[0].cells), "0-3 3-");
}

TEST(RichTextMarkup, TheClosingStepEndsOpenRangesAtTheTextsLength) {
    const os::String markup(u"<b>a<a href=x>b<h2>c<td colspan=2>d");
    const RichTextDocument open = parse(markup, false);
    EXPECT_EQ(toUtf8(open.text), "abcd");
    EXPECT_EQ(ranges(open.bold), "0-2");
    EXPECT_EQ(ranges(open.links[0].range), "1-");
    EXPECT_EQ(ranges(open.headings[4]), "2-");
    EXPECT_EQ(ranges(open.tables[0].rows), "3-");
    EXPECT_EQ(ranges(open.tables[0].rowList[0].cells), "3-");

    RichTextDocument closed;
    parseRichTextDocument(markup, closed);
    EXPECT_EQ(ranges(closed.links[0].range), "1-4");
    EXPECT_EQ(ranges(closed.headings[4]), "2-4");
    EXPECT_EQ(ranges(closed.tables[0].rows), "3-4");
    EXPECT_EQ(ranges(closed.tables[0].rowList[0].cells), "3-4 4-4");
    // Closing twice changes nothing.
    closeRichTextRanges(closed);
    EXPECT_EQ(ranges(closed.tables[0].rowList[0].cells), "3-4 4-4");
    EXPECT_EQ(ranges(closed.links[0].range), "1-4");
}

TEST(RichTextMarkup, ParsingClearsTheDocumentAndAStaleState) {
    RichTextDocument document;
    parseRichTextDocument(u"<h1>x</h1><b>y</b><a href=z>w</a><td>v</td>", document);
    ASSERT_EQ(document.links.size(), 1u);
    // A state left from another text refers to lists that are gone.
    RichTextParserState state{1, 1, 1, 200};
    parseRichText(state, u"</td></a></tr></table>q<b>r</b>", document);
    closeRichTextRanges(document);
    EXPECT_EQ(toUtf8(document.text), "qr");
    EXPECT_EQ(ranges(document.bold), "1-2");
    EXPECT_TRUE(document.links.isEmpty());
    EXPECT_TRUE(document.tables.isEmpty());
    for (const RangeList& heading : document.headings) EXPECT_EQ(ranges(heading), "");
}

TEST(RichTextMarkup, HostileMarkupParsesInLinearTime) {
    {
        const RichTextDocument document =
            parse(repeat(u"<b>", 10000).concat(u"x").concat(repeat(u"</b>", 10000)));
        EXPECT_EQ(toUtf8(document.text), "x");
        EXPECT_EQ(ranges(document.bold), "0-1");
    }
    {
        const RichTextDocument document = parse(repeat(u"<h1><h6>", 10000).concat(u"x"));
        EXPECT_EQ(toUtf8(document.text), "x");
        EXPECT_EQ(ranges(document.headings[5]), "0-1");
    }
    {
        const RichTextDocument document =
            parse(repeat(u"<a href=x>", 10000).concat(u"y").concat(repeat(u"</a>", 10000)));
        // Each link ends the one before where it starts: only the last one
        // holds the character.
        ASSERT_EQ(document.links.size(), 10000u);
        EXPECT_EQ(ranges(document.links[0].range), "");
        EXPECT_EQ(ranges(document.links[9999].range), "0-1");
    }
    {
        // Ten thousand links in a cell, each ended by the next, the last by
        // the cell end.
        const os::String markup = os::String(u"<td>").concat(repeat(u"<a href=x>y", 10000)).concat(u"</td>");
        const RichTextDocument document = parse(markup, false);
        ASSERT_EQ(document.links.size(), 10000u);
        EXPECT_EQ(ranges(document.links[0].range), "0-1");
        EXPECT_EQ(ranges(document.links[5000].range), "5000-5001");
        EXPECT_EQ(ranges(document.links[9999].range), "9999-10000");
    }
    {
        const RichTextDocument document = parse(repeat(u"<table><tr><td>z", 10000));
        EXPECT_EQ(document.tables.size(), 10000u);
        EXPECT_EQ(document.text.length(), 10000u);
    }
    {
        const RichTextDocument document = parse(os::String(u"<tr>").concat(repeat(u"<td>c</td>", 100000)));
        ASSERT_EQ(document.tables.size(), 1u);
        EXPECT_EQ(document.tables[0].rowList[0].cells.ends.size(), 100000u);
    }
    {
        // Rows started after their end tags, each with a cell: every row end
        // must not walk every row before it.
        const RichTextDocument document = parse(repeat(u"<td>c</td></tr><td>d<tr>", 20000));
        EXPECT_EQ(document.tables[0].rowList.size(), 20001u);
    }
    {
        const RichTextDocument document = parse(os::String(u"x<").concat(repeat(u"&<;", 30000)));
        EXPECT_EQ(document.text.length(), 2u + 90000u);
    }
}

TEST(RichTextMarkup, InstalledAsTheMarkupParser) {
    graphics::setMarkupParser(&parseRichTextDocument);
    RichTextDocument document;
    graphics::parseMarkup(u"a<b>b</b>", document);
    graphics::setMarkupParser(nullptr);
    EXPECT_EQ(toUtf8(document.text), "ab");
    EXPECT_EQ(ranges(document.bold), "1-2");
}

}  // namespace
}  // namespace ui

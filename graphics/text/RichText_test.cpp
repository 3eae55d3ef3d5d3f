// Rich text: items cut at bold, link and style spans, the link rectangles
// and their hit test, justified runs, the styled line and the layout cache.
#include "graphics/text/RichText.h"

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/RichTextDocument.h"
#include "graphics/text/TextDraw.h"

namespace graphics {
namespace {

using testing::FakeFont;
using testing::penOn;
using testing::ScopedSkin;
using testing::white;

// These are compared directly with the raw pixels read back from a painter, so they must use the
// painter's own byte order: alpha in the top byte, then blue, green and red. That is why red is
// 0xFF0000FF and blue 0xFFFF0000.
constexpr Color kWhite = 0xFFFFFFFFu;
constexpr Color kBlack = 0xFF000000u;
constexpr Color kRed = 0xFF0000FFu;
constexpr Color kBlue = 0xFFFF0000u;

// Fills both vectors directly instead of going through open() and close(), because the tests also
// need lists those two would refuse or drop, such as an empty range {12, 12} or a reversed one {3,
// 2}. Starts and ends always come out equally long here, so the list is never open.
RangeList ranges(std::initializer_list<std::pair<std::int32_t, std::int32_t>> spans) {
    RangeList list;
    for (const auto& [s, e] : spans) {
        list.starts.pushBack(s);
        list.ends.pushBack(e);
    }
    return list;
}

// Leaves ends empty, so with one start or more the list reports isOpen(). It stands for a parse
// result whose range was never closed.
RangeList startsOnly(std::initializer_list<std::int32_t> starts) {
    RangeList list;
    for (std::int32_t s : starts) list.starts.pushBack(s);
    return list;
}

// An empty span list is allowed and gives a link that has a target but covers no text. The layout
// tests use that to check that such a link takes no run and no split.
RichTextLink link(std::initializer_list<std::pair<std::int32_t, std::int32_t>> spans,
                  const char16_t* target) {
    RichTextLink l;
    l.range = ranges(spans);
    l.target = os::String(target);
    return l;
}

// An item as offsets into the text, the kind of font it has and its flag.
struct Piece {
    std::int32_t begin;
    std::int32_t end;
    // Compared by address, not by font properties. Expected values must therefore name the very
    // object that the split put into the item, including the pointer a skin handed out.
    Font* font;
    Color colour;
    std::uint8_t link;
    friend bool operator==(const Piece&, const Piece&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Piece.
// Hex is sticky on a stream, hence the switch back to decimal before the flag, and the flag is
// cast to int because a std::uint8_t would be printed as a character.
void PrintTo(const Piece& p, std::ostream* os) {
    *os << "[" << p.begin << "," << p.end << ") font " << p.font << " colour " << std::hex << p.colour
        << std::dec << " link " << int(p.link);
}

// Turns pointers into offsets so that a failed comparison can be read. Both pointers of each item
// must lie in the text that base points to; an item whose end is null has to be resolved by a
// split before it gets here.
std::vector<Piece> pieces(const os::Vector<RichItem>& items, const char16_t* base) {
    std::vector<Piece> out;
    for (const RichItem& i : items) {
        out.push_back({static_cast<std::int32_t>(i.begin - base), static_cast<std::int32_t>(i.end - base),
                       i.font, i.colour, i.link});
    }
    return out;
}

// The parameter called ranges hides the helper function of that name inside this body. The items
// keep the order given and point into base, so base has to outlive them.
os::Vector<RichItem> items(const char16_t* base,
                           std::initializer_list<std::pair<std::int32_t, std::int32_t>> ranges, Font* font,
                           Color colour = kBlack, std::uint8_t linkFlag = 0) {
    os::Vector<RichItem> out;
    for (const auto& [b, e] : ranges) out.pushBack(RichItem{base + b, base + e, font, colour, linkFlag});
    return out;
}

// Columns in which anything was drawn, as [x0, x1) runs.
std::vector<std::pair<std::int32_t, std::int32_t>> inkColumns(const Painter& painter,
                                                              Color background = kWhite) {
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    const std::int32_t w = painter.target->width;
    const std::int32_t h = painter.target->height;
    // A start of -1 means no run is open at the moment.
    std::int32_t start = -1;
    // The loop goes one column past the right edge on purpose: column w never counts as ink, so a
    // run touching the edge is still closed. With a width of 10 and ink in columns 8 and 9, the
    // step at x = 10 records {8, 10}. The test x < w in the inner loop keeps that extra step from
    // reading a pixel.
    for (std::int32_t x = 0; x <= w; ++x) {
        bool ink = false;
        for (std::int32_t y = 0; x < w && y < h && !ink; ++y)
            ink = testing::nativeAt(painter, x, y) != background;
        if (ink && start < 0) start = x;
        if (!ink && start >= 0) {
            runs.emplace_back(start, x);
            start = -1;
        }
    }
    return runs;
}

// Rows in which anything was drawn: {first, last + 1}.
std::pair<std::int32_t, std::int32_t> inkRows(const Painter& painter, Color background = kWhite) {
    // A painter without ink gives {-1, 0}, as both values stay at -1 and one is added to the last.
    // Blank rows between two inked ones are not reported; only the outer bounds are.
    std::int32_t first = -1;
    std::int32_t last = -1;
    for (std::int32_t y = 0; y < painter.target->height; ++y) {
        for (std::int32_t x = 0; x < painter.target->width; ++x) {
            if (testing::nativeAt(painter, x, y) != background) {
                if (first < 0) first = y;
                last = y;
                // One inked pixel settles the row, but the outer loop has to run on to the bottom,
                // since a later row may still move the last value.
                break;
            }
        }
    }
    return {first, last + 1};
}

// --- Splitting --------------------------------------------------------------

TEST(RichItems, SplitBySpansGivesTheOverrideFontToTheSpansOfEachItem) {
    // Ten characters whose value equals their offset, so the offsets in the cases below can be
    // read straight off the text.
    const char16_t* text = u"0123456789";
    FakeFont plain;
    FakeFont over;
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> items;
        RangeList spans;
        // The flag decides two things in the comparison: a part marked true has the override font
        // and a link flag of 0, a part marked false keeps the plain font and its link flag of 1.
        std::vector<std::tuple<std::int32_t, std::int32_t, bool>> expected;  // override?
    };
    // In the case with bad offsets, {-50, 1} is clipped to [0, 1), the reversed {3, 2} gives
    // nothing, {4, 99999} is clipped to [4, 10) and {100, 200} lies past the item. What is left
    // between them, [1, 4), stays plain. A start without an end is ignored, so that item comes
    // back in one piece.
    const Case cases[] = {
        {"two spans in one item",
         {{0, 10}},
         ranges({{2, 4}, {6, 8}}),
         {{0, 2, false}, {2, 4, true}, {4, 6, false}, {6, 8, true}, {8, 10, false}}},
        // The span is cut at the first item's end and its rest is lost.
        {"span across two items",
         {{0, 5}, {5, 10}},
         ranges({{3, 7}}),
         {{0, 3, false}, {3, 5, true}, {5, 10, false}}},
        {"index carries over",
         {{0, 4}, {4, 10}},
         ranges({{1, 2}, {5, 6}}),
         {{0, 1, false}, {1, 2, true}, {2, 4, false}, {4, 5, false}, {5, 6, true}, {6, 10, false}}},
        {"spans before the item are passed",
         {{4, 10}},
         ranges({{0, 2}, {5, 6}}),
         {{4, 5, false}, {5, 6, true}, {6, 10, false}}},
        {"whole item", {{2, 5}}, ranges({{0, 10}}), {{2, 5, true}}},
        // What a broken parser might hand in: nothing outside the items,
        // nothing twice, nothing backwards.
        {"hostile offsets",
         {{0, 10}},
         ranges({{-50, 1}, {3, 2}, {4, 99999}, {100, 200}}),
         {{0, 1, true}, {1, 4, false}, {4, 10, true}}},
        {"unmatched start", {{0, 10}}, startsOnly({3}), {{0, 10, false}}},
    };
    for (const Case& c : cases) {
        os::Vector<RichItem> in;
        // The input is red and flagged as a link, neither of which is a default, so the test can
        // tell that the override part keeps its colour but loses the flag.
        for (const auto& [b, e] : c.items) in.pushBack(RichItem{text + b, text + e, &plain, kRed, 1});
        os::Vector<RichItem> out;
        out.pushBack(RichItem{});  // emptied first
        splitItemsBySpans(c.spans, &over, text, in, out);
        std::vector<Piece> expected;
        for (const auto& [b, e, o] : c.expected) {
            expected.push_back(
                {b, e, o ? static_cast<Font*>(&over) : &plain, kRed, static_cast<std::uint8_t>(o ? 0 : 1)});
        }
        EXPECT_EQ(pieces(out, text), expected) << c.name;
    }
}

TEST(RichItems, SplitBySpansEdges) {
    const char16_t* text = u"abcdef";
    FakeFont plain;
    FakeFont over;
    // A null end stands for the end of the terminated text.
    os::Vector<RichItem> in;
    in.pushBack(RichItem{text, nullptr, &plain, kBlack, 0});
    os::Vector<RichItem> out;
    // The text has six characters, so the span {4, 9} has to stop at 6. This needs the null end to
    // be resolved to the terminator before the span is clipped against it.
    splitItemsBySpans(ranges({{4, 9}}), &over, text, in, out);
    EXPECT_EQ(pieces(out, text), (std::vector<Piece>{{0, 4, &plain, kBlack, 0}, {4, 6, &over, kBlack, 0}}));
    // Without a style font (no skin) the part keeps its own.
    splitItemsBySpans(ranges({{1, 2}}), nullptr, text, items(text, {{0, 3}}, &plain, kBlack, 1), out);
    // The link flag is cleared on the middle part even though its font did not change: the input
    // flag is 1, and the parts come back as 1, 0, 1. Clearing the flag therefore does not depend
    // on having a style font.
    EXPECT_EQ(pieces(out, text), (std::vector<Piece>{{0, 1, &plain, kBlack, 1},
                                                     {1, 2, &plain, kBlack, 0},
                                                     {2, 3, &plain, kBlack, 1}}));
}

TEST(RichItems, BoldPartsTakeTheSkinsBoldFormAndKeepColourAndLink) {
    const char16_t* text = u"plain bold plain";
    FakeFont::Shape shape;
    // Size 14, no antialiasing and an outline of 3 are chosen so that the request below shows
    // which properties are copied from the font and which are replaced: the 3 must come back as 1.
    shape.pixelSize = 14;
    shape.antialias = 0;
    shape.outlineWidth = 3;
    FakeFont font(shape);
    os::Vector<RichItem> out;
    {
        // The inner block limits the skin's lifetime. Once it closes, the second split runs with
        // no skin in place.
        ScopedSkin scoped;
        splitItemsByBold(ranges({{6, 10}}), text, items(text, {{0, 16}}, &font, kBlue, 1), out);
        // Asks for the same font the split should have asked for, and relies on the skin giving
        // the same object for the same request. The bold items are then matched by address.
        Font* bold = scoped.skin().getFont(14, 1, 0, 1);
        EXPECT_EQ(pieces(out, text), (std::vector<Piece>{{0, 6, &font, kBlue, 1},
                                                         {6, 10, bold, kBlue, 1},
                                                         {10, 16, &font, kBlue, 1}}));
        // Size, antialias kept; bold and an outline width of 1.
        ASSERT_FALSE(scoped.skin().requests.empty());
        // The first request is the one the split made; the getFont call above comes later in the
        // list. Reading the last entry instead would only test the test's own arguments.
        const FontDescriptor asked = scoped.skin().requests.front();
        EXPECT_EQ(asked.pixelSize, 14u);
        EXPECT_EQ(asked.bold, 1);
        EXPECT_EQ(asked.antialias, 0);
        EXPECT_EQ(asked.outlineWidth, 1u);
    }
    // No skin: the bold part keeps its font.
    splitItemsByBold(ranges({{6, 10}}), text, items(text, {{0, 16}}, &font), out);
    // Has to be an ASSERT, because the next line indexes the second item and must not run on a
    // shorter list.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].font, &font);
}

// Unlike a style span, which ends with the item it starts in, a link carries on through the
// following items. Range [1, 7) over items ending at 3, 5 and 11 gives the link parts [1, 3), [3,
// 5) and [5, 7), each in the font of its own item.
TEST(RichItems, LinkPartsTakeTheLinkColourAndFlagAcrossItems) {
    const char16_t* text = u"aa bb cc dd";
    FakeFont a;
    FakeFont b;
    ScopedSkin scoped;
    scoped.skin().setLinkColour(kRed);
    os::Vector<RichItem> in = items(text, {{0, 3}}, &a);
    in.pushBack(RichItem{text + 3, text + 5, &b, kBlack, 0});
    in.pushBack(RichItem{text + 5, text + 11, &a, kBlack, 0});
    os::Vector<RichItem> out;
    // The link starts in the first item and ends in the third.
    splitItemsByLinks(link({{1, 7}}, u"x"), text, in, out);
    EXPECT_EQ(pieces(out, text), (std::vector<Piece>{{0, 1, &a, kBlack, 0},
                                                     {1, 3, &a, kRed, 1},
                                                     {3, 5, &b, kRed, 1},
                                                     {5, 7, &a, kRed, 1},
                                                     {7, 11, &a, kBlack, 0}}));
}

TEST(RichItems, LinksOfASkinWithoutLinkColourTakeTheDefaultAndStayVisible) {
    const char16_t* text = u"aa bb";
    FakeFont a;
    ScopedSkin scoped;
    // A colour of 0 counts as not set. Used as it is, it would have an alpha of zero, so the split
    // falls back to kDefaultLinkColour and still sets the link flag.
    scoped.skin().setLinkColour(0);
    os::Vector<RichItem> out;
    splitItemsByLinks(link({{0, 2}}, u"x"), text, items(text, {{0, 5}}, &a), out);
    EXPECT_EQ(pieces(out, text),
              (std::vector<Piece>{{0, 2, &a, kDefaultLinkColour, 1}, {2, 5, &a, kBlack, 0}}));
}

TEST(RichItems, SizesAddUpAndPlacedRunsKeepTheirRectangle) {
    const char16_t* text = u"abcd";
    FakeFont small;  // advance 10, line height 12
    FakeFont::Shape tall;
    tall.advance = 20;
    tall.lineHeight = 30;
    FakeFont big(tall);
    os::Vector<RichItem> list = items(text, {{0, 2}}, &small);
    list.pushBack(RichItem{text + 2, text + 3, &big, kBlack, 0});
    // The size starts out non-zero to show how the sum treats it: the width is added to, 5 + 20 +
    // 20 = 45, while the height becomes the largest one seen, 30 out of 1, 12 and 30. A caller
    // that wants only the items has to pass in a zero size.
    TextSize size{5, 1};
    sumItemSizes(size, list);
    EXPECT_EQ(size, (TextSize{5 + 20 + 20, 30}));

    // The run is placed with its top left corner at the context's x and y, and its right and
    // bottom edges are those plus the size: 7 + 20 = 27 and 3 + 30 = 33.
    RichLineContext context;
    context.x = 7;
    context.y = 3;
    addPlacedRun(context, list[1], TextSize{20, 30});
    ASSERT_EQ(context.runs.size(), 1u);
    EXPECT_EQ(context.runs[0].begin, text + 2);
    EXPECT_EQ(context.runs[0].end, text + 3);
    EXPECT_EQ(context.runs[0].rect, Rect(7, 3, 27, 33));
}

// --- The cache key ------------------------------------------------------------

TEST(RichLayoutKey, HashIsTheFormulaOnTheLow32BitsAndTellsBeginFromEnd) {
    // These pointers are made from plain numbers and must never be dereferenced. The key only
    // hashes and compares their values, which lets the cases pick addresses that wrap.
    const auto ptr = [](std::uintptr_t v) { return reinterpret_cast<const char16_t*>(v); };
    const auto font = [](std::uintptr_t v) { return reinterpret_cast<Font*>(v); };
    struct Case {
        std::uintptr_t begin, end, font;
    };
    // The second case gives 29791 + 961 * 8192 + 31 * 4096 + 4112 = 8033391, with no wrap. The
    // third overflows 32 bits in both products and ends at 2147511998, so it fails if the hash is
    // computed in a wider type and not cut down. With all zeros only the constant 29791 is left.
    const Case cases[] = {{0, 0, 0}, {0x1000, 0x1010, 0x2000}, {0xFFFFFFF0u, 0x10, 0x7FFFFFFFu}};
    for (const Case& c : cases) {
        // The formula is the usual multiply-by-31 chain written out: ((31 + font) * 31 + begin) *
        // 31 + end. The font goes in first and so gets the factor 961, begin gets 31 and end gets
        // 1.
        const RichLayoutKey key{ptr(c.begin), ptr(c.end), font(c.font)};
        // 29791 + 961 font + 31 begin + end, wrapping at 32 bits.
        const std::uint32_t expected = 29791u + 961u * static_cast<std::uint32_t>(c.font) +
                                       31u * static_cast<std::uint32_t>(c.begin) +
                                       static_cast<std::uint32_t>(c.end);
        EXPECT_EQ(key.hash(), expected);
        EXPECT_EQ(os::HashKey<RichLayoutKey>::hash(key), expected);
    }
    const RichLayoutKey a{ptr(0x1000), ptr(0x2000), font(0x3000)};
    const RichLayoutKey swapped{ptr(0x2000), ptr(0x1000), font(0x3000)};
    // The different factors keep the order of the two pointers in the hash: 31 * 0x1000 + 0x2000
    // is 135168, while the swapped pair gives 258048.
    EXPECT_NE(a.hash(), swapped.hash());
    EXPECT_FALSE(os::HashKey<RichLayoutKey>::equal(a, swapped));
    EXPECT_TRUE(os::HashKey<RichLayoutKey>::equal(a, RichLayoutKey{a}));
    // With 32-bit pointers 0x100001000 would be cut to 0x1000 and the key would equal a, so the
    // check makes sense only with wider ones. There the two keys collide in the hash, and the
    // comparison alone keeps them apart in a table.
    if constexpr (sizeof(std::uintptr_t) > 4) {
        // Only the low words are hashed, but the whole pointers are compared.
        const RichLayoutKey high{ptr(0x100001000ull), ptr(0x2000), font(0x3000)};
        EXPECT_EQ(high.hash(), a.hash());
        EXPECT_FALSE(high == a);
    }
}

// --- The layout's rules -------------------------------------------------------

TEST(RichTextLayout, BreaksAfterTheLastBreakCharacterIncludingHyphens) {
    RichTextLayout layout;
    for (char16_t c : {u'\r', u'\n', u'\t', u' ', u'-'}) EXPECT_TRUE(layout.isBreakChar(c)) << int(c);
    // The no-break space 0xA0 must be refused here, or a line could be broken at the one place the
    // text forbids it. The terminator is no break character either.
    for (char16_t c : {u'a', u'0', char16_t(0), char16_t(0xA0), u'_'})
        EXPECT_FALSE(layout.isBreakChar(c)) << int(c);

    struct Case {
        const char16_t* text;
        std::int32_t start, at, expected;
    };
    // In "well-known" the hyphen is at 4, so a stop at 7 moves back to 5. In "ab cdefgh" the space
    // at 2 counts when the line starts at 2, giving 3, but not when it starts at 3, where the
    // position stays at 6. Without that lower limit a line could end before it began.
    const Case cases[] = {
        {u"well-known", 0, 7, 5},                              // just after the hyphen
        {u"one two three", 0, 10, 8}, {u"a b-cdef", 0, 6, 4},  // the last one before the position
        {u"abcdefgh", 0, 5, 5},                                // none: the word is cut where it stopped
        {u"ab cdefgh", 3, 6, 6},                               // none at or after the line start
        {u"ab cdefgh", 2, 6, 3},                               // a break character at the line start counts
    };
    for (const Case& c : cases) {
        // The position is both input and result: findBreak gets where the line ran out of room and
        // moves the pointer back, or leaves it alone when no break character is found.
        const char16_t* position = c.text + c.at;
        layout.findBreak(c.text + c.start, position);
        EXPECT_EQ(position - c.text, c.expected) << std::u16string(c.text).size() << " " << c.at;
    }
}

TEST(RichTextLayout, HasStylesOnlyForWhatItCanShow) {
    RichFontTable table;
    struct Case {
        const char* name;
        bool withDocument;
        bool bold, withLink, heading, withTable;
        bool expected;
    };
    // Bold and links need nothing beyond the document, but headings get their fonts through the
    // font table, so a heading without one does not count as a style. A table alone does not count
    // either, as it has no range to apply to.
    const Case cases[] = {
        {"no document", false, false, false, false, true, false},
        {"empty document", true, false, false, false, true, false},
        {"bold", true, true, false, false, false, true},
        {"link", true, false, true, false, false, true},
        {"heading without a font table", true, false, false, true, false, false},
        {"heading with a font table", true, false, false, true, true, true},
        {"font table alone", true, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        RichTextDocument doc;
        doc.text = os::String(u"some text");
        if (c.bold) doc.bold = ranges({{0, 4}});
        if (c.withLink) doc.links.pushBack(link({{0, 4}}, u"t"));
        if (c.heading) doc.headings[3] = ranges({{0, 4}});
        RichTextLayout layout;
        // Without this call the layout has no document at all, which is the first case. The font
        // table pointer may be null, and that hides the headings only.
        if (c.withDocument) layout.setDocument(&doc, doc.text.c_str(), c.withTable ? &table : nullptr);
        EXPECT_EQ(layout.hasStyles(), c.expected) << c.name;
    }
}

TEST(RichTextLayout, BoldInsideALinkGivesLinkBoldLinkLink) {
    ScopedSkin scoped;
    scoped.skin().setLinkColour(kBlue);
    RichTextDocument doc;
    doc.text = os::String(u"see the big map here");
    //                       0123456789012345678
    doc.bold = ranges({{8, 11}});
    doc.links.pushBack(link({{4, 15}}, u"map"));
    RichTextLayout layout;
    layout.setDocument(&doc, doc.text.c_str(), nullptr);
    FakeFont font;
    const char16_t* t = doc.text.c_str();
    // The base item supplies what unstyled text looks like. Its begin and end are left alone,
    // since buildItems takes the bounds of the line as arguments.
    RichItem base;
    base.font = &font;
    base.colour = kRed;
    // The line lies inside the link.
    const os::Vector<RichItem>& inside = layout.buildItems(t + 4, t + 15, base);
    // Matches by address only if the split asks for exactly size 10, bold, antialiased, outline 1,
    // so the default fake font has to have that size and antialiasing.
    Font* bold = scoped.skin().getFont(10, 1, 1, 1);
    // Bold is cut first and the link afterwards, so the link recolours the bold part without
    // taking its font away. The red of the base item is gone from all three parts, as the line
    // lies wholly inside [4, 15).
    EXPECT_EQ(pieces(inside, t), (std::vector<Piece>{{4, 8, &font, kBlue, 1},
                                                     {8, 11, bold, kBlue, 1},
                                                     {11, 15, &font, kBlue, 1}}));
    // The whole line: plain text around the link.
    const os::Vector<RichItem>& whole = layout.buildItems(t, nullptr, base);
    EXPECT_EQ(pieces(whole, t), (std::vector<Piece>{{0, 4, &font, kRed, 0},
                                                    {4, 8, &font, kBlue, 1},
                                                    {8, 11, bold, kBlue, 1},
                                                    {11, 15, &font, kBlue, 1},
                                                    {15, 20, &font, kRed, 0}}));
}

TEST(RichTextLayout, StyleFontsComeFromTheSkinInTableOrder) {
    ScopedSkin scoped;
    FakeFont::Shape s;
    s.advance = 16;
    FakeFont h1(s);
    s.advance = 12;
    FakeFont h6(s);
    scoped.skin().setFont(41, &h6);
    scoped.skin().setFont(46, &h1);
    // The table has the same order as the document's heading sets, smallest heading first: entry
    // 0, skin font 41, belongs to headings[0] and entry 5, skin font 46, to headings[5]. Reversing
    // one without the other would swap the sizes of the headings.
    RichFontTable table{{41, 42, 43, 44, 45, 46}};
    RichTextDocument doc;
    doc.text = os::String(u"Title and small print");
    doc.headings[5] = ranges({{0, 5}});    // h1
    doc.headings[0] = ranges({{10, 15}});  // h6
    RichTextLayout layout;
    FakeFont font;
    RichItem base;
    base.font = &font;
    const char16_t* t = doc.text.c_str();
    // Without a font table the headings are not shown.
    layout.setDocument(&doc, t, nullptr);
    // One item means the heading ranges did not even cut the text, rather than cutting it into
    // parts that share a font.
    EXPECT_EQ(layout.buildItems(t, nullptr, base).size(), 1u);
    layout.setDocument(&doc, t, &table);
    EXPECT_EQ(pieces(layout.buildItems(t, nullptr, base), t),
              (std::vector<Piece>{{0, 5, &h1, kBlack, 0},
                                  {5, 10, &font, kBlack, 0},
                                  {10, 15, &h6, kBlack, 0},
                                  {15, 21, &font, kBlack, 0}}));
    TextSize size;
    layout.measureLine(font, t, nullptr, size, 0, -1);
    // Every item is measured in its own font: 80 for the title, 50 for " and ", 60 for "small" and
    // 60 for the rest, 250 in all. The height is 12 because the two heading fonts differ from the
    // plain one in advance only.
    EXPECT_EQ(size, (TextSize{5 * 16 + 5 * 10 + 5 * 12 + 6 * 10, 12}));
}

TEST(RichTextLayout, MeasuringAGrowingLineGivesTheSumOfItsItems) {
    // Arabic letters change form with their neighbours, so the last unit of
    // each item is measured again as the line grows.
    ScopedSkin scoped;
    FakeFont font;
    // The plain letters all get 11, but their joined forms get 7 to 11 depending on the code. The
    // four forms of U+0628, at 0xFE8F to 0xFE92, are 9, 10, 11 and 7 wide, so a width kept from
    // before the next letter arrived shows up as a wrong sum.
    for (char16_t c = 0x0621; c <= 0x064A; ++c) font.setAdvance(c, 11);
    for (char16_t c = 0xFE80; c <= 0xFEF4; ++c) font.setAdvance(c, 7 + (c % 5));
    FakeFont::Shape s;
    s.advance = 13;
    FakeFont style(s);
    scoped.skin().setFont(3, &style);
    RichFontTable table{{3, 3, 3, 3, 3, 3}};
    RichTextDocument doc;
    doc.text = os::String(u"ab \u0628\u0628\u0628 c\nd\u0644\u0627 \u0628x\u0628 end");
    const auto n = static_cast<std::int32_t>(doc.text.length());
    // The ranges are laid across the awkward places: bold starts between the joined letters at 3
    // and 4, the link starts inside the bold part, and the heading starts inside the link and ends
    // after it.
    doc.bold = ranges({{4, 6}});
    doc.links.pushBack(link({{5, 12}}, u"l"));
    doc.headings[2] = ranges({{10, 15}});
    const char16_t* t = doc.text.c_str();
    for (bool styled : {false, true}) {
        RichTextLayout layout;
        layout.setDocument(styled ? &doc : nullptr, t, &table);
        // A second layout computes the expected items, so its buildItems calls cannot disturb
        // whatever the first one carries from one length of the line to the next.
        RichTextLayout reference;
        reference.setDocument(styled ? &doc : nullptr, t, &table);
        RichItem base;
        base.font = &font;
        // The same layout goes on to a new line start each time, so nothing kept for the line from
        // 0 may leak into the line from 4 or 9. With 20 characters that makes 20 + 16 + 11 = 47
        // lengths, each checked with and without styles.
        for (std::int32_t start : {0, 4, 9}) {
            for (std::int32_t e = start + 1; e <= n; ++e) {
                TextSize grown;
                layout.measureLine(font, t + start, t + e, grown, 0, -1);
                TextSize expected;
                if (styled) {
                    sumItemSizes(expected, reference.buildItems(t + start, t + e, base));
                } else {
                    expected = font.measureText(t + start, e - start, true);
                }
                // Stops at the first mismatch, since every longer line would build on the same
                // wrong width.
                ASSERT_EQ(grown, expected) << styled << " " << start << ".." << e;
            }
        }
    }
}

TEST(RichTextLayout, LinkRectanglesGoToTheFirstLinkHoldingTheRun) {
    RichTextDocument doc;
    doc.text = os::String(u"0123456789abcdefghij");
    // A link without a range comes first in the list, so the search has to pass over it rather
    // than stop at it or read its first start.
    doc.links.pushBack(link({}, u"no range"));
    doc.links.pushBack(link({{0, 10}}, u"outer"));
    doc.links.pushBack(link({{2, 6}}, u"inner"));
    doc.links.pushBack(link({{12, 20}}, u"second"));
    RichTextLayout layout;
    const char16_t* t = doc.text.c_str();
    layout.setDocument(&doc, t, nullptr);

    // A run belongs to a link only if it lies wholly inside the link's range. [2, 5) fits both
    // outer and inner and goes to outer, which comes first in the document; [9, 13) runs over the
    // end of outer at 10 and the start of second at 12, so neither takes it. A rectangle that was
    // already stored is not added again.
    os::Vector<PlacedRun> runs;
    runs.pushBack(PlacedRun{t + 2, t + 5, Rect(0, 0, 30, 12)});      // in outer and inner
    runs.pushBack(PlacedRun{t + 14, t + 20, Rect(40, 0, 100, 12)});  // second, line 1
    runs.pushBack(PlacedRun{t + 12, t + 14, Rect(0, 12, 20, 24)});   // second, line 2
    runs.pushBack(PlacedRun{t + 12, t + 14, Rect(0, 12, 20, 24)});   // drawn again
    runs.pushBack(PlacedRun{t + 9, t + 13, Rect(0, 50, 5, 60)});     // in no link
    layout.collectLinkRects(runs);

    const os::Vector<LinkEntry>& entries = layout.links();
    // Only links that received a rectangle get an entry, so two out of four. Index 1 here is
    // links[3] of the document; the positions in the two lists do not match.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].link, &doc.links[1]);
    EXPECT_EQ(entries[0].rects.size(), 1u);
    EXPECT_EQ(entries[1].link, &doc.links[3]);
    EXPECT_EQ(entries[1].rects.size(), 2u);

    struct Hit {
        Point at;
        const char16_t* target;
    };
    // Rectangles include their left and top edge but not the right and bottom one: (29, 11) is
    // inside Rect(0, 0, 30, 12), while (30, 5) is outside. The point (2, 55) lies in the rectangle
    // of the run no link took, so it gives an empty target.
    for (const Hit& h :
         {Hit{{0, 0}, u"outer"}, Hit{{29, 11}, u"outer"}, Hit{{30, 5}, u""}, Hit{{99, 5}, u"second"},
          Hit{{19, 23}, u"second"}, Hit{{20, 12}, u""}, Hit{{2, 55}, u""}}) {
        EXPECT_TRUE(layout.linkAt(h.at).equals(os::String(h.target))) << h.at.x << "," << h.at.y;
    }
    // A new document drops the rectangles that pointed into the old one.
    layout.setDocument(nullptr, nullptr, nullptr);
    // The entries hold pointers to links inside the document, so they must go together with it;
    // otherwise a tap would read through them into a document that may be gone.
    EXPECT_TRUE(layout.links().isEmpty());
    EXPECT_TRUE(layout.linkAt({0, 0}).isEmpty());
}

// Items of [b, e) as the layout cuts them with every link applied in turn,
// whether it touches the line or not.
std::vector<Piece> everyLinkApplied(const RichTextDocument& doc, const char16_t* t, std::int32_t b,
                                    std::int32_t e, Font* font) {
    // This is the slow but simple model the layout is compared with. Bold goes first, then each
    // link takes the result of the one before: the swap turns the last output into the input, and
    // the split empties the other list before filling it. Dropping the swap would leave only the
    // last link applied.
    os::Vector<RichItem> in = items(t, {{b, e}}, font);
    os::Vector<RichItem> out;
    splitItemsByBold(doc.bold, t, in, out);
    for (const RichTextLink& l : doc.links) {
        std::swap(in, out);
        splitItemsByLinks(l, t, in, out);
    }
    return pieces(out, t);
}

TEST(RichTextLayout, LinesMeetOnlyTheirLinksAndAreCutAsByEveryLink) {
    ScopedSkin scoped;
    scoped.skin().setLinkColour(kBlue);
    FakeFont font;
    // The flag says whether the links allow the short way: one range at most in each link, and no
    // link starting before the previous one has ended. Touching ranges, a link without a range and
    // an empty one do not spoil the order. A nested link, a later link that starts earlier or a
    // link with two ranges does.
    const struct {
        const char* name;
        std::vector<RichTextLink> links;
        bool ordered;
    } cases[] = {
        {"in order",
         {link({{2, 5}}, u"a"), link({}, u"none"), link({{5, 9}}, u"b"), link({{12, 12}}, u"empty"),
          link({{14, 21}}, u"c"), link({{26, 40}}, u"past the end")},
         true},
        {"before the text", {link({{-6, 3}}, u"a"), link({{7, 8}}, u"b")}, true},
        {"nested", {link({{0, 20}}, u"outer"), link({{4, 8}}, u"inner")}, false},
        {"out of order", {link({{10, 12}}, u"a"), link({{2, 4}}, u"b")}, false},
        {"two ranges", {link({{1, 3}, {6, 9}}, u"a"), link({{12, 14}}, u"b")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichTextDocument doc;
        doc.text = os::String(u"0123456789abcdefghijklmn");
        doc.bold = ranges({{3, 7}, {15, 18}});
        for (const RichTextLink& l : c.links) doc.links.pushBack(l);
        const char16_t* t = doc.text.c_str();
        RichTextLayout layout;
        layout.setDocument(&doc, t, nullptr);
        RichItem base;
        base.font = &font;
        const auto n = static_cast<std::int32_t>(doc.text.length());
        // The split counter of a layout keeps growing, so the test adds up the expected number
        // over all lines and compares once at the end.
        std::uint64_t calls = 0;
        std::uint64_t meeting = 0;
        // Every possible line of the 24 characters is tried, 24 * 25 / 2 = 300 of them, so a link
        // is met at its start, its middle and its end.
        for (std::int32_t b = 0; b < n; ++b) {
            for (std::int32_t e = b + 1; e <= n; ++e) {
                ASSERT_EQ(pieces(layout.buildItems(t + b, t + e, base), t),
                          everyLinkApplied(doc, t, b, e, &font))
                    << b << ".." << e;
                ++calls;
                for (const RichTextLink& l : c.links) {
                    if (l.range.starts.isEmpty() || l.range.ends.isEmpty()) continue;
                    const std::int32_t s = l.range.starts[0];
                    const std::int32_t f = l.range.ends.back();
                    // Half-open ranges meet when each starts before the other ends; the last test
                    // leaves out empty links. So {12, 12} never counts, and {26, 40} does not
                    // either, as no line reaches past 24.
                    if (s < e && f > b && f > s) ++meeting;
                }
            }
        }
        // In order, a line takes only the links that touch it; otherwise
        // every link is walked.
        EXPECT_EQ(layout.linkSplitCount(), c.ordered ? meeting : calls * c.links.size());
    }
}

TEST(RichTextLayout, ThousandsOfLinksCostWorkByLineNotByLink) {
    ScopedSkin scoped;
    FakeFont font;  // 10 px a character, 12 px a line
    RichTextDocument doc;
    constexpr std::int32_t kLinks = 3000;
    // "see link " over and over, "link" a link each time.
    for (std::int32_t i = 0; i < kLinks; ++i) {
        // The length before appending is the offset of this repeat. The word "link" takes
        // characters 4 to 7 of its nine, so the link's range is [at + 4, at + 8).
        const auto at = static_cast<std::int32_t>(doc.text.length());
        doc.text.append(os::String(u"see link "));
        doc.links.pushBack(link({{at + 4, at + 8}}, u"x"));
    }
    RichTextLayout layout;
    layout.setDocument(&doc, doc.text.c_str(), nullptr);
    // The width going in is the limit and the size coming out is what the text needs. A width of
    // 180 holds 18 characters, two repeats, so 3000 repeats need 1500 lines and 18000 px; the
    // height of 1 passed in does not limit that.
    TextSize size{180, 1};  // two "see link " a line
    layout.measure(TextRange(doc.text), font, size, 0);
    const std::uint64_t lines = static_cast<std::uint64_t>(size.height / 12);
    ASSERT_EQ(lines, 1500u);
    const std::uint64_t measured = layout.linkSplitCount();
    // Much shorter than the text on purpose. The rectangle given to the draw call covers all
    // lines, and lines below the painter's edge are still laid out and their links still recorded.
    Painter painter = white(180, 60);
    TextPen pen = penOn(painter);
    layout.drawWithPen(pen, Rect(0, 0, 180, size.height), font, kBlack, TextRange(doc.text), 0);
    const std::uint64_t drawn = layout.linkSplitCount() - measured;
    // Each line is measured as it grows a character at a time, so the bound
    // is by characters a line, but never by the links of the whole text.
    EXPECT_LE(measured, lines * 18 * 2);
    // Drawing builds each line once, so the count is exact: two links on each of 1500 lines, 3000
    // in all.
    EXPECT_EQ(drawn, lines * 2);
    // Every link can still be tapped where it was drawn, on the lines shown.
    EXPECT_TRUE(layout.linkAt({45, 5}).equals(os::String(u"x")));
    // The last line has index 1499 and its second link covers x from 130 to 170, so this point is
    // hit only if the rectangles of lines outside the painter were kept too.
    EXPECT_TRUE(layout.linkAt({135, 12 * 1499 + 5}).equals(os::String(u"x")));
    EXPECT_TRUE(layout.linkAt({5, 5}).isEmpty());
}

// --- Drawing ----------------------------------------------------------------

TEST(DrawJustifiedRun, SpreadsTheExtraOverTheGapsRemainderLast) {
    FakeFont font;  // advance 10, ink from 1 to 9
    const char16_t* text = u"a b c d";
    Painter painter = white(240, 40);
    TextPen pen = penOn(painter);
    // Both counters are read and written by the call. They hold the pixels and the gaps still to
    // be given out on the line, and a line made of several runs passes the same two on from run to
    // run.
    std::int32_t extra = 10;
    std::int32_t gaps = 3;
    const RichItem run{text, text + 7, &font, kBlack, 0};
    // Each gap takes the remaining pixels divided by the remaining gaps: 10 / 3 = 3, then 7 / 2 =
    // 3, then 4 / 1 = 4. Dividing afresh each time uses up the remainder without a separate step.
    // The return value is the extra width this run added, which the caller needs to place the next
    // run.
    EXPECT_EQ(drawJustifiedRun(run, pen, Rect(0, 0, 240, 20), &extra, &gaps), 10);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(gaps, 0);
    testing::saveForLooking(painter, "DrawJustifiedRun-3-3-4");
    // Shares 3, 3 and 4 after "a ", "b " and "c ".
    EXPECT_EQ(inkColumns(painter),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 9}, {24, 32}, {47, 55}, {71, 79}}));

    // What is left for later runs stays in the counters.
    extra = 9;
    gaps = 4;
    Painter second = white(240, 40);
    TextPen secondPen = penOn(second);
    // The run "a b" has only one space, so one share of 9 / 4 = 2 is taken, and 7 pixels over 3
    // gaps are left for the runs that follow.
    EXPECT_EQ(drawJustifiedRun(RichItem{text, text + 3, &font, kBlack, 0}, secondPen, Rect(0, 0, 240, 20),
                               &extra, &gaps),
              2);
    EXPECT_EQ(extra, 7);
    EXPECT_EQ(gaps, 3);

    // With the gaps used up, the rest goes in one piece.
    extra = 6;
    gaps = 1;
    Painter third = white(240, 40);
    TextPen thirdPen = penOn(third);
    // The run has three spaces but only one gap is left to fill. The first space takes all 6,
    // which moves "b" from 20 to 26, and the later letters keep their plain distance of 20.
    // Stopping at zero gaps also avoids dividing by zero.
    EXPECT_EQ(drawJustifiedRun(run, thirdPen, Rect(0, 0, 240, 20), &extra, &gaps), 6);
    EXPECT_EQ(inkColumns(third),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 9}, {27, 35}, {47, 55}, {67, 75}}));
}

TEST(DrawJustifiedRun, WithoutCountersDrawsPlainly) {
    FakeFont font;
    const char16_t* text = u"a b\u00A0c";
    Painter drawn = white(240, 40);
    TextPen pen = penOn(drawn);
    // A null end is resolved to the terminator here as well, which makes five characters. Without
    // counters there is nothing to give out, so the added width is 0 and the run has to match a
    // plain draw pixel for pixel.
    EXPECT_EQ(drawJustifiedRun(RichItem{text, nullptr, &font, kRed, 0}, pen, Rect(5, 2, 200, 30), nullptr,
                               nullptr),
              0);
    Painter reference = white(240, 40);
    TextPen referencePen = penOn(reference);
    drawTextPlain(font, referencePen, text, 5, Rect(5, 2, 200, 30), 0, kRed);
    EXPECT_EQ(testing::pixelsOf(drawn), testing::pixelsOf(reference));
    // Two blank painters would also be equal, so this makes sure that something was drawn at all.
    EXPECT_FALSE(inkColumns(drawn).empty());
}

TEST(RichTextLayout, LineWithoutStylesIsATextLayoutLine) {
    FakeFont font;
    RichTextDocument doc;
    doc.text = os::String(u"plain words");
    // The document does have a style range, but without a font table it cannot be shown. This is
    // the case where a layout with a document must still behave like the plain one.
    doc.headings[2] = ranges({{0, 5}});  // not shown: no font table
    RichTextLayout rich;
    rich.setDocument(&doc, doc.text.c_str(), nullptr);
    TextLayout plain;
    const char16_t* t = doc.text.c_str();
    Painter drawn = white(240, 40);
    Painter reference = white(240, 40);
    TextPen pen = penOn(drawn);
    TextPen referencePen = penOn(reference);
    // All flags are drawn over each other on the same pair of painters, so the single comparison
    // after the loop covers the three calls.
    for (std::uint32_t flags : {0u, 0x2u, 0x40u}) {
        rich.drawLine(pen, 3, 4 + 0, 200, font, kRed, kBlue, kBlack, t, t + 11, flags);
        plain.drawLine(referencePen, 3, 4, 200, font, kRed, kBlue, kBlack, t, t + 11, flags);
    }
    testing::saveForLooking(drawn, "RichTextLayout-plain-line");
    EXPECT_EQ(testing::pixelsOf(drawn), testing::pixelsOf(reference));
    EXPECT_FALSE(inkColumns(drawn).empty());
}

// The line "ab cd ef" with "cd" bold: items "ab ", "cd" (20 px bold font of
// the skin, advance 10 at pixel size 10), " ef".
class StyledLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The two trailing spaces matter to the placement tests: they count as width when a line
        // is centred or set right, but not when it is justified.
        doc_.text = os::String(u"ab cd ef  ");
        doc_.bold = ranges({{3, 5}});
        layout_.setDocument(&doc_, doc_.text.c_str(), nullptr);
    }
    // The line runs from x = 10 to right, so the default gives 190 px of room. Each call uses a
    // fresh painter, so the images can be compared without traces of an earlier draw.
    Painter draw(std::uint32_t flags, std::int32_t right = 200) {
        Painter painter = white(240, 60);
        TextPen pen = penOn(painter);
        const char16_t* t = doc_.text.c_str();
        layout_.drawLine(pen, 10, 20, right, font_, kBlack, kBlue, kRed, t, t + 10, flags);
        return painter;
    }
    // Members are built in this order and destroyed in reverse, so the skin is in place before the
    // other members exist and goes last. The document likewise outlives the layout, which holds
    // pointers to it and to its text.
    ScopedSkin skin_;
    FakeFont font_;
    RichTextDocument doc_;
    RichTextLayout layout_;
};

TEST_F(StyledLine, ItemsAreDrawnOneAfterAnotherWithoutShadowOrOutline) {
    Painter drawn = draw(0);
    testing::saveForLooking(drawn, "RichTextLayout-styled-line");
    Painter reference = white(240, 60);
    TextPen pen = penOn(reference);
    const char16_t* t = doc_.text.c_str();
    Font* bold = skin_.skin().getFont(10, 1, 1, 1);
    const Rect line(10, 20, 200, 32);
    drawTextPlain(font_, pen, t, 3, line, 0, kBlack);
    // The start of each item is the sum of the widths before it: 10 + 3 * 10 = 40 for the bold
    // part and 40 + 2 * 10 = 60 for the last. The bold font advances 10 like the plain one, so the
    // total matches an unstyled line.
    drawTextPlain(*bold, pen, t + 3, 2, Rect(40, 20, 200, 32), 0, kBlack);
    drawTextPlain(font_, pen, t + 5, 5, Rect(60, 20, 200, 32), 0, kBlack);
    EXPECT_EQ(testing::pixelsOf(drawn), testing::pixelsOf(reference));
    // Neither the shadow (blue) nor the outline (red) colour shows.
    for (std::int32_t y = 0; y < 60; ++y) {
        for (std::int32_t x = 0; x < 240; ++x) {
            const std::uint32_t v = testing::nativeAt(drawn, x, y);
            ASSERT_TRUE(v == kWhite || v == kBlack) << x << "," << y;
        }
    }
}

TEST_F(StyledLine, PlacementFlags) {
    using Columns = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // Unplaced: ink of the eight characters from x = 10 on, the trailing
    // spaces drawn as nothing.
    const Columns left = inkColumns(draw(0));
    // Six letters give six runs because each glyph leaves a blank column on both sides. The first
    // letter stands at 10, so its ink starts at 11.
    ASSERT_EQ(left.size(), 6u);
    EXPECT_EQ(left.front().first, 11);
    const std::pair<std::int32_t, std::int32_t> rows = inkRows(draw(0));
    const auto shifted = [&](std::int32_t dx) {
        Columns c = left;
        for (auto& [a, b] : c) {
            a += dx;
            b += dx;
        }
        return c;
    };
    // Width 100 (trailing spaces included): centred in 190, right at 200.
    EXPECT_EQ(inkColumns(draw(kTextCenter)), shifted(45));
    // The right edge is at 200 and the width is 100, so the line moves by 190 - 100 = 90. The last
    // letter's ink then ends at 179, not near 200, as the two trailing spaces fill the rest.
    EXPECT_EQ(inkColumns(draw(kTextRight)), shifted(90));
    // Justified in 150: the trailing spaces go, the width is 80 and the
    // extra 70 (below half the room) goes 35 to each of the two spaces; the
    // bold item ends inside a word and takes none.
    const Columns justified = inkColumns(draw(kTextJustify, 160));
    // "cd" moves by 35, from 40 to 75, and "ef" by 70, from 70 to 140, so the ink of the last
    // letter ends at 159, just inside the edge at 160.
    EXPECT_EQ(justified, (Columns{{11, 19}, {21, 29}, {76, 84}, {86, 94}, {141, 149}, {151, 159}}));
    // Too much room (extra at least half of it): not stretched.
    EXPECT_EQ(inkColumns(draw(kTextJustify, 200)), left);
    // Items as tall as the line: the vertical flags leave them where they are.
    EXPECT_EQ(inkRows(draw(kTextMiddle)), rows);
    EXPECT_EQ(inkRows(draw(kTextBottom)), rows);
}

TEST_F(StyledLine, JustifiedSharesGoToSpacesNotToItemEnds) {
    // "ab cdef gh" with "cd" bold: the bold item ends inside the word "cdef",
    // which must stay whole; the extra 50 goes 25 to each space.
    doc_.text = os::String(u"ab cdef gh");
    doc_.bold = ranges({{3, 5}});
    // The text was replaced, so the layout has to be given the new base pointer; the offsets of
    // the bold range are counted from it.
    layout_.setDocument(&doc_, doc_.text.c_str(), nullptr);
    Painter painter = draw(kTextJustify, 160);
    testing::saveForLooking(painter, "RichTextLayout-justified-items");
    EXPECT_EQ(inkColumns(painter),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{
                  {11, 19}, {21, 29}, {66, 74}, {76, 84}, {86, 94}, {96, 104}, {141, 149}, {151, 159}}));
}

TEST_F(StyledLine, JustifyingOnlySpacesDrawsNothing) {
    const char16_t* t = u"   \u00A0 ";
    Painter painter = white(240, 40);
    TextPen pen = penOn(painter);
    // All five characters are spaces, one of them a no-break space, so there is no word to
    // stretch. The call has to cope with a line that offers nothing to justify.
    layout_.drawLine(pen, 0, 0, 200, font_, kBlack, 0, 0, t, t + 5, kTextJustify);
    EXPECT_TRUE(inkColumns(painter).empty());
}

TEST(RichTextLayout, TallerStyleItemsMoveTheLineWithTheVerticalFlags) {
    ScopedSkin scoped;
    FakeFont::Shape s;
    // Twice the line height of the plain font. This makes the tallest item of the line differ from
    // the font passed to drawLine, the one case in which the vertical flags move a styled line.
    s.lineHeight = 24;
    s.capHeight = 14;
    s.descender = -6;
    FakeFont big(s);
    scoped.skin().setFont(7, &big);
    // Every entry names the same skin font, so the test does not depend on which heading set the
    // range is in.
    RichFontTable table{{7, 7, 7, 7, 7, 7}};
    RichTextDocument doc;
    doc.text = os::String(u"ab");
    doc.headings[1] = ranges({{0, 1}});
    RichTextLayout layout;
    layout.setDocument(&doc, doc.text.c_str(), &table);
    FakeFont font;  // line height 12
    const char16_t* t = doc.text.c_str();
    const auto rowsFor = [&](std::uint32_t flags) {
        Painter painter = white(100, 80);
        TextPen pen = penOn(painter);
        // The line starts at y = 30, which leaves enough space above it for the shift of 12;
        // higher up, the ink could be cut at the painter's edge and inkRows would report too small
        // a move.
        layout.drawLine(pen, 0, 30, 100, font, kBlack, 0, 0, t, t + 2, flags);
        return inkRows(painter);
    };
    const auto plain = rowsFor(0);
    // 12 - 24 = -12: up by 6 when centred, by 12 at the bottom.
    EXPECT_EQ(rowsFor(kTextMiddle), std::make_pair(plain.first - 6, plain.second - 6));
    EXPECT_EQ(rowsFor(kTextBottom), std::make_pair(plain.first - 12, plain.second - 12));
}

TEST(RichTextLayout, DrawnLinksCanBeTappedOnEveryLine) {
    ScopedSkin scoped;
    scoped.skin().setLinkColour(kBlue);
    RichTextDocument doc;
    doc.text = os::String(u"go to the harbour map now");
    //                       0123456789012345678901234
    doc.links.pushBack(link({{6, 17}}, u"harbour"));
    RichTextLayout layout;
    layout.setDocument(&doc, doc.text.c_str(), nullptr);
    FakeFont font;  // 10 px a character, 12 px a line
    Painter painter = white(140, 60);
    TextPen pen = penOn(painter);
    // 14 characters a line: "go to the " | "harbour map " | "now"; the
    // link "the harbour" is cut by the line end.
    layout.drawWithPen(pen, Rect(0, 0, 140, 60), font, kBlack, TextRange(doc.text), 0);
    testing::saveForLooking(painter, "RichTextLayout-link-lines");
    ASSERT_EQ(layout.links().size(), 1u);
    // One link, two rectangles: the part on the first line covers characters 6 to 9, x from 60 to
    // 100, and the part on the second covers "harbour", x from 0 to 70. The point (75, 17) below
    // is just past the second one.
    EXPECT_EQ(layout.links()[0].rects.size(), 2u);
    EXPECT_TRUE(layout.linkAt({65, 5}).equals(os::String(u"harbour")));
    EXPECT_TRUE(layout.linkAt({5, 17}).equals(os::String(u"harbour")));
    EXPECT_TRUE(layout.linkAt({5, 5}).isEmpty());
    EXPECT_TRUE(layout.linkAt({75, 17}).isEmpty());
    // The link is drawn in the skin's link colour.
    bool blue = false;
    for (std::int32_t y = 0; y < 24 && !blue; ++y) {
        for (std::int32_t x = 60; x < 100 && !blue; ++x) blue = testing::nativeAt(painter, x, y) == kBlue;
    }
    EXPECT_TRUE(blue);
}

// --- The cache -------------------------------------------------------------

TEST(RichLayoutCache, OneLayoutPerTextAndFontReusedOnRedraw) {
    FakeFont a;
    FakeFont b;
    const os::String text(u"cached text");
    const TextRange range(text);
    Painter painter = white(200, 40);
    PainterCanvas canvas(&painter);
    RichLayoutCache cache;
    cache.draw(canvas, Rect(0, 0, 200, 40), a, kBlack, range, 0);
    // Looks up the layout that the draw above stored, as the key is the same begin, end and font.
    // The test keeps the pointer to show that another font gets another layout.
    RichTextLayout* first = cache.getLayout({range.begin, range.end, &a});
    cache.draw(canvas, Rect(0, 0, 200, 40), b, kBlack, range, 0);
    EXPECT_EQ(cache.layoutCount(), 2u);
    RichTextLayout* second = cache.getLayout({range.begin, range.end, &b});
    EXPECT_NE(first, second);
    TextSize size{200, 40};
    cache.measure(range, a, size, 0);
    EXPECT_EQ(size, (TextSize{110, 12}));
    TextPen pen = TextPen::fromCanvas(canvas);
    cache.drawWithPen(pen, Rect(0, 0, 200, 40), b, kBlack, range, 0);
    EXPECT_EQ(cache.layoutCount(), 2u);
    // A lookup through find on an empty map returns null and adds nothing, whereas getLayout makes
    // a layout for a key it does not know.
    EXPECT_EQ(RichLayoutCache::find(RichLayoutCache::Map(), {range.begin, range.end, &a}), nullptr);
    // A shorter range of the same text is another key.
    cache.measure(TextRange(range.begin, range.begin + 6), a, size, 0);
    EXPECT_EQ(size, (TextSize{60, 12}));
    EXPECT_EQ(cache.layoutCount(), 3u);
}

TEST(RichLayoutCache, ManyKeysSurviveTheTablesGrowthAndAReusedAddressIsLaidOutAgain) {
    FakeFont font;
    std::u16string buffer(64, u'x');
    const char16_t* t = buffer.data();
    RichLayoutCache cache;
    std::vector<RichTextLayout*> made;
    // Forty different keys make the table grow while the pointers handed out earlier are kept. The
    // loop below then checks that growth neither moved a layout nor lost its key.
    for (std::int32_t i = 0; i < 40; ++i) made.push_back(cache.getLayout({t + i, t + 64, &font}));
    EXPECT_EQ(cache.layoutCount(), 40u);
    for (std::int32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(cache.getLayout({t + i, t + 64, &font}), made[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(cache.layoutCount(), 40u);

    // The same address and length with other characters: the stored layout
    // breaks the new text, it does not measure the old lines.
    std::u16string text = u"abc def ghij";
    const TextRange range(text.data(), text.data() + text.size());
    TextSize size{60, 100};
    cache.measure(range, font, size, 0);
    // Six characters fit into 60 px, so the lines are "abc ", "def " and "ghij". Each is 40 wide,
    // the trailing space included, and three lines of 12 make 36.
    EXPECT_EQ(size, (TextSize{40, 36}));
    // The replacement has the same 12 characters in length, so the string keeps its buffer and the
    // key stays the same. Only the characters differ, and a cache that trusted the key alone would
    // return the old lines.
    text.replace(0, text.size(), u"abcdefghijkl");
    // The measure call overwrote the size with its result, so the limit has to be set again.
    // Leaving it would lay the new text out in 40 px.
    size = TextSize{60, 100};
    cache.measure(range, font, size, 0);
    EXPECT_EQ(size, (TextSize{60, 24}));
    // Forty layouts from the loop and one for this text: the changed characters reused the stored
    // layout instead of adding another.
    EXPECT_EQ(cache.layoutCount(), 41u);
}

TEST(RichLayoutCache, DocumentReachesEveryLayoutAndLinksAreFoundInAny) {
    ScopedSkin scoped;
    RichTextDocument doc;
    doc.text = os::String(u"first line\nlink here");
    //                       01234567890 123456789
    doc.links.pushBack(link({{11, 15}}, u"target"));
    const char16_t* t = doc.text.c_str();
    RichLayoutCache cache;
    FakeFont font;
    // This layout is made before the cache has a document and the other one after, so the checks
    // cover both ways: setDocument passes the document on to existing layouts, and getLayout gives
    // it to new ones.
    RichTextLayout* before = cache.getLayout({t, t + 10, &font});
    RichFontTable table;
    cache.setDocument(&doc, t, &table);
    RichTextLayout* after = cache.getLayout({t + 11, t + 20, &font});
    for (RichTextLayout* l : {before, after}) {
        EXPECT_EQ(l->document(), &doc);
        EXPECT_EQ(l->textBase(), t);
        EXPECT_EQ(l->fontTable(), &table);
    }
    std::uint32_t seen = 0;
    // The iterator starts before the first entry, so next() has to be called before each one, and
    // it returns false when no entry is left.
    RichLayoutCache::Iterator it(cache);
    while (it.next()) ++seen;
    EXPECT_EQ(seen, 2u);

    Painter painter = white(200, 40);
    TextPen pen = penOn(painter);
    cache.drawWithPen(pen, Rect(0, 0, 200, 12), font, kBlack, TextRange(t, t + 10), 0);
    EXPECT_TRUE(cache.linkAt({5, 5}).isEmpty());
    // The two lines belong to different layouts of the cache and are drawn at different heights. A
    // tap at (5, 25) is answered by the second layout only, so the cache has to ask more than the
    // one it drew first.
    cache.drawWithPen(pen, Rect(0, 20, 200, 32), font, kBlack, TextRange(t + 11, t + 20), 0);
    EXPECT_TRUE(cache.linkAt({5, 25}).equals(os::String(u"target")));
    EXPECT_TRUE(cache.linkAt({45, 25}).isEmpty());
}

TEST(RichLayoutCache, LayoutsShareTheLinkOrderAndANewDocumentRenewsIt) {
    ScopedSkin scoped;
    FakeFont font;
    RichTextDocument doc;
    doc.text = os::String(u"0123456789abcdefghij");
    doc.links.pushBack(link({{2, 5}}, u"a"));
    doc.links.pushBack(link({{8, 12}}, u"b"));
    const char16_t* t = doc.text.c_str();
    RichLayoutCache cache;
    cache.setDocument(&doc, t, nullptr);
    RichTextLayout* first = cache.getLayout({t, t + 20, &font});
    RichItem base;
    base.font = &font;
    const auto check = [&](RichTextLayout* layout, const char* when) {
        // Lines from 0, 3, 6 and so on up to 18 start before, inside, between and after the links,
        // so a wrong starting link is noticed whichever way it is off.
        for (std::int32_t b = 0; b < 20; b += 3) {
            EXPECT_EQ(pieces(layout->buildItems(t + b, t + 20, base), t),
                      everyLinkApplied(doc, t, b, 20, &font))
                << when << " from " << b;
        }
    };
    check(first, "in order");
    // A layout that joins later must not make the others work the order
    // out again, nor find an order that is not the document's.
    RichTextLayout* second = cache.getLayout({t, t + 10, &font});
    check(first, "after a layout joined");
    check(second, "the joined layout");
    // The same document parsed again in place with as many links, now
    // nested: the cache is told, and every layout walks all the links.
    doc.links[0].range = ranges({{0, 18}});
    // Both pointers are the same as before, yet the call must not be skipped as a repeat: the
    // links behind them changed, and the order worked out for the old ranges no longer holds.
    cache.setDocument(&doc, t, nullptr);
    check(first, "nested");
    check(second, "nested, joined");
    const std::uint64_t before = first->linkSplitCount();
    first->buildItems(t + 14, t + 16, base);
    // The line [14, 16) touches the first link only, as the second ends at 12. A count of 2 shows
    // that both links were walked, which is what nested links require; 1 would mean the old order
    // was still in use.
    EXPECT_EQ(first->linkSplitCount() - before, 2u);
}

TEST(RichText, LinksAreTappedWhereTheLastDrawPutThem) {
    ScopedSkin scoped;
    RichTextDocument doc;
    doc.text = os::String(u"go to the harbour map now");
    //                       0123456789012345678901234
    doc.links.pushBack(link({{10, 17}}, u"harbour"));
    const char16_t* t = doc.text.c_str();
    FakeFont font;  // 10 px a character, 12 px a line
    Painter painter = white(300, 80);
    PainterCanvas canvas(&painter);
    // The plain layout and the cache of the view: both keyed the same text.
    RichTextLayout layout;
    layout.setDocument(&doc, t, nullptr);
    RichLayoutCache cache;
    cache.setDocument(&doc, t, nullptr);
    // Each drawer has the tapper of the same index below, and both lists must stay in step. The
    // layout takes a pen and the cache a canvas, so the functions hide that difference from the
    // loop.
    const std::vector<std::pair<const char*, std::function<void(const Rect&)>>> drawers = {
        {"layout",
         [&](const Rect& r) {
             TextPen pen = penOn(painter);
             layout.drawWithPen(pen, r, font, kBlack, TextRange(doc.text), 0);
         }},
        {"cache", [&](const Rect& r) { cache.draw(canvas, r, font, kBlack, TextRange(doc.text), 0); }},
    };
    const std::vector<std::pair<const char*, std::function<os::String(const Point&)>>> tappers = {
        {"layout", [&](const Point& p) { return layout.linkAt(p); }},
        {"cache", [&](const Point& p) { return cache.linkAt(p); }},
    };
    for (std::size_t i = 0; i < drawers.size(); ++i) {
        SCOPED_TRACE(drawers[i].first);
        const auto& draw = drawers[i].second;
        const auto& linkAt = tappers[i].second;
        // One line: "harbour" at x 100..170.
        draw(Rect(0, 0, 300, 80));
        // At 300 px the text fits on one line and "harbour", characters 10 to 16, covers x from
        // 100 to 170. After the draw at 100 px the same point must give nothing, as each draw
        // replaces the rectangles of the one before.
        EXPECT_TRUE(linkAt({150, 5}).equals(os::String(u"harbour")));
        // Ten characters a line: "go to the " | "harbour " | "map now".
        draw(Rect(0, 0, 100, 80));
        EXPECT_TRUE(linkAt({150, 5}).isEmpty());
        EXPECT_TRUE(linkAt({5, 17}).equals(os::String(u"harbour")));
        // Moved down at the same width.
        draw(Rect(0, 40, 100, 80));
        // The width did not change, so the lines break as before, but the rectangles still have to
        // follow the new position: what was at y = 17 is now at 17 + 40 = 57.
        EXPECT_TRUE(linkAt({5, 17}).isEmpty());
        EXPECT_TRUE(linkAt({5, 57}).equals(os::String(u"harbour")));
        // Measuring draws nothing and keeps what is on screen.
        TextSize size{300, 80};
        // The cast gives both branches a common type; the layout and the cache are related only
        // through this base class.
        TextLayoutBase& measurer = i == 0 ? static_cast<TextLayoutBase&>(layout) : cache;
        // The width of 300 would put the text on one line again. The tap below still finds the
        // link where the narrow draw put it, so measuring must not touch the stored rectangles.
        measurer.measure(TextRange(doc.text), font, size, 0);
        EXPECT_TRUE(linkAt({5, 57}).equals(os::String(u"harbour")));
    }
}

TEST(RichText, HostileTextsMeasureAndDrawWithoutFaults) {
    ScopedSkin scoped;
    FakeFont font;
    scoped.skin().setFont(1, &font);
    RichFontTable table{{1, 1, 1, 1, 1, 1}};
    Painter painter = white(120, 48);
    for (const testing::HostileText& h : testing::hostileTexts()) {
        RichTextDocument doc;
        // The length is passed explicitly because these texts may hold characters, such as a
        // terminator in the middle, that would end a string read up to its first zero.
        doc.text = os::String(h.text.c_str(), static_cast<std::uint32_t>(h.text.size()));
        const auto n = static_cast<std::int32_t>(h.text.size());
        // For short texts these ranges turn bad by themselves: with n = 0 the bold range is {1,
        // 0}, and the second heading range {-2, 5} starts before the text and ends after it.
        doc.bold = ranges({{1, n / 2}});
        doc.links.pushBack(link({{n / 3, n}}, u"x"));
        doc.headings[4] = ranges({{0, 2}, {n - 2, n + 5}});
        const TextRange range(doc.text);
        TextSize unlimited;
        // A limit of 0 means no limit. That pass comes first and its size is kept for the
        // comparison with the cache, whose layouts have no line limit either.
        for (std::int32_t maxLines : {0, 2}) {
            RichTextLayout layout(maxLines);
            layout.setDocument(&doc, doc.text.c_str(), &table);
            TextSize size{120, 48};
            layout.measure(range, font, size, 0);
            if (range.isEmpty()) {
                EXPECT_EQ(size, TextSize{}) << h.name;
            }
            // Whole lines (blank lines of CR LF runs count past a limit).
            EXPECT_EQ(size.height % 12, 0) << h.name;
            if (maxLines == 0) unlimited = size;
            TextPen pen = penOn(painter);
            layout.drawIn(pen, Rect(0, 0, 120, 48), font, kBlack, 0, 0, range, kTextJustify);
            const os::String target = layout.linkAt({5, 5});
            // With such texts it is not fixed whether the point lies on the link, so both answers
            // are accepted; anything else would mean that a target was read from the wrong place.
            EXPECT_TRUE(target.isEmpty() || target.equals(os::String(u"x"))) << h.name;
        }
        RichLayoutCache cache;
        cache.setDocument(&doc, doc.text.c_str(), &table);
        TextSize size{120, 48};
        cache.measure(range, font, size, 0);
        EXPECT_EQ(size, unlimited) << h.name;
        TextPen pen = penOn(painter);
        cache.drawWithPen(pen, Rect(0, 0, 120, 48), font, kBlack, range, kTextCenter);
    }
}

// --- The markup hook ---------------------------------------------------------

void shoutingParser(const os::String& markup, RichTextDocument& out) {
    // Replaces the text and the bold ranges only. parseMarkup hands the document to an installed
    // parser without clearing it, so headings, links and tables stay as the caller left them.
    out.text = markup;
    out.text.appendChar(u'!');
    out.bold = ranges({{0, 1}});
}

TEST(MarkupHook, DefaultShowsTheMarkupAsTextAndAnInstalledParserTakesOver) {
    RichTextDocument doc;
    // The document starts out with old ranges and an old link, so the checks after the first parse
    // show that the default empties the lists and does not just set the text.
    doc.bold = ranges({{0, 1}});
    doc.headings[5] = ranges({{0, 1}});
    doc.links.pushBack(link({{0, 1}}, u"old"));
    const os::String markup(u"<b>hi</b>");
    parseMarkup(markup, doc);
    EXPECT_TRUE(doc.text.equals(markup));
    EXPECT_TRUE(doc.bold.starts.isEmpty());
    EXPECT_TRUE(doc.bold.ends.isEmpty());
    EXPECT_TRUE(doc.headings[5].starts.isEmpty());
    EXPECT_TRUE(doc.links.isEmpty());

    setMarkupParser(&shoutingParser);
    parseMarkup(markup, doc);
    EXPECT_TRUE(doc.text.equals(os::String(u"<b>hi</b>!")));
    EXPECT_EQ(doc.bold.starts.size(), 1u);
    // The installed parser is shared by the whole process, so it has to be taken out again or
    // later tests would parse with it. The checks before this line are EXPECTs, which carry on
    // after a failure, so the reset is still reached.
    setMarkupParser(nullptr);
    parseMarkup(markup, doc);
    EXPECT_TRUE(doc.text.equals(markup));
    EXPECT_TRUE(doc.bold.starts.isEmpty());
}

}  // namespace
}  // namespace graphics

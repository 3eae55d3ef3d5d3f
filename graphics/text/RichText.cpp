/*
 * Measures and draws text whose bold, link and heading ranges come from a document as offsets from
 * one text base. A styled line starts as a single item, which buildItems cuts by bold, links and
 * headings in turn; measureLine adds up the items, while drawLine places them and notes where link
 * runs landed for linkAt to search. Lines must lie in the buffer textBase_ points to, since ranges
 * and lines are compared as addresses. RichLayoutCache keeps one layout per text range and font
 * and shares one link order among them.
 */
#include "graphics/text/RichText.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "graphics/skin/SkinServices.h"
#include "graphics/text/ArabicLetters.h"
#include "graphics/text/Font.h"
#include "graphics/text/RichTextDocument.h"
#include "graphics/text/TextDraw.h"

namespace graphics {

namespace {

// The document's offsets are trusted by no one: the address is formed as an
// integer so that an offset far outside the text is only a value to compare
// with, never a pointer computed past its array.  Everything emitted is
// clamped into the item it was cut from.
const char16_t* at(const char16_t* base, std::int32_t offset) {
    const auto address = reinterpret_cast<std::uintptr_t>(base) +
                         static_cast<std::uintptr_t>(static_cast<std::intptr_t>(offset)) * sizeof(char16_t);
    return reinterpret_cast<const char16_t*>(address);
}

// A null end with a text means: up to the zero unit.
const char16_t* endOf(const char16_t* begin, const char16_t* end) {
    if (end != nullptr || begin == nullptr) return end;
    const char16_t* p = begin;
    while (*p != 0) ++p;
    return p;
}

// Starts and ends are separate lists that may differ in length. With 3 starts and 2 ends there are
// 2 spans; the start without a partner is ignored.
std::uint32_t spanCount(const RangeList& set) {
    const std::uint32_t s = set.starts.size();
    const std::uint32_t e = set.ends.size();
    return s < e ? s : e;
}

RichItem withRange(const RichItem& style, const char16_t* begin, const char16_t* end) {
    RichItem item = style;
    item.begin = begin;
    item.end = end;
    return item;
}

// Bold and link spans: a span that reaches past an item's end goes on into
// the next item, so that a link keeps its colour and flag over the bold part
// inside it (and after it).
template <class Restyle>
void splitByRanges(const RangeList& set, const char16_t* textBase, const os::Vector<RichItem>& in,
                   os::Vector<RichItem>& out, Restyle restyle) {
    // out is emptied before in is read, so the two must be different vectors. j moves forward
    // through the spans once for all items, which relies on both spans and items being in text
    // order.
    out.resize(0);
    const std::uint32_t n = spanCount(set);
    std::uint32_t j = 0;
    for (const RichItem& item : in) {
        const char16_t* b = item.begin;
        const char16_t* e = endOf(item.begin, item.end);
        while (j < n) {
            const char16_t* spanStart = at(textBase, set.starts[j]);
            // The span begins in a later item, so j stays on it for the next round.
            if (spanStart >= e) break;
            const char16_t* spanEnd = at(textBase, set.ends[j]);
            // Spans that end before the unread part of the item, and empty or inverted ones, cut
            // nothing.
            if (spanEnd <= b || spanEnd <= spanStart) {
                ++j;
                continue;
            }
            const char16_t* s = spanStart > b ? spanStart : b;
            const char16_t* t = spanEnd < e ? spanEnd : e;
            if (s > b) out.pushBack(withRange(item, b, s));
            RichItem part = withRange(item, s, t);
            restyle(part);
            out.pushBack(part);
            b = t;
            // j is kept so that the next item carries on with the same span. With items 0-10 and
            // 10-20 and a span 5-15, the result is 0-5, 5-10 styled, 10-15 styled, 15-20.
            if (spanEnd > e) break;
            ++j;
        }
        if (b < e) out.pushBack(withRange(item, b, e));
    }
}

// The no-break space counts too, so justifying widens it like a normal space.
bool isBlank(char16_t c) { return c == u' ' || c == 0x00A0; }

}  // namespace

// Only the low 32 bits of the pointers take part, so on a 64-bit platform different keys can have
// the same hash. The order matters: swapping begin and end generally gives another value.
std::uint32_t RichLayoutKey::hash() const {
    const auto low = [](const void* p) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
    };
    std::uint32_t h = 31u + low(font);
    h = h * 31u + low(begin);
    h = h * 31u + low(end);
    return h;
}

// Used for headings. Unlike the bold and link passes, a span is spent on the first item it cuts:
// with items 0-10 and 10-20 and a span 5-15, the result is 0-5, 5-10 restyled, 10-20 unchanged.
// Spans must be in text order, and in and out must be different vectors.
void splitItemsBySpans(const RangeList& set, Font* overrideFont, const char16_t* textBase,
                       const os::Vector<RichItem>& in, os::Vector<RichItem>& out) {
    out.resize(0);
    const std::uint32_t n = spanCount(set);
    std::uint32_t j = 0;
    for (const RichItem& item : in) {
        const char16_t* cur = item.begin;
        const char16_t* e = endOf(item.begin, item.end);
        while (j < n) {
            const char16_t* s = at(textBase, set.starts[j]);
            if (s >= e) break;
            const char16_t* t = at(textBase, set.ends[j]);
            if (t > cur) {
                if (s < cur) s = cur;
                if (t > e) t = e;
                if (s < t) {
                    if (s > cur) out.pushBack(withRange(item, cur, s));
                    RichItem part = withRange(item, s, t);
                    // A null override font keeps the item's font, but the part is still cut out
                    // and loses its link flag.
                    if (overrideFont != nullptr) part.font = overrideFont;
                    // With the flag cleared, placeItem records no run for this part, so it gets no
                    // link rectangle. Its colour stays what the link pass made it.
                    part.link = 0;
                    out.pushBack(part);
                    cur = t;
                }
            }
            // Also when the span was cut at the item's end: its rest does not
            // reach the next item.
            ++j;
        }
        if (cur < e) out.pushBack(withRange(item, cur, e));
    }
}

// Bold parts get a font from the skin with the pixel size and antialiasing of their current one.
// If there is no skin, or it returns no font, the part keeps its font but is still a separate
// item.
void splitItemsByBold(const RangeList& bold, const char16_t* textBase, const os::Vector<RichItem>& in,
                      os::Vector<RichItem>& out) {
    os::RefPtr<SkinServices> skin = SkinServices::current();
    splitByRanges(bold, textBase, in, out, [&skin](RichItem& part) {
        if (!skin || part.font == nullptr) return;
        const FontDescriptor* d = part.font->descriptor();
        Font* f = skin->getFont(d->pixelSize, 1, d->antialias, 1);
        if (f != nullptr) part.font = f;
    });
}

void splitItemsByLinks(const RichTextLink& link, const char16_t* textBase, const os::Vector<RichItem>& in,
                       os::Vector<RichItem>& out) {
    os::RefPtr<SkinServices> skin = SkinServices::current();
    splitByRanges(link.range, textBase, in, out, [&skin](RichItem& part) {
        // A skin without a link colour (0, nothing drawn) would hide every
        // link: such links take the usual link blue.
        if (skin) part.colour = skin->linkColour() != 0 ? skin->linkColour() : kDefaultLinkColour;
        // Set with or without a skin: the colour depends on the skin, but finding the link under a
        // point must not.
        part.link = 1;
    });
}

// Adds the widths and raises the height to that of the tallest item. It adds to what size already
// holds, so the caller passes a zero size.
void sumItemSizes(TextSize& size, const os::Vector<RichItem>& items) {
    for (const RichItem& item : items) {
        if (item.font == nullptr || item.begin == nullptr) continue;
        const char16_t* end = endOf(item.begin, item.end);
        const TextSize s =
            item.font->measureText(item.begin, static_cast<std::int32_t>(end - item.begin), true);
        size.width += s.width;
        if (s.height > size.height) size.height = s.height;
    }
}

// The rectangle comes from the measured size at the current position, before drawing moves x, and
// does not include the width that justifying adds to gaps.
void addPlacedRun(RichLineContext& context, const RichItem& item, const TextSize& size) {
    PlacedRun run;
    run.begin = item.begin;
    run.end = item.end;
    run.rect = Rect(context.x, context.y, context.x + size.width, context.y + size.height);
    context.runs.pushBack(run);
}

// Draws one run and returns the pixels it added to gaps. extraWidth and gapCount belong to the
// whole line and are reduced here, so the next run goes on with what is left; null for either
// means drawing without stretching.
std::int32_t drawJustifiedRun(const RichItem& run, TextPen& pen, const Rect& rect, std::int32_t* extraWidth,
                              std::int32_t* gapCount) {
    if (run.font == nullptr || run.begin == nullptr) return 0;
    Font& font = *run.font;
    const char16_t* b = run.begin;
    const char16_t* e = endOf(run.begin, run.end);
    if (b >= e) return 0;
    if (extraWidth == nullptr || gapCount == nullptr) {
        drawTextPlain(font, pen, b, static_cast<std::int32_t>(e - b), rect, 0, run.colour);
        return 0;
    }
    std::int32_t x = rect.x0;
    std::int32_t added = 0;
    while (b < e) {
        // No gap is left to widen, so the rest of the run is drawn in one piece.
        if (*gapCount <= 0) {
            drawTextPlain(font, pen, b, static_cast<std::int32_t>(e - b), Rect(x, rect.y0, rect.x1, rect.y1),
                          0, run.colour);
            break;
        }
        const char16_t* s = b;
        while (s < e && !isBlank(*s)) ++s;
        const bool gap = s < e;
        // The blank belongs to the segment it ends, so its own width is measured with the word and
        // the share comes on top.
        if (gap) ++s;
        const auto count = static_cast<std::int32_t>(s - b);
        const std::int32_t width = font.measureText(b, count, true).width;
        drawTextPlain(font, pen, b, count, Rect(x, rect.y0, rect.x1, rect.y1), 0, run.colour);
        x += width;
        // The share goes to the gap the segment ends in; a run that ends
        // inside a word hands the rest to the spaces of the next runs.
        if (gap) {
            // Dividing what is left by the gaps that are left uses up every pixel in spite of
            // rounding: 10 px over 3 gaps gives 3, then 7 / 2 = 3, then 4 / 1 = 4.
            const std::int32_t share =
                *extraWidth > 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*extraWidth) /
                                                            static_cast<std::uint32_t>(*gapCount))
                                : 0;
            *extraWidth -= share;
            *gapCount -= 1;
            x += share;
            added += share;
        }
        b = s;
    }
    return added;
}

RichTextLayout::RichTextLayout(std::int32_t maxLines) : TextLayout(maxLines) {}

// Just the pointers are kept, so the document, the text and the font table must outlive their use
// here. Call it again when one of them is replaced, since links_ and the measured widths depend on
// them.
void RichTextLayout::setDocument(const RichTextDocument* document, const char16_t* textBase,
                                 const RichFontTable* fontTable) {
    document_ = document;
    textBase_ = textBase;
    fontTable_ = fontTable;
    // The entries point at links inside the old document and must go before anything looks them up
    // again.
    links_.resize(0);
    // A shared order is the sharer's to reset: a layout that joins a cache
    // must not make every other one work it out again.
    ownLinkOrder_.reset();
    measured_ = LineMeasure{};
    // The styles decide the line widths: lines broken for another document
    // do not hold for this one.
    engine().clearKey();
}

// Decides between the plain path of the base class and the item path. Headings count only with a
// font table, because buildItems applies them under the same condition.
bool RichTextLayout::hasStyles() const {
    if (document_ == nullptr) return false;
    if (spanCount(document_->bold) > 0 || !document_->links.isEmpty()) return true;
    if (fontTable_ == nullptr) return false;
    for (const RangeList& set : document_->headings) {
        if (spanCount(set) > 0) return true;
    }
    return false;
}

bool RichTextLayout::isBreakChar(char16_t ch) {
    return ch == u'\r' || ch == u'\n' || ch == u'\t' || ch == u' ' || ch == u'-';
}

// Moves position back to just behind the nearest break character, so that character stays on the
// upper line. In "ab cd" with position at the d, it moves to the c. Without a break character
// after lineStart, position is left as it was, and the word is cut there.
void RichTextLayout::findBreak(const char16_t* lineStart, const char16_t*& position) {
    for (const char16_t* p = position; p > lineStart; --p) {
        if (isBreakChar(p[-1])) {
            position = p;
            return;
        }
    }
}

// The passes read one of the two items_ buffers and write the other, with cur naming the current
// one. The returned reference points to such a buffer and holds until the next call. The order
// decides conflicts: headings come last, so their font replaces the bold one and they take away
// the link flag.
const os::Vector<RichItem>& RichTextLayout::buildItems(const char16_t* begin, const char16_t* end,
                                                       const RichItem& base) {
    std::uint32_t cur = 0;
    const char16_t* const lineEnd = endOf(begin, end);
    items_[0].resize(0);
    // The first item spans the whole line and carries the base style, so text outside every range
    // keeps it.
    items_[0].pushBack(withRange(base, begin, lineEnd));
    if (document_ == nullptr) return items_[0];

    splitItemsByBold(document_->bold, textBase_, items_[cur], items_[cur ^ 1]);
    cur ^= 1;
    const os::Vector<RichTextLink>& links = document_->links;
    if (linksInOrder()) {
        // A link that does not touch the line cuts nothing: only the few
        // that do are applied, found by their ends.
        const os::Vector<std::uint32_t>& ordered = linkOrder_->indexes;
        for (std::uint32_t k = firstOrderedLinkEndingAfter(begin); k < ordered.size(); ++k) {
            const RichTextLink& link = links[ordered[k]];
            // Ordered links do not overlap, so once one starts at or behind the line's end, the
            // later ones do as well.
            if (at(textBase_, link.range.starts[0]) >= lineEnd) break;
            splitItemsByLinks(link, textBase_, items_[cur], items_[cur ^ 1]);
            ++linkSplits_;
            cur ^= 1;
        }
    } else {
        // Links that overlap or come out of order cannot be searched by their ends, so each one
        // gets its own pass over the items.
        for (const RichTextLink& link : links) {
            splitItemsByLinks(link, textBase_, items_[cur], items_[cur ^ 1]);
            ++linkSplits_;
            cur ^= 1;
        }
    }
    if (fontTable_ != nullptr) {
        os::RefPtr<SkinServices> skin = SkinServices::current();
        for (std::uint32_t i = 0; i < 6; ++i) {
            // Without a skin the font is null and the heading text keeps its font, yet it is still
            // cut out and stops being a link.
            Font* styleFont = skin ? skin->font(fontTable_->fontIds[i]) : nullptr;
            splitItemsBySpans(document_->headings[i], styleFont, textBase_, items_[cur], items_[cur ^ 1]);
            cur ^= 1;
        }
    }
    return items_[cur];
}

// Tells whether the links can be found by binary search: one range each at most, ascending, not
// overlapping. On success, indexes lists the links that cover text. The answer is kept for the
// same document, base and link count, so ranges must not be changed in place while it is in use.
bool LinkOrder::inOrder(const RichTextDocument* doc, const char16_t* base) {
    if (doc == nullptr) return false;
    const os::Vector<RichTextLink>& links = doc->links;
    if (known && document == doc && textBase == base && linkCount == links.size()) return ordered;
    known = true;
    document = doc;
    textBase = base;
    linkCount = links.size();
    // Set before the checks, so that an early return leaves "not ordered" as the remembered
    // answer.
    ordered = false;
    indexes.resize(0);
    const char16_t* previousEnd = nullptr;
    for (std::uint32_t k = 0; k < links.size(); ++k) {
        const RangeList& range = links[k].range;
        const std::uint32_t n = spanCount(range);
        // No whole range, or an empty one: the link cuts nothing anywhere.
        if (n == 0) continue;
        // The search looks at a link's first range alone and would miss the others.
        if (n > 1) return false;
        const char16_t* s = at(base, range.starts[0]);
        const char16_t* e = at(base, range.ends[0]);
        if (e <= s) continue;
        // Touching links are accepted: 0-5 and 5-9 are in order, 0-5 and 4-9 are not. As empty
        // ranges were passed over, the ends in indexes rise strictly, which the binary search
        // needs.
        if (previousEnd != nullptr && s < previousEnd) return false;
        previousEnd = e;
        // With an incomplete index the links count as not ordered, and callers go through the
        // whole list instead.
        if (!indexes.pushBack(k)) return false;
    }
    ordered = true;
    return true;
}

// Binary search for the first link whose end lies behind p; the result is a position in indexes,
// or its size if there is none. Valid only after linksInOrder() returned true. Ends are exclusive:
// with ends 5, 12 and 20 and p at 12, the result is 2, the link ending at 20.
std::uint32_t RichTextLayout::firstOrderedLinkEndingAfter(const char16_t* p) const {
    const os::Vector<RichTextLink>& links = document_->links;
    const os::Vector<std::uint32_t>& ordered = linkOrder_->indexes;
    std::uint32_t low = 0;
    std::uint32_t high = ordered.size();
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (at(textBase_, links[ordered[mid]].range.ends[0]) > p) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

void RichTextLayout::placeItem(RichLineContext& context, const RichItem& item, const TextSize& size) {
    // Recorded before x moves on, while context.x is still the item's left edge.
    if (item.link) addPlacedRun(context, item, size);
    std::int32_t used = 0;
    if (context.pen != nullptr) {
        const Rect rect(context.x, context.y, context.right, context.bottom);
        // Without extra width both pointers are null, which makes drawJustifiedRun draw the item
        // in one call.
        used = context.extra > 0 ? drawJustifiedRun(item, *context.pen, rect, &context.extra, &context.spaces)
                                 : drawJustifiedRun(item, *context.pen, rect, nullptr, nullptr);
    }
    // The next item starts behind the text and the pixels added to its gaps; leaving out used
    // would make the items overlap.
    context.x += size.width + used;
}

// An item without a font or text keeps a zero size, so placing it does not move the following
// ones.
void RichTextLayout::drawItems(RichLineContext& context, const os::Vector<RichItem>& items) {
    for (const RichItem& item : items) {
        TextSize size;
        if (item.font != nullptr && item.begin != nullptr) {
            const char16_t* end = endOf(item.begin, item.end);
            size = item.font->measureText(item.begin, static_cast<std::int32_t>(end - item.begin), true);
        }
        placeItem(context, item, size);
    }
}

// With styles, the line is cut into items, shifted by the alignment flags, drawn, and its link
// runs are turned into rectangles. The shadow and outline colours are used in the plain path only.
void RichTextLayout::drawLine(TextPen& pen, std::int32_t x, std::int32_t y, std::int32_t right, Font& font,
                              Color textColour, Color shadowColour, Color outlineColour,
                              const char16_t* begin, const char16_t* end, std::uint32_t flags) {
    if (!hasStyles()) {
        TextLayout::drawLine(pen, x, y, right, font, textColour, shadowColour, outlineColour, begin, end,
                             flags);
        return;
    }
    if (begin == nullptr) return;
    end = endOf(begin, end);

    RichLineContext context;
    context.x = x;
    context.y = y;
    context.right = right;
    context.bottom = y + font.lineHeight();
    context.pen = &pen;

    if (flags & kTextJustify) {
        while (end > begin && isBlank(end[-1])) --end;
        if (end <= begin) return;
    }

    RichItem base;
    base.font = &font;
    base.colour = textColour;
    const os::Vector<RichItem>& items = buildItems(begin, end, base);

    constexpr std::uint32_t kPlacing = kTextJustify | kTextBottom | kTextMiddle | kTextRight | kTextCenter;
    if (flags & kPlacing) {
        TextSize size;
        // The alignment needs the full width and the tallest item before the first one is drawn,
        // so drawItems has to measure the items a second time.
        sumItemSizes(size, items);
        const std::int32_t room = right - context.x > 0 ? right - context.x : 0;
        if (flags & kTextJustify) {
            context.extra = room - size.width;
            for (const char16_t* p = begin; p < end; ++p) {
                if (isBlank(*p)) ++context.spaces;
            }
            // A line that fills half the room or less is not stretched, nor is one with fewer than
            // two blanks. In 200 px, a width of 90 leaves 110 and stays as it is; a width of 150
            // leaves 50, which four gaps share as 12, 12, 13 and 13.
            if (context.extra >= room / 2 || context.spaces < 2) context.extra = 0;
        } else if (flags & kTextCenter) {
            // For a line wider than the room the difference is negative, and the text starts left
            // of x and overhangs on both sides.
            context.x += (room - size.width) / 2;
        } else if (flags & kTextRight) {
            context.x = (right > context.x ? right : context.x) - size.width;
        }
        if (flags & kTextMiddle) {
            const std::int32_t v = context.bottom - context.y > 0 ? context.bottom - context.y : 0;
            // Measured against the base font's line height. A taller bold or heading font makes
            // the difference negative and moves the line up.
            context.y += (v - size.height) / 2;
        } else if (flags & kTextBottom) {
            context.y = (context.bottom > context.y ? context.bottom : context.y) - size.height;
        }
    }

    drawItems(context, items);
    collectLinkRects(context.runs);
}

void RichTextLayout::drawIn(TextPen& pen, const Rect& rect, Font& font, Color textColour, Color shadowColour,
                            Color outlineColour, const TextRange& text, std::uint32_t flags) {
    // Cleared once per draw and not in drawLine, because the rectangles of all the lines drawn
    // have to add up. After the draw, linkAt answers for what this call showed.
    links_.resize(0);
    TextLayout::drawIn(pen, rect, font, textColour, shadowColour, outlineColour, text, flags);
}

void RichTextLayout::measureLine(Font& font, const char16_t* begin, const char16_t* end, TextSize& size,
                                 std::int32_t /*lineIndex*/, std::int32_t /*maxWidth*/) {
    size = TextSize{};
    if (begin == nullptr) return;
    end = endOf(begin, end);
    RichItem base;
    base.font = &font;
    // A line without styles goes through the same incremental measuring as a single item, so a
    // break search that lengthens it does not start over.
    if (!hasStyles()) {
        base.begin = begin;
        base.end = end;
        size = measureItems(&base, 1, font, begin, end);
        return;
    }
    const os::Vector<RichItem>& items = buildItems(begin, end, base);
    size = measureItems(items.data(), items.size(), font, begin, end);
}

// Measures begin to end by extending what an earlier call left in run. Another font or start, or
// an end that moved back, starts the run anew.
TextSize RichTextLayout::grow(GrowingRun& run, Font& font, const char16_t* begin, const char16_t* end) {
    if (run.font != &font || run.begin != begin || run.end == nullptr || run.end > end) {
        run = GrowingRun{};
        run.font = &font;
        run.begin = begin;
        run.end = begin;
    }
    // As Font::measureText: every unit before the first zero unit, each
    // shaped within the run, but the line feeds; glyph indexes count from
    // the last line feed.  Only the old last unit's form changes when the
    // run grows by one.
    while (run.end < end) {
        const char16_t* const at = run.end++;
        // After a zero unit nothing adds width, but run.end still moves on, so a later call does
        // not take these units for new ones.
        if (run.stopped) continue;
        if (*at == 0) {
            run.stopped = true;
            continue;
        }
        if (at > begin) {
            const char16_t* previous = at - 1;
            if (*previous != u'\n') {
                // Now that a follower exists, the previous unit may take another form, so it is
                // shaped again and its advance becomes final. lastAdvance held the provisional
                // value and is set to 0 below, or the unit would count twice.
                const char16_t code = shapeChar(begin, at, previous);
                run.settled +=
                    font.glyph(code, static_cast<std::int32_t>(previous - begin) - run.segmentFrom)->advance;
            }
            run.lastAdvance = 0;
        }
        if (*at == u'\n') {
            run.segmentFrom = static_cast<std::int32_t>(at - begin) + 1;
            continue;
        }
        // Provisional: this unit is shaped as the last of the run, and the next unit added may
        // change that.
        run.lastAdvance =
            font.glyph(shapeChar(begin, at, at), static_cast<std::int32_t>(at - begin) - run.segmentFrom)
                ->advance;
    }
    if (begin >= end || *begin == 0) return {};
    // The sum is formed in 64 bits and limited to INT32_MAX, so a very long run cannot turn into a
    // negative width.
    const std::int64_t width = run.settled + run.lastAdvance;
    return {width > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(width), font.lineHeight()};
}

// Measures a line that is usually asked for again with a little more text. Finished items are
// summed in m.settled, and m.last holds the last item, which may still grow. If "ab " is settled
// at 30 px and "cd" adds 20, a call that reaches "cde" reshapes the d and adds the e, without
// touching "ab " again.
TextSize RichTextLayout::measureItems(const RichItem* items, std::uint32_t count, Font& font,
                                      const char16_t* begin, const char16_t* end) {
    LineMeasure& m = measured_;
    // Only a line that grew since the last call reuses what was measured:
    // anything else (the final measure after a break search, another line,
    // a text changed in place) starts again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The same or an earlier end also starts afresh. The second attempt always does, and then
        // settledUpTo equals begin, so no item can lie across it.
        if (attempt > 0 || m.lineBegin != begin || m.font != &font || end <= m.lineEnd) {
            m = LineMeasure{};
            m.lineBegin = begin;
            m.font = &font;
            m.settledUpTo = begin;
        }
        m.lineEnd = end;
        TextSize size = m.settled;
        bool consistent = true;
        for (std::uint32_t i = 0; i < count && consistent; ++i) {
            const RichItem& item = items[i];
            if (item.font == nullptr || item.begin == nullptr) continue;
            const char16_t* itemEnd = endOf(item.begin, item.end);
            // This item is already contained in m.settled.
            if (itemEnd <= m.settledUpTo) continue;
            // An item across the settled end: the items were cut otherwise
            // than before, so everything is measured afresh.
            if (item.begin < m.settledUpTo) {
                consistent = false;
                break;
            }
            const TextSize s = grow(m.last, *item.font, item.begin, itemEnd);
            // Another item follows, so this one's end is an edge of a span and not the moving end
            // of the line. Its size is final and goes into the settled sum, and m.last is freed
            // for the next item.
            if (i + 1 < count) {
                m.settled.width += s.width;
                m.settled.height = std::max(m.settled.height, s.height);
                m.settledUpTo = itemEnd;
                m.last = GrowingRun{};
                size = m.settled;
            } else {
                size.width += s.width;
                size.height = std::max(size.height, s.height);
            }
        }
        if (consistent) return size;
    }
    return {};
}

// Turns the link runs of one line into rectangles by link. A link broken over two lines, or cut by
// a bold part inside it, gets one entry with several rectangles.
void RichTextLayout::collectLinkRects(const os::Vector<PlacedRun>& runs) {
    if (document_ == nullptr) return;
    const os::Vector<RichTextLink>& links = document_->links;
    const bool ordered = linksInOrder();
    std::uint32_t kept = 0;
    for (const PlacedRun& run : runs) {
        const TextRange runText(run.begin, run.end);
        // The search for a run starts at the link that held the one before it; kept goes back to 0
        // with each line.
        std::uint32_t from = kept;
        std::uint32_t to = links.size();
        // Ordered links do not overlap: only the one under the run's first
        // character can hold it.
        if (ordered && !runText.isEmpty()) {
            const std::uint32_t candidate = firstOrderedLinkEndingAfter(run.begin);
            // No link ends behind the run's start, so none can contain it.
            if (candidate >= linkOrder_->indexes.size()) continue;
            from = linkOrder_->indexes[candidate];
            to = from + 1;
        }
        for (std::uint32_t k = from; k < to; ++k) {
            const RichTextLink& link = links[k];
            if (link.range.starts.isEmpty() || link.range.ends.isEmpty()) continue;
            // A range the text cannot hold is no link to look inside.
            const std::int32_t first = link.range.starts[0];
            const std::int32_t last = link.range.ends[0];
            if (first < 0 || last <= first) continue;
            const TextRange linkText(at(textBase_, first), at(textBase_, last));
            // Placed first, so that within() reads the link's first character
            // only when it lies in the run's text.
            if (!runText.isEmpty() && !(linkText.begin <= runText.begin && runText.end <= linkText.end)) {
                continue;
            }
            if (!TextRange::within(runText, linkText)) continue;

            // Runs come in text order: mostly the link of the last one.
            LinkEntry* entry = !links_.isEmpty() && links_.back().link == &link ? &links_.back() : nullptr;
            for (std::uint32_t i = 0; entry == nullptr && i < links_.size(); ++i) {
                LinkEntry& e = links_[i];
                if (e.link == &link) {
                    entry = &e;
                    break;
                }
            }
            if (entry == nullptr) {
                LinkEntry fresh;
                fresh.link = &link;
                if (links_.pushBack(fresh)) entry = &links_.back();
            }
            if (entry != nullptr) {
                // A rectangle already stored is not added again, so the list does not grow when a
                // line is drawn repeatedly at the same place without clearing links_.
                bool known = false;
                for (const Rect& r : entry->rects) {
                    if (r == run.rect) {
                        known = true;
                        break;
                    }
                }
                if (!known) entry->rects.pushBack(run.rect);
            }
            kept = k;
            break;
        }
    }
}

// Answers from the rectangles of the last draw, in the coordinates used there; before a draw there
// are none. An empty string means that no link was hit.
os::String RichTextLayout::linkAt(const Point& point) const {
    for (const LinkEntry& entry : links_) {
        for (const Rect& r : entry.rects) {
            if (r.contains(point)) return entry.link->target;
        }
    }
    return os::String();
}

// The map holds plain pointers to layouts made in getLayout, and the cache owns them.
RichLayoutCache::~RichLayoutCache() {
    Map::Iterator it(map_);
    while (RichTextLayout** layout = it.next()) delete *layout;
}

RichTextLayout* RichLayoutCache::find(const Map& map, const RichLayoutKey& key) {
    RichTextLayout* const* found = map.find(key);
    return found ? *found : nullptr;
}

// Finds or creates the layout for a text range and font. The key holds addresses, not characters,
// so another text at the same address gets the same layout. Returns null if the map cannot take a
// new entry.
RichTextLayout* RichLayoutCache::getLayout(const RichLayoutKey& key) {
    if (RichTextLayout* found = find(map_, key)) return found;
    auto* layout = new RichTextLayout();
    layout->shareLinkOrder(&linkOrder_);
    layout->setDocument(document_, textBase_, fontTable_);
    // The layout is not in the map, so the destructor would not reach it and it is deleted here.
    if (map_.insert(key, layout) == nullptr) {
        delete layout;
        return nullptr;
    }
    return layout;
}

void RichLayoutCache::draw(Canvas& canvas, const Rect& rect, Font& font, Color textColour,
                           const TextRange& text, std::uint32_t flags) {
    // Without a layout nothing is drawn.
    if (RichTextLayout* layout = getLayout({text.begin, text.end, &font})) {
        layout->draw(canvas, rect, font, textColour, text, flags);
    }
}

void RichLayoutCache::drawWithPen(TextPen& pen, const Rect& rect, Font& font, Color textColour,
                                  const TextRange& text, std::uint32_t flags) {
    if (RichTextLayout* layout = getLayout({text.begin, text.end, &font})) {
        layout->drawWithPen(pen, rect, font, textColour, text, flags);
    }
}

void RichLayoutCache::measure(const TextRange& text, Font& font, TextSize& size, std::uint32_t flags) {
    if (RichTextLayout* layout = getLayout({text.begin, text.end, &font})) {
        layout->measure(text, font, size, flags);
    } else {
        // size came in as the room on offer; leaving it would pass that off as the measured
        // result.
        size = TextSize{};
    }
}

void RichLayoutCache::setDocument(const RichTextDocument* document, const char16_t* textBase,
                                  const RichFontTable* fontTable) {
    document_ = document;
    textBase_ = textBase;
    fontTable_ = fontTable;
    // The layouts reset their own order only, so the shared one is reset here, once, before they
    // take the new document.
    linkOrder_.reset();
    Iterator it(*this);
    while (RichTextLayout* layout = it.next()) layout->setDocument(document, textBase, fontTable);
}

os::String RichLayoutCache::linkAt(const Point& point) {
    Iterator it(*this);
    // Each layout still has the rectangles of its own last draw, and the first one with a target
    // at the point wins. A link with an empty target does not stop the search.
    while (RichTextLayout* layout = it.next()) {
        os::String target = layout->linkAt(point);
        if (!target.isEmpty()) return target;
    }
    return os::String();
}

}  // namespace graphics

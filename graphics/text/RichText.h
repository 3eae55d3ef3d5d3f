// Text parsed from markup, laid out with bold runs, links and up to six
// style fonts, and a cache that keeps one such layout per text and font.
#pragma once

#include <cstdint>

#include "base/collections/HashMap.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"

namespace graphics {
class Font;
struct RangeList;
struct RichTextDocument;
struct RichTextLink;
struct TextPen;

// A piece of a line in one style.
struct RichItem {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;
    Font* font = nullptr;
    Color colour = 0xFF000000;
    std::uint8_t link = 0;  // part of a link
};

// A drawn link item and where it went, for hit testing.
struct PlacedRun {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;
    Rect rect{0, 0, 0, 0};
};

// Where the next item of a line goes and what is left to spread over the
// gaps of a justified line.
struct RichLineContext {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    TextPen* pen = nullptr;
    std::int32_t extra = 0;
    std::int32_t spaces = 0;
    os::Vector<PlacedRun> runs;
};

// The screen rectangles of one link, gathered while its lines are drawn.
struct LinkEntry {
    os::Vector<Rect> rects;
    const RichTextLink* link = nullptr;
};

// One skin font id per style span set of the document (headings[0..5]).
struct RichFontTable {
    std::int32_t fontIds[6] = {0, 0, 0, 0, 0, 0};
};

struct RichLayoutKey {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;
    Font* font = nullptr;
    friend bool operator==(const RichLayoutKey&, const RichLayoutKey&) = default;
    // ((31 + font) * 31 + begin) * 31 + end over the pointers' low 32 bits.
    std::uint32_t hash() const;
};

// Cuts the items at the spans of set and gives the parts inside a span the
// override font (the item's own when that is null) and no link flag.  One
// span index runs over all items: a span that reaches past an item's end
// ends there.
void splitItemsBySpans(const RangeList& set, Font* overrideFont, const char16_t* textBase,
                       const os::Vector<RichItem>& in, os::Vector<RichItem>& out);
// Cuts at the bold spans: the parts inside take the bold form of their font
// from the current skin and keep colour and link flag.
void splitItemsByBold(const RangeList& bold, const char16_t* textBase, const os::Vector<RichItem>& in,
                      os::Vector<RichItem>& out);
// Links of a skin that gives no link colour.
constexpr Color kDefaultLinkColour = 0xFFCC5500;  // RGB 0, 85, 204
// Cuts at the ranges of one link: the parts inside keep their font, take the
// skin's link colour (kDefaultLinkColour when it gives none) and the link flag.
void splitItemsByLinks(const RichTextLink& link, const char16_t* textBase, const os::Vector<RichItem>& in,
                       os::Vector<RichItem>& out);
// Adds each item's one-line width to size.width; size.height becomes the
// greatest height.
void sumItemSizes(TextSize& size, const os::Vector<RichItem>& items);
void addPlacedRun(RichLineContext& context, const RichItem& item, const TextSize& size);
// Draws the run in rect.  With both counters, the gaps (spaces and no-break
// spaces) are widened: each takes extra / gaps of what is left, so the
// remainder falls to the last gaps.  Returns the pixels added; the counters
// are left at what is still to spread over the line's later runs.
std::int32_t drawJustifiedRun(const RichItem& run, TextPen& pen, const Rect& rect, std::int32_t* extraWidth,
                              std::int32_t* gapCount);

// Whether a document's links cut its text in order without overlapping (as
// parsed markup gives them), and then, in document order, the indexes of
// the links that cut anything.  Worked out again when the document, its
// text or its link count changes, or after reset().
struct LinkOrder {
    bool inOrder(const RichTextDocument* document, const char16_t* textBase);
    void reset() { known = false; }

    os::Vector<std::uint32_t> indexes;
    const RichTextDocument* document = nullptr;
    const char16_t* textBase = nullptr;
    std::uint32_t linkCount = 0;
    bool known = false;
    bool ordered = false;
};

class RichTextLayout : public TextLayout {
public:
    explicit RichTextLayout(std::int32_t maxLines = 0);

    // Points the layout at a parsed document whose offsets count from
    // textBase.  The link rectangles gathered so far point into the old
    // document and are dropped; the lines are laid out again.
    void setDocument(const RichTextDocument* document, const char16_t* textBase,
                     const RichFontTable* fontTable);
    const RichTextDocument* document() const { return document_; }
    const char16_t* textBase() const { return textBase_; }
    const RichFontTable* fontTable() const { return fontTable_; }

    void drawLine(TextPen& pen, std::int32_t x, std::int32_t y, std::int32_t right, Font& font,
                  Color textColour, Color shadowColour, Color outlineColour, const char16_t* begin,
                  const char16_t* end, std::uint32_t flags) override;
    void measureLine(Font& font, const char16_t* begin, const char16_t* end, TextSize& size,
                     std::int32_t lineIndex, std::int32_t maxWidth) override;
    void findBreak(const char16_t* lineStart, const char16_t*& position) override;
    bool isBreakChar(char16_t ch) override;

    // The items of [begin, end) starting from the base style; valid until
    // the next call.
    const os::Vector<RichItem>& buildItems(const char16_t* begin, const char16_t* end, const RichItem& base);
    void drawItems(RichLineContext& context, const os::Vector<RichItem>& items);
    void placeItem(RichLineContext& context, const RichItem& item, const TextSize& size);

    // A draw starts the link rectangles afresh: they are those of the last
    // draw, so that a tap finds what is on screen now.
    void drawIn(TextPen& pen, const Rect& rect, Font& font, Color textColour, Color shadowColour,
                Color outlineColour, const TextRange& text, std::uint32_t flags) override;

    void collectLinkRects(const os::Vector<PlacedRun>& runs);
    // The target of the first link rectangle holding the point, else "".
    os::String linkAt(const Point& point) const;
    bool hasStyles() const;
    const os::Vector<LinkEntry>& links() const { return links_; }
    // How many times one link's ranges were cut into a line's items since
    // the layout was made: a line meets only the links that touch it.
    std::uint64_t linkSplitCount() const { return linkSplits_; }
    // Layouts of one document can share what is known of its link order
    // instead of each working it out and keeping it; null: the layout's own.
    // The order must outlive the layout.
    void shareLinkOrder(LinkOrder* order) { linkOrder_ = order != nullptr ? order : &ownLinkOrder_; }

private:
    // Font::measureText of [begin, end) on one line, kept while end grows a
    // unit at a time, as it does while the engine extends a line.
    struct GrowingRun {
        Font* font = nullptr;
        const char16_t* begin = nullptr;
        const char16_t* end = nullptr;
        std::int64_t settled = 0;
        std::int32_t lastAdvance = 0;
        std::int32_t segmentFrom = 0;
        bool stopped = false;
    };
    // The items of the line measured so far: those before settledUpTo are
    // summed in settled, the last one grows.
    struct LineMeasure {
        const char16_t* lineBegin = nullptr;
        const char16_t* lineEnd = nullptr;
        Font* font = nullptr;
        const char16_t* settledUpTo = nullptr;
        TextSize settled;
        GrowingRun last;
    };
    static TextSize grow(GrowingRun& run, Font& font, const char16_t* begin, const char16_t* end);
    bool linksInOrder() { return linkOrder_->inOrder(document_, textBase_); }
    // The first of the ordered links whose range ends after p.
    std::uint32_t firstOrderedLinkEndingAfter(const char16_t* p) const;
    TextSize measureItems(const RichItem* items, std::uint32_t count, Font& font, const char16_t* begin,
                          const char16_t* end);

    LineMeasure measured_;
    const RichTextDocument* document_ = nullptr;
    const char16_t* textBase_ = nullptr;
    const RichFontTable* fontTable_ = nullptr;
    os::Vector<RichItem> items_[2];
    os::Vector<LinkEntry> links_;
    LinkOrder ownLinkOrder_;
    LinkOrder* linkOrder_ = &ownLinkOrder_;
    std::uint64_t linkSplits_ = 0;
};

}  // namespace graphics

namespace os {
template <>
struct HashKey<graphics::RichLayoutKey> {
    static std::uint32_t hash(const graphics::RichLayoutKey& k) { return k.hash(); }
    static bool equal(const graphics::RichLayoutKey& a, const graphics::RichLayoutKey& b) { return a == b; }
};
}  // namespace os

namespace graphics {

// One RichTextLayout per {text begin, text end, font}; draw, drawWithPen and
// measure go to the layout of their text and font, and every layout shares
// the cache's document.  Layouts stay until the cache goes, so the cache
// grows with every distinct text it is given; a key whose address was freed
// and reused for other characters finds its old layout, which lays the new
// characters out again instead of drawing the old lines.
class RichLayoutCache : public TextLayoutBase {
public:
    using Map = os::HashMap<RichLayoutKey, RichTextLayout*>;

    RichLayoutCache() = default;
    ~RichLayoutCache() override;
    RichLayoutCache(const RichLayoutCache&) = delete;
    RichLayoutCache& operator=(const RichLayoutCache&) = delete;

    void draw(Canvas& canvas, const Rect& rect, Font& font, Color textColour, const TextRange& text,
              std::uint32_t flags) override;
    void drawWithPen(TextPen& pen, const Rect& rect, Font& font, Color textColour, const TextRange& text,
                     std::uint32_t flags) override;
    void measure(const TextRange& text, Font& font, TextSize& size, std::uint32_t flags) override;

    // The stored layout of the key, else a new one given the cache's
    // document; null only when it could not be stored.
    RichTextLayout* getLayout(const RichLayoutKey& key);
    static RichTextLayout* find(const Map& map, const RichLayoutKey& key);
    void setDocument(const RichTextDocument* document, const char16_t* textBase,
                     const RichFontTable* fontTable);
    os::String linkAt(const Point& point);

    // The cached layouts one by one, null at the end.
    class Iterator {
    public:
        explicit Iterator(RichLayoutCache& cache) : it_(cache.map_) {}
        RichTextLayout* next() {
            RichTextLayout** v = it_.next();
            return v ? *v : nullptr;
        }

    private:
        Map::Iterator it_;
    };

    std::uint32_t layoutCount() const { return map_.count(); }

private:
    Map map_;
    const RichTextDocument* document_ = nullptr;
    const char16_t* textBase_ = nullptr;
    const RichFontTable* fontTable_ = nullptr;
    // One for all the layouts: a table of many cells would otherwise keep a
    // copy of the link order in every cell's layout.
    LinkOrder linkOrder_;
};

}  // namespace graphics

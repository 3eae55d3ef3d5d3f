/*
 * Measures and paints a document as a stack of text runs and tables, and turns a tap on a link
 * into a question and then an opened address. measurePass() and paintPass() both cut the text with
 * forEachPart(), so they meet the same parts in the same order. Without tables, layout() and
 * paint() hand the whole text to the text layout in one call. A tap runs from the rich layout's
 * linkAt() through linkDestination(), which refuses the target or names it, to the question and
 * then the opener.
 */
#include "ui/richtext/RichTextView.h"

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "base/text/Encoding.h"
#include "base/text/Translate.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/RichTextDocument.h"
#include "graphics/text/TextLayout.h"
#include "platform/UrlOpener.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/richtext/TableLayout.h"

namespace ui {

namespace {

// Where a table starts and ends in the text; false for a table whose row
// ranges say nothing usable.
bool tableExtent(const graphics::RichTextTable& table, std::int32_t length, std::int32_t& start,
                 std::int32_t& end) {
    // Tested before the indexing below: with no rows, size() - 1 would not be a valid index.
    if (table.rows.starts.isEmpty() || table.rows.ends.isEmpty()) return false;
    start = table.rows.starts[0];
    end = table.rows.ends[table.rows.ends.size() - 1];
    if (start < 0 || end > length || start > end) return false;
    return true;
}

// Walks the document in order: each stretch of plain text between tables
// (never empty) to onRun, each usable table to onTable.  A table that
// starts before the previous one ended is passed over.
template <typename OnRun, typename OnTable>
void forEachPart(const graphics::RichTextDocument& document, OnRun&& onRun, OnTable&& onTable) {
    const std::int32_t length = static_cast<std::int32_t>(document.text.length());
    std::int32_t q = 0;
    for (std::uint32_t t = 0; t < document.tables.size(); ++t) {
        const graphics::RichTextTable& table = document.tables[t];
        std::int32_t start = 0;
        std::int32_t end = 0;
        // A table is dropped once q has reached its end, so the same table listed twice is handled
        // once. One that starts before q but ends after it still goes to onTable, without a run in
        // front of it.
        if (!tableExtent(table, length, start, end) || q >= end) continue;
        if (q < start) onRun(q, start);
        onTable(table);
        q = end;
    }
    if (q < length) onRun(q, length);
}

// Moves a rectangle's top down, stopping at the largest coordinate.
void moveTopDown(Rect& rect, std::int32_t by) {
    // Added in 64 bits, since the sum of two large 32-bit values would overflow before it could be
    // capped.
    rect.y0 =
        static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(rect.y0) + by, INT_MAX));
}

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// The second argument must already be lower case, as the text alone is folded. Letters outside A
// to Z compare as they are.
bool equalsLowerAscii(std::u16string_view text, std::u16string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lowerAscii(text[i]) != lower[i]) return false;
    }
    return true;
}

// A link holds no control characters, no blanks and no lone halves of a
// surrogate pair: anything else is not a link we pass on.
bool isCleanLink(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c <= 0x20 || c == 0x7F) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            // Steps over the low half just checked; otherwise the next round would take it for a
            // lone one and refuse a valid pair.
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Takes ownership of textLayout. richLayout_ is set when the view makes its own layout; with a
// layout passed in it stays null, and onClick() then finds no links.
RichTextView::RichTextView(Widget* parent, std::int32_t fontIndex, graphics::Color colour,
                           std::int32_t alignment, graphics::TextLayoutBase* textLayout)
    : Widget(parent, kFillWidth), fontIndex_(fontIndex), colour_(colour), alignment_(alignment) {
    if (textLayout) {
        textLayout_.reset(textLayout);
    } else {
        auto* rich = new graphics::RichLayoutCache;
        textLayout_.reset(rich);
        richLayout_ = rich;
    }
    std::copy(std::begin(kHeadingFonts), std::end(kHeadingFonts), fontTable_.fontIds);
}

RichTextView::~RichTextView() = default;

// The rich layout must follow every change of document, null included, or it would go on with the
// previous text. Nothing is measured here: the size stays as it was until layout() runs.
void RichTextView::setDocument(const graphics::RichTextDocument* document) {
    document_ = document;
    if (richLayout_) {
        richLayout_->setDocument(document, document ? document->text.c_str() : nullptr,
                                 document ? &fontTable_ : nullptr);
    }
    dirty_ = 1;
}

// Looked up on each call, so a changed skin counts from the next measure or paint. Null without a
// skin or without the font, which callers check before use.
graphics::Font* RichTextView::currentFont() const {
    os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->font(fontIndex_) : nullptr;
}

std::int32_t RichTextView::sizeUnit() const { return skinLogPixel(); }

bool RichTextView::hasTables() const { return document_ && !document_->tables.isEmpty(); }

// Vertical values other than 0 and 2 add no flag and so act like top. For 0x21 the low nibble
// gives centre and the next one, 2, adds kTextBottom.
std::uint32_t RichTextView::alignmentFlags(std::int32_t alignment) {
    std::uint32_t flags = horizontalDrawerFlags(alignment);
    switch ((alignment >> 4) & 0xF) {
    case 0:
        flags |= graphics::kTextMiddle;
        break;
    case 2:
        flags |= graphics::kTextBottom;
        break;
    default:
        break;
    }
    return flags;
}

graphics::TextSize RichTextView::measurePass(std::int32_t width) {
    graphics::TextSize total;
    graphics::Font* font = currentFont();
    if (!document_ || !font) return total;
    const char16_t* text = document_->text.c_str();
    const std::int32_t length = static_cast<std::int32_t>(document_->text.length());
    // Summed in 64 bits and capped at the end, so that many tall parts can't wrap to a negative
    // height.
    std::int64_t height = 0;
    forEachPart(
        *document_,
        [&](std::int32_t from, std::int32_t to) {
            graphics::TextSize size{width, 0};
            textLayout_->measure(graphics::TextRange(text + from, text + to), *font, size, 0);
            total.width = std::max(total.width, size.width);
            height += size.height;
        },
        [&](const graphics::RichTextTable& table) {
            TableLayoutContext context(*textLayout_, *font, colour_, sizeUnit());
            std::int32_t w = width;
            std::int32_t h = 0;
            context.layoutTable(text, length, table, w, h);
            total.width = std::max(total.width, w);
            height += h;
        });
    total.height = static_cast<std::int32_t>(std::min<std::int64_t>(height, INT_MAX));
    return total;
}

void RichTextView::paintPass(graphics::Canvas& canvas, const Rect& bounds) {
    graphics::Font* font = currentFont();
    if (!document_ || !font) return;
    const char16_t* text = document_->text.c_str();
    const std::int32_t length = static_cast<std::int32_t>(document_->text.length());
    Rect running = bounds;
    forEachPart(
        *document_,
        [&](std::int32_t from, std::int32_t to) {
            const graphics::TextRange range(text + from, text + to);
            textLayout_->draw(canvas, running, *font, colour_, range, 0);
            // Measured at the width it was drawn in, so the next part starts where measurePass()
            // counted this one to end.
            graphics::TextSize size{running.width(), 0};
            textLayout_->measure(range, *font, size, 0);
            moveTopDown(running, size.height);
        },
        [&](const graphics::RichTextTable& table) {
            TableLayoutContext context(*textLayout_, *font, colour_, sizeUnit());
            context.paintTable(text, length, table, running, canvas);
            if (!running.isEmpty()) moveTopDown(running, context.tableRect().height());
        });
}

void RichTextView::layout() {
    if (hasTables()) {
        const graphics::TextSize size = measurePass(width_);
        // With tables the measured width replaces the old one, even when it is smaller; without
        // them the width below can grow but not shrink.
        width_ = size.width;
        height_ = size.height;
        return;
    }
    graphics::Font* font = currentFont();
    graphics::TextSize size{width_, height_};
    if (!font) {
        size = {};
    } else if (document_) {
        textLayout_->measure(graphics::TextRange(document_->text), *font, size, 0);
    } else {
        textLayout_->measureString(plainText_, *font, size, 0);
    }
    width_ = std::max(width_, size.width);
    height_ = size.height;
}

// The alignment word reaches the drawing just for a document without tables; runs between tables
// and the plain text are drawn with flags 0.
void RichTextView::paint(graphics::Canvas& canvas) {
    if (hasTables()) {
        paintPass(canvas, bounds());
        return;
    }
    graphics::Font* font = currentFont();
    if (!font) return;
    if (document_) {
        textLayout_->draw(canvas, bounds(), *font, colour_, graphics::TextRange(document_->text),
                          alignmentFlags(alignment_));
    } else {
        textLayout_->draw(canvas, bounds(), *font, colour_, graphics::TextRange(plainText_), 0);
    }
}

os::String RichTextView::linkDestination(const os::String& target) {
    const std::u16string_view link(target.c_str(), target.length());
    if (!isCleanLink(link)) return os::String();
    const std::size_t colon = link.find(u':');
    if (colon == std::u16string_view::npos) return os::String();
    const std::u16string_view scheme = link.substr(0, colon);
    const std::u16string_view rest = link.substr(colon + 1);
    if (equalsLowerAscii(scheme, u"http") || equalsLowerAscii(scheme, u"https")) {
        if (rest.substr(0, 2) != u"//") return os::String();
        std::u16string_view authority = rest.substr(2);
        // The authority is cut out before the search for '@', as a path or query may hold one too.
        // The backslash ends it as well: "host.example\@other/" names host.example, not other.
        authority = authority.substr(0, authority.find_first_of(u"/?#\\"));
        // What comes before an '@' is a user name, not where the link goes.
        const std::size_t at = authority.rfind(u'@');
        if (at != std::u16string_view::npos) authority = authority.substr(at + 1);
        std::u16string_view host = authority;
        // A bracketed IPv6 host holds colons of its own, so it is taken up to its ']' rather than
        // to the first colon: "[::1]:8080" gives "[::1]". Any other host loses its port at the
        // colon.
        if (!host.empty() && host[0] == u'[') {
            const std::size_t close = host.find(u']');
            if (close == std::u16string_view::npos) return os::String();
            host = host.substr(0, close + 1);
        } else {
            host = host.substr(0, host.find(u':'));
        }
        if (host.empty()) return os::String();
        return os::String(host.data(), static_cast<std::uint32_t>(host.size()));
    }
    if (equalsLowerAscii(scheme, u"mailto") || equalsLowerAscii(scheme, u"tel")) {
        const std::u16string_view address = rest.substr(0, rest.find(u'?'));
        if (address.empty()) return os::String();
        return os::String(address.data(), static_cast<std::uint32_t>(address.size()));
    }
    return os::String();
}

void RichTextView::onClick(UIEvent& event) {
    event.handled = 1;
    if (!richLayout_) return;
    const os::String target = richLayout_->linkAt(event.position());
    if (target.isEmpty()) return;
    // Refused before anything is asked, so a tap on such a link shows no question.
    const os::String destination = linkDestination(target);
    if (destination.isEmpty()) return;
    const os::String question = os::String::format(os::tr(u"Open %ls?").c_str(), destination);
    // The question goes in as an argument, not as the format, so a percent sign in a link's
    // address isn't read as a conversion.
    const bool yes = linkQuestion_ ? linkQuestion_(question) : askYesNo(u"%ls", question);
    if (!yes) return;
    platform::UrlOpener& opener = opener_ ? *opener_ : platform::UrlOpener::system();
    // What opens is the whole target as the document wrote it, not the shortened name shown in the
    // question.
    opener.open(os::toUtf8String(target));
}

}  // namespace ui

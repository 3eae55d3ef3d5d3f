/*
 * Measures and draws UTF-16 text, either by wrapping it anew on each call or through an engine
 * that keeps its lines for the next one. The drawing entry points lead to drawIn, which the
 * layouts override to change colours or take another path. In the engine-backed layout, measure
 * and drawIn go through layoutText, which takes out hidden parts, sets the line limit for the call
 * and runs layoutAndDraw. That brings the engine's lines up to date before it reads their extent
 * or draws them. The engine reuses its lines while font, width and text match its key; line limit
 * and box are not in the key, so their setters clear it.
 */
#include "graphics/text/TextLayout.h"

#include <algorithm>
#include <cstring>

#include "graphics/text/Font.h"
#include "graphics/text/TextControlCodes.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/WordWrap.h"

namespace graphics {

namespace {

// A range whose end lies before its begin holds nothing.
std::int32_t lengthOf(const TextRange& text) {
    // Callers test isEmpty as well, because a range that starts with a zero unit has a length here
    // but no text.
    if (text.begin == nullptr || text.end == nullptr || text.end < text.begin) return 0;
    return static_cast<std::int32_t>(text.end - text.begin);
}

// Puts the line limit back however layoutAndDraw returns.
class LineLimitRestorer {
public:
    LineLimitRestorer(AbstractTextLayout& layout, std::int32_t limit) : layout_(layout), limit_(limit) {}
    ~LineLimitRestorer() { layout_.setMaxLines(limit_); }
    // A copy would put the limit back a second time, at a moment of its own.
    LineLimitRestorer(const LineLimitRestorer&) = delete;
    LineLimitRestorer& operator=(const LineLimitRestorer&) = delete;

private:
    AbstractTextLayout& layout_;
    std::int32_t limit_;
};

}  // namespace

// --- TextLayoutBase -----------------------------------------------------------

TextLayoutBase::~TextLayoutBase() = default;

// Goes through the virtual drawOnCanvas, so a subclass that overrides that changes this entry too.
// Shadow and outline are passed as 0.
void TextLayoutBase::draw(Canvas& canvas, const Rect& rect, Font& font, Color textColour,
                          const TextRange& text, std::uint32_t flags) {
    drawOnCanvas(canvas, rect, font, textColour, 0, 0, text, flags);
}

void TextLayoutBase::drawWithPen(TextPen& pen, const Rect& rect, Font& font, Color textColour,
                                 const TextRange& text, std::uint32_t flags) {
    drawIn(pen, rect, font, textColour, 0, 0, text, flags);
}

// size works both ways: on entry it is the box to wrap in, on return the extent of the text. Empty
// text sets it to zero, so the caller's box is not left behind as a result.
void TextLayoutBase::measure(const TextRange& text, Font& font, TextSize& size, std::uint32_t flags) {
    const std::int32_t length = lengthOf(text);
    if (text.isEmpty() || length == 0) {
        size = {};
        return;
    }
    // A single line is not wrapped, so the width passed in size plays no part here.
    if ((flags & kTextSingleLine) != 0) {
        size = font.measureText(text.begin, length, true);
        return;
    }
    Rect box(0, 0, size.width, size.height);
    // Colours are 0 because nothing is drawn; wrapText leaves the extent in box, from which the
    // size is taken.
    wrapText(TextPen::defaultPen(), font, box, text.begin, text.begin + length, flags | kTextMeasureOnly, 0,
             0, 0, (flags & kTextStrikeThrough) == 0, nullptr);
    size = {box.x1 - box.x0, box.y1 - box.y0};
}

void TextLayoutBase::drawIn(TextPen& pen, const Rect& rect, Font& font, Color textColour, Color shadowColour,
                            Color outlineColour, const TextRange& text, std::uint32_t flags) {
    const std::int32_t length = lengthOf(text);
    if (text.isEmpty() || length == 0) return;
    if ((flags & kTextSingleLine) != 0) {
        // Text is shortened only if fitText stops before its end. Without kTextSingleLine the
        // ellipsis flag is left to wrapText.
        if ((flags & kTextEllipsis) != 0 &&
            font.fitText(text.begin, rect.width(), length) < text.begin + length) {
            const os::String shortened = makeEllipsized(font, text.begin, text.begin + length, rect.width());
            drawTextWithColours(font, pen, shortened.c_str(), static_cast<std::int32_t>(shortened.length()),
                                rect, flags, textColour, shadowColour, outlineColour);
            return;
        }
        drawTextWithColours(font, pen, text.begin, length, rect, flags, textColour, shadowColour,
                            outlineColour);
        return;
    }
    // wrapText may change the box it is given, so it gets a copy and the caller's rect stays as it
    // was.
    Rect box = rect;
    wrapText(pen, font, box, text.begin, text.begin + length, flags, textColour, shadowColour, outlineColour,
             false, nullptr);
}

void TextLayoutBase::drawOnCanvas(Canvas& canvas, const Rect& rect, Font& font, Color textColour,
                                  Color shadowColour, Color outlineColour, const TextRange& text,
                                  std::uint32_t flags) {
    TextPen pen = TextPen::fromCanvas(canvas);
    drawIn(pen, rect, font, textColour, shadowColour, outlineColour, text, flags);
}

// Calls the virtual measure, so a subclass needs to override only that one to change both.
void TextLayoutBase::measureString(const os::String& text, Font& font, TextSize& size, std::uint32_t flags) {
    measure(TextRange(text), font, size, flags);
}

void TextLayoutBase::drawString(TextPen& pen, const Rect& rect, Font& font, Color textColour,
                                Color shadowColour, Color outlineColour, const os::String& text,
                                std::uint32_t flags) {
    drawIn(pen, rect, font, textColour, shadowColour, outlineColour, TextRange(text), flags);
}

// An OutlinedTextLayout ignores the outline passed here, since its drawOnCanvas uses the colour it
// was built with.
void TextLayoutBase::drawOutlined(Canvas& canvas, const Rect& rect, Font& font, Color textColour,
                                  Color outlineColour, const TextRange& text, std::uint32_t flags) {
    drawOnCanvas(canvas, rect, font, textColour, 0, outlineColour, text, flags);
}

Rect TextLayoutBase::alignRect(const Rect& rect, Font& font, const TextRange& text, std::uint32_t flags) {
    Rect out = rect;
    if ((flags & (kTextMiddle | kTextBottom)) != 0) {
        // measure reads the size as the box to wrap in, so it has to start as the rectangle's own.
        TextSize size{out.width(), out.height()};
        measure(text, font, size, flags);
        std::int32_t d = out.height() - size.height;
        if (d < 0) {
            // Only the part of a line left below the last whole line is aligned.
            // A font without a line height has no such part.
            const std::int32_t lineHeight = font.lineHeight();
            // C++ gives a negative remainder for a negative d, so a line height is added before
            // the second %. With height 50, text height 64 and line height 16, d is -14 and
            // becomes 2, which is what three whole lines leave of 50.
            d = lineHeight > 0 ? ((d % lineHeight) + lineHeight) % lineHeight : 0;
        }
        if ((flags & kTextMiddle) != 0) {
            // An odd rest puts the extra pixel at the bottom: d = 5 moves the top by 2 and the
            // bottom by 3. If both flags are set, middle wins over bottom.
            const std::int32_t half = d / 2;
            out.y0 += half;
            out.y1 -= d - half;
        } else {
            out.y0 += d;
        }
    }
    if ((flags & kTextCenter) != 0) {
        TextSize size{out.width(), out.height()};
        measure(text, font, size, flags);
        const std::int32_t width = out.width();
        if (size.width < width) {
            // The rest is rounded up on the left: width 100 and text 61 give (39 + 1) / 2 = 20
            // before the text and 19 after it. Text as wide as the rectangle leaves it unchanged.
            out.x0 += (width - size.width + 1) / 2;
            out.x1 = out.x0 + size.width;
        }
    }
    return out;
}

// --- OutlinedTextLayout ---------------------------------------------------------

void OutlinedTextLayout::drawIn(TextPen& pen, const Rect& rect, Font& font, Color textColour, Color, Color,
                                const TextRange& text, std::uint32_t flags) {
    // The colour parameters have no names, so outlineColour means the member here; naming the last
    // one the same would hide it.
    TextLayoutBase::drawIn(pen, rect, font, textColour, 0, outlineColour, text, flags);
}

void OutlinedTextLayout::drawOnCanvas(Canvas& canvas, const Rect& rect, Font& font, Color textColour, Color,
                                      Color, const TextRange& text, std::uint32_t flags) {
    TextPen pen = TextPen::fromCanvas(canvas);
    // The qualified call goes straight to the base, so a further subclass's drawIn is not reached
    // from here.
    TextLayoutBase::drawIn(pen, rect, font, textColour, 0, outlineColour, text, flags);
}

// --- AbstractTextLayout -----------------------------------------------------------

void AbstractTextLayout::measure(const TextRange& text, Font& font, TextSize& size, std::uint32_t flags) {
    const std::int32_t length = lengthOf(text);
    if (text.isEmpty() || length == 0) {
        size = {};
        return;
    }
    // The font would measure hidden parts too, so this short way is open only when nothing can be
    // hidden.
    if ((flags & kTextSingleLine) != 0 && hideMode == 0) {
        size = font.measureText(text.begin, length, true);
        return;
    }
    // The caller's flags are for drawing; the layout is measured without them.
    Rect box(0, 0, std::max(size.width, 1), std::max(size.height, 1));
    // The box is at least 1 by 1, and measuring replaces its right and bottom edges with the
    // extent.
    layoutText(TextPen::defaultPen(), box, font, 0, 0, 0, text, true, 0);
    size = {box.x1 - box.x0, box.y1 - box.y0};
}

void AbstractTextLayout::drawIn(TextPen& pen, const Rect& rect, Font& font, Color textColour,
                                Color shadowColour, Color outlineColour, const TextRange& text,
                                std::uint32_t flags) {
    // layoutText does not test for empty text itself; this check and the one in measure keep it
    // out.
    if (text.isEmpty() || lengthOf(text) == 0) return;
    // alignRect calls the virtual measure, so the engine may lay the text out before layoutText
    // does. Centring can narrow the box, and as the width is in the engine's key, that leads to a
    // second layout.
    Rect box = alignRect(rect, font, text, flags);
    layoutText(pen, box, font, textColour, shadowColour, outlineColour, text, false, flags);
}

// A hook for subclasses, called before the spans are taken out; their positions count in the
// original text.
void AbstractTextLayout::spansHidden(const os::Vector<HiddenSpan>&) {}

std::int32_t AbstractTextLayout::lineWidth(const Rect& rect) { return rect.width(); }

void AbstractTextLayout::layoutText(TextPen& pen, Rect& rect, Font& font, Color textColour,
                                    Color shadowColour, Color outlineColour, const TextRange& text,
                                    bool measureOnly, std::uint32_t flags) {
    const std::int32_t length = lengthOf(text);
    bool hide = hideMode == 1;
    // Mode 2 forces a single line and hides only if the full text is too wide: a width of 120 on a
    // line of 100 hides, exactly 100 does not.
    if (hideMode == 2) {
        flags |= kTextSingleLine;
        hide = font.measureText(text.begin, length, true).width > lineWidth(rect);
    }
    // Lives until the call ends: the engine's lines point into it.
    os::String shown;
    TextRange laidOut = text;
    if (hide) {
        // A nonzero spansFixed keeps the spans already in hiddenSpans; otherwise they are found
        // again on each call, as the text may be another one.
        if (spansFixed == 0) {
            hiddenSpans.resize(0);
            TextControlCodes::findHiddenParts(text.begin, length, hiddenSpans, 0);
        }
        spansHidden(hiddenSpans);
        // The copy is made anew on each call, so the engine's key can match only if it lands at
        // the same address. If everything is hidden, layoutAndDraw gets an empty range.
        copyWithoutSpans(text.begin, length, hiddenSpans, shown);
        laidOut = TextRange(shown);
    }
    const TextRange outerText = callText_;
    callText_ = laidOut;
    savedLineLimit_ = maxLines();
    // The restorer keeps its own copy of the limit, so a nested call that overwrites
    // savedLineLimit_ does not change what is put back here.
    LineLimitRestorer restore(*this, savedLineLimit_);
    // In TextLayout a changed limit clears the key, here and again when it is restored. With a
    // usual limit of 0, each such call therefore lays the text out afresh.
    if ((flags & kTextSingleLine) != 0 && (flags & kTextEllipsis) != 0) setMaxLines(1);
    // Restored on the way out like the limit; nothing in between throws.
    layoutAndDraw(pen, rect, font, textColour, shadowColour, outlineColour, laidOut, measureOnly, flags);
    callText_ = outerText;
}

// Spans must be sorted by start, and text must not point into out, which is emptied first. For
// "abcdefgh" with spans 1-5, 2-3 and 6-7 (ends exclusive) it copies "a", "f" and "h".
void copyWithoutSpans(const char16_t* text, std::int32_t length, const os::Vector<HiddenSpan>& spans,
                      os::String& out) {
    out = os::String();
    if (text == nullptr || length <= 0) return;
    out.reserveIfNeeded(static_cast<std::uint32_t>(length) + 1);
    // The furthest end so far: a span inside an earlier one shows nothing again.
    std::int32_t shownFrom = 0;
    for (std::uint32_t i = 0; i < spans.size(); ++i) {
        const HiddenSpan& span = spans[i];
        // Sorted spans mean that all later ones start past the text as well.
        if (span.start >= length) break;
        const std::int32_t from = std::min(shownFrom, length);
        if (span.start > from) {
            out.appendChars(text + from, static_cast<std::uint32_t>(span.start - from));
        }
        shownFrom = std::max(shownFrom, span.end);
    }
    // A span may reach beyond the text; then no tail is left to copy.
    if (shownFrom < length) {
        shownFrom = std::max(shownFrom, 0);
        out.appendChars(text + shownFrom, static_cast<std::uint32_t>(length - shownFrom));
    }
}

// --- TextLayout -----------------------------------------------------------------

TextLayout::TextLayout(std::int32_t maxLines) : engine_(new TextLayoutEngine(this, maxLines)) {}

TextLayout::TextLayout(UseEngine, TextLayoutEngine* engine)
    : engine_(engine != nullptr ? engine : new TextLayoutEngine(this, 0)) {
    // An engine built elsewhere may name another owner or none, so it is set here. From now on
    // engine_ is never null, and the other methods use it untested.
    engine_->owner = this;
}

TextLayout::~TextLayout() { delete engine_; }

void TextLayout::replaceEngine(TextLayoutEngine* engine) {
    // Without this test, installing the current engine again would delete the one about to be
    // kept.
    if (engine == engine_) return;
    delete engine_;
    // The new engine brings its own line limit and box; those of the old one are not carried over,
    // and references got from engine() are no longer valid.
    engine_ = engine != nullptr ? engine : new TextLayoutEngine(this, 0);
    engine_->owner = this;
}

void TextLayout::setMaxLines(std::int32_t n) {
    // Setting the same limit again must not throw away a good layout.
    if (n == engine_->lineLimit) return;
    engine_->clearKey();
    engine_->lineLimit = n;
}

std::int32_t TextLayout::maxLines() { return engine_->lineLimit; }

void TextLayout::setBox(const TextSize& box, std::int32_t mode) {
    TextLayoutEngine& e = *engine_;
    if (mode == e.boxMode && box.width == e.boxWidth && box.height == e.boxHeight) return;
    e.clearKey();
    e.boxWidth = box.width;
    e.boxHeight = box.height;
    e.boxMode = mode;
}

std::int32_t TextLayout::lineWidth(const Rect& rect) {
    const TextLayoutEngine& e = *engine_;
    // A box without width or height takes nothing off the line.
    if (e.boxWidth == 0 || e.boxHeight == 0) return rect.width();
    // Without bit 0x1, a box lower than the rectangle does not narrow it. For a 200 by 60
    // rectangle and a 50 by 40 box, mode 0 gives 200 and the default mode 5 gives 150.
    if ((e.boxMode & 0x1) == 0 && e.boxHeight < rect.height()) return rect.width();
    return rect.width() - e.boxWidth;
}

void TextLayout::layoutAndDraw(TextPen& pen, Rect& rect, Font& font, Color textColour, Color shadowColour,
                               Color outlineColour, const TextRange& text, bool measureOnly,
                               std::uint32_t flags) {
    // Must come first: measuring reads the result sizes and drawing the lines, and both may belong
    // to an earlier text.
    engine_->ensureLayout(rect, font, text);
    if (measureOnly) {
        rect.x1 = rect.x0 + engine_->resultWidth;
        rect.y1 = rect.y0 + engine_->resultHeight;
        return;
    }
    engine_->draw(pen, rect, textColour, shadowColour, outlineColour, flags);
}

// --- TextLayoutEngine: the key ----------------------------------------------------

TextLayoutEngine::TextLayoutEngine(TextLayout* owner, std::int32_t lineLimit)
    : owner(owner), lineLimit(lineLimit) {}

TextLayoutEngine::~TextLayoutEngine() = default;

bool TextLayoutEngine::isCached(const Rect& rect, Font& font, const TextRange& text) {
    // Only the rectangle's width is compared, so calls that differ in position or height share one
    // layout.
    if (keyFont != &font || keyWidth != rect.width()) return false;
    // The lines point into the text, so an equal text at another address is no match: the old
    // buffer may be gone.
    if (keyBegin != text.begin || keyEnd != text.end) return false;
    // The same address may hold another text by now (a freed and reused
    // buffer, or one changed in place): the characters decide.
    const std::int32_t length = lengthOf(text);
    // Equal lengths keep memcmp within both texts; for length 0 it is skipped, as the pointers may
    // be null.
    if (keyText.length() != static_cast<std::uint32_t>(length)) return false;
    return length == 0 ||
           std::memcmp(keyText.c_str(), text.begin, static_cast<std::size_t>(length) * sizeof(char16_t)) == 0;
}

void TextLayoutEngine::storeKey(const Rect& rect, Font& font, const TextRange& text) {
    keyBegin = text.begin;
    keyEnd = text.end;
    keyFont = &font;
    keyWidth = rect.width();
    const std::int32_t length = lengthOf(text);
    keyText = os::String();
    // A copy that could not be made has another length and never matches.
    if (length > 0) keyText.assign(text.begin, static_cast<std::uint32_t>(length));
}

void TextLayoutEngine::clearKey() {
    keyBegin = nullptr;
    keyEnd = nullptr;
    // A null font is enough to prevent a match, since isCached compares it with the address of a
    // real one. The lines and result sizes stay until the next layout.
    keyFont = nullptr;
    keyWidth = 0;
    keyText = os::String();
}

void TextLayoutEngine::ensureLayout(const Rect& rect, Font& font, const TextRange& text) {
    if (isCached(rect, font, text)) return;
    // layout takes no arguments: font, width and text reach it through the key, so the key has to
    // be stored first.
    storeKey(rect, font, text);
    layout();
}

}  // namespace graphics

/*
 * Layouts that take their style runs from the caller or from a pattern, and one that shows parts
 * of a composed text in coloured boxes. setRuns keeps a copy of the runs; in a measure or draw,
 * spansHidden moves a fresh copy when something is hidden, and prepareRuns then keeps that result
 * or restores the supplied runs. The composed text is rebuilt as a display text, with spans and
 * colours to match, before the highlight layout runs on it.
 */
#include "graphics/text/MarkedText.h"

#include "base/text/String.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextControlCodes.h"

namespace graphics {

MatchTextLayout::MatchTextLayout(const os::PatternMatcher& matcher, Font* highlightFont, bool oneLine)
    : SearchTextLayout(matcher, highlightFont, oneLine, -1) {}

MatchTextLayout::MatchTextLayout(Font* highlightFont, bool oneLine)
    : SearchTextLayout(highlightFont, oneLine) {}

void MatchTextLayout::setRuns(const os::Vector<StyleRun>& source) {
    runsSupplied = 1;
    suppliedRuns_.assign(source);
    styleRuns.assign(source);
    hiddenThisCall_ = false;
}

void MatchTextLayout::prepareRuns(const TextRange& text, const Rect& /*rect*/, Font& /*font*/) {
    if (!runsSupplied) {
        computeRuns(text);
        return;
    }
    // hiddenThisCall_ tells that spansHidden has just put moved runs into styleRuns; copying the
    // supplied ones here would undo that. The flag is used up at once, so the next call starts
    // from the supplied runs again.
    if (!hiddenThisCall_) styleRuns.assign(suppliedRuns_);
    hiddenThisCall_ = false;
}

void MatchTextLayout::spansHidden(const os::Vector<HiddenSpan>& spans) { adjustRunsOnHide(*this, spans); }

void adjustRunsOnHide(MatchTextLayout& layout, const os::Vector<HiddenSpan>& spans) {
    if (!layout.runsSupplied) return;
    layout.styleRuns.assign(layout.suppliedRuns_);
    adjustRunsForHiddenSpans(spans, layout.styleRuns);
    layout.hiddenThisCall_ = true;
}

PlainTextLayout::PlainTextLayout(std::int32_t lineLimit, Font* highlightFont)
    : MatchTextLayout(highlightFont, false) {
    setMaxLines(lineLimit);
}

void PlainTextLayout::prepareRuns(const TextRange& /*text*/, const Rect& /*rect*/, Font& /*font*/) {}

void PlainTextLayout::layoutAndDraw(TextPen& pen, Rect& rect, Font& font, Color textColour,
                                    Color shadowColour, Color outlineColour, const TextRange& text,
                                    bool measureOnly, std::uint32_t flags) {
    const char16_t* rest = text.begin;
    const char16_t* end = text.end;
    if (rest != nullptr && end == nullptr) end = TextRange::terminated(rest).end;
    if (rest == nullptr || end < rest) end = rest;
    const auto length = static_cast<std::uint32_t>(end - rest);

    // At most four characters join the text per part: the room is made
    // before the first append, so the buffer never moves while it grows.
    os::String display;
    display.reserveIfNeeded(length + 4 * kMaxParts);

    struct Box {
        std::uint32_t begin;
        std::uint32_t end;
        SpanColours colours;
    };
    Box boxes[kMaxParts];
    std::int32_t boxCount = 0;
    os::RefPtr<SkinServices> skin = SkinServices::current();

    while (rest != nullptr && rest < end && boxCount < kMaxParts) {
        MarkedPart part;
        findMarkedPart(rest, static_cast<std::int32_t>(end - rest), part);
        // Without an opening character of kind 1 to 6 the loop ends, and the rest is appended
        // unmarked after it.
        if (part.kind < 1 || part.kind > 6) break;
        const std::int32_t left = static_cast<std::int32_t>(end - rest) - part.start;
        const std::int32_t partLength = part.length < 0 || part.length > left ? left : part.length;
        if (part.start > 0) {
            display.appendChars(rest, static_cast<std::uint32_t>(part.start));
            display.appendChar(u' ');
        }
        Box& box = boxes[boxCount++];
        box.begin = display.length();
        display.appendChar(0xE000);
        display.appendChars(rest + part.start, static_cast<std::uint32_t>(partLength));
        display.appendChar(0xE000);
        box.end = display.length();
        // Six kinds share three pairs: kind 5 gives (5 - 1) % 3 = 1, the second pair.
        box.colours = skin ? skin->markColours((part.kind - 1) % 3) : SpanColours{};
        // rest now stands on the character that closed the part. It is shown with the text that
        // follows, or opens the next part if it is 1 to 6 itself.
        rest += part.start + partLength;
        if (rest >= end) break;
        display.appendChar(u' ');
    }
    if (rest != nullptr && rest < end) {
        display.appendChars(rest, static_cast<std::uint32_t>(end - rest));
    }

    // The spans point into the display text, which lives for this call.
    const char16_t* base = display.c_str();
    // Entry i of spanColours belongs to entry i of spans, so both are emptied and filled together.
    spans.resize(0);
    spanColours.resize(0);
    for (std::int32_t i = 0; i < boxCount; ++i) {
        if (!spans.pushBack(HighlightSpan{base + boxes[i].begin, base + boxes[i].end})) break;
        if (!spanColours.pushBack(boxes[i].colours)) break;
    }

    const TextRange shown(base, base + display.length());
    // The call is qualified because this class's own prepareRuns does nothing. Pattern matches are
    // found in the display text, so their offsets count the pads and added spaces.
    MatchTextLayout::prepareRuns(shown, rect, font);
    HighlightTextLayout::layoutAndDraw(pen, rect, font, textColour, shadowColour, outlineColour, shown,
                                       measureOnly, flags);
}

}  // namespace graphics

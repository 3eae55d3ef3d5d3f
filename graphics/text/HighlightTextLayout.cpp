#include "graphics/text/HighlightTextLayout.h"

#include <algorithm>
#include <cstdint>

#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "base/text/TextMatch.h"
#include "graphics/text/ArabicLetters.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"

namespace graphics {

namespace {

constexpr std::uint32_t kLineDrawFlags = kTextSingleLine | kTextNoClip;

std::uint16_t clampIndex(std::int64_t i) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(i, 0, 0xFFFF));
}

bool isEmptySpan(const HighlightSpan& span) {
    return span.begin == nullptr || span.begin == span.end || *span.begin == 0;
}

StyleRun fontRun(Font* font, std::int64_t start, std::int64_t end) {
    StyleRun run;
    run.value = reinterpret_cast<std::uintptr_t>(font);
    run.start = clampIndex(start);
    run.end = clampIndex(end);
    return run;
}

bool touches(const Rect& a, const Rect& b) { return a.x0 == b.x1 || a.x1 == b.x0; }

Rect cover(const Rect& a, const Rect& b) {
    return Rect(std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1));
}

// The width of [start, c] on one line, as Font::measureText gives it, for a
// c that grows one character at a time.  Measuring every prefix afresh is
// quadratic in the line's length; only the last character's shaped form
// depends on where the prefix ends, so the forms before it are summed once.
class GrowingLine {
public:
    explicit GrowingLine(Font& font) : font_(font), lineHeight_(font.lineHeight()) {}

    void start(const char16_t* start) {
        start_ = start;
        summedTo_ = start;
        summed_ = 0;
        last_ = 0;
        stopped_ = false;
    }

    TextSize measure(const char16_t* c) {
        if (*start_ == 0) return {0, 0};
        if (c < summedTo_) start(start_);
        // A zero unit ends the text being measured, as in measureText.
        if (stopped_ || *c == 0) {
            stopped_ = true;
            return {last_, lineHeight_};
        }
        while (summedTo_ < c) summed_ += advance(summedTo_++, c);
        last_ = summed_ + advance(c, c);
        return {last_, lineHeight_};
    }

private:
    // Line feeds take no room on a line of their own.
    std::int32_t advance(const char16_t* p, const char16_t* contextLast) {
        if (*p == u'\n') return 0;
        const char16_t code = shapeChar(start_, contextLast, p);
        return font_.glyph(code, static_cast<std::int32_t>(p - start_))->advance;
    }

    Font& font_;
    const std::int32_t lineHeight_;
    const char16_t* start_ = nullptr;
    const char16_t* summedTo_ = nullptr;  // forms of [start_, summedTo_) are in summed_
    std::int32_t summed_ = 0;
    std::int32_t last_ = 0;
    bool stopped_ = false;
};

}  // namespace

// --- StyledLayoutEngine ------------------------------------------------------

StyledLayoutEngine::StyledLayoutEngine(HighlightTextLayout* owner, std::int32_t lineLimit)
    : TextLayoutEngine(owner, lineLimit), highlightOwner(owner) {}

bool StyledLayoutEngine::isCached(const Rect& rect, Font& font, const TextRange& text) {
    if (!TextLayoutEngine::isCached(rect, font, text)) return false;
    // The layout's font is always its run font: what makes two layouts
    // differ is the font under it and the runs.
    if (keyDefaultFont != highlightOwner->runFont.defaultFont()) return false;
    const os::Vector<StyleRun>& runs = highlightOwner->styleRuns;
    if (keyRuns.size() != runs.size()) return false;
    for (std::uint32_t i = 0; i < runs.size(); ++i) {
        if (!(keyRuns[i] == runs[i])) return false;
    }
    return true;
}

void StyledLayoutEngine::storeKey(const Rect& rect, Font& font, const TextRange& text) {
    TextLayoutEngine::storeKey(rect, font, text);
    keyDefaultFont = highlightOwner->runFont.defaultFont();
    keyRuns.assign(highlightOwner->styleRuns);
}

// --- HighlightTextLayout -----------------------------------------------------

HighlightTextLayout::HighlightTextLayout(std::int32_t maxLines, Font* highlightFont)
    : TextLayout(UseEngine{}, new StyledLayoutEngine(this, maxLines)), highlightFont(highlightFont) {}

void HighlightTextLayout::layoutAndDraw(TextPen& pen, Rect& rect, Font& font, Color textColour,
                                        Color shadowColour, Color outlineColour, const TextRange& text,
                                        bool measureOnly, std::uint32_t flags) {
    prepareRuns(text, rect, font);
    // The run font keeps pointers into styleRuns until the next call.
    runFont.setRuns(styleRuns);
    runFont.setDefaultFont(&font);
    textBegin = text.begin;
    textEnd = text.end;
    TextLayout::layoutAndDraw(pen, rect, runFont, textColour, shadowColour, outlineColour, text, measureOnly,
                              flags);
}

void HighlightTextLayout::measureLine(Font& font, const char16_t* begin, const char16_t* end, TextSize& size,
                                      std::int32_t lineIndex, std::int32_t maxWidth) {
    if (&font == &runFont && textBegin != nullptr && begin != nullptr) {
        runFont.setIndexOffset(static_cast<std::int32_t>(begin - textBegin));
    }
    TextLayout::measureLine(font, begin, end, size, lineIndex, maxWidth);
}

void HighlightTextLayout::drawLine(TextPen& pen, std::int32_t x, std::int32_t y, std::int32_t right,
                                   Font& font, Color textColour, Color shadowColour, Color outlineColour,
                                   const char16_t* begin, const char16_t* end, std::uint32_t flags) {
    if (begin == nullptr || end == nullptr || begin >= end) return;
    if (&font == &runFont && textBegin != nullptr) {
        runFont.setIndexOffset(static_cast<std::int32_t>(begin - textBegin));
    }
    if (spans.isEmpty()) {
        TextLayout::drawLine(pen, x, y, right, font, textColour, shadowColour, outlineColour, begin, end,
                             flags);
        return;
    }

    const Rect rect(x, y, right, y + font.lineHeight());
    const bool perSpan = !spanColours.isEmpty() && spanColours.size() == spans.size();
    const os::Vector<HighlightSpan>* lineSpans = &spans;
    const os::Vector<SpanColours>* lineColours = &spanColours;

    // The ellipsized line is a string of its own; the spans that begin before
    // the cut move into it by their offsets and live as long as this call.
    os::String shortened;
    os::Vector<HighlightSpan> carried;
    os::Vector<SpanColours> carriedColours;
    const auto lineLength = static_cast<std::int32_t>(end - begin);
    if (engine().lineLimit > 0 && font.fitText(begin, right - x, lineLength) < end) {
        const std::int32_t dots = font.measureRun(u"..", 2).width;
        const char16_t* cut = font.fitText(begin, right - x - dots, lineLength);
        shortened.assign(begin, static_cast<std::uint32_t>(cut - begin));
        shortened.appendChars(u"..", 2);
        const auto length = static_cast<std::int64_t>(shortened.length());
        const char16_t* s = shortened.c_str();
        for (std::uint32_t i = 0; i < spans.size(); ++i) {
            const HighlightSpan& span = spans[i];
            if (span.begin != nullptr && span.begin >= cut) break;
            if (isEmptySpan(span)) continue;
            const std::int64_t from = std::clamp<std::int64_t>(span.begin - begin, 0, length);
            const std::int64_t to = std::clamp<std::int64_t>(span.end - begin, 0, length);
            carried.pushBack(HighlightSpan{s + from, s + to});
            if (perSpan) carriedColours.pushBack(spanColours[i]);
        }
        if (carried.isEmpty()) {
            drawTextWithColours(font, pen, s, static_cast<std::int32_t>(length), rect, flags | kLineDrawFlags,
                                textColour, shadowColour, outlineColour);
            return;
        }
        begin = s;
        end = s + length;
        lineSpans = &carried;
        lineColours = &carriedColours;
    }

    std::uint32_t first = 0;
    while (first < lineSpans->size()) {
        const HighlightSpan& span = (*lineSpans)[first];
        if (!isEmptySpan(span) && span.begin < end && span.end > begin) break;
        ++first;
    }
    if (first == lineSpans->size()) {
        TextLayout::drawLine(pen, x, y, right, font, textColour, shadowColour, outlineColour, begin, end,
                             flags);
        return;
    }

    const auto n = static_cast<std::int32_t>(end - begin);
    if (!charBoxes.resize(static_cast<std::uint32_t>(n))) return;
    layoutGlyphsInBox(font, rect, flags, begin, n, charBoxes.data());
    const std::int32_t bottom = std::max(rect.y1, y + font.measureRun(begin, n).height);

    os::Vector<StyleRun> colourRuns;
    for (std::uint32_t i = first; i < lineSpans->size(); ++i) {
        const HighlightSpan& span = (*lineSpans)[i];
        if (span.begin != nullptr && span.begin >= end) break;
        if (isEmptySpan(span)) continue;
        const SpanColours colours = perSpan ? (*lineColours)[i] : defaultSpanColours;
        const char16_t* a = std::max(span.begin, begin);
        const char16_t* b = std::min(span.end, end);
        if (b <= a) continue;  // a span inside one that came before
        const auto i0 = static_cast<std::int32_t>(a - begin);
        const auto i1 = static_cast<std::int32_t>(b - begin);

        // The span's characters take the frame colour, unless that would be
        // the text colour anyway.
        if (colours.frame != 0 && colours.frame != textColour) {
            StyleRun run;
            run.value = colours.frame;
            run.start = clampIndex(i0);
            run.end = clampIndex(i1);
            colourRuns.pushBack(run);
        }

        // One box while the characters sit side by side; reordered
        // right-to-left text breaks a span into several, and boxes that
        // touch are drawn as one.
        const CharBox& g0 = charBoxes[static_cast<std::uint32_t>(i0)];
        Rect box(g0.left, y, g0.left + g0.advance, bottom);
        Rect pending;
        bool havePending = false;
        for (std::int32_t k = i0 + 1; k < i1; ++k) {
            const CharBox& g = charBoxes[static_cast<std::uint32_t>(k)];
            if (g.left == box.x1) {
                box.x1 += g.advance;
            } else if (g.left + g.advance == box.x0) {
                box.x0 -= g.advance;
            } else {
                if (!havePending) {
                    pending = box;
                    havePending = true;
                } else if (touches(box, pending)) {
                    pending = cover(pending, box);
                } else {
                    fillHighlightBox(pen, pending, colours.fill, colours.frame);
                    pending = box;
                }
                box = Rect(g.left, y, g.left + g.advance, bottom);
            }
        }
        if (havePending && !(pending == box)) {
            if (touches(box, pending)) {
                box = cover(box, pending);
            } else {
                fillHighlightBox(pen, pending, colours.fill, colours.frame);
            }
        }
        fillHighlightBox(pen, box, colours.fill, colours.frame);
    }

    drawTextWithColours(font, pen, begin, n, rect, flags, textColour, shadowColour, outlineColour,
                        colourRuns.data(), static_cast<std::int32_t>(colourRuns.size()));
}

// --- EditTextLayout ----------------------------------------------------------

EditTextLayout::EditTextLayout(Color selectionColour) : HighlightTextLayout(0, nullptr) {
    defaultSpanColours.fill = selectionColour;
    defaultSpanColours.frame = 0;
}

void EditTextLayout::setSelection(std::int32_t a, std::int32_t b) {
    selectionStart = std::min(a, b);
    selectionEnd = std::max(a, b);
}

void EditTextLayout::prepareRuns(const TextRange& text, const Rect&, Font&) {
    styleRuns.resize(0);
    spans.resize(0);
    // A selection left over from a longer text must not point past this one.
    const std::int32_t length = text.length();
    const std::int32_t a = std::clamp(selectionStart, 0, length);
    const std::int32_t b = std::clamp(selectionEnd, 0, length);
    spans.pushBack(HighlightSpan{text.begin + a, text.begin + b});
}

void EditTextLayout::layoutAndDraw(TextPen& pen, Rect& rect, Font& font, Color textColour, Color shadowColour,
                                   Color outlineColour, const TextRange& text, bool measureOnly,
                                   std::uint32_t flags) {
    if (measureOnly && lineStarts != nullptr) {
        lineStarts->resize(0);
        lineStarts->pushBack(0);
    }
    if (text.isEmpty()) {
        rect.x1 = rect.x0;
        rect.y1 = rect.y0;
        return;
    }
    prepareRuns(text, rect, font);

    const std::int32_t width = rect.x1 - rect.x0;
    const std::int32_t height = rect.y1 - rect.y0;
    const char16_t* const end = text.end;
    const char16_t* s = text.begin;
    const char16_t* c = s;
    std::int32_t widest = 0;
    std::int32_t y = 0;
    std::int32_t lh = 0;
    auto indexOf = [&](const char16_t* p) { return static_cast<std::int32_t>(p - text.begin); };

    GrowingLine line(font);
    line.start(s);
    while (c < end) {
        const TextSize size = line.measure(c);
        lh = size.height;
        const bool lineBreak = *c == u'\r' || *c == u'\n';
        if ((!lineBreak && size.width <= width) || c == s) {
            ++c;
            if (measureOnly) widest = std::max(widest, size.width);
            continue;
        }
        if (!isBreakChar(*c) && breakSearch) findBreak(s, c);
        if (!measureOnly) {
            drawLine(pen, rect.x0, rect.y0 + y, rect.x1, font, textColour, shadowColour, outlineColour, s, c,
                     flags);
        }
        y += lh;
        if (c < end && *c == u'\r') ++c;
        if (c < end && *c == u'\n') ++c;
        if (measureOnly) {
            if (lineStarts != nullptr) lineStarts->pushBack(indexOf(c));
        } else if (y + lh > height) {
            return;
        }
        while (c < end && isBreakChar(*c)) {
            if (*c == u'\n') {
                y += lh;
                if (measureOnly) {
                    if (lineStarts != nullptr) lineStarts->pushBack(indexOf(c + 1));
                } else if (y + lh > height) {
                    return;
                }
            }
            ++c;
        }
        s = c;
        line.start(s);
    }

    if (measureOnly) {
        rect.x1 = rect.x0 + widest;
        rect.y1 = rect.y0 + y + lh;
    } else if (y + lh <= height) {
        drawLine(pen, rect.x0, rect.y0 + y, rect.x1, font, textColour, shadowColour, outlineColour, s, end,
                 flags);
    }
}

// --- SearchTextLayout --------------------------------------------------------

SearchTextLayout::SearchTextLayout(const os::PatternMatcher& matcher, Font* highlightFont, bool oneLine,
                                   std::int32_t searchLimit)
    : HighlightTextLayout(oneLine ? 1 : 0, highlightFont), matcher(matcher), searchLimit(searchLimit) {}

SearchTextLayout::SearchTextLayout(Font* highlightFont, bool oneLine)
    : HighlightTextLayout(oneLine ? 1 : 0, highlightFont),
      matcher(os::SearchPattern(), false, 64),
      searchLimit(-1) {}

void SearchTextLayout::prepareRuns(const TextRange& text, const Rect&, Font&) { computeRuns(text); }

void SearchTextLayout::computeRuns(const TextRange& text) {
    styleRuns.resize(0);
    if (!matcher.hasQuery() || searchLimit == 0 || highlightFont == nullptr) return;

    std::int32_t count = text.length();
    if (searchLimit > 0) count = std::min(count, searchLimit);
    const os::String searched(text.begin, static_cast<std::uint32_t>(std::max(count, 0)));

    const os::Vector<os::SearchPattern>& words = matcher.words();
    const bool hasWords = !words.isEmpty();
    auto replaceBy = [&](const os::TextMatch& match) {
        styleRuns.resize(0);
        styleRuns.pushBack(
            fontRun(highlightFont, match.start, static_cast<std::int64_t>(match.start) + match.length));
    };
    auto wholeQueryAnywhere = [&]() {
        return os::SearchPattern::findIn(matcher.pattern(), searched, 0, false, -1, true, nullptr);
    };

    // The whole query at a word start first: the best place to show it.
    const os::TextMatch atWord =
        os::SearchPattern::findIn(matcher.pattern(), searched, 0, true, hasWords ? 0 : -1, true, nullptr);
    if (atWord.found()) {
        replaceBy(atWord);
        return;
    }
    if (!hasWords) {
        const os::TextMatch anywhere = wholeQueryAnywhere();
        if (anywhere.found()) replaceBy(anywhere);
        return;
    }

    // Each word of the query wherever it occurs.
    const auto length = searched.length();
    for (const os::SearchPattern& word : words) {
        std::uint32_t from = 0;
        while (from < length) {
            const os::TextMatch match =
                os::SearchPattern::findIn(word, searched, from, word.startAtWord, -1, false, nullptr);
            if (!match.found()) break;
            styleRuns.pushBack(
                fontRun(highlightFont, match.start, static_cast<std::int64_t>(match.start) + match.length));
            // An empty match still moves on.
            const std::int64_t next =
                static_cast<std::int64_t>(match.start) + std::max<std::int32_t>(match.length, 1);
            if (next <= from) break;
            from = static_cast<std::uint32_t>(std::min<std::int64_t>(next, length));
        }
    }
    if (styleRuns.size() < words.size()) {
        // Not every word was found: the whole query anywhere is a better
        // mark, and the words found are kept when it is not there either.
        const os::TextMatch anywhere = wholeQueryAnywhere();
        if (anywhere.found()) {
            replaceBy(anywhere);
            return;
        }
    }
    // The run font finds runs by walking them in order of their starts.
    styleRuns.sort();
}

// --- Hidden spans ------------------------------------------------------------

void adjustRunsForHiddenSpans(const os::Vector<HiddenSpan>& hidden, os::Vector<StyleRun>& runs) {
    std::int64_t shift = 0;
    std::uint32_t cursor = 0;
    auto moveDown = [&](StyleRun& run, std::int64_t start, std::int64_t end) {
        run.start = clampIndex(start - shift);
        run.end = clampIndex(end - shift);
    };
    for (const HiddenSpan& span : hidden) {
        const std::int64_t hs = span.start;
        const std::int64_t he = span.end;
        const std::int64_t length = he - hs;
        while (cursor < runs.size()) {
            StyleRun& run = runs[cursor];
            const std::int64_t rs = run.start;
            const std::int64_t re = run.end;
            if (re <= hs) {
                moveDown(run, rs, re);
                ++cursor;
            } else if (rs >= he) {
                break;  // after this span: the next span decides
            } else if (rs < hs) {
                moveDown(run, rs, re < he ? hs : re - length);
                ++cursor;
            } else if (re <= he) {
                runs.eraseAt(cursor);  // hidden whole; the next run moved into its place
            } else {
                moveDown(run, hs, re - length);
                ++cursor;
            }
        }
        shift += length;
    }
    for (; cursor < runs.size(); ++cursor) moveDown(runs[cursor], runs[cursor].start, runs[cursor].end);
}

}  // namespace graphics

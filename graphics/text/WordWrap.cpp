#include "graphics/text/WordWrap.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"

namespace graphics {

namespace {

bool isLeadingSkip(char16_t ch) { return ch == u'\r' || ch == u'\n' || ch == u' '; }

bool isWordEnd(char16_t ch) { return ch == u'\t' || ch == u'\r' || ch == u'\n' || ch == u'-' || ch == u' '; }

bool isLineEnd(char16_t ch) { return ch == u'\n' || ch == u'\r'; }

std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

std::int64_t distance(std::int32_t a, std::int32_t b) {
    const std::int64_t d = static_cast<std::int64_t>(a) - b;
    return d < 0 ? -d : d;
}

// Whether Font::measureText's one-line width of [s, stop) exceeds limit, where
// stop is the word's end or a zero unit before it (measureText ends there).
// Only the part up to the first advance past the limit is walked, so cutting
// a long word line by line stays linear.
bool widerThan(Font& font, const char16_t* s, const char16_t* stop, std::int32_t limit) {
    if (stop <= s) return false;
    const auto count = static_cast<std::int32_t>(stop - s);
    return font.fitText(s, limit, count) < stop;
}

}  // namespace

bool wrapText(TextPen& pen, Font& font, Rect& rect, const char16_t* begin, const char16_t* end,
              std::uint32_t flags, Color textColour, Color shadowColour, Color outlineColour, bool growWidth,
              os::Vector<TextRange>* lines) {
    const bool measureOnly = (flags & kTextMeasureOnly) != 0;
    const bool widen = measureOnly && growWidth;
    std::int32_t width = rect.width();
    const std::int32_t height = rect.height();
    const std::int32_t lineHeight = font.lineHeight();
    std::int64_t y = 0;
    std::int64_t widest = 0;

    if (lines != nullptr) lines->resize(0);
    if (begin == nullptr || end == nullptr || end < begin) end = begin;
    while (begin < end && isLeadingSkip(*begin)) ++begin;

    // Every character's box, and one after the last at the end of the text.
    const auto count = static_cast<std::int32_t>(end - begin);
    os::Vector<CharBox> boxes;
    if (!boxes.resize(static_cast<std::uint32_t>(count) + 1)) return false;
    if (count > 0) layoutGlyphs(font, begin, begin, count, boxes.data());
    CharBox& after = boxes[static_cast<std::uint32_t>(count)];
    after.left = count > 0
                     ? clampToInt(static_cast<std::int64_t>(boxes[count - 1].left) + boxes[count - 1].advance)
                     : 0;
    after.right = after.left;
    auto box = [&](const char16_t* p) -> const CharBox& {
        return boxes[static_cast<std::uint32_t>(p - begin)];
    };

    auto drawLine = [&](const char16_t* s, const char16_t* e) {
        if (!measureOnly) {
            const std::int32_t top = clampToInt(static_cast<std::int64_t>(rect.y0) + y);
            const Rect lineBox(rect.x0, top, rect.x1,
                               clampToInt(static_cast<std::int64_t>(top) + lineHeight));
            drawTextWithColours(font, pen, s, static_cast<std::int32_t>(e - s), lineBox, flags, textColour,
                                shadowColour, outlineColour);
        }
        // Without memory the list keeps the lines it has.
        if (lines != nullptr) (void)lines->pushBack(TextRange(s, e));
        y += lineHeight;
    };

    const char16_t* s = begin;
    // A word cut over several lines keeps its end and its first zero unit.
    const char16_t* wordEnd = nullptr;
    const char16_t* wordStop = nullptr;
    while (s < end) {
        const char16_t* e = nullptr;
        if (wordEnd != nullptr && s < wordEnd) {
            e = wordEnd;
        } else {
            e = s + 1;
            while (e < end && !isWordEnd(*e)) ++e;
            wordStop = s;
            while (wordStop < e && *wordStop != 0) ++wordStop;
            wordEnd = e;
        }
        const char16_t* stop = std::max(s, wordStop);

        const std::int32_t wordWidth =
            widen ? font.measureText(s, static_cast<std::int32_t>(e - s), true).width : 0;
        const bool tooWide = widen ? wordWidth > width : widerThan(font, s, stop, width);
        if (tooWide && widen) {
            width = wordWidth;
            widest = width;
            y += lineHeight;
            s = e;
        } else if (tooWide) {
            // The characters from s whose right edge stays within the width.
            const std::int32_t left = box(s).left;
            const char16_t* fit = s;
            while (fit < stop && distance(box(fit).right, left) <= width) ++fit;
            if (*s == 0 || fit == s) return false;
            widest = std::max(widest, distance(box(fit - 1).right, left));
            drawLine(s, e);
            if (y >= height && !measureOnly) break;
            s = fit;  // the rest of the word starts the next line
        } else {
            if (e < end && !isLineEnd(*e)) {
                const std::int32_t left = box(s).left;
                for (const char16_t* q = e + 1;; ++q) {
                    const std::int64_t reach = static_cast<std::int64_t>(box(q).left) - left;
                    if (q == end || isLineEnd(*q)) {
                        if (reach <= width) e = q;
                        break;
                    }
                    if (reach > width) break;
                    if (isWordEnd(*q)) e = q;
                }
            }
            const std::int32_t w = font.measureText(s, static_cast<std::int32_t>(e - s), true).width;
            widest = std::max<std::int64_t>(widest, w);
            drawLine(s, e);
            if (y >= height && !measureOnly) break;
            s = e;
        }

        // Between lines: spaces, one CR, one LF unless another follows, spaces.
        while (s < end && *s == u' ') ++s;
        if (s < end && *s == u'\r') ++s;
        if (s < end && *s == u'\n' && !(s + 1 < end && s[1] == u'\n')) ++s;
        while (s < end && *s == u' ') ++s;
    }

    rect.x1 = clampToInt(static_cast<std::int64_t>(rect.x0) + widest);
    rect.y1 = clampToInt(static_cast<std::int64_t>(rect.y0) + y);
    return true;
}

// --- CachedTextLayout -----------------------------------------------------------------

void CachedTextLayout::rebuild(const os::String& string, Font& newFont, std::int32_t newWidth,
                               std::uint32_t newFlags) {
    text = string;
    width = newWidth;
    flags = newFlags;
    font = &newFont;
    ++rebuilds;
    Rect box(0, 0, newWidth, 1);
    const char16_t* chars = text.c_str();
    wrapText(TextPen::defaultPen(), newFont, box, chars, chars + text.length(), newFlags | kTextMeasureOnly,
             0, 0, 0, false, &lines);
}

void CachedTextLayout::drawString(TextPen& pen, const Rect& rect, Font& drawFont, Color textColour,
                                  Color shadowColour, Color outlineColour, const os::String& string,
                                  std::uint32_t drawFlags) {
    if (string.isEmpty()) return;
    const auto length = static_cast<std::int32_t>(string.length());
    if ((drawFlags & kTextSingleLine) != 0) {
        drawTextWithColours(drawFont, pen, string.c_str(), length, rect, drawFlags, textColour, shadowColour,
                            outlineColour);
        return;
    }
    const bool same =
        rect.width() == width && &drawFont == font && drawFlags == flags &&
        string.length() == text.length() &&
        std::memcmp(string.c_str(), text.c_str(), static_cast<std::size_t>(length) * sizeof(char16_t)) == 0;
    if (!same) rebuild(string, drawFont, rect.width(), drawFlags);

    const std::int64_t lineHeight = drawFont.lineHeight();
    const Rect clip = pen.getClip();
    for (std::uint32_t k = 0; k < lines.size(); ++k) {
        const std::int64_t top = rect.y0 + static_cast<std::int64_t>(k) * lineHeight;
        const Rect lineBox(rect.x0, clampToInt(top), rect.x1, clampToInt(top + lineHeight));
        if (!lineBox.overlapsPixels(clip)) continue;
        const TextRange& line = lines[k];
        drawTextWithColours(drawFont, pen, line.begin, line.length(), lineBox, drawFlags, textColour,
                            shadowColour, outlineColour);
    }
}

}  // namespace graphics

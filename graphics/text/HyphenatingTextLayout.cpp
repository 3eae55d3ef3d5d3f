/*
 * Wraps a text into a box, choosing each line's end from line feeds, whitespace, punctuation and
 * soft hyphens, and either draws the lines or measures their extent. The advances are summed once
 * for the whole text; each line is then scanned against those sums, its end is chosen, and the
 * next line starts behind the break. Drawing and measuring share that loop, so they break alike,
 * but only drawing stops at the bottom of the box. Each line is put out through drawHyphenLine,
 * which adds the visible hyphen.
 */
#include <algorithm>
#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/WordWrap.h"

namespace graphics {

namespace {

constexpr char16_t kSoftHyphen = 0x00AD;
constexpr std::int32_t kNone = -1;

bool isDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

}  // namespace

// Where a line that found no other break may stop. Slashes are missing here although they count as
// trailing punctuation, so a forced line runs on past them.
bool HyphenatingTextLayout::isBreakBefore(char16_t ch) {
    switch (ch) {
    case u'\t':
    case u'\r':
    case u'\n':
    case u' ':
    case u'-':
    case u'.':
    case u',':
    case u';':
    case u':':
    case u')':
    case u'&':
        return true;
    default:
        return false;
    }
}

// These end a line and stay on it: "ab/cd" in a box of 35 gives "ab/" and "cd".
bool HyphenatingTextLayout::isTrailingPunct(char16_t ch) {
    switch (ch) {
    case u'-':
    case u'.':
    case u',':
    case u';':
    case u':':
    case u')':
    case u'&':
    case u'/':
    case u'\\':
        return true;
    default:
        return false;
    }
}

bool HyphenatingTextLayout::isWhitespace(char16_t ch) {
    return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n';
}

void HyphenatingTextLayout::drawHyphenLine(TextPen& pen, std::int32_t x, std::int32_t y, std::int32_t right,
                                           Font& font, Color textColour, Color shadowColour,
                                           Color outlineColour, const char16_t* begin, const char16_t* end,
                                           std::uint32_t flags, bool hyphen) {
    // An empty range is let through, since a hyphen alone may still have to be drawn.
    if (begin == nullptr || end < begin) return;
    os::String line(begin, static_cast<std::uint32_t>(end - begin));
    if (hyphen) line.appendChar(u'-');
    if (line.length() == 0) return;
    // The box is one pixel high: every line is top-aligned from y.
    drawTextWithColours(font, pen, line.c_str(), static_cast<std::int32_t>(line.length()),
                        Rect(x, y, right, y + 1), flags & ~std::uint32_t{0xC}, textColour, shadowColour,
                        outlineColour);
}

void HyphenatingTextLayout::layoutAndDraw(TextPen& pen, Rect& rect, Font& font, Color textColour,
                                          Color shadowColour, Color outlineColour, const TextRange& text,
                                          bool measureOnly, std::uint32_t flags) {
    const char16_t* const begin = text.begin;
    if (begin == nullptr || text.end <= begin) {
        if (measureOnly) {
            rect.x1 = rect.x0;
            rect.y1 = rect.y0;
        }
        return;
    }
    const std::int32_t n = text.length();
    const std::int32_t hw = font.measureRun(u"-", 1).width;
    const std::int32_t boxWidth = std::max(rect.x1 - rect.x0, 1);
    const std::int32_t boxHeight = rect.y1 - rect.y0;
    const std::int32_t lh = font.lineHeight();

    // a[i]: the advances of characters 0..i, measured once for the whole text.
    os::Vector<std::int32_t> advances;
    if (!advances.resizeNoInit(static_cast<std::uint32_t>(n))) return;
    const std::int32_t* a = advances.data();
    font.measureWord(begin, begin + n - 1, begin, n, advances.data());

    // Returns with rect untouched, even when measuring.
    if (a[0] > boxWidth) return;

    std::int32_t widest = 0;
    std::int32_t y = 0;
    std::int32_t s = 0;
    while (s < n) {
        // What the earlier lines take up in the running sums. For a line starting behind 40 pixels
        // in a box of 45, the sums are compared with 85.
        const std::int32_t base = s > 0 ? a[s - 1] : 0;
        const std::int64_t limit = static_cast<std::int64_t>(base) + boxWidth;

        std::int32_t brk = kNone;
        std::int32_t lastSoft = kNone;
        std::int32_t previousSoft = kNone;
        std::int32_t overflow = kNone;
        std::int32_t k = s;
        for (; k < n; ++k) {
            const char16_t ch = begin[k];
            if (ch == u'\n') {
                brk = k;
                break;
            }
            // Set before the overflow test, so a space that no longer fits can still end the line:
            // "ab cd" in a box of 20 breaks after ab. Punctuation is looked at after the test and
            // has to fit itself.
            if (isWhitespace(ch)) brk = k;
            if (a[k] > limit) {
                overflow = k;
                break;
            }
            if (ch == kSoftHyphen) {
                previousSoft = lastSoft;
                lastSoft = k;
            }
            if (isTrailingPunct(ch)) {
                // 3.14 stays whole.
                const bool inNumber =
                    ch == u'.' && k > 0 && k + 1 < n && isDigit(begin[k - 1]) && isDigit(begin[k + 1]);
                if (!inNumber) brk = k;
            }
        }
        const bool reachedEnd = k >= n;

        std::int32_t softPos = kNone;
        std::int32_t forcedFrom = overflow;
        // A soft hyphen is usable only if the visible hyphen fits too. With a box of 45 and a
        // hyphen of 10, the text before it may take 35: in "abcd" with soft hyphens after b and d,
        // the one after d is too late and the one after b is taken.
        if (overflow != kNone && lastSoft != kNone) {
            // The last fitting character when a hyphen has to follow it.
            std::int32_t j = kNone;
            for (std::int32_t q = overflow - 1; q >= s; --q) {
                if (a[q] <= limit - hw) {
                    j = q;
                    break;
                }
            }
            if (j != kNone && j >= lastSoft) {
                softPos = lastSoft;
            } else {
                softPos = previousSoft;
                forcedFrom = j != kNone ? j : s;
            }
        }

        // Moves the end behind punctuation to keep it on this line; whitespace and line feeds stay
        // outside it.
        if (brk != kNone && isTrailingPunct(begin[brk])) ++brk;
        if (reachedEnd) brk = n;

        std::int32_t lineEnd;
        bool hyphen = false;
        // A space or punctuation mark wins over a soft hyphen, whichever of them comes later in
        // the line.
        if (brk != kNone) {
            lineEnd = brk;
        } else if (softPos != kNone) {
            lineEnd = softPos;
            hyphen = true;
        } else {
            // Nothing fits, so the line grows beyond the box: "abcdef-gh" at 35 overflows at d and
            // runs on to the hyphen.
            std::int32_t p = forcedFrom;
            while (p < n && !isBreakBefore(begin[p]) && begin[p] != kSoftHyphen) ++p;
            lineEnd = p;
            hyphen = p < n && (begin[p] == kSoftHyphen || begin[p] == u'-');
        }
        // A character wider than the box that also counts as a break would
        // give an empty line here for ever: such a line takes that character.
        if (lineEnd <= s && !hyphen && s < n && !isWhitespace(begin[s]) && begin[s] != kSoftHyphen) {
            lineEnd = s + 1;
        }

        if (!measureOnly) {
            drawHyphenLine(pen, rect.x0, rect.y0 + y, rect.x1, font, textColour, shadowColour, outlineColour,
                           begin + s, begin + lineEnd, flags, hyphen);
        }
        y += lh;
        // Tested after drawing, so even a box lower than one line gets its first line.
        if (!measureOnly && y + lh > boxHeight) break;
        if (lineEnd > s) {
            const std::int32_t width = font.measureWord(begin, begin + n - 1, begin + s, lineEnd - s).width;
            widest = std::max(widest, width + (hyphen ? hw : 0));
        } else if (hyphen) {
            widest = std::max(widest, hw);
        }

        s = lineEnd;
        // This hyphen was already drawn at the end of the line above and would show twice. The
        // whitespace skipped next includes line feeds, so blank lines between two lines vanish.
        if (hyphen && s < n && begin[s] == u'-') ++s;
        while (s < n && (isWhitespace(begin[s]) || begin[s] == kSoftHyphen)) ++s;
    }

    if (measureOnly) {
        rect.x1 = rect.x0 + widest;
        rect.y1 = rect.y0 + y;
    }
}

}  // namespace graphics

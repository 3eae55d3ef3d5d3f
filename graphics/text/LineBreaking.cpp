#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/text/Locale.h"
#include "graphics/text/ArabicLetters.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextLayout.h"

namespace graphics {

namespace {

constexpr char16_t kEllipsis[] = u"..";
constexpr std::int32_t kEllipsisLength = 2;

// The vowel tables of the syllable search, as the break rules were tuned on
// them.  U+043F in the first one is a consonant; the breaks of the program's
// texts depend on the tables as they are, so it stays.
constexpr char16_t kVowelsA[] = {u'e',   u'y',   u'u',   u'i',   u'o',   u'a',   0x043F, 0x0457, 0x0405,
                                 0x043F, 0x0457, 0x0405, 0x043F, 0x0457, 0x0405, 0x0457, 0x045E};
constexpr char16_t kVowelsB[] = {0x043F, 0x0457, 0x0405};

template <std::size_t N>
bool inTable(const char16_t (&table)[N], char16_t ch) {
    return std::find(table, table + N, ch) != table + N;
}

char16_t lowered(char16_t ch) { return static_cast<char16_t>(os::Locale::toLower(ch)); }

bool isLetterOrDigit(char16_t ch) { return os::Locale::isAlnum(ch); }

std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// A null end reaches the zero unit; an end before the begin holds nothing.
const char16_t* resolveEnd(const char16_t* begin, const char16_t* end) {
    if (begin == nullptr) return nullptr;
    if (end == nullptr) return TextRange::terminated(begin).end;
    return end < begin ? begin : end;
}

std::int32_t countOf(const char16_t* begin, const char16_t* end) {
    return static_cast<std::int32_t>(end - begin);
}

}  // namespace

// --- The engine -------------------------------------------------------------------

void TextLayoutEngine::layout() {
    lines.resize(0);
    resultWidth = 0;
    resultHeight = 0;
    if (owner == nullptr || keyFont == nullptr || keyBegin == nullptr) return;
    TextLayout& o = *owner;
    Font& font = *keyFont;
    const char16_t* const begin = keyBegin;
    const char16_t* const end = resolveEnd(keyBegin, keyEnd);
    // The prefix widths are kept for this run only.
    struct PrefixRun {
        explicit PrefixRun(TextLayout& layout) : layout_(layout) {
            layout_.prefix_ = {};
            layout_.prefixActive_ = true;
        }
        ~PrefixRun() {
            layout_.prefix_ = {};
            layout_.prefixActive_ = false;
        }
        TextLayout& layout_;
    } run(o);

    const std::int32_t width = keyWidth;
    const std::int32_t limit = lineLimit;
    const std::int32_t mode = boxMode;
    std::int32_t n = 0;
    std::int64_t y = 0;
    std::int64_t widest = 0;
    std::int64_t fullLines = 0;
    std::int64_t remaining = 0;
    std::int32_t lastHeight = 0;
    TextSize size;

    if ((mode & 0x2) != 0) {
        // How far the text runs past the lines beside the box, when it ends beside it.
        o.measureLine(font, begin, end, size, 0, -1);
        lastHeight = size.height;
        if (size.height > 0) {
            std::int64_t k = boxHeight / size.height;
            if (boxHeight % size.height != 0) ++k;
            remaining = size.width - k * (static_cast<std::int64_t>(width) - boxWidth);
        }
    }

    const char16_t* c = begin;
    while (c < end) {
        const char16_t* const s = c;
        if (limit > 0 && n + 1 >= limit) c = end;  // the last allowed line takes the rest
        std::int32_t indent = 0;
        if ((mode & 0x1) != 0) {
            indent = y < boxHeight ? boxWidth : 0;
        } else {
            indent = remaining <= 0 ? boxWidth : 0;
        }
        const std::int32_t room = clampToInt(static_cast<std::int64_t>(width) - indent);

        // The first character of a line is always taken.
        while (c < end) {
            if (c != s && (*c == u'\n' || *c == u'\r')) break;
            o.measureLine(font, s, c + 1, size, n, room);
            if (c != s && static_cast<std::int64_t>(size.width) + indent > width) break;
            ++c;
        }
        if (c != end && !o.isBreakChar(*c)) {
            o.findBreak(s, c);
            c = std::clamp(c, s, end);
        }

        o.measureLine(font, s, c, size, n, room);
        lastHeight = size.height;
        TextLine line;
        line.begin = s;
        line.end = c;
        line.indent = indent;
        line.y = clampToInt(y);
        // Without memory the layout keeps the lines it has.
        (void)lines.pushBack(line);
        widest = std::max(widest, static_cast<std::int64_t>(size.width) + indent);
        y += size.height;
        remaining -= size.width;
        if (indent == 0 || (c < end && *c == u'\r')) ++fullLines;

        while (c < end && o.isBreakChar(*c)) {
            o.measureLine(font, c, c + 1, size, 0, -1);
            lastHeight = size.height;
            remaining -= size.width;
            ++c;
            // CR LF CR: the second CR marks a blank line.
            if (c + 1 < end && c[1] == u'\r') {
                ++fullLines;
                ++n;
                y += size.height;
            }
        }
        // A break rule that gave back the whole line would stall the layout.
        if (c == s) ++c;
        ++n;
    }

    if ((mode & 0x2) != 0 && fullLines > 0) {
        y = std::max(y, boxHeight + fullLines * lastHeight);
    }
    resultWidth = clampToInt(widest);
    resultHeight = clampToInt(y);
}

void TextLayoutEngine::draw(TextPen& pen, const Rect& rect, Color textColour, Color shadowColour,
                            Color outlineColour, std::uint32_t flags) {
    if (owner == nullptr || keyFont == nullptr) return;
    // A font without a line height fits no line.
    const std::int32_t lineHeight = keyFont->lineHeight();
    if (lineHeight <= 0) return;
    const std::int32_t visible = rect.height() / lineHeight;
    const std::uint32_t count = lines.size();
    const char16_t* const textEnd = resolveEnd(keyBegin, keyEnd);
    for (std::uint32_t k = 0; k < count && static_cast<std::int64_t>(k) < visible; ++k) {
        const TextLine& line = lines[k];
        // The last visible line of a limited text that goes on gets the whole
        // rest, which drawLine ends in the ellipsis.
        const bool rest = lineLimit > 0 && k + 1 < count && static_cast<std::int64_t>(k) + 1 == visible;
        const char16_t* end = rest ? textEnd : line.end;
        const std::int32_t x = rect.x0 + ((boxMode & 0x4) != 0 ? line.indent : 0);
        const std::int32_t right = rect.x1 - ((boxMode & 0x8) != 0 ? line.indent : 0);
        const std::int32_t top = clampToInt(static_cast<std::int64_t>(rect.y0) + line.y);
        owner->drawLine(pen, x, top, right, *keyFont, textColour, shadowColour, outlineColour, line.begin,
                        end, flags);
    }
}

// --- TextLayout's line operations ----------------------------------------------------

void TextLayout::drawLine(TextPen& pen, std::int32_t x, std::int32_t y, std::int32_t right, Font& font,
                          Color textColour, Color shadowColour, Color outlineColour, const char16_t* begin,
                          const char16_t* end, std::uint32_t flags) {
    end = resolveEnd(begin, end);
    if (begin == nullptr) return;
    const Rect box(x, y, right, clampToInt(static_cast<std::int64_t>(y) + font.lineHeight()));
    const std::uint32_t lineFlags = flags | kTextSingleLine | kTextNoClip;
    const std::int32_t count = countOf(begin, end);
    if (engine_->lineLimit > 0 && font.fitText(begin, right - x, count) < end) {
        const os::String shortened = makeEllipsized(font, begin, end, right - x);
        drawTextWithColours(font, pen, shortened.c_str(), static_cast<std::int32_t>(shortened.length()), box,
                            lineFlags, textColour, shadowColour, outlineColour);
        return;
    }
    drawTextWithColours(font, pen, begin, count, box, lineFlags, textColour, shadowColour, outlineColour);
}

void TextLayout::measureLine(Font& font, const char16_t* begin, const char16_t* end, TextSize& size,
                             std::int32_t lineIndex, std::int32_t maxWidth) {
    end = resolveEnd(begin, end);
    const std::int32_t limit = maxLines();
    if (limit == 0 || maxWidth == -1 || lineIndex + 1 < limit) {
        size = measurePrefix(font, begin, end);
        return;
    }
    if (lineIndex >= limit) {
        size = {};  // lines beyond the limit take no room
        return;
    }
    if (begin == nullptr) {
        size = {};
        return;
    }
    const std::int32_t count = countOf(begin, end);
    if (font.fitText(begin, maxWidth, count) < end) {
        const os::String shortened = makeEllipsized(font, begin, end, maxWidth);
        size = font.measureText(shortened.c_str(), static_cast<std::int32_t>(shortened.length()), true);
        return;
    }
    size = font.measureText(begin, count, true);
}

// Font::measureText of [begin, end) on one line: the advances of every unit
// before the first zero unit but the line feeds, each shaped within the range.
// A character's form depends only on its neighbours, so when the range grows
// by one, only the old last character's form can change.
TextSize TextLayout::measurePrefix(Font& font, const char16_t* begin, const char16_t* end) {
    if (begin == nullptr || end <= begin || begin[0] == 0) return {};
    Prefix& p = prefix_;
    const bool sameStart =
        prefixActive_ && p.font == &font && p.begin == begin && p.end != nullptr && p.end <= end;
    if (!sameStart || end - p.end > 1) {
        // Anything but the next step starts again (still linear in the range).
        p = {};
        p.font = &font;
        p.begin = begin;
        p.end = begin;
    }
    while (p.end < end) extendPrefix(font);
    return {clampToInt(p.settled + p.lastAdvance), font.lineHeight()};
}

void TextLayout::extendPrefix(Font& font) {
    Prefix& p = prefix_;
    const char16_t* const at = p.end;
    ++p.end;
    if (p.stopped) return;
    if (*at == 0) {
        p.stopped = true;
        return;
    }
    if (at > p.begin) {
        // The old last character now has a next one: its form may change.
        const char16_t* previous = at - 1;
        if (*previous != u'\n') {
            const char16_t code = shapeChar(p.begin, at, previous);
            p.settled += font.glyph(code, countOf(p.begin, previous) - p.segmentFrom)->advance;
        }
        p.lastAdvance = 0;
    }
    if (*at == u'\n') {
        p.segmentFrom = countOf(p.begin, at) + 1;
        p.lastAdvance = 0;
        return;
    }
    p.lastAdvance = font.glyph(shapeChar(p.begin, at, at), countOf(p.begin, at) - p.segmentFrom)->advance;
}

bool TextLayout::isBreakChar(char16_t ch) { return ch == u'\r' || ch == u'\n' || ch == u'\t' || ch == u' '; }

void TextLayout::findBreak(const char16_t* lineStart, const char16_t*& position) {
    const char16_t* const s = lineStart;
    if (s == nullptr || position == nullptr) return;
    // The text's end decides whether a next character exists: the end of the
    // text being laid out when the position lies in it.  Called from anywhere
    // else, nothing after the position is read.
    const char16_t* textEnd = nullptr;
    const TextLayoutEngine& e = *engine_;
    if (e.keyBegin != nullptr && e.keyEnd != nullptr && position >= e.keyBegin && position < e.keyEnd) {
        textEnd = e.keyEnd;
    } else if (callText_.begin != nullptr && callText_.end != nullptr && position >= callText_.begin &&
               position < callText_.end) {
        textEnd = callText_.end;
    }
    const char16_t* const lastReadable = textEnd != nullptr ? textEnd - 1 : position;
    auto hasNext = [&](const char16_t* p) { return p < lastReadable; };
    for (const char16_t* p = position; p > s; --p) {
        const char16_t before = p[-1];
        if (isBreakChar(before) || before == u' ') {
            position = p;
            return;
        }
        const char16_t ch = lowered(*p);
        const char16_t previous = lowered(before);
        bool candidate = false;
        if (inTable(kVowelsB, ch)) {
            candidate = false;
        } else if (inTable(kVowelsA, ch)) {
            candidate = inTable(kVowelsA, previous) || inTable(kVowelsB, previous);
        } else {
            candidate = hasNext(p) && inTable(kVowelsA, lowered(p[1]));
        }
        if (!candidate) continue;
        if (!hasNext(p) || !isLetterOrDigit(*p) || !isLetterOrDigit(p[1])) continue;
        if (p - 2 < s || !isLetterOrDigit(p[-2])) continue;
        position = p;
        return;
    }
}

os::String makeEllipsized(Font& font, const char16_t* begin, const char16_t* end, std::int32_t maxWidth) {
    end = resolveEnd(begin, end);
    const std::int32_t dots = font.measureRun(kEllipsis, kEllipsisLength).width;
    os::String out;
    if (begin == nullptr) {
        out.assign(kEllipsis, kEllipsisLength);
        return out;
    }
    const std::int32_t count = countOf(begin, end);
    const char16_t* cut = font.fitText(begin, clampToInt(static_cast<std::int64_t>(maxWidth) - dots), count);
    cut = std::clamp(cut, begin, end);
    out.reserveIfNeeded(static_cast<std::uint32_t>(cut - begin) + kEllipsisLength + 1);
    if (cut > begin) out.appendChars(begin, static_cast<std::uint32_t>(cut - begin));
    out.appendChars(kEllipsis, kEllipsisLength);
    return out;
}

// --- TextBlock ----------------------------------------------------------------------

bool TextBlock::isBreakChar(char16_t ch) {
    if (ch == u'\r' || ch == u'\n' || ch == u'\t' || ch == u' ') return true;
    return separatorBeginsLine != 0 && ch == separator;
}

void TextBlock::findBreak(const char16_t* lineStart, const char16_t*& position) {
    if (lineStart == nullptr || position == nullptr) return;
    if (separatorBeginsLine != 0 && *position == separator) return;
    for (const char16_t* p = position; p > lineStart; --p) {
        const char16_t before = p[-1];
        bool passes = before == separator;
        if (!passes && separatorOnly == 0) {
            passes = (isLetterOrDigit(*p) && !isLetterOrDigit(before)) || before == u' ';
        }
        if (!passes) continue;
        // A separator that begins lines goes down with the rest.
        position = before == separator && separatorBeginsLine != 0 ? p - 1 : p;
        return;
    }
}

}  // namespace graphics

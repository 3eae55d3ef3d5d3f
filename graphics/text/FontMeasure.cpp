#include <algorithm>
#include <cstdint>

#include "graphics/text/ArabicLetters.h"
#include "graphics/text/Font.h"

namespace graphics {

namespace {

// Units before the first zero unit, at most limit (a negative limit: no limit).
std::int32_t unitsBeforeZero(const char16_t* text, std::int32_t limit) {
    std::int32_t n = 0;
    while ((limit < 0 || n < limit) && text[n] != 0) ++n;
    return n;
}

// The extent reached by a glyph's ink; a glyph without a bitmap has none.
void reachOf(const Glyph* glyph, std::int32_t& ascent, std::int32_t& descent) {
    if (glyph->plain == nullptr) return;
    ascent = std::max(ascent, -glyph->plain->top);
    descent = std::max(descent, glyph->plain->top + glyph->height);
}

}  // namespace

TextSize Font::measureWord(const char16_t* contextStart, const char16_t* contextLast,
                           const char16_t* rangeStart, std::int32_t count, std::int32_t* widths,
                           bool ascentOnly, std::int32_t* ascent, std::int32_t* descent) {
    // Callers read the out values even when nothing was measured.
    if (ascent != nullptr) *ascent = 0;
    if (descent != nullptr) *descent = 0;
    if (count <= 0 || rangeStart == nullptr || contextStart == nullptr) return {};

    // A lone hyphen sits low; starting at the x-height keeps a hyphenated line's
    // ascent from collapsing when it is measured apart from its word.
    std::int32_t up = rangeStart[0] == u'-' ? metrics()->xHeight : 0;
    std::int32_t down = 0;
    std::int32_t width = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const char16_t code = shapeChar(contextStart, contextLast, rangeStart + i);
        const Glyph* g = glyph(code, i);
        width += g->advance;
        reachOf(g, up, down);
        if (widths != nullptr) widths[i] = width;
    }
    if (ascent != nullptr) *ascent = up;
    if (descent != nullptr) *descent = down;
    return {width, ascentOnly ? up : up + down};
}

TextSize Font::measureRun(const char16_t* text, std::int32_t count) {
    if (text == nullptr) return {};
    if (count < 0) count = unitsBeforeZero(text, -1);
    std::int32_t up = 0;
    std::int32_t down = 0;
    std::int32_t width = 0;
    const char16_t* last = text + count - 1;
    for (std::int32_t i = 0; i < count; ++i) {
        const Glyph* g = glyph(shapeChar(text, last, text + i), i);
        width += g->advance;
        reachOf(g, up, down);
    }
    return {width, up + down};
}

const char16_t* Font::fitText(const char16_t* text, std::int32_t maxWidth, std::int32_t count) {
    if (text == nullptr) return text;
    if (count < 0) count = unitsBeforeZero(text, -1);
    const char16_t* last = text + count - 1;
    std::int32_t width = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        width += glyph(shapeChar(text, last, text + i), i)->advance;
        if (width > maxWidth) return text + i;
    }
    return text + count;
}

TextSize Font::measureText(const char16_t* text, std::int32_t count, bool oneLine) {
    if (text == nullptr || count == 0 || text[0] == 0) return {};
    // The walk ends at the first zero unit even inside the count.
    const std::int32_t n = unitsBeforeZero(text, count);
    const char16_t* last = text + n - 1;
    const std::int32_t lineHeight = metrics()->lineHeight;

    TextSize size{0, lineHeight};
    std::int32_t lineStart = 0;
    for (std::int32_t c = 0; c < n; ++c) {
        // A line ends before a line feed or the end; the first unit never ends one.
        if (c + 1 < n && text[c + 1] != u'\n') continue;
        // Only a line's first unit can be a line feed: the one that ended the line before.
        const std::int32_t from = text[lineStart] == u'\n' ? lineStart + 1 : lineStart;
        const TextSize line = measureWord(text, last, text + from, c + 1 - from);
        if (oneLine) {
            size.width += line.width;
        } else {
            size.width = std::max(size.width, line.width);
            size.height += lineHeight;
        }
        lineStart = c + 1;
    }
    return size;
}

bool Font::hasSize() { return descriptor()->pixelSize > 0; }

std::int32_t Font::spaceWidth() { return glyph(u' ', -1)->advance; }

}  // namespace graphics

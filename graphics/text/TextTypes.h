// The small records that measuring, drawing and the text layouts pass
// between them: sizes, the flag word, text ranges, spans and style runs.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace os {
class String;
}

namespace graphics {

// {width, height} in pixels.
struct TextSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend constexpr bool operator==(const TextSize&, const TextSize&) = default;
};

// One 32-bit flag word shared by the layouts and the line drawing.
enum TextFlag : std::uint32_t {
    kTextCenter = 0x1,
    kTextRight = 0x2,
    kTextMiddle = 0x4,
    kTextBottom = 0x8,
    kTextSingleLine = 0x20,
    kTextJustify = 0x40,
    kTextNoClip = 0x100,
    kTextMeasureOnly = 0x400,
    kTextUnderline = 0x800,
    kTextEllipsis = 0x1000,
    kTextStrikeThrough = 0x2000,
};

// UTF-16 code units [begin, end).  Empty: begin null, begin == end, or *begin == 0.
struct TextRange {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;
    constexpr TextRange() = default;
    constexpr TextRange(const char16_t* b, const char16_t* e) : begin(b), end(e) {}
    explicit TextRange(const os::String& s);            // the string's characters
    static TextRange terminated(const char16_t* text);  // up to the zero unit
    bool isEmpty() const { return begin == nullptr || begin == end || *begin == 0; }
    std::int32_t length() const { return begin ? static_cast<std::int32_t>(end - begin) : 0; }
    // a lies inside b: an empty a always does, nothing lies inside an empty b.
    static bool within(const TextRange& a, const TextRange& b);
};

// A character index range [start, end) of the text given to a layout.
struct HiddenSpan {
    std::int32_t start = 0;
    std::int32_t end = 0;
};

// Fill and frame of a highlighted span; 0 is no colour.
struct SpanColours {
    Color fill = 0;
    Color frame = 0;
};

// Per-character record of the glyph layout: ink start x, ink end x (start + metric width), advance.
struct CharBox {
    std::int32_t left = -1;
    std::int32_t right = -1;
    std::int32_t advance = -1;
};

// [start, end) with a value: a Font* in style runs, a Color in colour runs.  The value is
// pointer-sized: a Font* does not fit in 32 bits here.
struct StyleRun {
    std::uintptr_t value = 0;
    std::uint16_t start = 0xFFFF;
    std::uint16_t end = 0xFFFF;
    // By start, then end; 0 only for runs also equal in value.
    static int compare(const StyleRun& a, const StyleRun& b);
    friend bool operator==(const StyleRun& a, const StyleRun& b) {
        return a.start == b.start && a.end == b.end && a.value == b.value;
    }
};

}  // namespace graphics

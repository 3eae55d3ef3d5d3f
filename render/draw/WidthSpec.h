// Line widths of the skin: a fixed pixel count, a length in metres that
// grows and shrinks with the map, or the larger of the two.  And the choice
// between two values by the skin's display scale.
#pragma once

#include <cstdint>

namespace render {

class MapViewport;

struct WidthSpec {
    // mode: 1 the pixels, 2 the length at the view's scale, 3 the larger of
    // both; any other mode is one pixel.
    std::uint8_t pixels = 0;
    std::uint8_t length = 0;  // metres
    std::uint8_t mode = 0;

    // A length converts to at least one pixel, and a length of 0 to one.
    static std::int32_t toPixels(const MapViewport& view, const WidthSpec& width);
};

// The value for scale 1 when the skin's scale byte is 1, else the other.
constexpr std::int32_t pickForScale(std::uint8_t scale, std::int32_t atScale1, std::int32_t other) {
    return scale == 1 ? atScale1 : other;
}

}  // namespace render

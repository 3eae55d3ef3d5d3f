// What the map object drawing takes from the skin's style of an object kind
// before it draws objects of that kind: widths, colours, flags and two
// references into the style's own data.  The drawing gives the values their
// meaning; the core only builds the record and derives its edge colour.
#pragma once

#include <cstdint>

namespace app {

struct MapObjectDrawStyle {
    // Colours hold the channels in the three low bytes and the opacity in the high byte.
    MapObjectDrawStyle(std::int32_t firstValue, std::uint32_t mainColour, std::int32_t secondValue,
                       std::uint32_t secondColour, std::int32_t edgeFlag, std::uint8_t byteFlag,
                       std::int32_t thirdValue, std::uint8_t firstByte, std::uint8_t secondByte,
                       const void* styleA, const void* styleB);

    std::int32_t firstValue;
    std::uint32_t mainColour;
    // Above 0 it selects the second colour as the edge colour.
    std::int32_t secondValue;
    std::uint32_t secondColour;
    // 0: the record has no edge colour.
    std::int32_t edgeFlag;
    // Set only when edgeFlag is not 0; zero otherwise, so it never holds stray bits.
    std::uint32_t edgeColour = 0;
    std::int32_t thirdValue;
    // Into the style's data; not owned.
    const void* styleA;
    const void* styleB;
    const void* further = nullptr;
    // The drawing passes these two swapped or not by its direction.
    std::uint8_t firstByte;
    std::uint8_t secondByte;
    std::uint8_t byteFlag;
};

}  // namespace app

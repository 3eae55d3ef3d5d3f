#include "app/map/MapObjectDrawStyle.h"

namespace app {

MapObjectDrawStyle::MapObjectDrawStyle(std::int32_t firstValue, std::uint32_t mainColour,
                                       std::int32_t secondValue, std::uint32_t secondColour,
                                       std::int32_t edgeFlag, std::uint8_t byteFlag, std::int32_t thirdValue,
                                       std::uint8_t firstByte, std::uint8_t secondByte, const void* styleA,
                                       const void* styleB)
    : firstValue(firstValue),
      mainColour(mainColour),
      secondValue(secondValue),
      secondColour(secondColour),
      edgeFlag(edgeFlag),
      thirdValue(thirdValue),
      styleA(styleA),
      styleB(styleB),
      firstByte(firstByte),
      secondByte(secondByte),
      byteFlag(byteFlag) {
    if (edgeFlag == 0) return;
    // A second colour chosen by the style wins; otherwise the edge is the main colour, opaque.
    edgeColour = secondValue > 0 ? secondColour : (mainColour & 0x00FFFFFFu) | 0xFF000000u;
}

}  // namespace app

// The earth texture of the demo atlas: a cube map of the whole earth, sea
// with continents grown from a deterministic noise of the seed and a
// graticule, in the layout the globe paints from.
#pragma once

#include <cstdint>
#include <vector>

#include "mapwriter/RasterTextureWriter.h"

namespace map::demo {

inline constexpr std::int32_t kEarthTextureWidth = 1536;
inline constexpr std::int32_t kEarthTextureHeight = 1024;
// Degrees between the lines of the graticule.
inline constexpr int kGraticuleDegrees = 30;

// The texture's colours (0x00RRGGBB).
inline constexpr std::uint32_t kDeepSea = 0x123C78;
inline constexpr std::uint32_t kShallowSea = 0x2A64A8;
inline constexpr std::uint32_t kLowland = 0x4C8C3C;
inline constexpr std::uint32_t kHighland = 0x8C7A4C;
inline constexpr std::uint32_t kIce = 0xEEF2F6;
inline constexpr std::uint32_t kGraticule = 0xD8DCE4;

// The image: faces of kEarthTextureHeight / 2 texels square.
map::writer::TextureImage earthTexture(std::uint32_t seed);

// The texture map file (24 bits a pixel).
std::vector<std::uint8_t> writeEarthTexture(std::uint32_t seed);

}  // namespace map::demo

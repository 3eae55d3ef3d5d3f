// The earth texture of the demo atlas: a cube map of the whole earth, sea
// with continents grown from a deterministic noise of the seed and a
// graticule, in the layout the globe paints from.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mapwriter/RasterTextureWriter.h"

namespace demo {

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

// Where a texel of the cube map points on the earth, in degrees.
struct TexelPlace {
    double latitude = 0;
    double longitude = 0;
};
TexelPlace texelPlace(std::int32_t u, std::int32_t v, std::int32_t face);

// 3F x 2F texels of faces F x F (F a power of two); the full size is
// kEarthTextureWidth x kEarthTextureHeight.
map::writer::TextureImage earthTexture(std::uint32_t seed, std::int32_t face = kEarthTextureHeight / 2);

// The texture map file (24 bits a pixel).
std::vector<std::uint8_t> writeEarthTexture(std::uint32_t seed);

}  // namespace demo

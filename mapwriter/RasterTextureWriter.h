// Raster texture maps (".ytx"): the 208-byte "GYRx" header, then one Windows
// bitmap to the end of the file.  The bitmap is written here too, in the two
// forms the textures come in (24 bits a pixel, and 8 bits with a palette),
// together with synthetic cube-map textures to paint globes from.
#pragma once

#include <cstdint>
#include <vector>

#include "mapwriter/MapHeaderWriter.h"

namespace map::writer {

// Pixels 0x00RRGGBB, rows top first.
struct TextureImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x));
    }
};

enum class BitmapDepth { Bits24, Palette8 };

// A "BM" file with a 40-byte information header, rows bottom-up, each
// padded to 4 bytes.  The palette form lists the image's colours in order of
// first appearance (at most 256, else std::invalid_argument) in a palette
// of 256 entries.
std::vector<std::uint8_t> writeBitmap(const TextureImage& image, BitmapDepth depth);

// The header of a texture map: "GYRx", version 1, empty bounds.
MapHeader rasterTextureHeader();
// Header and image; a data size of 0 in the header becomes the file's size.
std::vector<std::uint8_t> writeRasterTextureMap(MapHeader header, const std::vector<std::uint8_t>& image);

// A cube map of faces of face x face pixels in the layout the globe reads:
// upper row south pole, north pole, longitude 180; lower row longitude 90
// west, longitude 0, longitude 90 east.  Each face has its own colour with
// a darker checker of cells of face / 4 pixels, and its upper-left cell is
// white, so that both the face and its orientation show on the globe.
// With cubeShaped false the image is one column wider than the layout (the
// broken variant no globe can be painted from).
TextureImage cubeTexture(std::int32_t face, bool cubeShaped = true);
// The colours of the faces in the order of the layout above.
inline constexpr std::uint32_t kCubeFaceColours[6] = {0x3060C0, 0xE0E0F0, 0xC04040,
                                                      0x40A040, 0x2080E0, 0xE0A020};

}  // namespace map::writer

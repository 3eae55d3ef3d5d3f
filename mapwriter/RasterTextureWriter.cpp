/*
 * Turns pixel arrays into Windows bitmaps, puts a map header in front of them, and paints
 * synthetic cube-map images to feed in. An image goes through writeBitmap to become bytes, and
 * writeRasterTextureMap joins those bytes to a header. The functions keep no state between calls,
 * and bad sizes or too many colours throw std::invalid_argument before any output is returned.
 */
#include "mapwriter/RasterTextureWriter.h"

#include <algorithm>
#include <stdexcept>

#include "mapwriter/ByteSink.h"

namespace map::writer {

namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kPaletteEntries = 256;

// Rounds up to a multiple of 4: three pixels of 3 bytes make 9, and (9 + 3) & ~3 is 12.
std::uint32_t rowBytes(std::int32_t width, std::uint32_t bytesPerPixel) {
    return (static_cast<std::uint32_t>(width) * bytesPerPixel + 3) & ~3u;
}

// Halves all three channels at once. The mask clears the bit that each channel would otherwise
// shift into the one below; without it 0x000100 would become blue 0x80 instead of black.
std::uint32_t darker(std::uint32_t rgb) { return (rgb >> 1) & 0x7F7F7F; }

}  // namespace

std::vector<std::uint8_t> writeBitmap(const TextureImage& image, BitmapDepth depth) {
    // Negative sizes are ruled out first, because the casts to std::size_t would make them huge.
    if (image.width < 0 || image.height < 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        throw std::invalid_argument("the pixels do not fill the image");
    std::vector<std::uint32_t> palette;
    if (depth == BitmapDepth::Palette8) {
        // The position of a colour in this list is its pixel index, so the order of first use
        // decides the indices written later.
        for (std::uint32_t p : image.pixels) {
            if (std::find(palette.begin(), palette.end(), p) == palette.end()) palette.push_back(p);
        }
        if (palette.size() > kPaletteEntries) throw std::invalid_argument("more than 256 colours");
    }
    const std::uint32_t bytesPerPixel = depth == BitmapDepth::Palette8 ? 1 : 3;
    const std::uint32_t stride = rowBytes(image.width, bytesPerPixel);
    // The palette has its full 1024 bytes however few colours are used, so the pixels of this form
    // start at 14 + 40 + 1024 = 1078.
    const std::uint32_t paletteBytes = depth == BitmapDepth::Palette8 ? kPaletteEntries * 4 : 0;
    const std::uint32_t pixelOffset = kFileHeaderBytes + kInfoHeaderBytes + paletteBytes;
    const std::uint32_t imageBytes = stride * static_cast<std::uint32_t>(image.height);

    ByteSink out;
    out.ascii("BM");
    out.u32(pixelOffset + imageBytes);
    out.u16(0);
    out.u16(0);
    out.u32(pixelOffset);
    out.u32(kInfoHeaderBytes);
    out.i32(image.width);
    out.i32(image.height);  // positive: bottom-up rows
    out.u16(1);
    out.u16(bytesPerPixel * 8);
    out.u32(0);  // no compression
    out.u32(imageBytes);
    // Resolution across and down in pixels per metre, about 96 to the inch.
    out.i32(3780);
    out.i32(3780);
    out.u32(depth == BitmapDepth::Palette8 ? kPaletteEntries : 0);
    out.u32(0);
    if (depth == BitmapDepth::Palette8) {
        for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
            // Entries past the last used colour are filled with black.
            const std::uint32_t rgb = i < palette.size() ? palette[i] : 0;
            out.u8(rgb);        // blue
            out.u8(rgb >> 8);   // green
            out.u8(rgb >> 16);  // red
            out.u8(0);
        }
    }
    for (std::int32_t y = image.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (std::int32_t x = 0; x < image.width; ++x) {
            const std::uint32_t rgb = image.at(x, y);
            if (depth == BitmapDepth::Palette8) {
                // The search cannot fail, as the palette was built from these same pixels, and its
                // 256-colour limit keeps the index within a byte.
                out.u8(static_cast<std::uint32_t>(std::find(palette.begin(), palette.end(), rgb) -
                                                  palette.begin()));
            } else {
                out.u8(rgb);
                out.u8(rgb >> 8);
                out.u8(rgb >> 16);
            }
        }
        // The padding is measured from what the row really wrote, which works for both depths and
        // adds nothing when the row already fills the stride.
        out.zeros(stride - (out.size() - start));
    }
    return out.data();
}

MapHeader rasterTextureHeader() {
    MapHeader h;
    h.magic = "GYRx";
    h.version = 1;
    return h;
}

std::vector<std::uint8_t> writeRasterTextureMap(MapHeader header, const std::vector<std::uint8_t>& image) {
    // The header is a copy, so filling in the size leaves the caller's unchanged. A nonzero size
    // is kept even if it does not match.
    if (header.dataSize == 0) header.dataSize = static_cast<std::uint32_t>(kMapHeaderBytes + image.size());
    std::vector<std::uint8_t> file = writeMapHeader(header);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

TextureImage cubeTexture(std::int32_t face, bool cubeShaped) {
    if (face < 1) throw std::invalid_argument("a face has at least one pixel");
    TextureImage image;
    image.width = 3 * face + (cubeShaped ? 0 : 1);
    image.height = 2 * face;
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    // Faces under 4 pixels would give a cell of 0 and a division by zero below.
    const std::int32_t cell = std::max(1, face / 4);
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            // The extra column of the wider variant has x / face equal to 3; it is counted to the
            // last face so that the colour index stays below 6.
            const std::int32_t column = std::min(x / face, 2);
            const std::int32_t fx = x - column * face;
            const std::int32_t fy = y % face;
            const std::uint32_t colour = kCubeFaceColours[(y / face) * 3 + column];
            std::uint32_t pixel = ((fx / cell + fy / cell) % 2 == 0) ? colour : darker(colour);
            // The mark goes over the checker, so it has to come after it.
            if (fx < cell && fy < cell) pixel = 0xFFFFFF;
            image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                         static_cast<std::size_t>(x)] = pixel;
        }
    }
    return image;
}

}  // namespace map::writer

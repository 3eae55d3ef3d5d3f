// Whole-surface effects and pixel queries: grey and half-brightness variants
// for the image cache, the count and search of one colour for the atlas code,
// and the application of the level map that the shadow and shade drawing
// gathered.  All of them take every row and column of the surface and ignore
// the clip.
//
// A palette surface holds one byte a pixel under its format code, so none of
// these reads or writes it: the effects leave it alone and the queries find
// nothing.
#include <algorithm>
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// True when the pixels may be read as the format's 2 or 4 bytes a pixel.
bool readable(const Surface& s) {
    return s.pixels != nullptr && s.palette == nullptr &&
           (s.format == Argb32 || s.format == Rgb565 || s.format == Rgb555);
}

// f(pixel pointer) for every pixel of the rows from fromRow on, row by row,
// each left to right; stops early when f returns true, and tells whether it
// did.
template <class T, class S, class F>
bool forEachPixel(S& s, std::int32_t fromRow, F&& f) {
    for (std::int32_t y = fromRow; y < s.height; ++y) {
        T* row = reinterpret_cast<T*>(s.row(y));
        for (std::int32_t x = 0; x < s.width; ++x)
            if (f(row + x)) return true;
    }
    return false;
}

std::uint32_t grey32(std::uint32_t p) {
    const std::uint32_t m = (color::red(p) + color::green(p) + color::blue(p)) / 3;
    return (p & 0xFF000000u) | (m * 0x010101u);
}

// The 6-bit green field counts half as much per step as the 5-bit ones, so
// the mean is taken in sixths of a 5-bit step; the grey is written back with
// green at twice the 5-bit level, which widens to the same 8-bit value as red
// and blue.
std::uint16_t grey565(std::uint32_t p) {
    const std::uint32_t m = (2 * ((p >> 11) & 31) + ((p >> 5) & 63) + 2 * (p & 31)) / 6;
    return static_cast<std::uint16_t>((m << 11) | (m << 6) | m);
}

std::uint16_t grey555(std::uint32_t p) {
    const std::uint32_t m = (((p >> 10) & 31) + ((p >> 5) & 31) + (p & 31)) / 3;
    return static_cast<std::uint16_t>((p & 0x8000u) | (m * 0x421u));
}

}  // namespace

void Painter::toGreyscale() {
    if (!isValid() || !readable(*target)) return;
    Surface& s = *target;
    switch (s.format) {
    case Argb32:
        forEachPixel<std::uint32_t>(s, 0, [](std::uint32_t* d) {
            *d = grey32(*d);
            return false;
        });
        break;
    case Rgb565:
        forEachPixel<std::uint16_t>(s, 0, [](std::uint16_t* d) {
            *d = grey565(*d);
            return false;
        });
        break;
    default:
        forEachPixel<std::uint16_t>(s, 0, [](std::uint16_t* d) {
            *d = grey555(*d);
            return false;
        });
        break;
    }
}

void Painter::darkenAll() {
    if (!isValid() || !readable(*target)) return;
    Surface& s = *target;
    switch (s.format) {
    case Argb32:
        forEachPixel<std::uint32_t>(s, 0, [](std::uint32_t* d) {
            *d = ((*d >> 1) & 0x007F7F7Fu) | (*d & 0xFF000000u);
            return false;
        });
        break;
    case Rgb565:
        forEachPixel<std::uint16_t>(s, 0, [](std::uint16_t* d) {
            *d = static_cast<std::uint16_t>((*d >> 1) & 0x7BEFu);
            return false;
        });
        break;
    default:
        forEachPixel<std::uint16_t>(s, 0, [](std::uint16_t* d) {
            *d = static_cast<std::uint16_t>(((*d >> 1) & 0x3DEFu) | (*d & 0x8000u));
            return false;
        });
        break;
    }
}

std::uint32_t Painter::countColor(Color c, std::int32_t fromRow) const {
    const Surface& s = *target;
    if (!readable(s)) return 0;
    fromRow = std::max(fromRow, 0);
    if (fromRow >= s.height) return 0;
    const std::uint32_t value = s.nativeColor(c);
    std::uint32_t count = 0;
    if (s.format == Argb32) {
        forEachPixel<const std::uint32_t>(s, fromRow, [&](const std::uint32_t* d) {
            count += *d == value;
            return false;
        });
    } else {
        forEachPixel<const std::uint16_t>(s, fromRow, [&](const std::uint16_t* d) {
            count += *d == value;
            return false;
        });
    }
    return count;
}

bool Painter::hasColor(Color c, std::int32_t fromRow) const {
    const Surface& s = *target;
    if (!readable(s)) return false;
    fromRow = std::max(fromRow, 0);
    if (fromRow >= s.height) return false;
    const std::uint32_t value = s.nativeColor(c);
    if (s.format == Argb32)
        return forEachPixel<const std::uint32_t>(s, fromRow,
                                                 [&](const std::uint32_t* d) { return *d == value; });
    return forEachPixel<const std::uint16_t>(s, fromRow, [&](const std::uint16_t* d) { return *d == value; });
}

namespace {

// Level L scales every channel by (255 - 8 L) / 256: darkenPixel with alpha
// 16 L, which never reaches the halving form of alpha 255.
template <class T, class Darken>
void applyLevels(Surface& s, const std::uint8_t* map, std::int32_t pitch, std::int32_t rows,
                 std::int32_t columns, Darken darken) {
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::uint8_t* levels = map + static_cast<std::size_t>(y) * pitch;
        T* row = reinterpret_cast<T*>(s.row(y));
        for (std::int32_t x = 0; x < columns; x += 2) {
            const std::uint32_t b = levels[x / 2];
            if (b == 0) continue;
            if (b >> 4) darken(row + x, (b >> 4) * 16);
            if ((b & 15) && x + 1 < columns) darken(row + x + 1, (b & 15) * 16);
        }
    }
}

}  // namespace

void Painter::applyLevelMap() {
    if (!levelMapDirty || !readable(*target) || levelMapPitch <= 0) return;
    // A map sized for another surface is applied only where the two overlap.
    const std::int32_t rows = static_cast<std::int32_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(target->height, 0)),
                                levelMap.size() / static_cast<std::uint32_t>(levelMapPitch)));
    const std::int32_t columns = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::max(target->width, 0), static_cast<std::int64_t>(levelMapPitch) * 2));
    Surface& s = *target;
    switch (s.format) {
    case Argb32:
        applyLevels<std::uint32_t>(s, levelMap.data(), levelMapPitch, rows, columns, pixel::darkenPixel32);
        break;
    case Rgb565:
        applyLevels<std::uint16_t>(s, levelMap.data(), levelMapPitch, rows, columns, pixel::darkenPixel565);
        break;
    default:
        applyLevels<std::uint16_t>(s, levelMap.data(), levelMapPitch, rows, columns, pixel::darkenPixel555);
        break;
    }
}

}  // namespace graphics

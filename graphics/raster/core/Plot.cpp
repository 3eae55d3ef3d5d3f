// The rasterizer flush by drawing mode, and the painter's 4-bit level map.
#include "graphics/raster/core/Plot.h"

#include <cstring>

namespace graphics {

namespace {

template <class Px>
CoverageCallback coverageCallbackOf(std::int32_t mode) {
    switch (mode) {
    case DrawModeNormal:
    case DrawModeOnce:
    case DrawModeUnmask:
        return &coverPixel<Px>;
    case DrawModeUnderMask:
        return &coverPixelUnderMask<Px>;
    case DrawModeMask:
        return &coverPixelSetMask<Px>;
    default:
        return nullptr;
    }
}

template <class Px>
RunForm fullRunOf(std::int32_t mode) {
    switch (mode) {
    case DrawModeNormal:
    case DrawModeOnce:
        return &runStore<Px>;
    case DrawModeUnmask:
        return &runUnmask<Px>;
    case DrawModeUnderMask:
        return &runUnderMask<Px>;
    case DrawModeMask:
        return &runSetMask<Px>;
    default:
        return nullptr;
    }
}

}  // namespace

CoverageCallback coverageCallbackFor(std::int32_t format, std::int32_t mode) {
    CoverageCallback result = nullptr;
    withPixelType(format, [&](auto px) { result = coverageCallbackOf<decltype(px)>(mode); });
    return result;
}

RunForm fullRunFor(std::int32_t format, std::int32_t mode) {
    RunForm result = nullptr;
    withPixelType(format, [&](auto px) { result = fullRunOf<decltype(px)>(mode); });
    return result;
}

// --- Level map --------------------------------------------------------------
// Two pixels a byte: an even x in the high nibble, an odd x in the low one.
// Callers pass pixels inside the clip; an index past the map is still
// ignored, so a map that could not be grown is never written beyond.

void Painter::resizeLevelMap() {
    const std::int64_t w = target->width > 0 ? target->width : 0;
    const std::int64_t h = target->height > 0 ? target->height : 0;
    levelMapPitch = static_cast<std::int32_t>((w + 1) / 2);
    const std::uint64_t bytes = static_cast<std::uint64_t>(levelMapPitch) * h;
    if (bytes == levelMap.size() && !levelMapDirty) return;
    if (bytes > UINT32_MAX || !levelMap.resize(static_cast<std::uint32_t>(bytes))) {
        levelMap.resize(0);
        levelMapDirty = 0;
        return;
    }
    if (!levelMap.isEmpty()) std::memset(levelMap.data(), 0, levelMap.size());
    levelMapDirty = 0;
}

namespace {

// The byte of pixel (x, y), or null when it lies outside the map.
std::uint8_t* levelByte(os::Vector<std::uint8_t>& map, std::int32_t pitch, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || pitch <= 0 || x / 2 >= pitch) return nullptr;
    const std::uint64_t i =
        static_cast<std::uint64_t>(y) * static_cast<std::uint32_t>(pitch) + static_cast<std::uint32_t>(x / 2);
    if (i >= map.size()) return nullptr;
    return map.data() + i;
}

}  // namespace

void Painter::raiseLevel(std::int32_t x, std::int32_t y, std::uint8_t level) {
    std::uint8_t* b = levelByte(levelMap, levelMapPitch, x, y);
    if (!b) return;
    const std::uint32_t raised = level >> 4;
    if (x & 1) {
        if ((*b & 0x0F) < raised) *b = static_cast<std::uint8_t>((*b & 0xF0) | raised);
    } else {
        if ((*b >> 4) < raised) *b = static_cast<std::uint8_t>((*b & 0x0F) | (raised << 4));
    }
}

void Painter::fillLevelSpan(std::int32_t x0, std::int32_t x1, std::int32_t y) {
    if (y < 0 || levelMapPitch <= 0) return;
    if (x0 < 0) x0 = 0;
    const std::int32_t rowPixels = levelMapPitch * 2;
    if (x1 > rowPixels) x1 = rowPixels;
    if (x0 >= x1) return;
    const std::uint64_t rowStart = static_cast<std::uint64_t>(y) * static_cast<std::uint32_t>(levelMapPitch);
    if (rowStart + static_cast<std::uint32_t>(levelMapPitch) > levelMap.size()) return;
    std::uint8_t* row = levelMap.data() + rowStart;
    if (x0 & 1) {  // a leading odd pixel: the low nibble alone
        row[x0 / 2] |= 0x0F;
        ++x0;
    }
    if (x1 & 1) {  // a trailing even pixel: the high nibble alone
        row[x1 / 2] |= 0xF0;
        --x1;
    }
    if (x0 < x1) std::memset(row + x0 / 2, 0xFF, static_cast<std::size_t>((x1 - x0) / 2));
}

bool Painter::levelAt(const Point& p) const {
    if (levelMap.isEmpty() || !levelMapDirty || !clip.contains(p)) return false;
    if (p.x < 0 || p.y < 0 || levelMapPitch <= 0 || p.x / 2 >= levelMapPitch) return false;
    const std::uint64_t i = static_cast<std::uint64_t>(p.y) * static_cast<std::uint32_t>(levelMapPitch) +
                            static_cast<std::uint32_t>(p.x / 2);
    if (i >= levelMap.size()) return false;
    const std::uint8_t b = levelMap[static_cast<std::uint32_t>(i)];
    return ((p.x & 1) ? (b & 0x0F) : (b >> 4)) != 0;
}

}  // namespace graphics

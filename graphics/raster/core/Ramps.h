// Colour generators of the shaded fills: a ramp of colours along a row and a
// noise source that jitters a colour within a per-channel amplitude.
#pragma once

#include <cstdint>

#include "graphics/raster/core/PixelFormat.h"

namespace graphics {

class Painter;

// Fills count colours: from up to entry start, then a blend towards to over
// length entries (negative: count), then to.  Every byte, alpha included, is
// ((1024 - w) from + w to) >> 10 with w = (i - start) 1024 / length.  Where
// the ramp ends before it begins, to wins from its end on.
void gradientRow(Color* row, std::uint32_t count, Color from, Color to, std::int32_t start,
                 std::int32_t length);

// The noise of a painter: a table of 53 jitter entries made for one
// amplitude (Painter::noiseTable, noiseAmplitude) and the position of the
// next entry (Painter::noisePosition).  The state lives in the painter, so
// successive pixels and successive fills on it go on through the same table.
struct NoiseTable {
    // base jittered by the next entry, each channel clamped to 0..255.  The
    // table is made again, from os::randomInt, when the amplitude changes.
    static Color next(Painter& painter, Color base, Color amplitude);

    static constexpr std::int32_t Entries = 53;
};

}  // namespace graphics

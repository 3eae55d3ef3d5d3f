/*
 * Computes one-row colour ramps, jitters single colours from a random table, and raises the
 * contrast of a whole surface in place. The ramp depends on its arguments alone, while the jitter
 * keeps its table, amplitude and position in the painter, so its result depends on the calls made
 * before. The surface pass sends each pixel through a row walker and one channel formula; 16-bit
 * pixels are widened before it and narrowed after.
 */
#include "graphics/raster/core/Ramps.h"

#include <algorithm>
#include <cstdint>

#include "base/system/Random.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

void gradientRow(Color* row, std::uint32_t count, Color from, Color to, std::int32_t start,
                 std::int32_t length) {
    if (count == 0) return;
    const std::int64_t n = count;
    const std::int64_t span = length < 0 ? n : length;
    // Both ends are worked out in 64 bits, so start + span - 1 cannot overflow, and are clamped
    // into the row. Count 10, start 2 and length 4 give 2 and 5, which leaves entries 3 and 4 to
    // blend with weights 256 and 512.
    const std::int64_t first = std::min<std::int64_t>(std::max<std::int32_t>(start, 0), n - 1);
    std::int64_t last = std::max<std::int64_t>(start + span - 1, 0);
    if (last >= n - 1) last = n - 1;

    for (std::int64_t i = 0; i <= first; ++i) row[i] = from;
    // Between the ends i - start lies in 1..span - 2, so the weight stays
    // below 1024 and span is never 0 here.
    for (std::int64_t i = first + 1; i < last; ++i) {
        const auto w = static_cast<std::uint32_t>(static_cast<std::uint64_t>(i - start) * 1024 /
                                                  static_cast<std::uint64_t>(span));
        Color c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t a = (from >> shift) & 0xFF;
            const std::uint32_t b = (to >> shift) & 0xFF;
            // The weights add up to 1024, so a channel equal at both ends comes through unchanged.
            // The shift rounds down: 0 to 255 at weight 256 gives 63.
            c |= ((((1024 - w) * a + w * b) >> 10) & 0xFF) << shift;
        }
        row[i] = c;
    }
    // After the start's fill: where the ramp ends before it begins, to wins.
    for (std::int64_t i = last; i < n; ++i) row[i] = to;
}

Color NoiseTable::next(Painter& painter, Color base, Color amplitude) {
    // The stored amplitude means nothing until a table exists, so both are tested. A rebuild
    // reuses the array and leaves noisePosition alone.
    if (!painter.noiseTable || painter.noiseAmplitude != amplitude) {
        if (!painter.noiseTable) painter.noiseTable = new NoiseEntry[Entries];
        for (std::int32_t i = 0; i < Entries; ++i)
            for (int ch = 0; ch < 4; ++ch) {
                const std::int32_t amp = static_cast<std::int32_t>((amplitude >> (8 * ch)) & 0xFF);
                // A random value of 0 gives +amp, 16383 gives 0 and 32766 gives -amp.
                const std::int32_t jitter = ((16383 - os::randomInt()) * amp) / 16383;
                // The low byte, read back signed: amplitudes above 127 wrap.
                painter.noiseTable[i].c[ch] = static_cast<std::int8_t>(jitter & 0xFF);
            }
        painter.noiseAmplitude = amplitude;
    }
    if (painter.noisePosition < 0 || painter.noisePosition >= Entries) painter.noisePosition = 0;
    const NoiseEntry& e = painter.noiseTable[painter.noisePosition];
    const Color out = color::fromClamped(static_cast<std::int32_t>(color::red(base)) + e.c[0],
                                         static_cast<std::int32_t>(color::green(base)) + e.c[1],
                                         static_cast<std::int32_t>(color::blue(base)) + e.c[2],
                                         static_cast<std::int32_t>(color::alpha(base)) + e.c[3]);
    if (++painter.noisePosition == Entries) {
        // The jump draws one more random number: 0 leads to entry 0, 16384 to entry 26, and it
        // takes 32767 to reach entry 52.
        painter.noisePosition =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(os::randomInt()) * 52u / 32767u);
    }
    return out;
}

namespace {

// Saturation and contrast up: every channel moves away from a grey level
// taken a little below the pixel's mean, and alpha doubles.
inline Color enhanced(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
    // The lower clamp keeps black black: with a grey of -32 its channels would rise to 32. A pixel
    // of 100, 100, 100 has grey 68 and becomes 132 in each.
    const std::int32_t grey = std::clamp((r + g + b) / 3 - 32, 0, 255);
    return color::fromClamped(2 * r - grey, 2 * g - grey, 2 * b - grey, 2 * a);
}

template <class Pixel, class Transform>
void enhanceRows(Surface& s, Transform transform) {
    for (std::int32_t y = 0; y < s.height; ++y) {
        auto* p = reinterpret_cast<Pixel*>(s.row(y));
        for (std::int32_t x = 0; x < s.width; ++x) p[x] = static_cast<Pixel>(transform(p[x]));
    }
}

}  // namespace

void Painter::enhance() {
    if (!isValid() || target->palette) return;
    Surface& s = *target;
    switch (s.format) {
    case Argb32:
        enhanceRows<std::uint32_t>(s, [](std::uint32_t v) {
            return enhanced(static_cast<std::int32_t>(color::red(v)),
                            static_cast<std::int32_t>(color::green(v)),
                            static_cast<std::int32_t>(color::blue(v)),
                            static_cast<std::int32_t>(color::alpha(v)));
        });
        break;
    case Rgb565:
    case Rgb555: {
        // Widened as a read widens them, packed back by their top bits; the
        // alpha of these formats is nothing.
        const std::int32_t format = s.format;
        enhanceRows<std::uint16_t>(s, [format](std::uint32_t v) {
            const Color c = color::fromNative(format, v);
            const Color e =
                enhanced(static_cast<std::int32_t>(color::red(c)), static_cast<std::int32_t>(color::green(c)),
                         static_cast<std::int32_t>(color::blue(c)), 0);
            return color::toNative(format, e);
        });
        break;
    }
    default:
        break;
    }
}

}  // namespace graphics

// A deterministic picture with what photographs have: smooth shading, edges,
// fine texture and a little noise in the brightness, and colour that changes
// slowly across it.  Tests of image codecs use it where a flat or synthetic
// pattern would hide faults or exaggerate losses.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace graphics {

namespace testing {

// width x height pixels of bytesPerPixel (3: R, G, B; 4: R, G, B, 255).
inline std::vector<std::uint8_t> photoLikeImage(std::int32_t width, std::int32_t height,
                                                std::int32_t bytesPerPixel = 3) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * bytesPerPixel);
    std::uint32_t seed = 12345;
    auto noise = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::int32_t>((seed >> 16) % 7) - 3;
    };
    auto clamp = [](double v) {
        return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v));
    };
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const double fx = double(x) / width, fy = double(y) / height;
            // Brightness: a shaded ramp, a soft disc edge, ripples and noise.
            double l = 60 + 120 * fx * (1 - 0.4 * fy);
            const double dx = fx - 0.6, dy = fy - 0.45;
            if (dx * dx + dy * dy < 0.05) l += 40;
            l += 12 * std::sin(x * 0.9 + y * 0.35) + 8 * std::cos(y * 0.6);
            l += noise();
            // Colour: slow drifts of red and blue against green.
            const double cr = 35 * std::sin(fx * 3.1 + 0.5) - 10 * fy;
            const double cb = 30 * std::cos(fy * 2.7) - 15 * fx;
            std::uint8_t* p = out.data() + (static_cast<std::size_t>(y) * width + x) * bytesPerPixel;
            p[0] = clamp(l + cr);
            p[1] = clamp(l - 0.3 * cr - 0.2 * cb);
            p[2] = clamp(l + cb);
            if (bytesPerPixel == 4) p[3] = 255;
        }
    }
    return out;
}

}  // namespace testing

}  // namespace graphics

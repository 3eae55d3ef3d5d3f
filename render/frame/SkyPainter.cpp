/*
 * Builds a sky and a haze gradient row by row and lays them over a frame. build also sets a flat
 * colour equal to the sky's first row, so that draw can extend the sky upwards without a seam.
 * draw ends the sky at the far row and stretches the haze below it.
 */
#include "render/frame/SkyPainter.h"

#include "base/geometry/Geometry.h"
#include "graphics/raster/core/Painter.h"
#include "render/draw/Skin.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

void fillSkyRow(graphics::Painter& p, std::int32_t y, graphics::Color c) {
    p.fillRect(os::Rect(0, y, p.width(), y + 1), c);
}

// The day: from (100, 150, 214) at the top towards (247, 247, 247), and a
// haze of that white fading out downwards.
void buildDay(graphics::Painter* sky, graphics::Painter* haze) {
    const std::int32_t n = sky->height();
    for (std::int32_t i = 0; i < n; ++i) {
        // d is the row's position in 1024ths, and the start colours are scaled alike: 102400 is
        // 100 * 1024, and 147 is 247 - 100. At d = 512 the row is (173, 198, 230).
        const std::int32_t d = (i << 10) / n;
        fillSkyRow(*sky, i,
                   graphics::color::make(static_cast<std::uint32_t>((d * 147 + 102400) >> 10),
                                         static_cast<std::uint32_t>((d * 97 + 153600) >> 10),
                                         static_cast<std::uint32_t>((d * 33 + 219136) >> 10)));
    }
    const std::int32_t m = haze->height();
    for (std::int32_t i = 0; i < m; ++i) {
        const std::int32_t d = (i << 10) / m;
        // Alpha falls with the square of d, slowly at first: d = 512 still gives 191, and the
        // premultiplied grey is 251 * 191 / 255 = 188.
        const std::uint32_t alpha = static_cast<std::uint32_t>((0xFF00000 - d * d * 255) >> 20) & 0xFF;
        const std::uint32_t grey = alpha * static_cast<std::uint32_t>((d >> 7) + 247) / 255;
        fillSkyRow(*haze, i, graphics::color::make(grey, grey, grey, alpha));
    }
}

// The night: a deep blue darkening towards the horizon, and a haze of the
// map's background colour.
void buildNight(graphics::Painter* sky, graphics::Painter* haze, graphics::Color background) {
    const std::int32_t n = sky->height();
    for (std::int32_t i = 0; i < n; ++i) {
        const float e = static_cast<float>(i) / static_cast<float>(n);
        const float e6 = e * e * e * e * e * e;
        // The sixth power holds the top colour for long: halfway down f is still 1008 and the row
        // (15, 23, 64).
        const std::int32_t f = 1024 - static_cast<std::int32_t>(e6 * 1024.0f + 0.5f);
        fillSkyRow(*sky, i,
                   graphics::color::make(static_cast<std::uint32_t>(f >> 6),
                                         static_cast<std::uint32_t>((f * 3) >> 7),
                                         static_cast<std::uint32_t>((f * 66) >> 10)));
    }
    const std::int32_t m = haze->height();
    const std::uint32_t channels[3] = {graphics::color::red(background), graphics::color::green(background),
                                       graphics::color::blue(background)};
    for (std::int32_t i = 0; i < m; ++i) {
        const std::int32_t h = (i << 10) / m;
        // Alpha falls linearly while the colour rises from black towards the background: at h =
        // 512 alpha is 127, and a channel of 200 gives 100 * 127 / 255 = 49.
        const std::uint32_t alpha = static_cast<std::uint32_t>((261120 - h * 255) >> 10) & 0xFF;
        std::uint32_t out[3];
        for (int k = 0; k < 3; ++k)
            out[k] = ((channels[k] * static_cast<std::uint32_t>(h) >> 10) & 0xFF) * alpha / 255;
        fillSkyRow(*haze, i, graphics::color::make(out[0], out[1], out[2], alpha));
    }
}

}  // namespace

void SkyPainter::build(std::unique_ptr<graphics::Painter>& sky, std::unique_ptr<graphics::Painter>& haze,
                       graphics::Color& skyColour, std::int32_t format, std::int32_t screenWidth,
                       const Skin& skin, std::uint8_t variant) {
    // Cleared first, so each early return leaves both null; skyColour is set before those returns.
    sky.reset();
    haze.reset();
    const bool day = variant != 0;
    skyColour = day ? graphics::color::make(100, 150, 214) : graphics::color::make(16, 24, 66);
    const std::int32_t rows = (skin.logPixel() & 0xFF) * kRowsPerPixel;
    if (rows == 0 || screenWidth <= 0) return;
    sky = std::make_unique<graphics::Painter>(format, screenWidth, rows);
    haze = std::make_unique<graphics::Painter>(graphics::Argb32, screenWidth, rows);
    if (!sky->isValid() || !haze->isValid()) {
        sky.reset();
        haze.reset();
        return;
    }
    if (day)
        buildDay(sky.get(), haze.get());
    else
        buildNight(sky.get(), haze.get(), skin.colour(0));
}

void SkyPainter::draw(graphics::Painter& painter, const graphics::Painter* sky, const graphics::Painter* haze,
                      graphics::Color skyColour, const MapViewport& view) {
    const std::int32_t s = view.farRow;
    const std::int32_t h = view.fitTopRow;
    const std::int32_t width = painter.width();
    // Rows left above the bitmap: with s = 100 and 70 bitmap rows k is 30; with s = 50 it is -20,
    // and the copy starts at bitmap row 20. Without a bitmap k is s, and the flat colour fills the
    // whole sky.
    const std::int32_t k = s - (sky ? sky->height() : 0);
    if (k >= 1) painter.fillRect(os::Rect(0, 0, width, k), skyColour);
    if (s > 0 && sky != nullptr) {
        // A bitmap taller than the room above the far row loses its top.
        const std::int32_t top = k < 0 ? 0 : k;
        graphics::Painter::blitRect(*sky, painter, 0, top, width, s - top, 0, top - k);
    }
    if (haze == nullptr || haze->height() <= 0 || h <= 0 || s >= h) return;
    for (std::int32_t y = s < 0 ? 0 : s; y < h; ++y) {
        // Measured from s even when s is negative: with s = -20, h = 80 and 70 haze rows, y = 0
        // takes row 14. The check above keeps h - s positive.
        const auto row = static_cast<std::int32_t>(std::int64_t{y - s} * haze->height() / (h - s));
        graphics::Painter::blitAlpha(*haze, painter, os::Rect(0, y, width, y + 1), os::Point{0, row}, 255,
                                     true);
    }
}

}  // namespace render

// The sky above the horizon of the tilted view and the haze that blends the
// far map into it: two bitmaps as wide as the screen built once per skin and
// screen, drawn every tilted frame above the map's far row.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
class Painter;
}

namespace render {

class MapViewport;
class Skin;

class SkyPainter {
public:
    // Rows of each bitmap per display pixel ("LogPixel").
    static constexpr std::int32_t kRowsPerPixel = 35;

    // The bitmaps for the skin and its variant (0 the night skin, else the
    // day's); both are null when the skin's "LogPixel" is 0.  The sky has
    // the given pixel format, the haze premultiplied alpha.  skyColour is
    // the colour above the sky bitmap.
    static void build(std::unique_ptr<graphics::Painter>& sky, std::unique_ptr<graphics::Painter>& haze,
                      graphics::Color& skyColour, std::int32_t format, std::int32_t screenWidth,
                      const Skin& skin, std::uint8_t variant);
    // The sky up to the view's far row, the haze stretched from there to
    // its fit-top row.
    static void draw(graphics::Painter& painter, const graphics::Painter* sky, const graphics::Painter* haze,
                     graphics::Color skyColour, const MapViewport& view);
};

}  // namespace render

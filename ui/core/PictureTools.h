// Small helpers around pictures: placing a box in a rectangle, the straight
// colour of a premultiplied marker pixel, a clock that cycles once a second
// for animated faces, and setting a picture to a descriptor.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
class ImageCache;
struct ImageSpec;
struct Picture;
}  // namespace graphics

namespace ui {

// The top-left corner of a box of size placed in rect: placement 1 centres
// horizontally, 2 right-aligns, neither is left; 4 centres vertically, 8 is
// bottom, neither is top.  Halves truncate.
void placeInRect(graphics::Point& out, const graphics::Rect& rect, graphics::Point size,
                 std::uint32_t placement);

// Premultiplied to straight colour: each colour channel times 255 / alpha.
// Alpha 0 and 255 come back unchanged.
graphics::Color unpremultiply(graphics::Color colour);

// Counts through one second over and over, from the tick count.
class CycleClock {
public:
    void start();
    // n x (milliseconds since start, modulo 1000) / 1000: 0 up to n - 1 once a second;
    // 0 for n of 0 or less.
    std::int32_t phase(std::int32_t n) const;

private:
    std::uint32_t startTicks_ = 0;
};

// Sets the picture to the descriptor through the cache's picture list: a scaled
// descriptor (kind 6) as it is, a skin image (kind 1) as itself laid out for the
// picture's width and height with no split ratio.  The picture stays as it was for other
// kinds and while no frame service is installed.
void setPictureImage(graphics::ImageCache& cache, graphics::Picture& picture,
                     const graphics::ImageSpec& descriptor);

}  // namespace ui

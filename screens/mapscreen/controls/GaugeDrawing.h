// The few image-cache steps every gauge over the map takes: a picture's
// sizes and frame margins, and drawing a picture at a point or as a framed
// box.  Without an image cache nothing is measured (0 x 0) or drawn.
#pragma once

#include <cstdint>

#include "graphics/imagecache/ImageServices.h"
#include "ui/core/Widget.h"

namespace graphics {
class Canvas;
struct ImageSpec;
}  // namespace graphics

namespace screens {

// The picture of the image laid out for a frame of that size.
graphics::Picture gaugePicture(const graphics::ImageSpec& image, std::int32_t width, std::int32_t height);
// The image's picture at its natural size.
graphics::Picture gaugePicture(const graphics::ImageSpec& image);
// As the image cache draws it, and as the skin file holds it.
ui::Size gaugeImageSize(const graphics::ImageSpec& image);
ui::Size gaugeNaturalSize(const graphics::ImageSpec& image);
// The image at its own size with its top-left corner at the point; its width,
// or -1 when it does not resolve.
std::int32_t drawGaugeImage(graphics::Canvas& canvas, const graphics::ImageSpec& image, const ui::Point& at);
// A picture filling the rectangle: a skin file scaled to it, a drawn
// picture (which carries its size) at its top-left corner.
void drawGaugePicture(graphics::Canvas& canvas, const graphics::ImageSpec& image, const ui::Rect& rect);
// The image stretched over the rectangle as a nine-part frame.
void drawGaugeBox(graphics::Canvas& canvas, const ui::Rect& rect, const graphics::ImageSpec& image);

}  // namespace screens

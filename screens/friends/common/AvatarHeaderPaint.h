// The avatar header that opens the profile and group information screens: a
// framed widget with the picture, the texts and a status image.  The friends
// screens build the widget; what painting needs of it is declared here.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {
class Canvas;
struct ImageSpec;
struct Picture;
}  // namespace graphics

namespace screens {

class AvatarHeader {
public:
    virtual ~AvatarHeader();

    // {x, y, x + width, y + height}.
    virtual graphics::Rect getBounds() const = 0;
    virtual bool isDisabled() const = 0;
    // The frame for the widget's state: the pressed form in states 2, 3 and 5.
    virtual const graphics::ImageSpec& frameImage() const = 0;
    // The content image for the widget's state.
    virtual const graphics::ImageSpec& statusImage() const = 0;
    virtual void drawAvatar(graphics::Canvas& canvas, const graphics::Rect& rect, std::int32_t flag) = 0;
    // The texts inside the frame laid out by picture.
    virtual void drawTexts(graphics::Canvas& canvas, const graphics::Rect& rect,
                           const graphics::Picture& picture) = 0;

    // The frame (grey while disabled), the picture, the status image inside
    // the frame, then the texts.  Frame and status image need the window
    // layer's frame services and are left out while none is installed.
    void paint(graphics::Canvas& canvas);
};

}  // namespace screens

// The widget toolkit's pictures and frames as the image cache asks for them:
// scaled skin images, their drawables, the picture list and the boxes of
// framed images.  The application installs one over its image cache at
// start-up (FrameServices::setCurrent) and removes it before the cache goes.
#pragma once

#include "graphics/imagecache/ImageServices.h"

namespace graphics {
class ImageCache;
}

namespace ui {

class WidgetFrames final : public graphics::FrameServices {
public:
    explicit WidgetFrames(graphics::ImageCache& cache) : cache_(cache) {}

    os::RefPtr<graphics::Bitmap> renderScaled(graphics::PictureList& pictures,
                                              const graphics::ImageSpec& scaled) override;
    os::RefPtr<graphics::SharedImage> makeScaledImage(const graphics::ImageSpec& base, graphics::Point size,
                                                      float xScale, float yScale, std::int32_t flag) override;
    void resolvePicture(graphics::PictureList& pictures, graphics::Picture& picture,
                        const graphics::ImageSpec& descriptor) override;
    void setImage(graphics::Picture& picture, const graphics::ImageSpec& descriptor, std::int32_t width,
                  std::int32_t height) override;
    void drawBox(graphics::Canvas& canvas, const graphics::Rect& rect,
                 const graphics::ImageSpec& frame) override;
    void drawContent(graphics::Canvas& canvas, const graphics::Rect& rect, const graphics::Picture& picture,
                     const graphics::ImageSpec& content, std::int32_t state) override;

private:
    graphics::ImageCache& cache_;
};

}  // namespace ui

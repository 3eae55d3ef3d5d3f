// The drawable the image cache hands out for a skin image scaled to a size
// (a kind-6 descriptor).  Cached, it blits the stretched bitmap that the
// cache renders and keeps; uncached, it stretches the cells of the skin image
// straight onto the canvas at every draw and keeps no pixels of its own.
#pragma once

#include <cstdint>

#include "graphics/raster/core/Image.h"
#include "graphics/skin/ImageSpec.h"

namespace graphics {
class ImageCache;
}

namespace ui {

class NinePatchImage : public graphics::SharedImage {
public:
    // base: the kind-1 descriptor of the skin image; the cache must outlive the image.
    NinePatchImage(graphics::ImageCache& cache, const graphics::ImageSpec& base, graphics::Point size,
                   float ratioX, float ratioY, std::uint8_t cached);
    ~NinePatchImage() override;

    // The target size.
    graphics::Point size() const override { return size_; }
    graphics::ImageDrawable* drawable() override;
    // The drawer holds no pixels: a cached bitmap is counted by the cache that keeps it.
    std::int32_t drawableQuery(std::int32_t argument) override;

    const graphics::ImageSpec& descriptor() const { return descriptor_; }
    bool cached() const { return cached_ != 0; }

private:
    class Drawer;

    graphics::ImageCache& cache_;
    graphics::ImageSpec descriptor_;
    graphics::Point size_;
    float ratioX_, ratioY_;
    std::uint8_t cached_;
    Drawer* drawer_ = nullptr;
};

}  // namespace ui

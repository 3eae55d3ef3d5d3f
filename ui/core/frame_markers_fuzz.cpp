// Skin images come from a package anybody can make: whatever the marker
// border of an image holds, reading it, laying it out and drawing it must
// stay inside the bitmaps, and a stretched picture comes out at the size asked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/core/Frame.h"
#include "ui/core/WidgetFrames.h"

namespace {

class OneImageCache final : public graphics::ImageCache {
public:
    explicit OneImageCache(os::RefPtr<graphics::Bitmap> image)
        : graphics::ImageCache(graphics::Point{800, 480}), image_(std::move(image)) {}

protected:
    // Kind 1 gets the fuzzed bitmap; other kinds go to the base class, so the cache's own code
    // still runs for them.
    os::RefPtr<graphics::Bitmap> produce(const graphics::ImageSpec& descriptor) override {
        if (descriptor.kind == 1) return image_;
        return graphics::ImageCache::produce(descriptor);
    }

private:
    os::RefPtr<graphics::Bitmap> image_;
};

}  // namespace

// The first six bytes give the image size, the target size (0 to 119, so empty targets occur) and
// the two ratios (0 to 1); the rest are pixels. A byte of 39 makes an image side of 40, a byte of
// 40 a side of 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    // Small images keep each run fast; the border logic is the same at any size.
    const std::int32_t width = 1 + data[0] % 40;
    const std::int32_t height = 1 + data[1] % 40;
    const graphics::Point target{data[2] % 120, data[3] % 120};
    const float ratioX = data[4] / 255.0f;
    const float ratioY = data[5] / 255.0f;
    data += 6;
    size -= 6;

    auto image = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(width, height));
    // With exactly six bytes of input no pixel bytes are left, and the modulo below would divide
    // by zero.
    if (size > 0) {
        std::size_t at = 0;
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint32_t pixel = 0;
                // The bytes are reused in a circle, the first one highest: three bytes a, b, c
                // give the pixels abca, bcab and so on.
                for (int k = 0; k < 4; ++k) pixel = (pixel << 8) | data[at++ % size];
                *image->target->pixel32(x, y) = pixel;
            }
        }
    }

    OneImageCache cache(image);
    ui::WidgetFrames frames(cache);
    // The services pointer outlives this call but the object is on the stack, so it is cleared
    // before returning.
    graphics::FrameServices::setCurrent(&frames);

    graphics::ImageSpec base;
    base.initNamedById(5, 1, 1, nullptr);
    const graphics::ImageSpec scaled = graphics::ImageSpec::scaledImage(target, base, ratioX, ratioY);

    graphics::Picture picture;
    if (ui::Frame::find(cache, cache.pictures(), picture, scaled)) {
        const graphics::Rect box{3, 4, 3 + target.x, 4 + target.y};
        for (std::int32_t state = 0; state < 4; ++state) {
            const graphics::Rect inner = ui::Frame::innerRect(picture, box, state);
            (void)ui::Frame::outerRect(picture, inner, state);
            graphics::Rect content = box;
            (void)ui::Frame::contentRect(cache, content, picture, base, state);
        }
    }
    if (os::RefPtr<graphics::Bitmap> drawn = ui::Frame::render(cache, cache.pictures(), scaled)) {
        // No picture at all is accepted; one that comes must have the target size with 0 raised to
        // 1, so 0 by 7 becomes 1 by 7.
        if (drawn->width() != (target.x < 1 ? 1 : target.x) ||
            drawn->height() != (target.y < 1 ? 1 : target.y))
            std::abort();
    }
    auto screen = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(64, 48));
    graphics::PainterCanvas canvas(screen.get());
    // The box starts 5 pixels left of the screen and can reach 114 by 121, beyond its 64 by 48, so
    // three edges are crossed.
    ui::Frame::drawBox(cache, canvas, graphics::Rect{-5, 2, -5 + target.x, 2 + target.y}, base);
    graphics::FrameServices::setCurrent(nullptr);
    return 0;
}

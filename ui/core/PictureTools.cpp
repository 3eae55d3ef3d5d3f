#include "ui/core/PictureTools.h"

#include "base/system/Clock.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/ImageSpec.h"

namespace ui {

namespace {

std::int32_t placeOnAxis(std::int32_t first, std::int32_t last, std::int32_t size, bool centre, bool far) {
    if (centre) return first + (last - first - size) / 2;
    if (far) return last - size;
    return first;
}

}  // namespace

void placeInRect(graphics::Point& out, const graphics::Rect& rect, graphics::Point size,
                 std::uint32_t placement) {
    out.x = placeOnAxis(rect.x0, rect.x1, size.x, (placement & 1) != 0, (placement & 2) != 0);
    out.y = placeOnAxis(rect.y0, rect.y1, size.y, (placement & 4) != 0, (placement & 8) != 0);
}

graphics::Color unpremultiply(graphics::Color colour) {
    const std::uint32_t a = graphics::color::alpha(colour);
    if (a == 0 || a == 255) return colour;
    // A premultiplied channel never exceeds its alpha; a pixel that breaks the rule is
    // held at 255 rather than wrapping into the next channel.
    const auto straight = [a](std::uint32_t c) {
        const std::uint32_t v = c * 255 / a;
        return v > 255 ? 255u : v;
    };
    return graphics::color::make(straight(graphics::color::red(colour)),
                                 straight(graphics::color::green(colour)),
                                 straight(graphics::color::blue(colour)), a);
}

void CycleClock::start() { startTicks_ = os::getTickCount(); }

std::int32_t CycleClock::phase(std::int32_t n) const {
    if (n <= 0) return 0;
    const std::uint32_t elapsed = (os::getTickCount() - startTicks_) % 1000;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(n) * elapsed / 1000);
}

void setPictureImage(graphics::ImageCache& cache, graphics::Picture& picture,
                     const graphics::ImageSpec& descriptor) {
    if (descriptor.kind == 6) {
        cache.resolvePicture(picture, descriptor);
        return;
    }
    // Only a skin image has a marker border to read; the words of other kinds would be
    // taken for an image number.
    if (descriptor.kind != 1) return;
    graphics::ImageSpec scaled =
        graphics::ImageSpec::scaledImage(graphics::Point{picture.width, picture.height}, descriptor, -1.0f,
                                         -1.0f);
    scaled.effect = descriptor.effect;
    cache.resolvePicture(picture, scaled);
}

}  // namespace ui

/*
 * Measures images and draws them through the image cache that the toolkit shares. Each function
 * checks for a missing cache and for an image of kind 0, itself or through the function it calls,
 * so a caller gets 0 x 0, -1 or an untouched canvas. The sizes feed the layout of a gauge, the
 * pictures give its frame margins, and the draw functions then put the image on the canvas at a
 * point, scaled to a rectangle or as a box.
 */
#include "screens/mapscreen/controls/GaugeDrawing.h"

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"

namespace screens {

namespace {

// A skin file of the vector format, drawn at any size.
bool isVectorFile(const graphics::ImageSpec& image) {
    if (image.kind != 1 || image.named.name == nullptr) return false;
    const os::String name(image.named.name);
    // The suffix alone is five characters long, so a bare ".vgpb" with no name before it does not
    // count.
    return name.length() > 5 && name.endsWith(os::String(u".vgpb"));
}

}  // namespace

graphics::Picture gaugePicture(const graphics::ImageSpec& image, std::int32_t width, std::int32_t height) {
    graphics::Picture picture(width, height);
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    // Without a cache or an image the picture still has the requested size, only with no image set
    // in it.
    if (cache != nullptr && image.kind != 0) ui::setPictureImage(*cache, picture, image);
    return picture;
}

graphics::Picture gaugePicture(const graphics::ImageSpec& image) {
    const ui::Size size = gaugeNaturalSize(image);
    return gaugePicture(image, size.width, size.height);
}

ui::Size gaugeImageSize(const graphics::ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr || image.kind == 0) return {};
    const graphics::Point size = cache->imageSize(image);
    return {size.x, size.y};
}

ui::Size gaugeNaturalSize(const graphics::ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr || image.kind == 0) return {};
    const graphics::Point size = cache->naturalSize(image);
    return {size.x, size.y};
}

std::int32_t drawGaugeImage(graphics::Canvas& canvas, const graphics::ImageSpec& image, const ui::Point& at) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr || image.kind == 0) return -1;
    const os::RefPtr<graphics::SharedImage> picture = cache->get(image, 1);
    if (!picture) return -1;
    canvas.drawImage(*picture, at, 255, 1);
    return picture->size().x;
}

void drawGaugePicture(graphics::Canvas& canvas, const graphics::ImageSpec& image, const ui::Rect& rect) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr || image.kind == 0 || rect.isEmpty()) return;
    const graphics::Point size{rect.width(), rect.height()};
    // A vector file is requested by its number at the target size and another named file is
    // wrapped in a scaled spec. Other kinds pass through unchanged, so they are not stretched to
    // the rectangle.
    graphics::ImageSpec shown = image;
    if (isVectorFile(image))
        shown = graphics::ImageSpec::vectorImageOfSize(static_cast<std::int16_t>(image.named.id), size);
    else if (image.kind == 1)
        shown = graphics::ImageSpec::scaledImage(size, image, -1.0f, -1.0f);
    if (const os::RefPtr<graphics::SharedImage> picture = cache->get(shown, 1))
        canvas.drawImage(*picture, ui::Point{rect.x0, rect.y0}, 255, 1);
}

void drawGaugeBox(graphics::Canvas& canvas, const ui::Rect& rect, const graphics::ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr || image.kind == 0 || rect.isEmpty()) return;
    ui::Frame::drawBox(*cache, canvas, rect, image);
}

}  // namespace screens

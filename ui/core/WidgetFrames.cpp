/*
 * Forwards the image cache's requests for scaled images, pictures and framed boxes to Frame,
 * NinePatchImage and setPictureImage, adding the cache reference that those need. The reference is
 * the object's only state, so calls do not depend on one another, but the cache must outlive the
 * object.
 */
#include "ui/core/WidgetFrames.h"

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "ui/core/Frame.h"
#include "ui/core/NinePatchImage.h"
#include "ui/core/PictureTools.h"

namespace ui {

os::RefPtr<graphics::Bitmap> WidgetFrames::renderScaled(graphics::PictureList& pictures,
                                                        const graphics::ImageSpec& scaled) {
    return Frame::render(cache_, pictures, scaled);
}

// The new image goes straight into the returned reference through adopt, so the caller holds it.
// Any nonzero flag becomes 1: 4 and -1 give the same image.
os::RefPtr<graphics::SharedImage> WidgetFrames::makeScaledImage(const graphics::ImageSpec& base,
                                                                graphics::Point size, float xScale,
                                                                float yScale, std::int32_t flag) {
    return os::RefPtr<graphics::SharedImage>::adopt(
        new NinePatchImage(cache_, base, size, xScale, yScale, flag != 0 ? 1 : 0));
}

void WidgetFrames::resolvePicture(graphics::PictureList& pictures, graphics::Picture& picture,
                                  const graphics::ImageSpec& descriptor) {
    Frame::find(cache_, pictures, picture, descriptor);
}

void WidgetFrames::setImage(graphics::Picture& picture, const graphics::ImageSpec& descriptor,
                            std::int32_t width, std::int32_t height) {
    // The size is stored before setPictureImage runs, so that call already finds the new width and
    // height in the picture.
    picture.width = width;
    picture.height = height;
    setPictureImage(cache_, picture, descriptor);
}

void WidgetFrames::drawBox(graphics::Canvas& canvas, const graphics::Rect& rect,
                           const graphics::ImageSpec& frame) {
    Frame::drawBox(cache_, canvas, rect, frame);
}

void WidgetFrames::drawContent(graphics::Canvas& canvas, const graphics::Rect& rect,
                               const graphics::Picture& picture, const graphics::ImageSpec& content,
                               std::int32_t state) {
    Frame::drawContent(cache_, canvas, rect, picture, content, state);
}

}  // namespace ui

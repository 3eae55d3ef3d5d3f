// The producers of composed pictures: the shaded disc, boxed images through
// the window layer, and skin vector images alone or inside a frame.
#include <cstdint>
#include <memory>

#include "base/system/Exception.h"
#include "graphics/codecs/VectorImage.h"
#include "graphics/imagecache/ImageProducerKinds.h"
#include "graphics/imagecache/ImageProducers.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/imagecache/VectorHeaderList.h"
#include "graphics/pictures/GuidancePicture.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"

namespace graphics {

// --- Kind 4 -------------------------------------------------------------------

os::RefPtr<Bitmap> ShadedDiscProducer::make(const ImageSpec& descriptor) {
    const ImageSpec::ShadedDisc& d = descriptor.disc;
    const std::int32_t r = d.radius;
    // The side 2r + 1 must be a size: no disc for a negative radius or one past 32 bits.
    if (r < 0 || r > (INT32_MAX - 1) / 2) return nullptr;
    const std::int32_t side = 2 * r + 1;
    os::RefPtr<Bitmap> result = newClearedBitmap(side, side);
    os::RefPtr<Bitmap> work = newClearedBitmap(side, side);
    os::RefPtr<Bitmap> mask = newClearedBitmap(side, side);
    if (!result || !work || !mask) return nullptr;
    const Rect whole{0, 0, side, side};
    const std::int32_t e2 = 2 * r;  // the far corner of the box the ellipses lie in

    Painter& w = *work;
    std::uint8_t antialias = 0, antialiasParam = 0;
    w.getAntialias(antialias, antialiasParam);
    w.setAntialias(0, 0);

    // The shading: light up and left of the centre, dark below it.
    const std::int32_t third = (r - 1) / 3;
    w.fillEllipseRadial(1, 1, e2, e2, Point{r - third, r - third}, Point{r, r + 2 * (r - 1) / 3}, d.light,
                        d.dark, kDitherNoise);

    // The grid: meridians and parallels k apart from the axes outward.
    const std::int32_t e = r - 1;
    const std::int32_t k = 2 * e / 9;
    if (k < e && k > 0) {
        const auto xa = static_cast<std::int32_t>(r - 1.5 * e);
        const auto xb = static_cast<std::int32_t>(r + 1.5 * e + 1.0);
        std::int32_t a = r - k, b = r + k + 1;
        for (std::int32_t pairs = 0; (pairs + 1) * k < e; ++pairs) {
            w.drawEllipse(a, 1, b, e2, d.mark);
            w.drawEllipse(xa, a, xb, b, d.mark);
            a -= k;
            b += k;
        }
    }

    w.blur(whole, 1, 1, 5);
    w.setAntialias(antialias, antialiasParam);
    w.drawEllipse(1, 1, e2, e2, d.mark);
    w.drawLineWidth(r, 1, r, e2, d.mark, 2);
    w.drawLineWidth(1, r, e2, r, d.mark, 2);

    // Only the disc of the work bitmap stays.
    mask->fillRect(whole, 0xFF000000u);
    mask->fillEllipse(1, 1, e2, e2, 0xFFFFFFFFu);
    Painter::applyMask(w, *mask);

    // A soft rim under it.
    result->fillEllipse(1, 1, e2, e2, d.mark | 0xFF000000u);
    result->blur(whole, 2, 2, 3);
    Painter::blitAlpha(w, *result, whole, Point{0, 0}, 255, true);
    return result;
}

// --- Kind 5 -------------------------------------------------------------------

os::RefPtr<Bitmap> GuidancePictureProducer::make(const ImageSpec& descriptor) {
    const ImageSpec::Guidance& d = descriptor.guidance;
    os::RefPtr<Bitmap> bitmap = newClearedBitmap(d.width, d.height);
    if (!bitmap) return nullptr;
    const Rect whole{0, 0, d.width, d.height};
    // Without a width the picture has no scale (its virtual height divides by the width):
    // it stays empty.
    if (d.width == 0 || d.height == 0) return bitmap;
    bitmap->setAntialias(1, 1);
    const std::uint32_t exitWord = d.exitWord;
    try {
        GuidancePicture::draw(*bitmap, whole, static_cast<float>(d.turnAngle), d.pictureType, d.flag,
                              &exitWord, d.road, d.outline, d.route);
    } catch (...) {
        // Whatever stopped the drawing, a half-drawn junction would mislead: show none.
        bitmap->fillRect(whole, 0);
    }
    return bitmap;
}

// --- Kind 9 -------------------------------------------------------------------

os::RefPtr<Bitmap> BoxedImageProducer::make(const ImageSpec& descriptor) {
    const ImageSpec::Scaled& d = descriptor.scaled;
    os::RefPtr<Bitmap> bitmap = newClearedBitmap(d.width, d.height);
    FrameServices* frames = FrameServices::current();
    if (!bitmap || frames == nullptr) return bitmap;
    PainterCanvas canvas(bitmap.get());
    const Rect whole{0, 0, d.width, d.height};
    ImageSpec frame;
    frame.initNamedById(d.base.id, 1, 1, nullptr);
    frames->drawBox(canvas, whole, frame);
    ImageSpec content;
    content.initNamedById(d.contentId, 1, 1, nullptr);
    Picture picture;
    frames->setImage(picture, frame, d.width, d.height);
    frames->drawContent(canvas, whole, picture, content, 0);
    return bitmap;
}

// --- Kind 12 ------------------------------------------------------------------

namespace {

// Loads the image of the id; false when it cannot be had.  A damaged file counts as a
// missing one, whatever failed in it: the text, a token or the stream.
bool loadVector(VectorHeaderList& headers, std::int32_t id, SkinProvider* skin, VectorImage& image) {
    if (id < 0) return false;
    try {
        return headers.loadImage(id, skin, image);
    } catch (const os::FormatException&) {
        return false;
    } catch (const os::IOException&) {
        return false;
    }
}

}  // namespace

os::RefPtr<Bitmap> VectorImageProducer::make(const ImageSpec& descriptor, BitmapSource& cache,
                                             SkinProvider* skin, VectorHeaderList& headers) {
    const ImageSpec::Vector& d = descriptor.vector;
    const VectorImageChoice choice = VectorImageChoice::of(descriptor);
    // The image is dropped as soon as it is drawn.
    auto image = std::make_unique<VectorImage>();
    if (d.frameId < 0 || d.contentId < 0) {
        if (!loadVector(headers, choice.id, skin, *image)) return newClearedBitmap(1, 1);
        return os::RefPtr<Bitmap>::adopt(
            VectorImage::render(*image, d.width, d.height, choice.fitMode, d.rotation, d.tilt));
    }

    // Content inside a frame: the frame's rendering comes from the cache (so it is made
    // once for every content drawn in it) and the content is drawn into a copy.
    if (!loadVector(headers, d.contentId, skin, *image)) return newClearedBitmap(1, 1);
    const VectorHeaderList::Record* frameRecord = headers.find(d.frameId, skin);
    if (frameRecord == nullptr) return newClearedBitmap(1, 1);
    const VectorImageHeader frameHeader = frameRecord->header;
    const os::RefPtr<Bitmap> frame = cache.getBitmap(ImageSpec::frameOnly(descriptor));
    if (!frame) return nullptr;
    os::RefPtr<Bitmap> copy = os::RefPtr<Bitmap>::adopt(new Bitmap(*frame));
    if (!copy->isValid()) return nullptr;
    VectorImage::renderInto(*image, *copy, frameHeader, choice.fitMode);
    return copy;
}

}  // namespace graphics

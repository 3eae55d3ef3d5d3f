// The bitmaps that map drawing asks the skin for by group number or by POI
// icon description; they come through the image cache like every other image.
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinData.h"
#include "skin/package/SkinResources.h"

namespace skin {

namespace {

using graphics::ImageSpec;
using graphics::SkinImageBlock;

ImageSpec namedById(std::int32_t id) {
    ImageSpec d;
    d.initNamedById(id, 0, 1, nullptr);
    return d;
}

// A number past its group would name another group's image (or pass the int32 numbers).
bool inBlock(SkinImageBlock block, std::int32_t n) {
    return n >= 0 && n < graphics::skinImageBlockSize(block);
}

os::RefPtr<graphics::Bitmap> groupBitmap(graphics::ImageCache* cache, SkinImageBlock block, std::int32_t n) {
    if (!cache || !inBlock(block, n)) return nullptr;
    return cache->getBitmap(namedById(graphics::skinImageBlockFirst(block) + n));
}

}  // namespace

os::RefPtr<graphics::Bitmap> SkinResources::waypointBitmap(std::int32_t n) {
    return groupBitmap(imageCache_, SkinImageBlock::Wp, n);
}

os::RefPtr<graphics::Bitmap> SkinResources::textureBitmap(std::int32_t n) {
    return groupBitmap(imageCache_, SkinImageBlock::Texture, n);
}

os::RefPtr<graphics::Bitmap> SkinResources::mapElementBitmap(std::int32_t n) {
    return groupBitmap(imageCache_, SkinImageBlock::MapElements, n);
}

ImageSpec SkinResources::iconSpec(const graphics::IconDescription& icon, os::Rect* out) {
    if (out) *out = {0, 0, 0, 0};
    // Positions past the POI block have no image of their own: they count as no icon.
    const bool hasB = inBlock(SkinImageBlock::Poi, icon.iconB);
    const bool hasA = inBlock(SkinImageBlock::Poi, icon.iconA);
    if (!hasB && !hasA) return ImageSpec();
    const std::int32_t first = graphics::skinImageBlockFirst(SkinImageBlock::Poi);
    const std::int32_t b = hasB ? first + icon.iconB : -1;
    const std::int32_t a = hasA ? first + icon.iconA : -1;

    const std::uint16_t width = hasB ? icon.widthB : icon.widthA;
    if (width != 0) {
        // Inside the POI block the numbers stay well below 32,768.
        const ImageSpec composite =
            ImageSpec::vectorImage(static_cast<std::int16_t>(b), static_cast<std::int16_t>(a), width, 1,
                                   icon.set, icon.layer, 0.0f, 0.0f);
        if (out && imageCache_) *out = imageCache_->vectorImageRect(composite);
        return composite;
    }
    if (b < 0) {
        const ImageSpec alone = namedById(a);
        if (out && imageCache_) {
            const os::Point size = imageCache_->imageSize(alone);
            *out = {0, 0, size.x, size.y};
        }
        return alone;
    }
    const ImageSpec frame = namedById(b);
    const os::Point size = imageCache_ ? imageCache_->imageSize(frame) : os::Point{0, 0};
    const ImageSpec shown = a < 0 ? ImageSpec::scaledImage(size, frame, -1.0f, -1.0f)
                                  : ImageSpec::scaledFrame(size, frame, &a, -1.0f, -1.0f);
    if (out) {
        *out = {0, 0, size.x, size.y};
        // The content area comes from the frame's markers, which the window layer reads.
        if (imageCache_ && graphics::FrameServices::current()) {
            graphics::Picture picture;
            imageCache_->resolvePicture(picture, ImageSpec::scaledImage(size, frame, -1.0f, -1.0f));
            *out = graphics::frameInnerRect(picture, *out, 0);
        }
    }
    return shown;
}

os::RefPtr<graphics::Bitmap> SkinResources::iconBitmap(const graphics::IconDescription& icon, os::Rect& out) {
    const ImageSpec d = iconSpec(icon, &out);
    if (d.kind == 0 || !imageCache_) return nullptr;
    return imageCache_->getBitmap(d);
}

os::Point SkinResources::iconSize(const graphics::IconDescription& icon) {
    const ImageSpec d = iconSpec(icon, nullptr);
    switch (d.kind) {
    case 1:
    case 12:
        return imageCache_ ? imageCache_->imageSize(d) : os::Point{0, 0};
    case 6:
    case 9:
        return {d.scaled.width, d.scaled.height};
    default:
        return {0, 0};
    }
}

os::Point SkinResources::defaultFlagSize() {
    return imageCache_ ? imageCache_->imageSize(graphics::img::kDefaultFlag) : os::Point{0, 0};
}

}  // namespace skin

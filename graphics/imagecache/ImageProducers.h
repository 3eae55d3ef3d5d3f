// The producers that make the bitmap of a descriptor when the image cache
// does not have it, one per kind, and the list of vector image headers by
// which kind-12 images are sized without loading their shapes.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class Bitmap;
class SkinProvider;
struct ImageSpec;

// What a producer asks of the cache it works for: other images' bitmaps (frames of boxed
// and framed images, the base of a scaled one) and the cache's picture list.
class BitmapSource {
public:
    virtual ~BitmapSource();
    virtual os::RefPtr<Bitmap> getBitmap(const ImageSpec& descriptor) = 0;
    virtual PictureList& pictures() = 0;
};

class VectorHeaderList;

class ImageProducers {
public:
    ImageProducers();
    ~ImageProducers();
    ImageProducers(const ImageProducers&) = delete;
    ImageProducers& operator=(const ImageProducers&) = delete;

    // A new bitmap (count 1) for the descriptor, or null: out of memory, or kinds 0, 10 and
    // any outside 1 to 12, or a kind whose layer is not installed.  skin may be null (no
    // package): named images are then 1x1.
    os::RefPtr<Bitmap> make(const ImageSpec& descriptor, BitmapSource& cache, SkinProvider* skin);
    // The size a kind-12 descriptor renders at, from the image headers; {0, 0} without one.
    Point vectorImageSize(const ImageSpec& descriptor, SkinProvider* skin);
    // The inner rectangle of a framed kind-12 image at that size (where the window layer puts
    // content), from the same header as vectorImageSize; all 0 without one.
    Rect vectorImageInnerRect(const ImageSpec& descriptor, SkinProvider* skin);
    // Empties the header list (after a skin change).
    void clearVectorHeaders();

private:
    VectorHeaderList* headers_;
};

}  // namespace graphics

/*
 * Turns an image descriptor into a bitmap by switching on its kind, passing the work to a producer
 * or to a service that another layer installed. The vector header list owned here is shared: kind
 * 12 gets it for rendering, and the two measuring methods read it to answer without rendering. Its
 * records are found by id alone, whichever provider is passed, so it must be cleared when the skin
 * changes.
 */
#include "graphics/imagecache/ImageProducers.h"

#include <new>

#include "graphics/imagecache/ImageProducerKinds.h"
#include "graphics/imagecache/VectorHeaderList.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"

namespace graphics {

BitmapSource::~BitmapSource() = default;

ImageProducers::ImageProducers() : headers_(new VectorHeaderList) {}

// Defined here because the header only forward-declares VectorHeaderList, and delete needs the
// complete type to run its destructor.
ImageProducers::~ImageProducers() { delete headers_; }

os::RefPtr<Bitmap> ImageProducers::make(const ImageSpec& descriptor, BitmapSource& cache,
                                        SkinProvider* skin) {
    // Only bad_alloc becomes null; any other exception that a producer lets out reaches the
    // caller.
    try {
        switch (descriptor.kind) {
        case 1:
            return NamedImageProducer::make(descriptor, skin);
        case 2:
            return RoundedBoxProducer::make(descriptor);
        case 3:
            return GradientBoxProducer::make(descriptor);
        case 4:
            return ShadedDiscProducer::make(descriptor);
        case 5:
            return GuidancePictureProducer::make(descriptor);
        case 6: {
            FrameServices* frames = FrameServices::current();
            return frames ? frames->renderScaled(cache.pictures(), descriptor) : nullptr;
        }
        case 7:
            return FadeGradientProducer::make(descriptor);
        case 8: {
            AvatarSource* avatars = AvatarSource::current();
            return avatars ? avatars->makeFriendAvatar(descriptor) : nullptr;
        }
        case 9:
            return BoxedImageProducer::make(descriptor);
        case 11: {
            AvatarSource* avatars = AvatarSource::current();
            return avatars ? avatars->makeSourceAvatar(descriptor) : nullptr;
        }
        case 12:
            return VectorImageProducer::make(descriptor, cache, skin, *headers_);
        default:
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        // A producer that runs out of memory part way gives no image, as one that could
        // not get its bitmap.
        return nullptr;
    }
}

Point ImageProducers::vectorImageSize(const ImageSpec& descriptor, SkinProvider* skin) {
    Point size{0, 0};
    const VectorImageChoice choice = VectorImageChoice::of(descriptor);
    // A negative id is never looked up, while id 0 is. The record lies in the list's own storage,
    // so use it at once and don't keep it across a clear.
    const VectorHeaderList::Record* record = choice.id >= 0 ? headers_->find(choice.id, skin) : nullptr;
    if (record == nullptr) return size;
    VectorImage::measure(record->header, size, choice.fitMode, descriptor.vector.width,
                         descriptor.vector.height);
    return size;
}

Rect ImageProducers::vectorImageInnerRect(const ImageSpec& descriptor, SkinProvider* skin) {
    Rect inner{0, 0, 0, 0};
    // Choice, fit mode and requested size must match those in vectorImageSize, or the rectangle
    // would not belong to the size reported there.
    const VectorImageChoice choice = VectorImageChoice::of(descriptor);
    const VectorHeaderList::Record* record = choice.id >= 0 ? headers_->find(choice.id, skin) : nullptr;
    if (record == nullptr) return inner;
    VectorImage::innerRect(record->header, inner, choice.fitMode, descriptor.vector.width,
                           descriptor.vector.height);
    return inner;
}

void ImageProducers::clearVectorHeaders() { headers_->clear(); }

}  // namespace graphics

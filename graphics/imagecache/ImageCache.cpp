/*
 * Keeps bitmaps and the drawable images wrapped round them in budgeted levels keyed by ImageSpec,
 * and makes what is missing. get() looks in the drawable level, or for animations in a level of
 * their own, and on a miss usually goes through getBitmap(), createImage() and applyEffect(), the
 * last of which also stores the bitmap. Where locks nest, the order is productionLock_, then
 * cacheLock_, then loadedLock_. Bitmaps handed over by other threads wait in loaded_ until a
 * lookup on the main thread takes them in.
 */
#include "graphics/imagecache/ImageCache.h"

#include <utility>

#include "base/threads/Thread.h"
#include "graphics/imagecache/StripImage.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

// A negative side counts as zero, and both sides are widened before the product so that it is
// formed in 64 bits.
std::uint64_t pixelsOf(Point screen) {
    const std::uint64_t w = screen.x > 0 ? static_cast<std::uint64_t>(screen.x) : 0;
    const std::uint64_t h = screen.y > 0 ? static_cast<std::uint64_t>(screen.y) : 0;
    return w * h;
}

// The test subtracts instead of adding, so it cannot overflow itself. A wrapped sum would look
// like a small release and make releaseMemory() throw out more than was asked for.
std::uint32_t saturatingAdd(std::uint32_t a, std::uint32_t b) {
    return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b;
}

// Image flag byte: grey images (effect 2) say so to whoever draws them.
std::uint8_t flagFor(const ImageSpec& descriptor) { return descriptor.effect == 2 ? 1 : 0; }

// The still kind-1 descriptor of a skin image that a derived descriptor names.
ImageSpec namedById(std::int32_t id, std::uint8_t required) {
    ImageSpec d;
    d.initNamedById(id, required, 1, nullptr);
    return d;
}

template <class V>
void fitToBudget(ImageLruCache<V>& level, std::uint32_t budget) {
    level.setByteBudget(budget);
    if (level.usedBytes() > budget) level.releaseBytes(level.usedBytes() - budget);
}

}  // namespace

// The cache lock, then the holder's lock with its busy count raised.
class ImageCache::Locked {
public:
    explicit Locked(ImageCache& cache) : lock_(cache.cacheLock_), work_(*cache.holder_) {}

private:
    // Declared before work_, so the cache lock is taken first and let go last, after the busy
    // count has been lowered again.
    os::MutexLock lock_;
    os::CacheWork work_;
};

// A 1920 x 1080 screen has 2073600 pixels, which gives 41472000 bytes, or the minimum if that is
// larger. The result stops at the largest 32-bit value.
std::uint32_t ImageCache::byteBudgetFor(Point screen) {
    const std::uint64_t bytes = pixelsOf(screen) * 20;
    if (bytes < kMinimumByteBudget) return kMinimumByteBudget;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

// The same 1920 x 1080 screen gives 2073600 / 1920 = 1080 entries, again raised to the minimum
// where that is larger.
std::int32_t ImageCache::entryLimitFor(Point screen) {
    const std::uint64_t entries = pixelsOf(screen) / 1920;
    if (entries < static_cast<std::uint64_t>(kMinimumEntryLimit)) return kMinimumEntryLimit;
    return entries > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(entries);
}

ImageCache::ImageCache(Point screen, SkinProvider* skin)
    : bitmaps_(byteBudgetFor(screen), entryLimitFor(screen), false),
      drawables_(byteBudgetFor(screen), entryLimitFor(screen), true),
      screen_(screen),
      entryLimit_(entryLimitFor(screen)),
      skin_(skin) {
    // The application builds its cache on its own thread; make sure that thread is the
    // one known as the main thread before any other asks.
    static_cast<void>(os::Thread::isMainThread());
    // Locked dereferences holder_, which is found through this handle, so no method that takes
    // Locked can be called before both lines have run.
    handle_ = os::MemoryPressure::instance().add(this, &ImageCache::releaseMemory, 1);
    holder_ = os::MemoryPressure::holderOf(handle_);
}

ImageCache::~ImageCache() {
    // Unregistered first: a release running on another thread ends before this returns.
    os::MemoryPressure::instance().remove(handle_);
    handle_ = nullptr;
    // The levels are emptied without Locked, which would go through the holder of the handle just
    // removed.
    animated_.reset();
    drawables_.clear();
    bitmaps_.clear();
    if (AvatarSource* avatars = AvatarSource::current()) avatars->cancelPending();
    pictures_.clearAndFree();
}

// --- Drawable images ----------------------------------------------------------

os::RefPtr<SharedImage> ImageCache::get(const ImageSpec& descriptor, std::int32_t flag) {
    if (descriptor.kind == 0) return nullptr;
    // An animation asked for as a skin image is its still image.
    if (descriptor.kind == 1 && descriptor.named.frames > 1)
        return get(ImageSpec::resolvedForm(descriptor, false), flag);
    if (descriptor.kind == 10) {
        // With animations on or off the descriptor may resolve to another kind. Only one that
        // stays kind 10 goes to the animation level; any other starts again in get() under its
        // resolved form.
        const ImageSpec resolved = ImageSpec::resolvedForm(descriptor, animations_ != 0);
        if (resolved.kind == 10) return getAnimationFrame(descriptor);
        return get(resolved, flag);
    }

    // Before the lookup, so that a bitmap the loader has delivered is already in the bitmap level
    // when a miss below asks for it.
    takeLoaded();
    {
        Locked locked(*this);
        if (os::RefPtr<SharedImage>* kept = drawables_.find(descriptor)) {
            (*kept)->flag = flagFor(descriptor);
            // The returned reference is counted before the lock is let go, so another thread that
            // drops the entry cannot free the image in between.
            return *kept;
        }
    }
    // Made without the cache lock: getBitmap() takes the production lock first and the cache lock
    // inside it, and holding the cache lock here would reverse that order. Two threads that miss
    // together may therefore each make an image. A null result is not stored, so the next call
    // tries again.
    os::RefPtr<SharedImage> image = createDrawable(descriptor, flag);
    if (image) {
        image->flag = flagFor(descriptor);
        Locked locked(*this);
        drawables_.put(descriptor, image);
    }
    return image;
}

os::RefPtr<SharedImage> ImageCache::createDrawable(const ImageSpec& descriptor, std::int32_t flag) {
    if (descriptor.kind == 6) {
        FrameServices* frames = FrameServices::current();
        if (!frames) return nullptr;
        const ImageSpec::Scaled& s = descriptor.scaled;
        // The base carries the effect: a greyed or pressed frame is drawn with it.
        ImageSpec base = namedById(s.base.id, s.base.required);
        base.effect = descriptor.effect;
        return frames->makeScaledImage(base, Point{s.width, s.height}, s.xScale, s.yScale, flag);
    }
    // Discs, and descriptors no producer knows, get an image even without a bitmap.
    const bool always =
        descriptor.kind == 4 || descriptor.kind == 10 || descriptor.kind < 1 || descriptor.kind > 12;
    os::RefPtr<Bitmap> bitmap = getBitmap(descriptor);
    if (!bitmap && !always) return nullptr;
    return os::RefPtr<SharedImage>::adopt(new BitmapImage(bitmap));
}

// Makes the level on first use, with the bitmap level's budget of that moment. Callers hold the
// cache lock, since animated_ is changed here.
ImageLruCache<SharedImage>& ImageCache::animationLevel() {
    if (!animated_)
        animated_ = std::make_unique<ImageLruCache<SharedImage>>(bitmaps_.byteBudget(), entryLimit_, true);
    return *animated_;
}

// Everyone who asks for the same animation shares one StripImage while it is kept, so asking for
// another frame also changes what earlier holders of the image show. A negative frame number
// counts as frame 0, and a strip that could not be made still gives an image, one that draws
// nothing.
os::RefPtr<SharedImage> ImageCache::getAnimationFrame(const ImageSpec& descriptor) {
    const ImageSpec::AnimationFrame& a = descriptor.animation;
    const std::uint32_t frame = a.currentFrame > 0 ? static_cast<std::uint32_t>(a.currentFrame) : 0;
    {
        Locked locked(*this);
        // Frames of one animation are one key: the entry is the animation's.
        if (os::RefPtr<SharedImage>* kept = animationLevel().find(descriptor)) {
            (*kept)->flag = flagFor(descriptor);
            // The cast holds because only StripImage objects are put into this level, by the put
            // further down.
            static_cast<StripImage*>(kept->get())->setCurrentFrame(frame);
            return *kept;
        }
    }
    // The strip without the effect: of the effect only the flag byte reaches an animation.
    os::RefPtr<Bitmap> strip = getBitmap(namedById(a.base.id, a.base.required));
    const std::uint32_t frames = a.base.frames > 0 ? static_cast<std::uint32_t>(a.base.frames) : 0;
    os::RefPtr<SharedImage> image = os::RefPtr<SharedImage>::adopt(new StripImage(strip, frames));
    image->flag = flagFor(descriptor);
    {
        Locked locked(*this);
        animationLevel().put(descriptor, image);
    }
    static_cast<StripImage*>(image.get())->setCurrentFrame(frame);
    return image;
}

// --- Bitmaps ------------------------------------------------------------------

os::RefPtr<Bitmap> ImageCache::find(const ImageSpec& descriptor) {
    takeLoaded();
    Locked locked(*this);
    if (os::RefPtr<Bitmap>* kept = bitmaps_.find(descriptor)) return *kept;
    return nullptr;
}

// Looks once without the production lock, so a hit does not wait for another thread's production,
// and once more with it. Null is never stored, so a failed production is tried again on the next
// call.
os::RefPtr<Bitmap> ImageCache::getBitmap(const ImageSpec& descriptor) {
    os::RefPtr<Bitmap> bitmap = find(descriptor);
    if (!bitmap) {
        // One producer at a time; a thread that waited here finds what the other made.
        os::MutexLock production(productionLock_);
        bitmap = find(descriptor);
        if (!bitmap) {
            bitmap = createImage(descriptor);
            // Passed by reference: effect 4 replaces the bitmap, and the caller must get the one
            // that was stored.
            applyEffect(descriptor, bitmap);
        }
    }
    // applyEffect() stores an invalid bitmap too; it is held back here, so callers see either a
    // usable bitmap or null.
    if (bitmap && !bitmap->isValid()) return nullptr;
    return bitmap;
}

os::RefPtr<Bitmap> ImageCache::createImage(const ImageSpec& descriptor) {
    if (descriptor.kind < 1 || descriptor.kind > 12 || descriptor.kind == 10) return nullptr;
    // getBitmap() and imageSize() already hold this lock when they call, so the mutex has to let
    // the same thread in again.
    os::MutexLock production(productionLock_);
    return produce(descriptor);
}

os::RefPtr<Bitmap> ImageCache::produce(const ImageSpec& descriptor) {
    return producers_.make(descriptor, *this, skin_);
}

// Applies the effect and then stores the bitmap, also when there is no effect to apply. Effects 1
// to 3 change the pixels in place, so a bitmap must pass through here only once; a second pass
// would apply the effect twice.
void ImageCache::applyEffect(const ImageSpec& descriptor, os::RefPtr<Bitmap>& bitmap) {
    if (!bitmap) return;
    switch (descriptor.effect) {
    case 1:
        bitmap->enhance();
        break;
    case 2:
        bitmap->toGreyscale();
        break;
    case 3:
        bitmap->darkenAll();
        break;
    case 4:
        if (bitmap->isValid()) {
            const Rect all{0, 0, bitmap->width(), bitmap->height()};
            auto tinted = os::RefPtr<Bitmap>::adopt(new Bitmap(bitmap->width(), bitmap->height()));
            // The tint goes down first and the image is blended over it at kTintOpacity, in a new
            // bitmap that then takes the place of the old.
            tinted->fillRect(all, kTintColour);
            Painter::blitAlpha(*bitmap, *tinted, all, Point{0, 0}, kTintOpacity, true);
            bitmap = std::move(tinted);
        }
        break;
    default:
        break;
    }
    Locked locked(*this);
    bitmaps_.put(descriptor, bitmap);
}

void ImageCache::storeLoaded(const ImageSpec& descriptor, os::RefPtr<Bitmap>&& bitmap) {
    // Takes the caller's reference at once, whichever way the method returns.
    os::RefPtr<Bitmap> taken(std::move(bitmap));
    if (!taken) return;
    if (os::Thread::isMainThread()) {
        // Bitmaps already waiting go in first, so for the same descriptor the newest arrival is
        // stored last.
        takeLoaded();
        applyEffect(descriptor, taken);
        return;
    }
    os::MutexLock lock(loadedLock_);
    loaded_.push_back(Loaded{descriptor, std::move(taken)});
    hasLoaded_.store(true, std::memory_order_release);
}

void ImageCache::takeLoaded() {
    // The flag spares most lookups the mutex. Off the main thread the list is left alone, since
    // effects and storing of loaded bitmaps happen on the main thread.
    if (!hasLoaded_.load(std::memory_order_acquire) || !os::Thread::isMainThread()) return;
    std::vector<Loaded> taken;
    {
        os::MutexLock lock(loadedLock_);
        taken.swap(loaded_);
        // Cleared under the same lock as the swap. Cleared later, it could wipe out the mark of a
        // bitmap pushed in between, which would then wait until the next push.
        hasLoaded_.store(false, std::memory_order_relaxed);
    }
    // Runs after loadedLock_ is released: applyEffect() takes the cache lock, while
    // releaseMemory() takes loadedLock_ with the cache lock held, so nesting them here could
    // deadlock.
    for (Loaded& entry : taken) applyEffect(entry.descriptor, entry.bitmap);
}

// --- Sizes and pictures -------------------------------------------------------

Point ImageCache::imageSize(const ImageSpec& descriptor) {
    if (os::RefPtr<Bitmap> kept = find(descriptor)) return Point{kept->width(), kept->height()};
    os::MutexLock production(productionLock_);
    // A kind 12 image is measured without being drawn or stored. When it has both a frame and a
    // content id, the frame alone decides the size.
    if (descriptor.kind == 12) {
        const ImageSpec::Vector& v = descriptor.vector;
        const ImageSpec measured =
            v.frameId >= 0 && v.contentId >= 0 ? ImageSpec::frameOnly(descriptor) : descriptor;
        return producers_.vectorImageSize(measured, skin_);
    }
    // Asked again because another thread may have made the bitmap while this one waited for the
    // lock.
    os::RefPtr<Bitmap> bitmap = find(descriptor);
    if (!bitmap) {
        bitmap = createImage(descriptor);
        applyEffect(descriptor, bitmap);
    }
    if (!bitmap) return Point{0, 0};
    return Point{bitmap->width(), bitmap->height()};
}

Rect ImageCache::vectorImageRect(const ImageSpec& descriptor) {
    if (descriptor.kind != 12) return Rect{0, 0, 0, 0};
    os::MutexLock production(productionLock_);
    return producers_.vectorImageInnerRect(descriptor, skin_);
}

// Divides as FrameStrip::frameHeight() does, so layout and drawing agree: a 40 x 100 strip of 3
// frames gives 40 x 33. With no positive frame count the whole strip's size is returned.
Point ImageCache::stripFrameSize(const ImageSpec& strip, std::int32_t frames) {
    Point size = imageSize(strip);
    if (size.y > 0 && frames > 0)
        size.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(size.y) /
                                           static_cast<std::uint32_t>(frames));
    return size;
}

Point ImageCache::naturalSize(const ImageSpec& descriptor) {
    switch (descriptor.kind) {
    case 6: {
        Picture picture;
        resolvePicture(picture, descriptor);
        return Point{picture.naturalWidth, picture.naturalHeight};
    }
    case 1:
        if (descriptor.named.frames > 1) {
            const ImageSpec resolved = ImageSpec::resolvedForm(descriptor, animations_ != 0);
            // Recurses only when resolving changed the descriptor to something other than a kind 1
            // strip; otherwise the call would repeat itself for ever.
            if (resolved.kind != 1 || resolved.named.frames <= 1) return naturalSize(resolved);
            return stripFrameSize(namedById(descriptor.named.id, descriptor.named.required),
                                  descriptor.named.frames);
        }
        break;
    case 10: {
        const ImageSpec resolved = ImageSpec::resolvedForm(descriptor, animations_ != 0);
        if (resolved.kind != 10) return naturalSize(resolved);
        const ImageSpec::NamedBase& strip = descriptor.animation.base;
        return stripFrameSize(namedById(strip.id, strip.required), strip.frames);
    }
    default:
        break;
    }
    return imageSize(descriptor);
}

void ImageCache::resolvePicture(Picture& picture, const ImageSpec& descriptor) {
    // The picture list is also grown by producers (scaled and boxed images), which may run
    // on other threads under the production lock.
    os::MutexLock production(productionLock_);
    // Without frame services the picture stays as the caller passed it.
    if (FrameServices* frames = FrameServices::current())
        frames->resolvePicture(pictures_, picture, descriptor);
}

// --- Flush and memory -----------------------------------------------------------

void ImageCache::flush() {
    {
        // No producer runs while the header list goes.
        os::MutexLock production(productionLock_);
        Locked locked(*this);
        const std::uint32_t budget = byteBudgetFor(screen_);
        bitmaps_.clear();
        drawables_.clear();
        // The animation level is emptied but kept, and is not made just to be flushed.
        if (animated_) {
            animated_->clear();
            fitToBudget(*animated_, budget);
        }
        pictures_.clearAndFree();
        producers_.clearVectorHeaders();
        fitToBudget(bitmaps_, budget);
        fitToBudget(drawables_, budget);
    }
    // Avatars are no skin images: what the loader handed over meanwhile is kept.
    takeLoaded();
}

// Works in stages, each asked only for what is still lacking: of 1000 bytes wanted, if the bitmaps
// give 600, the drawables are asked for 400. The result may exceed the amount.
std::uint32_t ImageCache::releaseMemory(std::uint32_t amount) {
    if (!os::Thread::isMainThread()) return 0;
    // The registry holds the holder's lock here, the reverse of the cache's own order:
    // waiting for the cache lock could wait for ever, so a busy cache gives nothing.
    if (!cacheLock_.tryLock()) return 0;
    // tryLock() has already taken the mutex, so this only gives it back, on every return. Being
    // declared before work, it unlocks after the busy count is lowered, as Locked does.
    struct Unlock {
        os::Mutex& mutex;
        ~Unlock() { mutex.unlock(); }
    } unlock{cacheLock_};
    os::CacheWork work(*holder_);

    std::uint32_t released = bitmaps_.releaseBytes(amount);
    if (released < amount) {
        if (AvatarSource* avatars = AvatarSource::current()) avatars->cancelPending();
        released = saturatingAdd(released, drawables_.releaseBytes(amount - released));
    }
    if (released < amount)
        released = saturatingAdd(released, animationLevel().releaseBytes(amount - released));
    if (released < amount) {
        // Avatars the loader finished and nobody has asked for yet: they are made again
        // when they are asked for.
        std::vector<Loaded> waiting;
        {
            os::MutexLock lock(loadedLock_);
            // The swap moves the bitmaps out, so they are counted and let go after loadedLock_ is
            // free and loader threads are not held up.
            waiting.swap(loaded_);
            hasLoaded_.store(false, std::memory_order_relaxed);
        }
        for (const Loaded& entry : waiting)
            released = saturatingAdd(released, ImageLruCache<Bitmap>::sizeOf(entry.descriptor, entry.bitmap));
    }
    return released;
}

// --- Looking in -------------------------------------------------------------------

std::uint32_t ImageCache::bitmapCount() {
    Locked locked(*this);
    return bitmaps_.count();
}

std::uint32_t ImageCache::drawableCount() {
    Locked locked(*this);
    return drawables_.count();
}

std::uint32_t ImageCache::animationCount() {
    Locked locked(*this);
    return animated_ ? animated_->count() : 0;
}

// Reads the pointer directly, because animationLevel() would create the level it is asked about.
bool ImageCache::hasAnimationLevel() {
    Locked locked(*this);
    return animated_ != nullptr;
}

// Reports the bitmap level; the constructor and flush() give the drawable level the same budget.
std::uint32_t ImageCache::byteBudget() {
    Locked locked(*this);
    return bitmaps_.byteBudget();
}

}  // namespace graphics

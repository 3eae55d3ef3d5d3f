// The skin image cache: turns image descriptors into bitmaps and drawable
// images and keeps them while memory allows.  Three least-recently-used levels:
// the bitmaps the producers made, the drawable images over them, and the
// animated images.  Limits follow the screen: a byte budget of
// max(2,500,000, 20 bytes a pixel) and max(200, one entry per 1920 pixels).
//
// Threads.  The application thread does everything.  Other threads may call
// find, getBitmap, createImage, applyEffect, imageSize, storeLoaded and
// releaseMemory: bitmaps count their references atomically, every cache level
// is touched under the cache lock, and getBitmap and imageSize run the
// producers one at a time.  get,
// naturalSize, resolvePicture, flush, the setters and pictures() are for the
// application thread only: drawable images and the picture list are its own.
//
// Locks, always in this order: the production lock, the cache lock, the
// memory holder's lock (with its busy count raised, so that a release never
// runs in the middle of a cache operation).  The memory registry calls
// releaseMemory with the holder's lock held; releaseMemory then only tries the
// cache lock and gives up when another thread has it.
//
// Bitmaps that the avatar loader thread stores are handed over, not shared:
// storeLoaded off the application thread moves the loader's reference into a
// queue, and the application thread takes them into the cache on its next
// get, getBitmap, find or flush.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "base/memory/RefObject.h"
#include "base/threads/Mutex.h"
#include "graphics/imagecache/ImageLruCache.h"
#include "graphics/imagecache/ImageProducers.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/skin/ImageSpec.h"

namespace graphics {

class Bitmap;
class SharedImage;
class SkinProvider;

class ImageCache : public BitmapSource {
public:
    static constexpr std::uint32_t kMinimumByteBudget = 2500000;
    static constexpr std::int32_t kMinimumEntryLimit = 200;
    // The colour a tinted image (effect 4) is laid on, and the opacity it is laid with.
    static constexpr std::uint32_t kTintColour = 0xFFFF8000u;
    static constexpr std::uint8_t kTintOpacity = 127;

    static std::uint32_t byteBudgetFor(Point screen);
    static std::int32_t entryLimitFor(Point screen);

    // Registers with the memory registry.  Call it on the application thread: the first
    // thread to ask is taken for the main thread.
    explicit ImageCache(Point screen, SkinProvider* skin = nullptr);
    ~ImageCache() override;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The screen whose size the budgets follow from the next flush on.
    void setScreenSize(Point screen) { screen_ = screen; }
    Point screenSize() const { return screen_; }
    // Where named images are read; null reads none (they come out 1 x 1).
    void setSkinProvider(SkinProvider* skin) { skin_ = skin; }

    // The drawable image of a descriptor, made and kept on first request; null when none
    // can be made.  Animations asked for as kind 1 give their still image; kind 10 gives
    // the animated image while animations are on.  The flag goes to scaled images.
    os::RefPtr<SharedImage> get(const ImageSpec& descriptor, std::int32_t flag);
    // The bitmap of a descriptor, made and kept on first request; null when none can be
    // made or the one kept has no pixels.
    os::RefPtr<Bitmap> getBitmap(const ImageSpec& descriptor) override;
    // The kept bitmap, or null; never makes one.
    os::RefPtr<Bitmap> find(const ImageSpec& descriptor);
    // A new bitmap from the producer of the descriptor's kind (not kept), or null.
    os::RefPtr<Bitmap> createImage(const ImageSpec& descriptor);
    // Applies the descriptor's effect to a bitmap that nobody else holds yet and keeps it
    // under the descriptor; the tint replaces the bitmap.  Null is neither changed nor kept.
    void applyEffect(const ImageSpec& descriptor, os::RefPtr<Bitmap>& bitmap);
    // The avatar loader's finished bitmap; the reference is taken over (left empty).
    void storeLoaded(const ImageSpec& descriptor, os::RefPtr<Bitmap>&& bitmap);
    // The size of the descriptor's bitmap (made and kept if need be); kind 12 is measured
    // without rendering.  {0, 0} when there is none.
    Point imageSize(const ImageSpec& descriptor);
    // The content rectangle of a vector image (kind 12) at its size, from the image headers
    // (the content id's image when the frame id is negative); all 0 for an unknown image.
    Rect vectorImageRect(const ImageSpec& descriptor);
    // The size as drawn: one frame of an animation, a scaled image as its picture lays out.
    Point naturalSize(const ImageSpec& descriptor);
    // The window layer's picture of the descriptor from this cache's list; the picture is
    // left as it was while no window layer is installed.
    void resolvePicture(Picture& picture, const ImageSpec& descriptor);
    void setAnimations(std::uint8_t on) { animations_ = on; }
    std::uint8_t animations() const { return animations_; }
    // Forgets every image (after a skin change) and takes the budgets from the screen size.
    void flush();
    // The memory registry's callback: releases at least amount bytes if it can, on the
    // main thread only (0 elsewhere, and 0 while another thread works in the cache).
    std::uint32_t releaseMemory(std::uint32_t amount);
    PictureList& pictures() override { return pictures_; }

    // What the levels hold, for whoever must look.
    std::uint32_t bitmapCount();
    std::uint32_t drawableCount();
    std::uint32_t animationCount();  // 0 before the animation level exists
    bool hasAnimationLevel();
    std::uint32_t byteBudget();
    std::int32_t entryLimit() const { return entryLimit_; }
    os::MemoryPressure::Handle memoryHandle() const { return handle_; }

protected:
    // Makes the bitmap of a descriptor of kinds 1 to 9, 11 and 12.  The program's is the
    // producers'; a test may make its own.
    virtual os::RefPtr<Bitmap> produce(const ImageSpec& descriptor);

private:
    class Locked;
    struct Loaded {
        ImageSpec descriptor;
        os::RefPtr<Bitmap> bitmap;
    };

    os::RefPtr<SharedImage> createDrawable(const ImageSpec& descriptor, std::int32_t flag);
    os::RefPtr<SharedImage> getAnimationFrame(const ImageSpec& descriptor);
    ImageLruCache<SharedImage>& animationLevel();
    // Takes what the loader thread handed over into the cache (application thread).
    void takeLoaded();
    Point stripFrameSize(const ImageSpec& strip, std::int32_t frames);

    ImageLruCache<Bitmap> bitmaps_;
    ImageLruCache<SharedImage> drawables_;
    std::unique_ptr<ImageLruCache<SharedImage>> animated_;
    ImageProducers producers_;
    PictureList pictures_;
    os::MemoryPressure::Handle handle_ = nullptr;
    os::CacheBase* holder_ = nullptr;
    os::Mutex cacheLock_;
    os::Mutex productionLock_;
    std::uint8_t animations_ = 1;

    os::Mutex loadedLock_;
    std::vector<Loaded> loaded_;
    std::atomic<bool> hasLoaded_{false};

    Point screen_;
    std::int32_t entryLimit_;
    SkinProvider* skin_;
};

}  // namespace graphics

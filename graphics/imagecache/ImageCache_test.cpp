// The image cache: limits from the screen, made once and kept, animations and
// their still images, effects, eviction by count and by bytes, memory release
// on and off the main thread, the loader thread's hand-over, the lock order,
// flush, and the real producers behind it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "base/system/Clock.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/StripImage.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SkinFileServer.h"

namespace graphics {
namespace {

constexpr Point kSmallScreen{240, 320};

ImageSpec named(std::int32_t id, std::int32_t frames = 1, std::int32_t still = -1) {
    ImageSpec d;
    d.initNamedById(id, 1, frames, still >= 0 ? &still : nullptr);
    return d;
}

ImageSpec withEffect(ImageSpec d, std::int32_t effect) {
    d.effect = effect;
    return d;
}

// A box descriptor whose producer below makes a plain bitmap of its size and fill.
ImageSpec box(std::int32_t width, std::int32_t height, Color fill) {
    return ImageSpec::roundedBox(Point{width, height}, fill, 0, 0, 0, 0, 0, 0, 0);
}

// Makes what a test asks for and counts it.  Named image n is (n + 2) pixels wide and
// twice as high, filled with a colour of its number; a box is its size in its fill.
// Ids in refused make nothing.
class TestCache : public ImageCache {
public:
    explicit TestCache(Point screen = kSmallScreen) : ImageCache(screen) {}

    static Color colourOf(std::int32_t id) { return 0xFF000000u | static_cast<Color>(id * 2654435761u >> 8); }

    int made(const ImageSpec& d) {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_[key(d)];
    }
    int madeTotal() {
        std::lock_guard<std::mutex> lock(mutex_);
        int total = 0;
        for (const auto& entry : counts_) total += entry.second;
        return total;
    }
    std::set<std::int32_t> refused;

protected:
    os::RefPtr<Bitmap> produce(const ImageSpec& d) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counts_[key(d)];
        }
        if (d.kind == 1) {
            if (refused.count(d.named.id)) return nullptr;
            auto b = os::RefPtr<Bitmap>::adopt(new Bitmap(d.named.id + 2, 2 * (d.named.id + 2)));
            b->fillRect(Rect{0, 0, b->width(), b->height()}, colourOf(d.named.id));
            return b;
        }
        if (d.kind == 2) {
            const ImageSpec::RoundedBox& r = d.roundedBoxFields;
            auto b = os::RefPtr<Bitmap>::adopt(new Bitmap(r.width, r.height));
            b->fillRect(Rect{0, 0, r.width, r.height}, r.fill);
            return b;
        }
        return nullptr;
    }

private:
    static std::pair<std::int32_t, std::uint32_t> key(const ImageSpec& d) {
        return {d.kind * 16 + d.effect, ImageSpec::hash(d)};
    }
    std::mutex mutex_;
    std::map<std::pair<std::int32_t, std::uint32_t>, int> counts_;
};

Color pixelAt(const Painter& p, std::int32_t x, std::int32_t y) {
    Color c = 0;
    p.getPixel(c, x, y);
    return c;
}

Bitmap* bitmapOf(const os::RefPtr<SharedImage>& image) {
    auto* b = dynamic_cast<BitmapImage*>(image.get());
    return b ? b->bitmap() : nullptr;
}

TEST(ImageCache, LimitsFollowTheScreen) {
    struct Case {
        Point screen;
        std::uint32_t budget;
        std::int32_t entries;
    };
    const Case cases[] = {
        {{240, 320}, 2500000u, 200},
        {{800, 480}, 7680000u, 200},
        {{800, 600}, 9600000u, 250},
        {{0, 0}, 2500000u, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y);
        EXPECT_EQ(ImageCache::byteBudgetFor(c.screen), c.budget);
        EXPECT_EQ(ImageCache::entryLimitFor(c.screen), c.entries);
    }
    // A new screen size reaches the budget at the next flush; the entry limit stays.
    TestCache cache(Point{800, 600});
    EXPECT_EQ(cache.byteBudget(), 9600000u);
    cache.setScreenSize(Point{240, 320});
    EXPECT_EQ(cache.byteBudget(), 9600000u);
    cache.flush();
    EXPECT_EQ(cache.byteBudget(), 2500000u);
    EXPECT_EQ(cache.entryLimit(), 250);
}

TEST(ImageCache, MakesEachImageOnceAndEverythingAnewAfterAFlush) {
    TestCache cache;
    const ImageSpec d = named(5);
    EXPECT_FALSE(cache.find(d));
    const os::RefPtr<Bitmap> first = cache.getBitmap(d);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 7);
    EXPECT_EQ(cache.getBitmap(d).get(), first.get());
    EXPECT_EQ(cache.find(d).get(), first.get());
    ImageSpec sameFile = named(5, 1);
    sameFile.named.name = u"a_name_makes_no_difference.png";
    EXPECT_EQ(cache.getBitmap(sameFile).get(), first.get());
    const os::RefPtr<SharedImage> image = cache.get(d, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(bitmapOf(image), first.get());
    EXPECT_EQ(cache.get(d, 0).get(), image.get());
    EXPECT_EQ(cache.made(d), 1);
    EXPECT_EQ(cache.imageSize(d), (Point{7, 14}));
    ASSERT_TRUE(cache.pictures().pushBack(Picture(3, 3)));

    cache.flush();
    EXPECT_EQ(cache.bitmapCount(), 0u);
    EXPECT_EQ(cache.drawableCount(), 0u);
    EXPECT_EQ(cache.pictures().size(), 0u);
    EXPECT_FALSE(cache.find(d));
    const os::RefPtr<SharedImage> again = cache.get(d, 0);
    EXPECT_NE(again.get(), image.get());
    EXPECT_NE(bitmapOf(again), first.get());
    EXPECT_EQ(cache.made(d), 2);
    // What a caller holds outlives the flush.
    EXPECT_EQ(first->refCount, 2);  // this test's and the old image's
}

TEST(ImageCache, NothingMadeIsNothingKept) {
    TestCache cache;
    cache.refused.insert(9);
    EXPECT_FALSE(cache.getBitmap(named(9)));
    EXPECT_FALSE(cache.get(named(9), 0));
    EXPECT_EQ(cache.imageSize(named(9)), (Point{0, 0}));
    EXPECT_EQ(cache.bitmapCount(), 0u);
    EXPECT_EQ(cache.drawableCount(), 0u);
    EXPECT_EQ(cache.made(named(9)), 3);  // every request tries again

    // No image and animation frames are nobody's to make; odd kinds get an empty image.
    EXPECT_FALSE(cache.get(ImageSpec(), 0));
    EXPECT_FALSE(cache.createImage(ImageSpec::animationFrame(named(40, 8, 39), 0)));
    ImageSpec odd = named(3);
    odd.kind = 13;
    const os::RefPtr<SharedImage> empty = cache.get(odd, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), (Point{0, 0}));
    EXPECT_EQ(cache.madeTotal(), 3);

    // A bitmap without pixels stays kept but is handed out as none.
    os::RefPtr<Bitmap> hollow = os::RefPtr<Bitmap>::adopt(new Bitmap(static_cast<os::InputStream*>(nullptr)));
    ASSERT_FALSE(hollow->isValid());
    cache.applyEffect(named(11), hollow);
    EXPECT_TRUE(cache.find(named(11)));
    EXPECT_FALSE(cache.getBitmap(named(11)));
    EXPECT_EQ(cache.made(named(11)), 0);
}

TEST(ImageCache, AnimationsShowTheirFramesOrStandForTheirStill) {
    os::ManualTickSource clock(0);
    os::ScopedTickSource installed(clock);
    TestCache cache;
    const ImageSpec strip = named(40, 8, 39);  // 42 x 84: eight frames 10 rows high

    // Asked for as a skin image, an animation is its still image.
    const os::RefPtr<SharedImage> still = cache.get(strip, 0);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size(), (Point{41, 82}));
    EXPECT_EQ(cache.made(named(39)), 1);
    EXPECT_EQ(cache.made(strip), 0);

    clock.set(130);
    const ImageSpec early = ImageSpec::animationFrame(strip, 0);  // frame 1
    clock.set(880);
    const ImageSpec late = ImageSpec::animationFrame(strip, 0);  // frame 7
    const os::RefPtr<SharedImage> a = cache.get(early, 0);
    auto* animated = dynamic_cast<StripImage*>(a.get());
    ASSERT_NE(animated, nullptr);
    EXPECT_EQ(animated->currentFrame(), 1u);
    EXPECT_EQ(a->size(), (Point{42, 10}));
    const os::RefPtr<SharedImage> b = cache.get(late, 0);
    EXPECT_EQ(b.get(), a.get());
    EXPECT_EQ(animated->currentFrame(), 7u);  // the last request's frame
    EXPECT_EQ(cache.animationCount(), 1u);
    EXPECT_EQ(cache.made(strip), 1);
    EXPECT_EQ(cache.naturalSize(late), (Point{42, 10}));
    EXPECT_EQ(cache.naturalSize(strip), (Point{42, 10}));

    // With animations off the frames are the still image.
    cache.setAnimations(0);
    EXPECT_EQ(cache.get(late, 0).get(), still.get());
    EXPECT_EQ(cache.naturalSize(late), (Point{41, 82}));
    EXPECT_EQ(cache.naturalSize(strip), (Point{41, 82}));
    EXPECT_EQ(cache.animationCount(), 1u);
}

TEST(ImageCache, EffectsAreAppliedOnceAndGreyImagesAreFlagged) {
    struct Case {
        std::int32_t effect;
        Color expected;
    };
    // The pixel (r 100, g 50, b 30, alpha 100).  Highlight: a = 60 - 32 = 28, 2c - a and
    // 2 alpha; grey: the channels' mean; darken: half each channel, alpha kept.
    const Color source = 0x641E3264u;
    const Case cases[] = {
        {0, source},
        {1, 0xC82048ACu},
        {2, 0x643C3C3Cu},
        {3, 0x640F1932u},
    };
    TestCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        const ImageSpec d = withEffect(box(3, 3, source), c.effect);
        const os::RefPtr<Bitmap> made = cache.getBitmap(d);
        ASSERT_TRUE(made);
        EXPECT_EQ(pixelAt(*made, 1, 1), c.expected);
        // A second request is the kept bitmap, not the effect again.
        EXPECT_EQ(pixelAt(*cache.getBitmap(d), 1, 1), c.expected);
        const os::RefPtr<SharedImage> image = cache.get(d, 0);
        EXPECT_EQ(image->flag, c.effect == 2 ? 1 : 0);
    }
    // The plain box and its effects are four images.
    EXPECT_EQ(cache.bitmapCount(), 4u);
}

TEST(ImageCache, TintLaysTheImageAtHalfOverTheTintColour) {
    // Left half clear, right half opaque white, bottom quarter opaque black.
    class HalfClear : public TestCache {
    protected:
        os::RefPtr<Bitmap> produce(const ImageSpec& d) override {
            auto b =
                os::RefPtr<Bitmap>::adopt(new Bitmap(d.roundedBoxFields.width, d.roundedBoxFields.height));
            b->fillRect(Rect{0, 0, 32, 32}, 0x00000000u);
            b->fillRect(Rect{16, 0, 32, 32}, 0xFFFFFFFFu);
            b->fillRect(Rect{0, 24, 32, 32}, 0xFF000000u);
            return b;
        }
    };
    HalfClear cache;
    const os::RefPtr<Bitmap> plain = cache.getBitmap(box(32, 32, 0));
    const os::RefPtr<Bitmap> tinted = cache.getBitmap(withEffect(box(32, 32, 0), 4));
    ASSERT_TRUE(plain && tinted);
    EXPECT_NE(tinted.get(), plain.get());
    EXPECT_EQ(tinted->width(), 32);
    EXPECT_EQ(tinted->height(), 32);
    testing::saveForLooking(*tinted, "image_cache_tint");

    auto channel = [](Color c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    const Color clear = pixelAt(*tinted, 4, 4);
    const Color white = pixelAt(*tinted, 24, 4);
    const Color black = pixelAt(*tinted, 24, 30);
    // Clear pixels leave the tint colour; opaque ones are half the image, half the tint.
    EXPECT_EQ(clear, ImageCache::kTintColour);
    EXPECT_NEAR(channel(white, 0), 127, 2);
    EXPECT_NEAR(channel(white, 8), 128 + 127 / 2, 2);
    EXPECT_NEAR(channel(white, 16), 255, 1);
    EXPECT_NEAR(channel(black, 0), 0, 1);
    EXPECT_NEAR(channel(black, 8), 64, 2);
    EXPECT_NEAR(channel(black, 16), 128, 2);
    EXPECT_EQ(channel(black, 24), 255);
}

TEST(ImageCache, The201stImageEvictsTheLeastRecentlyUsed) {
    // One-pixel boxes, so that only the entry limit counts.
    auto tiny = [](std::int32_t n) { return box(1, 1, 0xFF000000u | static_cast<Color>(n)); };
    TestCache cache(kSmallScreen);
    ASSERT_EQ(cache.entryLimit(), 200);
    for (std::int32_t n = 1; n <= 200; ++n) ASSERT_TRUE(cache.getBitmap(tiny(n)));
    ASSERT_TRUE(cache.find(tiny(1)));  // 1 used again: 2 is the oldest now
    ASSERT_TRUE(cache.getBitmap(tiny(201)));
    EXPECT_EQ(cache.bitmapCount(), 200u);
    EXPECT_FALSE(cache.find(tiny(2)));
    EXPECT_TRUE(cache.find(tiny(1)));
    EXPECT_TRUE(cache.find(tiny(3)));
    // Asked for again, the evicted image is made anew and evicts the next oldest (3 was
    // just looked at).
    ASSERT_TRUE(cache.getBitmap(tiny(2)));
    EXPECT_EQ(cache.made(tiny(2)), 2);
    EXPECT_EQ(cache.made(tiny(1)), 1);
    EXPECT_FALSE(cache.find(tiny(4)));
    EXPECT_TRUE(cache.find(tiny(5)));
}

TEST(ImageCache, OverTheBudgetOldBitmapsGoBeforeTheNewOneIsKept) {
    TestCache cache(kSmallScreen);                   // 2,500,000 bytes
    const ImageSpec a = box(500, 500, 0xFF0000FFu);  // 1,000,000 bytes each
    const ImageSpec b = box(500, 500, 0xFF00FF00u);
    const ImageSpec c = box(500, 500, 0xFFFF0000u);
    ASSERT_TRUE(cache.getBitmap(a));
    ASSERT_TRUE(cache.getBitmap(b));
    ASSERT_TRUE(cache.find(a));  // b is the oldest now
    ASSERT_TRUE(cache.getBitmap(c));
    EXPECT_EQ(cache.bitmapCount(), 2u);
    EXPECT_FALSE(cache.find(b));
    EXPECT_TRUE(cache.find(a));
    EXPECT_TRUE(cache.find(c));
}

TEST(ImageCache, MemoryIsReleasedOnTheMainThreadOnly) {
    TestCache cache;
    for (std::int32_t id = 1; id <= 10; ++id) {
        ASSERT_TRUE(cache.get(named(id), 0));
    }
    ASSERT_EQ(cache.bitmapCount(), 10u);
    ASSERT_EQ(cache.drawableCount(), 10u);
    ASSERT_FALSE(cache.hasAnimationLevel());

    std::uint32_t fromWorker = 1;
    std::size_t registryFromWorker = 0;
    std::thread worker([&] {
        fromWorker = cache.releaseMemory(os::MemoryPressure::Everything);
        registryFromWorker = os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    });
    worker.join();
    EXPECT_EQ(fromWorker, 0u);
    EXPECT_EQ(cache.bitmapCount(), 10u);
    EXPECT_EQ(cache.drawableCount(), 10u);
    static_cast<void>(registryFromWorker);  // other holders may have given some

    // On the main thread a small request takes the oldest bitmap only.
    const std::uint32_t oldest = 3 * 6 * 4;  // named(1) is 3 x 6
    EXPECT_GE(cache.releaseMemory(1), oldest);
    EXPECT_EQ(cache.bitmapCount(), 9u);
    EXPECT_EQ(cache.drawableCount(), 10u);
    // Everything: every level, the animation level made on the way.
    EXPECT_GT(os::MemoryPressure::instance().release(os::MemoryPressure::Everything), 0u);
    EXPECT_EQ(cache.bitmapCount(), 0u);
    EXPECT_EQ(cache.drawableCount(), 0u);
    EXPECT_TRUE(cache.hasAnimationLevel());
}

TEST(ImageCache, TheLoaderThreadsBitmapsReachTheCacheOnTheApplicationThread) {
    TestCache cache;
    const ImageSpec avatar = withEffect(ImageSpec::sourceAvatarImage(0xABCDu, 4, 4, 1), 3);
    Bitmap* handed = nullptr;
    bool emptiedOnLoader = false;
    bool keptFromLoader = true;
    std::thread loader([&] {
        auto bitmap = os::RefPtr<Bitmap>::adopt(new Bitmap(4, 4));
        bitmap->fillRect(Rect{0, 0, 4, 4}, 0xFF8080FEu);
        handed = bitmap.get();
        cache.storeLoaded(avatar, std::move(bitmap));
        emptiedOnLoader = !bitmap;
        keptFromLoader = static_cast<bool>(cache.find(avatar));  // not before the hand-over
    });
    loader.join();
    EXPECT_TRUE(emptiedOnLoader);
    EXPECT_FALSE(keptFromLoader);
    EXPECT_EQ(cache.bitmapCount(), 0u);

    const os::RefPtr<Bitmap> kept = cache.find(avatar);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.get(), handed);
    EXPECT_EQ(kept->refCount, 2);                  // the cache's and this test's: the loader kept none
    EXPECT_EQ(pixelAt(*kept, 0, 0), 0xFF40407Fu);  // darkened once, on the way in

    // A second store of the same avatar replaces the first.
    auto newer = os::RefPtr<Bitmap>::adopt(new Bitmap(4, 4));
    Bitmap* newerRaw = newer.get();
    cache.storeLoaded(avatar, std::move(newer));
    EXPECT_EQ(cache.bitmapCount(), 1u);
    EXPECT_EQ(cache.find(avatar).get(), newerRaw);
    EXPECT_EQ(kept->refCount, 1);
    EXPECT_EQ(cache.made(avatar), 0);
}

// Bitmaps the loader finished but the application has not taken yet are memory too: a
// release that the levels cannot cover drops them (they are made again when asked for).
TEST(ImageCache, AReleaseDropsTheLoadersWaitingBitmaps) {
    TestCache cache;
    const ImageSpec avatar = ImageSpec::sourceAvatarImage(0x1234u, 8, 8, 1);
    std::thread loader([&] { cache.storeLoaded(avatar, os::RefPtr<Bitmap>::adopt(new Bitmap(8, 8))); });
    loader.join();
    EXPECT_GE(cache.releaseMemory(os::MemoryPressure::Everything), 8u * 8u * 4u);
    EXPECT_FALSE(cache.find(avatar)) << "dropped, not taken in";
    EXPECT_EQ(cache.bitmapCount(), 0u);
}

// The friends service's avatars: only their pending requests matter here.
class CountingAvatars : public AvatarSource {
public:
    CountingAvatars() { setCurrent(this); }
    ~CountingAvatars() override { setCurrent(nullptr); }
    os::RefPtr<Bitmap> makeFriendAvatar(const ImageSpec&) override { return nullptr; }
    os::RefPtr<Bitmap> makeSourceAvatar(const ImageSpec&) override { return nullptr; }
    void cancelPending() override { ++cancels; }
    int cancels = 0;
};

TEST(ImageCache, PendingAvatarsAreCancelledWhenBitmapsDoNotCoverARelease) {
    CountingAvatars avatars;
    {
        TestCache cache;
        ASSERT_TRUE(cache.get(named(1), 0));  // 72 bytes of bitmap
        EXPECT_GE(cache.releaseMemory(10), 10u);
        EXPECT_EQ(avatars.cancels, 0);
        ASSERT_TRUE(cache.get(named(2), 0));
        static_cast<void>(cache.releaseMemory(os::MemoryPressure::Everything));
        EXPECT_EQ(avatars.cancels, 1);
    }
    EXPECT_EQ(avatars.cancels, 2);  // and once more when the cache goes
}

// The registry's order is holder lock, then the cache's lock; lookups take them the
// other way round.  The main thread releasing memory while a worker looks up and
// stores must never wait for ever.
TEST(ImageCache, ReleasingMemoryWhileAnotherThreadStoresFinishes) {
    TestCache cache;
    ASSERT_TRUE(cache.getBitmap(named(1)));
    os::CacheBase* holder = os::MemoryPressure::holderOf(cache.memoryHandle());

    // The registry holds the holder's lock; a worker takes the cache lock and waits for the
    // holder's.  The sleep only gives the worker time to get there: releasing memory must
    // come back either way.
    holder->mutex().lock();
    std::atomic<bool> looking{false};
    std::thread blocked([&] {
        looking.store(true);
        static_cast<void>(cache.find(named(1)));
    });
    while (!looking.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    static_cast<void>(cache.releaseMemory(os::MemoryPressure::Everything));
    holder->mutex().unlock();
    blocked.join();

    // Then both at full speed.
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        std::int32_t id = 0;
        while (!stop.load()) {
            const ImageSpec d = named(id++ % 300);
            auto bitmap = os::RefPtr<Bitmap>::adopt(new Bitmap(2, 2));
            bitmap->fillRect(Rect{0, 0, 2, 2}, 0xFF336699u);
            cache.storeLoaded(withEffect(d, 1), std::move(bitmap));
            static_cast<void>(cache.getBitmap(d));
            static_cast<void>(cache.find(d));
        }
    });
    std::uint32_t released = 0;
    for (int i = 0; i < 2000; ++i) {
        // As the registry calls it: the holder's lock held.
        holder->mutex().lock();
        released += cache.releaseMemory(os::MemoryPressure::Everything);
        holder->mutex().unlock();
        cache.find(named(0));  // takes what the worker handed over
    }
    stop.store(true);
    worker.join();
    EXPECT_GT(cache.madeTotal(), 0);
    static_cast<void>(released);
}

// --- Behind the real producers -----------------------------------------------------

// The window layer's frames, as far as the cache uses them.
class RecordingFrames : public FrameServices {
public:
    RecordingFrames() { setCurrent(this); }
    ~RecordingFrames() override { setCurrent(nullptr); }

    os::RefPtr<Bitmap> renderScaled(PictureList&, const ImageSpec& d) override {
        return os::RefPtr<Bitmap>::adopt(new Bitmap(d.scaled.width, d.scaled.height));
    }
    os::RefPtr<SharedImage> makeScaledImage(const ImageSpec& base, Point size, float xScale, float yScale,
                                            std::int32_t flag) override {
        scaledBase = base;
        scaledSize = size;
        scales = {xScale, yScale};
        scaledFlag = flag;
        auto bitmap = os::RefPtr<Bitmap>::adopt(new Bitmap(size));
        return os::RefPtr<SharedImage>::adopt(new BitmapImage(bitmap));
    }
    void resolvePicture(PictureList& pictures, Picture& picture, const ImageSpec& d) override {
        Picture resolved(d.scaled.width, d.scaled.height);
        resolved.naturalWidth = d.scaled.width - 2;
        resolved.naturalHeight = d.scaled.height - 2;
        static_cast<void>(pictures.pushBack(resolved));
        picture = resolved;
    }
    void setImage(Picture&, const ImageSpec&, std::int32_t, std::int32_t) override {}
    void drawBox(Canvas&, const Rect&, const ImageSpec&) override {}
    void drawContent(Canvas&, const Rect&, const Picture&, const ImageSpec&, std::int32_t) override {}

    ImageSpec scaledBase;
    Point scaledSize{0, 0};
    std::pair<float, float> scales{0.0f, 0.0f};
    std::int32_t scaledFlag = -1;
};

TEST(ImageCache, ScaledImagesComeFromTheWindowLayer) {
    ImageCache cache(kSmallScreen);
    ImageSpec base = named(12);
    base.named.frames = 3;
    const ImageSpec scaled = ImageSpec::scaledImage(Point{30, 20}, base, 0.5f, -1.0f);
    EXPECT_FALSE(cache.get(scaled, 7));  // no window layer yet
    EXPECT_EQ(cache.naturalSize(scaled), (Point{0, 0}));
    {
        RecordingFrames frames;
        const os::RefPtr<SharedImage> image = cache.get(scaled, 7);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), (Point{30, 20}));
        EXPECT_EQ(frames.scaledBase.kind, 1);
        EXPECT_EQ(frames.scaledBase.named.id, 12);
        EXPECT_EQ(frames.scaledBase.named.frames, 1);
        EXPECT_EQ(frames.scaledBase.named.baseId, -1);
        EXPECT_EQ(frames.scaledSize, (Point{30, 20}));
        EXPECT_EQ(frames.scales, (std::pair<float, float>{0.5f, -1.0f}));
        EXPECT_EQ(frames.scaledFlag, 7);
        EXPECT_EQ(cache.get(scaled, 7).get(), image.get());
        // Its natural size is its picture's, resolved into the cache's own list.
        EXPECT_EQ(cache.naturalSize(scaled), (Point{28, 18}));
        EXPECT_EQ(cache.pictures().size(), 1u);
    }
}

TEST(ImageCache, RealProducersMakeNamedImagesBoxesAndMeasureVectorImages) {
    testing::SkinFileServer skin;
    skin.put(70,
             std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\" "
                         "viewBox=\"0 0 100 50\"><rect width=\"100\" height=\"50\" fill=\"#f00\"/></svg>"));
    skin.put(71,
             std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"100\" "
                         "viewBox=\"0 0 10 100\"><rect width=\"10\" height=\"100\" fill=\"#00f\"/></svg>"));
    ImageCache cache(kSmallScreen, &skin);

    // A file the skin does not have is a 1 x 1 image, kept like any other.
    const os::RefPtr<Bitmap> missing = cache.getBitmap(named(3));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->width(), 1);
    EXPECT_EQ(cache.getBitmap(named(3)).get(), missing.get());

    const os::RefPtr<SharedImage> boxed = cache.get(box(12, 9, 0xFF00FF00u), 0);
    ASSERT_TRUE(boxed);
    EXPECT_EQ(boxed->size(), (Point{12, 9}));
    testing::saveForLooking(*bitmapOf(boxed), "image_cache_real_box");

    // Vector images are measured without being made; with a frame, the frame decides.
    const Point content = cache.imageSize(ImageSpec::vectorImageOfSize(70, Point{40, 1}));
    EXPECT_EQ(content, (Point{40, 20}));
    const Point framed = cache.imageSize(ImageSpec::vectorImage(70, 71, 40, 1, 0, 0, 0.0f, 0.0f));
    EXPECT_EQ(framed, content);
    EXPECT_EQ(cache.bitmapCount(), 2u);
    EXPECT_EQ(cache.imageSize(ImageSpec::vectorImageOfSize(72, Point{40, 1})), (Point{0, 0}));
}

}  // namespace
}  // namespace graphics

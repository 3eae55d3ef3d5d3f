// Several threads asking one image cache for the same and for different
// images while it evicts all the time, a loader thread handing avatars over,
// and memory released from the main thread and from workers.  Every bitmap
// handed out is checked pixel by pixel, also long after it left the cache, and
// the reference counts come out right at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {
namespace {

constexpr std::int32_t kSide = 160;    // 102,400 bytes a bitmap
constexpr std::uint32_t kImages = 48;  // about twice the 2,500,000-byte budget
constexpr std::uint32_t kShared = 12;  // images every worker asks for
constexpr int kWorkers = 4;
constexpr int kRounds = 300;

// The pixel every image of a seed has at (x, y); opaque, so darkening is exact.
std::uint32_t patternAt(std::uint32_t seed, std::int32_t x, std::int32_t y) {
    const std::uint32_t v = seed * 2654435761u ^ (static_cast<std::uint32_t>(x) * 0x00010307u) ^
                            (static_cast<std::uint32_t>(y) * 0x00070301u);
    return 0xFF000000u | (v & 0x00FFFFFFu);
}

std::uint32_t darkened(std::uint32_t pixel) { return (pixel & 0xFF000000u) | ((pixel >> 1) & 0x007F7F7Fu); }

os::RefPtr<Bitmap> patterned(std::uint32_t seed) {
    auto bitmap = os::RefPtr<Bitmap>::adopt(new Bitmap(kSide, kSide));
    Surface& s = *bitmap->target;
    for (std::int32_t y = 0; y < kSide; ++y)
        for (std::int32_t x = 0; x < kSide; ++x) *s.pixel32(x, y) = patternAt(seed, x, y);
    return bitmap;
}

// Image n: a box whose fill word carries n; odd images are darkened.
ImageSpec image(std::uint32_t n) {
    ImageSpec d = ImageSpec::roundedBox(Point{kSide, kSide}, n, 0, 0, 0, 0, 0, 0, 0);
    d.effect = n % 2 == 1 ? 3 : 0;
    return d;
}

// Avatar n from the loader, darkened on the way in.
ImageSpec avatar(std::uint32_t n) {
    ImageSpec d = ImageSpec::sourceAvatarImage(1000 + n, kSide, kSide, 1);
    d.effect = 3;
    return d;
}

std::uint32_t seedOf(const ImageSpec& d) {
    return d.kind == 2 ? d.roundedBoxFields.fill : d.sourceAvatar.sourceKey;
}

// Whether the bitmap is the descriptor's picture, effect applied exactly once.
bool showsItsImage(const Bitmap& bitmap, const ImageSpec& d) {
    if (bitmap.width() != kSide || bitmap.height() != kSide) return false;
    const Surface& s = *bitmap.target;
    const std::uint32_t seed = seedOf(d);
    for (std::int32_t y = 0; y < kSide; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(s.row(y));
        for (std::int32_t x = 0; x < kSide; ++x) {
            const std::uint32_t want =
                d.effect == 3 ? darkened(patternAt(seed, x, y)) : patternAt(seed, x, y);
            if (row[x] != want) return false;
        }
    }
    return true;
}

// Keeps the compiler from dropping the copies of a pointer.
void keepPointer(const Bitmap* bitmap) {
    static std::atomic<const Bitmap*> sink{nullptr};
    sink.store(bitmap, std::memory_order_relaxed);
}

class PatternCache : public ImageCache {
public:
    PatternCache() : ImageCache(Point{240, 320}) {}
    std::atomic<int> made{0};

protected:
    os::RefPtr<Bitmap> produce(const ImageSpec& d) override {
        if (d.kind != 2) return nullptr;
        ++made;
        return patterned(d.roundedBoxFields.fill);
    }
};

struct Held {
    ImageSpec descriptor;
    os::RefPtr<Bitmap> bitmap;
};

TEST(ImageCacheStress, ManyThreadsAskWhileTheCacheEvicts) {
    PatternCache cache;
    std::atomic<int> wrong{0};
    std::atomic<int> handedOut{0};
    std::atomic<bool> workersDone{false};
    std::atomic<std::uint32_t> releasedOffMain{0};

    // Each worker asks for the shared images and for its own, holds some for a while and
    // looks at them again after they may have left the cache.
    auto worker = [&](std::uint32_t self) {
        std::vector<Held> held;
        std::uint32_t state = self * 7919u + 1;
        for (int round = 0; round < kRounds; ++round) {
            state = state * 1103515245u + 12345u;
            const std::uint32_t pick = (state >> 8) % (2 * kShared);
            const std::uint32_t n =
                pick < kShared ? pick : kShared + self * ((kImages - kShared) / kWorkers) + pick % 9;
            const ImageSpec d = image(n);
            os::RefPtr<Bitmap> bitmap = round % 5 == 0 ? cache.find(d) : cache.getBitmap(d);
            if (!bitmap) continue;
            ++handedOut;
            if (!showsItsImage(*bitmap, d)) ++wrong;
            // References are passed around, as drawing code does with what it was handed:
            // here all threads count references to the shared images at once.
            for (int k = 0; k < 2000; ++k) {
                os::RefPtr<Bitmap> passed(bitmap);
                os::RefPtr<Bitmap> again = passed;
                keepPointer(again.get());
            }
            if (round % 3 == 0) held.push_back(Held{d, bitmap});
            if (held.size() > 6) {
                if (!showsItsImage(*held.front().bitmap, held.front().descriptor)) ++wrong;
                held.erase(held.begin());
            }
        }
        for (const Held& h : held)
            if (!showsItsImage(*h.bitmap, h.descriptor)) ++wrong;
    };

    // The avatar loader: decodes (here: paints) and hands over.
    auto loader = [&] {
        for (std::uint32_t n = 0; n < 40; ++n) {
            os::RefPtr<Bitmap> bitmap = patterned(1000 + n);
            cache.storeLoaded(avatar(n), std::move(bitmap));
            if (bitmap) ++wrong;  // the reference must have been taken over
        }
    };

    // Memory pressure from a thread that is not the main one: the cache gives nothing.
    auto squeezer = [&] {
        while (!workersDone.load()) {
            releasedOffMain += cache.releaseMemory(os::MemoryPressure::Everything);
            static_cast<void>(os::MemoryPressure::instance().release(500000));
            std::this_thread::yield();
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kWorkers; ++t) threads.emplace_back(worker, static_cast<std::uint32_t>(t));
    threads.emplace_back(loader);
    std::thread squeeze(squeezer);

    // The application thread: drawable images, the loader's avatars, memory pressure.
    std::vector<Held> survivors;
    for (int round = 0; round < kRounds; ++round) {
        const std::uint32_t n = static_cast<std::uint32_t>(round * 5) % kImages;
        const os::RefPtr<SharedImage> drawable = cache.get(image(n), 0);
        auto* bitmapImage = dynamic_cast<BitmapImage*>(drawable.get());
        if (!bitmapImage || !bitmapImage->bitmap() || !showsItsImage(*bitmapImage->bitmap(), image(n)))
            ++wrong;
        const ImageSpec a = avatar(static_cast<std::uint32_t>(round) % 40);
        if (os::RefPtr<Bitmap> loaded = cache.find(a)) {
            ++handedOut;
            if (!showsItsImage(*loaded, a)) ++wrong;
        }
        if (round % 25 == 0) static_cast<void>(cache.releaseMemory(300000));
        if (round % 40 == 0) static_cast<void>(os::MemoryPressure::instance().release(1000000));
        if (round % 50 == 0)
            survivors.push_back(
                Held{image(n), os::RefPtr<Bitmap>(bitmapImage ? bitmapImage->bitmap() : nullptr)});
    }
    for (std::thread& t : threads) t.join();
    workersDone.store(true);
    squeeze.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(handedOut.load(), kWorkers * kRounds / 2);
    EXPECT_EQ(releasedOffMain.load(), 0u);
    // Far more was made than fits: the cache kept evicting.
    EXPECT_GT(cache.made.load(), static_cast<int>(kImages));
    EXPECT_LE(cache.bitmapCount(), 25u);

    // With the workers gone nothing evicts: a last batch from the loader is all there,
    // darkened once, after the application thread's next look.
    std::thread lastBatch([&] {
        for (std::uint32_t n = 40; n < 50; ++n) cache.storeLoaded(avatar(n), patterned(1000 + n));
    });
    lastBatch.join();
    for (std::uint32_t n = 40; n < 50; ++n) {
        const os::RefPtr<Bitmap> loaded = cache.find(avatar(n));
        ASSERT_TRUE(loaded) << n;
        EXPECT_TRUE(showsItsImage(*loaded, avatar(n))) << n;
    }

    // When the cache lets everything go, the bitmaps held here are held by nobody else:
    // no reference was lost or gained across the threads.
    for (std::uint32_t n = 0; n < kShared; ++n) {
        if (os::RefPtr<Bitmap> kept = cache.find(image(n))) survivors.push_back(Held{image(n), kept});
    }
    cache.flush();
    for (const Held& h : survivors) {
        ASSERT_TRUE(h.bitmap);
        // A bitmap the cache never let go of is held once for each time it
        // was put aside here.
        const auto holders = std::count_if(survivors.begin(), survivors.end(), [&](const Held& other) {
            return other.bitmap.get() == h.bitmap.get();
        });
        EXPECT_EQ(h.bitmap->refCount, holders);
        EXPECT_TRUE(showsItsImage(*h.bitmap, h.descriptor));
    }
}

}  // namespace
}  // namespace graphics

// The least-recently-used store under the image cache: eviction order by
// entry limit and by byte budget, a second put of one key, what a release
// gives back, and the recount of values whose size changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/imagecache/ImageLruCache.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {
namespace {

using BitmapCache = ImageLruCache<Bitmap>;
using ImageCacheLevel = ImageLruCache<SharedImage>;
constexpr std::uint32_t kEntry = BitmapCache::kEntryBytes;

ImageSpec key(std::int32_t id) {
    ImageSpec d;
    d.initNamedById(id, 1, 1, nullptr);
    return d;
}

// A square bitmap of side pixels: 4 * side * side bytes.
os::RefPtr<Bitmap> bitmapOf(std::int32_t side) { return os::RefPtr<Bitmap>::adopt(new Bitmap(side, side)); }

std::vector<std::int32_t> idsInOrder(const BitmapCache& cache) {
    std::vector<std::int32_t> ids;
    cache.forEachKey([&](const ImageSpec& k) { ids.push_back(k.named.id); });
    return ids;
}

TEST(ImageLruCache, TheEntryLimitEvictsTheLeastRecentlyUsed) {
    BitmapCache cache(1000000, 3, false);
    std::vector<os::RefPtr<Bitmap>> bitmaps;
    for (std::int32_t id = 1; id <= 3; ++id) {
        bitmaps.push_back(bitmapOf(2));
        ASSERT_NE(cache.put(key(id), bitmaps.back()), nullptr);
    }
    EXPECT_EQ(idsInOrder(cache), (std::vector<std::int32_t>{3, 2, 1}));
    ASSERT_NE(cache.find(key(1)), nullptr);  // 1 is used again: 2 is now the oldest
    EXPECT_EQ(idsInOrder(cache), (std::vector<std::int32_t>{1, 3, 2}));

    bitmaps.push_back(bitmapOf(2));
    cache.put(key(4), bitmaps.back());
    EXPECT_EQ(idsInOrder(cache), (std::vector<std::int32_t>{4, 1, 3}));
    EXPECT_EQ(cache.find(key(2)), nullptr);
    EXPECT_EQ(bitmaps[1]->refCount, 1);  // the cache let its reference go
    EXPECT_EQ(bitmaps[0]->refCount, 2);
    EXPECT_EQ(cache.usedBytes(), 3 * (16 + kEntry));
    // An evicted entry's node is reused by the entry that evicted it.
    EXPECT_EQ(cache.nodePool().liveCount(), 3u);
    bitmaps.push_back(bitmapOf(2));
    cache.put(key(5), bitmaps.back());
    EXPECT_EQ(cache.nodePool().liveCount(), 3u);
    EXPECT_EQ(cache.count(), 3u);
}

TEST(ImageLruCache, OverTheBudgetOldEntriesGoBeforeTheNewOneComesIn) {
    // Three 5 x 5 bitmaps (100 bytes each, 152 with the entry) fill the budget.
    BitmapCache cache(3 * (100 + kEntry), 200, false);
    for (std::int32_t id = 1; id <= 3; ++id) cache.put(key(id), bitmapOf(5));
    EXPECT_EQ(cache.usedBytes(), 3 * (100 + kEntry));
    EXPECT_EQ(cache.count(), 3u);

    // The fourth is 152 bytes over: eviction counts only the values' bytes, so two old
    // entries (200 bytes) go to cover the excess.
    cache.put(key(4), bitmapOf(5));
    EXPECT_EQ(idsInOrder(cache), (std::vector<std::int32_t>{4, 3}));
    EXPECT_EQ(cache.usedBytes(), 2 * (100 + kEntry));

    // A value larger than the whole budget empties the cache and still goes in.
    cache.put(key(5), bitmapOf(20));
    EXPECT_EQ(idsInOrder(cache), (std::vector<std::int32_t>{5}));
    EXPECT_EQ(cache.usedBytes(), 1600 + kEntry);
}

TEST(ImageLruCache, APutOfAKeyAlreadyThereReplacesIt) {
    BitmapCache cache(1000000, 200, false);
    auto first = bitmapOf(3);
    auto second = bitmapOf(4);
    cache.put(key(7), bitmapOf(1));
    cache.put(key(7), first);
    ImageSpec sameImage = key(7);
    sameImage.named.name = u"another_name.png";  // names do not make another image
    BitmapCache::Value* stored = cache.put(sameImage, second);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->get(), second.get());

    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(first->refCount, 1);
    EXPECT_EQ(second->refCount, 2);
    EXPECT_EQ(cache.usedBytes(), 64 + kEntry);
    ASSERT_NE(cache.find(key(7)), nullptr);
    EXPECT_EQ(cache.find(key(7))->get(), second.get());
    // Index and list agree: one eviction empties both.
    EXPECT_TRUE(cache.evictOne());
    EXPECT_EQ(cache.find(key(7)), nullptr);
    EXPECT_FALSE(cache.evictOne());
    EXPECT_EQ(cache.usedBytes(), 0u);
    EXPECT_EQ(second->refCount, 1);
}

// A key that does not equal itself could never be found or dropped again: such keys are
// not stored, so nothing of them stays behind in the index.
TEST(ImageLruCache, KeysThatAreNotEqualToThemselvesAreNotStored) {
    BitmapCache cache(1u << 30, 4, false);
    cache.put(key(1), bitmapOf(1));
    const std::size_t held = cache.memorySize();
    ImageSpec unknownKind = key(2);
    unknownKind.kind = 13;
    const ImageSpec notANumber = ImageSpec::vectorImage(-1, 5, 40, 40, 0, 0, __builtin_nanf(""), 0.0f);
    for (const ImageSpec& odd : {unknownKind, notANumber}) {
        auto bitmap = bitmapOf(2);
        for (int i = 0; i < 1000; ++i) EXPECT_EQ(cache.put(odd, bitmap), nullptr);
        EXPECT_EQ(bitmap->refCount, 1);
    }
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.memorySize(), held);
    EXPECT_EQ(cache.usedBytes(), 4 + kEntry);
}

TEST(ImageLruCache, RemoveAndClearLetTheValuesGo) {
    BitmapCache cache(1000000, 200, false);
    auto kept = bitmapOf(2);
    auto removed = bitmapOf(3);
    cache.put(key(1), kept);
    cache.put(key(2), removed);
    EXPECT_FALSE(cache.remove(key(3)));
    EXPECT_TRUE(cache.remove(key(2)));
    EXPECT_FALSE(cache.remove(key(2)));
    EXPECT_EQ(removed->refCount, 1);
    EXPECT_EQ(cache.usedBytes(), 16 + kEntry);
    EXPECT_GT(cache.memorySize(), 16u + kEntry);  // the index's table counts too

    cache.clear();
    EXPECT_EQ(kept->refCount, 1);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.usedBytes(), 0u);
    EXPECT_EQ(cache.memorySize(), 0u);
    EXPECT_EQ(cache.recycledCount(), 0u);
    EXPECT_EQ(cache.nodePool().liveCount(), 0u);
    // Usable again after a clear.
    cache.put(key(1), kept);
    EXPECT_EQ(cache.find(key(1))->get(), kept.get());
}

TEST(ImageLruCache, ReleasingMoreThanTheEntriesHoldGivesTheNodesBack) {
    BitmapCache cache(1000000, 200, false);
    for (std::int32_t id = 0; id < 40; ++id) cache.put(key(id), bitmapOf(1));
    // Half the entries cover a request for 80 bytes; nothing else is given back.
    EXPECT_EQ(cache.releaseBytes(80), 80u);
    EXPECT_EQ(cache.count(), 20u);
    EXPECT_EQ(cache.recycledCount(), 20u);
    EXPECT_EQ(idsInOrder(cache).back(), 20);  // the oldest twenty went

    // Asking for everything: the entries' bytes, then 60 for every spare node.
    EXPECT_EQ(cache.releaseBytes(0xFFFFFFFFu), 20u * 4u + 40u * BitmapCache::kNodeBytes);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.recycledCount(), 0u);
    EXPECT_EQ(cache.nodePool().liveCount(), 0u);
    EXPECT_EQ(cache.nodePool().blockCount(), 0u);
    EXPECT_EQ(cache.usedBytes(), 0u);
    EXPECT_EQ(cache.releaseBytes(100), 0u);
}

// An image whose size its owner can change, and that remembers what it was asked.
class SizedImage : public SharedImage {
public:
    explicit SizedImage(std::int32_t bytes) : bytes_(bytes) {}
    Point size() const override { return Point{1, 1}; }
    ImageDrawable* drawable() override { return nullptr; }
    std::int32_t drawableQuery(std::int32_t argument) override {
        lastArgument = argument;
        return bytes_;
    }
    void setBytes(std::int32_t bytes) { bytes_ = bytes; }

    std::int32_t lastArgument = 0;

private:
    std::int32_t bytes_;
};

TEST(ImageLruCache, ImagesCountWhatTheyAnswerAndRecountingCatchesChanges) {
    for (bool recount : {true, false}) {
        SCOPED_TRACE(recount ? "recount" : "no recount");
        ImageCacheLevel cache(1000000, 200, recount);
        auto growing = os::RefPtr<SizedImage>::adopt(new SizedImage(100));
        auto steady = os::RefPtr<SizedImage>::adopt(new SizedImage(100));
        cache.put(key(1), os::RefPtr<SharedImage>(growing.get()));
        cache.put(key(2), os::RefPtr<SharedImage>(steady.get()));
        EXPECT_EQ(growing->lastArgument, static_cast<std::int32_t>(ImageSpec::hash(key(1))));
        EXPECT_EQ(cache.usedBytes(), 2 * (100 + kEntry));

        growing->setBytes(1000);
        // The oldest entry is the grown one; its 1000 bytes cover the request.
        EXPECT_EQ(cache.releaseBytes(1), 1000u);
        EXPECT_EQ(cache.count(), 1u);
        // With the recount the total is right; without it the stale count is off.
        const std::uint32_t expected = recount ? 100 + kEntry : 0u;
        EXPECT_EQ(cache.usedBytes(), expected);
    }
    // A bitmap image answers 0: it costs its entry only.
    ImageCacheLevel cache(1000000, 200, true);
    auto bitmap = bitmapOf(4);
    cache.put(key(1), os::RefPtr<SharedImage>::adopt(new BitmapImage(bitmap)));
    EXPECT_EQ(cache.usedBytes(), kEntry);
}

}  // namespace
}  // namespace graphics

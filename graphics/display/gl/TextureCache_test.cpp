/*
 * Drives the texture cache and its holders against a fake store and in-memory image sources, so no
 * GL context or file is needed. A test adds images to get ids, sets the store's stamp by hand to
 * play the passing of frames, and calls use(); the store then loads a record and answers a made-up
 * GL name. What was kept, handed over or given back is read from entries, byte totals and the
 * store's list of released records. Stores are declared before the caches that use them, because a
 * cache still releases its records into the store while it is destroyed.
 */
#include "graphics/display/gl/TextureCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "base/streams/MemoryStreams.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PngWriter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {
namespace {

// Places every record it is asked to load in a texture of its own and hands
// out GL names from 100 on.
class FakeStore final : public TextureStoreBase {
public:
    // The index comes by value, so writing -1 through ownerIndex, which for cache records points
    // at the holder's own textureIndex, does not change the index still needed to empty the slot.
    // The slot is set to null rather than removed, which leaves the other records' indices as they
    // were.
    void release(std::int32_t index) override {
        // Logged before the lookup, so a call for a slot that is already empty would show up in
        // the list too.
        released.push_back(index);
        TextureEntry* record = entry(index);
        if (record == nullptr) return;
        if (record->ownerIndex != nullptr) *record->ownerIndex = -1;
        delete record;
        entries_[index] = nullptr;
    }
    void releaseAll() override {}
    // The cache takes its notion of the current frame from here alone; time stands still until a
    // test changes stamp.
    std::int32_t frameCounter() const override { return stamp; }
    std::int32_t maxTextureSize() override { return 512; }
    // Only a name is given out: the holder is never asked for pixels. A holder therefore stays
    // stale after use(), and tests that care about pixels call dirtyRegion() or produce()
    // themselves.
    bool load(std::int32_t index) override {
        TextureEntry* record = entry(index);
        if (record == nullptr) return false;
        if (duringLoad) duringLoad();
        // A record that already has a texture keeps it, so loading it again gives the same name
        // and does not advance nextName. Tests rely on this: the first record loaded gets 100, the
        // second 101.
        if (record->texIndex == -1) {
            auto* texture = new GLTexture;
            texture->glName = nextName++;
            textures_.pushBack(texture);
            record->texIndex = static_cast<std::int32_t>(textures_.size() - 1);
        }
        return true;
    }

    std::int32_t stamp = 1;
    std::int32_t nextName = 100;
    std::vector<std::int32_t> released;
    // Runs at the start of every load.
    std::function<void()> duringLoad;
};

// An image source over a byte vector. Name and identity are fixed by the constructor and form the
// key together with the image number; bytes stays public so that a test can exchange the data
// under a source already linked, and opened counts the reads.
class FakeSource final : public TextureImageSource {
public:
    FakeSource(const char16_t* name, std::uint64_t identity, std::vector<std::uint8_t> bytes = {})
        : name_(name), identity_(identity), bytes(std::move(bytes)) {}

    os::InputStream* openStream() override {
        ++opened;
        return new os::CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    os::String name() const override { return name_; }
    std::uint64_t dataIdentity() const override { return identity_; }

    os::String name_;
    std::uint64_t identity_;
    std::vector<std::uint8_t> bytes;
    int opened = 0;
};

// A width x 1 opaque picture of one colour.
std::vector<std::uint8_t> pngOf(std::uint32_t width, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    testing::PngPicture picture;
    picture.width = width;
    picture.height = 1;
    std::vector<std::uint8_t> row;
    // Four bytes per pixel in the order red, green, blue, alpha, so the single row holds width * 4
    // bytes.
    for (std::uint32_t x = 0; x < width; ++x) row.insert(row.end(), {r, g, b, 255});
    picture.rows = {row};
    return testing::writePng(picture);
}

TEST(TextureCache, IdsFollowTheWholeKey) {
    FakeStore store;
    TextureCache cache(&store);
    FakeSource source(u"maps\\a.map", 0x1234567890ull);
    const std::uint16_t first = cache.add(source, 3, 0, 0, 16, 16, 1);
    // The position differs (40 instead of 0) but is not part of the key, so the known id comes
    // back and no second entry is made.
    EXPECT_EQ(cache.add(source, 3, 40, 0, 16, 16, 1), first);
    EXPECT_EQ(cache.add(source, 4, 0, 0, 16, 16, 1), first + 1);
    EXPECT_EQ(cache.entryCount(), 2u);

    // A different name (case counts), value or number is another image.
    EXPECT_EQ(cache.idFor(u"maps\\a.map", 0x1234567890ull, 3), first);
    // idFor() hands out ids without making entries. The two adds took first and first + 1, so the
    // two new keys here get the next two numbers, while the known ones are answered from the map.
    EXPECT_EQ(cache.idFor(u"maps\\A.map", 0x1234567890ull, 3), first + 2);
    EXPECT_EQ(cache.idFor(u"maps\\a.map", 0x1234567891ull, 3), first + 3);
    EXPECT_EQ(cache.idFor(u"maps\\a.map", 0x1234567890ull, 4), first + 1);
}

TEST(TextureCache, IdsThatComeRoundAgainSkipThoseOfKnownImages) {
    FakeStore store;
    TextureCache cache(&store);
    FakeSource first(u"a", 1);
    FakeSource later(u"b", 2);
    const std::uint16_t kept = cache.add(first, 0, 0, 0, 8, 8, 1);
    ASSERT_EQ(kept, 0);
    const std::int32_t keptName = cache.use(kept);
    ASSERT_NE(keptName, -1);
    // Keys that never became images use up the rest of the ids.
    for (std::uint32_t n = 1; n < TextureCache::kNoId; ++n) {
        // The filler takes 1 to 0xFFFE in order, which leaves the next id to try at 0xFFFF. The
        // following add steps over that as kNoId, wraps to 0, finds an entry there, and settles on
        // 1: filler keys have ids but no entries, so 1 counts as free.
        ASSERT_EQ(cache.idFor(u"filler", n, 0), n);
    }

    // kNoId is never handed out, and 0 still belongs to the first image.
    const std::uint16_t fresh = cache.add(later, 0, 0, 0, 8, 8, 1);
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(cache.entryCount(), 2u);
    EXPECT_EQ(cache.find(kept)->width, 8u);
    const std::int32_t freshName = cache.use(fresh);
    EXPECT_NE(freshName, -1);
    EXPECT_NE(freshName, keptName);
    // The first image must still have its own texture after the ids came round; had id 0 been
    // given out again, both images would share one entry and one name.
    EXPECT_EQ(cache.use(kept), keptName);
    EXPECT_EQ(later.linkCount(), 1u);
    EXPECT_EQ(first.linkCount(), 1u);

    // The id answered when none is free has no texture.
    EXPECT_EQ(cache.find(TextureCache::kNoId), nullptr);
    EXPECT_EQ(cache.use(TextureCache::kNoId), -1);
}

TEST(TextureCache, EntriesAreFoundByIdAndKeptHighestFirst) {
    FakeStore store;
    TextureCache cache(&store);
    FakeSource source(u"a", 1);
    // Ids rise with each add while the list is kept in falling order, so every add has to move the
    // new entry to the front. The binary search in find() depends on that order. The width 8 + n
    // differs per image and shows whether the right entry was found.
    for (std::uint16_t n = 0; n < 5; ++n) cache.add(source, n, n * 100u, 0, 8 + n, 4, 2);
    for (std::uint32_t i = 0; i < cache.entryCount(); ++i) EXPECT_EQ(cache.entryAt(i).id, 4 - i);
    for (std::uint16_t id = 0; id < 5; ++id) {
        const TextureCache::Entry* entry = cache.find(id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->width, 8u + id);
        EXPECT_EQ(entry->bytes, (8u + id) * 4 * 2);
        EXPECT_EQ(entry->link->positionLow, id * 100u);
    }
    EXPECT_EQ(cache.find(5), nullptr);
}

TEST(TextureCache, UseGivesNoTextureWhenTheImageCannotFit) {
    // With 4 bytes per pixel the first needs 24,000,000 bytes against a budget of 20,971,520. The
    // last is the tight one: 4096 x 2560 at 2 bytes per pixel would fill the budget exactly, and
    // one more row of 8,192 bytes makes it too large.
    const struct {
        std::uint32_t width;
        std::uint32_t height;
        std::int32_t type;
    } cases[] = {
        {2000, 3000, 1},
        // 2^34 bytes: a 32-bit product would wrap to 0 and pass the budget.
        {65536, 65536, 1},
        {4096, 4096, 1},
        {4096, 2561, 2},
    };
    for (const auto& c : cases) {
        FakeStore store;
        TextureCache cache(&store);
        FakeSource source(u"a", 1);
        const std::uint16_t id = cache.add(source, 0, 0, 0, c.width, c.height, c.type);
        EXPECT_EQ(cache.use(id), -1) << c.width << "x" << c.height;
        // The size is refused before a record is made, so neither the store nor the byte total may
        // show a trace of the attempt.
        EXPECT_EQ(store.entryCount(), 0u);
        EXPECT_EQ(cache.totalBytes(), 0u);
    }
}

TEST(TextureCache, UseAnswersTheSameTextureAndCountsItOnce) {
    FakeStore store;
    TextureCache cache(&store);
    FakeSource source(u"a", 1);
    const std::uint16_t id = cache.add(source, 0, 0, 0, 64, 32, 1);
    EXPECT_EQ(cache.use(7), -1);
    store.stamp = 5;
    const std::int32_t name = cache.use(id);
    EXPECT_EQ(name, 100);
    store.stamp = 6;
    // The second use finds the holder's index set and returns early: it renews the stamp but adds
    // no record and no bytes, so the total stays at 64 * 32 * 4 = 8,192.
    EXPECT_EQ(cache.use(id), name);
    EXPECT_EQ(cache.totalBytes(), 64u * 32 * 4);
    EXPECT_EQ(store.entryCount(), 1u);
    EXPECT_EQ(cache.find(id)->stamp, 6u);
    // The record is the holder's, flagged as cache records are.
    const TextureEntry* record = store.entry(cache.find(id)->holder->textureIndex);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->source, cache.find(id)->holder);
    EXPECT_EQ(record->flags, 1u);
}

// The budget is filled exactly by the candidates and one wide filler used in
// the current stamp; then a new image asks for a texture.
TEST(TextureCache, AFullBudgetHandsOverTheTextureOfAnImageNotDrawnThisStamp) {
    struct Candidate {
        std::uint32_t width;
        std::uint32_t height;
        std::int32_t type;
        std::uint32_t stamp;
    };
    // The wanted image is used at stamp 10, so 9 is the previous stamp and anything below 9 is
    // older. In "first older, not oldest" the walk meets id 2 with stamp 7 first and takes it,
    // though id 1 has stamp 3. In "last previous" id 2 is remembered, id 1 is in current use, and
    // id 0 then replaces id 2 as the choice.
    const struct {
        const char* what;
        std::vector<Candidate> candidates;
        std::uint32_t width;
        std::uint32_t height;
        std::int32_t type;
        int taken;  // index into candidates, -1 for none
    } cases[] = {
        {"two stamps ago", {{256, 256, 1, 8}}, 256, 256, 1, 0},
        {"the previous stamp", {{256, 256, 1, 9}}, 256, 256, 1, 0},
        {"the current stamp", {{256, 256, 1, 10}}, 256, 256, 1, -1},
        {"smaller", {{128, 128, 1, 8}}, 256, 256, 1, -1},
        {"other pixel type", {{256, 256, 2, 8}}, 256, 256, 1, -1},
        {"transposed", {{256, 128, 1, 8}}, 128, 256, 1, -1},
        // Entries are walked highest id first: the first older one wins at
        // once, else the last one of the previous stamp.
        {"first older, not oldest", {{256, 256, 1, 9}, {256, 256, 1, 3}, {256, 256, 1, 7}}, 256, 256, 1, 2},
        {"older before previous", {{256, 256, 1, 3}, {256, 256, 1, 9}}, 256, 256, 1, 0},
        {"last previous", {{256, 256, 1, 9}, {256, 256, 1, 10}, {256, 256, 1, 9}}, 256, 256, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeStore store;
        TextureCache cache(&store);
        FakeSource source(u"a", 1);
        std::uint64_t candidateBytes = 0;
        std::vector<std::uint16_t> ids;
        std::vector<std::int32_t> names;
        for (std::size_t i = 0; i < c.candidates.size(); ++i) {
            const Candidate& k = c.candidates[i];
            ids.push_back(cache.add(source, static_cast<std::uint16_t>(i), 0, 0, k.width, k.height, k.type));
            candidateBytes += cache.find(ids.back())->bytes;
        }
        // Added last, so it has the highest id and is looked at first.
        const auto fillerWidth = static_cast<std::uint32_t>((TextureCache::kBudget - candidateBytes) / 4);
        const std::uint16_t filler = cache.add(source, 99, 0, 0, fillerWidth, 1, 1);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // An entry's stamp is written by use(), so the store's stamp must be set before the
            // call. It may go backwards from one candidate to the next; nothing is compared until
            // the budget is full.
            store.stamp = static_cast<std::int32_t>(c.candidates[i].stamp);
            names.push_back(cache.use(ids[i]));
            ASSERT_NE(names.back(), -1);
        }
        store.stamp = 10;
        ASSERT_NE(cache.use(filler), -1);
        ASSERT_EQ(cache.totalBytes(), TextureCache::kBudget);
        const std::uint32_t recordsBefore = store.entryCount();

        // This image gets an id above the filler's, but the search for a texture to take over
        // passes it by because its holder has no record yet.
        const std::uint16_t wanted = cache.add(source, 50, 0, 0, c.width, c.height, c.type);
        const std::int32_t name = cache.use(wanted);
        const TextureCache::Entry* entry = cache.find(wanted);
        // A handover moves an existing record between images of equal byte size, so neither the
        // number of records nor the total may change, whether it succeeds or is refused.
        EXPECT_EQ(store.entryCount(), recordsBefore);
        EXPECT_EQ(cache.totalBytes(), TextureCache::kBudget);
        if (c.taken < 0) {
            EXPECT_EQ(name, -1);
            EXPECT_EQ(entry->holder->textureIndex, -1);
            continue;
        }
        // The name follows the holder. The store's record points at the holder and at its index
        // field, so the cache swaps whole holders between the entries; copying only the index
        // would leave the record tied to the old image.
        EXPECT_EQ(name, names[c.taken]);
        const TextureCache::Entry* victim = cache.find(ids[c.taken]);
        // The holders changed places, each with its entry's link, and both
        // must read their pixels again.
        EXPECT_EQ(victim->holder->textureIndex, -1);
        EXPECT_EQ(victim->holder->link(), victim->link);
        EXPECT_TRUE(victim->holder->isStale());
        EXPECT_EQ(entry->holder->link(), entry->link);
        EXPECT_TRUE(entry->holder->isStale());
        EXPECT_EQ(store.entry(entry->holder->textureIndex)->source, entry->holder);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (static_cast<int>(i) != c.taken) {
                EXPECT_NE(cache.find(ids[i])->holder->textureIndex, -1);
            }
        }
    }
}

TEST(TextureCache, NoTextureChangesHandsBeforeTheFirstStamp) {
    FakeStore store;
    store.stamp = 0;
    TextureCache cache(&store);
    FakeSource source(u"a", 1);
    // 2048 x 2560 at 4 bytes is exactly the budget, so the second image can only get a texture by
    // handover. At stamp 0 the unsigned now - 1 would wrap to 0xFFFFFFFF and make the entry used
    // in this very frame look older, so the cache takes no victim at all.
    const std::uint16_t old = cache.add(source, 0, 0, 0, 2048, 2560, 1);
    ASSERT_NE(cache.use(old), -1);
    ASSERT_EQ(cache.totalBytes(), TextureCache::kBudget);
    EXPECT_EQ(cache.use(cache.add(source, 1, 0, 0, 2048, 2560, 1)), -1);
}

TEST(TextureCache, AHandedOverTextureIsFilledFromTheNewImage) {
    // Two pictures in one file: red at 3, blue behind it.
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    const std::vector<std::uint8_t> red = pngOf(4, 255, 0, 0);
    bytes.insert(bytes.end(), red.begin(), red.end());
    const auto blueAt = static_cast<std::uint32_t>(bytes.size());
    const std::vector<std::uint8_t> blue = pngOf(4, 0, 0, 255);
    bytes.insert(bytes.end(), blue.begin(), blue.end());
    FakeStore store;
    TextureCache cache(&store);
    FakeSource source(u"a", 1, bytes);

    // The size given here only feeds the budget and the matching of textures; adding an image does
    // not read it. That is why a 4 x 1 picture can stand for one that fills the whole budget.
    const std::uint16_t first = cache.add(source, 0, 3, 0, 2048, 2560, 1);
    store.stamp = 4;
    const std::int32_t name = cache.use(first);
    TextureSource* texture = store.entry(cache.find(first)->holder->textureIndex)->source;
    TextureRect region;
    // Besides delivering the red pixels, this call clears the stale mark. The blue pixels asked
    // for later therefore appear only if the handover marks the holder stale again.
    Painter* pixels = texture->dirtyRegion(region);
    ASSERT_NE(pixels, nullptr);
    ASSERT_TRUE(pixels->isValid());
    // The native pixel has alpha in the top byte, then blue, green and red in the lowest, so
    // opaque red reads 0xFF0000FF and opaque blue 0xFFFF0000.
    EXPECT_EQ(testing::nativeAt(*pixels, 0, 0), 0xFF0000FFu);

    store.stamp = 6;
    const std::uint16_t second = cache.add(source, 1, blueAt, 0, 2048, 2560, 1);
    ASSERT_EQ(cache.use(second), name);
    EXPECT_EQ(store.entry(cache.find(second)->holder->textureIndex)->source, texture);
    // Emptied so that the whole-texture region checked below can only come from the second call.
    region = TextureRect{};
    pixels = texture->dirtyRegion(region);
    ASSERT_NE(pixels, nullptr);
    ASSERT_TRUE(pixels->isValid());
    EXPECT_EQ(testing::nativeAt(*pixels, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(region.right, 0x10000);
    EXPECT_EQ(region.bottom, 0x10000);
}

TEST(TextureCache, ReleaseMemoryGivesTexturesBackOnlyOnTheApplicationThread) {
    // The test's own thread is the first to ask, so it is the main thread.
    ASSERT_TRUE(os::Thread::isMainThread());
    FakeStore store;
    TextureCache cache(&store);
    FakeSource source(u"a", 1);
    std::vector<std::uint16_t> ids;
    for (std::uint16_t n = 0; n < 4; ++n) {
        ids.push_back(cache.add(source, n, 0, 0, 256, 256, 1));
        ASSERT_NE(cache.use(ids.back()), -1);
    }
    const std::uint16_t untextured = cache.add(source, 9, 0, 0, 256, 256, 1);
    ASSERT_EQ(cache.totalBytes(), 4u * 262144);

    // Starts at a value the call must not return, so the 0 checked after the join proves that the
    // call ran and refused.
    std::uint32_t offThread = 1;
    std::thread other([&] { offThread = cache.releaseMemory(os::MemoryPressure::Everything); });
    other.join();
    EXPECT_EQ(offThread, 0u);
    EXPECT_TRUE(store.released.empty());
    EXPECT_EQ(cache.totalBytes(), 4u * 262144);

    // Highest ids first, the one without a texture skipped, until the
    // amount is reached.
    EXPECT_EQ(cache.releaseMemory(300000), 2u * 262144);
    EXPECT_EQ(cache.totalBytes(), 2u * 262144);
    EXPECT_EQ(store.released.size(), 2u);
    EXPECT_EQ(cache.find(untextured)->holder->textureIndex, -1);
    EXPECT_EQ(cache.find(ids[3])->holder->textureIndex, -1);
    EXPECT_EQ(cache.find(ids[2])->holder->textureIndex, -1);
    EXPECT_NE(cache.find(ids[1])->holder->textureIndex, -1);
    EXPECT_NE(cache.find(ids[0])->holder->textureIndex, -1);

    // A released image gets a texture again on its next use.
    EXPECT_NE(cache.use(ids[3]), -1);
    EXPECT_EQ(cache.totalBytes(), 3u * 262144);
}

TEST(TextureCache, AMemoryReleaseDuringALoadLeavesTheCacheAlone) {
    ASSERT_TRUE(os::Thread::isMainThread());
    FakeStore store;
    TextureCache cache(&store);
    FakeSource source(u"a", 1);
    const std::uint16_t loaded = cache.add(source, 0, 0, 0, 8, 8, 1);
    ASSERT_NE(cache.use(loaded), -1);
    const std::uint16_t fresh = cache.add(source, 1, 0, 0, 8, 8, 1);

    // As when an allocation of the load is refused: the walk of memory
    // holders finds the cache at work.  Without that, it would free the
    // record being loaded.
    std::size_t releasedDuringLoad = 1;
    store.duringLoad = [&] {
        os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
        releasedDuringLoad = store.released.size();
    };
    // The first image holds name 100, so 101 shows that the load went through in spite of the
    // release asked for in the middle of it.
    EXPECT_EQ(cache.use(fresh), 101);
    EXPECT_EQ(releasedDuringLoad, 0u);
    EXPECT_TRUE(store.released.empty());
    EXPECT_NE(cache.find(loaded)->holder->textureIndex, -1);
    EXPECT_NE(store.entry(cache.find(fresh)->holder->textureIndex), nullptr);

    // Outside the cache's own work a release reaches it as before.
    store.duringLoad = nullptr;
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_EQ(store.released.size(), 2u);
}

TEST(TextureCache, RegistersAsAMemoryHolderAndCleansUpOnDestruction) {
    FakeStore store;
    FakeSource source(u"a", 1);
    // The registry is shared by the whole process, so the test compares with the count found here
    // instead of a fixed number.
    const std::uint32_t holdersBefore = os::MemoryPressure::instance().holderCount();
    auto cache = std::make_unique<TextureCache>(&store);
    EXPECT_EQ(os::MemoryPressure::instance().holderCount(), holdersBefore + 1);
    EXPECT_EQ(os::MemoryPressure::holderOf(cache->memoryHandle())->classBits(), 1);

    const std::uint16_t used = cache->add(source, 0, 0, 0, 8, 8, 1);
    // This second image is never used and so has no record. The destructor must skip it, which is
    // why exactly one release is expected below, while both links must leave the source.
    cache->add(source, 1, 0, 0, 8, 8, 1);
    ASSERT_NE(cache->use(used), -1);
    // Read before the cache goes, since the holder that carries the index is deleted with it.
    const std::int32_t record = cache->find(used)->holder->textureIndex;
    EXPECT_EQ(source.linkCount(), 2u);

    cache.reset();
    EXPECT_EQ(os::MemoryPressure::instance().holderCount(), holdersBefore);
    EXPECT_EQ(store.released, std::vector<std::int32_t>{record});
    // The source, which outlives the cache, holds no link to freed memory.
    EXPECT_EQ(source.linkCount(), 0u);
}

TEST(TextureCache, ASourceGoingAwayClearsItsLinksAndAReturningOneIsLinkedAgain) {
    const std::vector<std::uint8_t> png = pngOf(2, 10, 20, 30);
    FakeStore store;
    TextureCache cache(&store);
    auto source = std::make_unique<FakeSource>(u"a", 1, png);
    const std::uint16_t id = cache.add(*source, 0, 0, 0, 2, 1, 1);
    const std::int32_t name = cache.use(id);
    TextureHolder* holder = cache.find(id)->holder;
    // The plain pointer stays valid because the link holds the reference, and the link belongs to
    // the cache entry, not to the source that is about to go.
    Bitmap* decoded = holder->loadBitmap();
    ASSERT_NE(decoded, nullptr);

    source.reset();
    const TextureCache::Entry* entry = cache.find(id);
    EXPECT_EQ(entry->link->source, nullptr);
    // The texture stays, the pixels read last stay with the link, but nothing
    // can be read.
    EXPECT_EQ(cache.use(id), name);
    EXPECT_EQ(entry->link->bitmap.get(), decoded);
    // Without a source produce() answers null rather than the bitmap the link still keeps.
    EXPECT_EQ(holder->produce(), nullptr);

    // Same name, identity and image number make the same key, so the add finds the old entry. It
    // attaches the link only when its source is null, which keeps the link from being listed twice
    // in the source.
    FakeSource back(u"a", 1, png);
    EXPECT_EQ(cache.add(back, 0, 0, 0, 2, 1, 1), id);
    EXPECT_EQ(entry->link->source, &back);
    EXPECT_EQ(back.linkCount(), 1u);
    // Added again while linked: not linked twice.
    EXPECT_EQ(cache.add(back, 0, 0, 0, 2, 1, 1), id);
    EXPECT_EQ(back.linkCount(), 1u);
    EXPECT_NE(holder->produce(), nullptr);
}

TEST(TextureHolder, ReadsTheImageAtItsPositionAndKeepsItWhenAReadFails) {
    // Seven bytes stand before the picture, so a position of 7 reads it and a position of 0 does
    // not.
    std::vector<std::uint8_t> bytes = {'B', 'M', 0, 0, 0, 0, 7};
    const std::vector<std::uint8_t> png = pngOf(3, 200, 10, 30);
    bytes.insert(bytes.end(), png.begin(), png.end());
    // Declared first: the source clears the link when it goes.
    SourceLink link;
    FakeSource source(u"a", 1, bytes);
    link.positionLow = 7;
    source.attach(&link);
    TextureHolder holder(&link);
    ASSERT_TRUE(holder.isStale());

    Painter* first = holder.produce();
    EXPECT_FALSE(holder.isStale());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isValid());
    EXPECT_EQ(first->width(), 3);
    EXPECT_EQ(first->height(), 1);
    // Red 200, green 10 and blue 30 are 0xC8, 0x0A and 0x1E, stored from the lowest byte upwards
    // under an alpha of 0xFF.
    EXPECT_EQ(testing::nativeAt(*first, 2, 0), 0xFF1E0AC8u);
    EXPECT_EQ(link.bitmap.get(), first);
    // The link holds the only reference.
    EXPECT_EQ(link.bitmap->refCount, 1);

    // The high word counts in units of 2^32: the third case seeks to 4,294,967,303, yet would read
    // the good picture at 7 if that word were dropped. The damage in the last case starts at byte
    // 20, 13 bytes into the picture, so the 8-byte PNG signature is intact and the failure comes
    // from the data behind it.
    const struct {
        const char* what;
        std::uint32_t low;
        std::uint32_t high;
        bool corrupt;
    } failures[] = {
        {"no image there", 0, 0, false},
        {"seek past the end", 0x10000, 0, false},
        {"seek past the end by the high word", 7, 1, false},
        {"damaged picture", 7, 0, true},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        link.positionLow = f.low;
        link.positionHigh = f.high;
        std::vector<std::uint8_t> damaged = bytes;
        if (f.corrupt) {
            for (std::size_t i = 20; i < damaged.size(); ++i) damaged[i] = 0x5A;
        }
        std::swap(source.bytes, damaged);
        // The link's bitmap is replaced only once a fresh one has proved valid, so after a failed
        // read the very same object must come back with its pixels unchanged.
        EXPECT_EQ(holder.produce(), first);
        // Puts the good bytes back for the next case and for the successful read after the loop.
        std::swap(source.bytes, damaged);
        EXPECT_EQ(testing::nativeAt(*first, 2, 0), 0xFF1E0AC8u);
    }

    // A read that works replaces the image.
    link.positionLow = 7;
    link.positionHigh = 0;
    const int opened = source.opened;
    Painter* again = holder.produce();
    // Every produce() opens the source anew, even when the link already holds a decoded image.
    // From here on first must not be used: the link gave up the only reference to it.
    EXPECT_EQ(source.opened, opened + 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(link.bitmap.get(), again);
    EXPECT_TRUE(again->isValid());
}

TEST(TextureHolder, DirtyRegionHandsOutFreshPixelsOnlyWhileStale) {
    SourceLink link;
    FakeSource source(u"a", 1, pngOf(2, 1, 2, 3));
    source.attach(&link);
    TextureHolder holder(&link);
    ASSERT_TRUE(holder.isStale());

    // Values that differ from the whole-texture rectangle show whether the call wrote the region
    // or left it alone.
    TextureRect region{1, 2, 3, 4};
    Painter* fresh = holder.dirtyRegion(region);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isValid());
    EXPECT_FALSE(holder.isStale());
    EXPECT_EQ(region.left, 0);
    EXPECT_EQ(region.top, 0);
    EXPECT_EQ(region.right, 0x10000);
    EXPECT_EQ(region.bottom, 0x10000);

    // Up to date: the holder's own empty 32-bit painter, the region as it was.
    region = TextureRect{1, 2, 3, 4};
    Painter* idle = holder.dirtyRegion(region);
    ASSERT_NE(idle, nullptr);
    EXPECT_NE(idle, fresh);
    EXPECT_FALSE(idle->isValid());
    EXPECT_EQ(idle->format(), Argb32);
    EXPECT_EQ(region.right, 3);

    // Stale again, but with no source there is nothing to read.
    SourceLink orphan;
    holder.setLink(&orphan);
    EXPECT_TRUE(holder.isStale());
    // The missing source is noticed before the stale mark is cleared. The holder thus stays stale,
    // and its pixels can still be fetched once the link has a source.
    EXPECT_EQ(holder.dirtyRegion(region), idle);
    EXPECT_EQ(region.left, 1);
    EXPECT_TRUE(holder.isStale());
    EXPECT_EQ(holder.produce(), nullptr);
    EXPECT_EQ(holder.tileGrid(), nullptr);
}

}  // namespace
}  // namespace graphics

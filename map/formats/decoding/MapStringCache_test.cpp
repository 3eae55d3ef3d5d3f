#include "map/formats/decoding/MapStringCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/memory/MemoryPressure.h"
#include "base/testing/RecordingHolders.h"
#include "base/text/String.h"

namespace map {
namespace {

os::String text(const std::u16string& s) {
    return os::String(s.c_str(), static_cast<std::uint32_t>(s.size()));
}
std::u16string str(const os::String& s) { return s.length() ? std::u16string(s.c_str(), s.length()) : u""; }

// The cache registered as the map registers it: one holder entry whose
// release empties the cache.
struct StringCache : ::testing::Test {
    StringCache() {
        holders.setAction(holder, [this](std::uint32_t) { return cache.releaseMemory(); });
    }
    os::CacheBase& entry() { return *os::MemoryPressure::holderOf(holders.handle(holder)); }
    bool has(std::uint32_t reference, std::uint32_t language, const std::u16string& expected) {
        os::String out = text(u"untouched");
        if (!cache.find(reference, language, out)) return false;
        EXPECT_EQ(str(out), expected);
        return true;
    }

    os::testing::RecordingHolders holders;
    int holder = holders.add(0);
    MapStringCache cache{entry()};
};

TEST_F(StringCache, KeepsNothingBeforeItHasBuckets) {
    EXPECT_EQ(cache.bucketCount(), 0u);
    cache.store(1, 1033, text(u"x"));
    EXPECT_FALSE(has(1, 1033, u"x"));
    EXPECT_EQ(cache.releaseMemory(), 0u);
    cache.ensureBuckets();
    EXPECT_EQ(cache.bucketCount(), 1024u);
    EXPECT_EQ(cache.mask(), 1023u);
}

TEST_F(StringCache, ChainsKeepReferencesAndLanguagesApart) {
    cache.ensureBuckets();
    // 7, 7 + 1024 and 7 + 4096 share chain 7.
    cache.store(7, 1033, text(u"seven"));
    cache.store(7 + 1024, 1033, text(u"far"));
    cache.store(7 + 4096, 1033, text(u"farther"));
    cache.store(7, 1031, text(u"sieben"));
    EXPECT_TRUE(has(7, 1033, u"seven"));
    EXPECT_TRUE(has(7 + 1024, 1033, u"far"));
    EXPECT_TRUE(has(7 + 4096, 1033, u"farther"));
    EXPECT_TRUE(has(7, 1031, u"sieben"));
    EXPECT_FALSE(has(7, 1036, u""));
    EXPECT_FALSE(has(8, 1033, u""));
    // A second copy of the same key is found first.
    cache.store(7, 1033, text(u"newer"));
    EXPECT_TRUE(has(7, 1033, u"newer"));
    EXPECT_EQ(cache.size(), 5u);
    // Lookups and stores leave the holder idle.
    EXPECT_EQ(entry().busyCount(), 0);
}

TEST_F(StringCache, FindingAnEmptyTextKeepsTheCallersBuffer) {
    cache.ensureBuckets();
    cache.store(1, 1033, os::String());
    cache.store(2, 1033, text(u"Long Street Name"));
    os::String out;
    ASSERT_TRUE(cache.find(2, 1033, out));
    const char16_t* buffer = out.c_str();
    const std::uint32_t capacity = out.capacity();
    // A draw reads names into one kept string: an empty one found between
    // two others must not cost the next one a new buffer.
    ASSERT_TRUE(cache.find(1, 1033, out));
    EXPECT_EQ(str(out), u"");
    EXPECT_EQ(out.capacity(), capacity);
    ASSERT_TRUE(cache.find(2, 1033, out));
    EXPECT_EQ(str(out), u"Long Street Name");
    EXPECT_EQ(out.c_str(), buffer);
}

TEST_F(StringCache, StoreBeyond1024TextsEmptiesTheCacheFirst) {
    cache.ensureBuckets();
    for (std::uint32_t r = 0; r < 1024; ++r)
        cache.store(r * 3, 1033, text(u"t" + std::u16string(1, char16_t(u'a' + r % 26))));
    EXPECT_EQ(cache.size(), 1024u);
    EXPECT_TRUE(has(0, 1033, u"ta"));
    EXPECT_TRUE(has(1023 * 3, 1033, u"t" + std::u16string(1, char16_t(u'a' + 1023 % 26))));
    cache.store(5000, 1033, text(u"last"));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(has(5000, 1033, u"last"));
    EXPECT_FALSE(has(0, 1033, u""));
    EXPECT_FALSE(has(1023 * 3, 1033, u""));
}

// Texts stored after an emptying land in the entries of the texts before
// them: each must read back as itself, whether shorter or longer than the
// one it replaced (a long one among them), and none of the old ones may
// still be found through a chain.
TEST_F(StringCache, TextsStoredAfterEmptyingReadBackWhole) {
    cache.ensureBuckets();
    auto textOf = [](std::uint32_t r, std::uint32_t round) {
        // Lengths 1 to 90 that differ between rounds.
        return std::u16string(1 + (r * 7 + round * 13) % 90, char16_t(u'a' + (r + round) % 26));
    };
    for (std::uint32_t round = 0; round < 3; ++round) {
        // 1024 a round, each round under new references in the same chains.
        for (std::uint32_t r = 0; r < 1024; ++r) cache.store(round * 1024 + r, 1033, text(textOf(r, round)));
        ASSERT_EQ(cache.size(), 1024u);
        for (std::uint32_t r = 0; r < 1024; ++r) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " text " << r);
            ASSERT_TRUE(has(round * 1024 + r, 1033, textOf(r, round)));
            if (round > 0) {
                ASSERT_FALSE(has((round - 1) * 1024 + r, 1033, u""));
            }
        }
    }
    cache.store(1, 1031, text(u"x"));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(has(1, 1031, u"x"));
    EXPECT_FALSE(has(2048, 1033, u""));
}

TEST_F(StringCache, MemoryPressureEmptiesItAndItFillsAgain) {
    cache.ensureBuckets();
    for (std::uint32_t r = 0; r < 40; ++r) cache.store(r, 1033, text(u"name"));
    const std::uint32_t held = cache.size();
    ASSERT_EQ(held, 40u);
    EXPECT_GE(os::MemoryPressure::instance().release(os::MemoryPressure::Everything),
              held * sizeof(MapStringCacheEntry));
    ASSERT_FALSE(holders.calls().empty());
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_FALSE(has(3, 1033, u""));
    EXPECT_EQ(cache.bucketCount(), 1024u);
    EXPECT_EQ(cache.releaseMemory(), 0u);  // the buckets stay, the storage is gone
    cache.store(3, 1033, text(u"again"));
    EXPECT_TRUE(has(3, 1033, u"again"));
}

TEST_F(StringCache, ReleaseReportsTheEntriesCapacity) {
    cache.ensureBuckets();
    for (std::uint32_t r = 0; r < 17; ++r) cache.store(r, 1033, text(u"n"));
    // 16 slots when empty, then growth by half: 24.
    EXPECT_EQ(cache.releaseMemory(), 24 * sizeof(MapStringCacheEntry));
    EXPECT_FALSE(has(1, 1033, u""));
}

// The registry may run on any thread that runs short of memory; a release
// between or during lookups and stores must neither tear a text nor leave
// the holder marked busy.
TEST(StringCacheUnderPressure, ReleasesFromAnotherThreadLeaveTextsIntact) {
    auto name = [](std::uint32_t reference, std::uint32_t language) {
        std::u16string s = language == 1033 ? u"en" : u"de";
        for (std::uint32_t r = reference; r; r /= 10) s += char16_t(u'0' + r % 10);
        return s;
    };
    os::MemoryPressure& registry = os::MemoryPressure::instance();
    std::atomic<MapStringCache*> target{nullptr};
    std::atomic<std::uint32_t> releases{0};
    const os::MemoryPressure::Handle handle = registry.add(
        [&](std::uint32_t) {
            releases.fetch_add(1);
            MapStringCache* cache = target.load();
            return cache ? cache->releaseMemory() : 0u;
        },
        0);
    os::CacheBase& holder = *os::MemoryPressure::holderOf(handle);
    {
        MapStringCache cache(holder);
        cache.ensureBuckets();
        target = &cache;
        std::atomic<bool> stop{false};
        std::thread releaser([&] {
            while (!stop.load()) registry.release(os::MemoryPressure::Everything);
        });
        std::uint32_t hits = 0;
        std::uint32_t wrong = 0;
        // Releases that find the cache at work pass it by, and the loop may
        // end before the releaser first runs: now and then the loop waits,
        // outside the cache, until a release has reached it, so that releases
        // are sure to fall between its lookups and stores however the threads
        // are scheduled.
        const auto awaitRelease = [&] {
            const std::uint32_t seen = releases.load();
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (releases.load() == seen && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
        };
        for (std::uint32_t i = 0; i < 50000; ++i) {
            if (i % 5000 == 0) awaitRelease();
            const std::uint32_t reference = i % 3000;
            const std::uint32_t language = i % 2 ? 1031 : 1033;
            cache.store(reference, language, text(name(reference, language)));
            // The text just stored and one stored a while ago; either may be
            // gone, but what is found must be whole and right.
            for (std::uint32_t r : {reference, (i * 7) % 3000}) {
                os::String out;
                if (!cache.find(r, language, out)) continue;
                ++hits;
                if (str(out) != name(r, language)) ++wrong;
            }
        }
        stop = true;
        releaser.join();
        target = nullptr;
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(hits, 0u);
        EXPECT_GE(releases.load(), 10u);
        EXPECT_EQ(holder.busyCount(), 0);
        cache.store(12, 1033, text(u"after"));
        os::String out;
        ASSERT_TRUE(cache.find(12, 1033, out));
        EXPECT_EQ(str(out), u"after");
    }
    registry.remove(handle);
}

}  // namespace
}  // namespace map

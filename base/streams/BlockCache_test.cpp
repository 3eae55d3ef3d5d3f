/*
 * Drives small block caches through their public calls and checks which blocks stay, which go and
 * which file ids come back. Most tests build a cache of 8 to 96 blocks, fill it through a loader
 * that writes one tag byte, and then look blocks up again. A successful insert or find hands back
 * a pinned block, so the tests pair it with a release, and holding that release back is how they
 * set up pinned blocks. Lookups change the list order, so the sequence of calls in a test is part
 * of what it checks. Several tests use file id 1 with no path registered, since find and insert
 * work from the number alone.
 */
#include "base/streams/BlockCache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "base/system/Clock.h"
#include "base/testing/RefusingHeap.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/FileSystem.h"

namespace os {
namespace {

constexpr std::uint32_t kBlock = Cache::BlockSize;
constexpr std::uint32_t kMiB = 1048576;

// The budget is exactly capacity blocks. With just 13 buckets, hash chains grow long even in small
// caches: 96 blocks put at least 8 in some chain, so chain linking and unlinking get exercised
// too.
CacheSizing blocks(std::uint32_t capacity) { return CacheSizing::forBudget(capacity * kBlock, 13); }

// Fills a block with its tag and counts the loads.
struct TagLoader {
    char tag;
    // Points to a counter outside the loader, because the call operator is const and cannot change
    // a member of its own.
    int* loads;
    void operator()(Cache::Block& b) const {
        std::memset(b.data, tag, kBlock);
        b.validBytes = kBlock;
        ++*loads;
    }
};

// Returns the new block still pinned, or null when none can be had; the caller releases it. It
// inserts without a lookup, so use it for a block that is not cached yet. The local counter may
// die on return because the load runs inside insert.
Cache::Block* add(Cache& cache, std::uint32_t id, std::int64_t block, char tag = 'x') {
    int loads = 0;
    return cache.insert(id, block * kBlock, TagLoader{tag, &loads});
}

// Present without disturbing the lists is not observable; a hit moves the
// block, so tests ask only where the order no longer matters.
bool present(Cache& cache, std::uint32_t id, std::int64_t block) {
    Cache::Block* b = cache.find(id, block * kBlock);
    const bool found = b != nullptr;
    // A hit came back pinned and has to be unpinned, or it could no longer be replaced; after a
    // miss the pointer is null, which release accepts.
    cache.release(&b);
    return found;
}

TEST(CacheSizing, FollowsTheAvailableMemory) {
    const struct {
        std::uint32_t availableMiB;
        std::uint32_t budgetMiB;
        std::uint32_t buckets;
    } cases[] = {
        {0, 8, 8233},       {30, 8, 8233},       {31, 8, 8233},       {50, 14, 14341},
        {100, 26, 26627},   {246, 64, 65537},    {250, 64, 65537},    {400, 64, 65537},
        {500, 128, 131101}, {1000, 256, 262147}, {4000, 512, 524309}, {100000, 512, 524309},
    };
    for (const auto& c : cases) {
        // The odd 12345 bytes check that an amount that is not a whole number of MiB gives the
        // same budget. The budget moves in steps: 250 and 400 MiB both give 64 MiB, while 500
        // gives 128.
        const CacheSizing s = CacheSizing::forAvailableBytes(std::size_t(c.availableMiB) * kMiB + 12345);
        SCOPED_TRACE(c.availableMiB);
        EXPECT_EQ(s.budgetBytes, c.budgetMiB * kMiB);
        EXPECT_EQ(s.bucketCount, c.buckets);
        // One MiB is 256 blocks of 4096 bytes, and the quota is a quarter of that, 64 per MiB. For
        // 26 MiB this makes 6656 blocks and a quota of 1664.
        EXPECT_EQ(s.capacity, c.budgetMiB * 256);
        EXPECT_EQ(s.probationQuota, c.budgetMiB * 64);
    }
    const CacheSizing s = CacheSizing::forAvailableBytes(std::size_t(100) * kMiB);
    EXPECT_EQ(s.capacity, 6656u);
    EXPECT_EQ(s.probationQuota, 1664u);
}

// The process cache is made once per process, so the check runs in a fresh
// one.
TEST(CacheSizing, ConfiguredBeforeTheProcessCacheIsMade) {
    // The threadsafe style runs the test program again for the child process, so no earlier test
    // can have made the process cache there. The child reports through its exit code, as the
    // parent does not see its variables.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const CacheSizing wanted = CacheSizing::forAvailableBytes(std::size_t(100) * kMiB);
            bool ok = Cache::configure(wanted);
            const CacheSizing& used = Cache::instance().sizing();
            ok = ok && used.budgetBytes == 26 * kMiB && used.bucketCount == 26627;
            // Too late now: the cache keeps its sizing.
            ok = ok && !Cache::configure(CacheSizing::forBudget(16 * kBlock, 13));
            ok = ok && Cache::instance().sizing().budgetBytes == 26 * kMiB;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Cache, BlockHash) {
    EXPECT_EQ(Cache::blockHash(0, 0), 0u);
    EXPECT_EQ(Cache::blockHash(1, 0x1000), 0x10000002u);
    EXPECT_EQ(Cache::blockHash(0x123, 0x5000), 0x3210000Au);
    // The id's hex digits stand reversed at the top and the offset shifted right by 11 fills the
    // low 20 bits. Here 0xABC gives 0xCBA, and 0x123456789000 >> 11 is 0x2468ACF12, of which ACF12
    // remains. The bits above are dropped, so distant offsets of one file can share a hash.
    EXPECT_EQ(Cache::blockHash(0xABC, 0x123456789000), 0xCBAACF12u);
}

TEST(Cache, ASecondReadHitsTheCache) {
    Cache cache(blocks(16));
    const std::uint32_t id = static_cast<std::uint32_t>(cache.registerFile(u"\\a.bin"));
    int loads = 0;
    EXPECT_EQ(cache.find(id, 0), nullptr);
    Cache::Block* b = cache.insert(id, 0, TagLoader{'a', &loads});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->useCount, 1);
    // A new block starts on probation; the first hit below moves it to the protected list, and
    // later hits leave it there.
    EXPECT_EQ(b->listKind, 0);
    cache.release(&b);
    EXPECT_EQ(b, nullptr);
    cache.release(&b);  // null is ignored

    for (int i = 0; i < 3; ++i) {
        Cache::Block* hit = cache.find(id, 0);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->data[100], 'a');
        EXPECT_EQ(hit->listKind, 1);
        cache.release(&hit);
    }
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(cache.probationCount(), 0u);
    EXPECT_EQ(cache.protectedCount(), 1u);
    EXPECT_EQ(cache.find(id, kBlock), nullptr);
    // Both parts of the key count: the same file at the next offset misses, and so does the next
    // id at the same offset.
    EXPECT_EQ(cache.find(id + 1, 0), nullptr);
}

// Follows eight blocks through both lists. Hits on 0 and 1 leave 2 to 7 on probation, above the
// quota of 2, so adding 8 evicts block 2. Hits on 3 to 7 then leave just block 8 there, below the
// quota, so adding 9 evicts block 0, the oldest protected one.
TEST(Cache, VictimsByListAndQuota) {
    Cache cache(blocks(8));  // quota 2
    for (int k = 0; k < 8; ++k) {
        Cache::Block* b = add(cache, 1, k);
        cache.release(&b);
    }
    for (int k : {0, 1}) {
        Cache::Block* b = cache.find(1, k * kBlock);
        cache.release(&b);
    }
    // Probation at its quota: its oldest block goes.
    Cache::Block* b = add(cache, 1, 8);
    cache.release(&b);
    EXPECT_FALSE(present(cache, 1, 2));

    // Probation below its quota: the protected list gives first.
    for (int k : {3, 4, 5, 6, 7}) {
        b = cache.find(1, k * kBlock);
        cache.release(&b);
    }
    EXPECT_EQ(cache.probationCount(), 1u);
    b = add(cache, 1, 9);
    cache.release(&b);
    EXPECT_FALSE(present(cache, 1, 0));
    EXPECT_TRUE(present(cache, 1, 8));
}

TEST(Cache, PinnedBlocksAreNeverVictims) {
    Cache cache(blocks(8));
    std::vector<Cache::Block*> pinned;
    for (int k = 0; k < 7; ++k) {
        Cache::Block* b = add(cache, 1, k);
        cache.release(&b);
        pinned.push_back(cache.find(1, k * kBlock));  // protected and held
    }
    Cache::Block* loose = add(cache, 1, 7);
    cache.release(&loose);
    // Every protected block is held: the probation block below its quota goes.
    Cache::Block* eighth = add(cache, 1, 8);
    ASSERT_NE(eighth, nullptr);
    // Block 7 was the one unpinned block. Probation holds 1 of its quota of 2, so the protected
    // list is asked first, but it has no unpinned block and the choice falls back to probation.
    EXPECT_EQ(cache.find(1, 7 * kBlock), nullptr);
    // Now every block is held: nothing can be had.
    EXPECT_EQ(add(cache, 1, 9), nullptr);
    cache.release(&pinned[3]);
    Cache::Block* ninth = add(cache, 1, 9);
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(cache.find(1, 3 * kBlock), nullptr);
    cache.release(&eighth);
    cache.release(&ninth);
    // Slot 3 is already null from the release above, so the loop can pass over the whole vector
    // without unpinning a block twice.
    for (Cache::Block*& b : pinned) cache.release(&b);
}

TEST(Cache, ALoaderThatThrowsLeavesNoBlock) {
    Cache cache(blocks(8));
    EXPECT_THROW(cache.insert(1, 0, [](Cache::Block&) { throw std::runtime_error("read failed"); }),
                 std::runtime_error);
    // A block left in the hash chain after the throw would be found here and served with bytes
    // that were never read. The insert below shows the same key can be used again.
    EXPECT_EQ(cache.find(1, 0), nullptr);
    EXPECT_EQ(cache.probationCount(), 0u);
    Cache::Block* b = add(cache, 1, 0);
    ASSERT_NE(b, nullptr);
    cache.release(&b);
}

TEST(Cache, ReleaseGivesBackUnpinnedChunksNewestFirst) {
    Cache cache(blocks(96));  // three chunks of 32 blocks
    for (int k = 0; k < 96; ++k) {
        Cache::Block* b = add(cache, 1, k);
        cache.release(&b);
    }
    EXPECT_EQ(cache.chunkCount(), 3u);
    // Blocks fill the chunks in order, 0 to 31, 32 to 63 and 64 to 95, so this pin holds the third
    // chunk.
    Cache::Block* held = cache.find(1, 95 * kBlock);  // in the newest chunk

    // One byte is asked for but a whole chunk goes. The newest is pinned, so the middle one is
    // freed: block 40 is lost and block 10 stays. Its 32 block nodes outlive the memory and wait
    // on the free stack.
    EXPECT_EQ(cache.releaseMemory(1), Cache::ChunkSize);
    EXPECT_EQ(cache.chunkCount(), 2u);
    EXPECT_EQ(cache.freeNodeCount(), 32u);
    EXPECT_FALSE(present(cache, 1, 40));
    EXPECT_TRUE(present(cache, 1, 10));
    EXPECT_EQ(held->data[0], 'x');

    // More is wanted than can go: the chunk with the held block stays.
    EXPECT_EQ(cache.releaseMemory(5 * Cache::ChunkSize), Cache::ChunkSize);
    EXPECT_EQ(cache.chunkCount(), 1u);
    EXPECT_TRUE(present(cache, 1, 95));
    // A single chunk is never released.
    EXPECT_EQ(cache.releaseMemory(MemoryPressure::Everything), 0u);
    cache.release(&held);

    // The next block starts a new chunk.
    Cache::Block* b = add(cache, 1, 200);
    ASSERT_NE(b, nullptr);
    cache.release(&b);
    EXPECT_EQ(cache.chunkCount(), 2u);

    // The memory registry reaches the cache through its registration.
    MemoryPressure::instance().release(MemoryPressure::Everything);
    // The last pins were dropped above, so both chunks can go, and their blocks leave the lists
    // with them.
    EXPECT_EQ(cache.chunkCount(), 0u);
    EXPECT_EQ(cache.probationCount() + cache.protectedCount(), 0u);
}

TEST(Cache, AFailedChunkAllocationIsNotRetriedFor30Seconds) {
    ManualTickSource ticks(1000);
    ScopedTickSource useTicks(ticks);
    Cache cache(blocks(64));
    testing::RefusingHeap heap;
    // Refuses a request for a whole chunk of 131072 bytes while smaller allocations still succeed,
    // so the failure hits the chunk itself.
    heap.refuseAbove(Cache::ChunkSize - 1);

    EXPECT_EQ(add(cache, 1, 0), nullptr);
    EXPECT_EQ(heap.refusals(), 1u);
    EXPECT_EQ(cache.chunkCount(), 0u);
    ticks.advance(29999);
    EXPECT_EQ(add(cache, 1, 0), nullptr);
    EXPECT_EQ(heap.refusals(), 1u);  // not even tried
    // Chunk requests succeed again from here, so the next null comes from the wait alone. The
    // failure was at tick 1000: at 30999 the cache still declines, and at 31000 it tries again.
    // Calls declined in between do not restart the wait.
    heap.refuseAbove(0);
    EXPECT_EQ(add(cache, 1, 0), nullptr);
    ticks.advance(1);
    Cache::Block* b = add(cache, 1, 0);
    ASSERT_NE(b, nullptr);
    cache.release(&b);
    EXPECT_EQ(cache.chunkCount(), 1u);
}

TEST(Cache, FileIdsAndInvalidation) {
    Cache cache(blocks(16));
    EXPECT_EQ(cache.registerFile(u"\\A"), 0);
    EXPECT_EQ(cache.registerFile(u"\\B"), 1);
    EXPECT_EQ(cache.registerFile(u"\\A"), 0);
    for (int k = 0; k < 3; ++k) {
        Cache::Block* a = add(cache, 0, k);
        Cache::Block* b = add(cache, 1, k);
        cache.release(&a);
        cache.release(&b);
    }
    // A was registered twice, yet invalidate drops it whatever its reference count. Its three
    // blocks go to the free stack and B's, interleaved with them, stay.
    cache.invalidate(u"\\A");
    cache.invalidate(u"\\unknown");
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(present(cache, 0, k));
        EXPECT_TRUE(present(cache, 1, k));
    }
    EXPECT_EQ(cache.freeNodeCount(), 3u);
    EXPECT_EQ(cache.registerFile(u"\\C"), 0);  // A's id

    // The most recently freed id comes back first.
    cache.invalidate(u"\\B");
    cache.invalidate(u"\\C");
    EXPECT_EQ(cache.registerFile(u"\\D"), 0);
    EXPECT_EQ(cache.registerFile(u"\\E"), 1);
    // Ids 1 and then 0 were freed, so they come back as 0 and then 1. With none left, the next id
    // is the number of paths registered, 2.
    EXPECT_EQ(cache.registerFile(u"\\F"), 2);
}

TEST(Cache, AnIdThatCannotBeKeptForReuseIsNeverHandedOutTwice) {
    Cache cache(blocks(16));
    EXPECT_EQ(cache.registerFile(u"\\A"), 0);
    EXPECT_EQ(cache.registerFile(u"\\B"), 1);
    {
        // The string is built before the heap starts refusing, so the refusals fall on the
        // invalidation.
        const String a(u"\\A");
        testing::RefusingHeap heap;
        heap.refuseAll(true);
        cache.invalidate(a);  // the list of free ids cannot grow
        EXPECT_GT(heap.refusals(), 0u);
    }
    // A's id is lost; C must not get B's.
    EXPECT_EQ(cache.registerFile(u"\\C"), 2);
    EXPECT_EQ(cache.registerFile(u"\\B"), 1);
}

TEST(Cache, PurgeForgetsUnusedFiles) {
    Cache cache(blocks(16));
    const std::uint32_t a = static_cast<std::uint32_t>(cache.registerFile(u"\\A"));
    cache.registerFile(u"\\A");
    Cache::Block* b = add(cache, a, 0);
    cache.release(&b);
    cache.unregisterFile(u"\\A");
    cache.purge();
    EXPECT_TRUE(present(cache, a, 0));
    cache.unregisterFile(u"\\A");
    // The count is an unsigned 16-bit number: going below 0 would wrap to 65535, and the purge
    // would then keep the file.
    cache.unregisterFile(u"\\A");  // never below 0
    cache.purge();
    EXPECT_FALSE(present(cache, a, 0));
    EXPECT_EQ(cache.registerFile(u"\\B"), static_cast<std::int32_t>(a));
}

TEST(Cache, InvalidatingAHeldBlockDetachesIt) {
    Cache cache(blocks(16));
    const std::uint32_t a = static_cast<std::uint32_t>(cache.registerFile(u"\\A"));
    Cache::Block* held = add(cache, a, 0, 'A');
    ASSERT_NE(held, nullptr);
    const std::uint32_t freeBefore = cache.freeNodeCount();

    cache.invalidate(u"\\A");
    EXPECT_EQ(cache.probationCount() + cache.protectedCount(), 0u);
    EXPECT_EQ(cache.freeNodeCount(), freeBefore);  // still in use
    // A new file takes the id; its block is a different one, and the reader
    // of the old block keeps reading the old file's bytes.
    EXPECT_EQ(cache.registerFile(u"\\C"), static_cast<std::int32_t>(a));
    // The old block had this same id and offset, so it must be out of the hash chain already, or
    // the new file's reader would get the old file's bytes.
    EXPECT_EQ(cache.find(a, 0), nullptr);
    Cache::Block* fresh = add(cache, a, 0, 'C');
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, held);
    EXPECT_EQ(held->data[7], 'A');
    EXPECT_EQ(fresh->data[7], 'C');

    cache.release(&held);
    EXPECT_EQ(cache.freeNodeCount(), freeBefore + 1);
    cache.release(&fresh);
    // Freeing the detached block must leave the lists and hash chains alone: the new block with
    // the same key is still found, with a single pin.
    Cache::Block* again = cache.find(a, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->data[7], 'C');
    EXPECT_EQ(again->useCount, 1);
    cache.release(&again);
}

// Readers on many threads share a cache far smaller than the file while one
// thread keeps invalidating it: every byte read must be the file's.
TEST(Cache, ManyThreadsReadOneFileThroughATinyCache) {
    testing::TempDeviceRoot root;
    const std::size_t size = 16 * kBlock + 123;
    std::string bytes(size, '\0');
    // The second term tells blocks apart. 131 * 4096 is a multiple of 256, so without it all
    // blocks would hold the same bytes and a wrong block would go unnoticed; 7 more per block
    // keeps the 17 blocks distinct.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / kBlock * 7) & 0xFF);
    root.writeFile("shared.bin", bytes);
    const int fd = platform::openFile("\\shared.bin", O_RDONLY);
    ASSERT_GE(fd, 0);

    Cache cache(blocks(8));
    const String path(u"\\shared.bin");
    const std::uint32_t id = static_cast<std::uint32_t>(cache.registerFile(path));
    std::atomic<int> loads{0};
    std::atomic<int> mismatches{0};
    std::atomic<bool> stop{false};

    auto reader = [&](unsigned seed) {
        std::mt19937 random(seed);
        std::vector<char> out;
        for (int round = 0; round < 1500; ++round) {
            const std::size_t start = random() % size;
            // The start lies below size, so the remainder is at least 1 and the range ends within
            // the file. A range of up to 12288 bytes can touch four blocks.
            const std::size_t length = 1 + random() % std::min<std::size_t>(3 * kBlock, size - start);
            out.assign(length, 0);
            std::size_t done = 0;
            while (done < length) {
                // Rounds the position down to its block: position 5000 gives offset 4096, and the
                // copy starts 904 bytes into the block.
                const std::int64_t offset = static_cast<std::int64_t>((start + done) / kBlock * kBlock);
                Cache::Block* b = cache.find(id, offset);
                while (!b) {
                    b = cache.insert(id, offset, [&](Cache::Block& block) {
                        const ssize_t n = pread(fd, block.data, kBlock, block.offset);
                        block.validBytes = n > 0 ? static_cast<std::uint32_t>(n) : 0;
                        ++loads;
                    });
                    if (!b) std::this_thread::yield();  // every block is held right now
                }
                const std::size_t inBlock = start + done - static_cast<std::size_t>(offset);
                // Stops at the end of the range or of the valid bytes, whichever comes first. The
                // last block has 123 valid bytes, not 4096.
                const std::size_t n = std::min<std::size_t>(length - done, b->validBytes - inBlock);
                std::memcpy(out.data() + done, b->data + inBlock, n);
                // The pin has to last until the copy is done: an invalidation in the meantime
                // detaches the block but leaves its bytes in place.
                cache.release(&b);
                done += n;
            }
            if (std::memcmp(out.data(), bytes.data() + start, length) != 0) ++mismatches;
        }
    };
    std::thread invalidator([&] {
        while (!stop.load()) {
            cache.invalidate(path);
            // The invalidation freed the id and no other path competes for it, so the readers can
            // keep using the id they captured at the start.
            cache.registerFile(path);  // takes the same id back
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < 8; ++t) readers.emplace_back(reader, 1234 + t);
    for (std::thread& t : readers) t.join();
    // Set after the readers have joined, so invalidations go on through all their reads. The
    // descriptor is closed last, as the loaders read from it.
    stop = true;
    invalidator.join();
    close(fd);

    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_GT(loads.load(), 16);
    EXPECT_LE(cache.probationCount() + cache.protectedCount(), 8u);
}

}  // namespace
}  // namespace os

/*
 * Checks the string allocator at two levels: StringPool, which routes requests, and BlockPool,
 * which carves small blocks from chunks. A heap installed in front of the current one records
 * sizes and freed pointers, so tests can see what was really requested and given back. The
 * StringPool tests use the one process-wide pool, while the BlockPool tests build their own. Where
 * a pool works over the recording heap, it is declared after it and so dies while the recorder is
 * still installed.
 */
#include "base/memory/StringPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "base/memory/Heap.h"
#include "base/testing/Printers.h"
#include "base/testing/RefusingHeap.h"
#include "base/text/String.h"

namespace os {
namespace {

// Stands in front of the current heap and records the size of every
// allocation and every block freed.
class SizeRecordingHeap final : public Heap {
public:
    // backing_ is read in the initialiser, before install runs, so it holds the heap that was
    // current and not this object; otherwise every call would forward to itself. Recorders must go
    // in the reverse order of their creation, because the destructor puts back the heap it found.
    SizeRecordingHeap() : backing_(&Heap::current()) { Heap::install(this); }
    ~SizeRecordingHeap() { Heap::install(backing_); }

    void* allocate(std::size_t size) override {
        sizes.push_back(size);
        return backing_->allocate(size);
    }
    void free(void* p) override {
        if (p) freed.push_back(p);
        backing_->free(p);
    }
    void* reallocate(void* p, std::size_t size) override { return backing_->reallocate(p, size); }
    void trim(std::size_t pad) override { backing_->trim(pad); }
    HeapStatistics statistics() const override { return backing_->statistics(); }

    std::vector<std::size_t> sizes;
    std::vector<void*> freed;

private:
    Heap* backing_;
};

TEST(StringPool, RequestsOfOneOrMoreUnitsAreExactHeapBlocks) {
    struct Case {
        std::size_t n;
        std::size_t bytes;
    } cases[] = {{1, 10}, {2, 12}, {24, 56}, {63, 134}, {65, 138}, {4000, 8008}};
    for (const Case& c : cases) {
        SizeRecordingHeap heap;
        std::uint32_t capacity = 99;
        void* block = StringPool::allocate(c.n, &capacity);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(capacity, c.n);
        ASSERT_EQ(heap.sizes.size(), 1u);
        EXPECT_EQ(heap.sizes[0], c.bytes);
        std::memset(block, 0xAB, c.bytes);  // the whole block is usable
        StringPool::free(block, c.n);
        ASSERT_EQ(heap.freed.size(), 1u);
        EXPECT_EQ(heap.freed[0], block);
    }
    StringPool::free(nullptr, 5);  // ignored
}

TEST(StringPool, StringBuffersComeFromThePool) {
    SizeRecordingHeap heap;
    {
        // Three characters and a terminator are n = 4, so 16 bytes; reserve(10) asks for n = 11,
        // so 30 bytes. The inner block ends the string's life before the last count of frees.
        String s(u"abc");
        ASSERT_EQ(heap.sizes.size(), 1u);
        EXPECT_EQ(heap.sizes[0], (3u + 1 + 4) * 2) << "header, capacity and terminator";
        s.reserve(10);
        ASSERT_EQ(heap.sizes.size(), 2u);
        EXPECT_EQ(heap.sizes[1], (10u + 1 + 4) * 2);
        EXPECT_EQ(heap.freed.size(), 1u) << "the old buffer went back";
    }
    EXPECT_EQ(heap.freed.size(), 2u);
}

TEST(StringPool, SizeClassesAndTheirRouting) {
    StringPool& pool = StringPool::instance();
    StringPool::ensureInstance();
    EXPECT_EQ(&StringPool::instance(), &pool);
    ASSERT_EQ(pool.classCount(), StringPool::kClassCount);
    // Indexed by class, not sorted by size: after class 11 the bounds jump, so class 12 holds (54,
    // 62] and class 15 holds (24, 28].
    const std::uint32_t bounds[18][2] = {{0, 2},   {2, 4},   {4, 6},   {6, 8},   {8, 10},  {10, 12},
                                         {12, 14}, {14, 16}, {16, 18}, {18, 20}, {20, 22}, {22, 24},
                                         {54, 62}, {32, 36}, {44, 54}, {24, 28}, {28, 32}, {36, 44}};
    for (std::uint32_t i = 0; i < 18; ++i) {
        EXPECT_EQ(pool.sizeClass(i).low(), bounds[i][0]) << i;
        EXPECT_EQ(pool.sizeClass(i).high(), bounds[i][1]) << i;
        EXPECT_EQ(pool.sizeClass(i).blockBytes(), (bounds[i][1] + 4) * 2) << i;
    }

    struct Case {
        std::uint32_t n;
        std::uint32_t cls;
    } cases[] = {{1, 0},   {2, 0},   {3, 1},   {23, 11}, {24, 11}, {25, 15},   {28, 15},
                 {29, 16}, {32, 16}, {33, 13}, {36, 13}, {37, 17}, {44, 17},   {45, 14},
                 {54, 14}, {55, 12}, {62, 12}, {63, 0},  {65, 0},  {100000, 0}};
    for (const Case& c : cases) {
        const std::uint32_t cls = StringPool::classFor(c.n);
        EXPECT_EQ(cls, c.cls) << c.n;
        const StringPool::SizeClass& sc = pool.sizeClass(cls);
        // Above 62 classFor answers 0, whose bounds (0, 2] do not hold n, so bounds are checked
        // only up to 62. Among the small ones, 23 gives (23 - 1) / 2 = 11, the class (22, 24].
        if (c.n <= 62) {
            EXPECT_TRUE(sc.low() < c.n && c.n <= sc.high()) << c.n;
        }
    }
}

TEST(StringPool, ZeroUnitsGoToTheFirstClass) {
    StringPool::SizeClass& first = StringPool::instance().sizeClass(0);
    // The class belongs to the process-wide pool, so the count is compared with its starting
    // value. Its high bound of 2 gives the capacity, and blocks of (2 + 4) * 2 = 12 bytes.
    const std::uint32_t live = first.blocks().liveCount();
    std::uint32_t capacity = 0;
    void* block = StringPool::allocate(0, &capacity);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(capacity, 2u);
    EXPECT_EQ(first.blocks().liveCount(), live + 1);
    EXPECT_EQ(first.blocks().blockSize(), 12u);
    StringPool::free(block, 0);
    EXPECT_EQ(first.blocks().liveCount(), live);
}

TEST(BlockPool, ChunkGeometry) {
    // A slot is the block, at least 4 bytes, and its 4-byte link. For 10 bytes that is 14, and 290
    // slots make 4060; size 1 is raised to 4, so 508 slots of 8 make 4064. A block of 4064 fills
    // the whole 4068 by itself.
    struct Case {
        std::uint32_t blockSize;
        std::uint32_t usable;
    } cases[] = {{12, 4064}, {1, 4064}, {4, 4064}, {10, 4060}, {128, 3960}, {4064, 4068 - 4068 % 4068}};
    for (const Case& c : cases) {
        EXPECT_EQ(BlockPool::usableBytes(c.blockSize), c.usable) << c.blockSize;
        EXPECT_EQ(BlockPool::chunkBytes(c.blockSize) - BlockPool::usableBytes(c.blockSize),
                  BlockPool::chunkBytes(4) - BlockPool::usableBytes(4))
            << "a fixed chunk header";
    }

    // 254 slots of 16 bytes fill the first chunk.
    SizeRecordingHeap heap;
    BlockPool pool;
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 254; ++i) blocks.push_back(static_cast<unsigned char*>(pool.allocate(12)));
    EXPECT_EQ(pool.chunkCount(), 1u);
    ASSERT_EQ(heap.sizes.size(), 1u);
    EXPECT_EQ(heap.sizes[0], BlockPool::chunkBytes(12));
    for (int i = 1; i < 254; ++i) EXPECT_EQ(blocks[i] - blocks[i - 1], 16);
    blocks.push_back(static_cast<unsigned char*>(pool.allocate(12)));
    EXPECT_EQ(pool.chunkCount(), 2u);
    EXPECT_EQ(pool.liveCount(), 255u);
    for (unsigned char* b : blocks) pool.free(b);
    EXPECT_EQ(pool.liveCount(), 0u);
}

TEST(BlockPool, EmptyChunksGoBackExceptTheNewest) {
    SizeRecordingHeap heap;
    BlockPool pool;
    std::vector<void*> older, newer;
    for (int i = 0; i < 254; ++i) older.push_back(pool.allocate(12));
    for (int i = 0; i < 3; ++i) newer.push_back(pool.allocate(12));
    ASSERT_EQ(pool.chunkCount(), 2u);

    for (std::size_t i = 0; i + 1 < older.size(); ++i) pool.free(older[i]);
    EXPECT_EQ(pool.chunkCount(), 2u) << "one block still lives in the older chunk";
    EXPECT_TRUE(heap.freed.empty());
    pool.free(older.back());
    EXPECT_EQ(pool.chunkCount(), 1u);
    EXPECT_EQ(heap.freed.size(), 1u);

    for (void* b : newer) pool.free(b);
    EXPECT_EQ(pool.chunkCount(), 1u) << "the newest chunk stays";
    EXPECT_EQ(pool.liveCount(), 0u);
    EXPECT_EQ(heap.freed.size(), 1u);

    // Its freed blocks are used again before anything new is carved.
    std::set<void*> reused;
    for (int i = 0; i < 3; ++i) reused.insert(pool.allocate(12));
    EXPECT_EQ(reused, std::set<void*>(newer.begin(), newer.end()));
    // All three freed slots are taken again, so this one is carved: the fourth slot of the newest
    // chunk, 12 + 4 bytes after the third.
    void* carved = pool.allocate(12);
    EXPECT_EQ(reused.count(carved), 0u);
    EXPECT_EQ(static_cast<unsigned char*>(carved) - static_cast<unsigned char*>(newer.back()), 16);

    pool.freeChunks();
    EXPECT_EQ(pool.chunkCount(), 0u);
    EXPECT_EQ(pool.liveCount(), 0u);
    EXPECT_EQ(heap.freed.size(), 2u);
}

TEST(BlockPool, FreedBlocksOfSeveralChunksAreReusedAndKeepTheirContents) {
    // Odd block sizes put blocks and links at unaligned addresses.
    BlockPool pool;
    const std::uint32_t size = 10;
    // 4060 / 14 = 290 blocks to a chunk, so the loop makes 870 blocks in exactly three chunks,
    // each filled with the low byte of its index.
    const std::uint32_t perChunk = BlockPool::usableBytes(size) / (size + 4);
    std::vector<unsigned char*> blocks;
    for (std::uint32_t i = 0; i < perChunk * 3; ++i) {
        auto* b = static_cast<unsigned char*>(pool.allocate(size));
        std::memset(b, static_cast<int>(i & 0xFF), size);
        blocks.push_back(b);
    }
    ASSERT_EQ(pool.chunkCount(), 3u);

    // Free every other block of the first two chunks.
    std::set<unsigned char*> freed;
    // Even indexes below 580 are freed, 145 in each of the two older chunks, so neither empties
    // and no chunk goes back.
    for (std::uint32_t i = 0; i < perChunk * 2; i += 2) {
        pool.free(blocks[i]);
        freed.insert(blocks[i]);
    }
    EXPECT_EQ(pool.chunkCount(), 3u);
    for (std::uint32_t i = 1; i < perChunk * 3; i += (i < perChunk * 2 ? 2 : 1)) {
        for (std::uint32_t k = 0; k < size; ++k) ASSERT_EQ(blocks[i][k], i & 0xFF) << i;
    }

    std::set<unsigned char*> again;
    for (std::size_t i = 0; i < freed.size(); ++i)
        again.insert(static_cast<unsigned char*>(pool.allocate(size)));
    EXPECT_EQ(again, freed);
    EXPECT_EQ(pool.chunkCount(), 3u);
    EXPECT_EQ(pool.liveCount(), perChunk * 3);
}

TEST(BlockPool, NoRetryAllocationCanFail) {
    BlockPool pool;
    {
        // The refusing heap lives only in the inner block. A failed chunk leaves the pool empty
        // but usable, so the same pool can serve the next request once that heap is gone.
        testing::RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_EQ(pool.allocate(12, true), nullptr);
        EXPECT_EQ(heap.requests(), 1u) << "a single attempt";
    }
    EXPECT_EQ(pool.chunkCount(), 0u);
    void* b = pool.allocate(12, true);
    EXPECT_NE(b, nullptr);
    pool.free(b);
}

}  // namespace
}  // namespace os

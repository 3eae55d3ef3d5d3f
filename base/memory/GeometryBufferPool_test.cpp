/*
 * Pins down the pool's size classes, its choice of buffer, aging and memory release by watching
 * which buffer pointer comes back and what capacity it has. A test pool seeds classes with buffers
 * of exact capacity, and its holders are plain records of the arguments they were wrapped with.
 * Each test builds its own pool, because acquiring takes a buffer out of its class and the frame
 * number only goes up. A holder belongs to the test until it is released, and the buffer pointers
 * kept for comparison stay readable only while the pool or a holder still owns the buffer.
 */
#include "base/memory/GeometryBufferPool.h"

#include <gtest/gtest.h>

#include <numeric>

#include "base/testing/RefusingHeap.h"

namespace os {
namespace {

// Keeps the arguments that wrap() received, so a test can check that acquire() passed them
// through. The base class owns the buffer.
class TestHolder final : public GeometryHolder {
public:
    TestHolder(GeometryBuffer* buffer, std::int32_t purpose, std::int32_t kind)
        : GeometryHolder(buffer), purpose(purpose), kind(kind) {}
    std::int32_t purpose;
    std::int32_t kind;
};

// Opens the pool to the tests: known buffers go in through release(), and holders come out with
// their real type.
class TestPool final : public GeometryBufferPool {
public:
    // A buffer with exactly that position capacity, put into the pool.
    GeometryBuffer* addPooled(std::uint32_t positionWords, std::uint16_t tag = GeometryBuffer::kNoTag) {
        auto* buffer = new GeometryBuffer;
        buffer->tag = tag;
        // Reserves on the array itself, because GeometryBuffer::reserve() would round up to whole
        // blocks of 256 vertices, 768 words, and the small classes could not be filled.
        EXPECT_TRUE(buffer->positions.reserve(positionWords));
        // From here the pool owns the buffer; the pointer is returned for comparing. The tag
        // survives the release, which the tag searches below depend on.
        release(buffer);
        return buffer;
    }
    TestHolder* acquireTest(std::uint32_t vertices, std::uint16_t tag = GeometryBuffer::kNoTag,
                            std::uint32_t flags = 0) {
        // The cast holds because wrap() below makes nothing but TestHolder; a null result passes
        // through it unchanged.
        return static_cast<TestHolder*>(acquire(0, tag, vertices, flags, 0));
    }
    std::uint32_t pooledTotal() {
        std::uint32_t total = 0;
        for (std::uint32_t c = 0; c < kClassCount; ++c) total += pooledCount(c);
        return total;
    }
    // Goes through nextFrame(), so buffers pooled earlier age on the way and may be freed. A frame
    // already reached changes nothing.
    void advanceTo(std::uint32_t frame) {
        while (frameNumber() < frame) nextFrame();
    }

protected:
    GeometryHolder* wrap(std::int32_t purpose, std::int32_t kind, GeometryBuffer* buffer) override {
        return new TestHolder(buffer, purpose, kind);
    }
};

TEST(GeometryBufferPool, SizeClassesDoubleFrom128WordsUpToTheLastClass) {
    // Class c ends at 128 << c words, so the cases sit on both sides of a limit: 512 is the last
    // of class 2, 513 the first of class 3. The value 1 << 40 needs the 64-bit parameter: cut to
    // 32 bits it would be 0 and land in class 0.
    const struct {
        std::uint64_t words;
        std::uint32_t sizeClass;
    } cases[] = {{0, 0},     {128, 0},    {129, 1},     {256, 1},     {257, 2},
                 {384, 2},   {512, 2},    {513, 3},     {1800, 4},    {3072, 5},
                 {65536, 9}, {65537, 10}, {131072, 10}, {131073, 11}, {1ull << 40, 11}};
    for (const auto& c : cases) {
        EXPECT_EQ(GeometryBufferPool::sizeClass(c.words), c.sizeClass) << c.words;
    }
    // Kind 0 counts one primitive per three vertices, 12 / 3 = 4; kind 1 counts one per vertex;
    // kind 2 yields none.
    EXPECT_EQ(GeometryBufferPool::primitiveCount(0, 12), 4u);
    EXPECT_EQ(GeometryBufferPool::primitiveCount(1, 12), 12u);
    EXPECT_EQ(GeometryBufferPool::primitiveCount(2, 12), 0u);
}

TEST(GeometryBufferPool, RequestsUpTo128VerticesAllLookInClassTwo) {
    // Requests are raised to 128 vertices, 384 words, which is class 2. 170 vertices are 510 words
    // and still fit that class; 171 are 513 and start class 3.
    const struct {
        std::uint32_t vertices;
        std::uint32_t takenClass;
    } cases[] = {{1, 2}, {50, 2}, {127, 2}, {128, 2}, {170, 2}, {171, 3}};
    for (const auto& c : cases) {
        TestPool pool;
        // Indexed by size class: 200 words are class 1, 300 class 2 and 600 class 3, so the
        // expected class picks the expected pointer.
        GeometryBuffer* inClass[4] = {nullptr, pool.addPooled(200), pool.addPooled(300), pool.addPooled(600)};
        ASSERT_EQ(pool.pooledCount(1) + pool.pooledCount(2) + pool.pooledCount(3), 3u);
        TestHolder* holder = pool.acquireTest(c.vertices);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->buffer(), inClass[c.takenClass]) << c.vertices;
        pool.releaseHolder(holder);
    }
}

TEST(GeometryBufferPool, ANewBufferGetsRoomForWholeBlocksOf256Vertices) {
    TestPool pool;
    const std::uint32_t all = GeometryBuffer::kShortTriples | GeometryBuffer::kByteTriples |
                              GeometryBuffer::kWords | GeometryBuffer::kWordPairs;
    // 50 vertices are raised to 128 and then rounded up to one block of 256, which every array
    // asked for gets in full.
    TestHolder* holder = static_cast<TestHolder*>(pool.acquire(1, 42, 50, all, 1));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->purpose, 1);
    EXPECT_EQ(holder->kind, 1);
    const GeometryBuffer& buffer = *holder->buffer();
    EXPECT_EQ(buffer.tag, 42);
    EXPECT_EQ(buffer.generation, 0);
    EXPECT_EQ(buffer.positions.capacity(), 3u * 256);
    EXPECT_EQ(buffer.shortTriples.capacity(), 3u * 256);
    EXPECT_EQ(buffer.byteTriples.capacity(), 3u * 256);
    EXPECT_EQ(buffer.words.capacity(), 256u);
    EXPECT_EQ(buffer.wordPairs.capacity(), 2u * 256);
    // Element sizes are 4, 2, 1, 4 and 4 bytes: 3072 + 1536 + 768 + 1024 + 2048 = 8448. Releasing
    // empties the arrays but keeps their storage, so the pool reports the same sum below.
    EXPECT_EQ(buffer.bytes(), 768u * 4 + 768 * 2 + 768 + 256 * 4 + 512 * 4);
    pool.releaseHolder(holder);
    EXPECT_EQ(pool.bytes(), 768u * 4 + 768 * 2 + 768 + 256 * 4 + 512 * 4);

    // Arrays not asked for stay without storage; reserving where the
    // positions still have room changes nothing.
    GeometryBuffer plain;
    EXPECT_TRUE(plain.reserve(300, 0));
    EXPECT_EQ(plain.positions.capacity(), 3u * 512);
    EXPECT_EQ(plain.words.capacity(), 0u);
    plain.positions.resize(3 * 200);
    // 200 of 512 vertices are used, so exactly 312 more fit and the flags are not acted on. One
    // more makes 513 in total, which rounds up to 768 for positions and words alike.
    EXPECT_TRUE(plain.reserve(312, GeometryBuffer::kWords));
    EXPECT_EQ(plain.words.capacity(), 0u);
    EXPECT_TRUE(plain.reserve(313, GeometryBuffer::kWords));
    EXPECT_EQ(plain.positions.capacity(), 3u * 768);
    EXPECT_EQ(plain.words.capacity(), 768u);
}

TEST(GeometryBufferPool, AReleasedBufferIsFoundAgainByItsTagInALargerClass) {
    TestPool pool;
    TestHolder* holder = pool.acquireTest(1000, 7, GeometryBuffer::kWords);
    ASSERT_NE(holder, nullptr);
    GeometryBuffer* tagged = holder->buffer();
    // 1000 vertices round up to 1024, 3072 words, which is why the buffer turns up in class 5
    // after its release.
    EXPECT_EQ(tagged->positions.capacity(), 3u * 1024);
    tagged->positions.resize(3 * 1000);
    tagged->words.resize(1000);
    pool.releaseHolder(holder);
    EXPECT_EQ(pool.pooledCount(5), 1u);
    // Pooled buffers are empty.
    EXPECT_EQ(tagged->positions.size(), 0u);
    EXPECT_EQ(tagged->words.size(), 0u);

    GeometryBuffer* otherTag = pool.addPooled(2100, 9);
    GeometryBuffer* untagged = pool.addPooled(1900);
    EXPECT_EQ(pool.pooledCount(5), 2u);
    EXPECT_EQ(pool.pooledCount(4), 1u);

    // 600 vertices are 1800 words, class 4: the tag search goes on into
    // class 5 before an untagged buffer of class 4 is taken.
    TestHolder* again = pool.acquireTest(600, 7);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->buffer(), tagged);
    // kNoTag matches no buffer by tag, not even an untagged one, so this one is found by its class
    // alone.
    TestHolder* any = pool.acquireTest(600);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->buffer(), untagged);
    EXPECT_EQ(any->buffer()->tag, GeometryBuffer::kNoTag);
    // Tag 7 is in use and class 4 is empty by now, so the search settles for the class 5 buffer
    // tagged 9, which then takes the tag of the request.
    TestHolder* last = pool.acquireTest(600, 7);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->buffer(), otherTag);
    EXPECT_EQ(last->buffer()->tag, 7);
    EXPECT_EQ(pool.pooledTotal(), 0u);
    pool.releaseHolder(again);
    pool.releaseHolder(any);
    pool.releaseHolder(last);
    pool.releaseHolder(nullptr);
    pool.release(nullptr);
}

TEST(GeometryBufferPool, PooledBuffersLiveNineFramesPastTheirGeneration) {
    // Ages are compared in the low 8 bits. From 250 the window ends at frame 259, whose low byte
    // is 3, and 3 - 250 is 9 modulo 256; 300 starts beyond the first wrap.
    for (std::uint32_t generation : {0u, 20u, 250u, 300u}) {
        TestPool pool;
        pool.advanceTo(generation);
        TestHolder* holder = pool.acquireTest(10);
        ASSERT_NE(holder, nullptr);
        // Stamps the current frame as the generation, from which the nine frames are counted.
        pool.grow(holder, 10, 0);
        EXPECT_EQ(holder->buffer()->generation, generation);
        pool.releaseHolder(holder);
        for (std::uint32_t frame = generation; frame <= generation + 9; ++frame) {
            ASSERT_EQ(pool.frameNumber(), frame);
            pool.nextFrame();
            EXPECT_EQ(pool.pooledTotal(), 1u) << generation << " at " << frame;
        }
        // Runs at generation + 10. The age is checked before the frame is counted, so this call is
        // the first to find the buffer too old.
        pool.nextFrame();
        EXPECT_EQ(pool.pooledTotal(), 0u) << generation;
        EXPECT_EQ(pool.bytes(), 0u);
    }
}

TEST(GeometryBufferPool, GrowMovesTheContentIntoALargerPooledBufferWithTheSameTag) {
    TestPool pool;
    GeometryBuffer* larger = pool.addPooled(3000, 3);
    GeometryBuffer* smaller = pool.addPooled(1000, 3);
    // Both pooled buffers still have generation 0 and outlive five frames; the 5 expected after
    // growing can therefore only come from grow().
    pool.advanceTo(5);
    TestHolder* holder = pool.acquireTest(100, 3, GeometryBuffer::kWords);
    ASSERT_NE(holder, nullptr);
    // The tag search from class 2 up meets the class 3 buffer first.
    ASSERT_EQ(holder->buffer(), smaller);
    GeometryBuffer* first = holder->buffer();
    first->positions.resize(300);
    // Positions count from 1 and words from 1000, so a lost, shifted or swapped array shows up in
    // the comparison.
    std::iota(first->positions.begin(), first->positions.end(), 1);
    first->words.resize(100);
    std::iota(first->words.begin(), first->words.end(), 1000u);
    const std::uint32_t firstCapacity = first->positions.capacity();

    // 300 used + 3 x 800 wanted = 2700 words: class 5.
    pool.grow(holder, 800, GeometryBuffer::kWords);
    GeometryBuffer* moved = holder->buffer();
    ASSERT_EQ(moved, larger);
    EXPECT_EQ(moved->tag, 3);
    EXPECT_EQ(moved->generation, 5);
    ASSERT_EQ(moved->positions.size(), 300u);
    ASSERT_EQ(moved->words.size(), 100u);
    for (std::uint32_t i = 0; i < 300; ++i) ASSERT_EQ(moved->positions[i], std::int32_t(i + 1));
    for (std::uint32_t i = 0; i < 100; ++i) ASSERT_EQ(moved->words[i], 1000u + i);
    // The old buffer went back, empty, into the class of its capacity.
    EXPECT_EQ(first->positions.size(), 0u);
    EXPECT_EQ(pool.pooledCount(GeometryBufferPool::sizeClass(firstCapacity)), 1u);
    pool.releaseHolder(holder);
}

TEST(GeometryBufferPool, GrowIntoAPooledBufferLeavesRoomForEveryArrayAskedFor) {
    TestPool pool;
    // Acquired while the pool is empty: a buffer with tag 3 pooled earlier would be handed out
    // here and not be left for grow().
    TestHolder* holder = pool.acquireTest(100, 3, GeometryBuffer::kWords);
    ASSERT_NE(holder, nullptr);
    holder->buffer()->positions.resize(300);
    // Class 5 starts at 2049 words: this one is 600 words short of the
    // 2700 that 300 used + 3 x 800 wanted need.
    GeometryBuffer* shortOne = pool.addPooled(2100, 3);
    pool.grow(holder, 800, GeometryBuffer::kWords);
    // Bound after grow(), which may exchange the holder's buffer.
    const GeometryBuffer& grown = *holder->buffer();
    ASSERT_EQ(&grown, shortOne);
    EXPECT_EQ(grown.positions.size(), 300u);
    EXPECT_GE(grown.positions.capacity() - grown.positions.size(), 3u * 800);
    EXPECT_GE(grown.words.capacity(), 800u);
    pool.releaseHolder(holder);
}

TEST(GeometryBufferPool, GrowWithoutALargerPooledBufferReservesInPlace) {
    TestPool pool;
    GeometryBuffer* small = pool.addPooled(600);
    TestHolder* holder = pool.acquireTest(100);
    ASSERT_NE(holder, nullptr);
    // The only pooled buffer was of class 3 and is now the holder's.
    ASSERT_EQ(holder->buffer(), small);
    // 500 words are class 2, while 300 used + 2400 wanted need class 5.
    pool.addPooled(500);
    holder->buffer()->positions.resize(300);
    pool.grow(holder, 800, GeometryBuffer::kWords);
    // Never a buffer from a smaller class.
    EXPECT_EQ(holder->buffer(), small);
    EXPECT_EQ(pool.pooledCount(GeometryBufferPool::sizeClass(500)), 1u);
    EXPECT_EQ(small->positions.size(), 300u);
    // 100 used and 800 wanted vertices make 900, rounded up to 1024.
    EXPECT_EQ(small->positions.capacity(), 3u * 1024);
    EXPECT_EQ(small->words.capacity(), 1024u);
    pool.releaseHolder(holder);

    // Nothing to grow: no holder, or a holder without a buffer.
    pool.grow(nullptr, 10, 0);
    TestHolder empty(nullptr, 0, 0);
    pool.grow(&empty, 10, 0);
    EXPECT_EQ(empty.buffer(), nullptr);
}

TEST(GeometryBufferPool, AFailedCopyLeavesTheHolderWithItsOwnBufferGrownInPlace) {
    TestPool pool;
    TestHolder* holder = pool.acquireTest(100, 3);
    ASSERT_NE(holder, nullptr);
    GeometryBuffer* first = holder->buffer();
    GeometryBuffer* larger = pool.addPooled(3000, 3);
    first->positions.resize(300);
    std::iota(first->positions.begin(), first->positions.end(), 1);
    // 16000 bytes of words that the larger buffer has no room for.
    ASSERT_TRUE(first->words.resize(4000));
    {
        testing::RefusingHeap heap;
        // The copy needs 16000 bytes for the words and is refused. Growing in place needs 3072 x 4
        // = 12288 bytes for the positions and passes, and the 4000 words already have room.
        heap.refuseAbove(13000);
        pool.grow(holder, 800, GeometryBuffer::kWords);
        EXPECT_GT(heap.refusals(), 0u);
    }
    EXPECT_EQ(holder->buffer(), first);
    ASSERT_EQ(first->positions.size(), 300u);
    EXPECT_EQ(first->positions[299], 300);
    EXPECT_EQ(first->words.size(), 4000u);
    EXPECT_EQ(first->positions.capacity(), 3u * 1024);
    // The larger buffer went back, empty.
    EXPECT_EQ(pool.pooledCount(5), 1u);
    EXPECT_TRUE(larger->words.isEmpty());
    pool.releaseHolder(holder);
}

TEST(GeometryBufferPool, ABufferWhoseHolderCannotBeMadeStaysWithThePool) {
    class RefusingPool final : public GeometryBufferPool {
    protected:
        // Stands for a holder that could not be allocated; the buffer is then still the pool's to
        // keep.
        GeometryHolder* wrap(std::int32_t, std::int32_t, GeometryBuffer*) override { return nullptr; }
    } pool;
    EXPECT_EQ(pool.acquire(0, 1, 10, 0, 0), nullptr);
    // 10 vertices lead to a block of 256, 768 words, so the buffer must wait in class 3 and not be
    // lost.
    EXPECT_EQ(pool.pooledCount(GeometryBufferPool::sizeClass(3 * 256)), 1u);
}

TEST(GeometryBufferPool, MemoryReleaseFreesFromTheLargestClassDown) {
    const std::uint32_t all = (300u + 300 + 2100 + 3000) * 4;

    // Buffers are freed whole, so asking for 1 byte gives back 12000. Within class 5 the buffer
    // added last goes first: 3000 words, then 2100.
    const struct {
        std::uint32_t wanted;
        std::uint32_t released;
        std::uint32_t left;
    } cases[] = {
        {0, 0, 4},
        {1, 3000 * 4, 3},
        {3000 * 4, 3000 * 4, 3},
        // 3000 words do not reach it: the next buffer does.
        {3000 * 4 + 1, (3000 + 2100) * 4, 2},
        {MemoryPressure::Everything, all, 0},
    };
    for (const auto& c : cases) {
        TestPool pool;
        pool.addPooled(300);
        pool.addPooled(300);
        pool.addPooled(2100);
        pool.addPooled(3000);  // the last of class 5
        ASSERT_EQ(pool.bytes(), all);
        EXPECT_EQ(pool.releaseMemory(c.wanted), c.released) << c.wanted;
        EXPECT_EQ(pool.pooledTotal(), c.left) << c.wanted;
        EXPECT_EQ(pool.bytes(), all - c.released) << c.wanted;
    }

    // The pool is registered with the memory registry while it lives.
    const std::uint32_t holders = MemoryPressure::instance().holderCount();
    {
        // Constructing the pool registers it and destroying it must take it out again, or the
        // registry would call into a dead pool. The count is compared with the one before, since
        // other holders may exist.
        TestPool registered;
        EXPECT_EQ(MemoryPressure::instance().holderCount(), holders + 1);
        registered.addPooled(600);
        EXPECT_EQ(MemoryPressure::instance().release(1), 600u * 4);
        EXPECT_EQ(registered.pooledTotal(), 0u);
    }
    EXPECT_EQ(MemoryPressure::instance().holderCount(), holders);
}

}  // namespace
}  // namespace os

/*
 * Checks the bit set against expected contents held as std::vector<bool>. Most tests build a set,
 * apply one kind of operation and pass the result to expectBits, which looks at the spare capacity
 * as well as the visible bits, so stale bits show up before a later resize could expose them. A
 * long random run then compares the set with a simple model after each step, and the last test
 * makes allocations fail to show that the set survives unchanged.
 */
#include "base/collections/BitSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <vector>

#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"

namespace os {

namespace {

// Every bit of the allocated words: the set ones below the bit count must be
// exactly `expected`, and nothing may be set from the bit count up to the
// capacity.
void expectBits(const BitSet& s, const std::vector<bool>& expected) {
    // A failing ASSERT here returns from this helper only; a caller that must stop as well wraps
    // the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(s.size(), expected.size());
    ASSERT_EQ(s.wordCount(), (expected.size() + 63) / 64);
    std::uint32_t ones = 0;
    // Runs to the capacity: a 10-bit set has 2 words, so 128 bits are read and the upper 118 must
    // be zero.
    for (std::uint64_t i = 0; i < s.capacity() * 64; ++i) {
        const bool want = i < expected.size() && expected[i];
        ASSERT_EQ(s.test(static_cast<std::uint32_t>(i)), want ? 1 : 0) << "bit " << i;
        ones += want;
    }
    EXPECT_EQ(s.count(), ones);
    EXPECT_EQ(s.any(), ones != 0);
    EXPECT_EQ(s.none(), ones == 0);
}

// The positions in ones must be below size, as vector's operator[] doesn't check them.
std::vector<bool> bitsOf(std::uint32_t size, std::initializer_list<std::uint32_t> ones) {
    std::vector<bool> v(size);
    for (std::uint32_t i : ones) v[i] = true;
    return v;
}

TEST(BitSet, CreateSizesTheCapacityToAPowerOfTwo) {
    // Pairs of bit count and expected capacity in words. 1025 bits need 17 words and so get 32,
    // while 4096 bits fill 64 words exactly and stay at 64.
    const std::uint32_t cases[][2] = {{0, 2},   {1, 2},   {128, 2},   {129, 4},
                                      {256, 4}, {257, 8}, {1025, 32}, {4096, 64}};
    for (const auto& c : cases) {
        const BitSet s = BitSet::create(c[0]);
        EXPECT_EQ(s.size(), c[0]);
        EXPECT_EQ(s.capacity(), c[1]) << c[0];
        EXPECT_TRUE(s.none());
    }
    const BitSet empty = BitSet::create(0);
    EXPECT_EQ(empty.wordCount(), 0u);
    EXPECT_FALSE(empty.any());
    // An arbitrary start value, which shows that a failed search leaves index alone.
    std::uint32_t at = 99;
    EXPECT_EQ(empty.findNext(0, at), 0);
    EXPECT_EQ(at, 99u);
}

TEST(BitSet, NullHandleIsAnEmptySet) {
    BitSet null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.size(), 0u);
    EXPECT_EQ(null.count(), 0u);
    EXPECT_FALSE(null.any());
    EXPECT_TRUE(null.none());
    std::uint32_t at = 0;
    EXPECT_EQ(null.findNext(0, at), 0);
    null.clear();
    null.flipAll();
    BitSet full = BitSet::create(10);
    full.setRange(0, 10, true);
    EXPECT_FALSE(null.intersects(full));
    EXPECT_FALSE(full.intersects(null));
    null.andWith(full);  // nothing for a null this
    EXPECT_TRUE(null.isNull());
    null.andCommon(full);
    full.andCommon(null);
    EXPECT_EQ(full.count(), 10u);
    full.orWith(null);
    EXPECT_EQ(full.count(), 10u);
    EXPECT_TRUE(BitSet(null).isNull());
    full = null;
    EXPECT_TRUE(full.isNull());

    // A null handle takes the create path in resize, so 70 bits get the 2 words that create would
    // give.
    EXPECT_EQ(null.resize(70), 1);
    EXPECT_FALSE(null.isNull());
    EXPECT_EQ(null.size(), 70u);
    EXPECT_EQ(null.capacity(), 2u);
}

TEST(BitSet, FlipAllStopsAtTheBitCount) {
    // The sizes lie around the word edges. At 0 there is no word to flip, at 64 the last word is
    // full and needs no mask, and at 65 a single bit of word 1 is in use.
    for (std::uint32_t n : {0u, 1u, 63u, 64u, 65u, 200u}) {
        BitSet s = BitSet::create(n);
        if (n > 64) s.set(64, true);
        s.flipAll();
        std::vector<bool> expected(n, true);
        if (n > 64) expected[64] = false;
        expectBits(s, expected);
    }
}

TEST(BitSet, ResizeGrowsToThePowerOfTwoAboveTheWordCount) {
    BitSet s = BitSet::create(256);
    ASSERT_EQ(s.capacity(), 4u);
    s.setRange(0, 256, true);
    // 257 bits need 5 words, one more than the capacity, so this reallocates: the 256 old ones
    // must be carried over and the new bit must be zero.
    s.resize(257);
    EXPECT_EQ(s.capacity(), 8u);
    std::vector<bool> expected(257, true);
    expected[256] = false;
    expectBits(s, expected);

    // Shrinking clears what falls off, so growing again brings back zeros.
    s.resize(10);
    EXPECT_EQ(s.capacity(), 8u);
    expectBits(s, std::vector<bool>(10, true));
    s.resize(300);
    std::vector<bool> regrown(300);
    for (int i = 0; i < 10; ++i) regrown[i] = true;
    expectBits(s, regrown);

    s.resize(0);  // word 0 is cleared too
    expectBits(s, {});
    // Makes word 0 visible again, so a bit that survived the shrink to 0 would be seen here.
    s.resize(64);
    EXPECT_TRUE(s.none());

    // Exactly a power of two of words still doubles: 4 words give 8.
    BitSet t = BitSet::create(128);
    ASSERT_EQ(t.capacity(), 2u);
    t.resize(256);
    EXPECT_EQ(t.capacity(), 8u);
    t.resize(129);
    EXPECT_EQ(t.capacity(), 8u);  // never shrinks
}

TEST(BitSet, SetRange) {
    struct Case {
        std::uint32_t first, length;
    };
    // The cases include a crossing of one word edge (60, 10), a whole word (64, 64), an empty
    // range (5, 0), a range with a full word between two partial ones (1, 190), and ranges that
    // end at the last bit.
    const Case cases[] = {{60, 10}, {0, 1},   {5, 0},  {3, 7},   {0, 64},
                          {64, 64}, {1, 190}, {63, 2}, {0, 256}, {100, 156}};
    for (const Case& c : cases) {
        BitSet s = BitSet::create(256);
        s.setRange(c.first, c.length, true);
        std::vector<bool> expected(256);
        for (std::uint32_t i = c.first; i < c.first + c.length; ++i) expected[i] = true;
        expectBits(s, expected);
        // Clearing a range inside a full set.
        s.setRange(0, 256, true);
        s.setRange(c.first, c.length, false);
        // Clearing the range in a full set must give the exact inverse of setting it in an empty
        // one, so the same vector serves both checks.
        expected.flip();
        expectBits(s, expected);
    }
}

TEST(BitSet, SetRangeIsNotClippedToTheBitCount) {
    // The 10 bits have 2 words behind them, so bits 8 to 15 are within the allocation. expectBits
    // doesn't fit here, because it demands zeros from the bit count on.
    BitSet s = BitSet::create(10);
    s.setRange(8, 8, true);
    for (std::uint32_t i = 8; i < 16; ++i) EXPECT_EQ(s.test(i), 1) << i;
    EXPECT_EQ(s.test(16), 0);
}

TEST(BitSet, SetAndTestSingleBits) {
    BitSet s = BitSet::create(130);
    // Bits 63 and 64 are neighbours in different words; a wrong word index or shift would move one
    // of them.
    s.set(0, true);
    s.set(63, true);
    s.set(64, true);
    s.set(129, true);
    expectBits(s, bitsOf(130, {0, 63, 64, 129}));
    s.set(63, false);
    s.set(63, false);
    expectBits(s, bitsOf(130, {0, 64, 129}));
}

TEST(BitSet, FindNext) {
    BitSet s = BitSet::create(200);
    std::uint32_t at = 0;
    s.set(3, true);
    EXPECT_EQ(s.findNext(5, at), 0);
    EXPECT_EQ(s.findNext(3, at), 1);
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(s.findNext(0, at), 1);
    EXPECT_EQ(at, 3u);
    s.set(70, true);
    EXPECT_EQ(s.findNext(5, at), 1);
    EXPECT_EQ(at, 70u);
    s.set(199, true);
    EXPECT_EQ(s.findNext(71, at), 1);
    EXPECT_EQ(at, 199u);
    EXPECT_EQ(s.findNext(200, at), 0);  // inside the last word, past the bits
    EXPECT_EQ(s.findNext(256, at), 0);  // past the last word
    EXPECT_EQ(s.findNext(1000000, at), 0);
    EXPECT_EQ(at, 199u);
    // Walking every set bit.
    std::vector<std::uint32_t> seen;
    // The usual loop over set bits: each search starts one past the last hit. After bit 199 it
    // starts at 200, finds nothing and ends.
    for (std::uint32_t from = 0; s.findNext(from, at); from = at + 1) seen.push_back(at);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{3, 70, 199}));
}

TEST(BitSet, OrWith) {
    BitSet small = BitSet::create(10);
    small.set(2, true);
    BitSet big = BitSet::create(100);
    big.setRange(60, 40, true);
    small.orWith(big);
    std::vector<bool> expected(100);
    expected[2] = true;
    for (int i = 60; i < 100; ++i) expected[i] = true;
    expectBits(small, expected);

    // A longer this keeps its words beyond the other's.
    BitSet longer = BitSet::create(300);
    longer.set(250, true);
    BitSet shorter = BitSet::create(65);
    shorter.set(64, true);
    longer.orWith(shorter);
    expectBits(longer, bitsOf(300, {64, 250}));

    BitSet none;
    none.orWith(shorter);
    expectBits(none, bitsOf(65, {64}));
}

TEST(BitSet, AndWith) {
    BitSet s = BitSet::create(200);
    s.setRange(0, 200, true);
    // A null other empties the set but keeps its size of 200 bits.
    s.andWith(BitSet());
    expectBits(s, std::vector<bool>(200));

    // A shorter other clears the words of this beyond its own.
    s.setRange(0, 200, true);
    // 70 bits take 2 words. Bits 70 to 127 go because they are zero in the other's word 1, and
    // words 2 and 3 because the other has no such words.
    BitSet shorter = BitSet::create(70);
    shorter.setRange(0, 70, true);
    s.andWith(shorter);
    expectBits(s, [] {
        std::vector<bool> v(200);
        for (int i = 0; i < 70; ++i) v[i] = true;
        return v;
    }());

    // A longer other grows this to its bit count.
    BitSet small = BitSet::create(10);
    small.setRange(0, 10, true);
    BitSet longer = BitSet::create(130);
    longer.set(5, true);
    // Bit 129 must not turn up in the result: small grows to 130 bits, but its new bits are zero.
    longer.set(129, true);
    small.andWith(longer);
    expectBits(small, bitsOf(130, {5}));
}

TEST(BitSet, AndCommonKeepsTheWordsBeyondTheOther) {
    BitSet s = BitSet::create(200);
    s.setRange(0, 200, true);
    // The other has a single word, so only bits 0 to 63 are combined and bits 64 to 199 stay set.
    BitSet other = BitSet::create(64);
    other.set(1, true);
    s.andCommon(other);
    std::vector<bool> expected(200, true);
    for (int i = 0; i < 64; ++i) expected[i] = i == 1;
    expectBits(s, expected);
}

TEST(BitSet, Intersects) {
    BitSet a = BitSet::create(200);
    BitSet b = BitSet::create(70);
    // Bit 150 is in word 2, which the 70-bit set lacks, so it is never compared.
    a.set(150, true);
    b.set(69, true);
    EXPECT_FALSE(a.intersects(b));
    a.set(69, true);
    EXPECT_TRUE(a.intersects(b));
    EXPECT_TRUE(b.intersects(a));
    b.set(69, false);
    EXPECT_FALSE(b.intersects(a));
}

TEST(BitSet, CopiesAreIndependent) {
    BitSet a = BitSet::create(100);
    a.set(7, true);
    BitSet b(a);
    b.set(8, true);
    expectBits(a, bitsOf(100, {7}));
    expectBits(b, bitsOf(100, {7, 8}));
    BitSet c = BitSet::create(5);
    // The target takes over the size as well as the bits, going from 5 to 100.
    c.swapCopy(b);
    expectBits(c, bitsOf(100, {7, 8}));
    const BitSet& same = c;
    c = same;  // self-assignment copies first, so it is harmless
    expectBits(c, bitsOf(100, {7, 8}));
    c.swap(a);
    expectBits(c, bitsOf(100, {7}));
    expectBits(a, bitsOf(100, {7, 8}));
}

// Random operations against a plain vector of booleans.
TEST(BitSet, RandomOperationsMatchAModel) {
    // The fixed seed gives the same sequence on each run, so a reported step can be reproduced.
    std::mt19937 rng(21);
    BitSet s = BitSet::create(0);
    std::vector<bool> model;
    for (int step = 0; step < 3000; ++step) {
        const std::uint32_t n = static_cast<std::uint32_t>(model.size());
        switch (rng() % 8) {
        case 0: {
            const std::uint32_t size = rng() % 700;
            s.resize(size);
            model.resize(size, false);
            break;
        }
        case 1:
            // An empty set has no valid index, and rng() % 0 would be undefined.
            if (n) {
                const std::uint32_t i = rng() % n;
                const bool v = rng() & 1;
                s.set(i, v);
                model[i] = v;
            }
            break;
        case 2:
            if (n) {
                const std::uint32_t first = rng() % n;
                // Ranges from 0 to n - first, so the range ends at the bit count at the latest and
                // the spare bits stay zero, as expectBits requires.
                const std::uint32_t length = rng() % (n - first + 1);
                const bool v = rng() & 1;
                s.setRange(first, length, v);
                for (std::uint32_t i = first; i < first + length; ++i) model[i] = v;
            }
            break;
        case 3:
            s.flipAll();
            model.flip();
            break;
        case 4:
        case 5:
        case 6: {
            const std::uint32_t size = rng() % 700;
            BitSet other = BitSet::create(size);
            std::vector<bool> o(size);
            for (std::uint32_t i = 0; i < size; ++i)
                if (rng() % 3 == 0) {
                    other.set(i, true);
                    o[i] = true;
                }
            // The shared words expressed in bits. With n = 200 and size = 70 this is min(4, 2) *
            // 64 = 128, so andCommon affects bits up to 127 although the other set ends at 69.
            const std::uint32_t common = std::min<std::uint32_t>((n + 63) / 64, (size + 63) / 64) * 64;
            const int op = rng() % 3;
            if (op == 0) {
                s.orWith(other);
                if (size > n) model.resize(size, false);
                for (std::uint32_t i = 0; i < size; ++i) model[i] = model[i] || o[i];
            } else if (op == 1) {
                s.andWith(other);
                if (size > n) model.resize(size, false);
                // The test i < size comes before o[i], which would otherwise be read past its end
                // when the model is longer.
                for (std::uint32_t i = 0; i < model.size(); ++i) model[i] = model[i] && i < size && o[i];
            } else {
                s.andCommon(other);
                for (std::uint32_t i = 0; i < std::min<std::uint32_t>(n, common); ++i)
                    model[i] = model[i] && i < size && o[i];
            }
            break;
        }
        case 7:
            s.clear();
            model.assign(n, false);
            break;
        }
        ASSERT_NO_FATAL_FAILURE(expectBits(s, model)) << "step " << step;
        std::uint32_t at = 0;
        // Reaches up to 63 bits past the end, so searches that start beyond the bit count are
        // tried too; the + 64 also keeps the divisor above zero for an empty model.
        const std::uint32_t from = rng() % (static_cast<std::uint32_t>(model.size()) + 64);
        std::uint32_t want = from;
        while (want < model.size() && !model[want]) ++want;
        ASSERT_EQ(s.findNext(from, at), want < model.size() ? 1 : 0) << "from " << from;
        if (want < model.size()) {
            ASSERT_EQ(at, want);
        }
    }
}

// Storage comes from the allocator's normal mode: under the throwing handler a
// refusal arrives as std::bad_alloc, and the set must be as it was.
TEST(BitSet, RefusedAllocationsLeaveTheSetUnchanged) {
    BitSet s = BitSet::create(128);
    s.set(100, true);
    // Built before the heap starts refusing, since it needs memory itself.
    const BitSet big = BitSet::create(1000);
    {
        os::testing::RefusingHeap heap;
        os::ThrowOnOutOfMemory throwing;
        heap.refuseAll(true);
        // 1000 bits need 16 words against a capacity of 2, so resize has to allocate and fails
        // before it has changed anything.
        EXPECT_THROW(s.resize(1000), std::bad_alloc);
        EXPECT_EQ(s.capacity(), 2u);
        expectBits(s, bitsOf(128, {100}));
        EXPECT_THROW(s.swapCopy(big), std::bad_alloc);
        // Both calls must first grow s from 128 to 1000 bits, so they fail before a single word is
        // combined.
        EXPECT_THROW(s.orWith(big), std::bad_alloc);
        EXPECT_THROW(s.andWith(big), std::bad_alloc);
        expectBits(s, bitsOf(128, {100}));
        EXPECT_THROW(BitSet::create(1), std::bad_alloc);

        // The record is granted and the words refused: nothing may leak.
        heap.refuseAll(false);
        // The words for 1000 bits take 16 * 8 = 128 bytes, above this limit, while the record with
        // its pointer and three counts stays below it. That reaches the catch blocks that free the
        // record.
        heap.refuseAbove(64);
        EXPECT_THROW(BitSet::create(1000), std::bad_alloc);
        EXPECT_THROW(BitSet copy(big), std::bad_alloc);

        // What needs no memory still works.
        s.resize(64);
        s.orWith(s);
        expectBits(s, std::vector<bool>(64));
        EXPECT_GT(heap.refusals(), 0u);
    }
    s.resize(1000);
    // Growing to exactly 16 words doubles to 32, whereas create(1000) would allocate 16.
    EXPECT_EQ(s.capacity(), 32u);
}

}  // namespace

}  // namespace os

/*
 * Checks the chunked array with elements of 64, 8 and 4 bytes, at counts that sit on or just past
 * a chunk's end. The fill and expectValues helpers append and read back numbered elements, so a
 * misplaced element shows up as a wrong number.
 */
#include "services/traffic/ChunkedArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace services::traffic {
namespace {

// 64 bytes, so 64 of them make up a chunk of 4096.
struct Wide {
    std::uint32_t words[16];
};
struct Pair {
    std::uint32_t a, b;
};

// Fills n elements through single appends, the value of element i being i.
template <class Array, class Make>
void fill(Array& array, std::uint32_t n, Make make) {
    for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(array.append(make(i)), i);
}

template <class Array, class Read>
void expectValues(const Array& array, std::uint32_t n, Read read) {
    // A fatal assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(array.size(), n);
    for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(read(array[i]), i) << "element " << i;
}

TEST(ChunkedArrayTest, EachElementSizeFillsFourKilobyteChunksAndFreesThemWhenCut) {
    ChunkedArray<Wide, 64> wide;
    ChunkedArray<Pair, 512> pairs;
    ChunkedArray<std::uint32_t, 1024> words;
    // The number goes into the last word, so reading it back reaches the far end of the element.
    auto makeWide = [](std::uint32_t i) {
        Wide w{};
        w.words[15] = i;
        return w;
    };
    // 65 is one more than a chunk of 64, and 1025 one more than two chunks of 512, while 1024
    // words fill one chunk exactly and must not open a second.
    fill(wide, 65, makeWide);
    fill(pairs, 1025, [](std::uint32_t i) { return Pair{i, ~i}; });
    fill(words, 1024, [](std::uint32_t i) { return i; });
    EXPECT_EQ(wide.chunkCount(), 2u);
    EXPECT_EQ(pairs.chunkCount(), 3u);
    EXPECT_EQ(words.chunkCount(), 1u);
    expectValues(wide, 65, [](const Wide& w) { return w.words[15]; });
    expectValues(pairs, 1025, [](const Pair& p) { return p.a; });
    expectValues(words, 1024, [](std::uint32_t w) { return w; });

    // Cutting to a chunk's end keeps that chunk full; the next append
    // starts a new one.
    pairs.truncate(512);
    EXPECT_EQ(pairs.chunkCount(), 1u);
    EXPECT_EQ(pairs.append(Pair{512, 0}), 512u);
    EXPECT_EQ(pairs.chunkCount(), 2u);
    wide.truncate(3);
    EXPECT_EQ(wide.chunkCount(), 1u);
    expectValues(wide, 3, [](const Wide& w) { return w.words[15]; });
    words.truncate(0);
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(words.chunkCount(), 0u);
    // A chunk made afresh holds zeros, whatever an earlier one held.
    wide.truncate(0);
    wide.append(makeWide(7));
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(wide[0].words[i], i == 15 ? 7u : 0u);
}

TEST(ChunkedArrayTest, RunsAndCopiesCrossChunkBoundaries) {
    ChunkedArray<std::uint32_t, 1024> words;
    // The run starts at element 1000 and is split into 24, 1024, 1024 and 28 elements, which gives
    // four chunks for 3100 elements.
    fill(words, 1000, [](std::uint32_t i) { return i; });
    std::vector<std::uint32_t> run;
    for (std::uint32_t i = 1000; i < 3100; ++i) run.push_back(i);
    words.appendRun(run.data(), static_cast<std::uint32_t>(run.size()));
    EXPECT_EQ(words.chunkCount(), 4u);
    expectValues(words, 3100, [](std::uint32_t w) { return w; });

    ChunkedArray<std::uint32_t, 1024> copy(words);
    // Changing and cutting the source must leave the copy as it was, which holds only if the copy
    // has chunks of its own.
    words[5] = 99;
    words.truncate(10);
    expectValues(copy, 3100, [](std::uint32_t w) { return w; });
    // Assigning over a longer array must drop its old elements, not just overwrite the first ten.
    copy = words;
    EXPECT_EQ(copy.size(), 10u);
    EXPECT_EQ(copy[5], 99u);
}

}  // namespace
}  // namespace services::traffic

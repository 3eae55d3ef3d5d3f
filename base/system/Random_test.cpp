#include "base/system/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace os {

namespace {

TEST(Random, SeedGivesTheClassicSequence) {
    // The first values of the classic linear congruential rand() seeded
    // with 1: state = state * 1103515245 + 12345, value = bits 16..30.
    os::seedRandom(1);
    const std::int32_t want[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419};
    for (std::int32_t w : want) EXPECT_EQ(os::randomInt(), w);

    os::seedRandom(1);
    EXPECT_EQ(os::randomInt(), 16838);
    os::seedRandom(12345);
    const std::int32_t first = os::randomInt();
    os::seedRandom(12345);
    EXPECT_EQ(os::randomInt(), first);
    EXPECT_EQ(os::randomMax(), 0x7FFF);
}

TEST(Random, ValuesCoverTheFifteenBitRange) {
    os::seedRandom(99);
    std::int32_t low = os::randomMax();
    std::int32_t high = 0;
    std::set<std::int32_t> seen;
    for (int i = 0; i < 200000; ++i) {
        const std::int32_t v = os::randomInt();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, os::randomMax());
        low = std::min(low, v);
        high = std::max(high, v);
        seen.insert(v);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0x7FFF);
    EXPECT_GT(seen.size(), 30000u);
}

TEST(Random, ThreadsShareOneSequenceWithoutLosingValues) {
    // Each call takes its own step of the one sequence: the values drawn by
    // four threads together are exactly the first 4 x N of the sequence.
    constexpr int kPerThread = 5000;
    os::seedRandom(7);
    std::multiset<std::int32_t> sequential;
    for (int i = 0; i < 4 * kPerThread; ++i) sequential.insert(os::randomInt());

    os::seedRandom(7);
    std::vector<std::vector<std::int32_t>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& d : drawn) {
        threads.emplace_back([&d] {
            for (int i = 0; i < kPerThread; ++i) d.push_back(os::randomInt());
        });
    }
    for (auto& t : threads) t.join();
    std::multiset<std::int32_t> together;
    for (const auto& d : drawn) together.insert(d.begin(), d.end());
    EXPECT_EQ(together, sequential);
}

}  // namespace

}  // namespace os

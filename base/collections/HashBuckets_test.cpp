#include "base/collections/HashBuckets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace os {

namespace {

std::vector<std::uint32_t> valuesOf(const os::BucketLookup& table, std::uint32_t bucket) {
    os::Vector<std::uint32_t> out;
    EXPECT_TRUE(out.pushBack(12345u));  // lookup replaces what was there
    EXPECT_TRUE(table.lookup(bucket, out));
    std::vector<std::uint32_t> v(out.begin(), out.end());
    std::sort(v.begin(), v.end());
    return v;
}

TEST(HashBuckets, SmallTable) {
    HashBuckets b(7);
    EXPECT_EQ(valuesOf(b, 1), std::vector<std::uint32_t>{});  // nothing stored yet
    ASSERT_TRUE(b.insert(8, 1));
    ASSERT_TRUE(b.insert(15, 2));
    b.sort();
    EXPECT_EQ(valuesOf(b, 1), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(valuesOf(b, 0), std::vector<std::uint32_t>{});
    EXPECT_EQ(valuesOf(b, 8), std::vector<std::uint32_t>{});
}

TEST(HashBuckets, LookupFindsWholeRunsAtEveryPosition) {
    // Buckets at the first, last and middle positions, runs crossing blocks.
    HashBuckets b(1000);
    std::map<std::uint32_t, std::vector<std::uint32_t>> model;
    std::mt19937 rng(5);
    for (std::uint32_t v = 0; v < 3000; ++v) {
        std::uint32_t key = rng() % 40 == 0 ? 500 : rng();
        ASSERT_TRUE(b.insert(key, v));
        model[key % 1000].push_back(v);
    }
    EXPECT_EQ(b.pairCount(), 3000u);
    b.sort();
    for (std::uint32_t i = 1; i < b.pairCount(); ++i) ASSERT_LE(b.pairAt(i - 1).bucket, b.pairAt(i).bucket);
    for (std::uint32_t bucket = 0; bucket < 1000; ++bucket) {
        std::vector<std::uint32_t> expected =
            model.count(bucket) ? model[bucket] : std::vector<std::uint32_t>{};
        ASSERT_EQ(valuesOf(b, bucket), expected) << "bucket " << bucket;
    }
}

TEST(HashBuckets, SortHandlesEverySizeAndPattern) {
    // Sizes around the thresholds (4, 32, 33, one block); sorted, reversed,
    // constant and random inputs.
    for (std::uint32_t n : {0u, 1u, 2u, 4u, 5u, 32u, 33u, 34u, 100u, 512u, 513u, 5000u}) {
        for (int pattern = 0; pattern < 4; ++pattern) {
            HashBuckets b(0xFFFFFFFFu);
            std::vector<std::uint32_t> keys;
            std::mt19937 rng(n * 4 + pattern);
            for (std::uint32_t i = 0; i < n; ++i) {
                std::uint32_t k = pattern == 0 ? i : pattern == 1 ? n - i : pattern == 2 ? 7 : rng() % 64;
                keys.push_back(k);
                ASSERT_TRUE(b.insert(k, i));
            }
            b.sort();
            std::sort(keys.begin(), keys.end());
            std::vector<std::uint32_t> got;
            for (std::uint32_t i = 0; i < b.pairCount(); ++i) got.push_back(b.pairAt(i).bucket);
            ASSERT_EQ(got, keys) << "n " << n << " pattern " << pattern;
        }
    }
}

TEST(HashBuckets, BucketCountForKeepsLoadAtMostFifteenSixteenths) {
    struct Case {
        std::uint32_t b, n, expected;
    };
    const Case cases[] = {
        {16, 0, 16},   {16, 15, 16},    {16, 16, 32},  // floor(256 / 15) = 17 > 16
        {1, 100, 128}, {256, 100, 256}, {1024, 1000, 2048}, {1024, 960, 1024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashBuckets::bucketCountFor(c.b, c.n), c.expected) << c.b << ", " << c.n;
}

}  // namespace

}  // namespace os

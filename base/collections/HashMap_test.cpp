/*
 * Pins down the table sizes, growth points, walk order and node reuse of the hash map with small
 * worked cases, then runs long pseudo-random sequences against std::unordered_map. The fixed cases
 * rely on integer keys hashing to themselves, so a key's bucket is its low bits: key & 15 with 16
 * buckets. The random tests apply the same operation to the map and to a model and compare the
 * outcomes as they go. Their generators have constant seeds, so a failure repeats at the same
 * step.
 */
#include "base/collections/HashMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/collections/StringHashMap.h"
#include "base/text/String.h"

namespace os {

namespace {

using IntMap = HashMap<std::uint32_t, std::uint32_t>;

// Collects the keys in walk order. The parameter type names the default Key, so a map with
// SpreadHashKey does not match. The loop tests the pointer from next(), so an entry whose value is
// 0 does not end it.
template <class K, class V>
std::vector<K> keysInOrder(HashMap<K, V>& map) {
    std::vector<K> keys;
    typename HashMap<K, V>::Iterator it(map);
    while (it.next()) keys.push_back(it.key());
    return keys;
}

TEST(HashMap, FirstInsertionBuildsTableOfInitialCapacity) {
    struct Case {
        std::uint32_t capacity, buckets, limit;
    };
    // The capacity is rounded up to a power of two of at least 16, and the limit is 15/16 of that:
    // 100 gives 128 buckets and 128 / 16 * 15 = 120.
    const Case cases[] = {{0, 16, 15},  {10, 16, 15},    {16, 16, 15},
                          {17, 32, 30}, {100, 128, 120}, {1024, 1024, 960}};
    for (const Case& c : cases) {
        IntMap map(c.capacity);
        EXPECT_EQ(map.bucketCount(), 0u) << "no table before the first insertion";
        EXPECT_EQ(map.growthLimit(), 0u);
        // With no table both count and limit are 0, so the check 0 >= 0 at the top of insert()
        // makes the first insertion build one.
        ASSERT_NE(map.insert(1, 1), nullptr);
        EXPECT_EQ(map.bucketCount(), c.buckets) << "capacity " << c.capacity;
        EXPECT_EQ(map.growthLimit(), c.limit);
        // Building the table used the requested capacity up; later rehashes start from 16 again.
        EXPECT_EQ(map.initialCapacity(), 16u);
    }
}

TEST(HashMap, GrowsWhenAnInsertionFindsTheCountAtTheLimit) {
    IntMap map;
    for (std::uint32_t k = 0; k < 15; ++k) ASSERT_NE(map.insert(k, k), nullptr);
    EXPECT_EQ(map.bucketCount(), 16u) << "the 15th insertion found 14 < 15";
    // This insertion finds 15 >= 15 and doubles the table before it links the node.
    ASSERT_NE(map.insert(15, 15), nullptr);
    EXPECT_EQ(map.bucketCount(), 32u);
    EXPECT_EQ(map.growthLimit(), 30u);

    // Assignment to a present key at the limit grows as well.
    IntMap assigned;
    for (std::uint32_t k = 0; k < 15; ++k) ASSERT_NE(assigned.insert(k, k), nullptr);
    // insert() checks the limit before it looks the key up, so the table doubles although no node
    // is added. The returned pointer is the value in the existing node, which the rehash relinked
    // but did not move.
    std::uint32_t* v = assigned.insert(3, 333);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, 333u);
    EXPECT_EQ(assigned.count(), 15u);
    EXPECT_EQ(assigned.bucketCount(), 32u);
    for (std::uint32_t k = 0; k < 15; ++k) ASSERT_EQ(*assigned.find(k), k == 3 ? 333u : k);
}

TEST(HashMap, ShrinksOnlyThroughRehash) {
    IntMap map;
    // The limit of 512 buckets is 480, so the table reaches 1024 on the way to 900 entries and
    // stays there, as 900 < 960.
    for (std::uint32_t k = 0; k < 900; ++k) ASSERT_NE(map.insert(k * 7, k), nullptr);
    ASSERT_EQ(map.bucketCount(), 1024u);
    for (std::uint32_t k = 20; k < 900; ++k) ASSERT_TRUE(map.erase(k * 7));
    EXPECT_EQ(map.bucketCount(), 1024u) << "erasing never shrinks";

    map.setInitialCapacity(16);
    // Halving goes on while 20 is below 15/16 of half the size: 64 becomes 32 since 20 < 30, and
    // 32 stays since 20 is not below 15.
    ASSERT_TRUE(map.rehash());
    EXPECT_EQ(map.bucketCount(), 32u) << "20 entries are not below 16 * 15 / 16 = 15";
    for (std::uint32_t k = 0; k < 20; ++k) ASSERT_EQ(*map.find(k * 7), k);

    for (std::uint32_t k = 0; k < 20; ++k) ASSERT_TRUE(map.erase(k * 7));
    ASSERT_TRUE(map.rehash());
    EXPECT_EQ(map.bucketCount(), 16u);
    ASSERT_TRUE(map.rehash());  // nothing left to do
    EXPECT_EQ(map.bucketCount(), 16u);
}

TEST(HashMap, RehashKeepsATableAtOrAboveTheInitialCapacity) {
    IntMap map;
    ASSERT_NE(map.insert(1, 1), nullptr);
    map.setInitialCapacity(200);
    // The halving stops at 25, below 32, and 25 is rounded up to 32 buckets. The table thus grows
    // from 16 although one entry would fit.
    ASSERT_TRUE(map.rehash());  // 200 -> 100 -> 50 -> 25 while 1 entry is below half the load
    EXPECT_EQ(map.bucketCount(), 32u);
    EXPECT_EQ(map.initialCapacity(), 16u);
}

TEST(HashMap, NeverFilledMapAnswersWithoutATable) {
    IntMap map;
    // find() and erase() must return on a zero count before they reach head(), which indexes the
    // bucket array without a check.
    EXPECT_EQ(map.find(5), nullptr);
    EXPECT_FALSE(map.erase(5));
    map.clear(false);
    map.clear(true);
    EXPECT_EQ(map.bucketCount(), 0u);
    IntMap::Iterator it(map);
    EXPECT_EQ(it.next(), nullptr);
    // A second call after the end must give null again and not restart the walk.
    EXPECT_EQ(it.next(), nullptr);
}

TEST(HashMap, Clear) {
    IntMap map;
    for (std::uint32_t k = 0; k < 100; ++k) ASSERT_NE(map.insert(k, k), nullptr);
    ASSERT_EQ(map.bucketCount(), 128u);
    // The nodes go back with the pool, so the buckets have to be emptied too, or they would point
    // at freed nodes.
    map.clear(false);
    EXPECT_EQ(map.count(), 0u);
    EXPECT_EQ(map.bucketCount(), 128u) << "the table stays";
    EXPECT_EQ(map.find(5), nullptr);
    IntMap::Iterator empty(map);
    EXPECT_EQ(empty.next(), nullptr);
    ASSERT_NE(map.insert(5, 50), nullptr);
    EXPECT_EQ(*map.find(5), 50u);

    map.clear(true);
    EXPECT_EQ(map.bucketCount(), 0u);
    EXPECT_EQ(map.growthLimit(), 0u);
    // The new table has 16 buckets, not the former 128: the earlier rebuilds had set the initial
    // capacity back to 16.
    ASSERT_NE(map.insert(7, 70), nullptr);
    EXPECT_EQ(map.bucketCount(), 16u);
    EXPECT_EQ(map.count(), 1u);
}

TEST(HashMap, IterationFollowsBucketsThenChains) {
    IntMap map;
    // 17 & 15 = 1, so 17 heads the chain of bucket 1 and key 1 is appended behind it.
    ASSERT_NE(map.insert(17, 0), nullptr);
    ASSERT_NE(map.insert(1, 0), nullptr);  // same bucket, behind 17
    ASSERT_NE(map.insert(0, 0), nullptr);
    ASSERT_NE(map.insert(15, 0), nullptr);
    EXPECT_EQ(keysInOrder(map), (std::vector<std::uint32_t>{0, 17, 1, 15}));

    // Growing splits bucket 1's chain [33, 1, 17, 49] and keeps each part
    // in order.
    IntMap grown;
    // Fifteen keys fill the table just to its limit without growing it. The first four share
    // bucket 1, for instance 49 & 15 = 1.
    for (std::uint32_t k : {33u, 1u, 17u, 49u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u})
        ASSERT_NE(grown.insert(k, k), nullptr);
    ASSERT_EQ(grown.bucketCount(), 16u);
    EXPECT_EQ(keysInOrder(grown),
              (std::vector<std::uint32_t>{33, 1, 17, 49, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // The sixteenth key doubles the table. Under the mask 31, keys 33 and 1 stay in bucket 1 while
    // 17 and 49 move to bucket 17.
    ASSERT_NE(grown.insert(13, 13), nullptr);
    ASSERT_EQ(grown.bucketCount(), 32u);
    EXPECT_EQ(keysInOrder(grown),
              (std::vector<std::uint32_t>{33, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 49}));

    // Shrinking merges buckets i and i + 16: the chains are gathered from the
    // last bucket down, so bucket 17's nodes come before bucket 1's.
    IntMap shrunk(32);
    for (std::uint32_t k : {1u, 33u, 17u, 49u, 18u, 2u}) ASSERT_NE(shrunk.insert(k, k), nullptr);
    ASSERT_EQ(shrunk.bucketCount(), 32u);
    EXPECT_EQ(keysInOrder(shrunk), (std::vector<std::uint32_t>{1, 33, 2, 17, 49, 18}));
    // The gathered order is 18, 17, 49, 2, 1, 33. Appending at the tails gives bucket 1 the chain
    // 17, 49, 1, 33 and bucket 2 the chain 18, 2.
    ASSERT_TRUE(shrunk.rehash());
    ASSERT_EQ(shrunk.bucketCount(), 16u);
    EXPECT_EQ(keysInOrder(shrunk), (std::vector<std::uint32_t>{17, 49, 1, 33, 18, 2}));
}

// Ids that keep a kind in their high bits: the plain hash puts the four
// kinds of each low id into one bucket, the spread one over the table; the
// map finds and erases them all the same.
TEST(HashMap, SpreadKeysOfSeveralKindsOverTheBuckets) {
    constexpr std::uint32_t kBuckets = 1024;
    std::vector<std::uint32_t> keys;
    for (std::uint32_t kind = 0; kind < 4; ++kind)
        for (std::uint32_t id = 0; id < kBuckets / 4; ++id) keys.push_back(id | kind << 26);
    // Counts the distinct buckets the keys would take in a table of kBuckets, without building a
    // map.
    const auto bucketsUsed = [&](auto hash) {
        std::set<std::uint32_t> used;
        for (const std::uint32_t k : keys) used.insert(hash(k) & (kBuckets - 1));
        return used.size();
    };
    EXPECT_EQ(bucketsUsed([](std::uint32_t k) { return HashKey<std::uint32_t>::hash(k); }), kBuckets / 4);
    // An even random spread of 1024 keys over 1024 buckets would use about 63% of them, so half is
    // a bound with some room.
    EXPECT_GT(bucketsUsed([](std::uint32_t k) { return SpreadHashKey<std::uint32_t>::hash(k); }),
              kBuckets / 2);

    HashMap<std::uint32_t, std::uint32_t, SpreadHashKey<std::uint32_t>> map;
    // The 1024 entries pass the limit of 960, so this map ends with 2048 buckets.
    for (const std::uint32_t k : keys) ASSERT_NE(map.insert(k, k + 1), nullptr);
    EXPECT_EQ(map.count(), keys.size());
    for (const std::uint32_t k : keys) {
        ASSERT_NE(map.find(k), nullptr);
        EXPECT_EQ(*map.find(k), k + 1);
    }
    for (std::size_t i = 0; i < keys.size(); i += 2) EXPECT_TRUE(map.erase(keys[i]));
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(map.find(keys[i]) != nullptr, i % 2 == 1);
    // This is id 0 with kind 16, while the inserted kinds stop at 3.
    EXPECT_EQ(map.find(1u << 30), nullptr);
}

TEST(HashMap, ErasedNodesAreReusedLastErasedFirst) {
    IntMap map;
    std::uint32_t* a = map.insert(1, 10);
    std::uint32_t* b = map.insert(2, 20);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(map.erase(1));
    ASSERT_TRUE(map.erase(2));
    // The node has left its chain, so a second erase must miss it; freeing it twice would put it
    // on the free list twice.
    EXPECT_FALSE(map.erase(2));
    // The free list is a stack: key 2's node was pushed last and comes off first. Equal addresses
    // show that the pool was not asked for a new node.
    EXPECT_EQ(map.insert(3, 30), b);
    EXPECT_EQ(map.insert(4, 40), a);
    EXPECT_EQ(*map.find(3), 30u);
    EXPECT_EQ(*map.find(4), 40u);
    EXPECT_EQ(map.find(1), nullptr);
}

TEST(HashMap, EraseUnlinksHeadMiddleAndTail) {
    IntMap map;
    for (std::uint32_t k : {5u, 21u, 37u, 53u}) ASSERT_NE(map.insert(k, k), nullptr);  // one chain
    ASSERT_TRUE(map.erase(21));
    EXPECT_EQ(keysInOrder(map), (std::vector<std::uint32_t>{5, 37, 53}));
    ASSERT_TRUE(map.erase(5));
    EXPECT_EQ(keysInOrder(map), (std::vector<std::uint32_t>{37, 53}));
    ASSERT_TRUE(map.erase(53));
    EXPECT_EQ(keysInOrder(map), (std::vector<std::uint32_t>{37}));
    // 69 & 15 = 5 as well. The key takes over the node 53 had, yet is linked at the tail, behind
    // 37.
    ASSERT_NE(map.insert(69, 69), nullptr);
    EXPECT_EQ(keysInOrder(map), (std::vector<std::uint32_t>{37, 69}));
}

// A value of several words; the random test fills the first and the last, so that a partly copied
// record would show.
struct Record {
    std::uint32_t words[12];
};

TEST(HashMap, RandomOperationsMatchUnorderedMap) {
    std::mt19937 rng(2024);
    HashMap<std::uint32_t, Record> map;
    std::unordered_map<std::uint32_t, std::uint32_t> model;
    for (int step = 0; step < 60000; ++step) {
        // A narrow key range gives collisions and repeated keys; high bits
        // vary so that keys share buckets.
        std::uint32_t key = (rng() % 3000) * 0x10001u;
        // Half the steps insert, three in ten erase and one in ten looks up. The rest rehash one
        // time in 50, about 120 times in the run.
        std::uint32_t op = rng() % 10;
        if (op < 5) {
            Record r{};
            r.words[0] = static_cast<std::uint32_t>(step);
            r.words[11] = key;
            Record* v = map.insert(key, r);
            ASSERT_NE(v, nullptr);
            model[key] = static_cast<std::uint32_t>(step);
        } else if (op < 8) {
            // The macro evaluates its arguments once, so the key is erased once from both sides,
            // and the results must agree on whether it was there.
            ASSERT_EQ(map.erase(key), model.erase(key) == 1);
        } else if (op < 9) {
            Record* v = map.find(key);
            auto m = model.find(key);
            ASSERT_EQ(v != nullptr, m != model.end());
            if (v) {
                ASSERT_EQ(v->words[0], m->second);
                ASSERT_EQ(v->words[11], key);
            }
        } else if (rng() % 50 == 0) {
            map.setInitialCapacity(16);
            ASSERT_TRUE(map.rehash());
        }
        ASSERT_EQ(map.count(), model.size());
        // An insertion leaves the count at 15/16 of the buckets at most, so it stays below their
        // number. Without a table the count must be 0.
        ASSERT_LT(map.count(), map.bucketCount() == 0 ? 1 : map.bucketCount());
    }
    // Iteration visits every entry once.
    std::set<std::uint32_t> seen;
    HashMap<std::uint32_t, Record>::Iterator it(map);
    while (Record* v = it.next()) {
        // A node met twice fails here; one left out shows in the size comparison after the loop.
        ASSERT_TRUE(seen.insert(it.key()).second);
        ASSERT_EQ(v->words[0], model.at(it.key()));
    }
    EXPECT_EQ(seen.size(), model.size());
}

TEST(HashMap, PairKeysHashToTheirXor) {
    HashMap<PairKey, std::uint8_t> map;
    ASSERT_NE(map.insert(PairKey{1, 2}, 12), nullptr);
    ASSERT_NE(map.insert(PairKey{2, 1}, 21), nullptr);                    // same hash (3), other key
    ASSERT_NE(map.insert(PairKey{5, 5}, 55), nullptr);                    // hash 0
    ASSERT_NE(map.insert(PairKey{0x12345678, 0x12345675}, 99), nullptr);  // hash 13
    EXPECT_EQ(*map.find(PairKey{1, 2}), 12);
    EXPECT_EQ(*map.find(PairKey{2, 1}), 21);
    // 1 ^ 1 = 0 leads to the bucket of {5, 5}, so the key comparison has to reject it.
    EXPECT_EQ(map.find(PairKey{1, 1}), nullptr);
    std::vector<PairKey> keys = keysInOrder(map);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0], (PairKey{5, 5}));
    EXPECT_EQ(keys[1], (PairKey{1, 2}));
    EXPECT_EQ(keys[2], (PairKey{2, 1}));
    EXPECT_EQ(keys[3], (PairKey{0x12345678, 0x12345675}));
}

TEST(HashMap, SixteenBitKeys) {
    HashMap<std::uint16_t, std::uint32_t> map;
    std::unordered_map<std::uint16_t, std::uint32_t> model;
    std::mt19937 rng(16);
    for (int i = 0; i < 5000; ++i) {
        // The cast keeps the low 16 bits of the random number, so keys span the full 16-bit range.
        auto key = static_cast<std::uint16_t>(rng());
        if (rng() % 3 == 0) {
            ASSERT_EQ(map.erase(key), model.erase(key) == 1);
        } else {
            ASSERT_NE(map.insert(key, static_cast<std::uint32_t>(i)), nullptr);
            model[key] = static_cast<std::uint32_t>(i);
        }
    }
    ASSERT_EQ(map.count(), model.size());
    for (const auto& [k, v] : model) ASSERT_EQ(*map.find(k), v);
    // Holds whether or not the random steps left this key in the map, since insert() also assigns.
    EXPECT_EQ(*map.insert(1033, 7), 7u);  // language ids
}

os::String str(const char16_t* s) { return os::String(s); }

TEST(HashMap, StringKeys) {
    HashMap<os::String, std::uint32_t> map;
    // "Aa" and "BB" share the hash 2112 (65 * 31 + 97 = 66 * 31 + 66).
    ASSERT_EQ(str(u"Aa").hash(), 2112u);
    ASSERT_EQ(str(u"BB").hash(), 2112u);
    ASSERT_NE(map.insert(str(u"BB"), 1), nullptr);
    ASSERT_NE(map.insert(str(u"Aa"), 2), nullptr);
    ASSERT_NE(map.insert(os::String(), 3), nullptr);  // the empty string hashes to 0
    // The length is passed explicitly below so that the unit after the zero belongs to the key.
    const char16_t withZeroA[] = {u'a', 0, u'b'};
    const char16_t withZeroB[] = {u'a', 0, u'c'};
    ASSERT_NE(map.insert(os::String(withZeroA, 3), 4), nullptr);
    ASSERT_NE(map.insert(os::String(withZeroB, 3), 5), nullptr);  // differs after the zero unit
    EXPECT_EQ(map.count(), 5u);
    EXPECT_EQ(*map.find(str(u"BB")), 1u);
    EXPECT_EQ(*map.find(str(u"Aa")), 2u);
    EXPECT_EQ(*map.find(os::String()), 3u);
    EXPECT_EQ(*map.find(os::String(withZeroA, 3)), 4u);
    EXPECT_EQ(*map.find(os::String(withZeroB, 3)), 5u);
    EXPECT_EQ(map.find(str(u"a")), nullptr);
    // "bb" hashes to 98 * 31 + 98 = 3136, which also falls into bucket 0, so its search compares
    // against the whole chain there.
    EXPECT_EQ(map.find(str(u"bb")), nullptr);

    // 2112 & 15 = 0: both share bucket 0 with the empty string, in
    // insertion order; the zero-unit keys hash to 93315 and 93316.
    std::vector<os::String> keys = keysInOrder(map);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_TRUE(keys[0].equals(str(u"BB")));
    EXPECT_TRUE(keys[1].equals(str(u"Aa")));
    EXPECT_TRUE(keys[2].isEmpty());
    // 93315 & 15 = 3 and 93316 & 15 = 4, so these two come last, in this order.
    EXPECT_EQ(keys[3].length(), 3u);
    EXPECT_EQ(*keys[3].charAt(2), u'b');
    EXPECT_EQ(*keys[4].charAt(2), u'c');
}

TEST(HashMap, StringKeysAgainstModelAcrossRehashAndReuse) {
    std::mt19937 rng(31);
    HashMap<os::String, std::uint32_t> map;
    std::unordered_map<std::u16string, std::uint32_t> model;
    for (int step = 0; step < 20000; ++step) {
        std::u16string key = u"key";
        // Appends one to four letters. With one letter there are just 26 keys, so assignments and
        // successful erasures are frequent.
        for (std::uint32_t n = rng() % 4, i = 0; i <= n; ++i) key += static_cast<char16_t>(u'a' + rng() % 26);
        if (rng() % 40 == 0) key.assign(60, u'z');  // a long key in a node that held a short one
        os::String k(key.c_str(), static_cast<std::uint32_t>(key.size()));
        if (rng() % 3 == 0) {
            ASSERT_EQ(map.erase(k), model.erase(key) == 1);
        } else {
            ASSERT_NE(map.insert(k, static_cast<std::uint32_t>(step)), nullptr);
            model[key] = static_cast<std::uint32_t>(step);
        }
        if (step % 5000 == 4999) {
            map.setInitialCapacity(16);
            ASSERT_TRUE(map.rehash());  // string keys are hashed again
        }
    }
    ASSERT_EQ(map.count(), model.size());
    for (const auto& [k, v] : model) {
        std::uint32_t* found = map.find(os::String(k.c_str(), static_cast<std::uint32_t>(k.size())));
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(*found, v);
    }
    map.clear(false);  // string keys still in nodes are released with the pool
    EXPECT_EQ(map.count(), 0u);
}

}  // namespace

}  // namespace os

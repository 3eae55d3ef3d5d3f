/*
 * Checks the chunked node pools and the hash maps built on them by what a caller can observe:
 * chunk sizes, the bytes of a fresh node, table sizes, iteration order and behaviour when memory
 * is refused. A scripted heap marks allocated memory, so bytes the pool leaves alone can be told
 * from bytes it sets. The longest test drives a pooled map, the plain map and a standard map
 * through the same random operations: the standard map settles the contents, the plain one the
 * shape of the table.
 */
#include "routing/multimap/mapgraphs/PooledHashMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/memory/Memory.h"
#include "routing/multimap/mapgraphs/NodePools.h"
#include "routing/testing/ScriptedHeap.h"

namespace routing::multimap {

namespace {

using routing::testing::ScriptedHeap;

TEST(TypedNodePool, ChunksDoubleFrom32To4096) {
    TypedNodePool<ElementEntryNode<>> pool;
    // An unused pool reports 16, half the size of the first chunk it will take.
    EXPECT_EQ(pool.chunkCapacity(), 16u);
    EXPECT_EQ(pool.total(), 0u);
    std::vector<std::uint32_t> chunks;
    std::uint32_t total = 0;
    // The eight sizes from 32 to 4096 sum to 8160, and three more chunks of 4096 make 20448. Ten
    // chunks hold 16352, so 20000 nodes need exactly eleven.
    for (int i = 0; i < 20000; ++i) {
        ASSERT_NE(pool.allocateNode(), nullptr);
        if (pool.total() != total) {
            chunks.push_back(pool.total() - total);
            total = pool.total();
        }
    }
    EXPECT_EQ(chunks,
              (std::vector<std::uint32_t>{32, 64, 128, 256, 512, 1024, 2048, 4096, 4096, 4096, 4096}));

    // Freeing must reset the growth as well as the total: a pool that had reached 4096 starts
    // again with a chunk of 32.
    pool.freeAll();
    EXPECT_EQ(pool.chunkCapacity(), 16u);
    EXPECT_EQ(pool.total(), 0u);
    ASSERT_NE(pool.allocateNode(), nullptr);
    EXPECT_EQ(pool.total(), 32u);
}

// The bytes of a value: 'm' as allocated (the scripted heap's marker), 'z'
// zero, or the bytes of a word given separately.
std::vector<std::uint8_t> bytesOf(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::vector<std::uint8_t>(b, b + n);
}

// One letter gives one byte in memory order, so "zzzm" is a word whose first three bytes are zero
// and whose last was left as allocated.
std::vector<std::uint8_t> pattern(const char* layout) {
    std::vector<std::uint8_t> out;
    for (const char* c = layout; *c; ++c) {
        switch (*c) {
        case 'm':
            out.push_back(ScriptedHeap::kMarker);
            break;
        case 'z':
            out.push_back(0);
            break;
        case 'f':
            out.push_back(0xFF);
            break;
        case '1':
            out.push_back(1);
            break;
        case 'a':
            out.push_back(0xA9);
            break;  // the marker with bits 1, 2 and 4 cleared
        default:
            break;  // spaces group the words
        }
    }
    return out;
}

template <class Node>
std::vector<std::uint8_t> freshValue(std::uint32_t elementSize = sizeof(Node)) {
    // The heap is declared before the pool so that it serves the pool's chunk and outlives the
    // pool. The bytes are copied out before either is destroyed.
    ScriptedHeap heap;
    TypedNodePool<Node> pool(elementSize);
    Node* n = pool.allocateNode();
    EXPECT_NE(n, nullptr);
    return bytesOf(&n->value, sizeof n->value);
}

TEST(TypedNodePool, FreshNodesPerKind) {
    // Bytes shown as 'm' are not written by the pool, so whoever takes such a node must fill them
    // before reading them.
    EXPECT_EQ(freshValue<JunctionCandidateNode<>>(), pattern("zzzz zzzz zzzz mmmm"));
    EXPECT_EQ(freshValue<OverviewTableNode<>>(),
              pattern("zzzz zzzz zzzz zzzz zzzz zzzz zzzz zzzz zzzz zzzz zzmm 1zzz mmmm"));
    EXPECT_EQ(freshValue<ElementEntryNode<>>(), pattern("zzzm zzzz zzzz zzzz zmmm"));
    EXPECT_EQ(freshValue<OverviewElementNode<>>(), pattern("zzzz ffff zzzz zzzz zmmm"));
    EXPECT_EQ(freshValue<BufferRefNode<>>(),
              std::vector<std::uint8_t>(sizeof(BufferRefWords), ScriptedHeap::kMarker));

    const std::vector<std::uint8_t> link = freshValue<LinkRecordNode<>>();
    LinkRecordWords v;
    std::memcpy(&v, link.data(), sizeof v);
    // Of these 44 bytes the pool alters one, at offset 12, and there it clears three bits and
    // keeps the rest.
    EXPECT_EQ(bytesOf(&v.edge, sizeof v.edge),
              pattern("mmmm mmmm mmmm ammm mmmm mmmm mmmm mmmm mmmm mmmm mmmm"));
    EXPECT_EQ(v.link, ValueWords<16>{});
    EXPECT_EQ(v.source, nullptr);

    // A pool of another element size hands out raw memory.
    const std::vector<std::uint8_t> raw =
        freshValue<OverviewElementNode<>>(sizeof(OverviewElementNode<>) + 8);
    EXPECT_EQ(raw, std::vector<std::uint8_t>(raw.size(), ScriptedHeap::kMarker));
}

// A value type of a search graph's own in a node kind.
struct PooledMapTestEntry {
    std::uint16_t map;
    std::uint8_t flag;
    std::uint8_t spare;
    std::uint32_t record[3];
    std::uint32_t marker;
};

TEST(PooledHashMap, FindOrInsertPreparesNewAndRecycledNodes) {
    OverviewElementMap<PooledMapTestEntry> map;
    EXPECT_EQ(map.findValue(5), nullptr);
    EXPECT_EQ(map.bucketCount(), 0u) << "an empty map has no table to look into";

    bool added = false;
    PooledMapTestEntry* e = map.findOrInsert(5, &added);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(added);
    EXPECT_EQ(map.bucketCount(), 16u);
    EXPECT_EQ(e->map, 0u);
    EXPECT_EQ(e->record[0], 0xFFFFFFFFu);  // the value's second word
    e->map = 158;
    e->record[0] = 9;
    // A second call for a present key must return the same entry untouched; preparing it again
    // would wipe the 9 stored above.
    EXPECT_EQ(map.findOrInsert(5, &added), e);
    EXPECT_FALSE(added);
    EXPECT_EQ(e->record[0], 9u);

    // The erased node serves the next key, prepared afresh.
    ASSERT_TRUE(map.erase(5));
    EXPECT_EQ(map.findValue(5), nullptr);
    // Key 21 is 5 + 16 and so shares its low four bits with the erased key. The node just released
    // is handed out ahead of the chunk's 31 unused ones, which is why the pointer equals e.
    PooledMapTestEntry* again = map.findOrInsert(21, &added);
    EXPECT_EQ(again, e);
    EXPECT_TRUE(added);
    EXPECT_EQ(again->map, 0u);
    EXPECT_EQ(again->record[0], 0xFFFFFFFFu);
    EXPECT_EQ(map.pool().total(), 32u);
}

// The same operations on a pooled map and on the program's own map give the
// same table sizes and the same iteration order: the pooled maps grow,
// shrink and re-link exactly as os::HashMap does.
TEST(PooledHashMap, GrowsShrinksAndIteratesAsTheProgramsHashMap) {
    std::mt19937 rng(5);
    ElementEntryMap<> pooled(40);
    os::HashMap<std::uint32_t, std::uint32_t> plain(40);
    std::unordered_map<std::uint32_t, std::uint32_t> reference;
    // Compares keys and first value words in the order the iterators yield them, so equal contents
    // in another order count as a difference.
    auto sameIterationOrder = [&] {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> a, b;
        ElementEntryMap<>::Iterator ia(pooled);
        while (ValueWords<5>* v = ia.next()) a.emplace_back(ia.key(), (*v)[0]);
        os::HashMap<std::uint32_t, std::uint32_t>::Iterator ib(plain);
        while (std::uint32_t* v = ib.next()) b.emplace_back(ib.key(), *v);
        return a == b;
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3000; ++i) {
            // Keys that share low bits collide in every table size.
            const std::uint32_t key =
                (rng() % 4 == 0) ? (rng() % 50) << 12 : static_cast<std::uint32_t>(rng() % 100000);
            const std::uint32_t value = static_cast<std::uint32_t>(rng());
            if (rng() % 5 == 0) {
                // Comparing the results also covers absent keys, for which both maps must give the
                // same answer.
                ASSERT_EQ(pooled.erase(key), plain.erase(key));
                reference.erase(key);
            } else {
                ASSERT_NE(pooled.insert(key, ValueWords<5>{value, 1, 2, 3, 4}), nullptr);
                ASSERT_NE(plain.insert(key, value), nullptr);
                reference[key] = value;
            }
            // Checked after every operation, so a table that grows one insertion early or late
            // fails right there.
            ASSERT_EQ(pooled.count(), reference.size());
            ASSERT_EQ(pooled.bucketCount(), plain.bucketCount());
            ASSERT_EQ(pooled.growthLimit(), plain.growthLimit());
        }
        for (const auto& [key, value] : reference) {
            const ValueWords<5>* v = pooled.findValue(key);
            ASSERT_NE(v, nullptr);
            ASSERT_EQ((*v)[0], value);
        }
        EXPECT_TRUE(sameIterationOrder());
        // Erase most, then shrink.
        for (std::uint32_t key = 0; key < 100000; ++key) {
            // Six in seven of the keys below 100000 go. Multiples of 4096 from 102400 up are out
            // of reach and stay, as do multiples of 7, so the next round starts on maps already in
            // use.
            if (key % 7 != 0) {
                pooled.erase(key);
                plain.erase(key);
                reference.erase(key);
            }
        }
        ASSERT_TRUE(pooled.rehash());
        ASSERT_TRUE(plain.rehash());
        EXPECT_EQ(pooled.bucketCount(), plain.bucketCount());
        EXPECT_TRUE(sameIterationOrder());
    }
}

TEST(PooledHashMap, IteratorOverEmptyBucketsAndReplaceValue) {
    ElementEntryMap<> map;
    ElementEntryMap<>::Iterator none(map);
    EXPECT_EQ(none.next(), nullptr);  // no table at all

    for (std::uint32_t k = 0; k < 40; ++k)
        ASSERT_NE(map.insert(k, ValueWords<5>{k % 3, 0, 0, 0, 0}), nullptr);
    // k % 3 is 1 for k = 1, 4, ... 37, which makes 13 keys; the result counts the entries changed.
    EXPECT_EQ(map.replaceValue(1, 77), 13u);
    std::uint32_t sevens = 0;
    ElementEntryMap<>::Iterator it(map);
    while (ValueWords<5>* v = it.next()) {
        EXPECT_NE((*v)[0], 1u);
        sevens += (*v)[0] == 77;
    }
    EXPECT_EQ(sevens, 13u);
    EXPECT_EQ(it.next(), nullptr);  // stays at the end

    for (std::uint32_t k = 0; k < 40; ++k) ASSERT_TRUE(map.erase(k));
    ElementEntryMap<>::Iterator empty(map);
    EXPECT_EQ(empty.next(), nullptr);  // every bucket empty

    // Drops the table along with the entries. Lookups must cope with that, and the next insertion
    // starts again at 16 buckets.
    map.clear(true);
    EXPECT_EQ(map.bucketCount(), 0u);
    EXPECT_EQ(map.findValue(3), nullptr);
    ASSERT_NE(map.insert(3, ValueWords<5>{}), nullptr);
    EXPECT_EQ(map.bucketCount(), 16u);
}

// Out of memory on the routing thread arrives as std::bad_alloc from the
// pool; the map must stay whole.  A refused table growth leaves the entry in
// the old table, as the program's other maps do.
TEST(PooledHashMap, RefusedMemoryLeavesTheMapWhole) {
    LinkRecordMap<> map;
    for (std::uint32_t k = 0; k < 32; ++k)
        ASSERT_NE(map.findOrInsert(k * 16), nullptr);  // the first chunk is full
    const std::uint32_t buckets = map.bucketCount();
    {
        // Declared after the map is filled, so the refusals apply to requests made from here on.
        ScriptedHeap heap;
        heap.refuseWhen([](std::size_t) { return true; });
        // Turns a refused request into std::bad_alloc. The second block below has no such guard,
        // and there the insertion must succeed despite the refusals.
        os::ThrowOnOutOfMemory throwing;
        EXPECT_THROW(map.findOrInsert(1000), std::bad_alloc);
        EXPECT_EQ(map.count(), 32u);
        EXPECT_EQ(map.findValue(1000), nullptr);
        // Key 16 is k = 1, which the loop below leaves out. Its node returns to the pool, so the
        // insertion that has just thrown now needs no new chunk.
        ASSERT_TRUE(map.erase(16));
        ASSERT_NE(map.findOrInsert(1000), nullptr);  // takes the erased node
    }
    EXPECT_EQ(map.bucketCount(), buckets);
    for (std::uint32_t k = 0; k < 32; ++k) {
        if (k != 1) {
            ASSERT_NE(map.findValue(k * 16), nullptr) << k;
        }
    }

    BufferRefMap<> small;
    // Fifteen entries leave nodes over in the first chunk, so key 100 needs no node memory and
    // what can be refused is a larger table.
    for (std::uint32_t k = 0; k < 15; ++k) ASSERT_NE(small.insert(k, BufferRefWords{nullptr, k}), nullptr);
    {
        ScriptedHeap heap;
        heap.refuseWhen([](std::size_t) { return true; });
        ASSERT_NE(small.insert(100, BufferRefWords{nullptr, 100}), nullptr);
        EXPECT_EQ(small.bucketCount(), 16u);
    }
    for (std::uint32_t k = 0; k < 15; ++k) ASSERT_EQ(small.findValue(k)->word, k);
    // With the heap gone, the next insertion brings the growth that was held back, and key 100
    // must survive the move to 32 buckets.
    ASSERT_NE(small.insert(101, BufferRefWords{nullptr, 101}), nullptr);
    EXPECT_EQ(small.bucketCount(), 32u);
    EXPECT_EQ(small.findValue(100)->word, 100u);
}

}  // namespace

}  // namespace routing::multimap

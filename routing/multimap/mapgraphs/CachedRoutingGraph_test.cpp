#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace routing::multimap {
namespace {

EdgeRecord edgeRecordOf(std::uint32_t id) {
    EdgeRecord record{};
    record.words[0] = id;
    record.words[21] = id ^ 0xA5A5A5A5u;
    return record;
}

ClassRecord classRecordOf(std::uint32_t mask0, std::uint32_t flags) {
    ClassRecord record;
    record.words[0] = mask0;
    record.words[5] = flags;
    return record;
}

NodeRecord nodeRecordOf(std::uint32_t first) {
    NodeRecord record;
    record.words[0] = first;
    return record;
}

TEST(CachedRoutingGraph, KeysEveryCacheByTheElementIdOfMapAndLocalId) {
    CachedRoutingGraph graph;
    ASSERT_NE(graph.insertEdgeRecord(5, 100, edgeRecordOf(1)), nullptr);
    ASSERT_NE(graph.insertEdgeRecord(40, 100, edgeRecordOf(2)), nullptr);
    ASSERT_NE(graph.insertClassRecord(40, 100, classRecordOf(7, 8)), nullptr);
    // The same local id in two maps is two entries, found under the ids.
    ASSERT_NE(graph.edgeRecords().lookup(0x14000064u), nullptr);
    EXPECT_EQ(graph.edgeRecords().lookup(0x14000064u)->id(), 1u);
    EXPECT_EQ(graph.edgeRecords().lookup(0x88000064u)->id(), 2u);
    EXPECT_EQ(graph.lookupEdgeRecord(40, 100)->words[21], 2u ^ 0xA5A5A5A5u);
    EXPECT_EQ(graph.lookupEdgeRecord(6, 100), nullptr);
    EXPECT_EQ(graph.lookupClassRecord(40, 100)->flags(), 8u);
    // Each cache is its own: the class record is no edge record.
    EXPECT_EQ(graph.lookupNodeRecord(40, 100), nullptr);
    EXPECT_EQ(cacheKey(158, 3), 0xFE000003u);
}

// The entry-limited caches, each filled one entry beyond its limit.
TEST(CachedRoutingGraph, EntryLimitedCachesKeepTheirSizes) {
    CachedRoutingGraph graph;
    const std::uint32_t words[2] = {3, 4};
    struct Case {
        const char* name;
        std::int32_t limit;
        std::function<bool(std::uint32_t)> insert;
        std::function<bool(std::uint32_t)> present;
    };
    const Case cases[] = {
        {"edge records", 16384,
         [&](std::uint32_t k) { return graph.insertEdgeRecord(1, k, edgeRecordOf(k)) != nullptr; },
         [&](std::uint32_t k) { return graph.lookupEdgeRecord(1, k) != nullptr; }},
        {"class records", 32768,
         [&](std::uint32_t k) { return graph.insertClassRecord(1, k, classRecordOf(k, 0)) != nullptr; },
         [&](std::uint32_t k) { return graph.lookupClassRecord(1, k) != nullptr; }},
        {"node records", 8192,
         [&](std::uint32_t k) { return graph.insertNodeRecord(1, k, nodeRecordOf(k)) != nullptr; },
         [&](std::uint32_t k) { return graph.lookupNodeRecord(1, k) != nullptr; }},
        {"shared lists", 1024,
         [&](std::uint32_t k) { return graph.insertShared(1, k, words, 2, 1, 2) != nullptr; },
         [&](std::uint32_t k) { return graph.lookupShared(1, k) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::int32_t k = 0; k < c.limit; ++k) ASSERT_TRUE(c.insert(static_cast<std::uint32_t>(k)));
        // Entry 0 was looked up last: entry 1 is the oldest and goes.
        ASSERT_TRUE(c.present(0));
        ASSERT_TRUE(c.insert(static_cast<std::uint32_t>(c.limit)));
        EXPECT_TRUE(c.present(0));
        EXPECT_FALSE(c.present(1));
        EXPECT_TRUE(c.present(2));
        EXPECT_TRUE(c.present(static_cast<std::uint32_t>(c.limit)));
    }
    EXPECT_EQ(graph.edgeRecords().count(), 16384u);
    EXPECT_EQ(graph.classRecords().count(), 32768u);
    EXPECT_EQ(graph.nodeRecords().count(), 8192u);
    EXPECT_EQ(graph.shared().count(), 1024u);
}

TEST(CachedRoutingGraph, WordAndItemArraysLiveWithinTheirByteBudgets) {
    CachedRoutingGraph graph;
    // D: 32768 bytes of words.
    std::vector<std::uint32_t> words(4096, 9);
    ASSERT_NE(graph.insertWords(2, 1, words.data(), 4096), nullptr);
    ASSERT_NE(graph.insertWords(2, 2, words.data(), 4096), nullptr);
    EXPECT_EQ(graph.words().usedBytes(), 32768u);
    ASSERT_NE(graph.insertWords(2, 3, words.data(), 1), nullptr);
    EXPECT_EQ(graph.lookupWords(2, 1).data, nullptr);
    const CachedArray<std::uint32_t> second = graph.lookupWords(2, 2);
    ASSERT_NE(second.data, nullptr);
    EXPECT_EQ(second.count, 4096u);
    EXPECT_EQ(second.data[4095], 9u);

    // E: 262144 bytes, 16 per item.
    std::vector<AdjacencyItem> items(8192);
    items[8191] = AdjacencyItem{77, -3, 5, 1};
    ASSERT_NE(graph.insertItems(2, 10, items.data(), 8192), nullptr);
    ASSERT_NE(graph.insertItems(2, 11, items.data(), 8192), nullptr);
    EXPECT_EQ(graph.items().usedBytes(), 262144u);
    // Zero items fit into the full cache without evicting.
    ASSERT_NE(graph.insertItems(2, 12, items.data(), 0), nullptr);
    EXPECT_NE(graph.lookupItems(2, 10).data, nullptr);
    EXPECT_EQ(graph.lookupItems(2, 12).count, 0u);
    // One more item evicts the oldest array (11: 10 was looked up since).
    ASSERT_NE(graph.insertItems(2, 13, items.data(), 1), nullptr);
    EXPECT_EQ(graph.lookupItems(2, 11).data, nullptr);
    const CachedArray<AdjacencyItem> kept = graph.lookupItems(2, 10);
    ASSERT_EQ(kept.count, 8192u);
    EXPECT_EQ(kept.data[8191].edge, 77u);
    EXPECT_EQ(kept.data[8191].classByte, -3);
    // Beyond the whole budget: null, and the caller keeps its own items.
    std::vector<AdjacencyItem> tooMany(16385);
    EXPECT_EQ(graph.insertItems(2, 14, tooMany.data(), 16385), nullptr);
}

TEST(CachedRoutingGraph, SharedListsAreCopiesHeldByTheCache) {
    CachedRoutingGraph graph;
    std::vector<std::uint32_t> words = {5, 6, 7};
    SharedWordList* stored = graph.insertShared(3, 9, words.data(), 3, 0x11, 0x22);
    ASSERT_NE(stored, nullptr);
    words[0] = 0;
    SharedWordList* found = graph.lookupShared(3, 9);
    ASSERT_EQ(found, stored);
    EXPECT_EQ(found->words(), (std::vector<std::uint32_t>{5, 6, 7}));
    EXPECT_EQ(found->first(), 0x11);
    EXPECT_EQ(found->second(), 0x22);
    EXPECT_EQ(found->refCount(), 1);
    EXPECT_EQ(graph.lookupShared(3, 10), nullptr);
}

TEST(CachedRoutingGraph, ClearingTheEdgeRecordsLeavesTheOtherCaches) {
    CachedRoutingGraph graph;
    graph.insertEdgeRecord(1, 1, edgeRecordOf(1));
    graph.insertNodeRecord(1, 1, nodeRecordOf(1));
    graph.clearEdgeRecords();
    EXPECT_EQ(graph.lookupEdgeRecord(1, 1), nullptr);
    EXPECT_NE(graph.lookupNodeRecord(1, 1), nullptr);
}

// Fills every cache with one entry.
void fillRoutingCaches(CachedRoutingGraph& graph) {
    const std::uint32_t words[1] = {1};
    const AdjacencyItem items[1] = {};
    graph.insertEdgeRecord(1, 1, edgeRecordOf(1));
    graph.insertClassRecord(1, 1, classRecordOf(1, 0));
    graph.insertNodeRecord(1, 1, nodeRecordOf(1));
    graph.insertWords(1, 1, words, 1);
    graph.insertItems(1, 1, items, 1);
    graph.insertShared(1, 1, words, 1, 0, 0);
}

std::uint32_t routingCacheEntries(CachedRoutingGraph& graph) {
    return graph.edgeRecords().count() + graph.classRecords().count() + graph.nodeRecords().count() +
           graph.words().count() + graph.items().count() + graph.shared().count();
}

TEST(CachedRoutingGraph, GivesItsMemoryBackToTheRegistryUnderTheRoutingClass) {
    CachedRoutingGraph graph;
    EXPECT_EQ(graph.memoryHolder().classBits(), CachedRoutingGraph::kMemoryClass);
    EXPECT_EQ(CachedRoutingGraph::kMemoryClass, 2);
    fillRoutingCaches(graph);
    const std::size_t filled = graph.memoryEstimate();
    EXPECT_GT(filled, 92u + 28u + 44u + 4u + 16u + 8u);

    // A search at work holds the graph busy: the registry passes it by.
    {
        os::CacheWork work(graph.memoryHolder());
        os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
        EXPECT_EQ(routingCacheEntries(graph), 6u);
    }
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_EQ(routingCacheEntries(graph), 0u);
    EXPECT_LT(graph.memoryEstimate(), filled);

    // A direct release with nothing wanted keeps everything.
    fillRoutingCaches(graph);
    EXPECT_EQ(graph.release(0), 0u);
    EXPECT_EQ(routingCacheEntries(graph), 6u);
    EXPECT_GT(graph.release(1), 0u);
    EXPECT_EQ(routingCacheEntries(graph), 0u);
}

// A hold of the reads, nested or not, keeps the graph busy to the registry
// (so that no release runs on it) until the last hold ends; the reads and
// keeps within it answer as they do without.
TEST(CachedRoutingGraph, HeldReadsKeepTheGraphBusyUntilTheLastHoldEnds) {
    CachedRoutingGraph graph;
    EXPECT_EQ(graph.memoryHolder().busyCount(), 0);
    graph.holdReads();
    graph.holdReads();
    EXPECT_GT(graph.memoryHolder().busyCount(), 0);
    graph.keepFlatNodeRecord(3, 1, 10, nodeRecordOf(12));
    NodeRecord node;
    ASSERT_TRUE(graph.flatNodeRecord(3, 1, node));
    EXPECT_EQ(node.words[0], 12u);
    graph.endReads();
    EXPECT_GT(graph.memoryHolder().busyCount(), 0);
    graph.endReads();
    EXPECT_EQ(graph.memoryHolder().busyCount(), 0);
    EXPECT_TRUE(graph.flatNodeRecord(3, 1, node));
}

// The flat copies beside caches A, B and C: kept for small maps only, for a
// few maps at once, found by local id, counted in the estimate and given
// back by a memory release, whatever the record caches hold.
TEST(CachedRoutingGraph, KeepsFlatCopiesOfSmallMapsUntilAMemoryRelease) {
    CachedRoutingGraph graph;
    const std::uint32_t small = 10;
    EdgeRecord edge;
    ClassRecord classes;
    NodeRecord node;
    EXPECT_FALSE(graph.flatEdgeRecord(3, 4, edge));
    const std::size_t empty = graph.memoryEstimate();
    graph.keepFlatEdgeRecord(3, 4, small, edgeRecordOf(44));
    graph.keepFlatClassRecord(3, 4, small, classRecordOf(7, 8));
    graph.keepFlatNodeRecord(3, 9, small, nodeRecordOf(99));
    ASSERT_TRUE(graph.flatEdgeRecord(3, 4, edge));
    EXPECT_EQ(edge.id(), 44u);
    ASSERT_TRUE(graph.flatClassRecord(3, 4, classes));
    EXPECT_EQ(classes.words[0], 7u);
    ASSERT_TRUE(graph.flatNodeRecord(3, 9, node));
    EXPECT_EQ(node.words[0], 99u);
    // Another id of the map, another map, another kind: nothing kept.
    EXPECT_FALSE(graph.flatEdgeRecord(3, 5, edge));
    EXPECT_FALSE(graph.flatEdgeRecord(4, 4, edge));
    EXPECT_FALSE(graph.flatNodeRecord(3, 4, node));
    EXPECT_EQ(routingCacheEntries(graph), 0u);
    EXPECT_GE(graph.memoryEstimate(), empty + small * (sizeof(EdgeRecord) + sizeof(NodeRecord)));

    struct Refused {
        std::int32_t map;
        std::uint32_t local, count;
    };
    for (const Refused& r :
         {Refused{5, 0, CachedRoutingGraph::kFlatLimit + 1}, Refused{5, small, small}, Refused{5, 0, 0}}) {
        graph.keepFlatEdgeRecord(r.map, r.local, r.count, edgeRecordOf(1));
        EXPECT_FALSE(graph.flatEdgeRecord(r.map, r.local, edge)) << r.count << " " << r.local;
    }
    // At most kFlatMaps maps keep copies at once.
    for (std::int32_t map = 10; map < 10 + static_cast<std::int32_t>(CachedRoutingGraph::kFlatMaps); ++map)
        graph.keepFlatEdgeRecord(map, 0, small, edgeRecordOf(static_cast<std::uint32_t>(map)));
    EXPECT_TRUE(graph.flatEdgeRecord(10, 0, edge));
    EXPECT_FALSE(
        graph.flatEdgeRecord(10 + static_cast<std::int32_t>(CachedRoutingGraph::kFlatMaps) - 1, 0, edge));

    // What the record caches take in, or let go by a clear, is no longer
    // answered from an older copy.
    graph.insertEdgeRecord(3, 4, edgeRecordOf(46));
    graph.insertClassRecord(3, 4, classRecordOf(1, 2));
    graph.insertNodeRecord(3, 9, nodeRecordOf(98));
    EXPECT_FALSE(graph.flatEdgeRecord(3, 4, edge));
    EXPECT_FALSE(graph.flatClassRecord(3, 4, classes));
    EXPECT_FALSE(graph.flatNodeRecord(3, 9, node));
    graph.keepFlatEdgeRecord(3, 4, small, edgeRecordOf(44));
    graph.keepFlatNodeRecord(3, 9, small, nodeRecordOf(99));
    graph.clearEdgeRecords();
    EXPECT_FALSE(graph.flatEdgeRecord(3, 4, edge));
    EXPECT_TRUE(graph.flatNodeRecord(3, 9, node));
    graph.keepFlatEdgeRecord(3, 4, small, edgeRecordOf(44));

    // A turn table's words, beside cache D: what D takes in afresh is no
    // longer answered from the copy.
    const std::uint32_t table[] = {2u | 2u << 8, 5, 6, 7, 8};
    CachedArray<std::uint32_t> words;
    EXPECT_FALSE(graph.flatWords(3, 6, words));
    graph.keepFlatWords(3, 6, small, table, 5);
    ASSERT_TRUE(graph.flatWords(3, 6, words));
    ASSERT_EQ(words.count, 5u);
    EXPECT_EQ(words.data[4], 8u);
    EXPECT_FALSE(graph.flatWords(3, 7, words));
    graph.keepFlatWords(3, small, small, table, 5);
    EXPECT_FALSE(graph.flatWords(3, small, words));
    graph.insertWords(3, 6, table, 5);
    EXPECT_FALSE(graph.flatWords(3, 6, words));
    graph.keepFlatWords(3, 6, small, table, 5);

    // A node's items, beside cache E.
    const std::vector<AdjacencyItem> items{{1, 0, 5, 0}, {2, -1, 6, 1}};
    std::vector<AdjacencyItem> read;
    EXPECT_FALSE(graph.flatItems(3, 2, read));
    graph.keepFlatItems(3, 2, small, items.data(), 2);
    graph.keepFlatItems(3, 3, small, nullptr, 0);
    ASSERT_TRUE(graph.flatItems(3, 2, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].edge, 2u);
    EXPECT_EQ(read[1].value, 6u);
    ASSERT_TRUE(graph.flatItems(3, 3, read));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(graph.flatItems(3, 4, read));
    graph.keepFlatItems(3, small, small, items.data(), 2);
    EXPECT_FALSE(graph.flatItems(3, small, read));
    graph.insertItems(3, 2, items.data(), 1);
    EXPECT_FALSE(graph.flatItems(3, 2, read));
    EXPECT_TRUE(graph.flatItems(3, 3, read));
    graph.keepFlatItems(3, 2, small, items.data(), 2);
    // No more than the item limit for one map.
    const std::vector<AdjacencyItem> many(CachedRoutingGraph::kFlatItemLimit);
    graph.keepFlatItems(3, 5, small, many.data(), static_cast<std::uint32_t>(many.size()));
    EXPECT_FALSE(graph.flatItems(3, 5, read));

    // Nothing asked keeps them; a release drops them all.
    EXPECT_EQ(graph.release(0), 0u);
    EXPECT_TRUE(graph.flatEdgeRecord(3, 4, edge));
    EXPECT_GT(graph.release(1), 0u);
    EXPECT_FALSE(graph.flatEdgeRecord(3, 4, edge));
    EXPECT_FALSE(graph.flatNodeRecord(3, 9, node));
    EXPECT_FALSE(graph.flatItems(3, 2, read));
    EXPECT_FALSE(graph.flatWords(3, 6, words));
    EXPECT_EQ(graph.flatBytes(), 0u);
    graph.keepFlatEdgeRecord(3, 4, small, edgeRecordOf(45));
    ASSERT_TRUE(graph.flatEdgeRecord(3, 4, edge));
    EXPECT_EQ(edge.id(), 45u);
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_FALSE(graph.flatEdgeRecord(3, 4, edge));
}

TEST(CachedRoutingGraph, LeavesTheRegistryWhenDestroyed) {
    os::MemoryPressure& registry = os::MemoryPressure::instance();
    const std::uint32_t before = registry.holderCount();
    {
        CachedRoutingGraph graph;
        fillRoutingCaches(graph);
        EXPECT_EQ(registry.holderCount(), before + 1);
    }
    EXPECT_EQ(registry.holderCount(), before);
    // A release after the graph has gone must not reach it.
    registry.release(os::MemoryPressure::Everything);
}

}  // namespace
}  // namespace routing::multimap

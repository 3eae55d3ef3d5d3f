/*
 * Checks the size table, the bounds taken from it, eviction, and the order in which release
 * empties the caches. The release tests share three helpers: fill puts five entries into each of
 * the twelve numbered caches, counts reads them back as an array indexed by cache number, and
 * releaseOrder turns repeated one-byte releases into a list of the caches emptied at each step.
 * The decoded records are not filled, so the tests say nothing about them.
 */
#include "map/sections/SectionCaches.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace map {
namespace {

TEST(SectionCaches, SizeTableByProfileAndCacheNumber) {
    struct Case {
        std::int32_t profile;
        std::int32_t cache;
        std::uint32_t size;
    };
    // The last five rows cover each side of the range check: a profile above and below the table,
    // and a cache number one past the end, below 0 and at the largest value.
    const Case cases[] = {
        {0, 0, 2048},
        {0, 1, 8192},
        {0, 3, 1024},
        {0, 6, 16},
        {0, 9, 16},
        {0, 11, 1024},
        {1, 0, 16384},
        {1, 1, 65536},
        {1, 2, 1024},
        {1, 3, 16},
        {1, 4, 16},
        {1, 6, 16384},
        {1, 9, 4096},
        {1, 10, 4096},
        {1, 11, 16},
        // Outside the table.
        {2, 0, 16},
        {-1, 1, 16},
        {0, 12, 16},
        {1, -1, 16},
        {1, 0x7FFFFFFF, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sectionCacheSize(c.profile, c.cache), c.size)
            << "profile " << c.profile << " cache " << c.cache;
    }
}

TEST(SectionCaches, BoundsFollowTheProfile) {
    for (std::int32_t profile : {0, 1}) {
        SectionCaches caches(profile);
        const auto size = [profile](std::int32_t cache) { return sectionCacheSize(profile, cache); };
        SCOPED_TRACE(profile);
        EXPECT_EQ(static_cast<std::uint32_t>(caches.nodes.capacity()), size(kNodeCache));
        EXPECT_EQ(static_cast<std::uint32_t>(caches.edges.capacity()), size(kEdgeCache));
        EXPECT_EQ(static_cast<std::uint32_t>(caches.edgeInfos.capacity()), size(kEdgeInfoCache));
        EXPECT_EQ(static_cast<std::uint32_t>(caches.texts.capacity()), size(kTextCache));
        EXPECT_EQ(static_cast<std::uint32_t>(caches.details.capacity()), size(kDetailsCache));
        // The factors repeat those of the SectionCaches constructor, so a change to one there has
        // to be made here too.
        EXPECT_EQ(caches.polylines.byteLimit(), size(kPolylineCache) * 80);
        EXPECT_EQ(caches.polylines3D.byteLimit(), size(kPolyline3DCache) * 120);
        EXPECT_EQ(caches.outgoing.byteLimit(), size(kOutgoingCache) * 64);
        EXPECT_EQ(caches.detailIds.byteLimit(), size(kDetailIdsCache) * 2);
        EXPECT_EQ(caches.links.byteLimit(), size(kLinkCache) * 64);
        EXPECT_EQ(caches.turnCosts.byteLimit(), size(kTurnCostCache) * 48);
        EXPECT_EQ(caches.detailExtras.byteLimit(), size(kDetailExtrasCache) * 8);
    }
}

TEST(SectionCaches, ArrayCachesEvictTheOldestToStayWithinTheirBytes) {
    // 16 × 80 bytes of 2D points (160 points) in profile 1, 16 × 48 bytes
    // of turn cost points (64 points) in profile 0.
    SectionCaches caches(1);
    // 60 points take 480 bytes, so two blocks use 960 of the 1280 bytes. A third would need 1440,
    // and one block has to go.
    const std::vector<os::Point> points(60, os::Point{1, 2});
    ASSERT_NE(caches.polylines.insert(1, points.data(), 60), nullptr);
    ASSERT_NE(caches.polylines.insert(2, points.data(), 60), nullptr);
    EXPECT_EQ(caches.polylines.usedBytes(), 960u);
    // The lookup itself is what moves block 1 ahead of block 2; without it the next insert would
    // evict 1.
    ASSERT_NE(caches.polylines.lookup(1), nullptr);  // 2 is now the oldest
    ASSERT_NE(caches.polylines.insert(3, points.data(), 60), nullptr);
    EXPECT_EQ(caches.polylines.lookup(2), nullptr);
    EXPECT_NE(caches.polylines.lookup(1), nullptr);
    EXPECT_EQ(caches.polylines.usedBytes(), 960u);

    SectionCaches small(0);
    // One vector serves both inserts: 64 points are 768 bytes and fill the budget exactly, 65 are
    // 780 and exceed it.
    const std::vector<os::Point3> costs(65, os::Point3{1, 2, 3});
    ASSERT_NE(small.turnCosts.insert(7, costs.data(), 64), nullptr);
    EXPECT_EQ(small.turnCosts.usedBytes(), 768u);
    // Larger than the whole budget: nothing is kept.
    EXPECT_EQ(small.turnCosts.insert(8, costs.data(), 65), nullptr);
    // Block 7 is gone too: an insert too large for the budget also costs the cache what it held.
    EXPECT_EQ(small.turnCosts.count(), 0u);
}

TEST(SectionCaches, RecordCachesKeepTheirBoundAndZeroMeansTheIndexSize) {
    SectionRecordCache<std::uint32_t, int> sized(20, 0);
    EXPECT_EQ(sized.capacity(), 20);
    // Keys 0 to 20 are 21 inserts into 20 places, so the last one pushes out key 0, the oldest.
    for (std::uint32_t key = 0; key <= 20; ++key) sized.insert(key, static_cast<int>(key));
    EXPECT_EQ(sized.count(), 20u);
    EXPECT_EQ(sized.find(0), nullptr);
    ASSERT_NE(sized.find(20), nullptr);
    EXPECT_EQ(*sized.find(20), 20);

    // Texts under (id, language): the same id in two languages is two entries.
    TextCache texts(16, 16);
    texts.insert(os::PairKey{5, 1033}, CachedText{5, 1033, os::String(u"Main")});
    texts.insert(os::PairKey{5, 1049}, CachedText{5, 1049, os::String(u"Glavnaya")});
    ASSERT_NE(texts.find(os::PairKey{5, 1033}), nullptr);
    EXPECT_EQ(texts.find(os::PairKey{5, 1033})->text, os::String(u"Main"));
    EXPECT_EQ(texts.find(os::PairKey{5, 1049})->text, os::String(u"Glavnaya"));
    // The order within the pair matters: the same two numbers swapped are a different key.
    EXPECT_EQ(texts.find(os::PairKey{1033, 5}), nullptr);

    EXPECT_EQ(texts.trim(0), 0u);
    EXPECT_EQ(texts.count(), 2u);
    // Asking for a single byte drops both texts, since any amount but 0 empties a record cache.
    EXPECT_GT(texts.trim(1), 0u);
    EXPECT_EQ(texts.count(), 0u);
}

// Fills every cache with a few entries.
void fill(SectionCaches& caches) {
    // Five entries must fit every budget in both profiles, or an eviction would upset the counts
    // that the tests expect. The tightest is turnCosts in profile 0: 5 × 120 = 600 of 768 bytes.
    // Larger blocks or more keys have to be checked against that.
    const std::vector<os::Point> points(10, os::Point{3, 4});
    const std::vector<os::Point3> points3(10, os::Point3{3, 4, 5});
    const std::vector<std::uint32_t> ids(10, 9);
    for (std::uint32_t key = 0; key < 5; ++key) {
        caches.nodes.insert(key, NodeRecord{});
        caches.edges.insert(key, EdgeRecord{});
        caches.edgeInfos.insert(key, CachedEdgeInfo{});
        caches.texts.insert(os::PairKey{key, 1033},
                            CachedText{static_cast<std::int32_t>(key), 1033, os::String(u"x")});
        caches.polylines.insert(key, points.data(), 10);
        caches.polylines3D.insert(key, points3.data(), 10);
        caches.outgoing.insert(key, ids.data(), 2);
        caches.detailIds.insert(key, ids.data(), 2);
        caches.details.insert(key, CachedDetails{});
        caches.links.insert(key, ids.data(), 10);
        caches.turnCosts.insert(key, points3.data(), 10);
        caches.detailExtras.insert(key, ids.data(), 1);
    }
}

std::array<std::uint32_t, kSectionCacheCount> counts(SectionCaches& c) {
    // The order must follow SectionCacheNumber, because the callers use the index as the cache
    // number.
    return {c.nodes.count(),     c.edges.count(),       c.edgeInfos.count(), c.texts.count(),
            c.polylines.count(), c.polylines3D.count(), c.outgoing.count(),  c.detailIds.count(),
            c.details.count(),   c.links.count(),       c.turnCosts.count(), c.detailExtras.count()};
}

// Releases one byte at a time until nothing more comes back and lists, per
// release that emptied anything, the caches it emptied.
std::vector<std::set<std::int32_t>> releaseOrder(SectionCaches& caches, bool pinned) {
    std::vector<std::set<std::int32_t>> order;
    // The limit on rounds ends the loop even if release never reported 0.
    for (int round = 0; round < 100; ++round) {
        const auto before = counts(caches);
        const std::uint32_t freed = caches.release(1, pinned);
        const auto after = counts(caches);
        std::set<std::int32_t> emptied;
        for (std::int32_t i = 0; i < kSectionCacheCount; ++i) {
            if (before[i] != 0 && after[i] == 0) emptied.insert(i);
            // A release empties whole caches or leaves them alone.
            if (after[i] != 0) {
                EXPECT_EQ(after[i], before[i]) << "cache " << i;
            }
        }
        // A release that gives bytes back without emptying a numbered cache adds no step to the
        // list.
        if (!emptied.empty()) order.push_back(emptied);
        if (freed == 0) break;
    }
    return order;
}

TEST(SectionCaches, ReleaseGoesCacheByCacheAndSparesPinnedEdges) {
    using Order = std::vector<std::set<std::int32_t>>;
    {
        SectionCaches caches(1);
        fill(caches);
        // Each step is one stop of the walk in release. The last holds three caches because the
        // details caches are emptied without a stop between them.
        EXPECT_EQ(releaseOrder(caches, false), (Order{{0}, {2}, {3}, {4}, {5}, {6}, {1}, {10}, {7, 8, 11}}));
        EXPECT_EQ(caches.links.count(), 5u);
    }
    {
        SectionCaches caches(1);
        fill(caches);
        // With the owner pinned, steps 1 and 10 drop out and the walk goes from outgoing straight
        // to the details caches.
        EXPECT_EQ(releaseOrder(caches, true), (Order{{0}, {2}, {3}, {4}, {5}, {6}, {7, 8, 11}}));
        EXPECT_EQ(caches.edges.count(), 5u);
        EXPECT_EQ(caches.turnCosts.count(), 5u);
        EXPECT_EQ(caches.links.count(), 5u);
    }
}

TEST(SectionCaches, AReleaseOfEverythingEmptiesAllButTheLinksAndReportsTheBytes) {
    for (bool pinned : {false, true}) {
        SectionCaches caches(0);
        fill(caches);
        // The caches hold far less than this amount, so no step meets the request and the walk
        // runs to its end.
        const std::uint32_t freed = caches.release(0xFFFFFFFFu, pinned);
        // At least the arrays: 5 × (80 + 120 + 8 + 8 + 4) bytes, and the
        // unpinned release also the turn costs' 5 × 120.
        EXPECT_GE(freed, 5u * (80 + 120 + 8 + 8 + 4) + (pinned ? 0u : 600u));
        const auto left = counts(caches);
        for (std::int32_t i = 0; i < kSectionCacheCount; ++i) {
            const bool kept = i == kLinkCache || (pinned && (i == kEdgeCache || i == kTurnCostCache));
            EXPECT_EQ(left[i], kept ? 5u : 0u) << "cache " << i << (pinned ? " pinned" : "");
        }
    }
    SectionCaches caches(0);
    fill(caches);
    // A request for 0 bytes is met at the first step, before any entry is dropped.
    EXPECT_EQ(caches.release(0, false), 0u);
    EXPECT_EQ(counts(caches)[kNodeCache], 5u);
}

}  // namespace
}  // namespace map

#include "routing/multimap/building/RouteResultCache.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/memory/MemoryPressure.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/SearchLabels.h"
#include "routing/multimap/globalsearch/WorkLists.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;

std::uint32_t cachedElement(std::int32_t map, std::uint32_t local) {
    return RoutingGraph::makeElementId(map, local);
}

// An entry stored for start map `map` toward (x, y) with `pages` full pages
// of records.
std::unique_ptr<RouteResultCacheEntry> cachedEntry(std::int32_t map, std::int32_t x, std::int32_t y,
                                                   std::uint32_t pages = 1) {
    auto entry = std::make_unique<RouteResultCacheEntry>();
    entry->mapNumber = map;
    entry->to.x = x;
    entry->to.y = y;
    // The set holds just the entry's own map, so find matches requests that start there unless a
    // test adds more maps.
    entry->maps.set(static_cast<std::uint32_t>(map), true);
    // 204 records fill a page, so pages = 3 appends 612 of them. The page count is what a release
    // is measured by.
    for (std::uint32_t i = 0; i < pages * 204; ++i) {
        EXPECT_TRUE(entry->appendRecord(PathRecord{cachedElement(map, i), 1, 0, kNoElement, i}));
    }
    return entry;
}

// A request from map `startMap` to map `endMap` at (x, y).
struct CachedRequest {
    // Flags and options keep their defaults, as they do in cachedEntry, so the two match on start
    // map and coordinates alone.
    CachedRequest(std::int32_t startMap, std::int32_t endMap, std::int32_t x, std::int32_t y) {
        request.startMap = startMap;
        request.endMap = endMap;
        request.to.x = x;
        request.to.y = y;
    }
    RouteBuildRequest request{nullptr, false};
};

// No map has a search graph: the cache tests only need the graph's
// junction links and a search's labels.
class CachedNoGraphs final : public SearchGraphProvider {
public:
    MapSearchGraph* graphOf(std::int32_t) override { return nullptr; }
};

class CachedNoEdges final : public GlobalEdgeListing {
public:
    std::uint32_t listEdges(GlobalSearchGraph&, std::uint32_t, std::uint32_t, std::uint32_t,
                            std::vector<SearchEdgeRef>& out) override {
        // Emptied as well as counted as 0, so that no edges from an earlier call stay in the
        // caller's list.
        out.clear();
        return 0;
    }
};

GlobalSearchGraphParams cachedGraphParams(SearchGraphProvider& graphs) {
    GlobalSearchGraphParams params;
    // The address is kept, so the provider has to outlive the graph built from these parameters.
    params.graphs = &graphs;
    params.startMap = 1;
    params.endMap = 2;
    return params;
}

class RouteResultCacheTest : public ::testing::Test {
protected:
    // The order of the members matters: graph refers to graphs, and search to graph and listing,
    // so each is declared after what it uses and destroyed before it.
    RouteResultCache cache;
    CachedNoGraphs graphs;
    GlobalSearchGraph graph{cachedGraphParams(graphs), GlobalSearchGraph::Form::kGlobal};
    CachedNoEdges listing;
    BidirectionalSearch search{graph, listing};

    std::vector<std::uint32_t> backwardElements() {
        // A side that was never seeded gives an empty list, which the tests of refused requests
        // rely on.
        std::vector<std::uint32_t> elements;
        // Label 1 is the root the restored tree hangs from; numbers start
        // at 1, so the count is one above the last.
        for (std::uint32_t n = 2; n < search.side(1).count(); ++n)
            elements.push_back(search.side(1).record(n)[SearchLabel::kElement]);
        return elements;
    }
};

TEST_F(RouteResultCacheTest, RecordsCountFromTheEnd) {
    RouteResultCacheEntry entry;
    EXPECT_EQ(entry.recordFromEnd(0), nullptr);
    // One record more than a page holds, with the element equal to the index, so that reading from
    // the end has to cross the page boundary.
    for (std::uint32_t i = 0; i < 205; ++i) {
        ASSERT_TRUE(entry.appendRecord(PathRecord{i, 1, 0, 0, i}));
    }
    EXPECT_EQ(entry.pageCount(), 2u);
    EXPECT_EQ(entry.recordFromEnd(0)->element, 204u);
    EXPECT_EQ(entry.recordFromEnd(204)->element, 0u);
    EXPECT_EQ(entry.recordFromEnd(205), nullptr);
}

TEST_F(RouteResultCacheTest, ReleaseCountsWholePagesOfTheOldestEntriesFirst) {
    os::CacheWork hold(*cache.holder());
    // The entries differ in size, so the returned count also tells which one went: 12240 for the
    // first, 4080 for the second.
    ASSERT_TRUE(cache.insert(cachedEntry(1, 10, 10, 3)));
    ASSERT_TRUE(cache.insert(cachedEntry(2, 20, 20, 1)));
    // One byte takes exactly one entry: the oldest.
    EXPECT_EQ(cache.releaseMemory(1), 3 * RouteResultCache::kPageBytes);
    ASSERT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.entry(0)->mapNumber, 2);
    // More than there is: everything goes, and the count says what went.
    EXPECT_EQ(cache.releaseMemory(0xFFFFFFFFu), RouteResultCache::kPageBytes);
    EXPECT_EQ(cache.count(), 0u);
    // An empty cache ends the loop at once and reports 0, although the request was not met.
    EXPECT_EQ(cache.releaseMemory(100), 0u);
}

TEST_F(RouteResultCacheTest, AThirdEntryPushesOutTheOldest) {
    os::CacheWork hold(*cache.holder());
    for (std::int32_t map = 1; map <= 3; ++map) {
        // All three have the same destination; insert does not compare entries, so age alone
        // decides which one is dropped.
        ASSERT_TRUE(cache.insert(cachedEntry(map, 0, 0)));
    }
    ASSERT_EQ(cache.count(), RouteResultCache::kCapacity);
    EXPECT_EQ(cache.entry(0)->mapNumber, 2);
    EXPECT_EQ(cache.entry(1)->mapNumber, 3);
}

TEST_F(RouteResultCacheTest, FindMatchesOptionsButTheHeadingTheDestinationAndTheStartMap) {
    os::CacheWork hold(*cache.holder());
    auto stored = cachedEntry(1, 500, 600);
    stored->to.flags = 3;
    // A second map in the set, as if the stored tree also ran through map 4. A request from there
    // must match although the entry was stored for map 1.
    stored->maps.set(4, true);
    stored->options.headingKnown = true;
    stored->options.heading = 90.0f;
    stored->options.useJams = true;
    // Taken before the move. The cache keeps this very object, so the results of find can be
    // compared by address.
    RouteResultCacheEntry* entry = stored.get();
    ASSERT_TRUE(cache.insert(std::move(stored)));

    struct Case {
        const char* name;
        std::int32_t startMap;
        std::int32_t x;
        std::int32_t flags;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(app::RouteOptions&);
        bool found;
    };
    const Case cases[] = {
        {"same", 1, 500, 3, [](app::RouteOptions&) {}, true},
        {"another map of the stored tree", 4, 500, 3, [](app::RouteOptions&) {}, true},
        {"a map the tree does not touch", 5, 500, 3, [](app::RouteOptions&) {}, false},
        {"no start map", -1, 500, 3, [](app::RouteOptions&) {}, false},
        {"heading, heading option and jam use", 1, 500, 3,
         [](app::RouteOptions& o) {
             o.headingKnown = false;
             o.heading = 3.0f;
             // The entry was stored with useJams true and must still be found, so the comparison
             // leaves out this option along with the heading.
             o.useJams = false;
         },
         true},
        {"other options", 1, 500, 3, [](app::RouteOptions& o) { o.avoidTollRoads = true; }, false},
        {"another destination", 1, 501, 3, [](app::RouteOptions&) {}, false},
        {"other destination flags", 1, 500, 0, [](app::RouteOptions&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // find does not look at the end map, so 9 serves for all cases, as does the y of 600.
        CachedRequest r(c.startMap, 9, c.x, 600);
        r.request.to.flags = c.flags;
        r.request.options.headingKnown = true;
        r.request.options.heading = 90.0f;
        // Applied last, so that a case can override the heading set just above.
        c.change(r.request.options);
        EXPECT_EQ(cache.find(r.request), c.found ? entry : nullptr);
    }
}

TEST_F(RouteResultCacheTest, PreloadRestoresTheBackwardTreeLastRecordFirst) {
    {
        // The hold ends with this block, before preload takes its own; the busy count checked at
        // the end is then preload's doing.
        os::CacheWork hold(*cache.holder());
        auto entry = std::make_unique<RouteResultCacheEntry>();
        entry->mapNumber = 1;
        entry->to.x = 7;
        entry->to.y = 8;
        entry->maps.set(1, true);
        for (std::uint32_t i = 0; i < 3; ++i) {
            // No record has marker 0 here, so all three become labels. Their local numbers 0, 1, 2
            // must come back as 2, 1, 0.
            ASSERT_TRUE(entry->appendRecord(PathRecord{cachedElement(2, i), 1, 0, kNoElement, 10 * i}));
        }
        // Two links of four words: member element, junction, link id and a filler. The 8 words
        // must give a link count of 2.
        entry->pairs = {cachedElement(1, 5), RoutingGraph::junctionId(0), 0xFE000000u, 0,
                        cachedElement(2, 6), RoutingGraph::junctionId(0), 0xFE000001u, 0};
        ASSERT_TRUE(cache.insert(std::move(entry)));
    }
    CachedRequest r(1, 2, 7, 8);
    ASSERT_TRUE(cache.preload(r.request, search, graph));
    EXPECT_EQ(backwardElements(),
              (std::vector<std::uint32_t>{cachedElement(2, 2), cachedElement(2, 1), cachedElement(2, 0)}));
    // The junction links come back with their counter.
    EXPECT_EQ(graph.junctionLinkCount(), 2u);
    std::uint32_t member = 0, junction = 0;
    // Looks a link up by its id, the opposite direction to the stored key, so the lookup has to
    // work for imported links too.
    ASSERT_TRUE(graph.junctionLinkOf(0xFE000001u, member, junction));
    EXPECT_EQ(member, cachedElement(2, 6));
    EXPECT_EQ(junction, RoutingGraph::junctionId(0));
    // The cache is free again for a release.
    EXPECT_EQ(cache.holder()->busyCount(), 0);
}

TEST_F(RouteResultCacheTest, PreloadForAnotherStartMapDropsWhatFollowsTheEntryIntoIt) {
    // Read last first: two paths, each closed by a record with marker 0.
    // In the second one the stored path runs through map 3 (the new start
    // map): what lies behind that point, toward the old start, is dropped.
    std::vector<PathRecord> stored = {
        {cachedElement(1, 0), 1, 0, kNoElement, 0},  // old start, behind map 3
        {cachedElement(3, 1), 1, 0, kNoElement, 0},  // enters map 3
        {cachedElement(2, 2), 1, 0, kNoElement, 0},
        {cachedElement(2, 3), 0, 0, kNoElement, 0},  // closes the path
        {cachedElement(1, 4), 1, 0, kNoElement, 0},
        {cachedElement(2, 5), 1, 0, kNoElement, 0},
        {cachedElement(2, 6), 0, 0, kNoElement, 0},  // closes the path
    };
    {
        os::CacheWork hold(*cache.holder());
        auto entry = std::make_unique<RouteResultCacheEntry>();
        entry->mapNumber = 1;
        entry->maps.set(1, true);
        entry->maps.set(2, true);
        // Map 3 has to be in the set, or find would not offer this entry to a request that starts
        // there.
        entry->maps.set(3, true);
        for (const PathRecord& record : stored) {
            ASSERT_TRUE(entry->appendRecord(record));
        }
        std::vector<PathRecord> filtered;
        // Called directly first, so that a wrong cut shows up apart from a wrong seeding further
        // down.
        RouteResultCache::filterForStartMap(*entry, 3, filtered);
        std::vector<std::uint32_t> kept;
        for (const PathRecord& record : filtered) kept.push_back(record.element);
        // The first path read keeps its record in map 1, since the old start map has no special
        // meaning here. In the second, the record in map 3 sets the flag, and it and the one in
        // map 1 behind it are dropped.
        EXPECT_EQ(kept,
                  (std::vector<std::uint32_t>{cachedElement(2, 6), cachedElement(2, 5), cachedElement(1, 4),
                                              cachedElement(2, 3), cachedElement(2, 2)}));
        ASSERT_TRUE(cache.insert(std::move(entry)));
    }
    // Start map 3 differs from the entry's map 1, which sends preload through the filter instead
    // of the plain copy.
    CachedRequest r(3, 2, 0, 0);
    ASSERT_TRUE(cache.preload(r.request, search, graph));
    // Records with marker 0 close a path and make no label.
    EXPECT_EQ(backwardElements(),
              (std::vector<std::uint32_t>{cachedElement(2, 5), cachedElement(1, 4), cachedElement(2, 2)}));
}

TEST_F(RouteResultCacheTest, EveryStoredChainHangsFromTheDestinationAgain) {
    // Two chains as the store writes them: the meeting's label first, the
    // root (marker 0) last.
    {
        os::CacheWork hold(*cache.holder());
        auto entry = std::make_unique<RouteResultCacheEntry>();
        entry->mapNumber = 1;
        entry->maps.set(1, true);
        // The second number is the parent's label in the search the chain came from, and those
        // numbers do not hold in the new one. Element 22 carries 5 yet must hang from 21, the
        // record read just before it; just the 0 of a root keeps its meaning.
        const PathRecord chains[] = {
            {cachedElement(2, 12), 3, 0, kNoElement, 20}, {cachedElement(2, 11), 1, 0, kNoElement, 10},
            {cachedElement(2, 10), 0, 0, kNoElement, 0},  {cachedElement(2, 22), 5, 0, kNoElement, 25},
            {cachedElement(2, 21), 1, 0, kNoElement, 12}, {cachedElement(2, 10), 0, 0, kNoElement, 0},
        };
        for (const PathRecord& record : chains) {
            ASSERT_TRUE(entry->appendRecord(record));
        }
        ASSERT_TRUE(cache.insert(std::move(entry)));
    }
    CachedRequest r(1, 2, 0, 0);
    ASSERT_TRUE(cache.preload(r.request, search, graph));
    // Keyed by element, which works because the four labels that are not roots have different
    // elements. Label numbers would tie the test to the order in which the chains are read.
    std::map<std::uint32_t, std::uint32_t> parentElement;
    const SearchLabelQueue& side = search.side(1);
    for (std::uint32_t n = 2; n < side.count(); ++n) {
        const std::uint32_t parent = side.record(n)[SearchLabel::kParent];
        // The root is written as 1 instead of by its element, which is not set yet when only
        // preload has run.
        parentElement[side.record(n)[SearchLabel::kElement]] =
            parent == 1 ? 1u : side.record(parent)[SearchLabel::kElement];
    }
    // The first element of each chain hangs from the root (label 1, the
    // destination once the search seeds it), the rest from the one before.
    const std::map<std::uint32_t, std::uint32_t> expected = {{cachedElement(2, 21), 1u},
                                                             {cachedElement(2, 22), cachedElement(2, 21)},
                                                             {cachedElement(2, 11), 1u},
                                                             {cachedElement(2, 12), cachedElement(2, 11)}};
    EXPECT_EQ(parentElement, expected);
}

TEST_F(RouteResultCacheTest, PreloadIsNotForOneMapOrAnUnknownDestination) {
    {
        os::CacheWork hold(*cache.holder());
        ASSERT_TRUE(cache.insert(cachedEntry(2, 40, 40)));
    }
    // Start map and destination fit the stored entry, so the refusal can come from nothing but the
    // equal start and end maps.
    CachedRequest oneMap(2, 2, 40, 40);
    EXPECT_FALSE(cache.preload(oneMap.request, search, graph));
    // Here the maps differ and the start map fits; x is off by one, which is enough for find to
    // return null.
    CachedRequest elsewhere(2, 5, 41, 40);
    EXPECT_FALSE(cache.preload(elsewhere.request, search, graph));
    // Both refusals come before the search is seeded, so its backward side must still be empty.
    EXPECT_TRUE(backwardElements().empty());
}

TEST_F(RouteResultCacheTest, JunctionLinksRoundTripThroughTheirPairs) {
    // Asking for the id of a junction and element not linked yet creates the link, so these two
    // calls leave two links behind.
    graph.junctionId(RoutingGraph::junctionId(3), cachedElement(1, 9));
    graph.junctionId(RoutingGraph::junctionId(4), cachedElement(2, 1));
    ASSERT_EQ(graph.junctionLinkCount(), 2u);
    std::vector<std::uint32_t> pairs;
    RouteResultCache::exportPairs(graph, pairs);
    ASSERT_EQ(pairs.size(), 8u);
    EXPECT_EQ(pairs[3], 0u);
    EXPECT_EQ(pairs[7], 0u);

    GlobalSearchGraph other{cachedGraphParams(graphs), GlobalSearchGraph::Form::kGlobal};
    // A link of its own that the import has to remove; were it kept, the count below would be 3.
    other.junctionId(RoutingGraph::junctionId(9), cachedElement(3, 3));
    RouteResultCache::importPairs(pairs, other);
    EXPECT_EQ(other.junctionLinkCount(), 2u);
    std::vector<std::uint32_t> again;
    RouteResultCache::exportPairs(other, again);
    // Compared as sorted maps, because the order in which a hash map is walked is no part of the
    // contract.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> before, after;
    for (std::size_t i = 0; i < 8; i += 4) before[{pairs[i], pairs[i + 1]}] = pairs[i + 2];
    // The bound keeps the reads inside the list even if the second export has an unexpected
    // length; the comparison then fails instead.
    for (std::size_t i = 0; i + 3 < again.size(); i += 4) after[{again[i], again[i + 1]}] = again[i + 2];
    EXPECT_EQ(after, before);
}

// Outside the fixture, whose own cache would be registered as well and would blur the holder
// counts.
TEST(RouteResultCacheMemoryTest, AReleaseFromAnotherThreadWaitsUntilTheCacheIsNotBusy) {
    auto& pressure = os::MemoryPressure::instance();
    // The registry is one object for the whole process and may have other holders, so the counts
    // are compared with this starting value.
    const std::uint32_t holders = pressure.holderCount();
    {
        RouteResultCache cache;
        EXPECT_EQ(pressure.holderCount(), holders + 1);
        {
            os::CacheWork work(*cache.holder());
            ASSERT_TRUE(cache.insert(cachedEntry(1, 0, 0, 2)));
            ASSERT_TRUE(cache.insert(cachedEntry(2, 0, 0, 1)));
            // A build holds the cache: a release on another thread passes it by.
            std::thread other([&] { pressure.release(os::MemoryPressure::Everything); });
            // Joined while work is still held: a release that blocked on the busy cache would hang
            // here, so it has to skip the cache and return.
            other.join();
            EXPECT_EQ(cache.count(), 2u);
        }
        std::size_t released = 0;
        // The same call once the hold has ended; now both entries must go.
        std::thread other([&] { released = pressure.release(os::MemoryPressure::Everything); });
        other.join();
        EXPECT_EQ(cache.count(), 0u);
        // At least the 2 + 1 pages of the two entries, 12240 bytes. Other holders in the process
        // may add to the sum.
        EXPECT_GE(released, 3u * RouteResultCache::kPageBytes);

        // Once destroyed, the cache is no holder any more.
        cache.destroyEntries();
        EXPECT_EQ(cache.holder(), nullptr);
        EXPECT_EQ(pressure.holderCount(), holders);
    }
    // The destructor has called destroyEntries a second time; the handle was already null, so the
    // count must not drop again.
    EXPECT_EQ(pressure.holderCount(), holders);
}

}  // namespace
}  // namespace routing::multimap

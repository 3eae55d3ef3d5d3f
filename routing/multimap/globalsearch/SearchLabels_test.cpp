/*
 * Exercises the label bookkeeping of the two-sided route search with GoogleTest, from single
 * packed words up to whole search objects over a small fake map. The lower layers come first: an
 * index from side, element and code to a label number, a table of candidate totals, and the label
 * queues that pair numbered records with a heap. The bidirectional search then combines them, so
 * creating one label touches record store, index and queue together, and tests with a refusing
 * heap check that a failed step leaves those three unchanged. The overview search follows, which
 * finds its labels through an element table instead of the index. Number 0 is a placeholder
 * throughout, so a returned label of 0 means "none".
 */
#include "routing/multimap/globalsearch/SearchLabels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <random>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/testing/FakeMapRoadGraph.h"
#include "routing/testing/TableJamData.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;

// The all-ones word stands for "no element" or "no target", and is also what word 0 of a queue's
// placeholder record holds.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// Label index

TEST(LabelIndexPacking, SideCodeAndLabelShareOneWord) {
    // The side takes bit 31, the code bits 27 to 30 and the label the low 27 bits. For {0, 3, 5},
    // 3 << 27 is 0x18000000, and the label 5 makes it 0x18000005.
    struct Case {
        std::uint32_t side, code, label, packed;
    };
    const Case cases[] = {
        {0, 0, 1, 0x00000001u},           {1, 0, 1, 0x80000001u},
        {0, 15, 0, 0x78000000u},          {0, 3, 5, 0x18000005u},
        {1, 15, 0x7FFFFFFu, 0xFFFFFFFFu}, {0, 16 + 2, 9, 0x10000009u},  // only the code's low 4 bits count
    };
    for (const Case& c : cases) {
        const std::uint32_t w = LabelIndex::pack(c.side, c.code, c.label);
        EXPECT_EQ(w, c.packed) << c.side << " " << c.code << " " << c.label;
        EXPECT_EQ(LabelIndex::sideOf(w), c.side);
        // Code 18 goes in and 2 comes back, so the expectation has to be masked like the packed
        // word.
        EXPECT_EQ(LabelIndex::codeOf(w), c.code & 15);
        EXPECT_EQ(LabelIndex::labelOf(w), c.label);
    }
}

TEST(LabelIndex, OneEntryPerSideElementAndCode) {
    LabelIndex index;
    ASSERT_TRUE(index.ok());
    EXPECT_EQ(index.entryCount(), 1u);  // the placeholder
    const std::uint32_t e = RoutingGraph::makeElementId(5, 100);

    ASSERT_TRUE(index.insert(0, e, 3, 10));
    ASSERT_TRUE(index.insert(0, e, 3, 11));  // same key: the label is replaced
    EXPECT_EQ(index.entryCount(), 2u);
    EXPECT_EQ(index.find(0, e, 3), 11u);

    ASSERT_TRUE(index.insert(1, e, 3, 20));
    ASSERT_TRUE(index.insert(0, e, 4, 12));
    // The placeholder plus three distinct keys: (0, e, 3), (1, e, 3) and (0, e, 4). Replacing
    // label 10 by 11 added nothing.
    EXPECT_EQ(index.entryCount(), 4u);
    EXPECT_EQ(index.find(1, e, 3), 20u);
    EXPECT_EQ(index.find(0, e, 4), 12u);
    EXPECT_EQ(index.find(1, e, 4), 0u);
    EXPECT_EQ(index.find(0, e + 1, 3), 0u);
    // The chain's head is the newest entry: side 0's first is code 4's.
    EXPECT_EQ(index.findAny(0, e), 12u);
    // Side 1's entry is not the head of the chain, so the lookup has to step over side 0's newer
    // entry to reach it.
    EXPECT_EQ(index.findAny(1, e), 20u);
    EXPECT_EQ(index.findAny(1, e + 1), 0u);
    // Entries never use number 0 and chain through their next words.
    const LabelIndex::Entry& head = index.entry(3);
    EXPECT_EQ(LabelIndex::labelOf(head.packed), 12u);
    // Both sides of an element share one chain. Entry 3 (side 0, code 4) leads to entry 2 (side 1,
    // code 3) and that to entry 1 (side 0, code 3), whose next word 0 ends the chain.
    EXPECT_EQ(head.next, 2u);
    EXPECT_EQ(index.entry(1).next, 0u);

    // A label beyond 27 bits would spill into the code.
    EXPECT_FALSE(index.insert(0, e, 5, LabelIndex::kMaxLabel + 1));
    // The refused insertion must not have used up an entry number either.
    EXPECT_EQ(index.entryCount(), 4u);
}

// An insertion can replace a label, push an entry on an existing chain or start a new chain, and
// each needs a different step to undo. The same Undo serves all three because each insertion is
// reverted before the next one fills it again.
TEST(LabelIndex, RevertTakesBackEachKindOfInsertion) {
    LabelIndex index;
    const std::uint32_t e = 0x14000064u;
    ASSERT_TRUE(index.insert(0, e, 1, 5));
    LabelIndex::Undo undo;

    ASSERT_TRUE(index.insert(0, e, 1, 6, &undo));  // replaced
    index.revert(undo);
    EXPECT_EQ(index.find(0, e, 1), 5u);

    ASSERT_TRUE(index.insert(0, e, 2, 7, &undo));  // pushed on the chain
    index.revert(undo);
    EXPECT_EQ(index.find(0, e, 2), 0u);
    EXPECT_EQ(index.findAny(0, e), 5u);
    // The placeholder and the first insertion remain, so the pushed entry was given back and not
    // just unlinked.
    EXPECT_EQ(index.entryCount(), 2u);

    ASSERT_TRUE(index.insert(1, e + 9, 0, 8, &undo));  // a new chain
    index.revert(undo);
    EXPECT_EQ(index.findAny(1, e + 9), 0u);
    EXPECT_EQ(index.entryCount(), 2u);
    // The index still works after the reverts.
    ASSERT_TRUE(index.insert(1, e + 9, 0, 9));
    EXPECT_EQ(index.find(1, e + 9, 0), 9u);
}

// Element ids the way a search meets them (runs of local ids in a few maps)
// fill the index well past its first table; a new chain taken back from
// among them, wherever it landed, leaves every other chain found.
TEST(LabelIndex, ManyElementsSurviveGrowthAndTakenBackChains) {
    LabelIndex index;
    std::vector<std::uint32_t> elements;
    for (std::uint32_t map = 0; map < 4; ++map)
        for (std::uint32_t local = 0; local < 3000; ++local)
            elements.push_back(RoutingGraph::makeElementId(static_cast<std::int32_t>(map), local * 3));
    // Sides alternate with i. Labels start at 1, since a find that returns 0 means there is no
    // entry.
    for (std::size_t i = 0; i < elements.size(); ++i)
        ASSERT_TRUE(index.insert(static_cast<std::uint32_t>(i & 1), elements[i], 2,
                                 static_cast<std::uint32_t>(i + 1)));
    for (std::uint32_t local = 1; local < 9000; local += 7) {
        // local * 3 + 1 is never a multiple of 3, so no fresh id is among the stored ones and each
        // insertion has to start a chain of its own. The first is 1 * 3 + 1 = 4.
        const std::uint32_t fresh = RoutingGraph::makeElementId(2, local * 3 + 1);
        LabelIndex::Undo undo;
        ASSERT_TRUE(index.insert(0, fresh, 1, 77, &undo));
        ASSERT_EQ(undo.kind, LabelIndex::Undo::kNewChain);
        index.revert(undo);
        ASSERT_EQ(index.findAny(0, fresh), 0u) << local;
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto side = static_cast<std::uint32_t>(i & 1);
        ASSERT_EQ(index.find(side, elements[i], 2), i + 1) << i;
        // An element stored for one side must stay unknown to the other, also after the table has
        // grown and chains were removed around it.
        EXPECT_EQ(index.findAny(1 - side, elements[i]), 0u) << i;
    }
}

// ---------------------------------------------------------------------------
// Candidates

std::vector<std::uint32_t> candidateTotals(const CandidateTable& table) {
    std::vector<std::uint32_t> totals;
    for (std::uint32_t i = 0; i < table.count(); ++i) totals.push_back(table[i].total);
    return totals;
}

// Adds n candidates of distinct totals from `from` on.
void addFillers(CandidateTable& table, std::uint32_t n, std::uint32_t from) {
    // The ASSERT macros return without a value, which is why this helper is void. Callers choose
    // `from` so that the fillers do not merge with totals they check.
    for (std::uint32_t i = 0; i < n; ++i) ASSERT_TRUE(table.add(from + i, 1, 1));
}

// A record's age is the counter minus its latest insertion number. Met once with 9999 fillers, the
// counter is 10000 and the insertion 0, so age 10000 is kept, while one filler more gives 10001
// and drops it. Met twice, the boundary lies at 20000: 20001 - 1 is kept, 20002 - 1 is not. At
// five meetings age no longer counts.
TEST(CandidateCompaction, KeepsOftenOrRecentlyMetTotals) {
    struct Case {
        const char* what;
        std::uint32_t timesMet;  // at the start
        std::uint32_t laterInsertions;
        bool kept;
    };
    const Case cases[] = {
        {"met once, 9999 insertions since", 1, 9999, true},
        {"met once, 10000 insertions since", 1, 10000, false},
        {"met twice, 19999 since the last", 2, 19999, true},
        {"met twice, 20000 since the last", 2, 20000, false},
        {"met four times, long ago", 4, 50000, false},
        {"met five times, however old", 5, 50000, true},
    };
    for (const Case& c : cases) {
        CandidateTable table;
        for (std::uint32_t i = 0; i < c.timesMet; ++i) ASSERT_TRUE(table.add(7, 100 + i, 200 + i));
        // Fillers start at 1000, so after sorting the total 7 is in front whenever it was kept.
        addFillers(table, c.laterInsertions, 1000);
        table.compact();
        // The count is tested first so that an empty table is not indexed.
        const bool found = table.count() > 0 && table[0].total == 7;
        EXPECT_EQ(found, c.kept) << c.what;
        if (found) {
            EXPECT_EQ(table[0].count, c.timesMet) << c.what;
            // Insertions are numbered from 0, and the merged record carries the number of the last
            // meeting: met five times, that is 4.
            EXPECT_EQ(table[0].insertion, c.timesMet - 1) << c.what;
            // The first record of the run stays, with its labels.
            EXPECT_EQ(table[0].forward, 100u) << c.what;
            EXPECT_EQ(table[0].backward, 200u) << c.what;
        }
        EXPECT_EQ(table.counterAtCompaction(), table.counter()) << c.what;
    }
}

TEST(CandidateCompaction, SortsMergesAndKeepsTheLatestInsertion) {
    CandidateTable table;
    ASSERT_TRUE(table.add(50, 1, 1));  // insertion 0
    ASSERT_TRUE(table.add(30, 2, 2));  // insertion 1
    ASSERT_TRUE(table.add(50, 3, 3));  // insertion 2
    // A total with its top bit set has to sort last, which holds only if totals are compared as
    // unsigned numbers.
    ASSERT_TRUE(table.add(0xFFFFFFF0u, 4, 4));
    ASSERT_TRUE(table.add(40, 5, 5));
    table.compact();
    EXPECT_EQ(candidateTotals(table), (std::vector<std::uint32_t>{30, 40, 50, 0xFFFFFFF0u}));
    EXPECT_EQ(table[2].count, 2u);
    EXPECT_EQ(table[2].insertion, 2u);
    // The count and latest insertion come from the whole run, but the labels come from its first
    // record (1, 1) and not from the later (3, 3).
    EXPECT_EQ(table[2].forward, 1u);

    // A total met again after a compaction joins the kept record, which
    // stays first and only gains one.
    ASSERT_TRUE(table.add(50, 9, 9));
    table.compact();
    EXPECT_EQ(candidateTotals(table), (std::vector<std::uint32_t>{30, 40, 50, 0xFFFFFFF0u}));
    EXPECT_EQ(table[2].count, 3u);
    // Five insertions, numbered 0 to 4, came before this one. Compaction removes records but does
    // not restart the numbering, on which the ages depend.
    EXPECT_EQ(table[2].insertion, 5u);
    EXPECT_EQ(table[2].forward, 1u);
}

TEST(CandidateCompaction, IsDueAfterMoreThanTenThousandInsertions) {
    CandidateTable table;
    // Totals and insertion numbers coincide here, both running from 0 to 9999, so the total in
    // front after compaction tells which insertion went.
    addFillers(table, 10000, 0);
    EXPECT_FALSE(table.compactionDue());
    ASSERT_TRUE(table.add(99999, 0, 0));
    EXPECT_TRUE(table.compactionDue());
    table.compact();
    EXPECT_FALSE(table.compactionDue());
    // The oldest (10001 insertions since) went; the rest stayed.
    EXPECT_EQ(table.count(), 10000u);
    EXPECT_EQ(table[0].total, 1u);
}

// ---------------------------------------------------------------------------
// Label queues

template <class Queue>
class LabelQueueTest : public ::testing::Test {};
using LabelQueueTypes =
    ::testing::Types<SearchLabelQueue, OverviewLabelQueue, ExplorerLabelQueue, PathNodeQueue>;
// The four queues differ in record size, so the tests address words through the type's own kWords,
// kKeyWord and kPositionWord.
TYPED_TEST_SUITE(LabelQueueTest, LabelQueueTypes);

TYPED_TEST(LabelQueueTest, PlaceholdersCreateLowerAndPop) {
    TypeParam q;
    ASSERT_TRUE(q.ok());
    // Record 0 and heap entry 0 exist from the start, and both counts include them, while
    // isEmpty() disregards them.
    EXPECT_EQ(q.count(), 1u);
    EXPECT_EQ(q.entryCount(), 1u);
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(q.record(0)[0], kNone);

    // The fixed seed gives the same key sequence on every run. The keys stay below 5000, so kNone
    // can later mark a removed one without clashing.
    std::mt19937 random(7);
    std::vector<std::uint32_t> keys;
    for (std::uint32_t i = 0; i < 700; ++i) {  // past several store and queue pages
        const std::uint32_t key = random() % 5000;
        const std::uint32_t n = q.create(key);
        ASSERT_EQ(n, i + 1);
        keys.push_back(key);
        EXPECT_TRUE(q.isQueued(n));
        // Word 0 is the key and the last word the queue position, which is non-zero while a record
        // is queued. Everything between must start at zero.
        for (std::uint32_t w = 1; w + 1 < TypeParam::kWords; ++w) EXPECT_EQ(q.record(n)[w], 0u);
    }
    // Lower a few through their recorded positions.
    for (std::uint32_t n : {5u, 250u, 600u}) {
        // Record n has its key at keys[n - 1], because number 0 is the placeholder. Dividing by 3
        // can't raise a key, as lowerKey needs.
        keys[n - 1] = keys[n - 1] / 3;
        q.lowerKey(n, keys[n - 1]);
    }
    // This takes the entry at the end of the heap, not the smallest. Its position word falls to 0,
    // which marks it as out of the queue, and its key is struck from the expected list.
    const std::uint32_t last = q.takeLast();
    EXPECT_EQ(q.record(last)[TypeParam::kPositionWord], 0u);
    keys[last - 1] = kNone;

    std::vector<std::uint32_t> popped;
    std::uint32_t previous = 0;
    while (!q.isEmpty()) {
        const std::uint32_t top = q.topKey();
        const std::uint32_t n = q.pop();
        EXPECT_EQ(q.record(n)[0], top);
        EXPECT_GE(top, previous);
        EXPECT_FALSE(q.isQueued(n));
        previous = top;
        popped.push_back(top);
    }
    keys.erase(std::remove(keys.begin(), keys.end(), kNone), keys.end());
    std::sort(keys.begin(), keys.end());
    // Comparing whole sorted lists also catches a lost or doubled entry among equal keys, which
    // the rising order alone would not show.
    EXPECT_EQ(popped, keys);

    ASSERT_TRUE(q.reset());
    EXPECT_EQ(q.count(), 1u);
    EXPECT_TRUE(q.isEmpty());
    // Numbering starts again at 1 after a reset, so label numbers held from before it no longer
    // mean the same records.
    EXPECT_EQ(q.create(3), 1u);
}

// Queueing a settled record changes both its key and the heap, and the heap may need a new page.
// If that page is refused, the old key has to survive, or the record would carry a cost it was
// never queued with.
TYPED_TEST(LabelQueueTest, ARefusedQueuePageLeavesASettledRecordAsItWas) {
    TypeParam q;
    ASSERT_TRUE(q.ok());
    // 511 queued records fill the queue's first page; one more is settled.
    for (std::uint32_t i = 1; i < 512; ++i) ASSERT_EQ(q.create(1000 + i), i);
    // The settled record gets number 512 without a heap entry, so the heap stays at 512 entries:
    // the placeholder and 511 queued ones. The next enqueue needs a new page.
    const std::uint32_t settled = q.createSettled(70);
    ASSERT_EQ(settled, 512u);
    ASSERT_EQ(q.entryCount(), 512u);

    os::ThrowOnOutOfMemory throwing;
    os::testing::RefusingHeap heap;
    // Small requests still succeed under this limit, while a page request fails.
    heap.refuseAbove(4000);
    EXPECT_THROW(q.enqueue(settled, 5), std::bad_alloc);
    // Neither queued nor given the key it was to be queued with.
    EXPECT_EQ(q.record(settled)[TypeParam::kKeyWord], 70u);
    EXPECT_FALSE(q.isQueued(settled));
    EXPECT_EQ(q.entryCount(), 512u);
    // The first record was created with key 1000 + 1, and the failed key 5 would have come before
    // it.
    EXPECT_EQ(q.topKey(), 1001u);
}

// ---------------------------------------------------------------------------
// The bidirectional search's label operations over one small map

constexpr std::int32_t kMap = 5;

std::uint32_t labelsNode(std::uint32_t n) { return RoutingGraph::makeElementId(kMap, n); }

// Nodes 0-1-2-3 in a line; edge 0 -> 1 (cost 100), 1 -> 2 (200), 2 -> 3
// (300, closed in its own direction).  Turning at node 1 costs 30, at node
// 2 costs 50.
routing::testing::FakeRoadGraphDescription labelsLine() {
    routing::testing::FakeRoadGraphDescription d;
    d.nodes.resize(4);
    for (std::uint32_t i = 0; i < 4; ++i)
        d.nodes[i].point = os::Point{static_cast<std::int32_t>(1000 * i), 0};
    // These numbers are keys into d.turnTables, filled in below. Nodes 0 and 3 get none, so no
    // turn cost is added there.
    d.nodes[1].turnTable = 1;
    d.nodes[2].turnTable = 2;
    auto addEdge = [&d](std::uint32_t from, std::uint32_t to, std::uint32_t cost, std::uint8_t slotAtStart,
                        std::uint8_t slotAtEnd, bool along) {
        routing::testing::FakeRoadEdge e;
        e.from = from;
        e.to = to;
        e.cost = cost;
        e.slotAtStart = slotAtStart;
        e.slotAtEnd = slotAtEnd;
        e.along = along;
        d.edges.push_back(e);
    };
    addEdge(0, 1, 100, 4, 1, true);
    addEdge(1, 2, 200, 2, 1, true);
    addEdge(2, 3, 300, 2, 0, false);
    for (std::uint32_t id : {1u, 2u}) {
        map::TurnTable t;
        t.rows = 2;
        t.columns = 2;
        // Only the second cell is non-zero. At node 1 it prices the turn from edge 0, arriving in
        // slot 1, to edge 1, leaving by slot 2: the cell's 3 shows up as 30 in the path costs.
        for (std::uint32_t cell : {0u, id == 1 ? 3u : 5u, 0u, 0u}) t.cells.pushBack(cell);
        d.turnTables[id] = std::move(t);
    }
    return d;
}

class LabelsProvider final : public SearchGraphProvider {
public:
    explicit LabelsProvider(MapSearchGraph& graph) : graph_(graph) {}
    // Other maps yield null, so the tests have a single map graph to draw on.
    MapSearchGraph* graphOf(std::int32_t map) override { return map == kMap ? &graph_ : nullptr; }

private:
    MapSearchGraph& graph_;
};

// The route builder's listing of an element's edges, scripted.
class LabelsListing final : public GlobalEdgeListing {
public:
    // Returns the scripted edges of an element and notes who asked for which side. An element
    // without a script gives an empty list and 0, which makes a seed from it fail. Using find()
    // keeps the question itself from adding an entry to the script.
    std::uint32_t listEdges(GlobalSearchGraph&, std::uint32_t element, std::uint32_t side, std::uint32_t,
                            std::vector<SearchEdgeRef>& out) override {
        calls.push_back({element, side});
        out.clear();
        auto it = edges.find(element);
        if (it != edges.end()) out = it->second;
        return static_cast<std::uint32_t>(out.size());
    }
    std::map<std::uint32_t, std::vector<SearchEdgeRef>> edges;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
};

// Words 4 and 5 of the edge are the ones a seed copies into the buffer, as seedLength and
// seedValue.
SearchEdgeRef labelsListedEdge(std::uint32_t length, std::uint32_t extra) {
    SearchEdgeRef r;
    r.map = kMap;
    r.edge.words[4] = length;
    r.edge.words[5] = extra;
    return r;
}

GlobalSearchGraphParams labelsParams(SearchGraphProvider& provider) {
    GlobalSearchGraphParams p;
    p.graphs = &provider;
    p.startMap = kMap;
    p.endMap = kMap;
    return p;
}

class BidirectionalLabels : public ::testing::Test {
protected:
    std::uint32_t edgeId(std::uint32_t i) const {
        return RoutingGraph::makeElementId(kMap, road.edgeIndex(i));
    }
    const std::uint32_t* label(std::uint32_t side, std::uint32_t n) { return search.side(side).record(n); }

    // Members are built in this order and destroyed in reverse. Each later one holds on to earlier
    // ones: the map graph to road and cache, the provider to the map graph, and the search to
    // graph and listing. Moving a declaration up would hand out a member that is not yet built.
    routing::testing::FakeMapRoadGraph road{labelsLine()};
    CachedRoutingGraph cache;
    MapSearchGraph mapGraph{road, kMap, cache};
    LabelsProvider provider{mapGraph};
    GlobalSearchGraph graph{labelsParams(provider), GlobalSearchGraph::Form::kGlobal};
    LabelsListing listing;
    BidirectionalSearch search{graph, listing};
};

TEST_F(BidirectionalLabels, SeedingBothSides) {
    ASSERT_TRUE(search.ok());
    const std::uint32_t start = edgeId(0), destination = edgeId(2);
    // The second edge has different numbers so that a seed reading anything but the first edge
    // shows up below.
    listing.edges[start] = {labelsListedEdge(10, 7), labelsListedEdge(99, 98)};
    listing.edges[destination] = {labelsListedEdge(30, 9)};

    ASSERT_TRUE(search.seed(BidirectionalSearch::kForward, {start, 3}));
    // The code is cut to four bits: 0x1F is 31, and 31 & 15 = 15, which is what both the marks and
    // the index hold.
    ASSERT_TRUE(search.seed(BidirectionalSearch::kBackward, {destination, 0x1F}));
    for (std::uint32_t side : {0u, 1u}) {
        const std::uint32_t* root = label(side, 1);
        EXPECT_EQ(search.side(side).count(), 2u);
        EXPECT_EQ(root[SearchLabel::kCost], 0u);
        EXPECT_EQ(root[SearchLabel::kParent], 0u);
        EXPECT_EQ(root[SearchLabel::kTarget], kNone);
        EXPECT_NE(root[SearchLabel::kQueuePosition], 0u);
        EXPECT_EQ(search.side(side).topKey(), 0u);
    }
    EXPECT_EQ(label(0, 1)[SearchLabel::kElement], start);
    // In a label's marks the code starts at bit 24, unlike in the index's packed word, where it
    // starts at bit 27.
    EXPECT_EQ(label(0, 1)[SearchLabel::kMarks], 3u << 24);
    EXPECT_EQ(label(1, 1)[SearchLabel::kMarks], 15u << 24);
    EXPECT_EQ(search.labelIndex().find(0, start, 3), 1u);
    EXPECT_EQ(search.labelIndex().find(1, destination, 15), 1u);
    EXPECT_EQ(search.labelIndex().find(1, start, 3), 0u);

    // The buffer keeps each side's seed with its first edge's length and
    // extra cost.
    SearchEdgeBuffer& buffer = search.edgeBuffer();
    EXPECT_EQ(buffer.seedElement(0), start);
    EXPECT_EQ(buffer.seedLength(0), 10u);
    EXPECT_EQ(buffer.seedValue(0), 7u);
    EXPECT_EQ(buffer.seedElement(1), destination);
    EXPECT_EQ(buffer.seedLength(1), 30u);
    EXPECT_EQ(buffer.seedValue(1), 9u);
    EXPECT_EQ(listing.calls,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{start, 0}, {destination, 1}}));
}

// A side's root is label 1. Once it exists, a second seed makes no further label: it changes the
// root's element and the buffer's seed, while marks and index entries stay as the first seed left
// them.
TEST_F(BidirectionalLabels, ReseedingASideWithLabelsOnlyMovesItsRoot) {
    const std::uint32_t a = edgeId(0), b = edgeId(1);
    listing.edges[a] = {labelsListedEdge(1, 1)};
    listing.edges[b] = {labelsListedEdge(2, 2)};
    ASSERT_TRUE(search.seed(0, {a, 3}));
    ASSERT_NE(search.createLabel(0, 40, labelsNode(1), 1, 0, a), 0u);
    const std::uint32_t entries = search.labelIndex().entryCount();

    ASSERT_TRUE(search.seed(0, {b, 6}));
    // The placeholder, the root and the one created label.
    EXPECT_EQ(search.side(0).count(), 3u);
    EXPECT_EQ(label(0, 1)[SearchLabel::kElement], b);
    // Still the first seed's code 3, although the second seed passed 6.
    EXPECT_EQ(label(0, 1)[SearchLabel::kMarks], 3u << 24);
    EXPECT_EQ(search.labelIndex().entryCount(), entries);
    EXPECT_EQ(search.edgeBuffer().seedElement(0), b);
    EXPECT_EQ(search.edgeBuffer().seedLength(0), 2u);
}

// No edges are scripted for this element, so the listing returns 0 and the buffer's seed stays
// unset.
TEST_F(BidirectionalLabels, ASeedWithoutEdgesFails) {
    EXPECT_FALSE(search.seed(0, {edgeId(1), 0}));
    EXPECT_EQ(search.edgeBuffer().seedElement(0), kNone);
}

// lowerCost returns the label if the cost was accepted and 0 if not. A higher cost is refused, an
// equal one is accepted without moving the entry, and a lower one moves the entry up the heap. A
// label that has left the queue is refused even a lower cost.
TEST_F(BidirectionalLabels, LoweringKeysThroughTheQueue) {
    const std::uint32_t a = search.createLabel(0, 50, labelsNode(0), 0, 0, kNone);
    const std::uint32_t b = search.createLabel(0, 80, labelsNode(1), 0, 0, kNone);
    const std::uint32_t c = search.createLabel(0, 60, labelsNode(2), 0, 0, kNone);
    ASSERT_TRUE(a && b && c);

    EXPECT_EQ(search.lowerCost(0, 90, b), 0u);
    EXPECT_EQ(label(0, b)[SearchLabel::kCost], 80u);
    const std::uint32_t position = label(0, b)[SearchLabel::kQueuePosition];
    EXPECT_EQ(search.lowerCost(0, 80, b), b);
    EXPECT_EQ(label(0, b)[SearchLabel::kQueuePosition], position);
    EXPECT_EQ(search.side(0).topKey(), 50u);

    EXPECT_EQ(search.lowerCost(0, 10, b), b);
    EXPECT_EQ(label(0, b)[SearchLabel::kCost], 10u);
    std::vector<std::uint32_t> order;
    while (!search.side(0).isEmpty()) order.push_back(search.side(0).pop());
    // Costs are now 10 for b, 50 for a and 60 for c.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{b, a, c}));

    // Settled labels keep their cost: there is no queue entry to move.
    EXPECT_EQ(search.lowerCost(0, 1, a), 0u);
    EXPECT_EQ(label(0, a)[SearchLabel::kCost], 50u);
    EXPECT_EQ(search.side(0).entryCount(), 1u);
}

// Stored path records become settled labels, with parents, costs and index entries but nothing in
// the queue. A record whose second field is 0 gives no label and sends the next record back to the
// root as its parent.
TEST_F(BidirectionalLabels, SeedFromPathRestoresASettledTree) {
    const std::uint32_t e10 = labelsNode(10), e11 = labelsNode(11), e12 = labelsNode(12);
    const PathRecord records[] = {
        {e10, 1, 2u << 20 | 5u << 24 | 1u << 28 | 0xFFFu | 1u << 30, labelsNode(77), 40},
        {e11, 0, 9u << 24, labelsNode(78), 60},  // closes a chain: skipped, the next starts at the root
        {e12, 3, 7u << 24, labelsNode(79), 90},
    };
    ASSERT_TRUE(search.seedFromPath(1, records, 3));
    SearchLabelQueue& side = search.side(1);
    EXPECT_TRUE(side.isEmpty());
    // The placeholder, the root, e10 and e12.
    ASSERT_EQ(side.count(), 4u);

    const std::uint32_t* root = label(1, 1);
    EXPECT_EQ(root[SearchLabel::kCost], 0u);
    EXPECT_EQ(root[SearchLabel::kParent], 0u);
    EXPECT_EQ(root[SearchLabel::kTarget], kNone);
    EXPECT_EQ(root[SearchLabel::kMarks] & SearchLabel::kCodeBits, 0u);

    const std::uint32_t* first = label(1, 2);
    EXPECT_EQ(first[SearchLabel::kElement], e10);
    EXPECT_EQ(first[SearchLabel::kCost], 40u);
    EXPECT_EQ(first[SearchLabel::kParent], 1u);
    // Bits 20, 24 and 28 upwards carry over. The low 12 bits and bit 30 are dropped, bit 30 being
    // the one markPath sets, so a restored label starts out unmarked.
    EXPECT_EQ(first[SearchLabel::kMarks], 2u << 20 | 5u << 24 | 1u << 28);
    EXPECT_EQ(first[SearchLabel::kTarget], labelsNode(77));
    EXPECT_EQ(first[SearchLabel::kQueuePosition], 0u);
    const std::uint32_t* second = label(1, 3);
    EXPECT_EQ(second[SearchLabel::kElement], e12);
    EXPECT_EQ(second[SearchLabel::kParent], 1u);
    EXPECT_EQ(second[SearchLabel::kTarget], labelsNode(79));

    EXPECT_EQ(search.labelIndex().find(1, e10, 5), 2u);
    EXPECT_EQ(search.labelIndex().find(1, e12, 7), 3u);
    EXPECT_EQ(search.labelIndex().findAny(1, e11), 0u);
    EXPECT_EQ(search.labelIndex().findAny(0, e10), 0u);

    // The search's own seeding afterwards moves only the root.
    listing.edges[edgeId(2)] = {labelsListedEdge(1, 1)};
    ASSERT_TRUE(search.seed(1, {edgeId(2), 0}));
    EXPECT_EQ(side.count(), 4u);
    EXPECT_EQ(label(1, 1)[SearchLabel::kElement], edgeId(2));
    // The root was restored as settled and is not queued again, unlike in a first seed on an empty
    // side.
    EXPECT_TRUE(side.isEmpty());
}

TEST_F(BidirectionalLabels, SeedFromPathHangsEachStoredChainFromTheRoot) {
    // Two chains as a cache keeps them, each read from its root: root, A,
    // B, then root, A, C.  The second A is the first one again.
    const std::uint32_t a = labelsNode(20), b = labelsNode(21), c = labelsNode(22);
    const PathRecord records[] = {
        {labelsNode(9), 0, 0, kNone, 0},      {a, 1, 4u << 24, labelsNode(70), 10},
        {b, 2, 5u << 24, labelsNode(71), 20}, {labelsNode(9), 0, 0, kNone, 0},
        {a, 1, 4u << 24, labelsNode(70), 10}, {c, 2, 6u << 24, labelsNode(72), 30},
    };
    // A hangs from the root and B from A. The record with 0 then returns to the root, and the
    // second A, with the same element and code, resolves to the label already made, so C hangs
    // from that one.
    ASSERT_TRUE(search.seedFromPath(1, records, 6));
    SearchLabelQueue& side = search.side(1);
    ASSERT_EQ(side.count(), 5u);  // placeholder, root, A, B, C
    const LabelIndex& index = search.labelIndex();
    const std::uint32_t la = index.find(1, a, 4);
    const std::uint32_t lb = index.find(1, b, 5);
    const std::uint32_t lc = index.find(1, c, 6);
    ASSERT_NE(la, 0u);
    EXPECT_EQ(label(1, la)[SearchLabel::kParent], 1u);
    EXPECT_EQ(label(1, lb)[SearchLabel::kParent], la);
    EXPECT_EQ(label(1, lc)[SearchLabel::kParent], la);
    EXPECT_EQ(label(1, lc)[SearchLabel::kCost], 30u);
}

// A path step stands for a label on either side: the far end as travelled for side 0, the near end
// for side 1, matched by node and by the edge's slot there. A flag of 1 swaps the two ends.
TEST_F(BidirectionalLabels, PathMarksFindTheLabelsAtEachStepsFarEnd) {
    // Step 0: edge 0 in its own direction (flag 0); step 1: edge 1 against
    // it (flag 1); step 2: a junction link (virtual, code 0).
    const std::uint32_t junction = RoutingGraph::junctionId(3);
    const std::uint32_t member = labelsNode(3);
    const SearchEdgeRef link = graph.junctionId(junction, member);
    ASSERT_EQ(link.isVirtual, 1);
    const std::vector<PathStep> steps{{0, edgeId(0)}, {1, edgeId(1)}, {0, link.edgeId()}};

    struct Expect {
        std::uint32_t side, node, code;
        bool marked;
    };
    const Expect labels[] = {
        {0, labelsNode(1), 1, true},  // edge 0 as travelled: node 1, its slot there
        {1, labelsNode(0), 4, true},  // edge 0 turned round: node 0, slot 4
        {0, labelsNode(1), 2, true},  // edge 1, flag 1, side 0: towards its start
        {1, labelsNode(2), 1, true},  // edge 1, flag 1, side 1: towards its end
        {0, member, 0, true},         // the junction link on both sides
        {1, member, 0, true},         {0, labelsNode(1), 3, false},  // another code at the same node
        {1, labelsNode(1), 1, false},                                // the other side's label
        {0, labelsNode(2), 1, false},
    };
    std::vector<std::uint32_t> numbers;
    for (const Expect& e : labels) {
        // The labels have to exist before the path is marked, since marking works on labels
        // already present.
        const std::uint32_t n = search.createLabel(e.side, 5, e.node, 0, e.code << 24, kNone);
        ASSERT_NE(n, 0u);
        numbers.push_back(n);
    }
    search.markPath(steps, 1);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::uint32_t marks = label(labels[i].side, numbers[i])[SearchLabel::kMarks];
        // Mark 1 appears as bit 30 alone. The neighbouring bits 29 and 31 must stay clear.
        EXPECT_EQ((marks >> 30) & 1, labels[i].marked ? 1u : 0u) << i;
        EXPECT_EQ(marks & (1u << 29 | 1u << 31), 0u) << i;
    }
}

TEST_F(BidirectionalLabels, PathCostMapSumsEdgesAndTurnsUntilAClosedElement) {
    const std::vector<PathStep> steps{{0, edgeId(0)}, {0, edgeId(1)}, {0, edgeId(2)}};
    os::HashMap<std::uint32_t, std::uint32_t> costs;
    ASSERT_TRUE(search.pathCostMap(steps, costs));
    EXPECT_EQ(costs.count(), 3u);
    ASSERT_NE(costs.find(labelsNode(0)), nullptr);
    EXPECT_EQ(*costs.find(labelsNode(0)), 0u);
    ASSERT_NE(costs.find(labelsNode(1)), nullptr);
    EXPECT_EQ(*costs.find(labelsNode(1)), 100u);
    ASSERT_NE(costs.find(labelsNode(2)), nullptr);
    // The turn at node 1 between the two edges is charged on arrival at node 2. Node 2's own turn
    // of 50 is not in the sum, because it would only be due on the way to node 3.
    EXPECT_EQ(*costs.find(labelsNode(2)), 100u + 200u + 30u);
    // Edge 2 may not be travelled in its own direction: the walk stops.
    EXPECT_EQ(costs.find(labelsNode(3)), nullptr);

    // A junction link costs 1 and is always passable.
    const SearchEdgeRef link = graph.junctionId(RoutingGraph::junctionId(0), labelsNode(0));
    os::HashMap<std::uint32_t, std::uint32_t> linked;
    ASSERT_TRUE(search.pathCostMap(std::vector<PathStep>{{0, link.edgeId()}, {0, edgeId(0)}}, linked));
    ASSERT_NE(linked.find(labelsNode(0)), nullptr);
    EXPECT_EQ(*linked.find(labelsNode(0)), 1u);
    ASSERT_NE(linked.find(labelsNode(1)), nullptr);
    // The link's 1 plus edge 0's 100. Node 0 has no turn table, so nothing is added between them.
    EXPECT_EQ(*linked.find(labelsNode(1)), 101u);
}

// A jam factor scales the edge together with the turn into it. Edge 0 costs 100 * 3 / 2 = 150, and
// edge 1 with its turn (200 + 30) * 2 = 460, which makes 610 at node 2. A closed edge ends the
// walk, so node 2 is missing from the map while node 1 keeps its cost.
TEST_F(BidirectionalLabels, PathCostMapPassesStepsThroughTheStartMapsJams) {
    // Edge 0 at 3/2; edge 1 closed by a jam, or doubled with its turn.
    const std::uint32_t e0 = road.edgeIndex(0), e1 = road.edgeIndex(1);
    struct Case {
        routing::testing::TableJamFactor second;
        bool reachesNode2;
        std::uint32_t atNode2;
    };
    for (const Case& c :
         {Case{{kJamKindClosed, 0, 0}, false, 0}, Case{{1, 2, 1}, true, 150 + (200 + 30) * 2}}) {
        auto jams = std::make_unique<routing::testing::TableJamData>();
        // Factors are kept per edge and direction. Index edge * 2 + 1 is the one a walk along the
        // edge's own direction meets.
        jams->factors[e0 * 2 + 1] = {1, 3, 2};
        jams->factors[e1 * 2 + 1] = c.second;
        GlobalSearchGraphParams params = labelsParams(provider);
        // The adjuster takes over the jam data and the parameters take over the adjuster, so each
        // case builds its own set and its own graph.
        params.startAdjuster = std::make_unique<JamCostAdjuster>(kMap, std::move(jams));
        GlobalSearchGraph jammed(std::move(params), GlobalSearchGraph::Form::kGlobal);
        BidirectionalSearch jamSearch(jammed, listing);
        os::HashMap<std::uint32_t, std::uint32_t> costs;
        ASSERT_TRUE(jamSearch.pathCostMap(std::vector<PathStep>{{0, edgeId(0)}, {0, edgeId(1)}}, costs));
        ASSERT_NE(costs.find(labelsNode(1)), nullptr);
        EXPECT_EQ(*costs.find(labelsNode(1)), 150u);
        EXPECT_EQ(costs.find(labelsNode(2)) != nullptr, c.reachesNode2);
        if (c.reachesNode2) {
            EXPECT_EQ(*costs.find(labelsNode(2)), c.atNode2);
        }
    }
}

TEST_F(BidirectionalLabels, RecordingCandidatesCompactsOnTheWay) {
    for (std::uint32_t i = 0; i < 10000; ++i) ASSERT_TRUE(search.recordCandidate(1000 + i, 1, 1));
    EXPECT_EQ(search.candidates().counterAtCompaction(), 0u);
    // This is insertion 10001, one more than may pass without a compaction, so recordCandidate
    // compacts by itself.
    ASSERT_TRUE(search.recordCandidate(5, 2, 2));
    EXPECT_EQ(search.candidates().counterAtCompaction(), 10001u);
    // The oldest met once, 10001 insertions ago, is gone.
    EXPECT_EQ(search.candidates().count(), 10000u);
    // The new total 5 sorts in front. Total 1000, from insertion 0, is the one that went, so 1001
    // follows.
    EXPECT_EQ(search.candidates()[0].total, 5u);
    EXPECT_EQ(search.candidates()[1].total, 1001u);
}

TEST_F(BidirectionalLabels, ARefusedPageFailsTheLabelBeforeAnyIndexUsesIt) {
    // 169 labels fill the side's first store page (the placeholder is the
    // 170th record).
    for (std::uint32_t i = 1; i < 170; ++i)
        ASSERT_EQ(search.createLabel(0, i, labelsNode(i), 0, 2u << 24, kNone), i);
    LabelIndex& index = search.labelIndex();
    const std::uint32_t entries = index.entryCount();
    const std::uint32_t queued = search.side(0).entryCount();

    // On the routing thread a refused page raises std::bad_alloc.
    os::ThrowOnOutOfMemory throwing;
    os::testing::RefusingHeap heap;
    heap.refuseAbove(4000);
    struct Case {
        const char* what;
        std::uint32_t node, code;
    };
    // One case for each kind of index insertion: a new chain, a replaced label and an entry pushed
    // on a known chain. None of them may show in the index once the record's page is refused.
    for (const Case& c : {Case{"a new element", 5000, 2}, Case{"a known element and code", 7, 2},
                          Case{"a known element, a new code", 7, 9}}) {
        EXPECT_THROW(search.createLabel(0, 1, labelsNode(c.node), 0, c.code << 24, kNone), std::bad_alloc)
            << c.what;
        EXPECT_EQ(search.side(0).count(), 170u) << c.what;
        EXPECT_EQ(search.side(0).entryCount(), queued) << c.what;
        EXPECT_EQ(index.entryCount(), entries) << c.what;
    }
    EXPECT_EQ(index.find(0, labelsNode(5000), 2), 0u);
    // Had the replacement stayed, this lookup would name a record that was never stored.
    EXPECT_EQ(index.find(0, labelsNode(7), 2), 7u);
    EXPECT_EQ(index.find(0, labelsNode(7), 9), 0u);
    EXPECT_EQ(index.findAny(0, labelsNode(7)), 7u);
    // The other side still has room in its pages.
    listing.edges[edgeId(0)] = {labelsListedEdge(1, 1)};
    // Each side keeps its own records, so a full page on side 0 does not stop side 1. The shared
    // index, with 170 of its page's 512 entries in use, has room as well.
    EXPECT_TRUE(search.seed(1, {edgeId(0), 0}));
    // A limit of 0 lifts the refusal, and the same label can now be made.
    heap.refuseAbove(0);
    // It gets 170, the next number in line, so the three failed attempts used up none.
    EXPECT_EQ(search.createLabel(0, 1, labelsNode(5000), 0, 2u << 24, kNone), 170u);
    EXPECT_EQ(index.find(0, labelsNode(5000), 2), 170u);
}

// Here the record store has room: at 170 records to a page, 512 records reach into the fourth. The
// refusal therefore comes later, at the index or the queue, and the steps done before it have to
// be taken back.
TEST_F(BidirectionalLabels, ARefusedQueueOrIndexPageLeavesNoTrace) {
    // 511 labels: the index's and the queue's first pages are full.
    for (std::uint32_t i = 1; i < 512; ++i)
        ASSERT_EQ(search.createLabel(0, i, labelsNode(i), 0, 2u << 24, kNone), i);
    LabelIndex& index = search.labelIndex();
    ASSERT_EQ(index.entryCount(), 512u);
    ASSERT_EQ(search.side(0).entryCount(), 512u);

    os::ThrowOnOutOfMemory throwing;
    os::testing::RefusingHeap heap;
    heap.refuseAbove(4000);
    // A new element needs an index page.
    EXPECT_THROW(search.createLabel(0, 1, labelsNode(9000), 0, 2u << 24, kNone), std::bad_alloc);
    // A known element and code needs no index entry, but a queue page.
    EXPECT_THROW(search.createLabel(0, 1, labelsNode(300), 0, 2u << 24, kNone), std::bad_alloc);
    EXPECT_EQ(index.entryCount(), 512u);
    EXPECT_EQ(search.side(0).count(), 512u);
    EXPECT_EQ(search.side(0).entryCount(), 512u);
    EXPECT_EQ(index.find(0, labelsNode(9000), 2), 0u);
    // For this label the index had an entry to replace and only the queue failed, so the old
    // number 300 must be back.
    EXPECT_EQ(index.find(0, labelsNode(300), 2), 300u);
    // The queue still pops in order.
    EXPECT_EQ(search.side(0).pop(), 1u);
    EXPECT_EQ(search.side(0).topKey(), 2u);
}

// ---------------------------------------------------------------------------
// The overview search's element table

class OverviewRecordsFake final : public OverviewElementRecords {
public:
    bool elementRecord(std::int32_t map, std::uint32_t localId, std::uint32_t (&out)[3]) override {
        // Failed requests are counted too, which lets the tests tell a refused record from an
        // element never asked about.
        ++reads;
        if (map != 3 || localId >= 100) return false;
        out[0] = 1000 + localId;
        out[1] = 2000 + localId;
        out[2] = 0xDEADu;  // the label slot: the table starts it at 0
        return true;
    }
    int reads = 0;
};

TEST(OverviewElementTable, EntriesAreMadeOnFirstRequest) {
    OverviewRecordsFake records;
    OverviewElementTable table(records);
    const std::uint32_t e = RoutingGraph::makeElementId(3, 7);

    OverviewElementEntry* entry = table.entryOf(e);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->map, 3);
    EXPECT_EQ(entry->junction, 0);
    EXPECT_EQ(entry->unused, 0);
    EXPECT_EQ(entry->record[0], 1007u);
    EXPECT_EQ(entry->record[1], 2007u);
    EXPECT_EQ(entry->label(), 0u);
    EXPECT_EQ(entry->marker, 0u);
    entry->marker = 5;
    // The second request returns the same entry with its marker kept and without another read, so
    // callers may store state in it.
    EXPECT_EQ(table.entryOf(e), entry);
    EXPECT_EQ(entry->marker, 5u);
    EXPECT_EQ(records.reads, 1);

    // Junctions need no overview data.
    OverviewElementEntry* j = table.entryOf(RoutingGraph::junctionId(12));
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->map, 158);
    EXPECT_EQ(j->junction, 1);
    // Or-ing the four words gives 0 only if each of them is 0.
    EXPECT_EQ(j->record[0] | j->record[1] | j->record[2] | j->marker, 0u);
    EXPECT_EQ(records.reads, 1);

    // No record, no entry; "no element" is never looked up.
    EXPECT_EQ(table.entryOf(RoutingGraph::makeElementId(3, 500)), nullptr);
    EXPECT_EQ(table.entryOf(RoutingGraph::makeElementId(4, 1)), nullptr);
    EXPECT_EQ(table.entryOf(kNone), nullptr);
    // One read for the first element and one for each of the two failures. The junction and kNone
    // cause none.
    EXPECT_EQ(records.reads, 3);
    // Only the first element and the junction have entries, as a failed lookup leaves nothing
    // behind.
    EXPECT_EQ(table.count(), 2u);
}

// The table's entry holds the label number, so reaching a label needs no index. reachedLabel()
// gives it whether queued or settled, queuedLabel() only while it is in the queue.
TEST(OverviewSearch, LabelsOfTheElementTable) {
    OverviewRecordsFake records;
    OverviewElementTable table(records);
    OverviewSearch search(table);
    ASSERT_TRUE(search.ok());
    const std::uint32_t a = RoutingGraph::makeElementId(3, 1), b = RoutingGraph::makeElementId(3, 2);

    EXPECT_EQ(search.reachedLabel(0, a), 0u);
    const std::uint32_t la = search.enterLabel(0, 500, a);
    const std::uint32_t lb = search.enterLabel(0, 300, b);
    ASSERT_EQ(la, 1u);
    ASSERT_EQ(lb, 2u);
    EXPECT_EQ(search.entryOf(a)->label(), la);
    EXPECT_EQ(search.side(0).record(la)[OverviewSearch::kElement], a);
    EXPECT_EQ(search.reachedLabel(0, a), la);
    EXPECT_EQ(search.queuedLabel(0, a), la);

    EXPECT_EQ(search.lowerLabelCost(0, 600, a), 0u);
    // An equal cost is refused here, whereas lowerCost of the bidirectional search accepts it.
    EXPECT_EQ(search.lowerLabelCost(0, 500, a), 0u);
    EXPECT_EQ(search.lowerLabelCost(0, 200, a), la);
    EXPECT_EQ(search.side(0).topKey(), 200u);

    // The last entry, read out without reordering.
    std::uint32_t cost = 0, element = 0;
    // With the first label lowered to 200 and so on top, the heap's last entry is the other one,
    // at 300.
    const std::uint32_t last = search.takeLast(0, cost, element);
    EXPECT_EQ(last, lb);
    EXPECT_EQ(cost, 300u);
    EXPECT_EQ(element, b);
    EXPECT_EQ(search.side(0).record(last)[4], 0u);
    EXPECT_EQ(search.queuedLabel(0, element), 0u);
    EXPECT_EQ(search.reachedLabel(0, element), last);

    // Entering it again queues the same label with the new cost.
    EXPECT_EQ(search.enterLabel(0, 50, element), last);
    EXPECT_EQ(search.queuedLabel(0, element), last);
    EXPECT_EQ(search.side(0).topKey(), 50u);
    // The placeholder and two labels: queueing an element again reuses its record.
    EXPECT_EQ(search.side(0).count(), 3u);

    // The third element has no overview data. It is passed over, and the elements with data still
    // get their marker.
    search.markTargets({a, b, RoutingGraph::makeElementId(3, 900)}, 77);
    EXPECT_EQ(search.entryOf(a)->marker, 77u);
    EXPECT_EQ(search.entryOf(b)->marker, 77u);

    // Elements without overview data get no label.
    EXPECT_EQ(search.enterLabel(0, 5, RoutingGraph::makeElementId(3, 900)), 0u);
}

// Labels 1 to 6 start at costs 100 to 600. The steps check that a queued label never moves down,
// and that a settled one returns to the queue only for a cost strictly below its own.
TEST(OverviewSearch, QueuedLabelsOnlyMoveUpAndSettledOnesComeBack) {
    OverviewRecordsFake records;
    OverviewElementTable table(records);
    OverviewSearch search(table);
    std::vector<std::uint32_t> elements;
    for (std::uint32_t i = 0; i < 6; ++i) elements.push_back(RoutingGraph::makeElementId(3, 10 + i));
    for (std::uint32_t i = 0; i < 6; ++i) ASSERT_EQ(search.enterLabel(0, 100 * (i + 1), elements[i]), i + 1);
    OverviewLabelQueue& q = search.side(0);

    // Entering a queued label again with a higher cost leaves it where it is;
    // a lower one moves it up.
    EXPECT_EQ(search.enterLabel(0, 900, elements[1]), 2u);
    EXPECT_EQ(q.record(2)[OverviewSearch::kCost], 200u);
    EXPECT_EQ(q.entryCount(), 7u);
    EXPECT_EQ(search.enterLabel(0, 50, elements[4]), 5u);
    EXPECT_EQ(q.topKey(), 50u);
    EXPECT_EQ(q.entryCount(), 7u);

    // A settled label lowered goes back into the queue; one not lowered
    // stays settled.
    ASSERT_EQ(q.pop(), 5u);
    ASSERT_EQ(q.pop(), 1u);
    // An equal cost is not a lower one, so the label stays settled. Label 5, settled at 50 and
    // offered 40, goes back.
    EXPECT_EQ(search.lowerLabelCost(0, 100, elements[0]), 0u);
    EXPECT_EQ(search.queuedLabel(0, elements[0]), 0u);
    EXPECT_EQ(search.lowerLabelCost(0, 40, elements[4]), 5u);
    EXPECT_EQ(search.queuedLabel(0, elements[4]), 5u);
    EXPECT_EQ(q.record(5)[OverviewSearch::kCost], 40u);

    // Every label comes out once, cheapest first, and the placeholder stays.
    std::vector<std::uint32_t> order;
    while (!q.isEmpty()) order.push_back(q.pop());
    // Costs 40, 200, 300, 400 and 600. Label 1 is absent because it was settled and never came
    // back.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{5, 2, 3, 4, 6}));
    // Entry 0 keeps key 0, and no unsigned key is below it.
    EXPECT_EQ(q.heap().entry(0).key, 0u);
    EXPECT_EQ(q.entryCount(), 1u);
}

}  // namespace
}  // namespace routing::multimap

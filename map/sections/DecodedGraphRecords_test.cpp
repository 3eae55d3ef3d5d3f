// The decoded store of nodes and plain edges: records come back field for
// field, the budget and the tail table bound what is kept, and a release
// forgets what it frees.
#include "map/sections/DecodedGraphRecords.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace map {
namespace {

// A record whose every field tells its seed apart.
EdgeRecord edgeRecord(std::uint32_t seed) {
    EdgeRecord e;
    e.edgeId = 999;  // the store gives the id it was asked for
    e.nodeA = seed + 1;
    e.nodeWord = seed + 2;
    e.partOffsets = seed + 3;
    e.accessMask = seed + 4;
    e.classWords = {seed + 5, seed + 6, seed + 7, seed + 8};
    e.slots = {static_cast<std::uint8_t>(seed + 9), static_cast<std::uint8_t>(seed + 10)};
    e.unused = static_cast<std::uint16_t>(seed + 11);
    e.matrixRow = seed + 12;
    e.rowValues = {seed + 13, seed + 14, seed + 15, seed + 16};
    e.nodeB = seed + 17;
    e.firstPart = seed + 18;
    e.lastPart = seed + 19;
    e.cost = -static_cast<std::int32_t>(seed) - 20;
    e.reverseCost = static_cast<std::int32_t>(seed) + 21;
    e.flags = seed + 22;
    e.detailPosition = seed + 23;
    return e;
}

void expectSameEdge(const EdgeRecord& a, const EdgeRecord& b) {
    EXPECT_EQ(a.nodeA, b.nodeA);
    EXPECT_EQ(a.nodeWord, b.nodeWord);
    EXPECT_EQ(a.partOffsets, b.partOffsets);
    EXPECT_EQ(a.accessMask, b.accessMask);
    EXPECT_EQ(a.classWords, b.classWords);
    EXPECT_EQ(a.slots, b.slots);
    EXPECT_EQ(a.unused, b.unused);
    EXPECT_EQ(a.matrixRow, b.matrixRow);
    EXPECT_EQ(a.rowValues, b.rowValues);
    EXPECT_EQ(a.nodeB, b.nodeB);
    EXPECT_EQ(a.firstPart, b.firstPart);
    EXPECT_EQ(a.lastPart, b.lastPart);
    EXPECT_EQ(a.cost, b.cost);
    EXPECT_EQ(a.reverseCost, b.reverseCost);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.detailPosition, b.detailPosition);
}

TEST(DecodedGraphRecordsTest, RecordsComeBackFieldForFieldByTheirIds) {
    DecodedGraphRecords store(DecodedGraphRecords::budgetOf(1));
    EXPECT_EQ(DecodedGraphRecords::budgetOf(0), 0u);
    // Ids on the first page, far out, and two edges that share a tail.
    for (const std::uint32_t id : {0u, 1u, 1023u, 1024u, 700000u}) {
        SCOPED_TRACE(id);
        EdgeRecord got;
        EXPECT_FALSE(store.edge(id, got));
        EXPECT_FALSE(store.hasEdge(id));
        ASSERT_TRUE(store.keepEdge(id, edgeRecord(id % 3)));
        ASSERT_TRUE(store.edge(id, got));
        EXPECT_TRUE(store.hasEdge(id));
        EXPECT_EQ(got.edgeId, id);
        expectSameEdge(got, edgeRecord(id % 3));

        NodeRecord node;
        node.firstOutgoing = id + 1;
        node.firstIncoming = id + 2;
        node.dictionaryValue = id + 3;
        node.id = id;
        node.outgoingEnd = id + 4;
        node.incomingEnd = id + 5;
        node.countWord = id + 6;
        node.classMaskA = id + 7;
        node.classMaskB = id + 8;
        node.laneField = id + 9;
        NodeRecord back;
        EXPECT_FALSE(store.node(id, back));
        ASSERT_TRUE(store.keepNode(id, node));
        ASSERT_TRUE(store.node(id, back));
        EXPECT_EQ(back.firstOutgoing, node.firstOutgoing);
        EXPECT_EQ(back.incomingEnd, node.incomingEnd);
        EXPECT_EQ(back.countWord, node.countWord);
        EXPECT_EQ(back.laneField, node.laneField);
        EXPECT_EQ(back.id, id);
    }
    // Neighbours of a kept id on the same page are not kept.
    EdgeRecord got;
    EXPECT_FALSE(store.edge(2, got));
    NodeRecord node;
    EXPECT_FALSE(store.node(2, node));
    EXPECT_EQ(store.edgeCount(), 5u);
    EXPECT_EQ(store.nodeCount(), 5u);
    // Keeping again replaces the record without counting it twice.
    ASSERT_TRUE(store.keepEdge(1, edgeRecord(7)));
    ASSERT_TRUE(store.edge(1, got));
    expectSameEdge(got, edgeRecord(7));
    EXPECT_EQ(store.edgeCount(), 5u);
}

TEST(DecodedGraphRecordsTest, TheBudgetAndTheTailTableBoundWhatIsKept) {
    // Room for one page of edges and a few tails, and no node page.
    DecodedGraphRecords store(33 * 1024 + 1024);
    EXPECT_TRUE(store.keepEdge(5, edgeRecord(1)));
    EXPECT_TRUE(store.keepEdge(6, edgeRecord(1)));
    EXPECT_TRUE(store.keepEdge(7, edgeRecord(2)));
    EXPECT_FALSE(store.keepEdge(5000, edgeRecord(1))) << "a second page is past the budget";
    NodeRecord node;
    EXPECT_FALSE(store.keepNode(0, node));
    EXPECT_LE(store.memoryUsage(), store.budget());
    // Details beyond 32 bits are not kept.
    EdgeRecord far = edgeRecord(1);
    far.detailPosition = 0x100000000ull;
    EXPECT_FALSE(store.keepEdge(8, far));
    EXPECT_FALSE(store.hasEdge(8));
    // Tails fill what is left of the budget, then no new tail is taken while
    // known ones still are.
    std::uint32_t seed = 3;
    while (store.keepEdge(9, edgeRecord(seed))) ++seed;
    EXPECT_GT(seed, 4u);
    EXPECT_LE(store.memoryUsage(), store.budget());
    EXPECT_TRUE(store.keepEdge(10, edgeRecord(2)));

    // Without a budget nothing is held.
    store.setBudget(0);
    EXPECT_EQ(store.memoryUsage(), 0u);
    EdgeRecord got;
    EXPECT_FALSE(store.edge(5, got));
    EXPECT_FALSE(store.keepEdge(5, edgeRecord(1)));
}

TEST(DecodedGraphRecordsTest, AReleaseForgetsWhatItFrees) {
    DecodedGraphRecords store(DecodedGraphRecords::budgetOf(1));
    NodeRecord node;
    for (std::uint32_t id = 0; id < 3000; ++id) {
        ASSERT_TRUE(store.keepEdge(id, edgeRecord(id % 5)));
        ASSERT_TRUE(store.keepNode(id, node));
    }
    const std::size_t before = store.memoryUsage();
    const std::size_t nodes = store.releaseNodes();
    EXPECT_GT(nodes, 0u);
    EXPECT_EQ(store.memoryUsage(), before - nodes);
    EXPECT_FALSE(store.node(0, node));
    EdgeRecord got;
    EXPECT_TRUE(store.edge(2999, got));
    EXPECT_EQ(store.releaseEdges(), before - nodes);
    EXPECT_EQ(store.memoryUsage(), 0u);
    EXPECT_FALSE(store.edge(2999, got));
    EXPECT_EQ(store.edgeCount(), 0u);
    EXPECT_EQ(store.nodeCount(), 0u);
    // It fills again after a release.
    EXPECT_TRUE(store.keepEdge(3, edgeRecord(4)));
    ASSERT_TRUE(store.edge(3, got));
    expectSameEdge(got, edgeRecord(4));
}

}  // namespace
}  // namespace map

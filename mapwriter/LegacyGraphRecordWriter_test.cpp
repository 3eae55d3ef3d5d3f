#include "mapwriter/LegacyGraphRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "mapwriter/WrittenBits.h"

namespace map::writer {
namespace {

using testing::bits;

TEST(LegacyGraphRecordWriter, IndexCodedValuesTakeTheFirstWidthThatHoldsThem) {
    struct Case {
        std::uint32_t mask, value;
        std::uint64_t index;
        int indexBits, width;
    };
    // Clear bits 4, 8 and 26: widths 4, 8 and 26 behind a 2-bit index; a
    // single clear bit needs no index.
    const std::uint32_t three = ~((1u << 4) | (1u << 8) | (1u << 26));
    const Case cases[] = {
        {three, 0, 0, 2, 4},      {three, 15, 0, 2, 4},        {three, 16, 1, 2, 8},
        {three, 255, 1, 2, 8},    {three, 1u << 20, 2, 2, 26}, {~(1u << 5), 31, 0, 0, 5},
        {~(1u << 0), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        BitSink s;
        putIndexCoded(s, c.mask, c.value);
        ASSERT_EQ(s.bitCount(), static_cast<std::size_t>(c.indexBits + c.width));
        EXPECT_EQ(bits(s.bytes(), 0, c.indexBits), c.index);
        EXPECT_EQ(bits(s.bytes(), c.indexBits, c.width), c.value);
    }
    BitSink s;
    EXPECT_THROW(putIndexCoded(s, three, 1u << 26), std::invalid_argument);
    EXPECT_THROW(putIndexCoded(s, 0xFFFFFFFFu, 0), std::invalid_argument);
}

// Three nodes, a simple edge 0 -> 1, a composite edge over the two edges
// of node 1 (1 -> 0 and 1 -> 2).
LegacyRoadNetwork smallNetwork() {
    LegacyRoadNetwork n;
    n.nodes = {{10, 20, 1, 3}, {13, 25, 4, 1}, {17, 21, 2, 0}};
    n.classes.resize(3);
    LegacyEdge a;
    a.from = 0;
    a.nodeA = 0;
    a.nodeB = 1;
    a.length = 9;
    a.classIndex = 2;
    a.backward = false;
    LegacyEdge c;
    c.from = 0;
    c.composite = true;
    c.middleNode = 1;
    c.nodeB = 2;
    c.secondPartOffset = 1;
    LegacyEdge b = a;
    b.from = 1;
    b.nodeA = 1;
    b.nodeB = 0;
    LegacyEdge d = b;
    d.nodeB = 2;
    n.edges = {a, c, b, d};
    return n;
}

TEST(LegacyGraphRecordWriter, NodeRecordsAndEdgeIndexEntriesFollowTheLayout) {
    const WrittenLegacyGraph w = writeLegacyRoadGraph(smallNetwork());
    const std::vector<std::uint8_t>& file = w.graph.bytes;
    EXPECT_EQ(w.firstOutgoing, (std::vector<std::uint32_t>{0, 2, 4}));
    EXPECT_EQ(w.adjacency, (std::vector<std::uint32_t>{2, 0, 3}));
    EXPECT_EQ(w.firstIncoming, (std::vector<std::uint32_t>{0, 1, 2}));

    // Node 1: first outgoing and first incoming (3 bits each, 4 edges), the
    // dictionary code (3 bits for the 4 default tables), then x, y and z
    // above the minimum (3, 3 and 2 bits).
    const std::size_t node = w.graph.positions.at("nodes") * 8 + 1 * (3 + 3 + 3 + 3 + 3 + 2);
    const std::uint64_t expected[] = {2, 1, 1, 3, 5, 3};
    const int widths[] = {3, 3, 3, 3, 3, 2};
    std::size_t at = node;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bits(file, at, widths[i]), expected[i]);
        at += static_cast<std::size_t>(widths[i]);
    }

    // Edge index entries: the composite bit, the class (2 bits), the byte
    // (restriction value width) and the bit of the record (3 bits).
    const std::size_t index = w.graph.positions.at("edgeindex") * 8;
    const int byteBits = std::max(1, bitWidth(w.recordPositions.back() / 8));
    const int entry = 1 + 2 + byteBits + 3;
    for (std::size_t e = 0; e < 4; ++e) {
        SCOPED_TRACE(e);
        const std::size_t i = index + e * static_cast<std::size_t>(entry);
        EXPECT_EQ(bits(file, i, 1), e == 1 ? 1u : 0u);
        EXPECT_EQ(bits(file, i + 1, 2), e == 1 ? 0u : 2u);
        EXPECT_EQ(bits(file, i + 3, byteBits) * 8 + bits(file, i + 3 + byteBits, 3), w.recordPositions[e]);
        // Every record opens with its passability and direction bits.
        const std::size_t record = w.graph.positions.at("edges") * 8 + w.recordPositions[e];
        EXPECT_EQ(bits(file, record, 3), e == 1 ? 3u : 1u);
    }
}

TEST(LegacyGraphRecordWriter, RefusesWhatTheLayoutCannotHold) {
    struct Case {
        const char* what;
        void (*change)(LegacyRoadNetwork&);
    };
    const Case cases[] = {
        {"version 27", [](LegacyRoadNetwork& n) { n.version = 27; }},
        {"edges out of node order", [](LegacyRoadNetwork& n) { n.edges[3].from = 0; }},
        {"a node id wider than the node ids", [](LegacyRoadNetwork& n) { n.edges[0].nodeB = 4; }},
        {"a length the mask cannot code", [](LegacyRoadNetwork& n) { n.edges[0].length = 1u << 27; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LegacyRoadNetwork n = smallNetwork();
        c.change(n);
        EXPECT_THROW(writeLegacyRoadGraph(n), std::invalid_argument);
    }
}

}  // namespace
}  // namespace map::writer

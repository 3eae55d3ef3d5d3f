/*
 * Writes small road graphs in the legacy layout, opens them as a map section and checks that the
 * records read back match what was put in. The tests share one network of five nodes and eight
 * edges, change a few of its fields, and pass it through the writer before anything is read. The
 * writer also reports where each edge's details lie, and the tests use those positions both as
 * expected values and as places to read from. Later tests write contradictory graphs and flip bits
 * in the written bytes: there a read may end in a format error, and in the random test also in an
 * I/O error, but in no other exception.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/MapStrings.h"
#include "map/sections/GraphRecordReader.h"
#include "map/sections/MapGraphSection.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/GraphFuzzInput.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/LegacyEdges.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/LegacyGraphRecordWriter.h"
#include "mapwriter/StringSectionWriter.h"

namespace map {
namespace {

namespace w = writer;
using Map = testing::GraphSectionMap<>;

// Five nodes and eight edges.  Edge 1 is a composite edge over edges 2 and
// 3 (the outgoing edges 0 and 1 of its middle node 1): 0 - 1 - 2, without
// details.  Edge 7 is one over edges 6 and 5 (offsets 1 and 0 at node 3):
// 2 - 3 - 4, with a shape and a class value of its own.
//
// Classes: 0 has class values A = 2, D = 1 (speed index 10: 25 km/h),
// 1 has A = 3 (60 km/h), 2 has A = 0 (5 km/h).
w::LegacyRoadNetwork network(std::uint32_t version = 26) {
    // The index of a node in nodes and of an edge in edges is its id, and the tests rely on both.
    // The edges stand in the order of the node they are listed at (0, 0, 1, 1, 2, 3, 3, 3), so the
    // outgoing edges of a node are one range of ids. Inserting an edge shifts the ids used in the
    // details, the part offsets and the expected values.
    w::LegacyRoadNetwork n;
    n.version = version;
    n.borderNodeCount = 2;
    // The numbers are x, y, height and dictionary value: node 3 reads back as the point (300, 200,
    // 7), before scaling, with dictionary value 3.
    n.nodes = {{-100, 0, 0, 1}, {100, 40, 5, 2}, {250, 10, 20, 0}, {300, 200, 7, 3}, {50, 300, 0, 0}};
    w::RoadClassRecord a;
    a.classValueA = 2;
    a.classValueD = 1;
    a.category = 22;
    a.restrictions = 0x05;
    w::RoadClassRecord b;
    b.classValueA = 3;
    b.flag30 = true;
    w::RoadClassRecord c;
    c.category = 4;
    c.flag7 = true;
    n.classes = {a, b, c};

    w::LegacyEdge e0 = testing::simpleLegacyEdge(0, 1, 120, 0);
    e0.backward = false;
    e0.slotA = 1;
    e0.slotB = 2;
    e0.conditional = true;
    // A step of (0, 0) still counts as a shape point: this edge has two points, the second equal
    // to the first.
    e0.details.shape = {{3, -2}, {0, 0}};
    e0.details.nameA = 0;
    e0.details.attribute = 7;
    e0.details.junctionAlong = 3;
    e0.details.junctionAgainst = 9;
    e0.details.restrictionKind = 5;
    // The list starts with the edge's own id, as it does for edge 2 but not for edge 3, whose list
    // names edge 0. In the edge info, bit 0 of the packed word is set for edges 0 and 2 and clear
    // for edge 3.
    e0.details.edges = {0, 2};
    e0.details.packedBit = true;
    e0.details.flagField = 0x2A;

    w::LegacyEdge e1 = testing::compositeLegacyEdge(0, 1, 2, 420);
    e1.cost = 999;
    e1.classIndex = 2;
    // Part offsets count from the first outgoing edge of the middle node. Node 1's edges begin at
    // id 2, so offsets 0 and 1 mean edges 2 and 3, and the composite's length is their sum, 120 +
    // 300 = 420.
    e1.firstPartOffset = 0;
    e1.secondPartOffset = 1;
    e1.slotA = 5;
    e1.slotB = 6;

    w::LegacyEdge e2 = testing::simpleLegacyEdge(1, 0, 120, 0);
    e2.reversed = true;
    e2.details.nameB = 0;
    e2.details.attribute = 2;
    e2.details.junctionAlong = 4;
    e2.details.junctionAgainst = 17;
    e2.details.restrictionKind = 1;
    e2.details.edges = {2};
    e2.details.flagField = 5;

    w::LegacyEdge e3 = testing::simpleLegacyEdge(1, 2, 300, 1);
    e3.details.edges = {0};
    // A length of 70000 does not fit in 16 bits; cut to that size it would read back as 4464.
    w::LegacyEdge e4 = testing::simpleLegacyEdge(2, 3, 70000, 2);
    w::LegacyEdge e5 = testing::simpleLegacyEdge(3, 4, 450, 1);
    w::LegacyEdge e6 = testing::simpleLegacyEdge(3, 2, 70000, 2);

    // This edge is listed at its middle node 3 although it runs from 2 to 4. Its first part, edge
    // 6, is stored as 3 to 2 and so is travelled backwards. Node 3's edges begin at id 5, which
    // makes offsets 1 and 0 edges 6 and 5, with a total length of 70000 + 450.
    w::LegacyEdge e7 = testing::compositeLegacyEdge(3, 3, 4, 70450);
    // The cost differs from the length, so a reader that mixed up the two would be noticed.
    e7.cost = 5000;
    e7.classIndex = 1;
    e7.firstPartOffset = 1;
    e7.secondPartOffset = 0;
    e7.compositeDetails = w::LegacyCompositeDetails{{{2, 2}}, 33};
    n.edges = {e0, e1, e2, e3, e4, e5, e6, e7};
    return n;
}

// Keeps the writer's result next to the opened map, because the tests need its detail positions.
// The order of the two members matters: they are initialised as declared, and map is built from
// written.graph.
struct LegacyMap {
    explicit LegacyMap(const w::LegacyRoadNetwork& n, MapStrings* texts = nullptr)
        : written(w::writeLegacyRoadGraph(n)), map(written.graph, texts) {}
    MapGraphSection& section() const { return map.section(); }
    // Returns a copy, so the result outlives the local record that readEdge fills. A format error
    // passes through to the caller.
    EdgeRecord edge(std::uint32_t id) const {
        EdgeRecord r;
        return section().readEdge(id, r);
    }

    w::WrittenLegacyGraph written;
    Map map;
};

// Swallows MapFormatException only; an exception of another type leaves this function and fails
// the whole test. A missing exception is recorded with ADD_FAILURE, which does not return, so a
// loop over cases goes on with the next one.
void expectFormatError(const std::function<void()>& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const MapFormatException&) {
    }
}

// The incoming ranges cover the six simple edges, grouped by end node: edges 3 and 6 end at node
// 2, which gives it the range 2 to 4. Node 4 has no outgoing edges and gets the empty range 8 to
// 8, where 8 is the edge count.
TEST(LegacyGraphRecordReader, NodesTakeTheirRangesFromTheNextRecordAndTheLastFromTheCounts) {
    LegacyMap m(network());
    struct Case {
        std::uint32_t node, firstOut, outEnd, firstIn, inEnd, dictionary;
        bool border;
    };
    // Two composite edges are in no node's incoming list: the last one ends
    // two short of the edge count.
    const Case cases[] = {
        {0, 0, 2, 0, 1, 1, true},  {1, 2, 4, 1, 2, 2, true},  {2, 4, 5, 2, 4, 0, false},
        {3, 5, 8, 4, 5, 3, false}, {4, 8, 8, 5, 6, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        NodeRecord r;
        // A leftover value in a reused record: readNode has to overwrite it with 0, not leave it
        // as it was.
        r.classMaskA = 77;
        m.section().readNode(c.node, r);
        EXPECT_EQ(r.id, c.node);
        EXPECT_EQ(r.firstOutgoing, c.firstOut);
        EXPECT_EQ(r.outgoingEnd, c.outEnd);
        EXPECT_EQ(r.firstIncoming, c.firstIn);
        EXPECT_EQ(r.incomingEnd, c.inEnd);
        EXPECT_EQ(r.dictionaryValue, c.dictionary);
        EXPECT_EQ(r.outgoingCount(), c.outEnd - c.firstOut);
        EXPECT_EQ(r.isBorder(), c.border);
        EXPECT_EQ(r.classMaskA, 0u);
    }
    NodeRecord r;
    // Node ids run from 0 to 4, so 5, the node count, is the first one refused.
    expectFormatError([&] { m.section().readNode(5, r); });
}

TEST(LegacyGraphRecordReader, NodePointsAreTheStoredOffsetsScaledByTheCoordinateBits) {
    struct Case {
        std::uint32_t coordinateBits;
        os::Point3 node0, node3;
    };
    // 24 bits: units of 2^7; 31 bits: unscaled; a header claiming more than
    // 31 bits gives 0 for x and y.  Heights are never scaled.
    const Case cases[] = {
        {24, {-100 * 128, 0, 0}, {300 * 128, 200 * 128, 7}},
        {31, {-100, 0, 0}, {300, 200, 7}},
        {40, {0, 0, 0}, {0, 0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coordinateBits);
        w::LegacyRoadNetwork n = network();
        // Only the scale changes between the cases, not the offsets in the network: node 0's x of
        // -100 reads as -12800 with 24 bits and as -100 with 31.
        n.coordinateBits = c.coordinateBits;
        LegacyMap m(n);
        os::Point3 p;
        EXPECT_EQ(m.section().nodePoint(0, p), c.node0);
        EXPECT_EQ(m.section().nodePoint(3, p), c.node3);
    }
}

TEST(LegacyGraphRecordReader, SimpleEdgesCarryTheClassDataOfTheirIndexEntry) {
    LegacyMap m(network());
    const RoadGraphData& data = m.map.data();
    const EdgeRecord e0 = m.edge(0);
    EXPECT_EQ(e0.edgeId, 0u);
    EXPECT_EQ(e0.nodeA, 0u);
    EXPECT_EQ(e0.nodeB, 1u);
    // The length takes the low bits of the flags word, beneath the flag bits. Edge 0 was written
    // with backward false, so kBackward has to be absent here.
    EXPECT_EQ(e0.flags, EdgeRecord::kForward | EdgeRecord::kConditional | 120u);
    EXPECT_EQ(e0.cost, 120);
    EXPECT_EQ(e0.accessMask, data.accessMasks()[0]);
    EXPECT_EQ(e0.classWords, data.classDescriptors()[0].words);
    EXPECT_EQ(e0.slots[0], 1);
    EXPECT_EQ(e0.slots[1], 2);
    // The low part is 5, the node count and so no node's id, because a simple edge has no middle
    // node. From bit 26 up stands the number of coordinate bits for the edge's shape, here the
    // graph's 24.
    EXPECT_EQ(e0.nodeWord, 5u | 24u << 26);
    EXPECT_EQ(e0.partOffsets, 0u);
    EXPECT_EQ(e0.detailPosition, m.written.detailPositions[0]);

    const EdgeRecord e2 = m.edge(2);
    EXPECT_EQ(e2.flags, EdgeRecord::kForward | EdgeRecord::kBackward | EdgeRecord::kReversed | 120u);
    const EdgeRecord e4 = m.edge(4);
    EXPECT_EQ(e4.length(), 70000u);
    EXPECT_EQ(e4.classWords, data.classDescriptors()[2].words);
    EXPECT_EQ(e4.detailPosition, m.written.detailPositions[4]);
}

TEST(LegacyGraphRecordReader, CompositeEdgesNameTheirMiddleNodeAndPartOffsets) {
    LegacyMap m(network());
    const RoadGraphData& data = m.map.data();
    const EdgeRecord e1 = m.edge(1);
    EXPECT_TRUE(e1.isOlderComposite());
    EXPECT_FALSE(e1.isNewerComposite());
    EXPECT_EQ(e1.flags, EdgeRecord::kForward | EdgeRecord::kBackward | EdgeRecord::kOlderComposite | 420u);
    EXPECT_EQ(e1.cost, 999);
    EXPECT_EQ(e1.nodeA, 5u);  // the node count: no start node stored
    EXPECT_EQ(e1.nodeB, 2u);
    // The first part's offset takes the low 16 bits and the second part's the bits above: 0 and 1
    // give 65536.
    EXPECT_EQ(e1.partOffsets, 0u | 1u << 16);
    // The composite's access mask is its class's first word, as stored.
    EXPECT_EQ(e1.accessMask, data.classDescriptors()[2].words[0]);
    EXPECT_EQ(e1.classWords, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(e1.slots[0], 5);
    EXPECT_EQ(e1.slots[1], 6);
    // Edge 1 was written without details of its own, which shows as position 0. Edge 7 has some,
    // so its position must not be 0.
    EXPECT_EQ(e1.detailPosition, 0u);
    // 420 m are 22506 map units: bitlen(5626) = 13 and 34 - 13 = 21 bits;
    // 70450 m are 3775159 units: bitlen(943789) = 20, so 14 bits.
    EXPECT_EQ(e1.nodeWord, 1u | 21u << 26);
    const EdgeRecord e7 = m.edge(7);
    // With 14 coordinate bits the shape of edge 7 is stored in steps of 2^(31 - 14) = 2^17 units,
    // the step size that the shape test uses for this edge.
    EXPECT_EQ(e7.nodeWord, 3u | 14u << 26);
    EXPECT_EQ(e7.cost, 5000);
    EXPECT_EQ(e7.detailPosition, m.written.detailPositions[7]);
    EXPECT_NE(e7.detailPosition, 0u);
}

// A composite record holds no start node, so it is looked up through the first part. For edge 1
// that is edge 2, which ends at node 0; for edge 7 it is edge 6, which ends at node 2. A simple
// edge answers from its own nodeA.
TEST(LegacyGraphRecordReader, StartNodeOfACompositeEdgeIsTheEndOfItsFirstPart) {
    LegacyMap m(network());
    EXPECT_EQ(m.section().edgeStartNode(m.edge(0)), 0u);
    EXPECT_EQ(m.section().edgeStartNode(m.edge(1)), 0u);
    EXPECT_EQ(m.section().edgeStartNode(m.edge(7)), 2u);
}

TEST(LegacyGraphRecordReader, StartsAtItsEndNodeFlagIsStoredOrComputed) {
    struct Case {
        bool stored;
        bool storedValue;
        std::uint32_t endNode;
        bool expected;
    };
    // Edge 7 starts at node 2.
    const Case cases[] = {
        {false, false, 4, false},
        {false, false, 2, true},
        {true, true, 4, true},
        {true, false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stored << c.storedValue << c.endNode);
        w::LegacyRoadNetwork n = network();
        n.storedFlag74 = c.stored;
        n.edges[7].startsAtB = c.storedValue;
        n.edges[7].nodeB = c.endNode;
        LegacyMap m(n);
        // Bit 30 says that the edge starts at its own end node. Without a stored flag it comes
        // from comparing nodes: edge 7 starts at 2, so end node 2 sets it and 4 does not. A stored
        // flag wins even where it contradicts the nodes, as in the last two cases.
        EXPECT_EQ((m.edge(7).flags >> 30) & 1, c.expected ? 1u : 0u);
        EXPECT_EQ(m.edge(7).nodeB, c.endNode);
    }
}

TEST(LegacyGraphRecordReader, SplitCompositeEdgeGivesItsTwoPartsExchangedForDirectionZero) {
    LegacyMap m(network());
    struct Case {
        EdgeReference edge;
        bool composite;
        EdgeReference first, second;
    };
    const Case cases[] = {
        {{1, 1}, true, {0, 2}, {1, 3}},  {{0, 1}, true, {0, 3}, {1, 2}},  {{1, 7}, true, {0, 6}, {1, 5}},
        {{1, 0}, false, {9, 9}, {9, 9}}, {{0, 4}, false, {9, 9}, {9, 9}},
    };
    // A reference is a direction and an edge id. Edge 1 in direction 1 runs 0 - 1 - 2: edge 2
    // backwards, then edge 3 forwards. In direction 0 the route is 2 - 1 - 0, so the parts change
    // places and each direction is inverted: {0, 3}, then {1, 2}. For a simple edge the call
    // returns false and leaves both outputs alone, which the values of 9 make visible.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge.edge);
        EdgeReference first{9, 9};
        EdgeReference second{9, 9};
        EXPECT_EQ(m.section().splitCompositeEdge(c.edge, first, second), c.composite);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST(LegacyGraphRecordReader, VersionTwentyFiveHasNoConditionalBit) {
    // Both versions are written from the same network, in which edge 0 is marked conditional; in
    // version 25 the mark has nowhere to go and is lost.
    for (std::uint32_t version : {25u, 26u}) {
        SCOPED_TRACE(version);
        LegacyMap m(network(version));
        const EdgeRecord e0 = m.edge(0);
        EXPECT_EQ((e0.flags & EdgeRecord::kConditional) != 0, version == 26);
        // What follows the bit is read in its place.
        for (std::uint32_t id = 0; id < 8; ++id) {
            SCOPED_TRACE(id);
            const EdgeRecord e = m.edge(id);
            EXPECT_EQ(e.nodeB, network().edges[id].nodeB);
            EXPECT_EQ(e.length(), network().edges[id].length);
        }
        EXPECT_EQ(e0.slots, (std::array<std::uint8_t, 2>{1, 2}));
        EXPECT_EQ(m.edge(1).slots, (std::array<std::uint8_t, 2>{5, 6}));
    }
}

TEST(LegacyGraphRecordReader, SummariesAreTheClassDataOfTheEdgeIndex) {
    LegacyMap m(network());
    // The vector starts with one element to show that readEdgeRange appends and returns the new
    // size, 1 + 8 = 9. The summary of edge id is therefore found at index id + 1.
    std::vector<EdgeSummary> out(1);
    EXPECT_EQ(m.section().readEdgeRange(0, 8, out), 9u);
    ASSERT_EQ(out.size(), 9u);
    for (std::uint32_t id = 0; id < 8; ++id) {
        SCOPED_TRACE(id);
        const EdgeRecord e = m.edge(id);
        EXPECT_EQ(out[id + 1].accessMask, e.accessMask);
        EXPECT_EQ(out[id + 1].classWords, e.classWords);
    }
    // The end of the range is exclusive, so 8 is the largest one accepted. An end of 9 is refused,
    // and so is a range whose start lies behind its end.
    expectFormatError([&] { m.section().readEdgeRange(3, 9, out); });
    expectFormatError([&] { m.section().readEdgeRange(4, 3, out); });
}

TEST(LegacyGraphRecordReader, ShapesStepFromTheReferenceInUnitsOfTheCoordinateBits) {
    LegacyMap m(network());
    std::vector<os::Point> points;
    // 24 coordinate bits: steps of 128, and the reference loses its low 7
    // bits; a delta of 0 repeats the point.
    EXPECT_EQ(m.section().recordReader().edgeShape(m.edge(0), points, os::Point{12345, -6789}), 2u);
    // Dropping the low 7 bits rounds towards minus infinity: 12345 becomes 96 x 128 = 12288, and
    // -6789 becomes -54 x 128 = -6912, not -6784. The step (3, -2) then leads to (12672, -7168),
    // and the step (0, 0) stays there.
    const std::vector<os::Point> expected = {{12288 + 3 * 128, -6912 - 2 * 128},
                                             {12288 + 3 * 128, -6912 - 2 * 128}};
    EXPECT_EQ(points, expected);

    // The three-dimensional form also appends, so the shape points land at indexes 1 and 2. The
    // shape has no heights, and they come back as 0.
    std::vector<os::Point3> points3 = {{1, 1, 1}};
    EXPECT_EQ(m.section().recordReader().edgeShape3D(m.edge(0), points3, os::Point{12345, -6789}), 2u);
    ASSERT_EQ(points3.size(), 3u);
    EXPECT_EQ(points3[2], (os::Point3{expected[1].x, expected[1].y, 0}));

    // The composite edge is drawn at 14 bits: units of 2^17.
    points.clear();
    // The reference x is cut to 5 x 2^17, which loses the 99, and the step of 2 units gives 7 x
    // 2^17.
    EXPECT_EQ(m.section().recordReader().edgeShape(m.edge(7), points, os::Point{(5 << 17) + 99, 0}), 1u);
    EXPECT_EQ(points, (std::vector<os::Point>{{7 << 17, 2 << 17}}));

    points.clear();
    EXPECT_EQ(m.section().recordReader().edgeShape(m.edge(3), points, os::Point{1, 1}), 0u);
    EXPECT_TRUE(points.empty());
}

TEST(LegacyGraphRecordReader, DetailsEndWhereTheNextOnesBegin) {
    LegacyMap m(network());
    const RoadGraphData& data = m.map.data();
    EdgeDetails d;
    // Leftover entries, which have to be gone after the read.
    d.further = {1, 2};
    const std::uint64_t end = m.section().readEdgeDetails(m.written.detailPositions[0], d, 0);
    // Edge 1 has no details, so those of edge 0 are followed directly by those of edge 2.
    EXPECT_EQ(end, m.written.detailPositions[2]);
    EXPECT_EQ(d.nameA, 0);
    EXPECT_EQ(d.nameB, -1);
    EXPECT_EQ(d.attribute, 7);
    // From the lowest bit up: the packed bit, the restriction kind from bit 1, the junction value
    // along the edge from bit 5 and the one against it from bit 10. For edge 0 this is 1 + 10 + 96
    // + 9216 = 9323.
    EXPECT_EQ(d.packed, 3u << 5 | 9u << 10 | 5u << 1 | 1u);
    EXPECT_EQ(d.edges, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(d.flags, 0x2Au);
    EXPECT_EQ(d.classWords, data.classDescriptors()[0].words);
    EXPECT_EQ(d.secondAttribute, 7);
    EXPECT_EQ(d.secondClassValue, d.classValue);
    EXPECT_TRUE(d.further.empty());

    // Part mask bit 4 stops behind the names when there is no name B.
    EdgeDetails stopped;
    // Stopping early must still clear the fields that are not reached: the 99 has to turn into 0,
    // not survive from an earlier use of the object.
    stopped.attribute = 99;
    m.section().readEdgeDetails(m.written.detailPositions[0], stopped, 0x10);
    EXPECT_EQ(stopped.nameA, 0);
    EXPECT_EQ(stopped.attribute, 0);
    EXPECT_TRUE(stopped.edges.empty());
    // Edge 2 has a name B and reads on.
    m.section().readEdgeDetails(m.written.detailPositions[2], stopped, 0x10);
    EXPECT_EQ(stopped.nameB, 0);
    EXPECT_EQ(stopped.attribute, 2);
    EXPECT_EQ(stopped.classWords, data.classDescriptors()[0].words);
}

// Five texts in the main language: text ids of 3 bits.
struct NameTexts {
    // Writes the five texts as one string section behind 16 filler bytes and opens it at that
    // offset, so a reader that took the section to begin at byte 0 would meet 0xAA bytes. A text's
    // id is its place in the group: 2 is Charlie and 4 is Echo.
    NameTexts() : code(testing::asciiTextCode()) {
        EXPECT_TRUE(testing::loadTextCode(code, decoding));
        w::StringSectionWriter writer(code, nullptr);
        w::StringLanguage main;
        main.id = 1033;
        main.sets = {
            w::BlockSetTexts{{w::TextGroup{{u"Alpha", u"Bravo", u"Charlie", u"Delta", u"Echo"}, 0}}}};
        // Other map data in front of the section.
        bytes.assign(kSection, 0xAA);
        const std::vector<std::uint8_t> section = writer.write(main, {}, 0).bytes;
        bytes.insert(bytes.end(), section.begin(), section.end());
        testing::BorrowedSource source(bytes.data(), bytes.size());
        strings->open(source, kSection, 0, 1033, &decoding, nullptr);
        strings->selectLanguage(1033);
    }

    static constexpr std::uint32_t kSection = 16;
    w::PrefixCode code;
    PrefixCodeTable decoding;
    std::vector<std::uint8_t> bytes;
    // Declared last and so destroyed first, before the decoding table and the bytes that it was
    // opened with.
    os::RefPtr<MapStrings> strings = os::RefPtr<MapStrings>::adopt(new MapStrings);
};

TEST(LegacyGraphRecordReader, NamesAreResolvedForPartMaskTwoAndByEdgeInfo) {
    NameTexts texts;
    // The network below is written with text ids of 3 bits to suit these texts. If the width were
    // different, the name checks would say nothing, so the test stops here.
    ASSERT_EQ(texts.strings->referenceWidth(), 4);
    w::LegacyRoadNetwork n = network();
    n.textIdWidth = 3;
    n.extraEdgeLists = true;
    n.edges[0].details.nameA = 2;
    n.edges[0].details.extra = {4, 1};
    n.edges[2].details.nameB = 4;
    LegacyMap m(n, texts.strings.get());

    EdgeDetails d;
    // Part mask 0 gives the name's id but neither its text nor the extra list. Mask 2 below, at
    // the same position, gives all three.
    m.section().readEdgeDetails(m.written.detailPositions[0], d, 0);
    EXPECT_EQ(d.nameA, 2);
    EXPECT_EQ(d.extra, (std::vector<std::uint32_t>{}));
    EXPECT_EQ(testing::ascii(d.nameAText), "");
    m.section().readEdgeDetails(m.written.detailPositions[0], d, 2);
    EXPECT_EQ(testing::ascii(d.nameAText), "Charlie");
    EXPECT_EQ(testing::ascii(d.nameBText), "");
    EXPECT_EQ(d.extra, (std::vector<std::uint32_t>{4, 1}));

    EdgeInfo info;
    // The edge info has no part mask and resolves the names by itself; an edge without a name A or
    // B gets an empty text for it.
    m.section().edgeInfo(m.edge(2), info);
    EXPECT_EQ(info.nameB, 4);
    EXPECT_EQ(testing::ascii(info.nameBText), "Echo");
    EXPECT_EQ(testing::ascii(info.nameAText), "");
    m.section().edgeInfo(m.edge(0), info);
    EXPECT_EQ(testing::ascii(info.nameAText), "Charlie");
}

TEST(LegacyGraphRecordReader, ExtraListsAreKeptOnlyForPartMasksOneAndTwo) {
    w::LegacyRoadNetwork n = network();
    n.extraEdgeLists = true;
    n.edges[0].details.extra = {0, 0, 0};
    LegacyMap m(n);
    struct Case {
        std::uint32_t edge, partMask;
        std::size_t kept;
        bool flag;
    };
    const Case cases[] = {
        {0, 1, 3, true}, {0, 2, 3, true}, {0, 0, 0, true}, {0, 4, 0, true}, {2, 1, 0, false}};
    // Masks 0 and 4 do not keep the list, yet bit 30 of the flags still reports that the edge has
    // one, and the end position is the same for every mask. The list is thus passed over, not
    // taken for the end of the details.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.edge << " " << c.partMask);
        EdgeDetails d;
        const std::uint64_t end =
            m.section().readEdgeDetails(m.written.detailPositions[c.edge], d, c.partMask);
        EXPECT_EQ(d.extra.size(), c.kept);
        EXPECT_EQ((d.flags >> 30) & 1, c.flag ? 1u : 0u);
        EXPECT_EQ(end, m.written.detailPositions[c.edge + (c.edge == 0 ? 2 : 1)]);
    }
}

TEST(LegacyGraphRecordReader, GraphsWithoutJunctionOrRestrictionTablesReadNeither) {
    w::LegacyRoadNetwork n = network();
    n.junctionTable = false;
    n.restrictionKindTable = false;
    LegacyMap m(n);
    EdgeDetails d;
    EXPECT_EQ(m.section().readEdgeDetails(m.written.detailPositions[0], d, 0), m.written.detailPositions[2]);
    // Without the two tables the junction values and the restriction kind are absent from the
    // packed word, which leaves only the packed bit: 1 in place of 9323. The edge list and flags
    // that follow must still be found at the right bits.
    EXPECT_EQ(d.packed, 1u);
    EXPECT_EQ(d.edges, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(d.flags, 0x2Au);
}

TEST(LegacyGraphRecordReader, EdgeInfoOfSimpleEdgesTurnsTheJunctionValuesByDirection) {
    LegacyMap m(network());
    struct Case {
        std::uint32_t edge;
        std::uint8_t attribute, classValue;
        std::uint16_t packed;
        std::int32_t nameA, nameB;
    };
    // Edge 0 is the first of its list; edge 2 is stored against the
    // direction of travel, so its two junction values change places.
    const Case cases[] = {
        {0, 7, 25, static_cast<std::uint16_t>(3u << 6 | 9u << 11 | 5u << 2 | 1u << 1 | 1u), 0, -1},
        {2, 2, 25, static_cast<std::uint16_t>(17u << 6 | 4u << 11 | 1u << 2 | 1u), -1, 0},
        {3, 0, 60, 0, -1, -1},
        {4, 0, 5, 0, -1, -1},
    };
    // The packed word here is the one from the details moved up by one bit, with bit 0 free for
    // the first-of-its-list mark: for edge 0, 2 x 9323 + 1 = 18647. Edge 2 stores 4 along and 17
    // against, but reports 17 in the lower field and 4 in the upper one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        EdgeInfo info;
        m.section().edgeInfo(m.edge(c.edge), info);
        EXPECT_EQ(info.attribute, c.attribute);
        EXPECT_EQ(info.classValue, c.classValue);
        EXPECT_EQ(info.packed, c.packed);
        EXPECT_EQ(info.nameA, c.nameA);
        EXPECT_EQ(info.nameB, c.nameB);
    }
}

TEST(LegacyGraphRecordReader, EdgeInfoOfCompositeEdgesTakesTheStoredOrThePartsClassValue) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> speeds;
        std::uint32_t edge;
        std::uint8_t classValue;
    };
    // Edge 1: 120 m at 25 km/h and 300 m at 60 km/h take 17.28 s + 18 s, so
    // 420 m / 35.28 s x 3.6 = 42.86 km/h.  With every speed 0 both parts
    // count as 1 km/h.
    const Case cases[] = {
        {"stored", {}, 7, 33},
        {"from the parts", {}, 1, 43},
        {"parts of speed 0", std::vector<std::int32_t>(32, 0), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w::LegacyRoadNetwork n = network();
        const std::vector<std::int32_t> speeds = c.speeds;
        n.adjust = [speeds](w::RoadGraphDescription& d) { d.profile0.speeds = speeds; };
        LegacyMap m(n);
        EdgeInfo info;
        // Leftovers from an earlier edge: a composite edge has no names or attribute, so they must
        // be reset to -1 and 0.
        info.nameA = 3;
        info.attribute = 8;
        m.section().edgeInfo(m.edge(c.edge), info);
        // The mean speed is rounded to the nearest whole number, so 42.86 gives 43. Speed 0 has to
        // be replaced before the travel times are worked out, or the length would be divided by
        // zero.
        EXPECT_EQ(info.classValue, c.classValue);
        EXPECT_EQ(info.nameA, -1);
        EXPECT_EQ(info.nameB, -1);
        EXPECT_EQ(info.attribute, 0);
    }
}

TEST(LegacyGraphRecordReader, ClassValuesFromPartsVisitAtMostAThousandCompositeEdges) {
    // Edge 0 is a simple edge of 100 m at 60 km/h; edges 1 to k are
    // composite edges at node 0 whose two parts are both the next edge, the
    // last one's both edge 0.  Edge 1's class value visits 2^k - 1
    // composite edges, nested only k deep.
    struct Case {
        std::uint32_t k;
        bool withinBudget;
    };
    // These values of k visit 511, 1023 and 2047 composite edges, so the limit lies above 1023 and
    // below 2047. Since the nesting is at most 11 deep, a limit on depth alone would not stop the
    // last case.
    const Case cases[] = {{9, true}, {10, true}, {11, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        w::LegacyRoadNetwork n = network();
        // With the flag stored, reading an edge does not look at its parts, so the only walk over
        // them is the one for the class value.
        n.storedFlag74 = true;
        n.nodes.resize(2);
        n.edges = {testing::simpleLegacyEdge(0, 1, 100, 1)};
        for (std::uint32_t i = 1; i <= c.k; ++i) {
            const std::uint32_t part = i < c.k ? i + 1 : 0;
            // Node 0 is also the middle node and its edges begin at id 0, so a part offset equals
            // an edge id here. Each composite is twice as long as its part: edge k measures 200 m,
            // the one before it 400 m. Every part runs at 60 km/h, so the result is 60 at every
            // level.
            n.edges.push_back(testing::compositeLegacyEdge(0, 0, 1, 100u << (c.k + 1 - i), part, part));
        }
        LegacyMap m(n);
        EdgeInfo info;
        if (c.withinBudget) {
            m.section().edgeInfo(m.edge(1), info);
            EXPECT_EQ(info.classValue, 60);
        } else {
            expectFormatError([&] { m.section().edgeInfo(m.edge(1), info); });
        }
        // The budget is per computation: the next one starts afresh.
        m.section().edgeInfo(m.edge(c.k), info);
        EXPECT_EQ(info.classValue, 60);
    }
}

TEST(LegacyGraphRecordReader, NoCostsAndNoPartListsInThisLayout) {
    LegacyMap m(network());
    // An element put there beforehand shows that compositeParts returns 0 without clearing or
    // extending the list.
    std::vector<std::uint32_t> parts = {4};
    for (std::uint32_t id = 0; id < 8; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(m.section().recordReader().edgeCost(id, 0, 0xFFFFFFFFu), -1);
        EXPECT_EQ(m.section().recordReader().compositeParts(m.edge(id), parts), 0u);
    }
    EXPECT_EQ(parts, std::vector<std::uint32_t>{4});
}

// What a read through the location cache, or after it was emptied, must give
// as the first read did.
void expectSameEdge(const EdgeRecord& e, const EdgeRecord& expected) {
    EXPECT_EQ(e.flags, expected.flags);
    EXPECT_EQ(e.nodeWord, expected.nodeWord);
    EXPECT_EQ(e.accessMask, expected.accessMask);
    EXPECT_EQ(e.classWords, expected.classWords);
    EXPECT_EQ(e.detailPosition, expected.detailPosition);
}

TEST(LegacyGraphRecordReader, TheLocationCacheIsRegisteredOnceAndGivesTheSameRecords) {
    os::MemoryPressure& registry = os::MemoryPressure::instance();
    const std::uint32_t before = registry.holderCount();
    std::vector<EdgeRecord> plain;
    {
        LegacyMap m(network());
        for (std::uint32_t id = 0; id < 8; ++id) plain.push_back(m.edge(id));
    }
    {
        LegacyMap m(network());
        // Counted after the map is open, so holders that the map itself may register do not
        // disturb the check. The second call to enable the cache must not add another holder.
        const std::uint32_t withMap = registry.holderCount();
        m.section().enableEdgeIndexCache();
        m.section().enableEdgeIndexCache();
        EXPECT_EQ(registry.holderCount(), withMap + 1);
        for (int round = 0; round < 2; ++round) {
            for (std::uint32_t id = 0; id < 8; ++id) {
                SCOPED_TRACE(id);
                expectSameEdge(m.edge(id), plain[id]);
            }
            // Memory pressure empties the cache; reads go on from the file.
            registry.release(os::MemoryPressure::Everything);
        }
    }
    // Destroying the map has to take the cache out of the registry too, or the registry would keep
    // a holder that no longer exists.
    EXPECT_EQ(registry.holderCount(), before);
}

TEST(LegacyGraphRecordReader, TheLocationCacheGivesItsMemoryBackOnRequest) {
    LegacyMap m(network());
    // The cast to a reference throws if the section chose another reader, so this line also checks
    // that the network's version selects the legacy one.
    auto& reader = dynamic_cast<LegacyGraphRecordReader&>(m.section().recordReader());
    // Nothing to give back before the cache exists.
    EXPECT_EQ(reader.releaseEdgeIndexCache(1u << 20), 0u);

    m.section().enableEdgeIndexCache();
    std::vector<EdgeRecord> cached;
    for (std::uint32_t id = 0; id < 8; ++id) cached.push_back(m.edge(id));
    // 0 bytes frees nothing; any other amount empties the cache.
    EXPECT_EQ(reader.releaseEdgeIndexCache(0), 0u);
    // A request for a single byte still empties the whole cache, which held at least 256 bytes
    // after the eight reads.
    EXPECT_GE(reader.releaseEdgeIndexCache(1), 8 * 8 * sizeof(std::uint32_t));
    for (std::uint32_t id = 0; id < 8; ++id) {
        SCOPED_TRACE(id);
        expectSameEdge(m.edge(id), cached[id]);
    }
}

TEST(LegacyGraphRecordReader, HostileGraphsAreFormatErrors) {
    // damage changes the network before it is written; patch changes the finished bytes, for
    // values that the network cannot express. patch has a default, so the cases that need none
    // leave it out.
    struct Case {
        const char* what;
        std::function<void(w::LegacyRoadNetwork&)> damage;
        std::function<void(MapGraphSection&)> read;
        std::function<void(w::WrittenLegacyGraph&)> patch = {};
    };
    // The id is captured by value because the returned function runs long after this call has
    // ended.
    auto edge = [](std::uint32_t id) {
        return [id](MapGraphSection& s) {
            EdgeRecord r;
            s.readEdge(id, r);
        };
    };
    // Node 3's edges begin at id 5, so for edge 7 a first part offset of 3 names edge 8, one past
    // the last edge, and an offset of 2 names edge 7 itself.
    const Case cases[] = {
        {"a class beyond the class table", [](w::LegacyRoadNetwork& n) { n.edges[3].classIndex = 3; },
         edge(3)},
        {"a middle node beyond the nodes", [](w::LegacyRoadNetwork& n) { n.edges[1].middleNode = 6; },
         edge(1)},
        {"a part beyond the edges", [](w::LegacyRoadNetwork& n) { n.edges[7].firstPartOffset = 3; }, edge(7)},
        // The first part of edge 7 is edge 7 itself: its start node would
        // be read for ever.
        {"a composite edge that is its own part",
         [](w::LegacyRoadNetwork& n) { n.edges[7].firstPartOffset = 2; }, edge(7)},
        // With the start node flag stored, reading edge 7 needs no part, but
        // its class value, not stored either, comes from its parts' ones.
        {"a composite edge whose class value needs itself",
         [](w::LegacyRoadNetwork& n) {
             n.storedFlag74 = true;
             n.edges[7].firstPartOffset = 2;
             n.edges[7].compositeDetails.reset();
         },
         [](MapGraphSection& s) {
             EdgeRecord r;
             EdgeInfo info;
             s.edgeInfo(s.readEdge(7, r), info);
         }},
        {"an incoming shortfall beyond the edges",
         [](w::LegacyRoadNetwork& n) {
             // The last node's incoming range ends at the edge count less this shortfall, normally
             // 8 - 2 = 6. With 9 the difference would fall below zero. Node 4 is read because it
             // is the last node, the one that uses this value.
             n.adjust = [](w::RoadGraphDescription& d) { d.incomingShortfall = 9; };
         },
         [](MapGraphSection& s) {
             NodeRecord r;
             s.readNode(4, r);
         }},
        // Room for a billion summaries would be made from one header word.
        {"an edge count beyond the edge index",
         [](w::LegacyRoadNetwork& n) {
             n.adjust = [](w::RoadGraphDescription& d) { d.edgeCount = 1u << 30; };
         },
         [](MapGraphSection& s) {
             std::vector<EdgeSummary> out;
             s.readEdgeRange(0, 1u << 30, out);
         }},
        {"an edge beyond the edge count", [](w::LegacyRoadNetwork&) {}, edge(8)},
        {"a split beyond the edge count", [](w::LegacyRoadNetwork&) {},
         [](MapGraphSection& s) {
             EdgeReference a, b;
             s.splitCompositeEdge(EdgeReference{1, 9}, a, b);
         }},
        // Entry 0 of the edge index: the composite bit, 2 bits of class
        // index, then 30 bits of byte offset, here all set.
        {"a record beyond the end of the file", [](w::LegacyRoadNetwork& n) { n.restrictionValueWidth = 30; },
         edge(0),
         [](w::WrittenLegacyGraph& written) {
             const std::uint32_t at = written.graph.positions.at("edgeindex");
             // Bits are counted from the lowest bit of each byte. Bits 3 to 32 make the offset
             // 2^30 - 1, far behind the end of these bytes; the composite bit and the class index
             // before it keep their values, so that the offset alone is at fault.
             for (std::uint32_t bit = 3; bit < 33; ++bit)
                 written.graph.bytes[at + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w::LegacyRoadNetwork n = network();
        c.damage(n);
        w::WrittenLegacyGraph written = w::writeLegacyRoadGraph(n);
        if (c.patch) c.patch(written);
        // Opened outside expectFormatError: these graphs must open without an exception, and the
        // error has to come from the read itself.
        Map map(written.graph);
        expectFormatError([&] { c.read(map.section()); });
    }
}

// Reads everything a section reads of a graph, as a walk over a map would.
void walk(MapGraphSection& s) {
    std::vector<EdgeSummary> summaries;
    for (std::uint32_t node = 0; node < s.nodeCount(); ++node) {
        NodeRecord n;
        s.readNode(node, n);
        os::Point3 p;
        s.nodePoint(node, p);
        // The end is capped at the edge count because a damaged node record may name a larger one,
        // which readEdgeRange refuses; with the cap the walk gets further. A start behind the end
        // still gives a format error.
        s.readEdgeRange(n.firstOutgoing, std::min(n.outgoingEnd, s.edgeCount()), summaries);
    }
    for (std::uint32_t id = 0; id < s.edgeCount(); ++id) {
        EdgeRecord e;
        s.readEdge(id, e);
        s.edgeStartNode(e);
        EdgeReference first, second;
        s.splitCompositeEdge(EdgeReference{0, id}, first, second);
        EdgeInfo info;
        s.edgeInfo(e, info);
        std::vector<os::Point> points;
        s.recordReader().edgeShape(e, points, os::Point{});
        EdgeDetails details;
        s.readEdgeDetails(e.detailPosition, details, 3);
    }
}

TEST(LegacyGraphRecordReader, DamagedBytesEndInFormatErrorsOnly) {
    w::LegacyRoadNetwork n = network();
    n.extraEdgeLists = true;
    n.edges[0].details.extra = {0, 0};
    const w::WrittenLegacyGraph written = w::writeLegacyRoadGraph(n);
    // Half the rounds damage the records, details, edge index and node
    // records, which lie behind the decoding tables; the other half any
    // byte, the header's counts and widths included.
    const std::uint32_t records = written.graph.positions.at("edgeindex");
    const std::uint32_t header = written.graph.headerOffset;
    const auto size = static_cast<std::uint32_t>(written.graph.bytes.size());
    // The fixed seed makes each run damage the same bits. The numbers are used directly, without a
    // standard distribution, whose results may differ between library implementations.
    std::mt19937 random(47);
    int walked = 0;
    for (int round = 0; round < 800; ++round) {
        w::WrittenRoadGraph damaged = written.graph;
        // Rounds with damage limited to the records are the even ones and get 1 or 3 flips; rounds
        // with damage anywhere get 2 or 4. Two flips may hit the same bit and cancel out.
        const int flips = 1 + round % 4;
        const bool anywhere = round % 2 == 1;
        for (int i = 0; i < flips; ++i) {
            // The limited range runs from the start of the edge index up to the header, so it
            // needs the header to lie behind the edge index in the written bytes.
            const std::uint32_t at = anywhere ? random() % size : records + random() % (header - records);
            damaged.bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        }
        std::unique_ptr<Map> map;
        try {
            map = std::make_unique<Map>(damaged);
        } catch (const os::Exception&) {
            continue;  // the tables themselves are damaged
        }
        // Only these two exception types are accepted once the map is open. Anything else, such as
        // a failed allocation or an out-of-range access in a container, escapes and fails the
        // test.
        try {
            walk(map->section());
            ++walked;
        } catch (const MapFormatException&) {
        } catch (const os::IOException&) {
        }
    }
    // Most damage falls where the walk reads nothing.
    EXPECT_GT(walked, 0);
}

// Joins the header's offset and the graph's bytes into one input, since the bytes alone do not say
// where the header begins.
std::vector<std::uint8_t> seedInput(const w::LegacyRoadNetwork& n) {
    const w::WrittenLegacyGraph written = w::writeLegacyRoadGraph(n);
    return testing::graphFuzzInput(written.graph.headerOffset, written.graph.bytes);
}

TEST(LegacyGraphRecordReader, FuzzSeedCorpusIsTheWritersNetworks) {
    struct Seed {
        const char* name;
        std::function<void(w::LegacyRoadNetwork&)> change;
        // Edges read before the first format error; 8 for all of them.
        std::uint32_t readable;
    };
    const Seed seeds[] = {
        {"v25", [](w::LegacyRoadNetwork& n) { n = network(25); }, 8},
        {"v26", [](w::LegacyRoadNetwork&) {}, 8},
        {"v26_stored_start_extra_lists",
         [](w::LegacyRoadNetwork& n) {
             n.storedFlag74 = true;
             n.extraEdgeLists = true;
             n.edges[0].details.extra = {0, 0};
         },
         8},
        {"class_index_3", [](w::LegacyRoadNetwork& n) { n.edges[3].classIndex = 3; }, 3},
        {"own_part", [](w::LegacyRoadNetwork& n) { n.edges[7].firstPartOffset = 2; }, 7},
    };
    testing::FuzzSeeds corpus;
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        w::LegacyRoadNetwork n = network();
        seed.change(n);
        corpus.emplace_back(seed.name, seedInput(n));
        LegacyMap m(n);
        std::uint32_t read = 0;
        try {
            // read is raised only after an edge was read, so when an exception comes it holds the
            // id of the failing edge: 3 for the class index beyond the table, 7 for the edge that
            // is its own part.
            for (; read < 8; ++read) m.edge(read);
        } catch (const MapFormatException&) {
        }
        EXPECT_EQ(read, seed.readable);
    }
    // Each seed starts from network(), so a change to that function or to the writer's output
    // changes the bytes compared here.
    testing::expectCommittedFuzzSeeds(__FILE__, "legacygraphrecords_fuzz", corpus);
}

}  // namespace
}  // namespace map

/*
 * Writes a small road graph in memory, in one or more of the graph versions 27 to 31, opens it and
 * checks what the record reader decodes from it. network() gives the description that tests alter,
 * Graph writes and opens it and puts a section over it, and Texts supplies name texts where names
 * must resolve. Calls go to the section's own reader, whose location cache and kept edges last
 * from one call to the next, so call order matters in the tests of those. The source reads the
 * written bytes in place, so a test can damage a table after opening and see which answers come
 * from memory.
 */
#include "map/sections/GraphRecordReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/memory/RefObject.h"
#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/MapStrings.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/MapSectionContext.h"
#include "map/sections/RoadGraphData.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/GraphRecordWriter.h"

namespace map {
namespace {

namespace w = writer;

// The expectations split between 28 and 29: up to 28 an edge location carries four words and the
// details store class entries, from 29 the location carries one value and entries come from shared
// groups.
const std::vector<std::uint32_t> kVersions{27, 28, 29, 30, 31};
constexpr std::uint32_t kCoordinateBits = 24;
// Stored coordinates are scaled up to 31 bits, so with 24 stored bits the shift is 7 and a stored
// 10 becomes 1280.
constexpr std::uint32_t kShift = 31 - kCoordinateBits;

// Five nodes, four simple edges and three composite ones:
//   e0 0->1, e1 0->2 (one-way against its storage, stored reversed),
//   e2 1->3, e3 2->3, e4 2->4 (parts 1 3), e5 3->4 (parts 0 2 3 1, one-way),
//   e6 4->0 (part 3).
// Edge records follow each other bit by bit, so most start inside a byte.
w::RoadNetwork network(std::uint32_t version) {
    w::RoadNetwork n;
    w::RoadGraphDescription& d = n.graph;
    d.version = version;
    d.viaTables = true;
    d.coordinateBits = kCoordinateBits;
    // These two nodes get bit 16 in their countWord; the other three must come back without it.
    d.borderNodes = {0, 1};
    d.maskA = ~((1u << 3) | (1u << 7) | (1u << 13) | (1u << 20));
    d.laneFieldCount = 2;
    // The second byte is the left shift of the location words up to version 28: with 1, the stored
    // words 1, 2, 3, 0 of e0 are read as 2, 4, 6, 0.
    d.storedBytes76 = {0, 1};
    d.matrixRowWidth = 40;
    d.matrixRowCount = 9;
    d.classMaskCount = 5;
    d.classMasks = {0x11, 0x12, 0x13, 0x14, 0x15};
    if (version >= 29) {
        d.classMaskWidth = 6;
        // Thirty values are the five class masks times the width of 6, so a change of either
        // number needs a list of another length.
        d.classMaskValues.assign(30, 7);
    }
    // Lanes name these masks by index 0 to 2: 0x3, 0x1 and 0x6. Index 3 is the first invalid one,
    // which the damage test uses.
    d.laneIndex = w::LaneIndexRecord{~((1u << 4) | (1u << 9)), {0x3, 0x1, 0x6}};
    // The groups lie one after another in a flat entry list. Group 0 is empty, group 1 is entry 0
    // and group 2 is entries 1 and 2, so an edge of group 2 must report the half-open range 1 to
    // 3.
    d.classEntryGroups = std::vector<std::vector<w::ClassEntryRecord>>{
        {}, {{2, 0, 5, 0, 9, false, 0}}, {{1, 0, 6, 0, 11, false, 0}, {3, 0, 7, 0, 12, false, 0}}};
    // Class values A and D select a speed at index D * 8 + A. The three classes give 1 * 8 + 2 =
    // 10, 0 * 8 + 5 = 5 and 3 * 8 + 7 = 31, all different, so a test can tell which class a value
    // came from.
    w::RoadClassRecord a;
    a.classValueA = 2;
    a.classValueD = 1;
    a.restrictions = 0x05;
    w::RoadClassRecord b;
    b.classValueA = 5;
    b.category = 22;
    w::RoadClassRecord c;
    c.classValueA = 7;
    c.classValueD = 3;
    c.flag30 = true;
    d.classes = {a, b, c};
    for (int i = 0; i < 5; ++i) d.dictionary.tables.push_back({1, 2, {0, 1}, {}});
    // The slots set on the edges below use just these three values.
    d.dictionary.slotValues = {1, 2, 9};

    n.nodes = {{10, 20, 5, 1, 3, 4, 0x5A},
               {30, 25, 7, 4, 0, 1, 0xA5},
               {12, 40, 0, 0, 2, 2, 0x0F},
               {50, 60, 9, 3, 1, 0, 0xF0},
               {-8, 44, 2, 2, 4, 3, 0x00}};

    // The edge with the most optional data, and the one most detail tests read. Its details list
    // edge 2 first, so the class found through the details (class 2) differs from the edge's own
    // (class 1).
    w::RoadNetworkEdge e0;
    e0.from = 0;
    e0.to = 1;
    e0.roadClass = 1;
    e0.length = 100;
    e0.slots = {1, 9};
    e0.matrixRow = 5;
    e0.rowValues = std::array<std::uint32_t, 4>{1, 2, 3, 8};
    e0.locationWords = {1, 2, 3, 0};
    e0.locationValue = 5;
    // The second and third points are equal on purpose: a zero delta must still count as a point.
    e0.shape = {{15, 22}, {25, 21}, {25, 21}};
    e0.nameA = 0;
    e0.attribute = 4;
    e0.junctionValues = {3, 17};
    e0.restrictionKind = 6;
    e0.detailEdges = std::vector<std::uint32_t>{2, 0, 4};
    e0.packedBit0 = true;
    e0.flagField = 5;
    e0.extra = {0, 0};

    // Open only backward and also marked reversed. It names no detail edges, and the tests then
    // expect its details to list the edge itself.
    w::RoadNetworkEdge e1;
    e1.from = 0;
    e1.to = 2;
    e1.forward = false;
    e1.reversed = true;
    e1.length = 7;
    e1.conditional = true;
    e1.shape = {{11, 30}};
    e1.nameB = 0;
    e1.attribute = 2;

    w::RoadNetworkEdge e2;
    e2.from = 1;
    e2.to = 3;
    e2.roadClass = 2;
    e2.length = 5000;
    e2.slots = {2, 2};
    // Higher than the nine matrix rows declared above, yet readEdge must hand it back as stored.
    // This edge also has no row values, which lets a test check that the caller's stay untouched.
    e2.matrixRow = 63;

    w::RoadNetworkEdge e3;
    e3.from = 2;
    e3.to = 3;
    // Needs 20 bits, so a length field cut to 16 bits would show.
    e3.length = 900000;
    e3.attribute = 1;

    w::RoadNetworkEdge e4;
    e4.from = 2;
    e4.to = 4;
    // The part lists of the composite edges do not join up into paths between their end nodes; the
    // tests check only that the ids come back in order.
    e4.parts = {1, 3};
    e4.slots = {9, 1};
    // Each pair is a lane index and a cost. Index 0 has mask 0x3 and index 2 has mask 0x6, so both
    // lanes hold flag 0x2 and the order of the two decides the cost.
    e4.forwardLanes = {{0, 40}, {2, 55}};
    e4.backwardLanes = {{1, 70}};
    e4.rowValues = std::array<std::uint32_t, 4>{4, 0, 9, 1};
    e4.classEntryGroup = 2;

    w::RoadNetworkEdge e5;
    e5.from = 3;
    e5.to = 4;
    e5.parts = {0, 2, 3, 1};
    // With no backward lane the reverse cost must be -1 whatever the section's flags are.
    e5.backward = false;
    e5.forwardLanes = {{1, 300}};

    w::RoadNetworkEdge e6;
    e6.from = 4;
    e6.to = 0;
    e6.parts = {3};
    e6.classEntryGroup = 1;

    // An edge's place here is its id, and a node's outgoing edges are one run of ids, so the list
    // stays sorted by start node: node 2 owns ids 3 and 4. An edge put in the middle would shift
    // the ranges, part lists and detail lists the tests expect.
    n.edges = {e0, e1, e2, e3, e4, e5, e6};
    return n;
}

// Exposes the request flags that composite edges match their lanes with,
// and reads edges through the record reader, as the section does.
class TestSection : public MapGraphSection {
public:
    using MapGraphSection::MapGraphSection;
    using MapGraphSection::setSectionFlags;

    // Counts the reads that arrive through the section and passes them straight to the reader.
    // Tests that call the reader themselves do not raise the count, so a rise during a reader call
    // means the reader went back through the section.
    EdgeRecord& readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint) override {
        ++edgeReads;
        return recordReader().readEdge(edge, out, hint);
    }

    int edgeReads = 0;
};

// The map's texts in US English, its main language: name ids of four bits.
struct Texts {
    // The section starts behind 20 filler bytes, so a reader that took its offsets from the start
    // of the source would meet 0xAA bytes.
    static constexpr std::uint32_t kSection = 20;

    // Name ids are positions in the list, so id 9 is the tenth text. With four-bit ids the list
    // can hold at most 16 texts.
    explicit Texts(std::vector<std::u16string> texts) : code(testing::asciiTextCode()) {
        const w::StringSection section = w::StringSectionWriter(code, &code)
                                             .write(testing::classicLanguage(1033, std::move(texts)), {}, 0);
        bytes.assign(kSection, 0xAA);
        bytes.insert(bytes.end(), section.bytes.begin(), section.bytes.end());
        bytes.resize(bytes.size() + 8);
        // EXPECT is used because a fatal ASSERT cannot stand in a constructor. After a failure
        // construction goes on, so later mismatches in the same test may only be a consequence.
        EXPECT_TRUE(testing::loadTextCode(code, table));
        // Gets a pointer into bytes, so the vector must have its final size by now; growing it
        // later could move the storage away from under the source.
        source = std::make_unique<testing::BorrowedSource>(bytes.data(), bytes.size());
        strings = os::RefPtr<MapStrings>::adopt(new MapStrings);
        strings->open(*source, kSection, section.languageTableOffset, 1033, &table, &table);
        EXPECT_TRUE(strings->selectLanguage(1033));
    }

    // Members are destroyed in reverse order, so strings goes before the source and table it was
    // opened with, and the source before its bytes. Keep strings last.
    w::PrefixCode code;
    PrefixCodeTable table;
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<testing::BorrowedSource> source;
    os::RefPtr<MapStrings> strings;
};

// A written graph opened as a routing map opens it, with a section over it.
struct Graph {
    using Tweak = std::function<void(w::RoadGraphDescription&)>;

    // The tweak runs on the finished description, after the network has been turned into it, so it
    // can make the tables disagree with the network, as incomingShortfall does. A change that
    // should carry through to all tables belongs in the network instead.
    explicit Graph(const w::RoadNetwork& n, const Tweak& tweak = {}, MapStrings* texts = nullptr) {
        w::RoadGraphDescription d = w::describeRoadNetwork(n);
        if (tweak) tweak(d);
        // The writer asks for the content of each table by name and passes the codes to encode it
        // with. The lambda captures n and d by reference, which is enough because it is used only
        // during this call.
        written = w::writeRoadGraph(d, [&](const std::string& name, const w::WrittenRoadGraph& codes) {
            return w::graphRecordContent(n, d, name, codes);
        });
        // Reads written.bytes where they lie. Tests rely on this when they flip bytes after
        // opening, and it means the vector must not be resized from here on.
        source = std::make_unique<testing::BorrowedSource>(written.bytes.data(), written.bytes.size());
        // The header stream lives only until the constructor ends; later reads go through the
        // stream set made below.
        std::unique_ptr<os::InputStream> header(source->openStream(written.headerOffset, 0));
        data = std::make_unique<RoadGraphData>(*header, *source, written.headerOffset, false);
        data->ensureTables(*source);
        streams = new GraphStreamSet(*source);
        context = os::RefPtr<MapSectionContext>::adopt(new MapSectionContext(texts, 0));
        section = std::make_unique<TestSection>(*data, *streams, *context);
    }
    // The section refers to the streams, so it must go before they are released. Members are
    // destroyed only after this body has run, so without the explicit reset the release would come
    // first.
    ~Graph() {
        section.reset();
        streams->release();
    }

    // Tests of the location cache and of the kept edges need this to be the same reader on every
    // call, since that state lives in the reader.
    GraphRecordReaderBase& reader() { return section->recordReader(); }
    // Starts from a fresh record, so fields that readEdge leaves alone hold their defaults. Tests
    // of what survives in a used record call readEdge themselves.
    EdgeRecord edge(std::uint32_t id) {
        EdgeRecord r;
        return reader().readEdge(id, r, nullptr);
    }
    NodeRecord node(std::uint32_t id) {
        NodeRecord r;
        return reader().readNode(id, r);
    }
    os::Point point(std::uint32_t node) {
        os::Point3 p;
        return reader().nodePoint(node, p).xy();
    }

    // Declared first so that the bytes outlive the source, the graph data and the section, which
    // are built on them in that order.
    w::WrittenRoadGraph written;
    std::unique_ptr<testing::BorrowedSource> source;
    std::unique_ptr<RoadGraphData> data;
    GraphStreamSet* streams = nullptr;
    os::RefPtr<MapSectionContext> context;
    std::unique_ptr<TestSection> section;
};

// An exception of another type fails too. A failure is reported at this line and not at the
// caller's, so callers that loop over cases add a SCOPED_TRACE.
void expectFormatError(const std::function<void()>& f) { EXPECT_THROW(f(), MapFormatException); }

// Turns stored coordinates into map units, so 15 becomes 15 << 7 = 1920. The shift is done on
// unsigned values because shifting a negative signed number left is undefined before C++20.
os::Point mapUnits(std::int32_t x, std::int32_t y) {
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << kShift),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << kShift)};
}

TEST(GraphRecordReader, NodeRecordsGiveTheirRangesFromTheNextRecordAndTheBorderFlag) {
    struct Expected {
        std::uint32_t firstOut, outEnd, firstIn, inEnd, dictionary, maskA, maskB, lane;
        bool border;
    };
    // Each end equals the next node's first: node 2 has outgoing edges 3 to 5 because node 3
    // starts at 5. The last node has no successor, and its ranges end at the edge count, 7.
    const std::vector<Expected> expected{{0, 2, 0, 1, 1, 3, 4, 0x5A, true},
                                         {2, 3, 1, 2, 4, 0, 1, 0xA5, true},
                                         {3, 5, 2, 3, 0, 2, 2, 0x0F, false},
                                         {5, 6, 3, 5, 3, 1, 0, 0xF0, false},
                                         {6, 7, 5, 7, 2, 4, 3, 0x00, false}};
    for (std::uint32_t version : kVersions) {
        SCOPED_TRACE(version);
        Graph g(network(version));
        for (std::uint32_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const Expected& x = expected[i];
            const NodeRecord r = g.node(i);
            EXPECT_EQ(r.id, i);
            EXPECT_EQ(r.firstOutgoing, x.firstOut);
            EXPECT_EQ(r.outgoingEnd, x.outEnd);
            EXPECT_EQ(r.firstIncoming, x.firstIn);
            EXPECT_EQ(r.incomingEnd, x.inEnd);
            EXPECT_EQ(r.dictionaryValue, x.dictionary);
            EXPECT_EQ(r.classMaskA, x.maskA);
            EXPECT_EQ(r.classMaskB, x.maskB);
            EXPECT_EQ(r.laneField, x.lane);
            // The low bits hold the number of outgoing edges and bit 16 the border flag, so node 0
            // with two edges gives 0x10002.
            EXPECT_EQ(r.countWord, (x.outEnd - x.firstOut) | (x.border ? 0x10000u : 0u));
        }
    }
}

TEST(GraphRecordReader, TheLastNodesIncomingRangeEndsShortOfTheEdgeCount) {
    // Seven edges less a shortfall of 2 put the last incoming end at 5. That is also where node
    // 4's incoming range starts, so the range is empty, while the outgoing end stays at 7.
    Graph g(network(29), [](w::RoadGraphDescription& d) { d.incomingShortfall = 2; });
    const NodeRecord last = g.node(4);
    EXPECT_EQ(last.outgoingEnd, 7u);
    EXPECT_EQ(last.incomingEnd, 5u);
    EXPECT_EQ(last.outgoingCount(), 1u);
}

TEST(GraphRecordReader, SimpleEdgesTakeTheirClassAndFlags) {
    for (std::uint32_t version : kVersions) {
        SCOPED_TRACE(version);
        Graph g(network(version));
        const auto& classes = g.data->classDescriptors();
        // The coordinate bits are packed into the node word from bit 26: 24 << 26 is 0x60000000,
        // added to a low part of 5.
        const std::uint32_t nodeWord = 5u | (kCoordinateBits << 26);

        const EdgeRecord e0 = g.edge(0);
        EXPECT_EQ(e0.edgeId, 0u);
        EXPECT_EQ(e0.nodeA, 0u);
        EXPECT_EQ(e0.nodeB, 1u);
        EXPECT_EQ(e0.nodeWord, nodeWord);
        // The length shares the word with the flags, so a length of 100 appears as 100 in the low
        // bits. The cost of a simple edge is that same length.
        EXPECT_EQ(e0.flags, 100u | EdgeRecord::kForward | EdgeRecord::kBackward);
        EXPECT_EQ(e0.cost, 100);
        EXPECT_EQ(e0.classWords, classes[1].words);
        EXPECT_EQ(e0.accessMask, g.data->accessMasks()[1]);
        EXPECT_EQ(e0.slots, (std::array<std::uint8_t, 2>{1, 9}));
        EXPECT_EQ(e0.matrixRow, 5u);
        EXPECT_EQ(e0.rowValues, (std::array<std::uint32_t, 4>{1, 2, 3, 8}));
        EXPECT_EQ(e0.firstPart, 0u);
        EXPECT_EQ(e0.detailPosition, 0u);
        EXPECT_FALSE(e0.isNewerComposite());

        const EdgeRecord e1 = g.edge(1);
        EXPECT_EQ(e1.nodeA, 0u);
        EXPECT_EQ(e1.nodeB, 2u);
        // Reversal shows only as a flag: nodes A and B stay as given, 0 and 2, and code that
        // follows the shape has to look at the flag.
        EXPECT_EQ(e1.flags, 7u | EdgeRecord::kBackward | EdgeRecord::kReversed | EdgeRecord::kConditional);
        EXPECT_EQ(e1.classWords, classes[0].words);

        const EdgeRecord e2 = g.edge(2);
        EXPECT_EQ(e2.flags & EdgeRecord::kLengthMask, 5000u);
        EXPECT_EQ(e2.classWords, classes[2].words);
        EXPECT_EQ(e2.matrixRow, 63u);
        EXPECT_EQ(g.edge(3).length(), 900000u);

        // Row values not stored leave the record's as they were.
        EdgeRecord reused = e0;
        g.reader().readEdge(2, reused, nullptr);
        EXPECT_EQ(reused.rowValues, e0.rowValues);
    }
}

TEST(GraphRecordReader, RecordsStartAtTheLocationsBitOffset) {
    Graph g(network(30));
    // Guards the test itself: if all records happened to start on a byte boundary, the loop would
    // pass without testing a bit offset.
    bool inside = false;
    for (std::uint32_t id = 0; id < 7; ++id) {
        EdgeLocation location;
        g.reader().edgeLocation(id, location);
        inside = inside || location.bitOffset() != 0;
        // A given location is used as it stands.
        EdgeRecord viaHint;
        g.reader().readEdge(id, viaHint, &location);
        EXPECT_EQ(viaHint.nodeB, g.edge(id).nodeB);
    }
    EXPECT_TRUE(inside);
}

TEST(GraphRecordReader, EdgeLocationsCarryFlagsWordsAndValue) {
    for (std::uint32_t version : kVersions) {
        SCOPED_TRACE(version);
        Graph g(network(version));
        EdgeLocation l0, l1, l5;
        g.reader().edgeLocation(0, l0);
        g.reader().edgeLocation(1, l1);
        g.reader().edgeLocation(5, l5);
        // The top three bits are 110 for the two-way simple edge e0, 100 for e1, which is open
        // only backward, and 011 for the one-way composite e5.
        EXPECT_EQ(l0.w5 >> 29, 6u);
        EXPECT_EQ(l1.w5 >> 29, 4u);
        EXPECT_EQ(l5.w5 >> 29, 3u);
        EXPECT_EQ(l0.byteOffset, 0u);
        // Each layout leaves the other's place empty: up to 28 the low 26 bits of w5 are zero,
        // from 29 the four words are zero and those bits hold the location value 5.
        if (version <= 28) {
            // Two-bit words, shifted by the second stored byte.
            EXPECT_EQ(l0.w, (std::array<std::uint32_t, 4>{2, 4, 6, 0}));
            EXPECT_EQ(l0.w5 & 0x3FFFFFFu, 0u);
        } else {
            EXPECT_EQ(l0.w, (std::array<std::uint32_t, 4>{}));
            EXPECT_EQ(l0.w5 & 0x3FFFFFFu, 5u);
        }
    }
}

// A lane matches when its mask has all the section's flags, and the last match in a direction
// gives the cost. For e4 flag 0x2 is in both 0x3 and 0x6, so the later cost of 55 wins; flags 0x3
// fit only 0x3 and give 40. Flags 0 match every lane, and 0x8 matches none, which gives -1.
TEST(GraphRecordReader, CompositeEdgesTakeTheCostOfTheLastLaneThatHoldsTheFlags) {
    struct Case {
        std::uint32_t flags;
        std::int32_t forward, backward, oneWay;
    };
    // Lane masks: 0x3, 0x1, 0x6; e4 has (0, 40), (2, 55) and (1, 70) the
    // other way; e5 (1, 300) one way only.
    const std::vector<Case> cases{
        {0x0, 55, 70, 300}, {0x2, 55, -1, -1}, {0x1, 40, 70, 300}, {0x3, 40, -1, -1}, {0x8, -1, -1, -1}};
    for (std::uint32_t version : kVersions) {
        Graph g(network(version));
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << version << " flags " << c.flags);
            g.section->setSectionFlags(c.flags);
            EdgeRecord e4;
            // Values put in beforehand show what a composite edge does to a used record: the
            // access mask survives, the node word keeps its low bits and gains the coordinate bits
            // and the composite mark, and the class words are overwritten.
            e4.accessMask = 0xABCD;
            e4.nodeWord = 0x123;
            e4.classWords = {1, 2, 3, 4};
            g.reader().readEdge(4, e4, nullptr);
            EXPECT_EQ(e4.cost, c.forward);
            EXPECT_EQ(e4.reverseCost, c.backward);
            EXPECT_EQ(g.edge(5).cost, c.oneWay);
            EXPECT_EQ(g.edge(5).reverseCost, -1);

            EXPECT_EQ(e4.nodeA, 2u);
            EXPECT_EQ(e4.nodeB, 4u);
            EXPECT_EQ(e4.accessMask, 0xABCDu);
            EXPECT_EQ(e4.nodeWord, 0x123u | (kCoordinateBits << 26) | EdgeRecord::kNewerComposite);
            EXPECT_EQ(e4.slots, (std::array<std::uint8_t, 2>{9, 1}));
            EXPECT_EQ(e4.rowValues, (std::array<std::uint32_t, 4>{4, 0, 9, 1}));
            EXPECT_EQ(e4.matrixRow, 0u);
            // From version 29 the class entry group of e4 shows in three places: the group number
            // 2 from bit 8 of the third class word, the conditional flag, and the entry range 1 to
            // 3 in firstPart and lastPart. Despite their names these two are not part edges here.
            // Earlier versions leave all of them at zero.
            const bool grouped = version >= 29;
            EXPECT_EQ(e4.classWords, (std::array<std::uint32_t, 4>{0, 0, grouped ? 2u << 8 : 0u, 0}));
            EXPECT_EQ(e4.flags, EdgeRecord::kForward | EdgeRecord::kBackward | 1u |
                                    (grouped ? EdgeRecord::kConditional : 0u));
            EXPECT_EQ(e4.firstPart, grouped ? 1u : 0u);
            EXPECT_EQ(e4.lastPart, grouped ? 3u : 0u);
            EXPECT_EQ(g.edge(5).flags, EdgeRecord::kForward | 1u);
        }
    }
}

TEST(GraphRecordReader, CompositePartsListTheSimpleEdgesInOrder) {
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> cases{{4, {1, 3}},
                                                                                  {5, {0, 2, 3, 1}},
                                                                                  {6, {3}}};
    for (std::uint32_t version : kVersions) {
        Graph g(network(version));
        for (const auto& [id, parts] : cases) {
            SCOPED_TRACE(::testing::Message() << version << " edge " << id);
            // The old content must be gone afterwards: compositeParts replaces the list, while
            // edgeShape and edgeSummaries append to theirs.
            std::vector<std::uint32_t> out{77};
            EXPECT_EQ(g.reader().compositeParts(g.edge(id), out), parts.size());
            EXPECT_EQ(out, parts);
        }
    }
}

TEST(GraphRecordReader, ShapesAddBiasedDeltasOnTheCoordinateGrid) {
    for (std::uint32_t version : kVersions) {
        SCOPED_TRACE(version);
        Graph g(network(version));
        // The reference's bits below the grid are dropped.
        const os::Point a = g.point(0);
        // Node 0 lies at 1280, 2560 in map units. Both added values fit in the seven bits below
        // the grid, so a reader that kept them would shift every shape point off its expected
        // place.
        const os::Point reference{a.x | 0x55, a.y | 0x7F};
        std::vector<os::Point> points{{1, 1}};
        EXPECT_EQ(g.reader().edgeShape(g.edge(0), points, reference), 3u);
        // A repeated point is stored as the bias itself.
        EXPECT_EQ(points,
                  (std::vector<os::Point>{{1, 1}, mapUnits(15, 22), mapUnits(25, 21), mapUnits(25, 21)}));

        // A reversed edge's shape starts at node B.
        std::vector<os::Point3> points3;
        // The reference is therefore the point of node 2 and not of node 0. Shape points have no
        // height, so z must come out as 0.
        EXPECT_EQ(g.reader().edgeShape3D(g.edge(1), points3, g.point(2)), 1u);
        const os::Point p = mapUnits(11, 30);
        EXPECT_EQ(points3, (std::vector<os::Point3>{{p.x, p.y, 0}}));

        std::vector<os::Point> none;
        EXPECT_EQ(g.reader().edgeShape(g.edge(2), none, a), 0u);
        EXPECT_TRUE(none.empty());
    }
}

TEST(GraphRecordReader, NodePointsScaleByTheCoordinateBits) {
    struct Case {
        std::uint32_t coordinateBits;
        std::uint32_t shift;
    };
    for (const Case& c : std::vector<Case>{{24, 7}, {31, 0}, {18, 13}}) {
        SCOPED_TRACE(c.coordinateBits);
        w::RoadNetwork n = network(31);
        // Replaces the usual 24 bits, so kShift and mapUnits do not apply here and each case
        // brings its own shift.
        n.graph.coordinateBits = c.coordinateBits;
        Graph g(n);
        const std::vector<std::array<std::int32_t, 3>> expected{
            {10, 20, 5}, {30, 25, 7}, {12, 40, 0}, {50, 60, 9}, {-8, 44, 2}};
        for (std::uint32_t i = 0; i < expected.size(); ++i) {
            os::Point3 p;
            g.reader().nodePoint(i, p);
            // Node 4 has x = -8, so this also checks that the sign survives: with 18 bits the
            // result is -8 << 13 = -65536. The height is compared unshifted because it is not
            // scaled.
            EXPECT_EQ(p.x, static_cast<std::int32_t>(static_cast<std::uint32_t>(expected[i][0]) << c.shift));
            EXPECT_EQ(p.y, static_cast<std::int32_t>(static_cast<std::uint32_t>(expected[i][1]) << c.shift));
            EXPECT_EQ(p.z, expected[i][2]);
        }
    }
}

TEST(GraphRecordReader, DetailsGiveNamesAttributesListsAndTheFirstEdgesClass) {
    for (std::uint32_t version : kVersions) {
        SCOPED_TRACE(version);
        w::RoadNetwork n = network(version);
        n.graph.junctions = true;
        // The list of kinds is left empty, yet the restriction kind 6 of edge 0 must still come
        // back as stored.
        n.graph.restrictionKinds = std::vector<std::uint32_t>{};
        n.graph.extraEdgeLists = true;
        Graph g(n);
        EdgeDetails d;
        // Old content that the read must clear, as nothing is stored for this list.
        d.further = {1, 2};
        const std::uint64_t at = g.reader().edgeDetailPosition(g.edge(0));
        const std::uint64_t end = g.reader().readEdgeDetails(at, d, 1);
        // Ending exactly where edge 1's details begin shows that each field of edge 0 took its
        // right number of bits, including those not compared below.
        EXPECT_EQ(end, g.reader().edgeDetailPosition(g.edge(1)));
        EXPECT_EQ(d.nameA, 0);
        EXPECT_EQ(d.nameB, -1);
        EXPECT_EQ(d.attribute, 4u);
        // The stored bit is bit 0, the restriction kind starts at bit 1 and the junction values at
        // bits 5 and 10. With 6, 3 and 17 this makes 17408 + 96 + 12 + 1 = 17517.
        EXPECT_EQ(d.packed, (3u << 5) | (17u << 10) | (6u << 1) | 1u);
        EXPECT_EQ(d.edges, (std::vector<std::uint32_t>{2, 0, 4}));
        // The low part is the edge's flagField, and bit 30 says that an extra list is stored.
        EXPECT_EQ(d.flags, 5u | (1u << 30));
        EXPECT_EQ(d.extra, (std::vector<std::uint32_t>{0, 0}));
        EXPECT_TRUE(d.further.empty());
        // The class of the first listed edge, e2: class value A 7, D 3.
        EXPECT_EQ(d.classWords, g.data->classDescriptors()[2].words);
        EXPECT_EQ(d.classValue, static_cast<std::uint8_t>((*g.data->profiles())[0].speeds[3 * 8 + 7]));
        // No second values are stored here, so both repeat the first ones.
        EXPECT_EQ(d.secondAttribute, d.attribute);
        EXPECT_EQ(d.secondClassValue, d.classValue);

        // Without part mask bits 0 and 1 the extra list is passed over but
        // still flagged.
        EdgeDetails bare;
        // Neither 0 nor 4 has bit 0 or 1. Before version 29 mask 4 leaves the class of the first
        // listed edge out, while from 29 it is taken even with mask 0.
        g.reader().readEdgeDetails(at, bare, version >= 29 ? 0 : 4);
        EXPECT_TRUE(bare.extra.empty());
        EXPECT_EQ(bare.flags, 5u | (1u << 30));
        // From version 29 the first edge's class is always taken.
        EXPECT_EQ(bare.classWords == g.data->classDescriptors()[2].words, version >= 29);
    }
}

TEST(GraphRecordReader, EdgeInfoResolvesNamesAndTurnsTheJunctionFieldsByDirection) {
    Texts texts({u"Zero", u"One", u"Two", u"Three", u"Four", u"Five", u"Six", u"Seven", u"Eight", u"Nine",
                 u"Ten", u"Eleven"});
    for (std::uint32_t version : kVersions) {
        SCOPED_TRACE(version);
        w::RoadNetwork n = network(version);
        n.graph.junctions = true;
        n.graph.restrictionKinds = std::vector<std::uint32_t>{};
        n.graph.extraEdgeLists = true;
        // Four bits are needed because the ids go up to 11; the two extra values of edge 0 are
        // read with this width as well.
        n.textIdWidth = 4;
        n.edges[0].nameA = 9;
        n.edges[0].nameB = 2;
        n.edges[0].extra = {7, 11};
        n.edges[1].nameB = 3;
        n.edges[1].junctionValues = {5, 9};
        n.edges[1].restrictionKind = 2;
        Graph g(n, {}, texts.strings.get());
        const auto& speeds = (*g.data->profiles())[0].speeds;

        EdgeInfo forward;
        g.reader().edgeInfo(g.edge(0), forward);
        // The class value comes from the edge's own class, unlike the one readEdgeDetails gives,
        // which belongs to the first listed edge: index 5 here against 31 there for the same edge.
        EXPECT_EQ(forward.attribute, 4u);
        // Class 1: class value A 5, D 0.
        EXPECT_EQ(forward.classValue, static_cast<std::uint8_t>(speeds[5]));
        // Junction values 3 and 17, restriction kind 6, the stored bit; the
        // details list edge 2 first.
        EXPECT_EQ(forward.packed, (3u << 6) | (17u << 11) | (6u << 2) | (1u << 1));
        EXPECT_EQ(forward.nameA, 9);
        EXPECT_EQ(forward.nameB, 2);
        EXPECT_EQ(testing::ascii(forward.nameAText), "Nine");
        EXPECT_EQ(testing::ascii(forward.nameBText), "Two");

        // Stored reversed: the junction values change places; the details
        // list the edge itself first.
        EdgeInfo reversed;
        g.reader().edgeInfo(g.edge(1), reversed);
        EXPECT_EQ(reversed.attribute, 2u);
        EXPECT_EQ(reversed.classValue, static_cast<std::uint8_t>(speeds[1 * 8 + 2]));
        // The stored values are 5 and 9; for this edge 9 takes the lower field and 5 the upper
        // one, while the restriction kind 2 keeps its place.
        EXPECT_EQ(reversed.packed, (9u << 6) | (5u << 11) | (2u << 2) | 1u);
        // A missing name is id -1 with an empty text.
        EXPECT_EQ(reversed.nameA, -1);
        EXPECT_TRUE(reversed.nameAText.isEmpty());
        EXPECT_EQ(testing::ascii(reversed.nameBText), "Three");

        // Names stay unresolved without part mask bit 1; extra values take
        // the text id width.
        EdgeDetails d;
        g.reader().readEdgeDetails(g.reader().edgeDetailPosition(g.edge(0)), d, 1);
        EXPECT_TRUE(d.nameAText.isEmpty());
        EXPECT_EQ(d.extra, (std::vector<std::uint32_t>{7, 11}));
        EXPECT_EQ(d.edges, (std::vector<std::uint32_t>{2, 0, 4}));
    }
}

TEST(GraphRecordReader, DetailsWithoutNameBStopEarlyWhenAsked) {
    Graph g(network(29));
    EdgeDetails d;
    const std::uint64_t at = g.reader().edgeDetailPosition(g.edge(0));
    // Bit 4 of the mask asks to stop once name B turns out to be absent. Edge 0 does have
    // attribute 4 and three listed edges, but they are never reached, so a caller that uses this
    // bit must not rely on the fields after the names.
    g.reader().readEdgeDetails(at, d, 16);
    EXPECT_EQ(d.nameA, 0);
    EXPECT_EQ(d.nameB, -1);
    EXPECT_EQ(d.attribute, 0u);
    EXPECT_TRUE(d.edges.empty());

    // Edge 1 has name B: the mask changes nothing.
    EdgeDetails named;
    g.reader().readEdgeDetails(g.reader().edgeDetailPosition(g.edge(1)), named, 16);
    EXPECT_EQ(named.nameB, 0);
    EXPECT_EQ(named.attribute, 2u);
    // Edge 1 was given no list, so its details name the edge itself.
    EXPECT_EQ(named.edges, (std::vector<std::uint32_t>{1}));
}

TEST(GraphRecordReader, DetailClassEntries) {
    // Versions 27 and 28 store them in the details, later ones take the
    // group of the first listed edge (e4: group 2, entries 1 and 2).
    for (std::uint32_t version : kVersions) {
        SCOPED_TRACE(version);
        w::RoadNetwork n = network(version);
        n.graph.conditions = std::vector<w::TimeRuleRecord>{w::TimeRuleRecord{}};
        // Makes the composite edge 4 the first listed edge, which leads later versions to its
        // group. The entries set on edge 0 below count only in versions 27 and 28.
        n.edges[0].detailEdges = std::vector<std::uint32_t>{4};
        n.edges[0].classEntries = {{2, 0, 6, 0, 9, true, 0}};
        n.edges[0].classEntriesWithExtras = {{1, 0, 5, 0, 11, true, 3}};
        Graph g(n);
        const std::uint64_t at = g.reader().edgeDetailPosition(g.edge(0));
        EdgeDetails with;
        g.reader().readEdgeDetails(at, with, 4);
        EdgeDetails without;
        g.reader().readEdgeDetails(at, without, 1);
        // Bit 31 tells that class entries exist. Up to version 28 it is set even when mask bit 2
        // is missing and the entries themselves are skipped.
        EXPECT_NE(with.flags & (1u << 31), 0u);
        ASSERT_EQ(with.classEntries.size(), 2u);
        if (version <= 28) {
            EXPECT_EQ(with.classEntries[0].value, 9u);
            EXPECT_EQ(with.classEntries[0].extra, 0u);
            EXPECT_EQ(with.classEntries[1].value, 11u);
            EXPECT_EQ(with.classEntries[1].extra, 3u);
            EXPECT_NE(without.flags & (1u << 31), 0u);
        } else {
            // Group 2 starts behind the single entry of group 1, hence the indices 1 and 2 in the
            // flat list.
            EXPECT_EQ(with.classEntries[0].value, g.data->classEntries()[1].value);
            EXPECT_EQ(with.classEntries[1].value, g.data->classEntries()[2].value);
        }
        EXPECT_TRUE(without.classEntries.empty());
    }
}

TEST(GraphRecordReader, ClassWordsNamingAGroupAppendNothingWithoutClassEntries) {
    w::RoadNetwork n = network(29);
    // Takes the entry table away while class 2, the class of the first edge in edge 0's details,
    // still names group 5 through value16. The reader has to notice the missing table before it
    // looks up a group.
    n.graph.classEntryGroups.reset();
    n.graph.profileBlock2 = std::vector<w::RoutingProfileRecord>(1);
    n.graph.descriptorLevel = 2;
    n.graph.classes[2].value16 = 5;
    Graph g(n);
    EdgeDetails d;
    g.reader().readEdgeDetails(g.reader().edgeDetailPosition(g.edge(0)), d, 4);
    // Shows that the class words really name group 5, from bit 8 on; without this the empty list
    // below would prove nothing.
    EXPECT_EQ((d.classWords[2] >> 8) & 0xFFFFu, 5u);
    EXPECT_TRUE(d.classEntries.empty());
    EXPECT_EQ(d.flags & (1u << 31), 0u);
}

TEST(GraphRecordReader, SecondAttributeAndClassValueFollowTheStoredBits) {
    struct Case {
        std::array<bool, 2> stored;
        std::optional<std::uint32_t> attribute, classValue;
        std::uint8_t expectedAttribute;
        bool classValueCopied;
    };
    // The two bits say whether a second attribute and a second class value are stored. A value
    // that is not stored, or is stored as absent, falls back to the edge's first one: attribute 4
    // or the class value of the details.
    const std::vector<Case> cases{{{true, true}, 8, 12, 8, false},
                                  {{true, true}, {}, {}, 4, true},
                                  {{true, false}, 8, {}, 8, true},
                                  {{false, false}, {}, {}, 4, true}};
    for (const Case& c : cases) {
        w::RoadNetwork n = network(31);
        n.graph.storedBits85 = c.stored;
        n.edges[0].secondAttribute = c.attribute;
        n.edges[0].secondClassValue = c.classValue;
        Graph g(n);
        EdgeDetails d;
        const std::uint64_t end = g.reader().readEdgeDetails(g.reader().edgeDetailPosition(g.edge(0)), d, 1);
        // The optional fields change the size of the details, so the end position shows whether
        // each combination was read at its right length.
        EXPECT_EQ(end, g.reader().edgeDetailPosition(g.edge(1)));
        EXPECT_EQ(d.secondAttribute, c.expectedAttribute);
        EXPECT_EQ(d.secondClassValue, c.classValueCopied ? d.classValue : 12u);
    }
}

TEST(GraphRecordReader, SummariesStartNodesAndFixedAnswers) {
    for (std::uint32_t version : kVersions) {
        SCOPED_TRACE(version);
        Graph g(network(version));
        // One element in front makes the appended summary of edge 1 land at index 1, so the loop
        // can use the id as index.
        std::vector<EdgeSummary> summaries(1);
        EXPECT_EQ(g.reader().edgeSummaries(1, 6, summaries), 6u);
        for (std::uint32_t id = 1; id < 6; ++id) {
            const EdgeRecord e = g.edge(id);
            EXPECT_EQ(summaries[id].accessMask, e.accessMask);
            EXPECT_EQ(summaries[id].classWords, e.classWords);
        }
        for (std::uint32_t id = 0; id < 7; ++id) {
            const EdgeRecord e = g.edge(id);
            // Holds for the reversed edge 1 too: the start node is node A, whatever the direction
            // flags say.
            EXPECT_EQ(g.reader().edgeStartNode(e), e.nodeA);
            // This layout gives no separate cost per request, and below it refuses to split even
            // the composite edges 4 to 6; their parts come from compositeParts.
            EXPECT_EQ(g.reader().edgeCost(id, 0, 0xFFFFFFFFu), -1);
            EdgeReference first, second;
            EXPECT_FALSE(g.reader().splitCompositeEdge({1, id}, first, second));
        }
    }
}

// Every field of a record, for comparing whole records.
auto fieldsOf(const EdgeRecord& r) {
    // The tuple holds references into r, so it may be used only while the record lives; comparing
    // a temporary within one expression is fine. A field added to EdgeRecord has to be added here,
    // or differences in it go unseen.
    return std::tie(r.edgeId, r.nodeA, r.nodeWord, r.partOffsets, r.accessMask, r.classWords, r.slots,
                    r.unused, r.matrixRow, r.rowValues, r.nodeB, r.firstPart, r.lastPart, r.cost,
                    r.reverseCost, r.flags, r.detailPosition);
}

// A search reads a node's edges right after their summaries; the records
// it gets then are those a fresh decoding gives, into a record that held
// anything before (the fields a record leaves alone stay as they were), and
// composite edges still follow the section's current flags.
TEST(GraphRecordReader, EdgesReadAfterTheirSummariesAreTheDecodedRecords) {
    EdgeRecord used;
    used.nodeWord = 0x123;
    used.partOffsets = 77;
    used.accessMask = 0xABCD;
    used.unused = 3;
    used.rowValues = {9, 9, 9, 9};
    used.reverseCost = 55;
    used.detailPosition = 99;
    for (std::uint32_t version : kVersions) {
        Graph g(network(version));
        // This second graph never reads summaries, so its reader keeps no edges and decodes each
        // one anew. It is the yardstick for the other.
        Graph fresh(network(version));
        std::vector<EdgeSummary> summaries;
        g.reader().edgeSummaries(0, 7, summaries);
        // The flags change after the summaries were read. Edge 4 costs 55 with flags 0 and 40 with
        // 0x3, so a composite edge served from the kept records would show an outdated cost.
        for (const std::uint32_t flags : {0x0u, 0x3u}) {
            g.section->setSectionFlags(flags);
            fresh.section->setSectionFlags(flags);
            for (std::uint32_t id = 0; id < 7; ++id) {
                // Both readers start from equal records, first a default one and then one full of
                // odd values, so a field that only one of them writes makes the comparison fail.
                for (const EdgeRecord& before : {EdgeRecord{}, used}) {
                    SCOPED_TRACE(::testing::Message() << version << " flags " << flags << " edge " << id);
                    EdgeRecord kept = before;
                    EdgeRecord decoded = before;
                    g.reader().readEdge(id, kept, nullptr);
                    fresh.reader().readEdge(id, decoded, nullptr);
                    EXPECT_TRUE(fieldsOf(kept) == fieldsOf(decoded));
                }
            }
        }
        // A second range replaces the first; its summaries are those of a
        // fresh decoding too.
        std::vector<EdgeSummary> again;
        g.reader().edgeSummaries(2, 4, again);
        std::vector<EdgeSummary> expected;
        fresh.reader().edgeSummaries(2, 4, expected);
        // Fatal, because the loop below indexes both vectors by the size of the first.
        ASSERT_EQ(again.size(), expected.size());
        for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].classWords, expected[i].classWords);
    }
}

// The kept records are read again without the file: damage of the edge
// index shows only for edges outside the last range summarised.
TEST(GraphRecordReader, OnlyTheLastRangeSummarisedIsKept) {
    Graph g(network(30));
    const EdgeRecord e0 = g.edge(0);
    const EdgeRecord e2 = g.edge(2);
    std::vector<EdgeSummary> summaries;
    g.reader().edgeSummaries(0, 2, summaries);
    // Edges 2 and 3 now take the place of edges 0 and 1 in the kept records.
    g.reader().edgeSummaries(2, 4, summaries);
    const std::uint32_t table = g.written.positions.at("edgeindex");
    for (std::uint32_t i = 0; i < 64; ++i) g.written.bytes[table + i] ^= 0xFF;
    EXPECT_TRUE(fieldsOf(g.edge(2)) == fieldsOf(e2));
    bool differs = false;
    // A damaged entry may decode to other values or be rejected, depending on the bits, and either
    // shows that edge 0 was read from the file again. An exception of another type still fails the
    // test.
    try {
        differs = !(fieldsOf(g.edge(0)) == fieldsOf(e0));
    } catch (const MapFormatException&) {
        differs = true;
    }
    EXPECT_TRUE(differs);
}

TEST(GraphRecordReader, DetailPositionAndDirection) {
    Graph g(network(28));
    // Starts as true, so the check for false shows that the call writes the flag.
    bool reversed = true;
    EXPECT_EQ(g.reader().edgeDetailPositionAndDirection(0, reversed),
              g.reader().edgeDetailPosition(g.edge(0)));
    EXPECT_FALSE(reversed);
    const int before = g.section->edgeReads;
    EXPECT_EQ(g.reader().edgeDetailPositionAndDirection(1, reversed),
              g.reader().edgeDetailPosition(g.edge(1)));
    EXPECT_TRUE(reversed);
    // The edge is read through the section, so its overrides apply.
    EXPECT_GT(g.section->edgeReads, before);
    // A composite edge yields position 0 and not reversed. The flag is still true from edge 1, so
    // this too must be written.
    EXPECT_EQ(g.reader().edgeDetailPositionAndDirection(4, reversed), 0u);
    EXPECT_FALSE(reversed);
}

TEST(GraphRecordReader, TheEdgeIndexCacheAnswersOnceItHoldsAnEntry) {
    Graph g(network(30));
    EdgeLocation before;
    g.reader().edgeLocation(3, before);
    g.reader().enableEdgeIndexCache();
    EdgeLocation cached;
    // Enabling alone loads nothing; this read puts entry 3 into the cache before the table is
    // damaged.
    g.reader().edgeLocation(3, cached);
    // Damage the table behind the cache: the cached entry still answers,
    // a second enable keeps it, and an entry not cached reads the damage.
    const std::uint32_t table = g.written.positions.at("edgeindex");
    for (std::uint32_t i = 0; i < 8; ++i) g.written.bytes[table + i] ^= 0xFF;
    g.reader().enableEdgeIndexCache();
    EdgeLocation after;
    g.reader().edgeLocation(3, after);
    EXPECT_EQ(after.w, before.w);
    EXPECT_EQ(after.byteOffset, before.byteOffset);
    EXPECT_EQ(after.w5, before.w5);
    EdgeLocation uncached;
    g.reader().edgeLocation(0, uncached);
    // The intact entry has 6 in its top three bits, so another value means that it came from the
    // damaged table.
    EXPECT_NE(uncached.w5 >> 29, 6u);
}

TEST(GraphRecordReader, DamagedRecordsAndIdsOutsideTheGraphAreFormatErrors) {
    struct Case {
        const char* name;
        std::function<void(w::RoadNetwork&)> change;
        std::function<void(Graph&)> read;
    };
    // The ids are the first ones past the end: node 5 of five, edge 7 of seven, and a range that
    // ends at 8. Class 3 and lane index 3 likewise follow the last valid index, 2.
    const std::vector<Case> cases{
        {"node id", {}, [](Graph& g) { g.node(5); }},
        {"edge id", {}, [](Graph& g) { g.edge(7); }},
        {"node point", {}, [](Graph& g) { g.point(5); }},
        {"summary range",
         {},
         [](Graph& g) {
             std::vector<EdgeSummary> out;
             g.reader().edgeSummaries(2, 8, out);
         }},
        {"class index", [](w::RoadNetwork& n) { n.edges[2].roadClass = 3; }, [](Graph& g) { g.edge(2); }},
        {"lane index", [](w::RoadNetwork& n) { n.edges[4].forwardLanes[0].laneIndex = 3; },
         [](Graph& g) { g.edge(4); }},
        {"detail position",
         {},
         [](Graph& g) {
             EdgeDetails d;
             g.reader().readEdgeDetails(g.written.bytes.size(), d, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w::RoadNetwork n = network(29);
        // Cases without a change hold an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (c.change) c.change(n);
        // Built outside the expectation on purpose: damaged records must not stop the graph from
        // opening, and only the read may throw.
        Graph g(n);
        expectFormatError([&] { c.read(g); });
    }

    // An incoming shortfall beyond the edges.
    Graph g(network(27), [](w::RoadGraphDescription& d) { d.incomingShortfall = 8; });
    expectFormatError([&] { g.node(4); });
    EXPECT_EQ(g.node(3).incomingEnd, 5u);
}

}  // namespace
}  // namespace map

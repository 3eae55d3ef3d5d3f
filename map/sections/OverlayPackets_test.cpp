/*
 * Writes packets with the packet writer, reads them back and compares what the receiver was told,
 * call by call. Most tests walk paths on a made-up graph whose edge and node numbers follow from
 * simple sums, so the expected values can be worked out by hand. The last one replaces it with a
 * real road graph built in memory and goes through the packet reader. Damaged packets must throw,
 * and the calls made before the throw are counted.
 */
#include "map/sections/OverlayPackets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/RefObject.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/sections/MapSectionContext.h"
#include "map/sections/RoadGraphData.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/GraphRecordWriter.h"
#include "mapwriter/OverlayPacketWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint32_t>;

// Node n's step s is edge 10 n + s, leading to node n + s + 1; the slot
// bytes carry high bits the edge words must drop.  Nodes have four steps.
class FakeGraph : public OverlayRoadGraph {
public:
    // Node 2 with step 3 gives edge 23, next node 6, enter slot 0xC3 and leave slot 0x8B, which
    // the edge words cut down to 3 and 11.
    Step step(std::uint32_t node, std::uint32_t s) override {
        // A missing step must raise the same exception as the real graph does, since the reader
        // passes it on unchanged.
        if (s >= 4) throw routing::RoutingJamsFormatException(u"Routing jams packet is invalid");
        return {10 * node + s, node + s + 1, static_cast<std::uint8_t>(0xC0 | s),
                static_cast<std::uint8_t>(0x80 | (s + 8))};
    }
};

// Calls are kept as text in one list, so a single comparison checks both their contents and their
// order.
struct Log : OverlaySource, OverlayReceiver {
    OverlayReceiver* overlayReceiver() override { return this; }
    void addGroupElement(std::uint32_t id, std::int8_t level) override {
        calls.push_back("group " + std::to_string(id) + " " + std::to_string(level));
    }
    void addElement(std::uint32_t id) override { calls.push_back("element " + std::to_string(id)); }
    void reset() override { calls.push_back("reset"); }
    void setList(const Ids& ids, std::int32_t value) override {
        std::string s = "list " + std::to_string(value);
        for (std::uint32_t id : ids) s += " " + std::to_string(id);
        calls.push_back(s);
    }
    void addPath(const OverlayPathRecord& path, const Ids& edges) override {
        calls.push_back("path");
        // The record has to be copied: the reader fills the same one again for the next value.
        paths.push_back(path);
        pathEdges.push_back(edges);
    }
    void finish() override { calls.push_back("finish"); }
    void setLastValue(std::int32_t value) override { calls.push_back("last " + std::to_string(value)); }

    std::vector<std::string> calls;
    std::vector<OverlayPathRecord> paths;
    std::vector<Ids> pathEdges;
};

// The default mask equals the first entry of packetWithPaths' value table, so exactly the values
// with index 0 match it.
void read(const Bytes& packet, Log& log, std::uint32_t mask = 0x300) {
    os::CMemoryInputStream stream(packet.data(), static_cast<std::uint32_t>(packet.size()));
    FakeGraph graph;
    readOverlayPacket(log, stream, graph, mask);
}

// Covers three kinds of path: a sets every field, b inherits most of them, and c has no values and
// so must produce no call. The group levels 3 and 9 lie on both sides of the base 5, which gives a
// negative and a positive level.
w::OverlayPacket packetWithPaths() {
    w::OverlayPacket p;
    p.levelBase = 5;
    p.groups = {{3, {100, 101, 140}}, {9, {7}}};
    p.elements = {2, 70000, 70001};
    p.listValue = 17;
    p.list = {5, 9};
    // All five bits set: a reader that took them for part of a neighbouring field would get a
    // wrong last value.
    p.reserved = 31;
    p.lastValue = 12;
    p.valueTable = {0x300, 0x200, 0x10000000, 0x20000000, 0};
    w::OverlayPath a;
    a.steps = {0, 3, 1};
    a.c = 200;
    a.d = 77;
    a.startNode = 2;
    a.secondNode = 9;
    // The first extra is sent as 40 here and reused by the next value. That value also asks to
    // reuse the second extra, which this path never sent, and so gets 0.
    a.values = {{0, 0, {true, false, 40}, {false, false, 0}},
                {3, 2, {true, true, 0}, {true, true, 0}},
                {2, 1, {}, {}}};
    w::OverlayPath b;  // keeps C, D and the start node, one step
    b.steps = {2};
    b.secondNode = 4;
    b.values = {{1, 3, {false, false, 0}, {true, false, 5}}};
    w::OverlayPath c;  // a step count of 1, no values
    c.steps = {1};
    c.countOneStep = true;
    c.startNode = 0;
    p.paths = {a, b, c};
    return p;
}

TEST(OverlayPacket, DeliversGroupsListsAndPathsInOrder) {
    Log log;
    read(w::writeOverlayPacket(packetWithPaths()), log);
    // The four path calls are a's three values and b's one.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"group 100 -2", "group 101 -2", "group 140 -2", "group 7 4",
                                        "element 2", "element 70000", "element 70001", "list 17 5 9",
                                        "last 12", "path", "path", "path", "path", "finish"}));
    // The checks below index into the list, so a wrong count has to stop the test here.
    ASSERT_EQ(log.paths.size(), 4u);
    // Path a from node 2: steps 0, 3, 1 through nodes 2, 3, 7.
    const Ids aEdges{20, 33, 71};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(log.pathEdges[i], aEdges);
    // Node 2 with step 2 is edge 22.
    EXPECT_EQ(log.pathEdges[3], (Ids{22}));  // from the kept start node 2

    struct Expected {
        std::uint32_t kind, value, firstFlag, secondFlag, firstExtra, secondExtra, c, d, start, second,
            packed;
    };
    const Expected expected[] = {
        // The request mask word 0x300 matches value 0x300, class 0 (bit 8).
        {0, 0x300, 1, 0, 40, 0, 200, 77, 2, 9, 1 | 0 << 1 | 0 << 5},
        // Reused extras: the first is the 40 read before, the second none yet.
        {3, 0x10000000, 1, 1, 40, 0, 200, 77, 2, 9, 2 << 1 | 0 << 5},
        // Kind 2 reads no extras and leaves the flags as they were.
        {2, 0x200, 1, 1, 0, 0, 200, 77, 2, 9, 1 << 1 | 0 << 5},
        {1, 0x20000000, 0, 1, 0, 5, 200, 77, 2, 4, 3 << 1 | 1 << 5},
    };
    // The kind is compared through the low four bits, the part of the word the reader sets for
    // each value.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const OverlayPathRecord& r = log.paths[i];
        const Expected& e = expected[i];
        EXPECT_EQ(r.kindWord & 0xF, e.kind);
        EXPECT_EQ(r.value, e.value);
        EXPECT_EQ(r.firstExtraFlag, e.firstFlag);
        EXPECT_EQ(r.secondExtraFlag, e.secondFlag);
        EXPECT_EQ(r.firstExtra, e.firstExtra);
        EXPECT_EQ(r.secondExtra, e.secondExtra);
        EXPECT_EQ(r.c, e.c);
        EXPECT_EQ(r.d, e.d);
        EXPECT_EQ(r.startNode, e.start);
        EXPECT_EQ(r.secondNode, e.second);
        EXPECT_EQ(r.packed, e.packed);
    }
    // Edge words: the enter slot of the first edge, the leave slot of the last.
    EXPECT_EQ(log.paths[0].firstEdgeWord, 20u * 64 + 0);
    // Path a ends with step 1 from node 7, whose leave slot 0x89 is cut to 9.
    EXPECT_EQ(log.paths[0].lastEdgeWord, 71u * 64 + 9);
    // Path b has a single step, so edge 22 fills both words, with enter slot 2 and leave slot 10.
    EXPECT_EQ(log.paths[3].firstEdgeWord, 22u * 64 + 2);
    EXPECT_EQ(log.paths[3].lastEdgeWord, 22u * 64 + 10);
}

// The values are given kind 2, yet must arrive as kind 1: with the reset flag the reader assumes 1
// and takes no kind bits. That is also why their extras are read, which kind 2 would not have.
TEST(OverlayPacket, ResetPacketsHaveNoElementListAndNoKindBits) {
    w::OverlayPacket p;
    p.reset = true;
    p.groups = {{1, {3}}};
    p.elements = {99};  // not written with the reset flag
    p.valueTable = {0x100};
    w::OverlayPath a;
    a.steps = {1};
    a.startNode = 5;
    // A one-entry table has index width 0; the writer puts no index bits.
    a.values = {{2, 0, {true, false, 6}, {}}, {2, 0, {}, {true, false, 1}}};
    p.paths = {a};
    Log log;
    read(w::writeOverlayPacket(p), log);
    // The reset call comes ahead of the groups, so a receiver can empty itself before the new data
    // arrives.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"reset", "group 3 1", "list 0", "last 0", "path", "path", "finish"}));
    ASSERT_EQ(log.paths.size(), 2u);
    for (const OverlayPathRecord& r : log.paths) {
        EXPECT_EQ(r.kindWord & 0xF, 1u);
        EXPECT_EQ(r.value, 0x100u);
    }
    EXPECT_EQ(log.paths[0].firstExtra, 6u);
    EXPECT_EQ(log.paths[1].secondExtra, 1u);
    // The first value set this flag; the second reads its own flags and must clear it.
    EXPECT_EQ(log.paths[1].firstExtraFlag, 0u);
}

// A count of 4 is the four group elements; 9 adds three elements, the list and the last value. No
// damaged path may add to it, because path a fails before its first value is handed on.
TEST(OverlayPacket, MalformedPacketsAreRejected) {
    struct Case {
        const char* what;
        void (*damage)(w::OverlayPacket&);
        std::size_t callsBefore;
    };
    // Index 6 still fits the 3 index bits of a five-entry table, so the comparison with the table
    // size has to catch it. Width 3 belongs to field d: 40 bits are refused when path a reads it.
    const Case cases[] = {
        {"version 7", [](w::OverlayPacket& p) { p.version = 7; }, 0},
        {"version 9", [](w::OverlayPacket& p) { p.version = 9; }, 0},
        // The groups are delivered before the element count is found short.
        {"elements beyond the data", [](w::OverlayPacket& p) { p.extraElements = 1000; }, 4},
        {"paths beyond the data", [](w::OverlayPacket& p) { p.extraPaths = 1u << 30; }, 9},
        {"value index past the table", [](w::OverlayPacket& p) { p.paths[0].values[0].index = 6; }, 9},
        {"step the node lacks", [](w::OverlayPacket& p) { p.paths[0].steps[1] = 5; }, 9},
        {"field wider than a word", [](w::OverlayPacket& p) { p.widths[3] = 40; }, 9},
    };
    for (const Case& c : cases) {
        w::OverlayPacket p = packetWithPaths();
        c.damage(p);
        Log log;
        EXPECT_THROW(read(w::writeOverlayPacket(p), log), routing::RoutingJamsFormatException) << c.what;
        // Also proves that a list whose count is too large delivers none of its ids, not even the
        // first ones.
        EXPECT_EQ(log.calls.size(), c.callsBefore) << c.what;
    }
    // A truncated packet: everything cut off after the magic.
    Bytes cut = w::writeOverlayPacket(packetWithPaths());
    cut.resize(20);
    Log log;
    EXPECT_THROW(read(cut, log), routing::RoutingJamsFormatException);
}

// Three bytes cannot hold the 32-bit magic, so the read would throw if it were tried.
TEST(OverlayPacket, WithoutReceiverNothingIsRead) {
    struct NoReceiver : OverlaySource {
        OverlayReceiver* overlayReceiver() override { return nullptr; }
    } source;
    const Bytes junk{1, 2, 3};
    os::CMemoryInputStream stream(junk.data(), 3);
    FakeGraph graph;
    EXPECT_NO_THROW(readOverlayPacket(source, stream, graph, 0));
}

// Pairs of set bits show which one wins: 8 before 29, 9 before 28, 28 before 29. 0xFF has none of
// the tested bits and falls to 0.
TEST(OverlayPacket, ValueClassesFollowTheBitOrder) {
    struct Case {
        std::uint32_t value, klass;
    };
    for (const Case& c : {Case{0, 0}, Case{1u << 8 | 1u << 29, 0}, Case{1u << 9 | 1u << 28, 1},
                          Case{1u << 28 | 1u << 29, 2}, Case{1u << 29, 3}, Case{0xFF, 0}})
        EXPECT_EQ(overlayValueClass(c.value), c.klass) << std::hex << c.value;
}

}  // namespace
}  // namespace map

namespace map {
namespace {

// A triangle of one-way roads 0 -> 1 -> 2 -> 0 written as a road graph: the
// reader walks paths through a section of its own over the map's streams.
TEST(OverlayPacketReader, WalksPathsThroughTheMapsRoadGraph) {
    // Each node gets one road out and one road in, so steps 0 and 1 exist at every node and steps
    // from 2 up exist at none.
    w::RoadNetwork n;
    n.graph.version = 29;
    n.graph.classes = {w::RoadClassRecord{}};
    n.nodes = {{0, 0}, {40, 10}, {20, 30}};
    for (auto [from, to] : {std::pair{0u, 1u}, {1u, 2u}, {2u, 0u}}) {
        w::RoadNetworkEdge e;
        e.from = from;
        e.to = to;
        e.length = 10;
        n.edges.push_back(e);
    }
    const w::WrittenRoadGraph written = w::writeRoutingGraph(n);
    testing::BorrowedSource source(written.bytes.data(), written.bytes.size());
    std::unique_ptr<os::InputStream> header(source.openStream(written.headerOffset, 0));
    RoadGraphData graph(*header, source, written.headerOffset, false);
    graph.ensureTables(source);
    auto ref = os::RefPtr<RoadGraphDataRef>::adopt(new RoadGraphDataRef(graph));
    // Without texts and with no open flags the context has text id width 0 and cache profile 1;
    // walking paths needs no names.
    auto context = os::RefPtr<MapSectionContext>::adopt(new MapSectionContext(nullptr, 0));
    // The mask is the one table value used below, so bit 0 of the packed word must be set.
    OverlayPacketReader reader(*ref, *context, source, 0x100);

    w::OverlayPacket p;
    p.valueTable = {0x100};
    w::OverlayPath path;
    // Out along 0 -> 1 and 1 -> 2, then back against 1 -> 2 to node 1,
    // and out along 1 -> 2 once more.
    path.steps = {0, 0, 1, 0};
    path.startNode = 0;
    path.values = {{1, 0, {}, {}}};
    p.paths = {path};
    const Bytes packet = w::writeOverlayPacket(p);
    os::CMemoryInputStream stream(packet.data(), static_cast<std::uint32_t>(packet.size()));
    Log log;
    reader.invoke(log, stream);
    ASSERT_EQ(log.pathEdges.size(), 1u);
    // Step 0 takes edge 0 to node 1 and edge 1 to node 2; step 1 is node 2's incoming edge 1, back
    // to node 1; step 0 takes edge 1 again.
    EXPECT_EQ(log.pathEdges[0], (Ids{0, 1, 1, 1}));
    EXPECT_EQ(log.paths[0].packed & 1, 1u);

    // Node 0 has one road out: step 2 is the packet's damage.
    p.paths[0].steps = {2};
    // Step 2 is even with index 1, a second outgoing road. The same reader is used again: the
    // damage is in the packet, not in the reader's state.
    const Bytes bad = w::writeOverlayPacket(p);
    os::CMemoryInputStream badStream(bad.data(), static_cast<std::uint32_t>(bad.size()));
    Log badLog;
    EXPECT_THROW(reader.invoke(badLog, badStream), routing::RoutingJamsFormatException);
}

}  // namespace
}  // namespace map

// The overlaypacket_fuzz corpus, made by the packet writer: a packet with
// groups, elements, a list and paths, and one with the reset flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/sections/OverlayPackets.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/OverlayPacketWriter.h"

namespace map {
namespace {

namespace w = writer;

// Path a carries three values and path b one. Value entries list the kind, the table index and the
// two extras, so a's last value has kind 1, takes table entry 2 and reuses the first extra, 7,
// read two values before.
w::OverlayPacket seedPacket(bool reset) {
    w::OverlayPacket p;
    p.reset = reset;
    p.levelBase = 2;
    p.groups = {{1, {10, 12, 40}}, {4, {3}}};
    p.elements = {1, 2, 300};
    p.listValue = 3;
    p.list = {8, 9};
    p.lastValue = 6;
    // Bits 8, 9 and 28 put these words in value classes 0, 1 and 2.
    p.valueTable = {0x100, 0x200, 0x10000000};
    w::OverlayPath a;
    a.steps = {0, 2, 3};
    a.c = 4;
    a.d = 5;
    a.startNode = 1;
    a.secondNode = 2;
    a.values = {{0, 1, {true, false, 7}, {false, false, 0}}, {2, 0, {}, {}}, {1, 2, {true, true, 0}, {}}};
    w::OverlayPath b;
    b.steps = {1};
    b.values = {{3, 0, {}, {true, false, 2}}};
    p.paths = {a, b};
    return p;
}

TEST(OverlayPacket, FuzzSeedCorpusIsTheWritersPackets) {
    const testing::FuzzSeeds seeds{{"paths", w::writeOverlayPacket(seedPacket(false))},
                                   {"reset", w::writeOverlayPacket(seedPacket(true))}};
    testing::expectCommittedFuzzSeeds(__FILE__, "overlaypacket_fuzz", seeds);
    // Both seeds are sound packets that reach their end.
    struct Graph : OverlayRoadGraph {
        // Accepts whatever node and step it is asked for, so a failure here comes from the
        // packet's own bits and not from the graph.
        Step step(std::uint32_t node, std::uint32_t s) override { return {node * 4 + s, node + 1, 0, 0}; }
    } graph;
    // One object is both source and receiver; it drops the contents and keeps just what shows that
    // decoding got to the end.
    struct Finish : OverlaySource, OverlayReceiver {
        OverlayReceiver* overlayReceiver() override { return this; }
        void addGroupElement(std::uint32_t, std::int8_t) override {}
        void addElement(std::uint32_t) override {}
        void reset() override {}
        void setList(const std::vector<std::uint32_t>&, std::int32_t) override {}
        void addPath(const OverlayPathRecord&, const std::vector<std::uint32_t>&) override { ++paths; }
        void finish() override { finished = true; }
        void setLastValue(std::int32_t) override {}
        int paths = 0;
        bool finished = false;
    };
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        Finish r;
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        readOverlayPacket(r, stream, graph, 0);
        EXPECT_TRUE(r.finished);
        // One call per value, not per path: 3 for a and 1 for b, with or without the reset flag.
        EXPECT_EQ(r.paths, 4);
    }
}

}  // namespace
}  // namespace map

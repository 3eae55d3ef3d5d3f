// The seed corpora of jamstream_fuzz, jamtalkpacket_fuzz and jamdataset_fuzz,
// made by the test encoder of the jam packets and by the data set's own
// writer, held to what they make now.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/testing/FuzzSeeds.h"
#include "services/testing/JamPacketEncoder.h"
#include "services/traffic/JamDataSet.h"

namespace services::traffic {
namespace {

namespace t = services::testing;
using Bytes = std::vector<std::uint8_t>;

// The thresholds split levels at 8, 16 and 24 in every stream, while levelCount and idWidth vary.
// An id has to fit its width: 31 is the largest for the 5 bits used below.
t::JamLayerParameters parameters(std::uint8_t levelCount, std::uint8_t idWidth) {
    t::JamLayerParameters p;
    p.threshold1 = 8;
    p.threshold2 = 16;
    p.threshold3 = 24;
    p.levelCount = levelCount;
    p.idWidth = idWidth;
    p.widths = t::JamDeltaTable::forWidths({0, 2, 6, 16});
    return p;
}

// Sections are coded in the order given and may name the same layer twice. Without the end marker,
// more bits can be appended, as the bad table seed does.
Bytes stream(std::uint8_t layers, const std::vector<t::JamSection>& sections, bool endMarker = true) {
    t::JamStreamEncoder s(layers);
    for (const t::JamSection& section : sections) s.add(section);
    return s.finish(endMarker);
}

// Puts the layer count in one byte ahead of the coded bits, so a seed for five layers begins with
// 5.
Bytes streamSeed(std::uint8_t layers, const Bytes& bits) {
    Bytes b{layers};
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

struct Packet {
    std::uint8_t type;
    std::uint8_t version;
    Bytes body;
};

// Each packet is type, version, a two-byte body length with the low byte first, then the body: 300
// bytes give 2C 01. A body must stay below 65536 bytes, as higher length bits are dropped.
Bytes packets(const std::vector<Packet>& list) {
    Bytes b;
    for (const Packet& p : list) {
        b.push_back(p.type);
        b.push_back(p.version);
        b.push_back(static_cast<std::uint8_t>(p.body.size()));
        b.push_back(static_cast<std::uint8_t>(p.body.size() >> 8));
        b.insert(b.end(), p.body.begin(), p.body.end());
    }
    return b;
}

// The parameter counts headers; layers are made for every second one. The two empty slots in front
// shift the keys, so four headers have keys 2 to 5 and layers exist for keys 2 and 4. With 0 the
// file has neither.
Bytes dataFile(bool withArea, std::uint32_t layers) {
    JamDataSet set(os::Path(), false, false);
    std::vector<std::optional<JamMapDescription>> maps(layers + 2);
    for (std::uint32_t i = 0; i < layers; ++i) {
        JamMapDescription d;
        d.mapCode = static_cast<std::uint16_t>(100 + i);
        d.stamp = 0x5000 + i;
        d.bounds = os::Rect(-10, -20, 30, 40);
        d.flag = 1;
        maps[i + 2] = d;
    }
    set.rebuildHeaders(maps);
    if (withArea) {
        set.setAreaCenter(os::Point{123456, -654321});
        set.setAreaRadius(30000);
    }
    for (std::uint32_t i = 0; i < layers; i += 2) {
        JamLayer* layer = set.createLayerAt(i);
        layer->setThresholds(8, 16, 24);
        layer->setLevelCount(33);
        layer->setIdWidth(20);
        // Levels 0, 7, 14, 21, 28 and 35 fall into classes 4, 0, 1, 2, 3 and 3 under these
        // thresholds, so one layer holds all classes a level can have.
        for (std::uint32_t e = 0; e < 6; ++e) layer->setLevel(e * 31 + i, static_cast<std::uint8_t>(e * 7));
    }
    os::CBufferOutputStream out(256);
    set.write(out);
    return Bytes(out.bytes().begin(), out.bytes().end());
}

TEST(JamFuzzSeedsTest, JamStreamCorpus) {
    // Layer 4 comes twice, the second time without parameters. Its level count is 20, so code 19
    // is the last level and code 20 in the later section removes element 0xABCDE, which the first
    // section had set.
    const Bytes five = stream(5, {{4, parameters(20, 24), {{3, 0xABCDE, {1, 2, 300, 40000}}, {19, 7, {}}}},
                                  {0, parameters(2, 5), {{1, 31, {}}}},
                                  {4, std::nullopt, {{20, 0xABCDE, {}}, {5, 9, {7}}}}});
    // The first section is well formed and has no end marker. The second part is written bit by
    // bit and, being appended as whole bytes, starts on a byte boundary.
    Bytes badTable = stream(2, {{0, parameters(3, 8), {{1, 5, {}}}}}, false);
    {
        t::JamStreamEncoder s(2);
        s.bits(2, 1);
        s.bits(1, 1);
        s.bits(29, 0);
        s.bits(5, 5);
        s.bits(6, 6);
        s.bits(16, 1);
        s.bits(6, 40);
        const Bytes tail = s.finish(false);
        badTable.insert(badTable.end(), tail.begin(), tail.end());
    }
    const map::testing::FuzzSeeds seeds = {
        {"one_layer", streamSeed(1, stream(1, {{0, parameters(6, 12), {{2, 100, {1, 5, 64}}}}}))},
        {"five_layers", streamSeed(5, five)},
        {"five_layers_cut", streamSeed(5, Bytes(five.begin(), five.begin() + 11))},
        {"eight_layers", streamSeed(8, stream(8, {{7, parameters(1, 3), {{0, 5, {}}, {1, 6, {1}}}},
                                                  {3, parameters(9, 16), {{8, 1, {60000}}}}}))},
        {"no_parameters", streamSeed(3, stream(3, {{2, std::nullopt, {{0, 0, {}}}}}))},
        {"bad_table", streamSeed(2, badTable)},
        {"no_layers", Bytes{0, 0xFF, 0xFF}},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "jamstream_fuzz", seeds);
}

TEST(JamFuzzSeedsTest, JamTalkPacketCorpus) {
    const Bytes bits = stream(3, {{1, parameters(5, 10), {{2, 100, {2, 40}}}}});
    // Two records in one buffer, which the full transfer splits after 8 bytes over two packets, so
    // its pieces must be joined before the records can be read.
    const Bytes records = t::jamRecordBuffer({{2, {'Y', 'J', 'R', 'D', 1, 2}}, {0, Bytes(20, 9)}});
    // The first argument of jamResultBody matches the packet's version byte, except in the wrong
    // version seed, where version 3 carries a body made for 2. The repeated sequence seed sends
    // number 1 twice, and only its last packet has the final flag.
    const map::testing::FuzzSeeds seeds = {
        {"full_transfer",
         packets({{1, 2, t::jamResultBody(2, 1, 0, 4, 20000)},
                  {2, 1, t::jamBitsBody(1, 0, false, bits)},
                  {3, 1, t::jamRecordBody(1, 1, false, Bytes(records.begin(), records.begin() + 8))},
                  {3, 1, t::jamRecordBody(1, 2, true, Bytes(records.begin() + 8, records.end()))}})},
        {"restored_base",
         packets({{1, 1, t::jamResultBody(1, 1, 6, 9, 0)}, {2, 1, t::jamBitsBody(1, 0, true, bits)}})},
        {"no_changes", packets({{10, 1, t::jamStateBody(1, 0)}, {1, 0, t::jamResultBody(0, 1, 5, 2, 0)}})},
        {"server_error", packets({{1, 2, t::jamResultBody(2, 1, 42, 0, 0)}, {10, 1, t::jamStateBody(1, 3)}})},
        {"no_data",
         packets({{1, 2, t::jamResultBody(2, 1, 0, 1, 5)}, {2, 1, t::jamBitsBody(1, 0, true, {})}})},
        {"repeated_sequence", packets({{1, 2, t::jamResultBody(2, 1, 0, 1, 5)},
                                       {3, 1, t::jamRecordBody(1, 0, false, {1})},
                                       {3, 1, t::jamRecordBody(1, 1, false, {2})},
                                       {3, 1, t::jamRecordBody(1, 1, true, {3})}})},
        {"another_request",
         packets({{1, 2, t::jamResultBody(2, 7, 0, 1, 5)}, {10, 1, t::jamStateBody(2, 0)}})},
        {"wrong_version_and_type",
         packets({{1, 3, t::jamResultBody(2, 1, 0, 1, 5)}, {9, 1, t::jamStateBody(1, 0)}})},
        {"cut_result", packets({{1, 2, Bytes{1, 0, 0, 0, 0, 3}}})},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "jamtalkpacket_fuzz", seeds);
}

TEST(JamFuzzSeedsTest, JamDataSetCorpus) {
    // Also the base of two damaged seeds. Index 4 is the version byte behind the four bytes of
    // magic, and cutting 7 bytes removes the last 5-byte level entry and part of the one before.
    const Bytes full = dataFile(true, 4);
    Bytes version4 = full;
    version4[4] = 4;
    const map::testing::FuzzSeeds seeds = {
        {"four_maps", full},
        {"no_area", dataFile(false, 1)},
        {"empty", dataFile(false, 0)},
        {"version_4", version4},
        {"cut", Bytes(full.begin(), full.end() - 7)},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "jamdataset_fuzz", seeds);
}

}  // namespace
}  // namespace services::traffic

// The jampacket_fuzz corpus, made by the map file writer: packets of every
// version against link tables of the three forms, with the lists built in
// memory and through a swap file, and the broken packets the reader refuses
// (another version or magic, a cut end, counts beyond the bits left or past
// the cap, a delta width over 32).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/JamLinkTableWriter.h"
#include "mapwriter/JamPacketWriter.h"

namespace routing {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace w = map::writer;

// Bit 0 of the flag byte, joined by OR with the held jams: kShortOfMemory | holding(3) is 1 | 6,
// which gives 7.
constexpr std::uint8_t kShortOfMemory = 1;
// Jams the store holds before the packet, in bits 1-2 of the flag byte.
constexpr std::uint8_t holding(std::uint8_t n) { return static_cast<std::uint8_t>(n << 1); }

w::PlainJamLinkTable plainTable() {
    w::PlainJamLinkTable t;
    t.records = {{0, 7, 8, 1, 0}, {1, 0, 0, 1, 0}, {2, 5, 0, 0, 0}, {4, 0, 3, 0, 0}, {0, 1, 1, 0, 0}};
    t.keyRecords = {{0, 1}, {2}};
    t.edgeLinks = {{10, 12}, {12}, {20, 22, 24}};
    return t;
}

w::WrittenPackedJamLinkTable packedTable() {
    w::PackedJamLinkTable t;
    t.recordWidth = 9;
    t.linkWidth = 12;
    t.mask1 = 0xFFFFFF00u;
    t.mask2 = 0xFFFFFFF0u;
    t.values = {1000, 2000};
    // The last field is true only on a record's final group: the second of a's two, and the single
    // one of b.
    w::PackedJamRecord a;
    a.groups = {{true, 300, 5, 1, false}, {false, 0, 2, 0, true}};
    a.links = {40, 43, 50};
    w::PackedJamRecord b;
    b.groups = {{true, 17, 1, 0, true}};
    b.links = {8, 9};
    t.records = {a, b};
    return w::writePackedJamLinkTable(t);
}

// Lays out one fuzz input: the flag byte, the table's length in two bytes with the low byte first,
// the table, then the packet up to the end. A table of 300 bytes gives the length bytes 0x2C and
// 0x01. The length has only 16 bits, so a table must stay below 65536 bytes.
Bytes seed(std::uint8_t flags, const Bytes& table, const w::JamPacket& p) {
    Bytes bytes{flags, static_cast<std::uint8_t>(table.size()), static_cast<std::uint8_t>(table.size() >> 8)};
    bytes.insert(bytes.end(), table.begin(), table.end());
    const Bytes packet = w::writeJamPacket(p);
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    return bytes;
}

// Builds a seed on the plain table from a common packet. The change runs last, just before
// writing, so it can override any default, and each case states only what sets it apart.
Bytes plainSeed(std::uint8_t flags, const std::function<void(w::JamPacket&)>& change) {
    w::JamPacket p;
    // The plain table has five records, so 0 to 4 are within their index range and 9 is beyond it.
    p.add = {0, 2, 3, 4, 9};
    p.remove = {1};
    p.headerByte = 3;
    change(p);
    return seed(flags, w::writePlainJamLinkTable(plainTable()).bytes, p);
}

// All inputs are fixed values, so the bytes depend only on the helpers above and the writers. A
// change to either alters every seed built with it, and the committed corpus has to follow.
TEST(JamPacketFuzzSeeds, CommittedSeedsAreWhatTheWriterMakes) {
    const w::WrittenPackedJamLinkTable packed = packedTable();
    w::JamPacket onPacked;
    // The packed table is addressed by the positions its writer returned, not by record number.
    // The first position comes twice, so the add list holds a duplicate.
    onPacked.add = {packed.positions[0], packed.positions[1], packed.positions[0]};
    onPacked.remove = {0};
    onPacked.full = true;
    // plainTable() returns a fresh value, so dropping the magic here leaves the other plain seeds
    // as they are.
    w::PlainJamLinkTable withoutMagic = plainTable();
    withoutMagic.withMagic = false;

    const map::testing::FuzzSeeds seeds = {
        {"plain", plainSeed(holding(2), [](auto&) {})},
        {"plain_full_swap", plainSeed(kShortOfMemory | holding(3), [](auto& p) { p.full = true; })},
        {"plain_without_magic", seed(holding(1), w::writePlainJamLinkTable(withoutMagic).bytes,
                                     [] {
                                         // Built in place because plainSeed takes its table
                                         // straight from plainTable(), which keeps the magic.
                                         w::JamPacket p;
                                         p.add = {0, 1, 4};
                                         return p;
                                     }())},
        {"packed", seed(0, packed.bytes, onPacked)},
        {"packed_swap", seed(kShortOfMemory, packed.bytes, onPacked)},
        {"version_0", plainSeed(0, [](auto& p) { p.version = 0; })},
        {"version_1", plainSeed(holding(1), [](auto& p) { p.version = 1; })},
        {"zero_width_run", plainSeed(0,
                                     [](auto& p) {
                                         // Equal neighbours differ by zero; the closing 0 then
                                         // steps down from 4.
                                         p.add = {4, 4, 4, 4, 0};
                                         p.addStyle.oneBitCodes = false;
                                     })},
        {"wrap_around", plainSeed(kShortOfMemory,
                                  [](auto& p) {
                                      // From 0xFFFFFFF0 to 2 is a step of 18 modulo 2^32; the
                                      // later entries go down by one.
                                      p.add = {0xFFFFFFF0u, 2, 1, 0};
                                  })},
        {"empty_full", plainSeed(holding(3),
                                 [](auto& p) {
                                     p.add.clear();
                                     p.remove.clear();
                                     p.full = true;
                                 })},
        {"version_3", plainSeed(0, [](auto& p) { p.version = 3; })},
        {"bad_magic", plainSeed(0, [](auto& p) { p.magic = "YOVR"; })},
        {"short_header", plainSeed(0, [](auto& p) { p.cutTo = 12; })},
        {"cut_in_the_lists", plainSeed(0, [](auto& p) { p.cutTo = 20; })},
        {"add_count_beyond_the_bits", plainSeed(0, [](auto& p) { p.extraAdd = 600; })},
        {"zero_width_run_past_the_cap", plainSeed(0,
                                                  [](auto& p) {
                                                      // The two entries and extraAdd together make
                                                      // 1048577, one more than 2^20.
                                                      p.add = {4, 4};
                                                      p.addStyle.oneBitCodes = false;
                                                      p.extraAdd = (1u << 20) - 1;
                                                  })},
        {"delta_width_33", plainSeed(0,
                                     [](auto& p) {
                                         p.remove = {1, 2};
                                         // Only the remove list's style is forced, so the add list
                                         // keeps its usual coding.
                                         p.removeStyle.forcedWidth = 33;
                                     })},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "jampacket_fuzz", seeds);
}

}  // namespace
}  // namespace routing

// The jamlinks_fuzz corpus, made by the map file writer: a table in each of
// the three forms, with a key that has records, an edge with links and, for
// the packed form, the position of its first record.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/sections/JamLinkTables.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/JamLinkTableWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// Puts the number to ask for in front of the table, low byte first: 258 becomes 2, 1, 0, 0. The
// test skips these four bytes before reading the table.
Bytes seedInput(std::uint32_t asked, const Bytes& table) {
    Bytes b{static_cast<std::uint8_t>(asked), static_cast<std::uint8_t>(asked >> 8),
            static_cast<std::uint8_t>(asked >> 16), static_cast<std::uint8_t>(asked >> 24)};
    b.insert(b.end(), table.begin(), table.end());
    return b;
}

// The lists differ in length and content, so a lookup at the wrong index shows up: key 1 has two
// records against one for key 0, and edge 0 has links 10 and 13 against 7 for edge 1.
w::PlainJamLinkTable plainSeed(bool withMagic) {
    w::PlainJamLinkTable t;
    t.withMagic = withMagic;
    t.records = {{1, 2, 3, 0x5, 4}, {5, 6, 7, 0x1, 8}};
    t.keyRecords = {{0}, {1, 0}};
    t.edgeLinks = {{10, 13}, {7}};
    return t;
}

w::PackedJamLinkTable packedSeed() {
    w::PackedJamLinkTable t;
    t.shift = 2;
    t.recordWidth = 6;
    t.linkWidth = 10;
    t.mask1 = 0xFFFFFFF0u;
    t.mask2 = 0xFFFFFF00u;
    t.values = {70, 80};
    w::PackedJamRecord a;
    a.groups = {{true, 9, 3, 1, true}, {false, 0, 2, 0, false}};
    a.links = {100, 104, 130};
    w::PackedJamRecord b;
    b.groups = {{false, 0, 1, 0, false}};
    b.links = {5};
    t.records = {a, b};
    return t;
}

testing::FuzzSeeds jamLinkFuzzSeeds() {
    testing::FuzzSeeds seeds;
    seeds.emplace_back("plain", seedInput(1, w::writePlainJamLinkTable(plainSeed(true)).bytes));
    seeds.emplace_back("plain_without_magic",
                       seedInput(1, w::writePlainJamLinkTable(plainSeed(false)).bytes));
    const w::WrittenPackedJamLinkTable packed = w::writePackedJamLinkTable(packedSeed());
    // Index 1 picks the second record, b, whose only link is the 5 the test expects.
    seeds.emplace_back("packed", seedInput(packed.positions[1], packed.bytes));
    return seeds;
}

TEST(JamLinkTables, FuzzSeedCorpusIsTheWritersTables) {
    const testing::FuzzSeeds seeds = jamLinkFuzzSeeds();
    testing::expectCommittedFuzzSeeds(__FILE__, "jamlinks_fuzz", seeds);
    // Every seed is sound: its key, edge or record gives links.
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        // The holder is built on this stream, so the stream is declared first and destroyed last.
        os::CMemoryInputStream stream(bytes.data() + 4, static_cast<std::uint32_t>(bytes.size() - 4));
        JamLinkTableHolder holder(stream);
        // Only the lowest prefix byte is read back, which holds while the number asked stays below
        // 256; 260 would come back as 4.
        const std::uint32_t asked = bytes[0];
        std::vector<std::uint32_t> links;
        // The seed's name selects the checks, so a renamed packed seed would be tested as a plain
        // table.
        if (name == "packed") {
            JamRecord r;
            holder.record(asked, r);
            holder.links(JamLinkRequest::forRecord(r), links);
            EXPECT_EQ(links, (std::vector<std::uint32_t>{5}));
        } else {
            std::vector<JamRecord> records;
            holder.recordsForKey(1, asked, records);
            EXPECT_EQ(records.size(), 2u);
            // Flipping the low bit turns the asked 1 into edge 0, so one seed number covers a key
            // and a different edge.
            holder.links(JamLinkRequest::forEdge(asked ^ 1), links);
            EXPECT_EQ(links, (std::vector<std::uint32_t>{10, 13}));
        }
    }
}

}  // namespace
}  // namespace map

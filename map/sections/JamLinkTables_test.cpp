#include "map/sections/JamLinkTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/MapExceptions.h"
#include "mapwriter/JamLinkTableWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;
using Links = std::vector<std::uint32_t>;

struct Opened {
    explicit Opened(Bytes b)
        : bytes(std::move(b)), stream(bytes.data(), static_cast<std::uint32_t>(bytes.size())) {}
    Bytes bytes;
    os::CMemoryInputStream stream;
};

// Three records with flag words 0b011, 0b110, 0b001; key 0 holds records
// 0 and 1, key 1 none, key 2 records 2 and 0; edge 0 has three links, edge 1
// none.
w::PlainJamLinkTable plainTable(bool withMagic) {
    w::PlainJamLinkTable t;
    t.withMagic = withMagic;
    t.records = {{10, 11, 12, 0b011, 14}, {20, 21, 22, 0b110, 24}, {30, 31, 32, 0b001, 34}};
    t.keyRecords = {{0, 1}, {}, {2, 0}};
    t.edgeLinks = {{100, 201, 302}, {}};
    return t;
}

class PlainJamLinks : public ::testing::TestWithParam<bool> {};

TEST_P(PlainJamLinks, AnswerAllThreeQuestions) {
    Opened o(w::writePlainJamLinkTable(plainTable(GetParam())).bytes);
    JamLinkTableHolder holder(o.stream);
    EXPECT_EQ(holder.form(),
              GetParam() ? JamLinkTableHolder::Form::Plain : JamLinkTableHolder::Form::PlainWithoutMagic);

    struct Case {
        std::uint32_t mask, key;
        std::vector<std::uint32_t> firstWords;
    };
    for (const Case& c : {Case{0, 0, {10, 20}}, Case{0b001, 0, {10}}, Case{0b010, 0, {10, 20}},
                          Case{0b100, 2, {}}, Case{0b001, 2, {30, 10}}, Case{0b111, 0, {}}}) {
        std::vector<JamRecord> out(1);
        out[0].words[0] = 999;
        holder.recordsForKey(c.mask, c.key, out);
        std::vector<std::uint32_t> first;
        for (const JamRecord& r : out) first.push_back(r.words[0]);
        EXPECT_EQ(first, c.firstWords) << "mask " << c.mask << " key " << c.key;
    }

    // A key whose pair is equal leaves the list as it was.
    std::vector<JamRecord> kept(2);
    kept[1].words[4] = 7;
    holder.recordsForKey(0, 1, kept);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].words[4], 7u);

    Links links{5};
    holder.links(JamLinkRequest::forEdge(0), links);
    EXPECT_EQ(links, (Links{100, 201, 302}));
    holder.links(JamLinkRequest::forEdge(1), links);
    EXPECT_EQ(links, (Links{303, 200, 101}));
    holder.links(JamLinkRequest::forEdge(3), links);
    EXPECT_TRUE(links.empty());

    JamRecord r;
    holder.record(1, r);
    EXPECT_EQ(r.words, (std::array<std::uint32_t, 5>{20, 21, 22, 0b110, 24}));
    // Record number 3 equals the count: not read.
    holder.record(3, r);
    EXPECT_EQ(r.words[0], 20u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutMagic, PlainJamLinks, ::testing::Bool());

TEST(PlainJamLinksDamage, HeaderAndRangesAreChecked) {
    {
        w::PlainJamLinkTable t = plainTable(true);
        t.version = 2;
        Opened o(w::writePlainJamLinkTable(t).bytes);
        EXPECT_THROW(JamLinkTableHolder{o.stream}, MapFormatException);
    }
    const w::WrittenPlainJamLinkTable good = w::writePlainJamLinkTable(plainTable(false));
    // Moving each position past the end makes the question that reads there
    // fail, never read outside the table.
    for (std::uint32_t field = 0; field < 5; ++field) {
        Bytes b = good.bytes;
        b[good.positionsOffset + 8 * field + 3] = 0x7F;
        Opened o(b);
        JamLinkTableHolder holder(o.stream);
        std::vector<JamRecord> out;
        Links links;
        JamRecord r;
        const bool threw = [&] {
            try {
                holder.recordsForKey(0, 0, out);
                holder.links(JamLinkRequest::forEdge(0), links);
                holder.record(0, r);
            } catch (const MapFormatException&) {
                return true;
            }
            return false;
        }();
        EXPECT_TRUE(threw) << "position " << field;
    }
    // An edge range that runs backwards.
    {
        w::PlainJamLinkTable t = plainTable(false);
        Bytes b = w::writePlainJamLinkTable(t).bytes;
        // The edge link index follows the key index (4 words) and the ids
        // (4 words) after the 48-byte header: make edge 0's end 0 < start 3.
        const std::size_t linkIndex = 48 + 16 + 16;
        b[linkIndex] = 3;
        b[linkIndex + 4] = 0;
        Opened o(b);
        JamLinkTableHolder holder(o.stream);
        Links links;
        EXPECT_THROW(holder.links(JamLinkRequest::forEdge(0), links), MapFormatException);
    }
    // An id list naming a record past the count yields only the real ones.
    {
        w::PlainJamLinkTable t = plainTable(false);
        t.keyRecords = {{0, 7, 2}};
        Opened o(w::writePlainJamLinkTable(t).bytes);
        JamLinkTableHolder holder(o.stream);
        std::vector<JamRecord> out;
        holder.recordsForKey(0, 0, out);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1].words[0], 30u);
    }
    // A record area promising more records than it holds.
    {
        w::PlainJamLinkTable t = plainTable(false);
        t.extraRecordCount = 2;
        Opened o(w::writePlainJamLinkTable(t).bytes);
        JamLinkTableHolder holder(o.stream);
        JamRecord r;
        EXPECT_THROW(holder.record(4, r), MapFormatException);
    }
    // Too short to hold even a magic.
    {
        Opened o(Bytes{1, 2});
        EXPECT_THROW(JamLinkTableHolder{o.stream}, MapFormatException);
    }
}

// Two records: the first has three groups (value A in the second, the third
// carries another value that is skipped) and links 40, 43, 50; the second a
// single group without value and no links.
w::PackedJamLinkTable packedTable() {
    w::PackedJamLinkTable t;
    t.shift = 4;
    t.recordWidth = 9;
    t.linkWidth = 12;
    t.mask1 = 0xFFFFFF00u;  // clear bits 0-7: widths 0 to 7
    t.mask2 = 0xFFFFFFF0u;
    t.values = {1000, 2000, 3000};
    w::PackedJamRecord a;
    a.groups = {{false, 0, 5, 2, true}, {true, 300, 7, 0, false}, {true, 17, 1, 1, true}};
    a.links = {40, 43, 50};
    w::PackedJamRecord b;
    b.groups = {{false, 0, 0, 1, false}};
    t.records = {a, b};
    return t;
}

TEST(PackedJamLinks, DecodesRecordsAndTheirLinks) {
    const w::WrittenPackedJamLinkTable written = w::writePackedJamLinkTable(packedTable());
    Opened o(written.bytes);
    JamLinkTableHolder holder(o.stream);
    EXPECT_EQ(holder.form(), JamLinkTableHolder::Form::Packed);

    JamRecord a;
    holder.record(written.positions[0], a);
    EXPECT_EQ(a.words[0], 300u);
    EXPECT_EQ(a.words[1], 5u << 4);
    EXPECT_EQ(a.words[2], 1 + 2 * written.bitCounts[0]);
    EXPECT_EQ(a.words[3], 3000u);
    EXPECT_EQ(a.words[4], written.positions[0]);

    JamRecord b;
    holder.record(written.positions[1], b);
    EXPECT_EQ(b.words,
              (std::array<std::uint32_t, 5>{0, 0, 2 * written.bitCounts[1], 2000, written.positions[1]}));

    Links links{9};
    holder.links(JamLinkRequest::forRecord(a), links);
    // The flag of the first group is set: reversed, bit 0 flipped.
    EXPECT_EQ(links, (Links{51, 42, 41}));
    JamRecord even = a;
    even.words[2] -= 1;
    holder.links(JamLinkRequest::forRecord(even), links);
    EXPECT_EQ(links, (Links{40, 43, 50}));
    holder.links(JamLinkRequest::forRecord(b), links);
    EXPECT_TRUE(links.empty());

    // The packed form keeps no key lists.
    std::vector<JamRecord> out(1);
    holder.recordsForKey(0, 0, out);
    EXPECT_EQ(out.size(), 1u);
}

TEST(PackedJamLinksDamage, HeaderTablesAndRecordsAreChecked) {
    struct Case {
        const char* what;
        void (*damage)(w::PackedJamLinkTable&);
    };
    for (const Case& c : {Case{"version", [](w::PackedJamLinkTable& t) { t.version = 2; }},
                          Case{"unreadable tables", [](w::PackedJamLinkTable& t) { t.badTable = true; }},
                          Case{"shift", [](w::PackedJamLinkTable& t) { t.shift = 32; }},
                          Case{"record width", [](w::PackedJamLinkTable& t) { t.recordWidth = 33; }}}) {
        w::PackedJamLinkTable t = packedTable();
        c.damage(t);
        Opened o(w::writePackedJamLinkTable(t).bytes);
        EXPECT_THROW(JamLinkTableHolder{o.stream}, MapFormatException) << c.what;
    }
    // A value index past the value list, and a record past the area.
    w::PackedJamLinkTable t = packedTable();
    t.values.resize(2);
    const w::WrittenPackedJamLinkTable written = w::writePackedJamLinkTable(t);
    Opened o(written.bytes);
    JamLinkTableHolder holder(o.stream);
    JamRecord r;
    EXPECT_THROW(holder.record(written.positions[0], r), MapFormatException);
    EXPECT_THROW(holder.record(0x7FFFFFFFu, r), MapFormatException);
    Links links;
    EXPECT_THROW(holder.links(JamLinkRequest{0, 0x7FFFFFFFu, 0x7FFFFFFFu}, links), MapFormatException);
}

}  // namespace
}  // namespace map

/*
 * Checks the routing index reader against tables that the map file writer builds in memory. A
 * sample description is written to bytes, a table is opened over them, and lookups, links and
 * entry values are compared with what was described. Damaged tables come from the same sample with
 * a count or a table position overridden, usually after a first write has shown the real
 * positions. The last test is separate and compares short texts with the natural and the plain
 * string comparator.
 */
#include "map/sections/RoutingIndex.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/RoutingIndexWriter.h"

namespace map {
namespace {

namespace w = writer;
using app::RoutingGraph;

std::uint32_t indexId(std::int32_t mapNumber, std::int32_t local) {
    return static_cast<std::uint32_t>(RoutingGraph::makeElementId(mapNumber, local));
}

// Entry 0 links maps 0, 2 (twice: the value-0 link is the one filed), 5
// and 7 (no value-0 link) and, beyond the short form, map 40; entry 1 has
// no links.  Values are filed for maps 0 and 2 (map 1 has none) and for 40.
w::RoutingIndexDescription indexSample() {
    w::RoutingIndexDescription d;
    w::RoutingIndexEntry e0;
    // Bit 31 is set, so entryValues has to bring back all 32 bits unchanged.
    e0.first = 0xDEADBEEF;
    e0.second = 17;
    e0.links = {{indexId(0, 9), 0, true},  {indexId(2, 4), 0, false}, {indexId(2, 5), 3, true},
                {indexId(5, 1), 0, false}, {indexId(7, 2), 1, false}, {indexId(40, 3), 0, true}};
    w::RoutingIndexEntry e1;
    e1.first = 1;
    e1.second = 2;
    d.entries = {e0, e1};
    // Slots are map numbers, so 41 of them cover maps 0 to 40, and map 41 is the first one beyond.
    d.valuesByMap.resize(41);
    // The local numbers rise with gaps (2, 5, 6 and 8 are missing), which gives the lookup test
    // ids that fall between records. The value 1000 needs 10 bits where 70 needs 7.
    d.valuesByMap[0] = {{indexId(0, 1), 10},
                        {indexId(0, 3), 30},
                        {indexId(0, 4), 40},
                        {indexId(0, 7), 70},
                        {indexId(0, 9), 1000}};
    // A filed 0 must come back as 0 and stay distinct from the -1 of an element that is not filed.
    d.valuesByMap[2] = {{indexId(2, 6), 0}};
    d.valuesByMap[40] = {{indexId(40, 1), 5}, {indexId(40, 2), 6}};
    return d;
}

// Holds a written index together with the source and the table that read it. The source is given
// the address of the written bytes and the table the address of the source, so the members are
// declared in that order and destroyed in reverse, the table first. A copy would need its source
// and table set up anew.
struct OpenedIndex {
    explicit OpenedIndex(const w::RoutingIndexDescription& d) : written(w::writeRoutingIndex(d)) {
        source.emplace(written.bytes.data(), written.bytes.size());
    }
    // Separate from the constructor so that a test can open the table at another offset, or use
    // only the written result as a probe.
    RoutingIndexTable& open() {
        table.open(&*source, written.headerOffset);
        return table;
    }
    w::WrittenRoutingIndex written;
    std::optional<testing::BorrowedSource> source;
    RoutingIndexTable table;
};

TEST(RoutingIndexTable, LookupFindsEveryFiledValueAndNothingElse) {
    OpenedIndex o(indexSample());
    const RoutingIndexTable& t = o.open();
    // The expected value is 64 bits wide, so -1 for "not filed" cannot meet an unsigned 32-bit
    // value. Map 39 is covered but has no values, unlike map 41 in the next test.
    const std::vector<std::pair<std::uint32_t, std::int64_t>> cases = {
        {indexId(0, 1), 10},  {indexId(0, 3), 30},   {indexId(0, 4), 40},
        {indexId(0, 7), 70},  {indexId(0, 9), 1000}, {indexId(2, 6), 0},
        {indexId(40, 1), 5},  {indexId(40, 2), 6},   {indexId(0, 0), -1},  // below the first
        {indexId(0, 5), -1},                                               // between records
        {indexId(0, 8), -1},                                               // between the last two
        {indexId(0, 10), -1},                                              // past the last
        {indexId(1, 1), -1},                                               // a map whose row count is 0
        {indexId(2, 5), -1},                                               // the only record is another
        {indexId(39, 1), -1},
    };
    for (const auto& [element, value] : cases)
        EXPECT_EQ(t.lookup(static_cast<RoutingIndexTable::ElementId>(element)), value) << std::hex << element;
}

TEST(RoutingIndexTable, LookupOfAMapBeyondTheCoveredOnesReadsNothing) {
    w::RoutingIndexDescription d = indexSample();
    OpenedIndex probe(d);
    // The first write supplies the real positions; only the one for the map rows is changed, so
    // the other tables still read correctly.
    std::array<std::uint32_t, 7> p = probe.written.positions;
    // The map rows lie far outside the map: any read of them would throw.
    p[3] = 0x7FFFFFF0;
    d.positions = p;
    OpenedIndex o(d);
    const RoutingIndexTable& t = o.open();
    EXPECT_EQ(t.lookup(static_cast<RoutingIndexTable::ElementId>(indexId(41, 1))), -1);
    EXPECT_EQ(t.lookup(static_cast<RoutingIndexTable::ElementId>(indexId(158, 1))), -1);
    // Map 40 is covered, so its row is read and the bad position shows. This proves that the two
    // -1 results above came without touching a row.
    EXPECT_THROW(t.lookup(static_cast<RoutingIndexTable::ElementId>(indexId(40, 1))), MapFormatException);
}

TEST(RoutingIndexTable, FindLinkTakesTheValueZeroLinkOfTheWantedMap) {
    OpenedIndex o(indexSample());
    const RoutingIndexTable& t = o.open();
    // The 64-bit column takes both a full unsigned id and -1 before the cast to ElementId. Maps 1,
    // 3 and 6 fall between linked maps, and 41 comes after the last one.
    const std::vector<std::pair<std::int32_t, std::int64_t>> cases = {
        {0, indexId(0, 9)},
        {2, indexId(2, 4)},
        {5, indexId(5, 1)},
        {40, indexId(40, 3)},
        {7, -1},  // its only link has a value
        {1, -1},
        {3, -1},
        {6, -1},
        {41, -1},
    };
    for (const auto& [mapNumber, element] : cases)
        EXPECT_EQ(t.findLink(0, mapNumber), static_cast<RoutingIndexTable::ElementId>(element)) << mapNumber;
    EXPECT_EQ(t.findLink(1, 0), -1);  // an entry without links
}

TEST(RoutingIndexTable, EntryValuesAndLinksReadTheEntriesRecords) {
    OpenedIndex o(indexSample());
    const RoutingIndexTable& t = o.open();
    EXPECT_EQ(t.entryValues(0), std::make_pair(0xDEADBEEFu, 17u));
    EXPECT_EQ(t.entryValues(1), std::make_pair(1u, 2u));

    // Flag and element are compared in the order the links were described; the links' values are
    // left out here and matter in the findLink test.
    std::vector<std::pair<bool, std::uint32_t>> got;
    RoutingIndexTable::LinkIterator it = t.links(0);
    while (auto link = it.next()) got.emplace_back(link->flag, static_cast<std::uint32_t>(link->element));
    const std::vector<std::pair<bool, std::uint32_t>> want = {{true, indexId(0, 9)},  {false, indexId(2, 4)},
                                                              {true, indexId(2, 5)},  {false, indexId(5, 1)},
                                                              {false, indexId(7, 2)}, {true, indexId(40, 3)}};
    EXPECT_EQ(got, want);
    RoutingIndexTable::LinkIterator none = t.links(1);
    EXPECT_FALSE(none.next());
}

TEST(RoutingIndexTable, ATableAtOffsetZeroIsEmpty) {
    OpenedIndex o(indexSample());
    // Uses the table directly, since o.open() would pass the real header offset instead of 0.
    RoutingIndexTable& t = o.table;
    t.open(&*o.source, 0);
    // The cast gives both pointers the same const type, which a braced list in a range-for needs.
    // An opened-at-zero table and the shared empty one must behave alike.
    for (const RoutingIndexTable* table :
         {static_cast<const RoutingIndexTable*>(&t), &RoutingIndexTable::empty()}) {
        EXPECT_TRUE(table->isEmpty());
        EXPECT_EQ(table->entryValues(0), std::make_pair(0u, 0u));
        // On an empty table an entry index is not an error: links(3) just ends at once, whereas
        // links(1000) on a filled table throws.
        RoutingIndexTable::LinkIterator it = table->links(3);
        EXPECT_FALSE(it.next());
        EXPECT_EQ(table->findLink(0, 0), -1);
        EXPECT_EQ(table->lookup(static_cast<RoutingIndexTable::ElementId>(indexId(0, 1))), -1);
    }
}

TEST(RoutingIndexTable, RecordsOutsideTheMapAreFormatErrors) {
    {
        // The header does not fit.
        std::vector<std::uint8_t> bytes(20, 0);
        // With the header at offset 4 only 16 of the 20 bytes are left, and open() itself must
        // refuse that.
        testing::BorrowedSource source(bytes.data(), bytes.size());
        RoutingIndexTable t;
        EXPECT_THROW(t.open(&source, 4), MapFormatException);
    }
    {
        // An entry index past the entries' table and the map.
        OpenedIndex o(indexSample());
        const RoutingIndexTable& t = o.open();
        EXPECT_THROW(t.entryValues(1000), MapFormatException);
        EXPECT_THROW(t.links(1000), MapFormatException);
    }
    {
        // An entry claiming more links than the map holds.
        w::RoutingIndexDescription d = indexSample();
        // Overrides the real count of 0. The error is expected from links() itself, before next()
        // is ever called.
        d.entries[1].count = 5000;
        d.entries[1].start = 0;
        OpenedIndex o(d);
        const RoutingIndexTable& t = o.open();
        EXPECT_THROW(t.links(1), MapFormatException);
        EXPECT_THROW(t.findLink(1, 0), MapFormatException);
    }
    {
        // Value records running past the end of the map.
        w::RoutingIndexDescription d = indexSample();
        OpenedIndex probe(d);
        std::array<std::uint32_t, 7> p = probe.written.positions;
        // The records start two bytes before the end, inside the map, so a check of the start
        // alone would let them through.
        p[2] = static_cast<std::uint32_t>(probe.written.bytes.size() - 2);
        d.positions = p;
        OpenedIndex o(d);
        const RoutingIndexTable& t = o.open();
        EXPECT_THROW(t.lookup(static_cast<RoutingIndexTable::ElementId>(indexId(0, 1))), MapFormatException);
    }
}

// Widens byte by byte up to the terminating zero, so it suits plain ASCII only, and s must not be
// null.
os::String asText(const char* s) {
    std::u16string wide;
    for (; *s; ++s) wide.push_back(static_cast<char16_t>(*s));
    return os::String(wide.c_str());
}

TEST(NaturalStringComparator, OrdersDigitRunsByValueAndTextWithoutCase) {
    const StringComparator& natural = NaturalStringComparator::natural();
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const std::vector<Case> cases = {
        {"a2", "a10", -1},   {"a10", "b", -1},     {"a10", "a10", 0}, {"ABC", "abc", 0},
        {"a", "a1", -1},     {"", "a", -1},        {"", "", 0},       {"1", "a", 1},  // a number beats a text
        {"0", "1", -1},      {"00", "0", 1},  // each 0 is a token: two tokens beat one
        {"07", "7", -1},                      // 0 then 7 against 7: 0 < 7
        {"x9y", "x10y", -1}, {"x10y", "x10z", -1},
    };
    for (const Case& c : cases) {
        const int got = natural.compare(asText(c.a), asText(c.b));
        // Reduces any result to -1, 0 or 1, since only the sign counts: -7 gives 0 - 1 = -1.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, which sorting relies on.
        const int back = natural.compare(asText(c.b), asText(c.a));
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
    const StringComparator& plain = StringComparator::plain();
    // Compared character by character, '2' is above '1', so "a2" comes after "a10", the reverse of
    // the natural order.
    EXPECT_GT(plain.compare(asText("a2"), asText("a10")), 0);
    EXPECT_EQ(plain.compare(asText("a2"), asText("a2")), 0);
}

}  // namespace
}  // namespace map

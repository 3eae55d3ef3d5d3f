/*
 * Checks the dictionary against areas produced by the map writer, comparing each decoded table
 * with the description it was written from. Damage is made either in the description before
 * writing or in the finished bytes, depending on which layer should notice it. The cache tests
 * change the bytes beneath a live dictionary: an unchanged answer then proves a cache hit, and a
 * changed one a new decode. The sources borrow their bytes, so an area has to outlive every source
 * and dictionary made from it.
 */
#include "map/sections/AttributeDictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/RefusingHeap.h"
#include "map/MapExceptions.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/SampleDictionary.h"
#include "mapwriter/AttributeDictionaryWriter.h"
#include "mapwriter/BitSink.h"

namespace map {
namespace {

namespace w = writer;

// A dictionary area behind a few bytes of other data, as in a map file.
struct Area {
    std::vector<std::uint8_t> file;
    std::uint64_t offset = 0;
    w::WrittenAttributeDictionary written;
    // The source refers to file's bytes, so this object must stay alive and file must not be
    // resized while the source is in use.
    testing::BorrowedSource source() const { return testing::BorrowedSource(file.data(), file.size()); }
};

// The prefix makes the area start at a non-zero offset, so a position wrongly counted from the
// file's start lands on other bytes and shows up.
Area area(const w::AttributeDictionaryDescription& d, std::size_t prefix = 6) {
    Area a;
    a.written = w::writeAttributeDictionary(d);
    a.file.assign(prefix, 0xEE);
    a.offset = prefix;
    a.file.insert(a.file.end(), a.written.bytes.begin(), a.written.bytes.end());
    return a;
}

// A failed ASSERT leaves only this helper, and the caller's loop goes on, so the text in what has
// to identify the table.
void expectTable(const TurnTable& t, const w::TurnTableContent& c, bool extras, const std::string& what) {
    ASSERT_EQ(t.rows, c.rows) << what;
    ASSERT_EQ(t.columns, c.columns) << what;
    ASSERT_EQ(t.cells.size(), c.rows * c.columns) << what;
    for (std::uint32_t r = 0; r < c.rows; ++r) {
        for (std::uint32_t col = 0; col < c.columns; ++col) {
            const std::size_t i = r * c.columns + col;
            EXPECT_EQ(t.turnCode(r, col), c.codes[i]) << what << " cell " << i;
            // Extras left out of the description are expected as 0, as are all of them before
            // version 2.
            const std::uint32_t extra = extras && i < c.extras.size() ? c.extras[i] : 0;
            EXPECT_EQ(t.extra(r, col), extra) << what << " cell " << i;
        }
    }
}

TEST(TurnTableDictionary, DecodesEveryVersionAndEncoding) {
    for (std::uint32_t version : {0u, 1u, 2u}) {
        for (std::uint32_t encoding : {0u, 1u, 2u}) {
            const std::string what = "v" + std::to_string(version) + " e" + std::to_string(encoding);
            const w::AttributeDictionaryDescription d = testing::sampleDictionary(version, encoding);
            const Area a = area(d);
            testing::BorrowedSource source = a.source();
            TurnTableDictionary dictionary(source, a.offset);
            EXPECT_EQ(dictionary.version(), version);
            EXPECT_EQ(dictionary.entryCount(), 4u);
            // Four entries need three bits, because the width is that of the count 4 and not of
            // the highest code 3.
            EXPECT_EQ(dictionary.codeWidth(), 3u);
            // Decoded out of order into one table: each replaces the last.
            TurnTable t;
            // Table 0 comes up twice, the second time after others have been decoded, so leftovers
            // of an earlier table would show.
            for (std::uint32_t code : {3u, 0u, 2u, 1u, 0u}) {
                dictionary.turnTable(code, t);
                expectTable(t, d.tables[code], version >= 2, what + " table " + std::to_string(code));
            }

            // A node record's code and an edge record's slots, then a marker.
            w::BitSink record;
            // Code 5 lies outside the four entries on purpose: readCode returns the bits as they
            // are, and only turnTable checks the range.
            record.put(5, 3);
            for (std::uint32_t slot : {200u, 3u, 7u}) w::encodeSlot(record, a.written, slot);
            // The marker comes out right only if the code and the three slots used up exactly
            // their own bits.
            record.put(0x2D, 6);
            os::CMemoryInputStream stream(record.bytes().data(),
                                          static_cast<std::uint32_t>(record.bytes().size()));
            os::BitReader bits = os::BitReader::BitReaderAt(stream, 0, 0);
            EXPECT_EQ(dictionary.readCode(bits), 5u) << what;
            EXPECT_EQ(dictionary.readSlot(bits), 200u) << what;
            EXPECT_EQ(dictionary.readSlot(bits), 3u) << what;
            EXPECT_EQ(dictionary.readSlot(bits), 7u) << what;
            EXPECT_EQ(bits.read(6), 0x2Du) << what;
        }
    }
}

TEST(TurnTableDictionary, EmptySlotTableReadsNothing) {
    for (std::uint32_t encoding : {0u, 1u, 2u}) {
        w::AttributeDictionaryDescription d = testing::sampleDictionary(1, encoding);
        d.slotValues.clear();
        const Area a = area(d);
        testing::BorrowedSource source = a.source();
        TurnTableDictionary dictionary(source, a.offset);
        const std::uint8_t bytes[4] = {0xA5, 0xA5, 0xA5, 0xA5};
        os::CMemoryInputStream stream(bytes, 4);
        os::BitReader bits = os::BitReader::BitReaderAt(stream, 0, 0);
        EXPECT_EQ(dictionary.readSlot(bits), 0u) << encoding;
        EXPECT_EQ(dictionary.readSlot(bits), 0u) << encoding;
        // Reading the first byte whole after two slot reads shows that neither moved the reader.
        EXPECT_EQ(bits.read(8), 0xA5u) << encoding;
        // The tables behind the empty one are still found.
        TurnTable t;
        // An empty slot table still takes its place in the area. If its length were misread, the
        // data behind it would be looked for in the wrong place.
        dictionary.turnTable(3, t);
        expectTable(t, d.tables[3], false, "behind an empty slot table");
    }
}

TEST(TurnTableDictionary, DamagedAreasThrowTheFormatError) {
    struct Case {
        const char* name;
        void (*breakIt)(w::AttributeDictionaryDescription&);
    } cases[] = {
        {"magic", [](w::AttributeDictionaryDescription& d) { d.magic = "YRCX"; }},
        {"version 3", [](w::AttributeDictionaryDescription& d) { d.version = 3; }},
        {"offsets past the area",
         [](w::AttributeDictionaryDescription& d) {
             // 0x10000000 offsets of 31 bits come to over 8 thousand million bits, far more than
             // the area holds. The constructor has to refuse this from the header alone, before it
             // reads any table.
             d.entryCount = 0x10000000;
             d.offsetWidth = 31;
         }},
    };
    for (const Case& c : cases) {
        w::AttributeDictionaryDescription d = testing::sampleDictionary(2, 2);
        c.breakIt(d);
        const Area a = area(d);
        testing::BorrowedSource source = a.source();
        EXPECT_THROW(TurnTableDictionary(source, a.offset), MapFormatException) << c.name;
    }
    // Cut short inside the header or inside the code tables, or placed past
    // the map's end; or a table encoding that does not exist.
    const Area whole = area(testing::sampleDictionary(2, 2));
    Area encoding3 = whole;
    // Byte 5 follows the four magic bytes and the version, so it is the table encoding. It is
    // patched in the finished bytes, which leaves the rest of the area valid.
    encoding3.file[encoding3.offset + 5] = 3;
    testing::BorrowedSource encoding3Source = encoding3.source();
    EXPECT_THROW(TurnTableDictionary(encoding3Source, encoding3.offset), MapFormatException);
    // The first cut leaves 10 bytes, or 80 of the header's 85 bits. The second takes away the last
    // two bytes in front of the table data, so the header is whole but the code tables run past
    // the end.
    for (std::size_t end : {whole.offset + 10, whole.offset + whole.written.dataBase - 2}) {
        testing::BorrowedSource cut(whole.file.data(), end);
        EXPECT_THROW(TurnTableDictionary(cut, whole.offset), MapFormatException) << end;
    }
    testing::BorrowedSource source = whole.source();
    // One byte behind the end, where not even an empty area can start.
    EXPECT_THROW(TurnTableDictionary(source, whole.file.size() + 1), MapFormatException);
}

TEST(TurnTableDictionary, TablesOutsideTheAreaThrowTheFormatError) {
    // Codes outside the dictionary, offsets past the end, sizes beyond a
    // byte, and cells running past the area's end.
    w::AttributeDictionaryDescription d = testing::sampleDictionary(2, 2);
    // These become codes 4 and 5, behind the sample's four tables: one has too many rows for a
    // byte, the other has valid sizes and 256 cells that are cut off below.
    d.tables.push_back({300, 1, std::vector<std::uint32_t>(300, 1), {}});
    d.tables.push_back({16, 16, std::vector<std::uint32_t>(256, 2), {}});
    Area a = area(d);
    // Taken from the first writing. The area is written again with one more offset, which moves
    // the data part but not the tables' offsets relative to it.
    const std::uint32_t last = a.written.offsets.back();
    std::vector<std::uint32_t> offsets = a.written.offsets;
    // Code 6 gets an offset one byte behind the end of the table data.
    offsets.push_back(static_cast<std::uint32_t>(a.written.bytes.size() - a.written.dataBase + 1));
    d.offsets = offsets;
    // Seven entries in all, so 7 is the first code outside the dictionary and 100 lies well beyond
    // it.
    d.entryCount = static_cast<std::uint32_t>(offsets.size());
    a = area(d);
    // The last real table loses its cells: the area ends after its sizes.
    a.file.resize(a.offset + a.written.dataBase + last + 2);
    testing::BorrowedSource source = a.source();
    TurnTableDictionary dictionary(source, a.offset);
    TurnTable t;
    // A good decode first, so that the first failure below has rows and columns to clear.
    dictionary.turnTable(0, t);
    for (std::uint32_t code : {4u, 5u, 6u, 7u, 100u}) {
        EXPECT_THROW(dictionary.turnTable(code, t), MapFormatException) << code;
        EXPECT_EQ(t.rows * t.columns, 0) << code;
    }
}

// The area as the dictionary reads it, so that a test can change the bytes
// of a table after it was first decoded.
struct LiveArea {
    // The area is declared before the source and so is built first; the source then points into
    // its bytes. Damage is done in place, which keeps that pointer valid.
    explicit LiveArea(const w::AttributeDictionaryDescription& d)
        : a(area(d)), source(a.file.data(), a.file.size()) {}
    // Turns every cell of table code into another value: the codes of the
    // table's bytes are flipped, so a decode gives something else.
    void damage(std::uint32_t code) {
        const std::size_t start = a.offset + a.written.dataBase + a.written.offsets[code];
        // Flips everything up to the file's end and not just this table's bytes, so tables stored
        // behind it are damaged too.
        for (std::size_t i = start; i < a.file.size(); ++i) a.file[i] ^= 0xFF;
    }
    Area a;
    testing::BorrowedSource source;
};

TEST(AttributeDictionary, CachedTablesAreServedWithoutDecoding) {
    const w::AttributeDictionaryDescription d = testing::sampleDictionary(2, 2);
    LiveArea live(d);
    AttributeDictionary dictionary(live.source, live.a.offset);
    TurnTable t;
    dictionary.turnTable(0, t);
    dictionary.turnTable(3, t);
    // 2 + 6 x 4 bytes each.
    EXPECT_EQ(dictionary.cache().count(), 2u);
    EXPECT_EQ(dictionary.cache().usedBytes(), 52u);
    // From here on a decode would read flipped bytes, so a table that still matches can only have
    // come from the cache.
    live.damage(0);
    for (std::uint32_t code : {0u, 3u, 0u}) {
        dictionary.turnTable(code, t);
        expectTable(t, d.tables[code], true, "cached " + std::to_string(code));
    }

    // Warm: a hit allocates nothing.
    os::testing::RefusingHeap heap;
    // Counted only after both tables are cached and t has held tables of their size. The loop
    // builds no strings, so any new request would come from the look-up itself.
    const std::uint32_t before = heap.requests();
    for (int i = 0; i < 10; ++i) dictionary.turnTable(i % 2 == 0 ? 0 : 3, t);
    EXPECT_EQ(heap.requests(), before);
}

TEST(AttributeDictionary, BudgetBelowOneTableDecodesEveryTime) {
    const w::AttributeDictionaryDescription d = testing::sampleDictionary(2, 2);
    LiveArea live(d);
    // Table 0's cached form takes 26 bytes.
    AttributeDictionary dictionary(live.source, live.a.offset, 1024, 25);
    TurnTable t;
    dictionary.turnTable(0, t);
    expectTable(t, d.tables[0], true, "first");
    EXPECT_EQ(dictionary.cache().count(), 0u);
    // Smaller tables still fit: table 2 takes 6 bytes.
    dictionary.turnTable(2, t);
    EXPECT_EQ(dictionary.cache().count(), 1u);
    live.damage(0);
    bool changed = false;
    try {
        dictionary.turnTable(0, t);
        // The values are table 0's own: 2 x 3 cells, turn code 5 in the last and extra 1 in the
        // first. A difference in any of them shows that the bytes were read again.
        changed = t.rows != 2 || t.columns != 3 || t.turnCode(1, 2) != 5 || t.extra(0, 0) != 1;
    } catch (const os::Exception&) {
        // Flipped bytes may also fail to decode at all, which proves a new decode just as well.
        changed = true;
    }
    EXPECT_TRUE(changed);
}

TEST(AttributeDictionary, EntryLimitAndMemoryRegistration) {
    const w::AttributeDictionaryDescription d = testing::sampleDictionary(1, 2);
    const Area a = area(d);
    testing::BorrowedSource source = a.source();
    // Other holders may already be registered in this process, so the test compares with this
    // count and not with fixed numbers.
    const std::uint32_t holders = os::MemoryPressure::instance().holderCount();
    {
        // Room for two entries but plenty of bytes, so it is the entry limit that takes effect
        // when four tables are decoded.
        AttributeDictionary dictionary(source, a.offset, 2, 18432);
        EXPECT_EQ(os::MemoryPressure::instance().holderCount(), holders + 1);
        TurnTable t;
        for (std::uint32_t code : {0u, 1u, 2u, 3u}) dictionary.turnTable(code, t);
        EXPECT_EQ(dictionary.cache().count(), 2u);
        // The registry's call reaches the cache and reports its bytes.
        EXPECT_GE(dictionary.holder().release(1), 6u + 26u);
        // Only one byte was asked for, yet the cache gives up everything it holds. At least 32
        // bytes are expected back: 6 for a one-cell table and 26 for one of six cells.
        EXPECT_EQ(dictionary.cache().count(), 0u);
        dictionary.turnTable(0, t);
        // Releasing costs only the cached copies; the next request decodes the table again.
        // Version 1 carries no extras, hence the false.
        expectTable(t, d.tables[0], false, "after the release");
    }
    // Leaving the block destroyed the dictionary, which must have taken its registration with it.
    EXPECT_EQ(os::MemoryPressure::instance().holderCount(), holders);
}

}  // namespace
}  // namespace map

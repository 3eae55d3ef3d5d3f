/*
 * Checks the table reader against sections built by the map file writer from small descriptions.
 * Most tests start from town(), change a field or two, open the bytes through openTable() and
 * compare lookups with values worked out by hand. Damaged sources make chosen words unreadable to
 * show which calls swallow a stream failure and which pass it on. Counters in the memory source
 * follow how many sources and streams are alive across a copy. The same descriptions also supply
 * the fuzz corpus at the end.
 */
#include "map/formats/indexes/TmcLocationTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/TestMap.h"
#include "mapwriter/TmcTableWriter.h"

namespace map {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Codes = std::vector<TmcCode>;
using Lists = std::vector<std::uint32_t>;
using testing::MemorySource;
using writer::TmcTableDescription;
using writer::writeTmcTable;

// Flag bytes in bits 16-23 of a location code. Records hold a one-bit flag, so kFlag2 asks for
// something no record can match.
constexpr std::uint32_t kFlag1 = 1u << 16;
constexpr std::uint32_t kFlag2 = 2u << 16;

// First code 1000, last 1200; a run of three records of key 7 (flags A
// 1, 0, 1) between keys 5 and 9; two digits of 4 bits; a record at the last
// code and one just past it (1201 - 1000 still fits the 8-bit code field).
TmcTableDescription town() {
    TmcTableDescription t;
    t.firstCode = 1000;
    t.codeWidth = 8;
    // A distance, not a count: the last valid code is 1000 + 200 = 1200.
    t.codeRange = 200;
    t.keyWidth = 12;
    t.main = {{5, true, 1, false},
              {7, true, 10, false},
              {7, false, 20, true},
              {7, true, 30, false},
              {9, false, 40, true}};
    t.digitWidths = {4, 4};
    // Two records share 1003 without the flag, and a third has it set, so a lookup must return the
    // whole run yet stop where the flag changes.
    t.digitLists = {{1003, false, {3, 5}},
                    {1003, false, {1, 2}},
                    {1003, true, {9, 9}},
                    {1200, false, {1, 1}},
                    {1201, false, {2, 2}}};
    t.scale = 20;
    t.xWidth = 10;
    t.yWidth = 10;
    t.baseX = 100;
    t.baseY = 200;
    t.points = {{1003, false, 1, 2}, {1003, true, 3, 4}, {1200, false, 5, 6}, {1201, false, 7, 8}};
    return t;
}

// adopt() takes over the reference the new object starts with, so the returned pointer is the only
// owner. Exceptions from open() reach the test.
os::RefPtr<TmcLocationTable> openTable(const Bytes& bytes) {
    auto table = os::RefPtr<TmcLocationTable>::adopt(new TmcLocationTable());
    table->open(std::make_unique<MemorySource>(bytes));
    return table;
}

os::RefPtr<TmcLocationTable> openTable(const TmcTableDescription& t) {
    return openTable(writer::writeTmcTable(t));
}

TEST(TmcLocationTable, LinkedCodesReadTheWholeRunOfAKey) {
    os::RefPtr<TmcLocationTable> table = openTable(town());
    struct Case {
        std::uint32_t key;
        std::int32_t result;
        Codes codes;
    };
    const Case cases[] = {
        // The search lands on the middle record of the run and steps back.
        {7, 2, {{1010, 0}, {1020, 1}, {1030, 0}}},
        {5, 1, {{1001, 0}}},
        {9, 0, {{1040, 1}}},
        {4, 0, {}},
        {6, 0, {}},
        {10, 0, {}},
    };
    // out starts with a stale entry, so the misses also prove that the lookup empties it.
    for (const Case& c : cases) {
        Codes out{{1, 1}};
        EXPECT_EQ(table->findLinkedCodes(c.key, out), c.result) << c.key;
        EXPECT_EQ(out, c.codes) << c.key;
    }

    // With no main records search() returns before its first probe.
    TmcTableDescription empty = town();
    empty.main.clear();
    Codes out{{1, 1}};
    EXPECT_EQ(openTable(empty)->findLinkedCodes(7, out), 0);
    EXPECT_TRUE(out.empty());
}

// 0x1FFF0 + 0x20 is 0x20010, of which the 16-bit number keeps 0x0010. This lookup does not consult
// the code range.
TEST(TmcLocationTable, LinkedCodeNumbersWrapAtSixteenBits) {
    TmcTableDescription t = town();
    t.firstCode = 0x1FFF0;
    t.main = {{3, false, 0x20, true}};
    Codes out;
    openTable(t)->findLinkedCodes(3, out);
    EXPECT_EQ(out, (Codes{{0x0010, 1}}));
}

TEST(TmcLocationTable, DigitListsArePackedHexDigitsBehindALengthDigit) {
    os::RefPtr<TmcLocationTable> table = openTable(town());
    struct Case {
        std::uint32_t code;
        Lists appended;
    };
    const Case cases[] = {
        {1003, {0x153, 0x121}},
        {1003 | kFlag1, {0x199}},
        {1003 | kFlag2, {}},
        {1200, {0x111}},  // the last code
        {1201, {}},       // one past it, although a record matches
        {999, {}},
        {1004, {}},
    };
    // The 42 already in out must survive, since this lookup appends. The kFlag2 case finds number
    // 3 but no equal flag; 1004 lies in range and has no record.
    for (const Case& c : cases) {
        Lists out{42};
        table->findDigitLists(c.code, out);
        Lists expected{42};
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(out, expected) << std::hex << c.code;
    }

    // Without digits there is neither a digit list nor a point table.
    TmcTableDescription none = town();
    // The description still lists digit lists and points, but a digit count of 0 leaves no place
    // for them in the section. The main table then starts at bit 88 instead of 217 and still has
    // to be found.
    none.digitWidths.clear();
    os::RefPtr<TmcLocationTable> bare = openTable(none);
    Lists out;
    bare->findDigitLists(1003, out);
    EXPECT_TRUE(out.empty());
    std::int32_t xy[2] = {-1, -1};
    EXPECT_FALSE(bare->findPoint(1003, xy));
    Codes codes;
    EXPECT_EQ(bare->findLinkedCodes(7, codes), 2);
}

// Coordinates are (value + base) << (31 - scale), kept to 32 bits. At scale 0 the x value 1 moves
// into the sign bit and gives INT32_MIN, while the y value 2 is shifted out and gives 0.
TEST(TmcLocationTable, PointsAreShiftedByTheirScale) {
    struct Case {
        std::uint8_t scale;
        std::uint32_t baseX, baseY;
        std::uint32_t code;
        bool found;
        std::int32_t x, y;
    };
    const Case cases[] = {
        // Scale 31: base added, no shift.
        {31, 100, 200, 1003, true, 101, 202},
        {31, 100, 200, 1003 | kFlag1, true, 103, 204},
        {31, 100, 200, 1003 | kFlag2, false, 0, 0},
        {31, 100, 200, 1200, true, 105, 206},
        {31, 100, 200, 1201, false, 0, 0},
        {31, 100, 200, 1002, false, 0, 0},
        // Scale 0: no base bits, shifted by 31.
        {0, 0, 0, 1003, true, INT32_MIN, 0},
        {0, 0, 0, 1003 | kFlag1, true, INT32_MIN, 0},
        // The base is added before the shift.
        {20, 1, 2, 1003, true, 2 << 11, 4 << 11},
    };
    for (const Case& c : cases) {
        TmcTableDescription t = town();
        t.scale = c.scale;
        t.baseX = c.baseX;
        t.baseY = c.baseY;
        // Both start at 0, so the cases that find nothing also check that a miss writes no
        // coordinates.
        std::int32_t xy[2] = {0, 0};
        EXPECT_EQ(openTable(t)->findPoint(c.code, xy), c.found) << int(c.scale) << " " << c.code;
        EXPECT_EQ(xy[0], c.x) << int(c.scale) << " " << c.code;
        EXPECT_EQ(xy[1], c.y) << int(c.scale) << " " << c.code;
    }
}

// The widest header: 31-bit codes, seven digits of 31 bits and a 31-bit
// scale make it 287 bits long and each digit record 249 bits.
TmcTableDescription widestHeader() {
    TmcTableDescription t;
    t.firstCode = 65000;
    t.codeWidth = 31;
    t.codeRange = 40;
    t.keyWidth = 32;
    t.main = {{0xFFFFFFFF, true, 5, true}, {1, false, 6, false}};
    // Seven is the most digits open() accepts, and 31 the largest width a 5-bit field can hold.
    t.digitWidths = std::vector<std::uint8_t>(7, 31);
    t.digitLists = {{65010, false, {1, 2, 3, 4, 5, 6, 7}}};
    t.scale = 31;
    t.xWidth = 31;
    t.yWidth = 31;
    // Base plus the point's x of 1 is 0x80000000, so the sum fills all 32 bits and reads back as
    // INT32_MIN.
    t.baseX = 0x7FFFFFFF;
    t.baseY = 0;
    t.points = {{65010, true, 1, 0x7FFFFFFF}};
    return t;
}

TEST(TmcLocationTable, HeadersAndRecordsBeyondEightBitsOfLength) {
    const TmcTableDescription t = widestHeader();
    os::RefPtr<TmcLocationTable> table = openTable(t);
    // 159 + 31 + 5 * 7 + 2 * 31 = 287, a length that does not fit in eight bits.
    EXPECT_EQ(table->headerBits(), 287u);

    Codes codes;
    EXPECT_EQ(table->findLinkedCodes(0xFFFFFFFF, codes), 1);
    EXPECT_EQ(codes, (Codes{{65005, 1}}));
    Lists lists;
    table->findDigitLists(65010, lists);
    // Digit 1 is the lowest; the seventh ends at bit 27 and the leading 1 sits at bit 28.
    EXPECT_EQ(lists, (Lists{0x17654321}));
    std::int32_t xy[2] = {0, 0};
    ASSERT_TRUE(table->findPoint(65010 | kFlag1, xy));
    EXPECT_EQ(xy[0], INT32_MIN);
    EXPECT_EQ(xy[1], 0x7FFFFFFF);
}

// The first two headers fail on a single field, the next three on a table end past the source.
// town() fills exactly 217 + 110 + 85 + 116 = 528 bits, or 66 bytes, so a sixth main record of 22
// bits is already too much.
TEST(TmcLocationTable, OpenRefusesHeadersItCannotRead) {
    TmcTableDescription eightDigits = town();
    eightDigits.digitWidths = std::vector<std::uint8_t>(8, 1);
    TmcTableDescription wideKey = town();
    wideKey.keyWidth = 33;
    TmcTableDescription moreMain = town();
    moreMain.mainCount = 6;
    TmcTableDescription morePoints = town();
    // Tests the 64-bit arithmetic: in 32 bits this count times 29 bits would wrap to -29, and the
    // end would seem to be bit 383, inside the data.
    morePoints.pointCount = 0xFFFFFFFF;
    TmcTableDescription moreLists = town();
    moreLists.digitListCount = 0x80000000;
    for (const TmcTableDescription* t : {&eightDigits, &wideKey, &moreMain, &morePoints, &moreLists}) {
        EXPECT_THROW(openTable(*t), MapFormatException);
    }
    // No bits are left over in the last byte, so losing it cuts into the last point record.
    Bytes cut = writer::writeTmcTable(town());
    cut.pop_back();
    EXPECT_THROW(openTable(cut), MapFormatException);
    // An empty source must give the format error, not a stream failure.
    EXPECT_THROW(openTable(Bytes{}), MapFormatException);

    // 32 bits is the widest key allowed, and a key with its top bit set has to match as an
    // unsigned value.
    TmcTableDescription thirtyTwo = town();
    thirtyTwo.keyWidth = 32;
    thirtyTwo.main = {{0x80000000, true, 1, false}};
    Codes codes;
    EXPECT_EQ(openTable(thirtyTwo)->findLinkedCodes(0x80000000, codes), 1);
}

// A stream whose words at [from, to) cannot be read, as a damaged disk.
class DamagedStream : public os::CMemoryInputStream {
public:
    DamagedStream(const Bytes& bytes, std::int64_t from, std::int64_t to)
        : CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size())), from_(from), to_(to) {}
    // Only the word's starting position is tested, before the read moves it, so a word that begins
    // below from_ is still delivered.
    std::uint32_t readUInt32() override {
        const std::int64_t at = tell();
        if (at >= from_ && at < to_) throw os::IOException(u"IO Exception", 5);
        return CMemoryInputStream::readUInt32();
    }

private:
    std::int64_t from_;
    std::int64_t to_;
};

// A source whose streams all share the same damaged range. size() still reports the full length,
// so open() accepts the header and the failure appears only when a damaged word is read.
class DamagedSource : public os::StreamSource {
public:
    DamagedSource(Bytes bytes, std::int64_t from, std::int64_t to, bool cloneFails = false)
        : bytes_(std::move(bytes)), from_(from), to_(to), cloneFails_(cloneFails) {}
    // Ignores both arguments and starts at byte 0. The caller owns the new stream.
    os::InputStream* openStream(std::uint64_t, std::uint32_t) override {
        return new DamagedStream(bytes_, from_, to_);
    }
    os::StreamSource* clone() override {
        // The clone keeps the damage but not cloneFails_, so it can itself be cloned.
        return cloneFails_ ? nullptr : new DamagedSource(bytes_, from_, to_);
    }
    std::uint64_t size() override { return bytes_.size(); }
    const os::String& name() const override { return name_; }

private:
    Bytes bytes_;
    std::int64_t from_;
    std::int64_t to_;
    bool cloneFails_;
    os::String name_{u"\\damaged"};
};

TEST(TmcLocationTable, ReadFailuresEndLinkedCodesQuietlyAndPassElsewhere) {
    // 31-bit codes and 12-bit keys: 45-bit main records from bit 111.  The
    // probes of key 7 read the words at bytes 12, 16, 20, 24 and 36; only
    // walking the run reaches the word at byte 32 (the key of record 3).
    TmcTableDescription t;
    // No digits, so the header is 80 + 31 = 111 bits and the main records run to the end of the
    // data.
    t.codeWidth = 31;
    t.keyWidth = 12;
    t.main = {{5, true, 1, false},
              {7, true, 10, false},
              {7, false, 20, true},
              {7, true, 30, false},
              {9, false, 40, true}};
    auto table = os::RefPtr<TmcLocationTable>::adopt(new TmcLocationTable());
    table->open(std::make_unique<DamagedSource>(writer::writeTmcTable(t), 32, 36));
    Codes codes;
    // Record 1 had its flag set and was counted, yet the failure turns the result into 0. The two
    // codes read before it stay in the list.
    EXPECT_EQ(table->findLinkedCodes(7, codes), 0);
    EXPECT_EQ(codes, (Codes{{10, 0}, {20, 1}}));

    // Everything after the header unreadable.
    const Bytes bytes = writer::writeTmcTable(town());
    auto points = os::RefPtr<TmcLocationTable>::adopt(new TmcLocationTable());
    // The 217 header bits end in byte 27, so damage from byte 28 on lets open() succeed.
    points->open(std::make_unique<DamagedSource>(bytes, 28, 1 << 20));
    std::int32_t xy[2];
    EXPECT_THROW(points->findPoint(1003, xy), os::IOException);
    Lists lists;
    EXPECT_THROW(points->findDigitLists(1003, lists), os::IOException);
    EXPECT_EQ(points->findLinkedCodes(7, codes), 0);

    auto header = os::RefPtr<TmcLocationTable>::adopt(new TmcLocationTable());
    // Here the first word of the header fails, and open() passes that on as IOException, not as a
    // format error.
    EXPECT_THROW(header->open(std::make_unique<DamagedSource>(bytes, 0, 4)), os::IOException);
}

TEST(TmcLocationTable, CopyReadsThroughAStreamOfItsOwn) {
    // These outlive the inner block, so the checks after it see the counts once all tables there
    // are gone.
    int sources = 0;
    int streams = 0;
    {
        auto table = os::RefPtr<TmcLocationTable>::adopt(new TmcLocationTable());
        EXPECT_EQ(table->digitUnit(), 4);
        table->open(std::make_unique<MemorySource>(writer::writeTmcTable(town()), &sources, &streams));
        os::RefPtr<TmcLocationTable> copy = TmcLocationTable::copy(*table);
        // Guards against a reference taken in addition to the adopted one, which would keep the
        // copy alive for good.
        EXPECT_EQ(copy->refCount(), 1);
        EXPECT_EQ(sources, 2);
        EXPECT_EQ(streams, 2);
        // Lookups interleaved on both: each probe repositions only its own
        // table's stream.
        Codes a;
        Codes b;
        std::int32_t xy[2];
        EXPECT_EQ(table->findLinkedCodes(7, a), 2);
        EXPECT_TRUE(copy->findPoint(1200, xy));
        EXPECT_EQ(copy->findLinkedCodes(7, b), 2);
        EXPECT_EQ(a, b);
        // Dropping the original leaves one source, the clone, and the copy must go on reading from
        // it.
        table = nullptr;
        EXPECT_EQ(sources, 1);
        Lists lists;
        copy->findDigitLists(1003, lists);
        EXPECT_EQ(lists, (Lists{0x153, 0x121}));

        // A copy of an unopened table is unopened; one whose source cannot
        // be cloned is not made.
        TmcLocationTable empty;
        EXPECT_EQ(TmcLocationTable::copy(empty)->mainCount(), 0u);
        TmcLocationTable noClone;
        // The range from 0 to 0 damages nothing, so open() works and only the cloning fails.
        noClone.open(std::make_unique<DamagedSource>(writer::writeTmcTable(town()), 0, 0, true));
        EXPECT_THROW(TmcLocationTable::copy(noClone), os::IOException);
    }
    EXPECT_EQ(sources, 0);
    EXPECT_EQ(streams, 0);
}

// The tmctable_fuzz corpus, made by the map file writer: tables with and
// without digit lists and points, the widest header, the edge scales, and
// broken forms the reader refuses (too many digits, a key wider than 32
// bits, counts past the data, records out of order).
testing::FuzzSeeds tmcLocationTableSeeds() {
    testing::FuzzSeeds seeds;
    // Writes the table at once, so t can be changed and used again for the next seed.
    auto add = [&seeds](const std::string& name, const TmcTableDescription& t) {
        seeds.emplace_back(name, writeTmcTable(t));
    };
    add("town", town());

    TmcTableDescription t = town();
    t.digitWidths.clear();
    add("no_digits", t);

    t = town();
    t.main.clear();
    add("no_main", t);

    t = town();
    t.scale = 31;
    add("scale31", t);
    t.scale = 0;
    // At scale 0 the header has no bits for the bases, so they are cleared along with it.
    t.baseX = t.baseY = 0;
    add("scale0", t);

    add("widest_header", widestHeader());

    t = town();
    t.digitWidths = std::vector<std::uint8_t>(8, 1);
    add("eight_digits", t);

    t = town();
    t.keyWidth = 33;
    add("key_width33", t);

    t = town();
    // Only the count is raised; the record list stays at five.
    t.mainCount = 6;
    add("main_count_past_end", t);

    t = town();
    t.pointCount = 0xFFFFFFFF;
    add("point_count_huge", t);

    t = town();
    // Keys 9, 7, 5, 7 break the order search() relies on: a lookup of 7 meets 9 at record 0 and
    // gives up, though the key is there.
    t.sortRecords = false;
    t.main = {{9, false, 40, true}, {7, true, 10, false}, {5, true, 1, false}, {7, false, 20, true}};
    t.points = {{1200, false, 5, 6}, {1003, true, 3, 4}, {1003, false, 1, 2}};
    add("unsorted", t);
    return seeds;
}

TEST(TmcLocationTable, FuzzSeedCorpusIsTheWritersTables) {
    testing::expectCommittedFuzzSeeds(__FILE__, "tmctable_fuzz", tmcLocationTableSeeds());
}

}  // namespace
}  // namespace map

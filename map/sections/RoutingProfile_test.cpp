/*
 * Checks the readers of routing profiles and road class descriptors, and the index table builder,
 * against known data. Most tests fill in a record, have the mapwriter code turn it into bytes,
 * read it back and compare field by field. Profiles are read from a bit stream and need not start
 * on a byte boundary; descriptors are read from a byte stream. A marker word or the stream
 * position behind the data shows whether a reader consumed exactly its own record. Objects often
 * get stale values first, so that a field the reader must reset differs from one it leaves alone.
 */
#include "map/sections/RoutingProfile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/RoutingProfileWriter.h"

namespace map {
namespace {

using writer::RoadClassRecord;
using writer::RoutingProfileRecord;

// A reader that stops a word or a few bits off would almost surely find other bits than these.
// This catches length errors that comparing fields misses, such as surplus table entries left
// unread.
constexpr std::uint32_t kMarker = 0x5EC0DE42u;

// A profile's bytes followed by a marker word, so that a test sees where the
// reader stopped.
std::vector<std::uint8_t> profileBytes(const RoutingProfileRecord& record) {
    writer::BitSink out;
    writeRoutingProfile(out, record);
    out.put(kMarker, 32);
    return out.bytes();
}

std::vector<std::uint8_t> blockBytes(const std::vector<RoutingProfileRecord>& records) {
    writer::BitSink out;
    writeProfileBlock(out, records);
    out.put(kMarker, 32);
    return out.bytes();
}

// Reads into profile and then the marker behind the record.
std::uint32_t readProfileThenMarker(const std::vector<std::uint8_t>& bytes, RoutingProfile& profile) {
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::BitReader bits = os::BitReader::BitReaderAt(stream, 0, 0);
    // The profile is not reset here, so a caller can plant old values and see which of them the
    // read replaces. An exception passes through to the caller.
    profile.read(bits);
    return bits.read(32);
}

// Consecutive values, -3 to 3 for series(-3, 7). No two entries are equal, so a shifted, swapped
// or dropped entry shows in a comparison.
std::vector<std::int32_t> series(std::int32_t first, std::size_t n) {
    std::vector<std::int32_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = first + static_cast<std::int32_t>(i);
    return v;
}

// Lets profile arrays of different lengths be compared with vector literals and series(); the
// comparison then covers the length too.
template <std::size_t N>
std::vector<std::int32_t> asVector(const std::array<std::int32_t, N>& a) {
    return std::vector<std::int32_t>(a.begin(), a.end());
}

TEST(RoutingProfileTest, KindsTwoAndThreeChangeTheDefaultsAndEveryKindIsVersionFour) {
    const RoutingProfile defaults;
    EXPECT_EQ(defaults.kindWord, 31);
    EXPECT_EQ(defaults.recordVersion, 1);
    EXPECT_EQ(asVector(defaults.turnCosts), (std::vector<std::int32_t>{0, 80, 480, 960, -1, 128, 720}));

    const struct Case {
        std::int32_t kind;
        std::int32_t parameterA;
        std::vector<std::int32_t> turnCosts, tableH, tableI;
    } cases[] = {
        {2, 2, {0, 160, 240, 960, -1, 160, 240}, {10, 10, 10, 10, 10, 1, 1, 1}, {10, 10, 10, 10, 8, 1, 1, 1}},
        {3, 0, {0, 160, 240, 960, -1, 160, 240}, {8, 11, 12, 10, 8, 1, 1, 1}, {5, 8, 10, 8, 6, 1, 1, 1}},
        {1, 0, asVector(defaults.turnCosts), asVector(defaults.tableH), asVector(defaults.tableI)},
        {31, 0, asVector(defaults.turnCosts), asVector(defaults.tableH), asVector(defaults.tableI)},
    };
    for (const Case& c : cases) {
        RoutingProfile p;
        // Stale values: initForKind has to undo the kind word 9, the -1 and the zeroed speeds, not
        // merely add its own changes to what is there.
        p.setDefaults(9);
        p.parameterB = -1;
        p.speeds.fill(0);
        p.initForKind(c.kind);
        // The kind passed in selects the values but is not stored: the kind word is 31 even after
        // initForKind(2).
        EXPECT_EQ(p.kindWord, 31) << c.kind;
        EXPECT_EQ(p.recordVersion, 4) << c.kind;
        EXPECT_EQ(p.parameterA, c.parameterA) << c.kind;
        EXPECT_EQ(asVector(p.turnCosts), c.turnCosts) << c.kind;
        EXPECT_EQ(asVector(p.tableH), c.tableH) << c.kind;
        EXPECT_EQ(asVector(p.tableI), c.tableI) << c.kind;
        // Everything else is back at its default.
        EXPECT_EQ(p.parameterB, 10) << c.kind;
        EXPECT_EQ(p.parameterC, 9676800) << c.kind;
        EXPECT_EQ(p.parameterD, 100) << c.kind;
        // Stays 100 although the kind word is 31. The rule that sets parameter E to 1 for high
        // kind words belongs to reading a record, not to the defaults.
        EXPECT_EQ(p.parameterE, 100) << c.kind;
        EXPECT_EQ(asVector(p.speeds), asVector(defaults.speeds)) << c.kind;
        EXPECT_EQ(asVector(p.tableF), (std::vector<std::int32_t>{32, 224, 192, 16, 128, 112, 96, 16}));
        EXPECT_EQ(asVector(p.tableG), (std::vector<std::int32_t>{1, 10, 10, 1, 10, 10, 10, 2}));
    }
}

// Without the tag: version 1, no parameter A (whatever it was before), and
// tables H and I untouched; short tables replace only their first entries.
TEST(RoutingProfileTest, ReadsTheRecordWithoutTheTag) {
    RoutingProfileRecord record;
    record.kindWord = 5;
    record.parameterB = 11;
    record.parameterC = -12;
    record.parameterD = 13;
    record.parameterA = 77;  // not stored without the tag
    record.speeds = {1, 2, 3};
    record.turnCosts = series(-3, 7);
    record.tableF = {64, 65};

    RoutingProfile p;
    // Left over on purpose: a record without the tag holds neither value, so the read itself must
    // put parameter A back to 0 and the version to 1.
    p.parameterA = 99;
    p.recordVersion = 4;
    const RoutingProfile defaults;
    ASSERT_EQ(readProfileThenMarker(profileBytes(record), p), kMarker);
    EXPECT_EQ(p.kindWord, 5);
    EXPECT_EQ(p.recordVersion, 1);
    EXPECT_EQ(p.parameterA, 0);
    EXPECT_EQ(p.parameterB, 11);
    EXPECT_EQ(p.parameterC, -12);
    EXPECT_EQ(p.parameterD, 13);
    // Not a field of its own in the record: the kind word 5 is below 27, so parameter E takes the
    // value of parameter D.
    EXPECT_EQ(p.parameterE, 13);
    std::vector<std::int32_t> speeds = asVector(defaults.speeds);
    speeds[0] = 1;
    speeds[1] = 2;
    speeds[2] = 3;
    EXPECT_EQ(asVector(p.speeds), speeds);
    EXPECT_EQ(asVector(p.turnCosts), series(-3, 7));
    // Two stored entries replace 32 and 224; the other six are the defaults.
    EXPECT_EQ(asVector(p.tableF), (std::vector<std::int32_t>{64, 65, 192, 16, 128, 112, 96, 16}));
    EXPECT_EQ(asVector(p.tableG), asVector(defaults.tableG));
    EXPECT_EQ(asVector(p.tableH), asVector(defaults.tableH));
    EXPECT_EQ(asVector(p.tableI), asVector(defaults.tableI));
}

// Behind the tag: version, tables I and H, then the kind word; parameter A
// is stored from version 4 on.  The record starts off a byte boundary, as it
// does inside the road graph header.
TEST(RoutingProfileTest, ReadsTheTaggedRecordOfEachVersion) {
    // Versions 3 and 4 lie on either side of the step at which parameter A appears; 9 shows that a
    // higher version is read like 4.
    for (std::int32_t version : {2, 3, 4, 9}) {
        RoutingProfileRecord record;
        record.tagged = true;
        record.recordVersion = version;
        record.tableI = {21, 22};
        record.tableH = series(30, 8);
        record.kindWord = 3;
        record.parameterD = 40;
        record.parameterA = 6;
        record.tableG = {7};

        writer::BitSink out;
        // Three filler bits, which the reader skips by starting at bit 3. All words of the record
        // then straddle byte boundaries.
        out.put(5, 3);
        writeRoutingProfile(out, record);
        out.put(kMarker, 32);
        os::CMemoryInputStream stream(out.bytes().data(), static_cast<std::uint32_t>(out.bytes().size()));
        os::BitReader bits = os::BitReader::BitReaderAt(stream, 0, 3);
        RoutingProfile p;
        p.read(bits);
        EXPECT_EQ(bits.read(32), kMarker) << version;
        EXPECT_EQ(p.recordVersion, version);
        EXPECT_EQ(p.kindWord, 3);
        // The record asks for 6 in every round. For versions 2 and 3 the word is not in the
        // stream, and a reader that expected it would also miss the marker.
        EXPECT_EQ(p.parameterA, version >= 4 ? 6 : 0) << version;
        EXPECT_EQ(p.parameterE, 40);
        EXPECT_EQ(asVector(p.tableI), (std::vector<std::int32_t>{21, 22, 8, 10, 12, 1, 1, 1}));
        EXPECT_EQ(asVector(p.tableH), series(30, 8));
        EXPECT_EQ(p.tableG[0], 7);
        EXPECT_EQ(p.tableG[1], 10);
    }
}

// The kind word is compared as a signed number: -5 leaves parameter E equal to parameter D, while
// as an unsigned number it would be far above 27. The limit is the same with and without the tag.
TEST(RoutingProfileTest, KindWordOf27OrMoreSetsParameterEToOne) {
    const struct Case {
        bool tagged;
        std::int32_t kind;
        std::int32_t parameterE;
    } cases[] = {{false, 26, 500}, {false, 27, 1}, {false, 31, 1}, {false, -5, 500},
                 {true, 27, 1},    {true, 2, 500}, {true, 1000, 1}};
    for (const Case& c : cases) {
        RoutingProfileRecord record;
        record.tagged = c.tagged;
        record.kindWord = c.kind;
        record.parameterD = 500;
        RoutingProfile p;
        ASSERT_EQ(readProfileThenMarker(profileBytes(record), p), kMarker);
        EXPECT_EQ(p.parameterD, 500);
        EXPECT_EQ(p.parameterE, c.parameterE) << c.tagged << " " << c.kind;
    }
}

// Tables longer than their room keep their first entries and are still
// read to their end.
TEST(RoutingProfileTest, CountedTablesOverTheirLimitsKeepTheFirstEntries) {
    RoutingProfileRecord record;
    record.tagged = true;
    record.tableI = series(100, 12);
    record.tableH = series(200, 9);
    record.speeds = series(1, 40);
    // 255 is the highest count that fits the 8-bit count in front of a table, so this is the
    // longest run of words to skip: 7 are kept and 248 are dropped.
    record.turnCosts = series(50, 255);
    record.tableF = series(300, 8);
    record.tableG = series(400, 20);
    RoutingProfile p;
    ASSERT_EQ(readProfileThenMarker(profileBytes(record), p), kMarker);
    EXPECT_EQ(asVector(p.tableI), series(100, 8));
    EXPECT_EQ(asVector(p.tableH), series(200, 8));
    EXPECT_EQ(asVector(p.speeds), series(1, 32));
    EXPECT_EQ(asVector(p.turnCosts), series(50, 7));
    EXPECT_EQ(asVector(p.tableF), series(300, 8));
    EXPECT_EQ(asVector(p.tableG), series(400, 8));

    // The same rule on readCountedWords alone, with bytes laid out by hand: a count of 3 in 8
    // bits, then three 32-bit words for an array with room for two.
    writer::BitSink out;
    out.put(3, 8);
    out.put(0xAAAAAAAA, 32);
    out.put(0xBBBBBBBB, 32);
    out.put(0xCCCCCCCC, 32);
    out.put(kMarker, 32);
    os::CMemoryInputStream stream(out.bytes().data(), static_cast<std::uint32_t>(out.bytes().size()));
    os::BitReader bits = os::BitReader::BitReaderAt(stream, 0, 0);
    std::array<std::int32_t, 2> two{};
    // The result is the count from the stream, not the number of words kept. The third word is
    // consumed but not stored, which the marker check below confirms.
    EXPECT_EQ(readCountedWords(bits, two), 3u);
    EXPECT_EQ(two[0], static_cast<std::int32_t>(0xAAAAAAAA));
    EXPECT_EQ(two[1], static_cast<std::int32_t>(0xBBBBBBBB));
    EXPECT_EQ(bits.read(32), kMarker);
}

// Every cut of a record, inside a fixed field or a counted table, is the
// format error, not zeros read past the end.
TEST(RoutingProfileTest, ACutRecordIsAFormatError) {
    RoutingProfileRecord record;
    record.tagged = true;
    record.tableI = {1, 2};
    record.tableH = {3};
    record.speeds = {4, 5};
    record.tableG = {6};
    writer::BitSink out;
    writeRoutingProfile(out, record);
    const std::vector<std::uint8_t>& whole = out.bytes();
    // Starts at length 0, so an empty stream must fail in the same way.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        os::CMemoryInputStream stream(whole.data(), static_cast<std::uint32_t>(length));
        os::BitReader bits = os::BitReader::BitReaderAt(stream, 0, 0);
        RoutingProfile p;
        // Written out instead of using EXPECT_THROW because the message is checked too. An
        // exception of another type is not caught here and fails the test.
        try {
            p.read(bits);
            ADD_FAILURE() << "read " << length << " of " << whole.size() << " bytes";
        } catch (const MapFormatException& e) {
            EXPECT_EQ(os::String(e.message()), os::String(u"Map format exception"));
        }
    }
    // The uncut bytes must read without error; otherwise the failures above could come from the
    // record itself and not from the cut.
    os::CMemoryInputStream stream(whole.data(), static_cast<std::uint32_t>(whole.size()));
    os::BitReader bits = os::BitReader::BitReaderAt(stream, 0, 0);
    RoutingProfile p;
    EXPECT_NO_THROW(p.read(bits));
}

// From version 3 on the index is routeType + 4 * vehicle, before that routeType alone, and the low
// eight bits are kept in both cases. Version 4 with route type 3 and vehicle 70 gives 3 + 280 =
// 283, which is 27 after taking off 256; version 2 with route type 300 gives 44.
TEST(RoutingProfileTest, TableIndexAddsTheVehicleFromVersionThreeAndKeepsEightBits) {
    const struct Case {
        std::int32_t version;
        std::int32_t routeType;
        std::int32_t vehicle;
        std::uint8_t index;
    } cases[] = {
        {1, 3, 2, 3},  {2, 1, 5, 1},   {3, 1, 2, 9},    {4, 3, 7, 31},   {4, 3, 63, 255},
        {4, 0, 64, 0}, {4, 3, 70, 27}, {2, 300, 0, 44}, {4, -1, 0, 255},
    };
    for (const Case& c : cases) {
        RoutingProfile p;
        p.recordVersion = c.version;
        EXPECT_EQ(p.tableIndex(c.routeType, c.vehicle), c.index)
            << c.version << " " << c.routeType << " " << c.vehicle;
    }
}

// A block replaces profiles from 0 on and leaves the rest; a block of more
// profiles than the graph holds is refused before anything changes.
TEST(RoutingProfileTest, ProfileBlocksOverwriteFromTheFirstAndRefuseMoreThan32) {
    // Kind words run from 100 upwards, so each profile can be told from its neighbours and from
    // the 22 set beforehand.
    auto numbered = [](std::size_t n) {
        std::vector<RoutingProfileRecord> records(n);
        for (std::size_t i = 0; i < n; ++i) records[i].kindWord = 100 + static_cast<std::int32_t>(i);
        return records;
    };
    // An empty block, a partial one and one that fills every profile.
    for (std::size_t n : {0u, 3u, 32u}) {
        RoutingProfiles profiles;
        for (RoutingProfile& p : profiles) p.setDefaults(22);
        const std::vector<std::uint8_t> bytes = blockBytes(numbered(n));
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        os::BitReader bits = os::BitReader::BitReaderAt(stream, 0, 0);
        readProfileBlock(bits, profiles);
        EXPECT_EQ(bits.read(32), kMarker) << n;
        for (std::size_t i = 0; i < profiles.size(); ++i) {
            EXPECT_EQ(profiles[i].kindWord, i < n ? 100 + static_cast<std::int32_t>(i) : 22) << n << " " << i;
        }
    }

    RoutingProfiles profiles;
    for (RoutingProfile& p : profiles) p.setDefaults(22);
    // All 33 records are present in the bytes, so the refusal comes from the count and not from a
    // stream that ends early.
    const std::vector<std::uint8_t> bytes = blockBytes(numbered(33));
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::BitReader bits = os::BitReader::BitReaderAt(stream, 0, 0);
    EXPECT_THROW(readProfileBlock(bits, profiles), MapFormatException);
    // Even profile 0 is unchanged, so the count has to be checked before the first profile is
    // read.
    for (const RoutingProfile& p : profiles) EXPECT_EQ(p.kindWord, 22);
}

// Gives the fields distinct bit patterns, so that one landing in the wrong place or byte order is
// noticed. The restrictions 0x5A set flags 9, 11, 12 and 14; flags 7, 26 and 31 are not set here
// and are expected to be clear.
RoadClassRecord sampleClass() {
    RoadClassRecord c;
    c.classValueA = 6;
    c.classValueB = 3;
    c.flag6 = true;
    c.restrictions = 0x5A;
    c.category = 93;
    c.classValueC = 2;
    c.flag25 = true;
    c.flag27 = true;
    c.classValueD = 3;
    c.flag30 = true;
    c.value24 = 0x123456;
    c.value8 = 0x9A;
    c.secondValue8 = 0xBC;
    c.value16 = 0xDEF0;
    return c;
}

// Descriptors follow one another at any byte; each read leaves the stream
// on the next one.
TEST(RoadClassDescriptorTest, ReadsEachLevelAndStopsAtTheNextDescriptor) {
    RoadClassRecord second = sampleClass();
    second.category = 1;
    second.value24 = 0xFFFFFF;
    second.value16 = 0x0101;
    const struct Case {
        std::uint32_t level;
        std::uint32_t bytes;
    } cases[] = {{0, 4}, {1, 9}, {2, 11}};
    for (const Case& c : cases) {
        // One byte in front puts the first descriptor at offset 1, and one behind keeps the last
        // descriptor from ending at the end of the stream.
        std::vector<std::uint8_t> bytes = {0xEE};
        const std::vector<std::uint8_t> table =
            writer::writeRoadClassTable({sampleClass(), second}, int(c.level));
        bytes.insert(bytes.end(), table.begin(), table.end());
        bytes.push_back(0xFF);
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        stream.seek(1, os::kSeekBegin);

        RoadClassDescriptor d;
        // Old contents that must not survive: words a level does not store have to read as 0, and
        // word 3 is 0 at all three levels.
        d.words = {1, 2, 3, 4};
        d.read(stream, c.level);
        EXPECT_EQ(stream.tell(), 1 + c.bytes) << c.level;
        EXPECT_EQ(d.classValueA(), 6u);
        EXPECT_EQ(d.classValueB(), 3u);
        EXPECT_EQ(d.category(), 93u);
        EXPECT_EQ(d.classValueC(), 2u);
        EXPECT_EQ(d.classValueD(), 3u);
        for (int n : {6, 9, 11, 12, 14, 25, 27, 30}) EXPECT_TRUE(d.flag(n)) << c.level << " flag " << n;
        for (int n : {7, 8, 10, 13, 15, 26, 31}) EXPECT_FALSE(d.flag(n)) << c.level << " flag " << n;
        // The 24-bit value fills the low bits and the 8-bit value the top byte: 0x123456 and 0x9A
        // give 0x9A123456.
        EXPECT_EQ(d.words[1], c.level >= 1 ? 0x9A123456u : 0u) << c.level;
        // The second 8-bit value is the low byte, and level 2 adds the 16-bit value above it:
        // 0xDEF0 and 0xBC give 0xDEF0BC.
        EXPECT_EQ(d.words[2], c.level == 2 ? 0xDEF0BCu : c.level == 1 ? 0xBCu : 0u) << c.level;
        EXPECT_EQ(d.words[3], 0u);

        // Reads into the same object without a seek, so it depends on the first read having
        // stopped at the right byte.
        d.read(stream, c.level);
        EXPECT_EQ(stream.tell(), 1 + 2 * c.bytes) << c.level;
        EXPECT_EQ(d.category(), 1u);
        EXPECT_EQ(d.words[1], c.level >= 1 ? 0x9AFFFFFFu : 0u) << c.level;
        EXPECT_EQ(d.words[2], c.level == 2 ? 0x0101BCu : c.level == 1 ? 0xBCu : 0u) << c.level;
    }
}

TEST(RoadClassDescriptorTest, RefusesUnknownLevelsAndCutDescriptors) {
    // Only the number of bytes matters in this test, so one level 2 descriptor serves the shorter
    // levels as well.
    const std::vector<std::uint8_t> table = writer::writeRoadClassTable({sampleClass()}, 2);
    for (std::uint32_t level : {0u, 1u, 2u}) {
        const std::uint32_t need = level == 0 ? 4 : level == 1 ? 9 : 11;
        os::CMemoryInputStream cut(table.data(), need - 1);
        RoadClassDescriptor d;
        EXPECT_THROW(d.read(cut, level), MapFormatException) << level;
        os::CMemoryInputStream whole(table.data(), need);
        EXPECT_NO_THROW(d.read(whole, level)) << level;
    }
    // The last value has just the top bit set; taken as a signed number it would be negative and
    // pass a plain check for being at most 2.
    for (std::uint32_t level : {3u, 255u, 0x80000000u}) {
        os::CMemoryInputStream stream(table.data(), static_cast<std::uint32_t>(table.size()));
        RoadClassDescriptor d;
        EXPECT_THROW(d.read(stream, level), MapFormatException) << level;
    }
}

// Level 0 is enough, because the mask is built from fields of the first descriptor word.
std::uint32_t accessMaskOf(const RoadClassRecord& record) {
    const std::vector<std::uint8_t> bytes = writer::writeRoadClassTable({record}, 0);
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    RoadClassDescriptor d;
    d.read(stream, 0);
    return d.accessMask();
}

constexpr std::uint32_t bit(int n) { return 1u << n; }

// Each restriction flag takes away one access bit, in a fixed shuffle.
TEST(RoadClassDescriptorTest, AccessMaskInvertsTheRestrictionFlagsInTheirOrder) {
    // No restriction flag is set, so all eight low access bits are on. The option bit is 10 + k,
    // here 25, and stays put while the cases below change the restrictions.
    RoadClassRecord open;
    open.category = 5;  // k = 15 without flag 7
    EXPECT_EQ(accessMaskOf(open), 0xFFu | bit(25));
    const struct Case {
        int restrictionFlag;
        int accessBit;
    } cases[] = {{13, 0}, {14, 1}, {10, 2}, {12, 3}, {11, 4}, {8, 5}, {9, 6}, {15, 7}};
    for (const Case& c : cases) {
        RoadClassRecord r = open;
        // The restrictions byte starts at flag 8, so flag 13 is the value 0x20. It clears access
        // bit 0 and leaves 0xFE in the low byte.
        r.restrictions = 1u << (c.restrictionFlag - 8);
        EXPECT_EQ(accessMaskOf(r), (0xFFu & ~bit(c.accessBit)) | bit(25)) << c.restrictionFlag;
    }
    RoadClassRecord closed = open;
    closed.restrictions = 0xFF;
    EXPECT_EQ(accessMaskOf(closed), bit(25));
}

// Flags 30, 31, 25 and 26 are copied; the other fields of the word leave
// the mask alone.
TEST(RoadClassDescriptorTest, AccessMaskCopiesFourFlags) {
    RoadClassRecord r;
    r.category = 5;
    // Clears the eight low access bits, leaving only the option bit and the copied flags to be
    // seen.
    r.restrictions = 0xFF;
    r.classValueA = 7;
    r.classValueB = 7;
    r.flag6 = true;
    r.classValueC = 3;
    r.flag27 = true;
    r.classValueD = 3;
    // The fields set so far add nothing to the mask. Flag 7 is left out because it would move the
    // option bit from 25 to 24.
    EXPECT_EQ(accessMaskOf(r), bit(25));
    r.flag30 = true;
    r.flag31 = true;
    r.flag25 = true;
    r.flag26 = true;
    EXPECT_EQ(accessMaskOf(r), bit(8) | bit(9) | bit(25) | bit(28) | bit(29));
}

// k: bit 0 flag 7 clear, bit 1 category not 1, bit 2 category neither 10
// nor 66, bit 3 category neither 26 nor 27.
TEST(RoadClassDescriptorTest, AccessMaskSetsTheOptionBitOfTheClass) {
    // Category 10 with flag 7 set loses bits 0 and 2 of k: 15 - 1 - 4 = 10, which is mask bit 20.
    // A category can clear only one of bits 1 to 3, so k is never below 6 and the option bit lies
    // between 16 and 25.
    const struct Case {
        std::uint32_t category;
        bool flag7;
        int k;
    } cases[] = {
        {1, false, 13}, {10, true, 10}, {1, true, 12},   {66, false, 11}, {26, true, 6},
        {27, false, 7}, {0, false, 15}, {127, true, 14}, {10, false, 11},
    };
    for (const Case& c : cases) {
        RoadClassRecord r;
        r.restrictions = 0xFF;
        r.category = c.category;
        r.flag7 = c.flag7;
        EXPECT_EQ(accessMaskOf(r), bit(10 + c.k)) << c.category << " " << c.flag7;
    }
}

// The first 32 entries hold the positions of the clear bits in rising order, padded with 255. The
// last entry is the number of bits needed to number them: 0 for none or one, 1 for two, 2 for
// three, 4 for sixteen.
TEST(RoutingProfileTest, IndexTablesListTheClearBitsAndTheirWidth) {
    const struct Case {
        std::uint32_t mask;
        std::vector<std::uint8_t> positions;
        std::uint8_t width;
    } cases[] = {
        {0xFFFFFFFFu, {}, 0},
        {0xFFFFFFFEu, {0}, 0},
        {0x7FFFFFFFu, {31}, 0},
        {~(bit(1) | bit(4)), {1, 4}, 1},
        {~(bit(1) | bit(4) | bit(30)), {1, 4, 30}, 2},
        {0xFFFF0000u, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 33> table;
        // A filler that is neither the padding value nor a width expected here, so entries the
        // builder fails to write are noticed.
        table.fill(7);
        buildIndexTable(c.mask, table);
        std::vector<std::uint8_t> expected = c.positions;
        expected.resize(32, 255);
        expected.push_back(c.width);
        EXPECT_EQ(std::vector<std::uint8_t>(table.begin(), table.end()), expected) << std::hex << c.mask;
    }
    // With every bit clear there is no padding and the width reaches 5. The array needs no initial
    // values, since the builder writes all 33 entries.
    std::array<std::uint8_t, 33> all;
    buildIndexTable(0, all);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(all[i], i);
    EXPECT_EQ(all[32], 5);
}

}  // namespace
}  // namespace map

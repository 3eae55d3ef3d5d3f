/*
 * Holds the position stream format from both sides: the writer's output is compared with bytes
 * assembled by hand, and such bytes are fed to the reader. A stream is a version word of 1
 * followed by records of 29 bytes, numbers low byte first. fullStreamFix gives the fix that
 * several tests alter, writeStreamFixes runs fixes through a writer in memory, and streamRecord,
 * timedRecord and streamOf build the hand-made side. The later tests cover counting, seeking,
 * refusing other versions and appending to a file.
 */
#include "tracks/trips/PositionStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/testing/TempDeviceRoot.h"

namespace tracks {
namespace {

using Bytes = std::vector<std::uint8_t>;
using app::GpsFix;

// The shifts work on the value and not on its memory, so the order is the same on every host: 473
// (0x1D9) becomes D9 01 00 00.
void putU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A fix with every recorded field valid.
GpsFix fullStreamFix() {
    GpsFix fix;
    fix.longitude = 45.0f;  // 2^28 units
    fix.latitude = -22.5f;  // -2^27 units
    // The second decimals tell truncation from rounding: the record keeps whole tenths, so 47.38
    // must be stored as 473 and 512.76 as 5127, where rounding would give 474 and 5128.
    fix.geoidSeparation = 47.38f;
    fix.altitude = 512.76f;
    fix.time = os::DateTime::fromFields(2026, 5, 7, 10, 20, 30, 0, true);
    fix.speed = 87.65f;
    fix.hdop = 1.5f;
    fix.vdop = 2.5f;
    fix.satellitesUsed = 9;
    fix.fixMode = GpsFix::kMode3D;
    fix.flags = GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_ALTITUDE |
                GpsFix::FIX_GEOID_SEPARATION | GpsFix::FIX_SPEED | GpsFix::FIX_HDOP | GpsFix::FIX_VDOP |
                GpsFix::FIX_SATELLITES_USED | GpsFix::FIX_MODE;
    return fix;
}

Bytes writeStreamFixes(const std::vector<GpsFix>& fixes) {
    os::CBufferOutputStream out(256);
    PositionStreamWriter writer(out);
    for (const GpsFix& fix : fixes) writer.write(fix);
    const os::Vector<std::uint8_t>& b = out.bytes();
    return Bytes(b.begin(), b.end());
}

// Hand-assembled record, so that the writer is held to the layout rather
// than to itself.
Bytes streamRecord(std::int32_t x, std::int32_t y, std::int32_t ellipsoid, std::int32_t seaLevel,
                   std::uint32_t seconds, std::uint32_t speed, std::uint8_t hdop, std::uint8_t vdop,
                   std::uint8_t satellites, std::uint8_t mode) {
    // 0xFF is the tag of a full record. It moves the fields along by one, which gives the offsets
    // the tests use: x at 1, y at 5, ellipsoid at 9, sea level at 13, seconds at 17, speed at 21
    // and the four single bytes at 25 to 28.
    Bytes r{0xFF};
    putU32(r, static_cast<std::uint32_t>(x));
    putU32(r, static_cast<std::uint32_t>(y));
    putU32(r, static_cast<std::uint32_t>(ellipsoid));
    putU32(r, static_cast<std::uint32_t>(seaLevel));
    putU32(r, seconds);
    putU32(r, speed);
    r.insert(r.end(), {hdop, vdop, satellites, mode});
    return r;
}

Bytes streamOf(const std::vector<Bytes>& records) {
    Bytes s;
    putU32(s, 1);
    for (const Bytes& r : records) s.insert(s.end(), r.begin(), r.end());
    return s;
}

// Only position and time are valid here: a height of 0, a speed of 0xFFFFFFFF and 255 in the
// single bytes all stand for no value. The time serves as the record's identity in the tests on
// counting and seeking.
Bytes timedRecord(std::uint32_t seconds) {
    return streamRecord(100, 200, 0, 0, seconds, 0xFFFFFFFF, 255, 255, 255, 255);
}

// The stored coordinates are map units divided by 32: 45 degrees are 2^28 units, stored as 2^23 or
// 0x00800000, and -22.5 degrees are -2^27 units, stored as -0x00400000. Dilutions are kept in
// tenths, so 1.5 becomes 15.
TEST(PositionStreamTest, WritesTheRecordLayoutAndReadsItBack) {
    const std::uint32_t seconds = 1778149230;  // 2026-05-07 10:20:30 UTC
    const Bytes expected =
        streamOf({streamRecord(0x00800000, -0x00400000, 473, 5127, seconds, 876, 15, 25, 9, 3)});
    ASSERT_EQ(expected.size(), 4u + 29u);
    EXPECT_EQ(writeStreamFixes({fullStreamFix()}), expected);

    os::CMemoryInputStream in(expected.data(), static_cast<std::uint32_t>(expected.size()));
    PositionStreamReader reader(in);
    EXPECT_EQ(reader.recordCount(), 1u);
    GpsFix fix;
    ASSERT_TRUE(reader.readNext(fix));
    EXPECT_EQ(fix.flags, fullStreamFix().flags);
    EXPECT_FLOAT_EQ(fix.longitude, 45.0f);
    EXPECT_FLOAT_EQ(fix.latitude, -22.5f);
    EXPECT_FLOAT_EQ(fix.geoidSeparation, 47.3f);
    EXPECT_FLOAT_EQ(fix.altitude, 512.7f);
    EXPECT_EQ(fix.time.toUnixTime(), seconds);
    EXPECT_TRUE(fix.time.utc);
    EXPECT_FLOAT_EQ(fix.speed, 87.6f);
    EXPECT_FLOAT_EQ(fix.hdop, 1.5f);
    EXPECT_FLOAT_EQ(fix.vdop, 2.5f);
    EXPECT_EQ(fix.satellitesUsed, 9);
    EXPECT_EQ(fix.fixMode, GpsFix::kMode3D);
    EXPECT_TRUE(reader.atEnd());
    // Reading past the last record also empties the fix, so no values of the record before remain
    // in it.
    EXPECT_FALSE(reader.readNext(fix));
    EXPECT_TRUE(fix.isEmpty());
}

// Each case changes one field and follows it both ways: the bytes written at its place, then
// whether the reader sets its flag again. No value is 255 in the single bytes, 0xFFFFFFFF for
// speed and 0 for altitude and geoid separation, so a real altitude of 0 is lost while a speed or
// hdop of 0 survives.
TEST(PositionStreamTest, MissingAndOutOfRangeValuesReadBackAsNone) {
    struct Case {
        const char* what;
        std::function<void(GpsFix&)> change;
        std::uint32_t offset;  // in the record
        Bytes stored;
        std::uint32_t flag;
        bool readBack;
        float value;  // read back, when it is
        std::function<float(const GpsFix&)> field;
    };
    auto hdop = [](const GpsFix& f) { return f.hdop; };
    auto vdop = [](const GpsFix& f) { return f.vdop; };
    auto sea = [](const GpsFix& f) { return f.altitude; };
    auto ellipsoid = [](const GpsFix& f) { return f.geoidSeparation; };
    auto speed = [](const GpsFix& f) { return f.speed; };
    auto satellites = [](const GpsFix& f) { return static_cast<float>(f.satellitesUsed); };
    auto mode = [](const GpsFix& f) { return static_cast<float>(f.fixMode); };
    // hdop 24.9 is stored as 249 but 25.0 already as 255, no value; a satellite count of 127
    // passes and 128 does not. Altitude 0.05 is cut to 0 tenths and so reads as missing, and -12.3
    // is -123, or 0xFFFFFF85, written 85 FF FF FF.
    const Case cases[] = {
        {"hdop 24.9", [](GpsFix& f) { f.hdop = 24.9f; }, 25, {249}, GpsFix::FIX_HDOP, true, 24.9f, hdop},
        {"hdop 25.0", [](GpsFix& f) { f.hdop = 25.0f; }, 25, {255}, GpsFix::FIX_HDOP, false, 0, hdop},
        {"hdop 0", [](GpsFix& f) { f.hdop = 0.0f; }, 25, {0}, GpsFix::FIX_HDOP, true, 0.0f, hdop},
        {"hdop NaN", [](GpsFix& f) { f.hdop = NAN; }, 25, {255}, GpsFix::FIX_HDOP, false, 0, hdop},
        {"hdop unset",
         [](GpsFix& f) { f.flags &= ~GpsFix::FIX_HDOP; },
         25,
         {255},
         GpsFix::FIX_HDOP,
         false,
         0,
         hdop},
        {"vdop 24.9", [](GpsFix& f) { f.vdop = 24.9f; }, 26, {249}, GpsFix::FIX_VDOP, true, 24.9f, vdop},
        {"vdop 25.0", [](GpsFix& f) { f.vdop = 25.0f; }, 26, {255}, GpsFix::FIX_VDOP, false, 0, vdop},
        {"altitude 0",
         [](GpsFix& f) { f.altitude = 0.0f; },
         13,
         {0, 0, 0, 0},
         GpsFix::FIX_ALTITUDE,
         false,
         0,
         sea},
        {"altitude 0.05",
         [](GpsFix& f) { f.altitude = 0.05f; },
         13,
         {0, 0, 0, 0},
         GpsFix::FIX_ALTITUDE,
         false,
         0,
         sea},
        {"altitude -12.3",
         [](GpsFix& f) { f.altitude = -12.3f; },
         13,
         {0x85, 0xFF, 0xFF, 0xFF},
         GpsFix::FIX_ALTITUDE,
         true,
         -12.3f,
         sea},
        {"altitude unset",
         [](GpsFix& f) { f.flags &= ~GpsFix::FIX_ALTITUDE; },
         13,
         {0, 0, 0, 0},
         GpsFix::FIX_ALTITUDE,
         false,
         0,
         sea},
        {"ellipsoid 0",
         [](GpsFix& f) { f.geoidSeparation = 0.0f; },
         9,
         {0, 0, 0, 0},
         GpsFix::FIX_GEOID_SEPARATION,
         false,
         0,
         ellipsoid},
        {"speed unset",
         [](GpsFix& f) { f.flags &= ~GpsFix::FIX_SPEED; },
         21,
         {0xFF, 0xFF, 0xFF, 0xFF},
         GpsFix::FIX_SPEED,
         false,
         0,
         speed},
        {"speed 0",
         [](GpsFix& f) { f.speed = 0.0f; },
         21,
         {0, 0, 0, 0},
         GpsFix::FIX_SPEED,
         true,
         0.0f,
         speed},
        {"satellites 127",
         [](GpsFix& f) { f.satellitesUsed = 127; },
         27,
         {127},
         GpsFix::FIX_SATELLITES_USED,
         true,
         127.0f,
         satellites},
        {"satellites 128",
         [](GpsFix& f) { f.satellitesUsed = 128; },
         27,
         {255},
         GpsFix::FIX_SATELLITES_USED,
         false,
         0,
         satellites},
        {"mode invalid",
         [](GpsFix& f) { f.fixMode = GpsFix::kModeInvalid; },
         28,
         {0},
         GpsFix::FIX_MODE,
         true,
         0.0f,
         mode},
        {"mode unset",
         [](GpsFix& f) { f.flags &= ~GpsFix::FIX_MODE; },
         28,
         {255},
         GpsFix::FIX_MODE,
         false,
         0,
         mode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GpsFix fix = fullStreamFix();
        c.change(fix);
        const Bytes stream = writeStreamFixes({fix});
        // One version word and one record, 4 + 29. This has to stop the test, since the slice
        // below would run past the end of a shorter stream.
        ASSERT_EQ(stream.size(), 33u);
        EXPECT_EQ(Bytes(stream.begin() + 4 + c.offset, stream.begin() + 4 + c.offset + c.stored.size()),
                  c.stored);

        os::CMemoryInputStream in(stream.data(), static_cast<std::uint32_t>(stream.size()));
        PositionStreamReader reader(in);
        GpsFix back;
        ASSERT_TRUE(reader.readNext(back));
        // The case's own flag is checked here and then set on both sides of the last comparison,
        // which leaves just the other flags to differ.
        EXPECT_EQ(back.has(c.flag), c.readBack);
        if (c.readBack) {
            EXPECT_FLOAT_EQ(c.field(back), c.value);
        }
        // The other fields are untouched by the case.
        EXPECT_EQ(back.flags | c.flag, fullStreamFix().flags | c.flag);
    }
}

// Storing shifts the units right by five bits with the sign kept, which rounds towards minus
// infinity, and reading multiplies by 32 again. So -33 becomes -2 and returns as -64, -1 returns
// as -32 and 31 as 0: a coordinate moves down by at most 31 units.
TEST(PositionStreamTest, NegativeCoordinatesShiftArithmetically) {
    struct Case {
        std::int32_t units;
        std::uint32_t stored;
        std::int32_t readUnits;
    };
    const Case cases[] = {
        {-33, 0xFFFFFFFEu, -64},  // floor(-33 / 32), not the truncated -1
        {-32, 0xFFFFFFFFu, -32},
        {-1, 0xFFFFFFFFu, -32},
        {31, 0u, 0},
        {-0x40000000, 0xFE000000u, -0x40000000},  // -180 degrees
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        GpsFix fix = fullStreamFix();
        fix.longitude = static_cast<float>(os::geo::unitsToDegrees(c.units));
        fix.latitude = fix.longitude;
        // A float has 24 significant bits, so the test first makes sure that the degrees still
        // give the units it started from; otherwise a wrong byte could come from the conversion
        // and not from the shift.
        ASSERT_EQ(os::geo::degreesToUnits(fix.longitude), c.units);
        const Bytes stream = writeStreamFixes({fix});
        Bytes expected;
        putU32(expected, c.stored);
        putU32(expected, c.stored);
        // Bytes 5 to 12 of the stream are x and y, behind four bytes of version word and one of
        // tag.
        EXPECT_EQ(Bytes(stream.begin() + 5, stream.begin() + 13), expected);

        os::CMemoryInputStream in(stream.data(), static_cast<std::uint32_t>(stream.size()));
        PositionStreamReader reader(in);
        GpsFix back;
        ASSERT_TRUE(reader.readNext(back));
        EXPECT_EQ(back.longitude, static_cast<float>(os::geo::unitsToDegrees(c.readUnits)));
        EXPECT_EQ(back.latitude, back.longitude);
    }
}

// The count is the bytes behind the version word divided by 29, remainder dropped: 3 records and
// 10 bytes are 97 bytes, which makes 3. The cut record is not delivered, and atEnd holds in spite
// of its bytes.
TEST(PositionStreamTest, CountsWholeRecordsAndStopsAtACutOne) {
    struct Case {
        std::uint32_t records;
        std::uint32_t extra;  // bytes of a record cut short
        std::uint32_t count;
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 28, 0}, {3, 10, 3}, {3, 28, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.records << " records and " << c.extra << " bytes");
        std::vector<Bytes> records;
        for (std::uint32_t i = 0; i < c.records; ++i) records.push_back(timedRecord(1000 + i));
        Bytes stream = streamOf(records);
        const Bytes cut = timedRecord(9999);
        stream.insert(stream.end(), cut.begin(), cut.begin() + c.extra);

        os::CMemoryInputStream in(stream.data(), static_cast<std::uint32_t>(stream.size()));
        PositionStreamReader reader(in);
        EXPECT_EQ(reader.recordCount(), c.count);
        GpsFix fix;
        for (std::uint32_t i = 0; i < c.count; ++i) {
            ASSERT_TRUE(reader.readNext(fix));
            EXPECT_EQ(fix.time.toUnixTime(), 1000 + i);
        }
        EXPECT_FALSE(reader.readNext(fix));
        EXPECT_TRUE(fix.isEmpty());
        EXPECT_TRUE(reader.atEnd());
    }
}

// seek counts records, from the start with true and from the current one with false. Record 1,
// whose first byte is not 0xFF, uses up its index and one readNext call, which returns false with
// an empty fix. False alone therefore does not mean the end, and a loop has to ask atEnd.
TEST(PositionStreamTest, SeeksToRecordsAndStepsOverRecordsOfAnotherKind) {
    std::vector<Bytes> records;
    for (std::uint32_t i = 0; i < 5; ++i) records.push_back(timedRecord(100 + i));
    records[1][0] = 0x80;  // not a full record
    const Bytes stream = streamOf(records);
    os::CMemoryInputStream in(stream.data(), static_cast<std::uint32_t>(stream.size()));
    PositionStreamReader reader(in);
    GpsFix fix;

    reader.seek(3, true);
    EXPECT_EQ(in.tell(), 4 + 29 * 3);
    ASSERT_TRUE(reader.readNext(fix));
    EXPECT_EQ(fix.time.toUnixTime(), 103u);

    reader.seek(0, true);
    ASSERT_TRUE(reader.readNext(fix));
    EXPECT_EQ(fix.time.toUnixTime(), 100u);
    EXPECT_FALSE(reader.readNext(fix));
    EXPECT_TRUE(fix.isEmpty());
    ASSERT_TRUE(reader.readNext(fix));
    EXPECT_EQ(fix.time.toUnixTime(), 102u);

    // Record 2 was read last, so the reader stands at 3; one further is record 4, with time 104.
    reader.seek(1, false);
    ASSERT_TRUE(reader.readNext(fix));
    EXPECT_EQ(fix.time.toUnixTime(), 104u);

    // The index one past the last record is allowed and means the end; the next one throws.
    reader.seek(5, true);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_THROW(reader.seek(6, true), os::IOException);
}

// A stream too short for the version word is refused with the same message as one of another
// version. Both throw from the constructor, so no reader exists for such a stream.
TEST(PositionStreamTest, RefusesStreamsOfAnotherVersion) {
    const Bytes versionTwo{2, 0, 0, 0};
    const Bytes tooShort{1, 0, 0};
    for (const Bytes& stream : {versionTwo, tooShort}) {
        os::CMemoryInputStream in(stream.data(), static_cast<std::uint32_t>(stream.size()));
        try {
            PositionStreamReader reader(in);
            ADD_FAILURE() << "opened a stream of " << stream.size() << " bytes";
        } catch (const os::IOException& e) {
            EXPECT_EQ(std::u16string(e.message()), u"PositionStreamReader: Unsupported version format");
            EXPECT_EQ(e.errorCode(), -1);
        }
    }
}

// A writer opened on a file that already holds records adds no second version word, so two
// sessions must leave the same bytes as one writer given both fixes.
TEST(PositionStreamTest, AppendsToAnExistingFileWithOneVersionWord) {
    os::testing::TempDeviceRoot root;
    GpsFix first = fullStreamFix();
    GpsFix second = fullStreamFix();
    second.time = second.time.addSeconds(1);
    {
        os::BufferedOutputStream out(new os::FileOutputStream(u"\\trip.bin", false), 4096);
        PositionStreamWriter writer(out);
        EXPECT_TRUE(writer.lastFix().isEmpty());
        writer.write(first);
        EXPECT_EQ(writer.lastFix().time.toUnixTime(), first.time.toUnixTime());
        out.close();
    }
    {
        // The same false that made a new file above opens the existing one without emptying it,
        // and the new record lands behind the first.
        os::BufferedOutputStream out(new os::FileOutputStream(u"\\trip.bin", false), 4096);
        PositionStreamWriter writer(out);
        writer.write(second);
        out.close();
    }
    const std::string bytes = root.readFile("trip.bin");
    const Bytes written(bytes.begin(), bytes.end());
    EXPECT_EQ(written, writeStreamFixes({first, second}));

    os::BufferedInputStream in(new os::FileInputStream(u"\\trip.bin"), 4096);
    PositionStreamReader reader(in);
    EXPECT_EQ(reader.recordCount(), 2u);
    GpsFix fix;
    ASSERT_TRUE(reader.readNext(fix));
    ASSERT_TRUE(reader.readNext(fix));
    EXPECT_EQ(fix.time.toUnixTime(), second.time.toUnixTime());
    EXPECT_FALSE(reader.readNext(fix));
}

}  // namespace
}  // namespace tracks

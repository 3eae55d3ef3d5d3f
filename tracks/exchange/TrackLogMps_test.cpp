/*
 * Compares a finished MPS log byte for byte with a document assembled by hand. MpsBytes builds the
 * expected bytes through chained calls, independently of the writer under test, so a wrong length,
 * count or field order shows up as a mismatch. Two tracks are logged, with points that differ in
 * which optional values they carry.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/testing/TempDeviceRoot.h"
#include "tracks/exchange/TrackLogWriter.h"

namespace tracks {
namespace {

// The bytes of a MapSource document, laid out by hand.
struct MpsBytes {
    std::string bytes;
    MpsBytes& raw(const std::string& part) {
        bytes += part;
        return *this;
    }
    MpsBytes& u8(std::uint8_t value) {
        bytes += static_cast<char>(value);
        return *this;
    }
    // Lowest byte first, whatever the host's byte order: 81 becomes 51 00 00 00 in hex.
    MpsBytes& u32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    MpsBytes& f64(double value) {
        // The bits are copied rather than converted, so the exact pattern of the double is laid
        // out.
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(bits >> (8 * i)));
        return *this;
    }
    MpsBytes& zeros(std::size_t count) {
        bytes.append(count, '\0');
        return *this;
    }
    // One 31-byte track point: the optional values as present byte and value,
    // or as zero bytes.
    MpsBytes& point(std::uint32_t lat, std::uint32_t lon, const double* altitude, const std::uint32_t* time,
                    const double* depth) {
        u32(lat).u32(lon);
        if (altitude)
            u8(1).f64(*altitude);
        else
            zeros(9);
        if (time)
            u8(1).u32(*time);
        else
            zeros(5);
        if (depth)
            u8(1).f64(*depth);
        else
            zeros(9);
        return *this;
    }
};

// The lengths are given explicitly because the text holds zero bytes, at which a plain literal
// would be cut off. The literal is split before "12:00:00" since "\012" would be read as a single
// octal escape.
const std::string kMpsHeader = std::string("MsRcd\0", 6) + std::string("\x02\0\0\0Dh\0", 7) +
                               std::string(
                                   "\x1A\0\0\0A\x9D\x01OV\0Jan  1 2026\0"
                                   "12:00:00\0",
                                   31);
const std::string kMpsTrailer = std::string("\x02\0\0\0V\0\x01", 7);

app::GpsFix mpsLogFix(float latitude, float longitude, std::int32_t second) {
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
    fix.time = os::DateTime::fromFields(2024, 5, 7, 10, 20, second, 0, true);
    fix.latitude = latitude;
    fix.longitude = longitude;
    return fix;
}

TEST(MpsTrackLogWriterTest, TracksBecomeRecordsWithTheirLengthAndCountPatchedIn) {
    ASSERT_EQ(kMpsHeader.size(), 44u);
    os::testing::TempDeviceRoot root;
    root.makeFolder("out");
    {
        // The block's end destroys the log, which completes the file before it is read back.
        MpsTrackLogWriter log{os::String(u"\\out\\log.mps")};
        log.newTrack();
        app::GpsFix first = mpsLogFix(45.0f, 22.5f, 30);
        first.flags |= app::GpsFix::FIX_ALTITUDE;
        first.altitude = 212.5f;
        log.addPoint(first);
        app::GpsFix second = mpsLogFix(-90.0f, -45.0f, 31);
        second.flags |= app::GpsFix::FIX_DEPTH;
        second.depth = 3.25f;
        log.addPoint(second);
        // The second of two new tracks in a row changes nothing.
        log.newTrack();
        log.newTrack();
        app::GpsFix third = mpsLogFix(0.0f, 11.25f, 0);
        // The time field is still filled in; only its flag is cleared. The expected point has five
        // zero bytes there, so the flag alone must decide.
        third.flags &= ~app::GpsFix::FIX_TIME;
        log.addPoint(third);
    }
    const double altitude = 212.5, depth = 3.25;
    // Seconds since 1970 for 10:20:30 and 10:20:31 UTC on the day the fixes carry.
    const std::uint32_t t30 = 1715077230, t31 = 1715077231;
    MpsBytes expected;
    expected.raw(kMpsHeader);
    // The length counts what follows the type byte: 10 for the name with its zero, 1, 4 and 4 for
    // the fields, and 31 per point, here 81. The last field is the point count.
    expected.u32(10 + 1 + 4 + 4 + 2 * 31).u8('T').raw(std::string("Track 000\0", 10)).u8(0).u32(0).u32(2);
    // Degrees are scaled so that 180 equals 2^31: 45 becomes 2^29, or 0x20000000, and -90 becomes
    // 0xC0000000 in two's complement.
    expected.point(0x20000000u, 0x10000000u, &altitude, &t30, nullptr);
    expected.point(0xC0000000u, 0xE0000000u, nullptr, &t31, &depth);
    expected.u32(10 + 1 + 4 + 4 + 31).u8('T').raw(std::string("Track 001\0", 10)).u8(0).u32(0).u32(1);
    expected.point(0, 0x08000000u, nullptr, nullptr, nullptr);
    expected.raw(kMpsTrailer);
    EXPECT_EQ(root.readFile("out/log.mps"), expected.bytes);
}

}  // namespace
}  // namespace tracks

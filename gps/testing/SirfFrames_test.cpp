/*
 * Checks the SiRF encoders against frames written out byte by byte, and the geometry against facts
 * that hold without the code under test, such as the ellipsoid equation and the directions of the
 * axes. Frame tests compare whole vectors, so a moved field, a wrong byte order or a bad checksum
 * shows up at once. The remaining tests cover the 15-bit mask, rounding, saturation and the week
 * count.
 */
#include "gps/testing/SirfFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/datetime/DateTime.h"

namespace gps::testing {
namespace {

TEST(SirfFrames, NavigationFrameHasTheReceiversLayout) {
    SirfNavigation message;
    // Negative values here and in vx and vz prove the sign bits survive: -2712345 must come out as
    // FF D6 9C E7.
    message.x = -2712345;
    message.y = 1234567;
    message.z = 5543210;
    message.vx = -8;
    message.vy = 800;
    message.vz = -1;
    message.mode = 4;
    message.hdop = 5;
    message.week = 1425;
    message.timeOfWeek = 36000025;
    message.satellitesUsed = 9;
    // Twelve different numbers, so that a swapped or missing slot changes the frame.
    for (int i = 0; i < 12; ++i)
        message.channelSatellites[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);

    // 41 payload bytes (0x29) plus 8 of framing make 49. The payload bytes add up to 2939, which
    // is the 0B 7B before the end marker.
    const std::vector<std::uint8_t> expected = {0xA0, 0xA2, 0x00, 0x29, 0x02, 0xFF, 0xD6, 0x9C, 0xE7, 0x00,
                                                0x12, 0xD6, 0x87, 0x00, 0x54, 0x95, 0x2A, 0xFF, 0xF8, 0x03,
                                                0x20, 0xFF, 0xFF, 0x04, 0x05, 0x00, 0x05, 0x91, 0x02, 0x25,
                                                0x51, 0x19, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                                0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0B, 0x7B, 0xB0, 0xB3};
    EXPECT_EQ(sirfNavigationFrame(message), expected);
}

TEST(SirfFrames, TrackerFrameWritesTheClaimedChannelCount) {
    SirfTracker message;
    message.week = 1427;
    message.timeOfWeek = 12240025;
    // Claims 12 channels while two are sent. The frame length must still follow the real payload:
    // 8 + 2 * 15 = 38, or 0x26.
    message.channelCount = 12;
    SirfChannel first{
        .satellite = 5, .azimuth = 60, .elevation = 90, .state1 = 0xBF, .state2 = 0x81, .carrierToNoise = {}};
    for (int i = 0; i < 10; ++i)
        first.carrierToNoise[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(40 + i);
    SirfChannel second{
        .satellite = 12, .azimuth = 200, .elevation = 10, .state1 = 0, .state2 = 0, .carrierToNoise = {}};
    second.carrierToNoise.fill(30);
    message.channels = {first, second};

    const std::vector<std::uint8_t> expected = {0xA0, 0xA2, 0x00, 0x26, 0x04, 0x05, 0x93, 0x00, 0xBA, 0xC4,
                                                0x99, 0x0C, 0x05, 0x3C, 0x5A, 0xBF, 0x81, 0x28, 0x29, 0x2A,
                                                0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x0C, 0xC8, 0x0A,
                                                0x00, 0x00, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E,
                                                0x1E, 0x1E, 0x08, 0x61, 0xB0, 0xB3};
    EXPECT_EQ(sirfTrackerFrame(message), expected);

    message.channelCount.reset();
    // Offset 7 follows the id (1 byte), the week (2) and the time of week (4).
    EXPECT_EQ(sirfTrackerPayload(message)[7], 2);
}

TEST(SirfFrames, ChecksumKeepsFifteenBits) {
    const std::vector<std::uint8_t> payload(300, 0xFF);  // sums to 0x12AD4
    EXPECT_EQ(sirfChecksum(payload), 0x2AD4);
    const std::vector<std::uint8_t> frame = sirfFrame(payload);
    ASSERT_EQ(frame.size(), 308u);
    EXPECT_EQ(frame[2], 0x01);
    // 300 is 0x012C. The payload fills offsets 4 to 303, so the checksum starts at 304.
    EXPECT_EQ(frame[3], 0x2C);
    EXPECT_EQ(frame[304], 0x2A);
    EXPECT_EQ(frame[305], 0xD4);

    // With no payload both length and sum are zero, and the eight framing bytes remain.
    const std::vector<std::uint8_t> empty;
    EXPECT_EQ(sirfFrame(empty), (std::vector<std::uint8_t>{0xA0, 0xA2, 0, 0, 0, 0, 0xB0, 0xB3}));
}

TEST(SirfFrames, PositionsLieOnTheEllipsoidAndHeightsAlongItsNormal) {
    constexpr double kA = 6378137.0;
    // The polar radius, which is kA times the square root of 1 minus the squared eccentricity used
    // by the conversion.
    constexpr double kB = 6356752.314245179;
    const Ecef pole = geodeticToEcef(90, 0, 0);
    // The cosine of 90 degrees in floating point is not quite 0, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(pole.x, 0, 1e-6);
    EXPECT_NEAR(pole.z, kB, 1e-6);
    const Ecef equator = geodeticToEcef(0, 90, 0);
    EXPECT_NEAR(equator.x, 0, 1e-6);
    EXPECT_NEAR(equator.y, kA, 1e-6);

    struct Place {
        double latitude, longitude;
    };
    // Both hemispheres and both signs of longitude are covered, so a lost sign cannot pass.
    for (const Place place : {Place{47.4979, 19.0402}, Place{-33.8688, 151.2093}, Place{64.1466, -21.9426}}) {
        SCOPED_TRACE(place.latitude);
        const Ecef ground = geodeticToEcef(place.latitude, place.longitude, 0);
        EXPECT_NEAR((ground.x * ground.x + ground.y * ground.y) / (kA * kA) + ground.z * ground.z / (kB * kB),
                    1.0, 1e-12);
        // 1000 m up is 1000 m along the local vertical.
        const Ecef high = geodeticToEcef(place.latitude, place.longitude, 1000);
        // A velocity of 1 m/s straight up is the unit normal of the ellipsoid, so this also ties
        // the two conversions to each other.
        const Ecef up = localToEcefVelocity(place.latitude, place.longitude, 0, 0, 1);
        EXPECT_NEAR(high.x - ground.x, 1000 * up.x, 1e-6);
        EXPECT_NEAR(high.y - ground.y, 1000 * up.y, 1e-6);
        EXPECT_NEAR(high.z - ground.z, 1000 * up.z, 1e-6);
    }
}

TEST(SirfFrames, LocalVelocitiesTurnIntoEarthFixedAxes) {
    struct Case {
        double latitude, longitude, east, north, up;
        Ecef expected;
    };
    // Mostly unit vectors at places where the answer can be seen: at the pole, for instance, north
    // along meridian 0 points to -x.
    const Case cases[] = {
        {0, 0, 1, 0, 0, {0, 1, 0}},   {0, 0, 0, 1, 0, {0, 0, 1}},
        {0, 0, 0, 0, 1, {1, 0, 0}},   {0, 90, 1, 0, 0, {-1, 0, 0}},
        {90, 0, 0, 1, 0, {-1, 0, 0}}, {45, 0, 0, 2, 0, {-std::sqrt(2.0), 0, std::sqrt(2.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.latitude << "/" << c.longitude << " " << c.east << c.north << c.up);
        const Ecef v = localToEcefVelocity(c.latitude, c.longitude, c.east, c.north, c.up);
        EXPECT_NEAR(v.x, c.expected.x, 1e-12);
        EXPECT_NEAR(v.y, c.expected.y, 1e-12);
        EXPECT_NEAR(v.z, c.expected.z, 1e-12);
    }

    SirfNavigation message;
    // Scaled by 8 these are 8, -0.48 and 40000, which shows plain scaling, rounding to zero and
    // saturation.
    setSirfVelocity(message, {1.0, -0.06, 5000.0});
    EXPECT_EQ(message.vx, 8);
    EXPECT_EQ(message.vy, 0);
    EXPECT_EQ(message.vz, 32767);
    setSirfPosition(message, {-2712345.4, 0.5, 1e12});
    EXPECT_EQ(message.x, -2712345);
    EXPECT_EQ(message.y, 1);
    EXPECT_EQ(message.z, INT32_MAX);
}

TEST(SirfFrames, GpsTimeCountsFromTheRolloverOf1999) {
    EXPECT_EQ(sirfGpsTime(os::DateTime::fromFields(1999, 8, 22, 0, 0, 0, 0, true)).week, 0);
    // 9990 days after the epoch, which is 1427 weeks and one day; with the ten hours that makes
    // 122400 s.
    const SirfGpsTime later = sirfGpsTime(os::DateTime::fromFields(2026, 12, 28, 10, 0, 0, 250, true));
    EXPECT_EQ(later.week, 1427);
    EXPECT_EQ(later.timeOfWeek, 12240025u);
}

}  // namespace
}  // namespace gps::testing

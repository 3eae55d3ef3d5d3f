// Builds SiRF binary frames for the tests: 0xA0 0xA2, the 15-bit payload
// length, the payload, the 15-bit sum of the payload bytes, 0xB0 0xB3, every
// multi-byte number big-endian.  The navigation (2) and tracker (4) payloads
// are laid out as the receiver reads them, and the geodetic to Earth-fixed
// conversions let a test start from a position in degrees and check that the
// receiver brings it back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/datetime/DateTime.h"

namespace gps::testing {

// The sum of the payload bytes masked with 0x7FFF.
std::uint16_t sirfChecksum(std::span<const std::uint8_t> payload);

// The whole frame around payload.  The length field holds the payload's size
// masked to 15 bits, so a test can build an over-long frame on purpose.
std::vector<std::uint8_t> sirfFrame(std::span<const std::uint8_t> payload);

// Earth-fixed Cartesian coordinates (metres, or metres per second for a
// velocity) on the WGS-84 ellipsoid.
struct Ecef {
    double x = 0;
    double y = 0;
    double z = 0;
};

// A point at latitude and longitude in degrees and height above the
// ellipsoid in metres.
Ecef geodeticToEcef(double latitude, double longitude, double height);

// A velocity given as east, north and up components (m/s) at a point, turned
// into Earth-fixed axes.
Ecef localToEcefVelocity(double latitude, double longitude, double east, double north, double up);

// GPS week and time of week (1/100 s) counted from 22 August 1999 00:00:00
// UTC, leap seconds ignored, the week not wrapped to 10 bits: a test that
// wants the receiver's rollover correction wraps it itself.
struct SirfGpsTime {
    std::uint16_t week = 0;
    std::uint32_t timeOfWeek = 0;
};
// time must be UTC and not before the epoch above.
SirfGpsTime sirfGpsTime(const os::DateTime& time);

// Message 2, navigation data: 41 payload bytes.
struct SirfNavigation {
    std::int32_t x = 0;  // ECEF metres
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t vx = 0;  // ECEF 1/8 m/s
    std::int16_t vy = 0;
    std::int16_t vz = 0;
    std::uint8_t mode = 4;  // low 3 bits: position mode (4: 3D, four or more satellites)
    std::uint8_t hdop = 0;  // units of 0.2
    std::uint8_t mode2 = 0;
    std::uint16_t week = 0;
    std::uint32_t timeOfWeek = 0;  // 1/100 s
    std::uint8_t satellitesUsed = 0;
    std::array<std::uint8_t, 12> channelSatellites{};
};

// Position and velocity rounded to the message's units (whole metres, 1/8
// m/s), saturated at the ends of their fields.
void setSirfPosition(SirfNavigation& message, const Ecef& position);
void setSirfVelocity(SirfNavigation& message, const Ecef& velocity);

std::vector<std::uint8_t> sirfNavigationPayload(const SirfNavigation& message);
std::vector<std::uint8_t> sirfNavigationFrame(const SirfNavigation& message);

// One channel of message 4: 15 bytes.
struct SirfChannel {
    std::uint8_t satellite = 0;
    std::uint8_t azimuth = 0;    // units of 1.5 degrees
    std::uint8_t elevation = 0;  // units of 0.5 degrees
    std::uint8_t state1 = 0;
    std::uint8_t state2 = 0;                        // 0x81 set: used in the solution
    std::array<std::uint8_t, 10> carrierToNoise{};  // dB-Hz
};

// Message 4, tracker data: id, week (2), time of week (4), the channel
// count, then the channels.
struct SirfTracker {
    std::uint16_t week = 0;
    std::uint32_t timeOfWeek = 0;  // 1/100 s
    std::vector<SirfChannel> channels;
    // The count written at offset 7; the number of channels when unset, so
    // a test can claim more or fewer channels than it sends.
    std::optional<std::uint8_t> channelCount;
};

std::vector<std::uint8_t> sirfTrackerPayload(const SirfTracker& message);
std::vector<std::uint8_t> sirfTrackerFrame(const SirfTracker& message);

}  // namespace gps::testing

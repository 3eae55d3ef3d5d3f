/*
 * Encodes SiRF test messages in two stages: a payload function lays out the fields, and sirfFrame
 * wraps any payload with markers, length and checksum. Degrees and local velocities are first
 * turned into Earth-fixed doubles, which the setSirf functions round into the integer fields of a
 * message. All functions are free of shared state, so calls may come in any order.
 */
#include "gps/testing/SirfFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "base/datetime/DateTime.h"

namespace gps::testing {

namespace {

constexpr double kSirfSemiMajorAxis = 6378137.0;
constexpr double kSirfEccentricitySquared = 0.00669437999014133;
constexpr double kSirfRadiansPerDegree = 0.017453292519943295;
// 1999-08-22 00:00:00 UTC, the start of the GPS week count the receiver adds to.
constexpr std::uint32_t kSirfWeekEpochUnix = 935280000u;
constexpr std::uint32_t kSirfSecondsPerWeek = 604800u;

// Sends the top byte first and drops bits above the requested width: 0x0591 in 2 bytes gives 05
// 91. bytes must be 1 to 4, since a shift of 32 or more is undefined for this type.
void putSirfBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

template <typename T>
T saturatedSirfField(double value) {
    // Halves round away from zero, so 0.5 becomes 1 and -0.5 becomes -1.
    const double rounded = std::round(value);
    // NaN is the one value unequal to itself. It must leave here, as both range tests below would
    // let it through to the cast.
    if (!(rounded == rounded)) return 0;
    // The limits are tested before the cast because converting an out-of-range double to an
    // integer is undefined.
    if (rounded <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
}

}  // namespace

std::uint16_t sirfChecksum(std::span<const std::uint8_t> payload) {
    std::uint32_t sum = 0;
    for (const std::uint8_t b : payload) sum += b;
    return static_cast<std::uint16_t>(sum & 0x7FFF);
}

std::vector<std::uint8_t> sirfFrame(std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> frame;
    frame.reserve(payload.size() + 8);
    frame.push_back(0xA0);
    frame.push_back(0xA2);
    // Just the length field is masked; the payload below goes in whole. A payload of 32768 bytes
    // would announce a length of 0.
    putSirfBigEndian(frame, static_cast<std::uint32_t>(payload.size() & 0x7FFF), 2);
    frame.insert(frame.end(), payload.begin(), payload.end());
    putSirfBigEndian(frame, sirfChecksum(payload), 2);
    frame.push_back(0xB0);
    frame.push_back(0xB3);
    return frame;
}

Ecef geodeticToEcef(double latitude, double longitude, double height) {
    const double phi = latitude * kSirfRadiansPerDegree;
    const double lambda = longitude * kSirfRadiansPerDegree;
    const double sinPhi = std::sin(phi);
    // The ellipsoid's radius of curvature across the meridian: 6378137 m on the equator, growing
    // to about 6399594 m at the poles.
    const double n = kSirfSemiMajorAxis / std::sqrt(1.0 - kSirfEccentricitySquared * sinPhi * sinPhi);
    const double radial = (n + height) * std::cos(phi);
    return {radial * std::cos(lambda), radial * std::sin(lambda),
            (n * (1.0 - kSirfEccentricitySquared) + height) * sinPhi};
}

Ecef localToEcefVelocity(double latitude, double longitude, double east, double north, double up) {
    const double phi = latitude * kSirfRadiansPerDegree;
    const double lambda = longitude * kSirfRadiansPerDegree;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double sinLambda = std::sin(lambda);
    const double cosLambda = std::cos(lambda);
    // The component along the equatorial plane, towards the point's meridian.
    const double outward = up * cosPhi - north * sinPhi;
    // The outward part is split along x and y by longitude, and east is at right angles to it. At
    // latitude 45, longitude 0, 2 m/s north gives outward -1.414, so x is -1.414 and z is 1.414.
    return {outward * cosLambda - east * sinLambda, outward * sinLambda + east * cosLambda,
            up * sinPhi + north * cosPhi};
}

SirfGpsTime sirfGpsTime(const os::DateTime& time) {
    const std::uint32_t unix = time.toUnixSeconds();
    // A time before the epoch counts as 0 instead of wrapping round to a huge unsigned number.
    const std::uint32_t since = unix > kSirfWeekEpochUnix ? unix - kSirfWeekEpochUnix : 0;
    const std::uint32_t millisecond = static_cast<std::uint32_t>(std::clamp(time.millisecond, 0, 999));
    // Monday 10:00:00.250 is 122400 s into the week, so the result is 12240000 + 25 = 12240025.
    // The largest value, 60479999, fits easily in 32 bits.
    return {static_cast<std::uint16_t>(since / kSirfSecondsPerWeek),
            (since % kSirfSecondsPerWeek) * 100 + millisecond / 10};
}

void setSirfPosition(SirfNavigation& message, const Ecef& position) {
    message.x = saturatedSirfField<std::int32_t>(position.x);
    message.y = saturatedSirfField<std::int32_t>(position.y);
    message.z = saturatedSirfField<std::int32_t>(position.z);
}

void setSirfVelocity(SirfNavigation& message, const Ecef& velocity) {
    // Eighths of a metre per second in 16 bits reach about 4096 m/s either way; 5000 m/s would be
    // 40000 and is held at 32767.
    message.vx = saturatedSirfField<std::int16_t>(velocity.x * 8.0);
    message.vy = saturatedSirfField<std::int16_t>(velocity.y * 8.0);
    message.vz = saturatedSirfField<std::int16_t>(velocity.z * 8.0);
}

std::vector<std::uint8_t> sirfNavigationPayload(const SirfNavigation& message) {
    std::vector<std::uint8_t> payload;
    payload.reserve(41);
    payload.push_back(2);
    putSirfBigEndian(payload, static_cast<std::uint32_t>(message.x), 4);
    putSirfBigEndian(payload, static_cast<std::uint32_t>(message.y), 4);
    putSirfBigEndian(payload, static_cast<std::uint32_t>(message.z), 4);
    // Going through the unsigned type of the same width keeps the two's complement bits, so -8 is
    // sent as FF F8.
    putSirfBigEndian(payload, static_cast<std::uint16_t>(message.vx), 2);
    putSirfBigEndian(payload, static_cast<std::uint16_t>(message.vy), 2);
    putSirfBigEndian(payload, static_cast<std::uint16_t>(message.vz), 2);
    payload.push_back(message.mode);
    payload.push_back(message.hdop);
    payload.push_back(message.mode2);
    putSirfBigEndian(payload, message.week, 2);
    putSirfBigEndian(payload, message.timeOfWeek, 4);
    payload.push_back(message.satellitesUsed);
    payload.insert(payload.end(), message.channelSatellites.begin(), message.channelSatellites.end());
    return payload;
}

std::vector<std::uint8_t> sirfNavigationFrame(const SirfNavigation& message) {
    return sirfFrame(sirfNavigationPayload(message));
}

std::vector<std::uint8_t> sirfTrackerPayload(const SirfTracker& message) {
    std::vector<std::uint8_t> payload;
    payload.reserve(8 + message.channels.size() * 15);
    payload.push_back(4);
    putSirfBigEndian(payload, message.week, 2);
    putSirfBigEndian(payload, message.timeOfWeek, 4);
    // A claimed count replaces the real one without changing how many channels follow. The derived
    // count stops at 255, the most its byte can hold.
    payload.push_back(message.channelCount
                          ? *message.channelCount
                          : static_cast<std::uint8_t>(std::min<std::size_t>(message.channels.size(), 255)));
    for (const SirfChannel& channel : message.channels) {
        payload.push_back(channel.satellite);
        payload.push_back(channel.azimuth);
        payload.push_back(channel.elevation);
        payload.push_back(channel.state1);
        payload.push_back(channel.state2);
        payload.insert(payload.end(), channel.carrierToNoise.begin(), channel.carrierToNoise.end());
    }
    return payload;
}

std::vector<std::uint8_t> sirfTrackerFrame(const SirfTracker& message) {
    return sirfFrame(sirfTrackerPayload(message));
}

}  // namespace gps::testing

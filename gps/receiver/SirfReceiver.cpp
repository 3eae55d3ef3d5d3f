/*
 * Turns a serial byte stream into fixes and satellite reports. processData() feeds each byte to
 * frameByte(), a state machine that collects one frame in frame_ and checks its length, checksum
 * and end sequence. Only a frame that passes reaches dispatch(), which picks a decoder by the
 * first payload byte. Navigation data becomes a complete fix, tracker data goes through the
 * satellite table. The tick of the last accepted frame decides when the protocol counts as absent.
 */
#include "gps/receiver/SirfReceiver.h"

#include <cmath>

#include "base/datetime/DateTime.h"
#include "base/streams/ComPort.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "gps/GeoidSeparation.h"
#include "gps/source/FixSource.h"

namespace gps {

using app::GpsFix;

namespace {

constexpr std::uint8_t kSirfNavigationData = 2;
constexpr std::uint8_t kSirfTrackerData = 4;
// Message 2 is read up to its satellite count at offset 28.
constexpr std::uint32_t kSirfNavigationLength = 29;
constexpr std::uint32_t kSirfFirstChannel = 8;  // offset of the first channel
// Channel i starts at 8 + 15 * i, so twelve channels need a payload of 188 bytes.
constexpr std::uint32_t kSirfTrackerChannelSize = 15;

// WGS-84: semi-axes, first eccentricity squared, and the two products of
// Bowring's formula (b e'^2 and a e^2).
constexpr double kSirfSemiMajor = 6378137.0;
constexpr double kSirfSemiMinor = 6356752.314245179;
constexpr double kSirfEccentricity2 = 0.00669437999014133;
constexpr double kSirfBEPrime2 = 42841.31151331382;
constexpr double kSirfAE2 = 42697.672707180056;
// The receiver's own degree factors, not 180/pi: positions and headings
// keep the values its users always saw.
constexpr double kSirfRadiansToDegrees = 57.29577791868204;
constexpr float kSirfHeadingDegrees = 57.2957763671875f;

// 1999-08-22 00:00:00 UTC, the start of the week count.
constexpr std::int64_t kSirfWeekZero = 935280000;
// 64 bits wide because a 16-bit week number times this overflows 32 bits.
constexpr std::int64_t kSirfSecondsPerWeek = 604800;

// Big-endian. The bytes are joined unsigned, so a high first byte is not shifted into a sign bit;
// FF FF FF FE gives -2.
std::int32_t sirfInt32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 24 |
                                     static_cast<std::uint32_t>(p[1]) << 16 |
                                     static_cast<std::uint32_t>(p[2]) << 8 | p[3]);
}

std::uint32_t sirfUInt32(const std::uint8_t* p) { return static_cast<std::uint32_t>(sirfInt32(p)); }

std::uint16_t sirfUInt16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

std::int16_t sirfInt16(const std::uint8_t* p) { return static_cast<std::int16_t>(sirfUInt16(p)); }

// Mode 0 never gets here: decodeNavigation() answers it with the empty fix.
std::int32_t sirfFixMode(std::uint32_t positionMode) {
    switch (positionMode) {
    case 3:
    case 4:
    case 6:
        return GpsFix::kMode3D;
    case 7:
        return GpsFix::kModeEstimated;
    default:  // 1, 2 and 5
        return GpsFix::kMode2D;
    }
}

}  // namespace

std::unique_ptr<GpsReceiver> SirfReceiver::create() { return std::make_unique<SirfReceiver>(); }

SirfReceiver::SirfReceiver()
    : GpsReceiver(kSilenceTimeout, kDefaultBitRate), lastMessageTick_(os::getTickCount()) {}

bool SirfReceiver::open() {
    os::ComPort* const serial = port();
    if (serial == nullptr || !serial->setCommState(static_cast<std::uint32_t>(effectiveBitRate()), 8, 0, 0)) {
        setOpenFailed(true);
        return false;
    }
    // A failed purge is only logged, since leftover bytes are sorted out by the framing.
    if (!serial->purge()) logLine(os::String::format(u"Sirf: ClearQueues on %ls failed", serial->name()));
    // The silence time starts at opening, and a half-collected frame from before must not be
    // joined to new bytes.
    lastMessageTick_ = os::getTickCount();
    discardFrame();
    return true;
}

std::int32_t SirfReceiver::processData(const std::uint8_t* bytes, std::uint32_t count) {
    bool accepted = false;
    if (bytes != nullptr) {
        // frameByte() stands left of the || so that it runs for every byte; the other way round,
        // the bytes after an accepted frame would be skipped.
        for (std::uint32_t i = 0; i < count; ++i) accepted = frameByte(bytes[i]) || accepted;
    }
    if (accepted) return kMessageSeen;
    // The tick is not reset here, so further calls keep returning kProtocolAbsent until a frame is
    // accepted or the port is opened again. The unsigned difference stays right when the tick
    // counter wraps.
    if (os::getTickCount() - lastMessageTick_ > silenceTimeout()) {
        discardFrame();
        return kProtocolAbsent;
    }
    return kUndecided;
}

// payloadLength_ may keep its old value, as it is read again before any state uses it.
void SirfReceiver::discardFrame() {
    frameState_ = kStart;
    frameCount_ = 0;
}

// Returns true only for the byte that completes a valid frame. frameCount_ counts from the first
// start byte, so a whole frame is payloadLength_ + 8 bytes: 2 start, 2 length, 2 checksum and 2
// end bytes around the payload.
bool SirfReceiver::frameByte(std::uint8_t byte) {
    frame_[frameCount_++] = byte;
    switch (frameState_) {
    case kStart:
        if (frameCount_ < 2) return false;
        if (frame_[0] == 0xA0 && frame_[1] == 0xA2) {
            frameState_ = kLength;
        } else {
            // The second byte may begin the start sequence itself.
            frame_[0] = frame_[1];
            // For A0 A0 A2 the second A0 moves to the front, and the A2 then completes the start
            // sequence.
            frameCount_ = 1;
        }
        return false;
    case kLength:
        if (frameCount_ < 4) return false;
        payloadLength_ = sirfUInt16(frame_ + 2);
        // An empty payload must skip kPayload: that state tests after storing another byte, so 5
        // == 4 would never hold and the frame would not end.
        if (payloadLength_ == 0) {
            frameState_ = kChecksum;
        } else if (payloadLength_ < kMaxPayload) {
            frameState_ = kPayload;
        } else {
            // An oversized length is refused before any payload byte is stored, which bounds the
            // index into frame_. The search for a start sequence resumes with the next byte.
            discardFrame();
        }
        return false;
    case kPayload:
        if (frameCount_ == payloadLength_ + 4) frameState_ = kChecksum;
        return false;
    case kChecksum: {
        if (frameCount_ < payloadLength_ + 6) return false;
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < payloadLength_; ++i) sum += frame_[4 + i];
        // The sum is cut to 15 bits but compared with all 16 received bits. A payload of 02 FF
        // sums to 0x101 and needs the checksum 01 01.
        if ((sum & 0x7FFF) == sirfUInt16(frame_ + 4 + payloadLength_)) {
            frameState_ = kEnd;
        } else {
            countDamagedData(1);
            discardFrame();
        }
        return false;
    }
    case kEnd: {
        if (frameCount_ < payloadLength_ + 8) return false;
        const bool accepted = frame_[6 + payloadLength_] == 0xB0 && frame_[7 + payloadLength_] == 0xB3;
        if (accepted) {
            // Any accepted frame counts as a sign of life, even one that dispatch() ignores.
            lastMessageTick_ = os::getTickCount();
            dispatch(frame_ + 4, payloadLength_);
        }
        discardFrame();
        return accepted;
    }
    }
    return false;
}

void SirfReceiver::dispatch(const std::uint8_t* payload, std::uint32_t length) {
    // The receiver search only needs accepted frames.
    if (length == 0 || detectOnly()) return;
    if (payload[0] == kSirfNavigationData) {
        decodeNavigation(payload, length);
    } else if (payload[0] == kSirfTrackerData) {
        decodeTracker(payload, length);
    }
}

void SirfReceiver::decodeNavigation(const std::uint8_t* payload, std::uint32_t length) {
    // A message too short for its fields is no navigation data.
    if (length < kSirfNavigationLength) return;
    const std::uint32_t positionMode = payload[19] & 7u;
    if (positionMode == 0) {
        // Sent as a complete fix, so the source also learns that there is no position.
        reportFix(GpsFix::empty(), kCompleteFix);
        return;
    }
    GpsFix fix;
    fix.fixMode = sirfFixMode(positionMode);
    fix.flags |= GpsFix::FIX_MODE;

    const std::uint32_t timeOfWeek = sirfUInt32(payload + 24);
    // With the limit below, week 5555 still gives a time during its first 23295 seconds; week 5556
    // gives none.
    const std::int64_t seconds = kSirfWeekZero + sirfUInt16(payload + 22) * kSirfSecondsPerWeek +
                                 static_cast<std::int64_t>(timeOfWeek / 100);
    // A week or time of week so large that the date lies past the range of
    // a date (2106) gives no time.
    if (seconds <= static_cast<std::int64_t>(UINT32_MAX)) {
        fix.time = os::DateTime::fromUnixTime(static_cast<std::uint32_t>(seconds));
        // The time of week counts hundredths of a second: a remainder of 37 becomes 370 ms.
        fix.time.millisecond = static_cast<std::int32_t>(timeOfWeek % 100) * 10;
        fix.flags |= GpsFix::FIX_TIME;
    }

    // Earth-centred coordinates in metres. Bowring's formula gets the latitude from them in one
    // step, without iterating; theta is its auxiliary angle.
    const double x = sirfInt32(payload + 1);
    const double y = sirfInt32(payload + 5);
    const double z = sirfInt32(payload + 9);
    const double p = std::hypot(x, y);
    const double lambda = std::atan2(y, x);
    const double theta = std::atan2(z * kSirfSemiMajor, p * kSirfSemiMinor);
    const double sinTheta = std::sin(theta);
    const double cosTheta = std::cos(theta);
    const double phi = std::atan2(z + kSirfBEPrime2 * sinTheta * sinTheta * sinTheta,
                                  p - kSirfAE2 * cosTheta * cosTheta * cosTheta);
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double n = kSirfSemiMajor / std::sqrt(1.0 - kSirfEccentricity2 * sinPhi * sinPhi);
    fix.longitude = static_cast<float>(lambda * kSirfRadiansToDegrees);
    fix.latitude = static_cast<float>(phi * kSirfRadiansToDegrees);
    fix.geoidSeparation = geoidSeparation(fix.latitude, fix.longitude);
    // p / cosPhi - n is the height above the ellipsoid; taking off the geoid separation gives the
    // height above mean sea level. The separation must therefore be looked up first, from the
    // finished latitude and longitude.
    fix.altitude = static_cast<float>((p / cosPhi - n) - fix.geoidSeparation);

    // Velocities come in eighths of a metre per second: a raw 80 is 10 m/s, or 36 km/h after the
    // factor 3.6.
    const double vx = sirfInt16(payload + 13) * 0.125;
    const double vy = sirfInt16(payload + 15) * 0.125;
    const double vz = sirfInt16(payload + 17) * 0.125;
    const float fx = static_cast<float>(vx);
    const float fy = static_cast<float>(vy);
    const float fz = static_cast<float>(vz);
    // The whole velocity, the vertical part included.
    fix.speed = std::sqrt(fx * fx + fy * fy + fz * fz) * 3.6f;
    const double sinLambda = std::sin(lambda);
    const double cosLambda = std::cos(lambda);
    // The part of the velocity pointing away from the earth's axis. Together with vz it is turned
    // by the latitude into the upward and northward parts.
    const double horizontal = vx * cosLambda + vy * sinLambda;
    fix.verticalSpeed = static_cast<float>(horizontal * cosPhi + vz * sinPhi);
    const float north = static_cast<float>(vz * cosPhi - horizontal * sinPhi);
    const float east = static_cast<float>(vy * cosLambda - vx * sinLambda);
    fix.heading = std::atan2(east, north) * kSirfHeadingDegrees;
    // atan2 gives -180 to 180 degrees; due west comes out as about -90 and becomes 270.
    if (fix.heading < 0) fix.heading += 360.0f;

    // The byte holds fifths: 10 means an HDOP of 2.0.
    fix.hdop = static_cast<float>(payload[20] * 0.2);
    fix.satellitesUsed = payload[28];
    fix.flags |= GpsFix::FIX_POSITION | GpsFix::FIX_ALTITUDE | GpsFix::FIX_GEOID_SEPARATION |
                 GpsFix::FIX_SPEED | GpsFix::FIX_VERTICAL_SPEED | GpsFix::FIX_HEADING | GpsFix::FIX_HDOP |
                 GpsFix::FIX_SATELLITES_USED;
    reportFix(fix, kCompleteFix);
}

void SirfReceiver::decodeTracker(const std::uint8_t* payload, std::uint32_t length) {
    if (length < kSirfFirstChannel) return;
    const std::uint32_t channels = payload[7];
    for (std::uint32_t i = 0; i < channels; ++i) {
        // The channel count comes from the message itself, so each channel is checked against the
        // real length before it is read.
        const std::uint32_t offset = kSirfFirstChannel + i * kSirfTrackerChannelSize;
        // Channels the frame does not hold whole are not there.
        if (offset + kSirfTrackerChannelSize > length) break;
        const std::uint8_t* channel = payload + offset;
        // A satellite number of 0 ends the list; later channels are not read.
        if (channel[0] == 0) break;
        app::SatelliteInfo info;
        info.prn = channel[0];
        // Azimuth comes in steps of 1.5 degrees and elevation in half degrees: 160 gives 240 and
        // 90 gives 45. Odd values are rounded down.
        info.azimuth = channel[1] * 3 / 2;
        info.elevation = channel[2] / 2;
        std::int32_t sum = 0;
        // The strength is the mean of the ten readings in bytes 5 to 14, rounded down.
        for (std::uint32_t k = 0; k < 10; ++k) sum += channel[5 + k];
        info.snr = sum / 10;
        // Both bits of 0x81 must be set; one alone leaves the satellite merely in view.
        info.usage =
            (channel[4] & 0x81) == 0x81 ? app::SatelliteInfo::kUsageUsed : app::SatelliteInfo::kUsageInView;
        info.isGlonass = app::isGlonassPrn(info.prn) ? 1 : 0;
        satellites().update(info);
    }
    // Reports after every tracker message, even one without a usable channel. When the last report
    // is over 2 s old, the first update() above has already sent the previous list.
    satellites().expireAndReport();
}

}  // namespace gps

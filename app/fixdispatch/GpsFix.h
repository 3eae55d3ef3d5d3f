// The fix and satellite records every position source fills and every fix
// listener reads.  A source builds a fix on its stack, the hub copies it into
// its queues, and listeners get a reference to a copy, so both stay plain
// values.
#pragma once

#include <cstdint>

#include "base/datetime/DateTime.h"

namespace app {

struct GpsFix {
    // Validity bits of flags: a field means something only while its bit is
    // set; otherwise it holds whatever the source left there.
    static constexpr std::uint32_t FIX_TIME = 0x1;
    static constexpr std::uint32_t FIX_POSITION = 0x2;
    static constexpr std::uint32_t FIX_HORIZONTAL_ERROR = 0x4;
    static constexpr std::uint32_t FIX_ALTITUDE = 0x8;
    static constexpr std::uint32_t FIX_VERTICAL_ERROR = 0x10;
    // The receiver gave the geoid separation itself, so the altitude is
    // already above mean sea level; clear, it is above the ellipsoid.
    static constexpr std::uint32_t FIX_GEOID_SEPARATION = 0x20;
    static constexpr std::uint32_t FIX_HEADING = 0x40;
    static constexpr std::uint32_t FIX_MAGNETIC_VARIATION = 0x80;
    static constexpr std::uint32_t FIX_SPEED = 0x100;
    static constexpr std::uint32_t FIX_VERTICAL_SPEED = 0x200;
    static constexpr std::uint32_t FIX_SATELLITES_USED = 0x400;
    static constexpr std::uint32_t FIX_MODE = 0x800;
    static constexpr std::uint32_t FIX_HDOP = 0x1000;
    static constexpr std::uint32_t FIX_VDOP = 0x2000;
    static constexpr std::uint32_t FIX_DGPS_AGE = 0x4000;
    static constexpr std::uint32_t FIX_DGPS_STATION = 0x8000;
    static constexpr std::uint32_t FIX_DEPTH = 0x10000;
    static constexpr std::uint32_t FIX_WATER_TEMPERATURE = 0x20000;

    // Origin bits: where the fix came from, not that a field is valid.
    // The time is the device's clock, not the receiver's; always together
    // with FIX_TIME.
    static constexpr std::uint32_t FIX_TIME_FROM_CLOCK = 0x40000;
    // A recorded track played back: its time is used as it stands, with no
    // correction for the receivers' week rollover.
    static constexpr std::uint32_t FIX_REPLAYED = 0x80000;
    // Not a live receiver (a demo or a simulation).  Such sources report
    // their own count of used satellites.  It is the sign bit: read as a
    // signed word, a simulated fix is negative.
    static constexpr std::uint32_t FIX_SIMULATED = 0x80000000u;

    // Values of fixMode.
    static constexpr std::int32_t kModeInvalid = 0;
    static constexpr std::int32_t kModeUnknown = 1;
    static constexpr std::int32_t kMode2D = 2;
    static constexpr std::int32_t kMode3D = 3;
    static constexpr std::int32_t kMode2DDiff = 4;
    static constexpr std::int32_t kMode3DDiff = 5;
    static constexpr std::int32_t kModePps = 6;
    static constexpr std::int32_t kModeRtk = 7;
    static constexpr std::int32_t kModeFloatRtk = 8;
    static constexpr std::int32_t kModeEstimated = 9;

    os::DateTime time;          // UTC
    float longitude = 0;        // degrees, east positive
    float latitude = 0;         // degrees, north positive
    float horizontalError = 0;  // metres
    float altitude = 0;         // metres above mean sea level
    float verticalError = 0;    // metres
    float geoidSeparation = 0;  // metres of the geoid above the ellipsoid
    float hdop = 0;
    float vdop = 0;
    float heading = 0;            // degrees clockwise from north
    float magneticVariation = 0;  // degrees
    float speed = 0;              // km/h
    float verticalSpeed = 0;      // metres per second, upwards
    std::int32_t satellitesUsed = 0;
    std::int32_t fixMode = kModeInvalid;
    float dgpsAge = 0;  // seconds
    std::uint16_t dgpsStation = 0;
    float depth = 0;             // metres below the transducer
    float waterTemperature = 0;  // degrees Celsius
    // All clear: a fix that carries no information, which listeners take
    // as the loss of the fix.
    std::uint32_t flags = 0;

    bool has(std::uint32_t bits) const { return (flags & bits) == bits; }
    bool isEmpty() const { return flags == 0; }
    void clear() { *this = GpsFix(); }
    // A three-dimensional fix: its mode is known and is 3D or 3D diff.
    static bool is3D(const GpsFix& fix) {
        return (fix.flags & FIX_MODE) != 0 && (fix.fixMode == kMode3D || fix.fixMode == kMode3DDiff);
    }
    // The one empty fix of the program: what the hub sends as "no fix".
    static const GpsFix& empty();
};

// True for the satellite numbers of the GLONASS system.
constexpr bool isGlonassPrn(std::int32_t prn) { return prn >= 65 && prn <= 96; }

// One satellite as a source reports it.
struct SatelliteInfo {
    // Values of usage.
    static constexpr std::int32_t kUsageNotReported = 0;  // the source does not say
    static constexpr std::int32_t kUsageInView = 1;       // in view, not in the solution
    static constexpr std::int32_t kUsageUsed = 2;

    std::int32_t prn = 0;
    std::int32_t elevation = 0;  // degrees
    std::int32_t azimuth = 0;    // degrees from north
    std::int32_t snr = 0;        // dB-Hz, 0 when not tracked
    std::int32_t usage = kUsageNotReported;
    // 1 for a GLONASS satellite (isGlonassPrn), else 0.
    std::int32_t isGlonass = 0;
};

}  // namespace app

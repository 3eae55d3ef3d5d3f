// The fix and satellite records as the application core and the map screen
// see them.  The GPS subsystem fills them; the program reads only the fields
// below, so the records hold no more than that.
#pragma once

#include <cstdint>

#include "base/datetime/DateTime.h"

namespace app {

struct GpsFix {
    // Bits of flags.
    static constexpr std::uint32_t kDateTimeValid = 0x1;
    static constexpr std::uint32_t kPositionValid = 0x2;
    static constexpr std::uint32_t kHorizontalErrorValid = 0x4;
    static constexpr std::uint32_t kAltitudeValid = 0x8;
    // The receiver gave the geoid separation itself, so the altitude is
    // already above mean sea level; clear, it is above the ellipsoid.
    static constexpr std::uint32_t kGeoidSeparationValid = 0x20;
    static constexpr std::uint32_t kHeadingValid = 0x40;
    static constexpr std::uint32_t kSpeedValid = 0x100;
    static constexpr std::uint32_t kSatellitesUsedValid = 0x400;
    static constexpr std::uint32_t kFixModeValid = 0x800;
    static constexpr std::uint32_t kHdopValid = 0x1000;
    // The date-time is the device's clock, not the receiver's.
    static constexpr std::uint32_t kDeviceClock = 0x40000;
    // A demo track or a replay, not a receiver.  Such sources report their
    // own count of used satellites.
    static constexpr std::uint32_t kSimulated = 0x80000000u;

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

    os::DateTime dateTime;
    float longitude = 0;        // degrees
    float latitude = 0;         // degrees
    float heading = 0;          // degrees
    float speed = 0;            // km/h
    float horizontalError = 0;  // metres
    float altitude = 0;         // metres
    float hdop = 0;
    std::int32_t satellitesUsed = 0;
    std::int32_t fixMode = kModeInvalid;
    // All clear: the cleared fix, which stands for "no fix".
    std::uint32_t flags = 0;

    bool has(std::uint32_t bits) const { return (flags & bits) == bits; }
    void clear() { *this = GpsFix(); }
    // A three-dimensional fix: its mode is known and is 3D or 3D diff.
    static bool is3D(const GpsFix& fix) {
        return (fix.flags & kFixModeValid) != 0 && (fix.fixMode == kMode3D || fix.fixMode == kMode3DDiff);
    }
};

struct GpsSatellite {
    std::int32_t prn = 0;
    std::int32_t elevation = 0;  // degrees
    std::int32_t azimuth = 0;    // degrees
    std::int32_t signal = 0;     // dB
    bool used = false;           // in the current solution
};

}  // namespace app

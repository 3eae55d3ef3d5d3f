// The operating system's GPS service as the program calls it: four calls
// (open and close the device, read the latest position, read the state of
// the service and its device) and the two records they fill.  On this
// platform the service is gpsd (GpsdGpsApi.h); tests put a fake of their own
// in its place.
//
// A position record holds what the service knows now; validFields says which
// of its fields mean something.  The record is a plain value without padding,
// so two reads compare byte for byte.
#pragma once

#include <cstdint>

#include "platform/SystemEvent.h"
#include "platform/TimeZoneProvider.h"

namespace platform {

// Bits of GpsPosition::validFields.
inline constexpr std::uint32_t kGpsValidUtcTime = 0x1;
inline constexpr std::uint32_t kGpsValidLatitude = 0x2;
inline constexpr std::uint32_t kGpsValidLongitude = 0x4;
inline constexpr std::uint32_t kGpsValidSpeed = 0x8;
inline constexpr std::uint32_t kGpsValidHeading = 0x10;
inline constexpr std::uint32_t kGpsValidMagneticVariation = 0x20;
inline constexpr std::uint32_t kGpsValidAltitudeSeaLevel = 0x40;
inline constexpr std::uint32_t kGpsValidAltitudeEllipsoid = 0x80;
inline constexpr std::uint32_t kGpsValidPositionDop = 0x100;
inline constexpr std::uint32_t kGpsValidHorizontalDop = 0x200;
inline constexpr std::uint32_t kGpsValidVerticalDop = 0x400;
inline constexpr std::uint32_t kGpsValidSatelliteCount = 0x800;
inline constexpr std::uint32_t kGpsValidSatellitesUsedPrns = 0x1000;
inline constexpr std::uint32_t kGpsValidSatellitesInView = 0x2000;
inline constexpr std::uint32_t kGpsValidSatellitesInViewPrns = 0x4000;
inline constexpr std::uint32_t kGpsValidSatellitesInViewElevation = 0x8000;
inline constexpr std::uint32_t kGpsValidSatellitesInViewAzimuth = 0x10000;
inline constexpr std::uint32_t kGpsValidSatellitesInViewSnr = 0x20000;

// Bits of GpsPosition::dataFlags.
inline constexpr std::uint32_t kGpsDataHardwareOff = 0x1;

// GpsPosition::fixQuality.
inline constexpr std::int32_t kGpsFixQualityUnknown = 0;
inline constexpr std::int32_t kGpsFixQualityGps = 1;
inline constexpr std::int32_t kGpsFixQualityDifferential = 2;

// GpsPosition::fixType.
inline constexpr std::int32_t kGpsFixTypeUnknown = 0;
inline constexpr std::int32_t kGpsFixType2D = 1;
inline constexpr std::int32_t kGpsFixType3D = 2;

// GpsDevice::serviceState and deviceState.
inline constexpr std::uint32_t kGpsStateUnknown = 0;
inline constexpr std::uint32_t kGpsStateOn = 1;
inline constexpr std::uint32_t kGpsStateOff = 2;

inline constexpr std::uint32_t kGpsMaxSatellites = 12;
inline constexpr std::uint32_t kGpsRecordVersion = 1;

// Results of the calls.
inline constexpr std::uint32_t kGpsSuccess = 0;
inline constexpr std::uint32_t kGpsInvalidParameter = 87;
inline constexpr std::uint32_t kGpsInvalidHandle = 6;

struct GpsPosition {
    std::uint32_t version = kGpsRecordVersion;
    std::uint32_t size = sizeof(GpsPosition);
    std::uint32_t validFields = 0;
    std::uint32_t dataFlags = 0;
    SystemTime utcTime;
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    float speed = 0;       // knots
    float heading = 0;     // degrees from true north
    float magneticVariation = 0;
    float altitudeSeaLevel = 0;   // metres
    float altitudeEllipsoid = 0;  // metres
    std::int32_t fixQuality = kGpsFixQualityUnknown;
    std::int32_t fixType = kGpsFixTypeUnknown;
    float positionDop = 0;
    float horizontalDop = 0;
    float verticalDop = 0;
    std::uint32_t satelliteCount = 0;  // used in the solution
    std::uint32_t satellitesUsedPrns[kGpsMaxSatellites] = {};
    std::uint32_t satellitesInView = 0;
    std::uint32_t satellitesInViewPrns[kGpsMaxSatellites] = {};
    std::int32_t satellitesInViewElevation[kGpsMaxSatellites] = {};
    std::int32_t satellitesInViewAzimuth[kGpsMaxSatellites] = {};
    std::int32_t satellitesInViewSnr[kGpsMaxSatellites] = {};
};

// Two reads compare byte for byte, so the record has no padding whose bytes
// could differ.
static_assert(sizeof(GpsPosition) ==
                  16 + sizeof(SystemTime) + 2 * sizeof(double) + 12 * 4 + 5 * kGpsMaxSatellites * 4,
              "the position record has padding");

struct GpsDevice {
    std::uint32_t version = kGpsRecordVersion;
    std::uint32_t size = sizeof(GpsDevice);
    std::uint32_t serviceState = kGpsStateUnknown;
    std::uint32_t deviceState = kGpsStateUnknown;
};

// An open device; null is none.
using GpsDeviceHandle = void*;

class GpsApi {
public:
    virtual ~GpsApi() = default;

    // Makes the calls usable; false when the service's library is missing.
    // unload undoes it.
    virtual bool load() = 0;
    virtual void unload() = 0;
    // Which of the four calls the loaded library offers (kGpsCall bits).
    virtual std::uint32_t calls() = 0;

    // Opens the device; the service sets newLocation (an event handle, 0 for
    // none) whenever a new position arrives and deviceState whenever the
    // state of the service or its device changes.  Null when it cannot.
    virtual GpsDeviceHandle openDevice(Handle newLocation, Handle deviceState, const char16_t* deviceName,
                                       std::uint32_t flags) = 0;
    virtual std::uint32_t closeDevice(GpsDeviceHandle device) = 0;
    // Fills position (its version and size set by the caller) with what the
    // service knows, leaving out what is older than maximumAge
    // milliseconds.
    virtual std::uint32_t getPosition(GpsDeviceHandle device, GpsPosition& position, std::uint32_t maximumAge,
                                      std::uint32_t flags) = 0;
    virtual std::uint32_t getDeviceState(GpsDevice& device) = 0;
};

inline constexpr std::uint32_t kGpsCallOpenDevice = 0x1;
inline constexpr std::uint32_t kGpsCallCloseDevice = 0x2;
inline constexpr std::uint32_t kGpsCallGetPosition = 0x4;
inline constexpr std::uint32_t kGpsCallGetDeviceState = 0x8;
inline constexpr std::uint32_t kGpsAllCalls = 0xF;

// The program's GPS service: gpsd through GpsdGpsApi.
GpsApi& systemGpsApi();

}  // namespace platform

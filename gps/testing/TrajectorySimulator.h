// One simulated drive for the GPS tests and benchmarks, and the forms every
// position source of the program receives it in: NMEA-0183 text, SiRF binary
// frames, the lines of an Android GPS log and the fixes a track file yields.
// Decoding each form must bring back the same drive, which makes the drive one
// independent check of every decoder.
//
// The drive is a fixed script of legs (pulling away, a right turn, a climb
// onto a faster road, a long bend, braking to a stop, standing, a left turn,
// stopping again)
// sampled once a second and repeated for longer drives; the seed varies the
// speed and heading a little, the sky and the signal strengths, never the
// shape.  The same options always give the same drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"

namespace gps::testing {

struct SimulatedSatellite {
    std::uint8_t prn = 0;        // GPS, 1..32
    std::uint8_t elevation = 0;  // degrees, 0..90
    std::uint16_t azimuth = 0;   // degrees, 0..359
    std::uint8_t snr = 0;        // dB-Hz
    bool used = false;           // in the position solution
};

struct DriveSample {
    os::DateTime time;           // UTC, whole seconds
    double latitude = 0;         // degrees
    double longitude = 0;        // degrees
    double altitude = 0;         // metres above mean sea level
    double geoidSeparation = 0;  // metres of the geoid above the ellipsoid, from the program's grid
    double speed = 0;            // km/h; exactly 0 while standing
    double heading = 0;          // degrees clockwise from north, [0, 360): the way the next second goes
    double verticalSpeed = 0;    // metres per second, upwards
    double hdop = 0;             // a multiple of 0.2, as every form can carry it exactly
    std::vector<SimulatedSatellite> satellites;  // in view

    std::int32_t satellitesUsed() const;
    // Metres above the ellipsoid, what Earth-fixed positions and Android
    // devices give.
    double ellipsoidHeight() const { return altitude + geoidSeparation; }
};

struct DriveOptions {
    std::uint32_t seed = 1;
    std::uint32_t seconds = 220;  // one pass of the script
    // UTC; the default pass crosses midnight 210 s in, so that every decoder
    // meets the change of date.
    os::DateTime start = os::DateTime::fromFields(2026, 6, 14, 23, 56, 30, 0, true);
    // Where the drive starts, in degrees.
    double latitude = 47.4979;
    double longitude = 19.0402;
    double altitude = 110;  // metres above mean sea level
};

// The seconds of one pass of the script.
std::uint32_t driveScriptSeconds();

std::vector<DriveSample> simulateDrive(const DriveOptions& options = {});

// A drive that keeps to a given way: along a path of positions at a steady
// speed, a sample a second, standing at the first position for the seconds
// before and at the last for the seconds after, as a vehicle does that
// waits to leave and then parks.  Heading is the way of the leg a sample
// lies on.  The options give the seed, start time and altitude; the
// position is the path's.
struct PathPoint {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
};

struct PathDriveOptions {
    double speed = 50;  // km/h, above 0
    std::uint32_t secondsBefore = 0;
    std::uint32_t secondsAfter = 0;
};

// Empty for an empty path.
std::vector<DriveSample> simulatePathDrive(const std::vector<PathPoint>& path, const PathDriveOptions& way,
                                           const DriveOptions& options = {});

// --- NMEA-0183 -------------------------------------------------------------
// The sentences of one second, in a receiver's order: GGA, GSA, the GSV
// group, RMC; talker GP, CR LF ends unless crlf is false.
std::string nmeaEpoch(const DriveSample& sample, bool crlf = true);
std::string nmeaText(const std::vector<DriveSample>& drive, bool crlf = true);
// Writes nmeaText to path (replaced); false when it cannot be written whole.
bool writeNmeaLog(const std::string& path, const std::vector<DriveSample>& drive);

// --- SiRF binary -----------------------------------------------------------
// The frames of one second: navigation data (message 2) for the ellipsoid
// height, then tracker data (message 4) for the satellites in view.
std::vector<std::uint8_t> sirfEpoch(const DriveSample& sample);
std::vector<std::uint8_t> sirfStream(const std::vector<DriveSample>& drive);

// --- Android GPS log ---------------------------------------------------------
// The three shapes of a position line the log reader accepts.
enum class AndroidPositionForm {
    Tabs,          // "\tmask: %u\tUTC: %u..."
    TabsWithMask,  // "\tmask: %u (%u)\tUTC: %u..."
    Blanks,        // " mask: %u UTC: %u ..."
};

// The log of the drive: the raw GPS log's header ("Today:" among it), then
// per second a position line stamped with the fix's time, a status line and
// one line per satellite in view 40 ms later.  Every line is
// "HH:MM:SS@mmm> payload" with CR LF, the stamps in UTC.  As a device logs
// them, altitudes are above the ellipsoid and speeds in metres per second.
std::string androidLog(const std::vector<DriveSample>& drive,
                       AndroidPositionForm form = AndroidPositionForm::Tabs);

// --- Track -------------------------------------------------------------------
// The fixes a track file of the drive yields: mode 3 with time, position,
// altitude above sea level (so with its geoid separation), speed and heading.
std::vector<app::GpsFix> trackFixes(const std::vector<DriveSample>& drive);

}  // namespace gps::testing

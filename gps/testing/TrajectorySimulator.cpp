/*
 * Generates a drive as one sample a second, then renders the same samples as NMEA text, SiRF
 * binary, an Android log or plain fixes. simulateDrive follows a fixed script of legs, while
 * simulatePathDrive moves at constant speed along given points; both take their sky from makeSky
 * and skyAt. Random values come from a single generator seeded by the options and handed down by
 * reference, so equal options give an equal drive, and the order of draws is part of the result.
 * Because all the formats start from the same samples, what a receiver decodes can be compared
 * with trackFixes.
 */
#include "gps/testing/TrajectorySimulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "gps/GeoidSeparation.h"
#include "gps/testing/NmeaSentences.h"
#include "gps/testing/SirfFrames.h"

namespace gps::testing {

namespace {

// The same ellipsoid as in SirfFrames.cpp, so that a step in metres here is the same distance in
// the Earth-fixed positions sent by sirfEpoch.
constexpr double kDriveSemiMajorAxis = 6378137.0;
constexpr double kDriveEccentricitySquared = 0.00669437999014133;
constexpr double kDriveRadiansPerDegree = 0.017453292519943295;
constexpr double kKnotsPerKmh = 1.0 / 1.852;

// One leg of the script: over its seconds the speed goes linearly from the
// previous leg's end speed to endSpeed, the heading turns at turnRate (degrees
// per second, positive to the right) and the road climbs at climb m/s.
struct DriveLeg {
    // Must be at least 1: simulateDrive divides by it and moves on when its count of seconds
    // reaches it.
    std::uint32_t seconds;
    double endSpeed;  // km/h
    double turnRate;
    double climb;
};

// One pass lasts 220 seconds, turns 40 degrees left in all, and ends about 7 m higher. The first
// and last speeds are both 0, so passes join without a jump in speed, but a second pass takes a
// different road.
constexpr DriveLeg kDriveLegs[] = {
    {5, 0, 0, 0},       // waiting at the start
    {15, 50, 0, 0},     // pulling away
    {30, 50, 0, 0.3},   // up a gentle rise
    {5, 30, 0, 0},      // braking for a right turn
    {10, 30, 9, 0},     // 90 degrees right
    {20, 80, 0, 0.5},   // onto a faster road, climbing
    {40, 80, -1, 0},    // a long left bend
    {15, 0, 0, -0.2},   // braking to a stop
    {20, 0, 0, 0},      // standing
    {10, 40, 0, 0},     // pulling away again
    {12, 40, -7.5, 0},  // 90 degrees left
    {30, 40, 0, -0.3},  // down a slope
    {8, 0, 0, 0},       // stopping, so that the script repeats seamlessly
};
// Degrees clockwise from north, as the cosine for north and the sine for east in simulateDrive
// require.
constexpr double kDriveStartHeading = 20;

// Uniform in [0, 1) from the generator's raw words: the standard
// distributions may differ between standard libraries, the engine may not.
double driveUniform(std::mt19937& random) { return static_cast<double>(random() >> 8) * (1.0 / 16777216.0); }

// A satellite's course across the sky: elevation and azimuth are its middle elevation and starting
// azimuth in degrees, and phase, in radians, keeps the satellites from rising and sinking
// together.
struct SkySatellite {
    std::uint8_t prn;
    double elevation;
    double azimuth;
    double phase;
};

std::vector<SkySatellite> makeSky(std::mt19937& random) {
    std::vector<std::uint8_t> prns;
    for (std::uint8_t prn = 1; prn <= 32; ++prn) prns.push_back(prn);
    // A Fisher-Yates shuffle. driveUniform stays below 1, so the chosen index runs from 0 to i,
    // and the first 12 entries are distinct numbers.
    for (std::size_t i = prns.size() - 1; i > 0; --i) {
        std::swap(prns[i], prns[static_cast<std::size_t>(driveUniform(random) * static_cast<double>(i + 1))]);
    }
    std::vector<SkySatellite> sky;
    for (std::size_t i = 0; i < 12; ++i) {
        // Half of them high enough to stay in the solution, so there is
        // always a 3D fix.
        const double elevation = i < 6 ? 30 + driveUniform(random) * 55 : 2 + driveUniform(random) * 40;
        // The azimuth is drawn before the phase, since a braced list is evaluated from left to
        // right. Moving these draws into function arguments would leave their order open and could
        // change the sky for a given seed.
        sky.push_back(
            {prns[i], elevation, driveUniform(random) * 360, driveUniform(random) * 6.283185307179586});
    }
    // The high satellites were made first; sorting mixes them with the low ones and gives the
    // reports a steady order by number.
    std::sort(sky.begin(), sky.end(),
              [](const SkySatellite& a, const SkySatellite& b) { return a.prn < b.prn; });
    return sky;
}

// Makes one draw per satellite for the signal, so each call moves the shared generator on by as
// many steps as the sky has satellites.
std::vector<SimulatedSatellite> skyAt(const std::vector<SkySatellite>& sky, std::uint32_t second,
                                      std::mt19937& random) {
    std::vector<SimulatedSatellite> satellites;
    for (const SkySatellite& s : sky) {
        SimulatedSatellite satellite;
        satellite.prn = s.prn;
        // Swings 6 degrees either way with a period of about 94 minutes (900 s per radian).
        const double elevation = s.elevation + 6 * std::sin(second / 900.0 + s.phase);
        // The clamp comes before the narrowing cast, as a satellite starting near 2 degrees can
        // swing below 0, which the unsigned byte cannot hold.
        satellite.elevation = static_cast<std::uint8_t>(std::clamp(std::lround(elevation), 0L, 90L));
        // Drifts 14.4 degrees an hour. The integer remainder is needed after rounding: 359.7
        // rounds to 360 and must be reported as 0.
        satellite.azimuth =
            static_cast<std::uint16_t>(std::lround(std::fmod(s.azimuth + second * 0.004, 360.0)) % 360);
        // Grows with elevation: at 60 degrees it is 20 + 15 plus 0 to 5. The highest possible
        // value is 47, well within the byte.
        satellite.snr = static_cast<std::uint8_t>(20 + satellite.elevation / 4 +
                                                  static_cast<int>(driveUniform(random) * 6));
        // Satellites below 10 degrees stay in view but out of the solution. The six high ones
        // start at 30 or more and sink by at most 6, so they remain used.
        satellite.used = satellite.elevation >= 10;
        satellites.push_back(satellite);
    }
    return satellites;
}

// Into [0, 360): a tiny negative angle plus 360 rounds to 360 itself.
double wrapDegrees(double degrees) {
    // fmod keeps the sign of the angle: 725 gives 5, but -10 stays -10 and needs the 360 added
    // below to become 350.
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0) wrapped += 360.0;
    return wrapped < 360.0 ? wrapped : 0.0;
}

std::string nmeaGga(const DriveSample& s) {
    // Altitude and geoid separation travel as two fields here, while the SiRF and Android writers
    // send the ellipsoid height. The commas at the end leave the differential age and station
    // empty.
    std::string p = "GPGGA," + nmeaTimeField(s.time) + "," + nmeaLatitudeFields(s.latitude) + "," +
                    nmeaLongitudeFields(s.longitude) + ",1," + nmeaInteger(s.satellitesUsed(), 2) + "," +
                    nmeaNumber(s.hdop, 1) + "," + nmeaNumber(s.altitude, 1) + ",M," +
                    nmeaNumber(s.geoidSeparation, 1) + ",M,,";
    return p;
}

std::string nmeaGsa(const DriveSample& s) {
    std::string p = "GPGSA,A,3";
    int slots = 0;
    for (const SimulatedSatellite& satellite : s.satellites) {
        // The sentence has twelve places, so further used satellites are left out.
        if (!satellite.used || slots == 12) continue;
        p += "," + nmeaInteger(satellite.prn, 2);
        ++slots;
    }
    // Empty places still need their commas. With 8 satellites used, four bare commas keep the
    // three dilution values in the fields where a reader looks for them.
    for (; slots < 12; ++slots) p += ",";
    const double vdop = s.hdop * 1.4;
    // The position dilution is the root of the squared sum of the other two: 1.2 and 1.68 give
    // 2.06, written with one decimal.
    p += "," + nmeaNumber(std::hypot(s.hdop, vdop), 1) + "," + nmeaNumber(s.hdop, 1) + "," +
         nmeaNumber(vdop, 1);
    return p;
}

std::string nmeaGsvGroup(const DriveSample& s, bool crlf) {
    const std::size_t inView = s.satellites.size();
    // Four satellites to a message, rounded up: 12 need 3 messages and 13 need 4. An empty sky
    // still gives one message that reports 0 in view.
    const std::size_t messages = std::max<std::size_t>(1, (inView + 3) / 4);
    std::string text;
    for (std::size_t m = 0; m < messages; ++m) {
        std::string p = "GPGSV," + std::to_string(messages) + "," + std::to_string(m + 1) + "," +
                        nmeaInteger(static_cast<std::int64_t>(inView), 2);
        for (std::size_t i = m * 4; i < std::min(inView, m * 4 + 4); ++i) {
            const SimulatedSatellite& satellite = s.satellites[i];
            p += "," + nmeaInteger(satellite.prn, 2) + "," + nmeaInteger(satellite.elevation, 2) + "," +
                 nmeaInteger(satellite.azimuth, 3) + "," + nmeaInteger(satellite.snr, 2);
        }
        // Framed here because the group is several sentences; the other builders return one bare
        // body, which nmeaEpoch frames.
        text += nmeaSentence(p, crlf);
    }
    return text;
}

// Speed goes out in knots, so 50 km/h is written as 26.998. The empty fields after the date are
// the magnetic variation and its direction.
std::string nmeaRmc(const DriveSample& s) {
    return "GPRMC," + nmeaTimeField(s.time) + ",A," + nmeaLatitudeFields(s.latitude) + "," +
           nmeaLongitudeFields(s.longitude) + "," + nmeaNumber(s.speed * kKnotsPerKmh, 3) + "," +
           nmeaNumber(s.heading, 2) + "," + nmeaDateField(s.time) + ",,,A";
}

// The offset is added to the whole time, not to the millisecond field, which has room for three
// digits and no carry.
std::string androidStamp(const os::DateTime& time, std::int32_t extraMs) {
    const os::DateTime at = time.addMilliseconds(extraMs);
    return nmeaInteger(at.hour, 2) + ":" + nmeaInteger(at.minute, 2) + ":" + nmeaInteger(at.second, 2) + "@" +
           nmeaInteger(at.millisecond, 3) + "> ";
}

std::string androidPosition(const DriveSample& s, AndroidPositionForm form) {
    // Time, position, accuracy, altitude, speed and heading all present.
    constexpr unsigned kMask = 0x7F;
    // Blanks is the one form separated by spaces; the others use tabs.
    const char separator = form == AndroidPositionForm::Blanks ? ' ' : '\t';
    const auto field = [&](const char* name, const std::string& value) {
        return std::string(1, separator) + name + ": " + value;
    };
    std::string mask = std::to_string(kMask);
    // This form writes the mask twice, as 127 (127).
    if (form == AndroidPositionForm::TabsWithMask) mask += " (" + std::to_string(kMask) + ")";
    // Units change on the way out: speed from km/h to m/s, so 54 becomes 15, and height from sea
    // level to the ellipsoid. The satellite counts come from the same list as the satellite lines
    // in androidLog.
    return "Position update:" + field("mask", mask) + field("UTC", std::to_string(s.time.toUnixSeconds())) +
           field("longitude", nmeaNumber(s.longitude, 6)) + field("latitude", nmeaNumber(s.latitude, 6)) +
           // The reader's HDOP is a fifth of the accuracy.
           field("accuracy", nmeaNumber(s.hdop * 5, 6)) +
           field("altitude", nmeaNumber(s.ellipsoidHeight(), 6)) +
           field("heading", nmeaNumber(s.heading, 6)) + field("speed", nmeaNumber(s.speed / 3.6, 6)) +
           field("cursat", std::to_string(s.satellites.size())) +
           field("usedsat", std::to_string(s.satellitesUsed()));
}

}  // namespace

std::int32_t DriveSample::satellitesUsed() const {
    return static_cast<std::int32_t>(std::count_if(satellites.begin(), satellites.end(),
                                                   [](const SimulatedSatellite& s) { return s.used; }));
}

// Asking simulateDrive for this many seconds runs each leg exactly once.
std::uint32_t driveScriptSeconds() {
    std::uint32_t total = 0;
    for (const DriveLeg& leg : kDriveLegs) total += leg.seconds;
    return total;
}

// Steps through the legs a second at a time, records the state, then moves the position on. The
// script starts again when the seconds outlast it. As options.seconds affects nothing but the
// length, a shorter drive equals the start of a longer one with the same other options.
std::vector<DriveSample> simulateDrive(const DriveOptions& options) {
    // Sky, jitter and signals all draw from this one engine. An added or removed draw changes what
    // follows it for the same seed.
    std::mt19937 random(options.seed);
    const std::vector<SkySatellite> sky = makeSky(random);
    std::vector<DriveSample> drive;
    drive.reserve(options.seconds);

    double latitude = options.latitude;
    double longitude = options.longitude;
    double altitude = options.altitude;
    double heading = kDriveStartHeading;
    double legStartSpeed = 0;
    std::size_t leg = 0;
    std::uint32_t inLeg = 0;
    for (std::uint32_t second = 0; second < options.seconds; ++second) {
        const DriveLeg& current = kDriveLegs[leg];
        // Counting from 1 lets the last second of a leg reach its end speed exactly: over 15
        // seconds from 0 to 50 the speeds run 3.3, 6.7 and so on up to 50.
        const double progress = static_cast<double>(inLeg + 1) / current.seconds;
        double speed = legStartSpeed + (current.endSpeed - legStartSpeed) * progress;
        // Jitter only while moving: standing must stay exactly still.
        if (speed > 0) {
            // Up to 0.5 km/h is added or taken away. The floor of 0.5 keeps a slow car moving
            // forwards, so that a speed of 0 means the script has it standing.
            speed = std::max(0.5, speed + (driveUniform(random) - 0.5));
            heading = wrapDegrees(heading + current.turnRate + (driveUniform(random) - 0.5) * 0.6);
        }
        // Some legs end at speed 0 while their climb is not 0; without this test the car would
        // rise or sink in place.
        const double climb = speed > 0 ? current.climb : 0;

        // The sample holds the position at the start of the second, with the speed and heading
        // that lead to the next one.
        DriveSample sample;
        sample.time = options.start.addSeconds(static_cast<std::int32_t>(second));
        sample.latitude = latitude;
        sample.longitude = longitude;
        sample.altitude = altitude;
        sample.geoidSeparation =
            gps::geoidSeparation(static_cast<float>(latitude), static_cast<float>(longitude));
        sample.speed = speed;
        sample.heading = heading;
        sample.verticalSpeed = climb;
        sample.satellites = skyAt(sky, second, random);
        const std::int32_t used = sample.satellitesUsed();
        // Rounded to steps of 0.2, the unit of the SiRF field, so all formats can carry the same
        // value. With 8 satellites used, 0.6 + 0.75 = 1.35 becomes 1.4. The max avoids a division
        // by zero.
        sample.hdop = std::round((0.6 + 6.0 / std::max(used, 1)) * 5) / 5;
        drive.push_back(sample);

        // The second's way along the ellipsoid.
        const double metres = speed / 3.6;
        const double phi = latitude * kDriveRadiansPerDegree;
        const double w = 1 - kDriveEccentricitySquared * std::sin(phi) * std::sin(phi);
        // North-south and east-west steps need different radii: on the equator the meridian's is
        // about 6335 km and the other 6378 km.
        const double meridian = kDriveSemiMajorAxis * (1 - kDriveEccentricitySquared) / (w * std::sqrt(w));
        const double normal = kDriveSemiMajorAxis / std::sqrt(w);
        const double course = heading * kDriveRadiansPerDegree;
        // Metres over a radius give radians, then degrees: 80 km/h due north adds about 0.0002
        // degrees a second. The longitude step also divides by the cosine of the latitude, so a
        // drive has to stay away from the poles.
        latitude += metres * std::cos(course) / meridian / kDriveRadiansPerDegree;
        longitude += metres * std::sin(course) / (normal * std::cos(phi)) / kDriveRadiansPerDegree;
        altitude += climb;

        if (++inLeg == current.seconds) {
            // Takes the scripted speed, not the jittered one, so the speed errors of one leg do
            // not carry into the next.
            legStartSpeed = current.endSpeed;
            inLeg = 0;
            leg = (leg + 1) % std::size(kDriveLegs);
        }
    }
    return drive;
}

// Stands at the first point, drives the path at constant speed, then stands at the last point.
// Altitude stays at the given value, and there is no jitter in speed or heading; the random draws
// shape just the satellites.
std::vector<DriveSample> simulatePathDrive(const std::vector<PathPoint>& path, const PathDriveOptions& way,
                                           const DriveOptions& options) {
    std::vector<DriveSample> drive;
    // Written as a negation so that NaN is refused along with zero and negative speeds. With a
    // step of 0 the driving loop below would never end.
    if (path.empty() || !(way.speed > 0)) return drive;
    std::mt19937 random(options.seed);
    const std::vector<SkySatellite> sky = makeSky(random);

    // The legs in metres east and north, on the ellipsoid's radii at the
    // leg's start: a town's path is short enough for them to hold.
    struct Leg {
        double east;
        double north;
        double length;
    };
    std::vector<Leg> legs;
    // A path of n points has n - 1 legs. A single point gives none, and the result is a car
    // standing there.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const double phi = path[i].latitude * kDriveRadiansPerDegree;
        const double w = 1 - kDriveEccentricitySquared * std::sin(phi) * std::sin(phi);
        const double meridian = kDriveSemiMajorAxis * (1 - kDriveEccentricitySquared) / (w * std::sqrt(w));
        const double normal = kDriveSemiMajorAxis / std::sqrt(w);
        const double north = (path[i + 1].latitude - path[i].latitude) * kDriveRadiansPerDegree * meridian;
        const double east =
            (path[i + 1].longitude - path[i].longitude) * kDriveRadiansPerDegree * normal * std::cos(phi);
        legs.push_back({east, north, std::hypot(east, north)});
    }
    // The heading of the first leg that goes anywhere, kept while standing.
    const auto headingOf = [&legs](std::size_t from) {
        // Repeated points make legs of length 0, which have no direction, so the search goes on to
        // the next leg that has one.
        for (std::size_t i = from; i < legs.size(); ++i)
            if (legs[i].length > 0)
                return wrapDegrees(std::atan2(legs[i].east, legs[i].north) / kDriveRadiansPerDegree);
        // Reached when nothing ahead moves, as at the end of the path, where from equals the
        // number of legs. The index is lowered before use, so a from of 3 looks at legs 2, 1 and
        // 0.
        for (std::size_t i = std::min(from, legs.size()); i-- > 0;)
            if (legs[i].length > 0)
                return wrapDegrees(std::atan2(legs[i].east, legs[i].north) / kDriveRadiansPerDegree);
        return 0.0;
    };

    std::uint32_t second = 0;
    // The one place where second advances, so standing and driving share a single timeline without
    // gaps or repeated times.
    const auto add = [&](const PathPoint& at, double speed, double heading) {
        DriveSample sample;
        sample.time = options.start.addSeconds(static_cast<std::int32_t>(second));
        sample.latitude = at.latitude;
        sample.longitude = at.longitude;
        sample.altitude = options.altitude;
        sample.geoidSeparation =
            gps::geoidSeparation(static_cast<float>(at.latitude), static_cast<float>(at.longitude));
        sample.speed = speed;
        sample.heading = heading;
        sample.satellites = skyAt(sky, second, random);
        sample.hdop = std::round((0.6 + 6.0 / std::max(sample.satellitesUsed(), 1)) * 5) / 5;
        drive.push_back(sample);
        ++second;
    };

    const double step = way.speed / 3.6;
    for (std::uint32_t i = 0; i < way.secondsBefore; ++i) add(path.front(), 0, headingOf(0));
    // Along the legs a step a second; the way left of a leg carries over
    // into the next, so corners are cut by nothing.
    std::size_t leg = 0;
    double into = 0;
    while (leg < legs.size()) {
        // Also passes over legs of length 0, which protects the division below. With 10 m steps
        // and a 25 m leg, samples fall at 0, 10 and 20 m, and the next one 5 m into the following
        // leg.
        if (into >= legs[leg].length) {
            into -= legs[leg].length;
            ++leg;
            continue;
        }
        const double share = into / legs[leg].length;
        const PathPoint at{path[leg].latitude + (path[leg + 1].latitude - path[leg].latitude) * share,
                           path[leg].longitude + (path[leg + 1].longitude - path[leg].longitude) * share};
        add(at, way.speed, headingOf(leg));
        into += step;
    }
    // The driving loop stops short of the last point, so the arrival gets its own sample at speed
    // 0, in addition to the secondsAfter ones.
    add(path.back(), 0, headingOf(legs.size()));
    for (std::uint32_t i = 0; i < way.secondsAfter; ++i) add(path.back(), 0, headingOf(legs.size()));
    return drive;
}

// All the sentences of one second, with the same time in GGA and RMC.
std::string nmeaEpoch(const DriveSample& sample, bool crlf) {
    return nmeaSentence(nmeaGga(sample), crlf) + nmeaSentence(nmeaGsa(sample), crlf) +
           nmeaGsvGroup(sample, crlf) + nmeaSentence(nmeaRmc(sample), crlf);
}

std::string nmeaText(const std::vector<DriveSample>& drive, bool crlf) {
    std::string text;
    for (const DriveSample& sample : drive) text += nmeaEpoch(sample, crlf);
    return text;
}

bool writeNmeaLog(const std::string& path, const std::vector<DriveSample>& drive) {
    // Binary mode keeps the line ends as nmeaSentence wrote them; text mode on Windows would turn
    // each \n into \r\n.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    const std::string text = nmeaText(drive);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing first forces out the buffered bytes, so a failed last write, such as on a full disk,
    // is seen by the test below.
    file.close();
    return !file.fail();
}

// One second as a navigation frame followed by a tracker frame, both with the same week and time.
// With twelve satellites that is 49 + 196 = 245 bytes.
std::vector<std::uint8_t> sirfEpoch(const DriveSample& sample) {
    SirfNavigation navigation;
    // The conversion measures height from the ellipsoid, so the plain altitude would be off by the
    // geoid separation.
    setSirfPosition(navigation, geodeticToEcef(sample.latitude, sample.longitude, sample.ellipsoidHeight()));
    const double course = sample.heading * kDriveRadiansPerDegree;
    const double metres = sample.speed / 3.6;
    // Heading runs clockwise from north, hence the sine for east and the cosine for north: 36 km/h
    // at 90 degrees is 10 m/s east.
    setSirfVelocity(navigation,
                    localToEcefVelocity(sample.latitude, sample.longitude, metres * std::sin(course),
                                        metres * std::cos(course), sample.verticalSpeed));
    navigation.mode = 4;  // a 3D solution of four or more satellites
    // The stored value is a multiple of 0.2, so 1.4 becomes exactly 7; lround removes the tiny
    // floating-point remainder.
    navigation.hdop = static_cast<std::uint8_t>(std::lround(sample.hdop * 5));
    const SirfGpsTime gpsTime = sirfGpsTime(sample.time);
    navigation.week = gpsTime.week;
    navigation.timeOfWeek = gpsTime.timeOfWeek;
    navigation.satellitesUsed = static_cast<std::uint8_t>(sample.satellitesUsed());

    SirfTracker tracker;
    tracker.week = gpsTime.week;
    tracker.timeOfWeek = gpsTime.timeOfWeek;
    std::size_t channel = 0;
    for (const SimulatedSatellite& satellite : sample.satellites) {
        if (channel == 12) break;
        // An unused satellite leaves 0 in its place, so a channel has the same index in both
        // messages.
        if (satellite.used) navigation.channelSatellites[channel] = satellite.prn;
        SirfChannel c;
        c.satellite = satellite.prn;
        // Both angles fit a byte after scaling: azimuth 359 gives 239 and elevation 90 gives 180.
        // Azimuth loses up to 0.75 degrees in this.
        c.azimuth = static_cast<std::uint8_t>(std::lround(satellite.azimuth / 1.5));
        c.elevation = static_cast<std::uint8_t>(satellite.elevation * 2);
        // Acquired, locked and in the solution: both bits of 0x81 set.
        c.state1 = 0;
        // 0x2F has the low bit of 0x81 but not the high one, so a reader testing both bits counts
        // such a satellite as tracked but not used.
        c.state2 = satellite.used ? 0xBF : 0x2F;
        c.carrierToNoise.fill(satellite.snr);
        tracker.channels.push_back(c);
        ++channel;
    }

    std::vector<std::uint8_t> bytes = sirfNavigationFrame(navigation);
    const std::vector<std::uint8_t> trackerFrame = sirfTrackerFrame(tracker);
    bytes.insert(bytes.end(), trackerFrame.begin(), trackerFrame.end());
    return bytes;
}

std::vector<std::uint8_t> sirfStream(const std::vector<DriveSample>& drive) {
    std::vector<std::uint8_t> bytes;
    for (const DriveSample& sample : drive) {
        const std::vector<std::uint8_t> epoch = sirfEpoch(sample);
        bytes.insert(bytes.end(), epoch.begin(), epoch.end());
    }
    return bytes;
}

// Writes a header stamped with the first sample's time, then for each second a position line, a
// status line and one line per satellite.
std::string androidLog(const std::vector<DriveSample>& drive, AndroidPositionForm form) {
    std::string log;
    // Must come before front(), which is undefined on an empty vector.
    if (drive.empty()) return log;
    const os::DateTime& first = drive.front().time;
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    const std::string stamp = androidStamp(first, 0);
    log += stamp + "-----------------------\r\n";
    log += stamp + "Version: simulated\r\n";
    // The clamp keeps the index inside the twelve names whatever the month field holds.
    log += stamp + "Today: " + nmeaInteger(first.day, 2) + " " + kMonths[std::clamp(first.month, 1, 12) - 1] +
           " " + std::to_string(first.year) + "\r\n";
    log += stamp + "OEMInfo: trajectory simulator\r\n";
    for (const DriveSample& s : drive) {
        log += androidStamp(s.time, 0) + androidPosition(s, form) + "\r\n";
        // The satellite lines share a stamp 40 ms after the position, so a fix at .000 is followed
        // by lines at .040.
        const std::string later = androidStamp(s.time, 40);
        log += later + "onGpsStatusUpdate: satellites : " + std::to_string(s.satellites.size()) +
               ", used satellites : " + std::to_string(s.satellitesUsed()) + "\r\n";
        for (std::size_t i = 0; i < s.satellites.size(); ++i) {
            const SimulatedSatellite& satellite = s.satellites[i];
            // Flags: ephemeris 1, almanac 2, used in the fix 4.
            log += later + "onGpsSatelliteUpdate: sat: " + std::to_string(i) +
                   ", prn: " + std::to_string(satellite.prn) +
                   ", elev: " + std::to_string(satellite.elevation) +
                   ", azimuth: " + std::to_string(satellite.azimuth) +
                   ", snr: " + std::to_string(satellite.snr) +
                   ", flags: " + std::to_string(satellite.used ? 7 : 3) + "\r\n";
        }
    }
    return log;
}

// The drive as fixes, for comparison with what a receiver makes of the other formats.
std::vector<app::GpsFix> trackFixes(const std::vector<DriveSample>& drive) {
    std::vector<app::GpsFix> fixes;
    fixes.reserve(drive.size());
    for (const DriveSample& s : drive) {
        app::GpsFix fix;
        // Names just the fields filled in below; satellite counts and dilution are neither set nor
        // flagged here.
        fix.flags = app::GpsFix::FIX_MODE | app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION |
                    app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_GEOID_SEPARATION | app::GpsFix::FIX_SPEED |
                    app::GpsFix::FIX_HEADING;
        fix.fixMode = app::GpsFix::kMode3D;
        fix.time = s.time;
        // A float near 19 degrees has steps of about 0.000002 degrees, some 0.2 m on the ground,
        // so comparisons with the samples need a tolerance.
        fix.longitude = static_cast<float>(s.longitude);
        fix.latitude = static_cast<float>(s.latitude);
        fix.altitude = static_cast<float>(s.altitude);
        fix.geoidSeparation = static_cast<float>(s.geoidSeparation);
        fix.speed = static_cast<float>(s.speed);
        fix.heading = static_cast<float>(s.heading);
        fixes.push_back(fix);
    }
    return fixes;
}

}  // namespace gps::testing

/*
 * Checks simulated drives for consistent motion, then reads three of their output forms back: NMEA
 * text through the program's parser, SiRF frames and Android log lines through small readers
 * defined here. The motion tests measure straight distances between Earth-fixed positions, so the
 * check does not share the drive's own way of stepping. The form tests walk the decoded records
 * beside the samples, second by second, and compare fields within the rounding a form allows.
 * Counts and indices are mostly guarded by ASSERT, which ends a test before a bad access, while
 * EXPECT lets the other comparisons carry on.
 */
#include "gps/testing/TrajectorySimulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/TempFolder.h"
#include "gps/NmeaParser.h"
#include "gps/testing/SirfFrames.h"

namespace gps::testing {
namespace {

// With the same vector twice this is the squared length; with a unit vector it is the part of the
// other vector that lies along it. The tests use it both ways.
double driveDot(const Ecef& a, const Ecef& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Ecef driveMinus(const Ecef& a, const Ecef& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The unit vector of the way a sample says it goes.
Ecef driveCourse(const DriveSample& s) {
    // The factor is pi / 180. Headings run clockwise from north, so the sine is the east part and
    // the cosine the north part: 90 degrees gives east 1, north 0. The last argument, upwards,
    // stays 0, so the result is horizontal.
    const double c = s.heading * 0.017453292519943295;
    return localToEcefVelocity(s.latitude, s.longitude, std::sin(c), std::cos(c), 0);
}

// Speed, heading and vertical speed of a sample describe the second that follows it, so each
// sample is judged by the step to its successor. The last one has no successor, and the loop stops
// before it.
TEST(TrajectorySimulator, DriveMovesAsItsSpeedAndHeadingSay) {
    const std::vector<DriveSample> drive = simulateDrive();
    ASSERT_EQ(drive.size(), driveScriptSeconds());

    std::uint32_t longestStop = 0;
    std::uint32_t stop = 0;
    double fastest = 0;
    double rightTurn = 0;
    double leftTurn = 0;
    for (std::size_t i = 0; i + 1 < drive.size(); ++i) {
        const DriveSample& a = drive[i];
        const DriveSample& b = drive[i + 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(os::TimeStamp::diffMs(b.time, a.time), 1000);
        // A receiver needs four satellites to solve for three coordinates and its clock error, so
        // fewer would contradict a full position.
        ASSERT_GE(a.satellitesUsed(), 4);
        // A multiple of 0.2 times 5 is a whole number. Adding 0.5 puts the expected remainder in
        // the middle of the range: 1.2 gives 6.5 and so 0.5. Without the shift, a product of
        // 5.9999999 would leave nearly 1 instead of nearly 0.
        EXPECT_NEAR(std::fmod(a.hdop * 5 + 0.5, 1.0), 0.5, 1e-9);  // a multiple of 0.2

        // The chord through the Earth between the two positions, measured
        // independently of how the drive steps along the ellipsoid.
        const Ecef step = driveMinus(geodeticToEcef(b.latitude, b.longitude, 0),
                                     geodeticToEcef(a.latitude, a.longitude, 0));
        // Both ends are taken at height 0, so a climb adds nothing and the length compares with
        // the horizontal speed alone.
        const double metres = std::sqrt(driveDot(step, step));
        // Dividing km/h by 3.6 gives metres in one second. At 72 km/h the step should be 20 m, and
        // the tolerance is 0.01 + 0.0072 = 0.0172 m.
        EXPECT_NEAR(metres, a.speed / 3.6, 0.01 + a.speed * 1e-4);
        if (a.speed > 0) {
            // The product is the step's length times the cosine of its angle to the heading, so
            // 0.9999 allows about 0.8 degrees. A standing sample has no direction to test, and its
            // zero step could not pass a strict comparison.
            EXPECT_GT(driveDot(step, driveCourse(a)), metres * 0.9999);
            stop = 0;
        } else {
            // The increment comes first, so the current sample already counts towards the run. Any
            // moving sample sets the run back to 0.
            longestStop = std::max(longestStop, ++stop);
        }
        EXPECT_NEAR(b.altitude - a.altitude, a.verticalSpeed, 1e-9);
        fastest = std::max(fastest, a.speed);
        double turn = b.heading - a.heading;
        // Brings the difference into -180..180, so crossing north counts as the small turn it is:
        // from 350 to 10 degrees is -340, which becomes +20, a right turn.
        if (turn > 180) turn -= 360;
        if (turn < -180) turn += 360;
        (turn > 0 ? rightTurn : leftTurn) += turn;
    }
    // Right and left changes are summed apart, as one total would let opposite turns cancel. The
    // left sum is negative, hence the upper bound of -125.
    EXPECT_GE(longestStop, 20u);
    EXPECT_GT(fastest, 75);
    EXPECT_GT(rightTurn, 85);
    EXPECT_LT(leftTurn, -125);
    // The default start crosses midnight, so decoders see the day roll.
    EXPECT_NE(drive.front().time.day, drive.back().time.day);
}

// An L of 500 m north and 300 m east: the drive keeps to it at its speed,
// steps a second, heads the way of each leg and stands at both ends.
TEST(TrajectorySimulator, PathDriveKeepsToThePathAtItsSpeed) {
    // 500 m is about 0.0045 degrees. The figure need not be exact, because the expected lengths
    // are measured from the resulting points further down.
    const double north = 500.0 / 111200.0;  // degrees of latitude, about
    const PathPoint start{47.5, 19.04};
    const PathPoint corner{start.latitude + north, start.longitude};
    // A degree of longitude shrinks with the cosine of the latitude: here it is about 75.1 km, so
    // 300 m comes to roughly 0.004 degrees.
    const double east = 300.0 / (111200.0 * std::cos(corner.latitude * 0.017453292519943295));
    const PathPoint end{corner.latitude, corner.longitude + east};
    PathDriveOptions way;
    way.speed = 50;
    way.secondsBefore = 3;
    way.secondsAfter = 4;
    const std::vector<DriveSample> drive = simulatePathDrive({start, corner, end}, way);

    // The legs' length in metres by the chord, independent of the drive's
    // own stepping.
    const auto chord = [](double latA, double lonA, double latB, double lonB) {
        const Ecef d = driveMinus(geodeticToEcef(latB, lonB, 0), geodeticToEcef(latA, lonA, 0));
        return std::sqrt(driveDot(d, d));
    };
    const double first = chord(start.latitude, start.longitude, corner.latitude, corner.longitude);
    const double second = chord(corner.latitude, corner.longitude, end.latitude, end.longitude);
    const double step = 50 / 3.6;
    // A step is 13.89 m and the legs are about 800 m together, so 57.6 steps round up to 58 moving
    // samples. The total is then 3 waiting, 58 moving, 1 arriving at the end and 4 parked, 66 in
    // all.
    const auto moving = static_cast<std::size_t>(std::ceil((first + second) / step));
    ASSERT_EQ(drive.size(), 3 + moving + 1 + 4);

    for (std::size_t i = 0; i < drive.size(); ++i) {
        const DriveSample& s = drive[i];
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_EQ(os::TimeStamp::diffMs(s.time, drive[i - 1].time), 1000);
        }
        ASSERT_GE(s.satellitesUsed(), 4);
        // With 58 moving samples, 0 to 2 wait, 3 to 60 move and 61 to 65 stand at the end. Sample
        // 3 is still at the start position but already carries the speed, as speed tells of the
        // coming second.
        const bool standing = i < 3 || i >= 3 + moving;
        EXPECT_EQ(s.speed, standing ? 0.0 : 50.0);
        // On the path: on the first leg's meridian or the second leg's
        // parallel, between its ends.
        const bool onFirst =
            s.latitude <= corner.latitude + 1e-12 && std::fabs(s.longitude - start.longitude) < 1e-9;
        // A position at the corner satisfies both conditions. That is why the heading check below
        // also asks for a longitude beyond the corner before it expects east.
        const bool onSecond =
            std::fabs(s.latitude - corner.latitude) < 1e-9 && s.longitude <= end.longitude + 1e-12;
        EXPECT_TRUE(onFirst || onSecond) << s.latitude << " " << s.longitude;
        if (!standing) {
            EXPECT_NEAR(s.heading, onSecond && s.longitude > corner.longitude ? 90.0 : 0.0, 0.01);
        }
    }
    // Compared exactly: while standing, the drive must give the path's own end positions, not ones
    // reached by adding up steps.
    EXPECT_EQ(drive[0].latitude, start.latitude);
    EXPECT_EQ(drive[2].longitude, start.longitude);
    EXPECT_EQ(drive.back().latitude, end.latitude);
    EXPECT_EQ(drive.back().longitude, end.longitude);
    // Steps along one leg are the speed's; the one round the corner cuts it
    // by no more than its chord.
    for (std::size_t i = 3; i + 1 < 3 + moving; ++i) {
        // The pairs run from the first moving sample to the last one. The final step to the end is
        // left out, since it covers only the remaining distance.
        const DriveSample& a = drive[i];
        const DriveSample& b = drive[i + 1];
        SCOPED_TRACE(i);
        const double metres = chord(a.latitude, a.longitude, b.latitude, b.longitude);
        const bool roundTheCorner = a.longitude == start.longitude && b.longitude > start.longitude;
        if (roundTheCorner) {
            // The samples are one step apart along the path, with parts p and q on the two legs.
            // Their straight distance is the root of p² + q², which is smallest when p equals q:
            // 13.89 / 1.414, or 9.82 m. It stays below the full step as long as both parts are
            // above 0.
            EXPECT_LT(metres, step);
            EXPECT_GT(metres, step / std::sqrt(2.0) - 0.05);
        } else {
            EXPECT_NEAR(metres, step, 0.05);
        }
    }
    // The last moving sample is less than a step from the end.
    EXPECT_LT(chord(drive[2 + moving].latitude, drive[2 + moving].longitude, end.latitude, end.longitude),
              step);

    EXPECT_TRUE(simulatePathDrive({}, way).empty());
    // A single position: standing there.
    const std::vector<DriveSample> parked = simulatePathDrive({start}, way);
    // With no way to go there are no moving samples, but the arrival sample remains between the
    // seconds before and after.
    ASSERT_EQ(parked.size(), 3u + 1 + 4);
    for (const DriveSample& s : parked) EXPECT_EQ(s.speed, 0.0);
}

TEST(TrajectorySimulator, SeedVariesTheDetailsNotTheShape) {
    const std::vector<DriveSample> one = simulateDrive();
    const std::vector<DriveSample> again = simulateDrive();
    DriveOptions other;
    other.seed = 7;
    const std::vector<DriveSample> seven = simulateDrive(other);
    ASSERT_EQ(seven.size(), one.size());
    bool differs = false;
    for (std::size_t i = 0; i < one.size(); ++i) {
        // Exact equality is meant: two runs with the same options must agree to the last bit, not
        // just closely.
        EXPECT_EQ(one[i].latitude, again[i].latitude);
        EXPECT_EQ(one[i].longitude, again[i].longitude);
        EXPECT_EQ(one[i].satellites.size(), again[i].satellites.size());
        // Stops must fall in the same seconds for either seed. This works as an exact test because
        // a standing sample has a speed of exactly 0.
        EXPECT_EQ(one[i].speed == 0, seven[i].speed == 0) << i;
        // One differing latitude is enough; single samples may coincide, for instance before the
        // drive has moved.
        differs = differs || one[i].latitude != seven[i].latitude;
    }
    EXPECT_TRUE(differs);

    // Longer drives repeat the script and keep counting the time.
    other.seconds = 2 * driveScriptSeconds() + 5;
    const std::vector<DriveSample> longer = simulateDrive(other);
    ASSERT_EQ(longer.size(), other.seconds);
    // n samples span n - 1 seconds. With a script of 220 s this drive has 445 samples and lasts
    // 444000 ms.
    EXPECT_EQ(os::TimeStamp::diffMs(longer.back().time, longer.front().time), (other.seconds - 1) * 1000);
    // The third second of the second pass: the repeated script stands there again instead of
    // driving on from the end of the first.
    EXPECT_EQ(longer[driveScriptSeconds() + 2].speed, 0);
}

// What the parser hands over for a drive's NMEA text.
class DriveSentenceRecorder final : public NmeaSentenceHandler {
public:
    void onGga(const NmeaGga& r) override { gga.push_back(r); }
    void onGsa(const NmeaGsa& r) override { gsa.push_back(r); }
    void onGsv(const NmeaGsv& r) override { gsv.push_back(r); }
    void onRmc(const NmeaRmc& r) override { rmc.push_back(r); }

    // GGA, GSA and RMC come once a second, so their entry i belongs to sample i. The number of GSV
    // sentences depends on the satellites in view, so that list needs an index of its own.
    std::vector<NmeaGga> gga;
    std::vector<NmeaGsa> gsa;
    std::vector<NmeaGsv> gsv;
    std::vector<NmeaRmc> rmc;
};

TEST(TrajectorySimulator, NmeaTextParsesBackToTheDrive) {
    struct Start {
        double latitude, longitude;
    };
    // One start is north and east, the other south and west, so both signs of latitude and
    // longitude pass through the hemisphere letters.
    for (const Start start : {Start{47.4979, 19.0402}, Start{-33.4489, -70.6693}}) {
        SCOPED_TRACE(start.latitude);
        DriveOptions options;
        options.latitude = start.latitude;
        options.longitude = start.longitude;
        const std::vector<DriveSample> drive = simulateDrive(options);
        const std::string text = nmeaText(drive);

        // Chunks that end inside sentences, as a serial port delivers them.
        DriveSentenceRecorder recorder;
        // Carries an unfinished sentence from one chunk to the next, so one buffer has to serve
        // the whole text. Creating it inside the loop would lose the sentences that a chunk end
        // splits.
        NmeaPendingBuffer pending;
        for (std::size_t at = 0; at < text.size(); at += 97) {
            const std::size_t size = std::min<std::size_t>(97, text.size() - at);
            os::CMemoryInputStream chunk(text.data() + at, static_cast<std::uint32_t>(size));
            NmeaParser::feed(&recorder, chunk, pending, false);
        }
        ASSERT_EQ(recorder.gga.size(), drive.size());
        ASSERT_EQ(recorder.rmc.size(), drive.size());
        ASSERT_EQ(recorder.gsa.size(), drive.size());

        // Runs on across the seconds and is not reset per sample.
        std::size_t gsv = 0;
        for (std::size_t i = 0; i < drive.size(); ++i) {
            const DriveSample& s = drive[i];
            const NmeaGga& gga = recorder.gga[i];
            const NmeaRmc& rmc = recorder.rmc[i];
            SCOPED_TRACE(i);
            ASSERT_TRUE(gga.hasLatitude && gga.hasLongitude && gga.hasAltitude && gga.hasGeoidSeparation);
            // 1e-7 degrees is about a centimetre of latitude. The 0.051 m for the heights admits
            // rounding to a tenth of a metre, at most 0.05 off, plus a little for binary
            // fractions.
            EXPECT_NEAR(gga.latitude, s.latitude, 1e-7);
            EXPECT_NEAR(gga.longitude, s.longitude, 1e-7);
            EXPECT_NEAR(gga.altitude, s.altitude, 0.051);
            EXPECT_NEAR(gga.geoidSeparation, s.geoidSeparation, 0.051);
            EXPECT_EQ(gga.quality, 1);
            EXPECT_EQ(gga.satellitesInUse, s.satellitesUsed());
            EXPECT_NEAR(gga.hdop, s.hdop, 1e-9);
            EXPECT_EQ(gga.time.hour, s.time.hour);
            EXPECT_EQ(gga.time.minute, s.time.minute);
            EXPECT_EQ(gga.time.seconds, static_cast<float>(s.time.second));

            ASSERT_TRUE(rmc.status && rmc.hasDate && rmc.hasSpeed && rmc.hasCourse);
            EXPECT_NEAR(rmc.latitude, s.latitude, 1e-7);
            EXPECT_NEAR(rmc.longitude, s.longitude, 1e-7);
            // A knot is 1.852 km/h, so 50 km/h is sent as about 26.998 knots.
            EXPECT_NEAR(rmc.speedKnots * 1.852, s.speed, 0.001);
            EXPECT_NEAR(rmc.course, s.heading, 0.005);
            EXPECT_EQ(rmc.day, s.time.day);
            EXPECT_EQ(rmc.month, s.time.month);
            // RMC carries two digits of the year: 2026 arrives as 26.
            EXPECT_EQ(rmc.year, s.time.year % 100);

            std::vector<std::uint16_t> used;
            for (const SimulatedSatellite& satellite : s.satellites) {
                if (satellite.used) used.push_back(satellite.prn);
            }
            const NmeaGsa& gsa = recorder.gsa[i];
            // Comparing whole vectors checks the order as well as the members: the used satellites
            // must be listed in the order they have in view.
            EXPECT_EQ(std::vector<std::uint16_t>(gsa.satellites, gsa.satellites + gsa.satelliteCount), used);
            EXPECT_EQ(gsa.fixType, 3);

            // The GSV group lists every satellite in view, in order.
            std::size_t listed = 0;
            // A GSV sentence holds at most four satellites, so nine in view take three sentences
            // with 4, 4 and 1. A sentence without entries cannot stall the loop, as the sentence
            // index still advances until the ASSERT ends the test.
            while (listed < s.satellites.size()) {
                ASSERT_LT(gsv, recorder.gsv.size());
                const NmeaGsv& message = recorder.gsv[gsv++];
                EXPECT_EQ(message.satellitesInView, s.satellites.size());
                for (std::uint32_t e = 0; e < message.entryCount; ++e, ++listed) {
                    ASSERT_LT(listed, s.satellites.size());
                    EXPECT_EQ(message.entries[e].prn, s.satellites[listed].prn);
                    EXPECT_EQ(message.entries[e].elevation, s.satellites[listed].elevation);
                    EXPECT_EQ(message.entries[e].azimuth, s.satellites[listed].azimuth);
                    EXPECT_EQ(message.entries[e].snr, s.satellites[listed].snr);
                }
            }
        }
        // Nothing may be left over, which would mean more sentences than the satellites in view
        // call for.
        EXPECT_EQ(gsv, recorder.gsv.size());
    }
}

TEST(TrajectorySimulator, NmeaLogFileHoldsTheText) {
    const os::testing::TempFolder folder("nmealog");
    DriveOptions options;
    options.seconds = 30;
    const std::vector<DriveSample> drive = simulateDrive(options);
    const std::string path = folder.hostOf("drive.nmea");
    ASSERT_TRUE(writeNmeaLog(path, drive));
    // Binary mode keeps the CR LF ends as they are; text mode would turn them into single line
    // feeds on Windows.
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses round the first argument keep this from being parsed as the
    // declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, nmeaText(drive));

    // The folder in this path was never created, so the file cannot be opened and the writer has
    // to report it.
    EXPECT_FALSE(writeNmeaLog(folder.hostOf("missing/drive.nmea"), drive));
}

// The frames of a SiRF stream, each checked as the receiver checks it.
std::vector<std::vector<std::uint8_t>> driveSirfFrames(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::vector<std::uint8_t>> payloads;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A frame is 2 start bytes, 2 length bytes, the payload, 2 checksum bytes and 2 end bytes,
        // so 8 bytes beside the payload. ASSERT works only in functions returning void; here an
        // EXPECT followed by a break takes its place.
        EXPECT_GE(bytes.size() - at, 8u);
        if (bytes.size() - at < 8) break;
        EXPECT_EQ(bytes[at], 0xA0);
        EXPECT_EQ(bytes[at + 1], 0xA2);
        // The high byte comes first: 0x00 0x29 is a payload of 41 bytes and a frame of 49.
        const std::size_t n = static_cast<std::size_t>(bytes[at + 2] << 8 | bytes[at + 3]);
        EXPECT_LT(n, 2040u);
        // A frame cut short ends the walk without its payload; the caller notices by the number of
        // frames.
        if (bytes.size() - at < n + 8) break;
        const std::vector<std::uint8_t> payload(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + n));
        EXPECT_EQ(sirfChecksum(payload), bytes[at + 4 + n] << 8 | bytes[at + 5 + n]);
        EXPECT_EQ(bytes[at + 6 + n], 0xB0);
        EXPECT_EQ(bytes[at + 7 + n], 0xB3);
        payloads.push_back(payload);
        at += n + 8;
    }
    return payloads;
}

std::int64_t driveSirfField(const std::vector<std::uint8_t>& p, std::size_t at, int bytes, bool isSigned) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[at + static_cast<std::size_t>(i)];
    // Reads two's complement, high byte first: FF F8 is 65528, its top bit is set, and taking off
    // 65536 leaves -8. A signed field must be shorter than 8 bytes, since shifting a 64-bit value
    // by 64 is undefined.
    if (isSigned && (value >> (bytes * 8 - 1)) != 0)
        return static_cast<std::int64_t>(value) - (std::int64_t{1} << (bytes * 8));
    return static_cast<std::int64_t>(value);
}

TEST(TrajectorySimulator, SirfFramesCarryTheDrive) {
    const std::vector<DriveSample> drive = simulateDrive();
    const std::vector<std::vector<std::uint8_t>> frames = driveSirfFrames(sirfStream(drive));
    ASSERT_EQ(frames.size(), 2 * drive.size());
    // The day the GPS week number first rolled over to 0. The first sample, 23:56:30 on 14 June
    // 2026, is 1399 weeks and 86190 s later, so its fields read 1399 and 8619000 hundredths of a
    // second.
    const os::DateTime weekZero = os::DateTime::fromFields(1999, 8, 22, 0, 0, 0, 0, true);
    for (std::size_t i = 0; i < drive.size(); ++i) {
        const DriveSample& s = drive[i];
        const std::vector<std::uint8_t>& navigation = frames[2 * i];
        const std::vector<std::uint8_t>& tracker = frames[2 * i + 1];
        SCOPED_TRACE(i);
        ASSERT_EQ(navigation.size(), 41u);
        ASSERT_EQ(navigation[0], 2);
        ASSERT_EQ(tracker[0], 4);

        const std::int64_t week = driveSirfField(navigation, 22, 2, false);
        const std::int64_t timeOfWeek = driveSirfField(navigation, 24, 4, false);
        EXPECT_EQ(os::TimeStamp::diffMs(s.time, weekZero), week * 604800000 + timeOfWeek * 10);
        EXPECT_EQ(navigation[19] & 7, 4);
        // The byte counts steps of 0.2, so 1.2 is stored as 6; the drive's values fit without
        // rounding.
        EXPECT_NEAR(navigation[20] * 0.2, s.hdop, 1e-9);
        EXPECT_EQ(navigation[28], s.satellitesUsed());

        // The position to the metre, the velocity to its 1/8 m/s steps, and
        // the velocity pointing the way the drive goes.
        const Ecef expected = geodeticToEcef(s.latitude, s.longitude, s.ellipsoidHeight());
        const Ecef position{static_cast<double>(driveSirfField(navigation, 1, 4, true)),
                            static_cast<double>(driveSirfField(navigation, 5, 4, true)),
                            static_cast<double>(driveSirfField(navigation, 9, 4, true))};
        const Ecef offset = driveMinus(position, expected);
        // Each coordinate is rounded to a whole metre and so is at most 0.5 off; over three axes
        // that makes 0.5 times the root of 3, or 0.866.
        EXPECT_LE(std::sqrt(driveDot(offset, offset)), 0.87);
        const Ecef velocity{driveSirfField(navigation, 13, 2, true) / 8.0,
                            driveSirfField(navigation, 15, 2, true) / 8.0,
                            driveSirfField(navigation, 17, 2, true) / 8.0};
        const double metresPerSecond = std::hypot(s.speed / 3.6, s.verticalSpeed);
        // Rounding to 1/8 leaves up to 1/16 per axis, which is 0.108 over three. The next check
        // uses the horizontal course, so the climb drops out and only the ground speed remains.
        EXPECT_NEAR(std::sqrt(driveDot(velocity, velocity)), metresPerSecond, 0.11);
        EXPECT_NEAR(driveDot(velocity, driveCourse(s)), s.speed / 3.6, 0.11);

        ASSERT_EQ(tracker[7], s.satellites.size());
        // 8 bytes come before the satellites and each one takes 15, so nine satellites make 143
        // bytes.
        ASSERT_EQ(tracker.size(), 8 + 15 * s.satellites.size());
        for (std::size_t c = 0; c < s.satellites.size(); ++c) {
            const std::size_t at = 8 + 15 * c;
            EXPECT_EQ(tracker[at], s.satellites[c].prn);
            EXPECT_EQ(tracker[at + 2] / 2, s.satellites[c].elevation);
            // Steps of 1.5 degrees let an azimuth fit one byte: 359 is stored as 239, which reads
            // back as 358.5. Rounding is off by at most half a step.
            EXPECT_NEAR(tracker[at + 1] * 1.5, s.satellites[c].azimuth, 0.75);
            // Both bits of 0x81 must be set for a used satellite; one alone counts as not used.
            EXPECT_EQ((tracker[at + 4] & 0x81) == 0x81, s.satellites[c].used);
            EXPECT_EQ(tracker[at + 5], s.satellites[c].snr);
        }
    }
}

// One line of the log, split at its time stamp.
struct DriveAndroidLine {
    // A field that the scan fails to fill stays at -1 and so cannot pass for midnight.
    int hour = -1, minute = -1, second = -1, millisecond = -1;
    std::string payload;
};

std::vector<DriveAndroidLine> driveAndroidLines(const std::string& log) {
    std::vector<DriveAndroidLine> lines;
    std::size_t at = 0;
    while (at < log.size()) {
        const std::size_t end = log.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << at;
        if (end == std::string::npos) break;
        const std::string line = log.substr(at, end - at);
        DriveAndroidLine parsed;
        int used = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "%2d:%2d:%2d@%3d> %n", &parsed.hour, &parsed.minute,
                              &parsed.second, &parsed.millisecond, &used),
                  4)
            << line;
        // The stamp takes 12 characters, as in 23:56:30@000, so the payload starts at 14. It is
        // cut by position because the blank in the scan format would also swallow a tab at its
        // start.
        EXPECT_EQ(line.substr(12, 2), "> ") << line;
        parsed.payload = line.substr(14);
        lines.push_back(parsed);
        at = end + 2;
    }
    return lines;
}

TEST(TrajectorySimulator, AndroidLogHasTheReadersShapes) {
    DriveOptions options;
    options.seconds = 12;
    const std::vector<DriveSample> drive = simulateDrive(options);

    struct Form {
        AndroidPositionForm form;
        const char* format;
    };
    // The formats fill the same ten variables, so one sscanf call serves all three: %*u reads the
    // mask in brackets without storing it. The closing %n records how many characters were read.
    const Form forms[] = {
        {AndroidPositionForm::Tabs,
         "Position update:\tmask: %u\tUTC: %u\tlongitude: %f\tlatitude: %f\taccuracy: %f\taltitude: "
         "%f\theading: "
         "%f\tspeed: %f\tcursat: %u\tusedsat: %u%n"},
        {AndroidPositionForm::TabsWithMask,
         "Position update:\tmask: %u (%*u)\tUTC: %u\tlongitude: %f\tlatitude: %f\taccuracy: %f\taltitude: "
         "%f\theading: %f\tspeed: %f\tcursat: %u\tusedsat: %u%n"},
        {AndroidPositionForm::Blanks,
         "Position update: mask: %u UTC: %u longitude: %f latitude: %f accuracy: %f altitude: %f heading: %f "
         "speed: %f cursat: %u usedsat: %u%n"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(static_cast<int>(form.form));
        const std::vector<DriveAndroidLine> lines = driveAndroidLines(androidLog(drive, form.form));
        ASSERT_GE(lines.size(), 4u);
        // The twelve seconds end well before midnight, so the header's date holds for all of them.
        EXPECT_EQ(lines[2].payload, "Today: 14 June 2026");

        // Skips the four header lines; from here the index moves on line by line through all
        // samples.
        std::size_t at = 4;
        for (const DriveSample& s : drive) {
            SCOPED_TRACE(s.time.second);
            ASSERT_LT(at, lines.size());
            const DriveAndroidLine& position = lines[at++];
            EXPECT_EQ(position.hour, s.time.hour);
            EXPECT_EQ(position.second, s.time.second);
            EXPECT_EQ(position.millisecond, 0);
            unsigned mask = 0, utc = 0, inView = 0, used = 0;
            // A plain %f writes a float, so these must not become double. The coordinates are
            // compared as floats for the same reason.
            float longitude = 0, latitude = 0, accuracy = 0, altitude = 0, heading = 0, speed = 0;
            int consumed = 0;
            // Neither %n nor %*u counts towards the result, so ten is a complete match. The check
            // of the consumed length then rules out text after the last field.
            ASSERT_EQ(std::sscanf(position.payload.c_str(), form.format, &mask, &utc, &longitude, &latitude,
                                  &accuracy, &altitude, &heading, &speed, &inView, &used, &consumed),
                      10)
                << position.payload;
            EXPECT_EQ(static_cast<std::size_t>(consumed), position.payload.size());
            EXPECT_EQ(mask, 0x7Fu);
            EXPECT_EQ(utc, s.time.toUnixSeconds());
            EXPECT_FLOAT_EQ(longitude, static_cast<float>(s.longitude));
            EXPECT_FLOAT_EQ(latitude, static_cast<float>(s.latitude));
            // The logged accuracy is five times the HDOP: 1.2 appears as 6.
            EXPECT_FLOAT_EQ(accuracy * 0.2f, static_cast<float>(s.hdop));
            EXPECT_NEAR(altitude, s.ellipsoidHeight(), 1e-3);
            EXPECT_NEAR(speed * 3.6, s.speed, 1e-4);
            EXPECT_EQ(inView, s.satellites.size());
            EXPECT_EQ(used, static_cast<unsigned>(s.satellitesUsed()));

            ASSERT_LT(at, lines.size());
            unsigned seen = 0, solution = 0;
            EXPECT_EQ(std::sscanf(lines[at].payload.c_str(),
                                  "onGpsStatusUpdate: satellites : %u, used satellites : %u", &seen,
                                  &solution),
                      2);
            // The index moves on only here, since the scan above still reads the same status line.
            EXPECT_EQ(lines[at++].millisecond, 40);
            EXPECT_EQ(seen, s.satellites.size());
            EXPECT_EQ(solution, static_cast<unsigned>(s.satellitesUsed()));
            for (std::size_t i = 0; i < s.satellites.size(); ++i) {
                ASSERT_LT(at, lines.size());
                unsigned index = 0, prn = 0, flags = 0;
                float elevation = 0, azimuth = 0, snr = 0;
                EXPECT_EQ(
                    std::sscanf(lines[at++].payload.c_str(),
                                "onGpsSatelliteUpdate: sat: %u, prn: %u, elev: %g, azimuth: %g, snr: %g, "
                                "flags: %u",
                                &index, &prn, &elevation, &azimuth, &snr, &flags),
                    6);
                EXPECT_EQ(index, i);
                EXPECT_EQ(prn, s.satellites[i].prn);
                EXPECT_EQ(elevation, s.satellites[i].elevation);
                EXPECT_EQ(azimuth, s.satellites[i].azimuth);
                EXPECT_EQ(snr, s.satellites[i].snr);
                // Bit 4 of the flags marks a satellite used in the solution; the other bits are
                // ignored.
                EXPECT_EQ((flags & 4) != 0, s.satellites[i].used);
            }
        }
        // The log must end with the last satellite line of the last sample.
        EXPECT_EQ(at, lines.size());
    }
}

}  // namespace
}  // namespace gps::testing

/*
 * Drives SirfReceiver with hand-built byte sequences and checks what comes out at both ends: the
 * port settings and log lines on one side, the fixes and satellite reports on the other. feed()
 * hands over the bytes and returns processData()'s result: 1 for an accepted frame, 0 for none
 * yet, 2 once the protocol counts as absent. Decoded data is examined only after deliver(), so a
 * test may feed several messages first and then compare the recorded fixes by index. Time moves
 * through advance(), which lets the silence limit be tested to the millisecond.
 */
#include "gps/receiver/SirfReceiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "gps/GeoidSeparation.h"
#include "gps/testing/ReceiverHarness.h"
#include "gps/testing/SirfFrames.h"

namespace gps {
namespace {

using app::GpsFix;
using app::SatelliteInfo;
using testing::Ecef;
using testing::ReceiverHarness;
using testing::SirfNavigation;
using SirfBytes = std::vector<std::uint8_t>;

// A SiRF receiver opened on the harness's port.
struct SirfRig {
    // Opening here means a test starts with one open() already on the port's record, which is why
    // the open test can expect exactly one format and one purge before it calls open() itself.
    SirfRig() : rig(&SirfReceiver::create) { EXPECT_TRUE(rig.receiver->open()); }
    SirfReceiver& receiver() { return rig.as<SirfReceiver>(); }

    ReceiverHarness rig;
};

// A complete 3D message that tests alter one field at a time. The raw hdop counts fifths, so 5 is
// read back as 1.0, and timeOfWeek counts hundredths of a second.
SirfNavigation sirfNavigationAt(const Ecef& position) {
    SirfNavigation message;
    testing::setSirfPosition(message, position);
    message.mode = 4;
    message.hdop = 5;
    message.satellitesUsed = 9;
    const testing::SirfGpsTime time =
        testing::sirfGpsTime(os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 250, true));
    message.week = time.week;
    message.timeOfWeek = time.timeOfWeek;
    return message;
}

// Joined parts go in with a single feed(), so the one result tells whether a frame was accepted
// anywhere among them.
SirfBytes sirfJoin(std::initializer_list<SirfBytes> parts) {
    SirfBytes all;
    for (const SirfBytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A frame of the given payload whose checksum or end is spoilt.
SirfBytes sirfSpoilt(const SirfBytes& payload, bool checksum, bool end) {
    SirfBytes frame = testing::sirfFrame(payload);
    // A frame ends with two checksum bytes and then 0xB0 0xB3, so size - 3 is the low checksum
    // byte. Flipping a bit guarantees a mismatch whatever the payload is.
    if (checksum) frame[frame.size() - 3] ^= 1;
    // Only the last byte differs (0xB2 for 0xB3), so the checksum still matches and the frame
    // fails at its very end.
    if (end) frame[frame.size() - 1] = 0xB2;
    return frame;
}

// The three opens run from success to refusal: a failed purge is only logged, while a refused data
// format makes open() return false and sets openFailed().
TEST(SirfReceiver, OpenConfiguresThePortAndLogsAFailedPurge) {
    SirfRig s;
    ReceiverHarness& h = s.rig;
    // 4800 bits per second, 8 data bits, no parity, one stop bit.
    EXPECT_EQ(h.port.formats, (std::vector<testing::RecordingSerialPort::DataFormat>{{4800, 8, 0, 0}}));
    EXPECT_EQ(h.port.purges, 1u);
    EXPECT_TRUE(h.port.queueSizes.empty());

    // The log must hold exactly one line after this open, which also shows that the rig's own open
    // logged nothing.
    h.port.acceptPurge = false;
    EXPECT_TRUE(h.receiver->open());
    EXPECT_EQ(h.rawLog.lines, (std::vector<std::u16string>{u"Sirf: ClearQueues on COM3: failed"}));

    h.port.acceptFormat = false;
    EXPECT_FALSE(h.receiver->open());
    EXPECT_TRUE(h.receiver->openFailed());
}

// Each lead tries another way back to the search. In A0 A0 A2 the second A0 must itself count as a
// possible start, and in the noise an A0 followed by 0x17 must be dropped. The length 0x07F8 is
// 2040, exactly kMaxPayload, so it is the smallest length refused.
TEST(SirfReceiver, FramesAreFoundAfterAnyLeadingBytes) {
    const SirfBytes frame = testing::sirfFrame(SirfBytes{0x29, 1, 2, 3});  // an id nobody decodes
    struct LeadCase {
        const char* name;
        SirfBytes lead;
    };
    const LeadCase cases[] = {
        {"none", {}},
        {"A0 A0 A2", {0xA0}},
        {"noise", {0x00, 0xB0, 0xB3, 0xA2, 0xA0, 0x17}},
        // A length of 2040 discards only the four bytes read; the search
        // goes on right after them.
        {"too long", {0xA0, 0xA2, 0x07, 0xF8}},
    };
    for (const LeadCase& c : cases) {
        // A new rig for each case keeps a half-read frame of one case from helping or spoiling the
        // next.
        SirfRig s;
        EXPECT_EQ(s.rig.feed(sirfJoin({c.lead, frame})), 1) << c.name;
        EXPECT_EQ(s.receiver().frameState(), SirfReceiver::kStart) << c.name;
        EXPECT_EQ(s.receiver().frameCount(), 0u) << c.name;
    }
    // A frame of length 0 with checksum 0 is a frame.
    SirfRig s;
    // After a zero length the framer must go straight on to the checksum, since no payload byte
    // will come to move it there. The frame counts as a message although it has no id byte to
    // decode.
    EXPECT_EQ(s.rig.feed(SirfBytes{0xA0, 0xA2, 0x00, 0x00, 0x00, 0x00, 0xB0, 0xB3}), 1);
    s.rig.deliver();
    EXPECT_TRUE(s.rig.everything.fixes.empty());
}

// The framer takes in a frame's bytes by its length and does not return to them after a failure.
// The last two cases wrap a whole valid frame as payload; a framer that searched again inside the
// discarded bytes would find it and return 1.
TEST(SirfReceiver, SpoiltFramesAreDiscardedWithoutRescanningTheirBytes) {
    const SirfBytes good =
        testing::sirfNavigationFrame(sirfNavigationAt(testing::geodeticToEcef(10, 20, 30)));
    struct SpoiltCase {
        const char* name;
        SirfBytes bytes;
        std::int32_t result;
        // Frames whose checksum failed: the source's data counter.
        std::uint32_t damaged;
    };
    const SpoiltCase cases[] = {
        {"bad checksum", sirfSpoilt(SirfBytes{0x29, 1, 2, 3}, true, false), 0, 1},
        {"bad end", sirfSpoilt(SirfBytes{0x29, 1, 2, 3}, false, true), 0, 0},
        {"then a good one", sirfJoin({sirfSpoilt(SirfBytes{0x29, 1, 2, 3}, true, false), good}), 1, 1},
        // A good frame carried as the payload of a spoilt one stays unseen.
        {"hidden in a bad checksum", sirfSpoilt(good, true, false), 0, 1},
        {"hidden before a bad end", sirfSpoilt(good, false, true), 0, 0},
    };
    for (const SpoiltCase& c : cases) {
        SirfRig s;
        EXPECT_EQ(s.rig.feed(c.bytes), c.result) << c.name;
        s.rig.deliver();
        // The result doubles as the expected number of fixes, because the only frame accepted in
        // these cases is the navigation frame.
        EXPECT_EQ(s.rig.complete.fixes.size(), static_cast<std::size_t>(c.result)) << c.name;
        // The counter follows checksum failures alone: a frame with a right sum and a wrong end
        // byte is discarded but leaves it at 0.
        EXPECT_EQ(s.rig.source.dataCounter(), c.damaged) << c.name;
    }
    // The receiver search counts nothing.
    SirfRig detecting;
    // The same bytes raised the counter to 1 in the first case above; with detect-only set it must
    // stay at 0.
    detecting.rig.receiver->setDetectOnly(true);
    detecting.rig.feed(cases[0].bytes);
    EXPECT_EQ(detecting.rig.source.dataCounter(), 0u);
}

// The framer's state has to survive between processData() calls at each position, including inside
// the two-byte start, length, checksum and end. The cuts run from 1 to size - 1, so neither piece
// is empty, and each cut sends one whole frame and so yields one fix.
TEST(SirfReceiver, FrameSplitAtAnyByteIsAcceptedWithItsLastByte) {
    SirfRig s;
    ReceiverHarness& h = s.rig;
    const SirfBytes frame =
        testing::sirfNavigationFrame(sirfNavigationAt(testing::geodeticToEcef(48, 11, 500)));
    for (std::size_t cut = 1; cut < frame.size(); ++cut) {
        EXPECT_EQ(h.feed(SirfBytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut))), 0)
            << cut;
        EXPECT_EQ(h.feed(SirfBytes(frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end())), 1) << cut;
    }
    h.deliver();
    EXPECT_EQ(h.complete.fixes.size(), frame.size() - 1);
}

// The good frame arrives at 4000 ms and the spoilt one at 8000 ms, which must not restart the
// count. At 9000 ms exactly 5000 ms have passed and the result is still 0; at 9001 ms the limit is
// exceeded and it becomes 2.
TEST(SirfReceiver, OnlyAcceptedFramesHoldOffTheSilence) {
    SirfRig s;
    ReceiverHarness& h = s.rig;
    const SirfBytes good = testing::sirfFrame(SirfBytes{0x29});
    h.advance(4000);
    EXPECT_EQ(h.feed(good), 1);
    h.advance(4000);
    EXPECT_EQ(h.feed(sirfSpoilt(SirfBytes{0x29}, false, true)), 0);
    h.advance(1000);
    EXPECT_EQ(h.feedNothing(), 0);  // 5000 ms since the good frame
    h.advance(1);
    // SirfBytes keep coming, even a frame's beginning, but no frame: lost, and
    // the framer starts afresh.
    EXPECT_EQ(h.feed(SirfBytes(good.begin(), good.begin() + 3)), 2);
    EXPECT_EQ(s.receiver().frameState(), SirfReceiver::kStart);
    EXPECT_EQ(s.receiver().frameCount(), 0u);
    // Absence is reported again on each call until a frame is accepted; the next good frame
    // restarts the count, and silence is then 0 again.
    EXPECT_EQ(h.feedNothing(), 2);
    EXPECT_EQ(h.feed(good), 1);
    EXPECT_EQ(h.feedNothing(), 0);
}

// The point lies on the x axis at the ellipsoid's equatorial radius, so latitude, longitude and
// ellipsoid height are all 0. There the z axis points due north, so a velocity along it must come
// out as pure ground speed with heading 0 and no climb.
TEST(SirfReceiver, EarthFixedPointOnTheEquatorAndAVelocityUpTheAxis) {
    SirfRig s;
    ReceiverHarness& h = s.rig;
    SirfNavigation message = sirfNavigationAt({6378137, 0, 0});
    // Velocities count eighths of a metre per second: 8 is 1 m/s, which the fix holds as 3.6 km/h.
    message.vz = 8;
    ASSERT_EQ(h.feed(testing::sirfNavigationFrame(message)), 1);
    h.deliver();
    ASSERT_EQ(h.complete.fixes.size(), 1u);
    const GpsFix& fix = h.complete.fixes[0];
    EXPECT_EQ(fix.flags, GpsFix::FIX_MODE | GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_ALTITUDE |
                             GpsFix::FIX_GEOID_SEPARATION | GpsFix::FIX_SPEED | GpsFix::FIX_VERTICAL_SPEED |
                             GpsFix::FIX_HEADING | GpsFix::FIX_HDOP | GpsFix::FIX_SATELLITES_USED);
    EXPECT_EQ(fix.latitude, 0);
    EXPECT_EQ(fix.longitude, 0);
    EXPECT_EQ(fix.geoidSeparation, geoidSeparation(0, 0));
    EXPECT_EQ(fix.geoidSeparation, 18);
    // The ellipsoid height is 0; the altitude is below it by the geoid.
    EXPECT_NEAR(fix.altitude + fix.geoidSeparation, 0, 1e-6);
    EXPECT_FLOAT_EQ(fix.speed, 3.6f);
    EXPECT_NEAR(fix.verticalSpeed, 0, 1e-9);
    EXPECT_EQ(fix.heading, 0);
    EXPECT_EQ(fix.fixMode, GpsFix::kMode3D);
    EXPECT_FLOAT_EQ(fix.hdop, 1.0f);
    EXPECT_EQ(fix.satellitesUsed, 9);
    EXPECT_EQ(fix.time.year, 2024);
    EXPECT_EQ(fix.time.month, 5);
    EXPECT_EQ(fix.time.day, 7);
    EXPECT_EQ(fix.time.hour, 10);
    EXPECT_EQ(fix.time.minute, 20);
    EXPECT_EQ(fix.time.second, 30);
    EXPECT_EQ(fix.time.millisecond, 250);
    EXPECT_TRUE(fix.time.utc);
}

// The mode is the byte's low three bits: 0x08 & 7 is 0 and gives the empty fix, 0x84 & 7 is 4 and
// gives 3D. Values 1 to 7 all carry a position.
TEST(SirfReceiver, PositionModesGiveFixModes) {
    struct ModeCase {
        std::uint8_t modeByte;
        std::int32_t fixMode;  // -1: the empty fix
    };
    const ModeCase cases[] = {
        {0, -1},
        {0x08, -1},  // only the low three bits count
        {1, GpsFix::kMode2D},
        {2, GpsFix::kMode2D},
        {3, GpsFix::kMode3D},
        {4, GpsFix::kMode3D},
        {0x84, GpsFix::kMode3D},
        {5, GpsFix::kMode2D},
        {6, GpsFix::kMode3D},
        {7, GpsFix::kModeEstimated},
    };
    SirfRig s;
    ReceiverHarness& h = s.rig;
    for (const ModeCase& c : cases) {
        SirfNavigation message = sirfNavigationAt(testing::geodeticToEcef(45, 7, 200));
        message.mode = c.modeByte;
        ASSERT_EQ(h.feed(testing::sirfNavigationFrame(message)), 1);
    }
    h.deliver();
    // Mode 0 still produces a fix, one with no flags, so fix i belongs to case i.
    ASSERT_EQ(h.complete.fixes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const GpsFix& fix = h.complete.fixes[i];
        if (cases[i].fixMode < 0) {
            EXPECT_EQ(fix.flags, 0u) << i;
        } else {
            EXPECT_EQ(fix.fixMode, cases[i].fixMode) << i;
            EXPECT_TRUE(fix.has(GpsFix::FIX_POSITION)) << i;
        }
    }
}

// Sends points from both hemispheres, near the pole and near the date line, and converts each fix
// back to earth-fixed metres. The error is split into a vertical and a horizontal part because the
// height is held far more tightly than the position.
TEST(SirfReceiver, PositionsAndVelocitiesComeBack) {
    struct PointCase {
        double latitude;
        double longitude;
        double height;
        double east;
        double north;
        double up;
    };
    const PointCase cases[] = {
        {48.1173, 11.5167, 545.4, 10, 10, 1}, {-33.86, 151.21, 58, -5, 0, 0}, {0.5, -179.9, 10, 0, -20, -2},
        {70.0, 25.0, 1200, 3, -4, 0.5},       {-89.5, 0.0, 2800, 1, 1, 0},    {12.0, -75.0, -30, 0, 0, 3},
    };
    // The receiver turns radians into degrees with its own factor, and the
    // fix holds floats: the test undoes the factor and allows for half a
    // float's step of degrees (up to 0.85 m at longitudes past 128), while
    // the height is held to a few centimetres.
    constexpr double kReceiverDegrees = 57.29577791868204;
    SirfRig s;
    ReceiverHarness& h = s.rig;
    for (const PointCase& c : cases) {
        const Ecef sent = testing::geodeticToEcef(c.latitude, c.longitude, c.height);
        SirfNavigation message = sirfNavigationAt(sent);
        testing::setSirfVelocity(message, testing::localToEcefVelocity(c.latitude, c.longitude, c.east,
                                                                       c.north, c.up));
        ASSERT_EQ(h.feed(testing::sirfNavigationFrame(message)), 1);
    }
    h.deliver();
    ASSERT_EQ(h.complete.fixes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const PointCase& c = cases[i];
        const GpsFix& fix = h.complete.fixes[i];
        // Multiplying by this replaces the receiver's degree factor with the exact 180 / pi.
        const double toDegrees = 180 / std::numbers::pi / kReceiverDegrees;
        const double latitude = fix.latitude * toDegrees;
        const double longitude = fix.longitude * toDegrees;
        // The fix holds the altitude above the geoid; adding the separation gives back the
        // ellipsoid height that geodeticToEcef() takes.
        const double height = static_cast<double>(fix.altitude) + fix.geoidSeparation;
        EXPECT_EQ(fix.geoidSeparation, geoidSeparation(fix.latitude, fix.longitude)) << i;
        // The integer metres the message carries.
        const Ecef sent = testing::geodeticToEcef(c.latitude, c.longitude, c.height);
        const Ecef integral{std::round(sent.x), std::round(sent.y), std::round(sent.z)};
        const Ecef back = testing::geodeticToEcef(latitude, longitude, height);
        // A velocity of 1 straight up is the unit vector of the vertical at this point, so the dot
        // product with it below is the height error in metres.
        const Ecef up = testing::localToEcefVelocity(latitude, longitude, 0, 0, 1);
        const double dx = back.x - integral.x;
        const double dy = back.y - integral.y;
        const double dz = back.z - integral.z;
        const double along = dx * up.x + dy * up.y + dz * up.z;
        EXPECT_NEAR(along, 0, 0.03) << i;
        // Taking the square of the vertical part from the squared distance leaves the horizontal
        // error.
        EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz - along * along), 1.0) << i;

        const double horizontal = std::hypot(c.east, c.north);
        // The speed includes the climb, not just the motion over ground. The tolerances leave room
        // for the message's steps of 1/8 m/s: half a step on each of three axes is about 0.11 m/s,
        // or 0.39 km/h.
        EXPECT_NEAR(fix.speed, std::hypot(horizontal, c.up) * 3.6, 0.5) << i;
        EXPECT_NEAR(fix.verticalSpeed, c.up, 0.15) << i;
        // The last point only climbs, so its heading has no meaning and just the range is checked.
        // Headings run clockwise from north: 5 m/s to the west gives atan2(-5, 0) = -90, which
        // becomes 270.
        if (horizontal > 1) {
            double expected = std::atan2(c.east, c.north) * 180 / std::numbers::pi;
            if (expected < 0) expected += 360;
            EXPECT_NEAR(fix.heading, expected, 1.5) << i;
        }
        EXPECT_GE(fix.heading, 0) << i;
        EXPECT_LT(fix.heading, 360) << i;
    }
}

// Week 0 with a time of week of 99 is 0.99 s after midnight on 22 August 1999, hence 990 ms and
// whole seconds equal to the start of that day; no leap seconds are taken off.
TEST(SirfReceiver, WeekAndTimeOfWeekCountFromAugust1999) {
    SirfRig s;
    ReceiverHarness& h = s.rig;
    SirfNavigation message = sirfNavigationAt(testing::geodeticToEcef(1, 2, 3));
    message.week = 0;
    message.timeOfWeek = 99;
    ASSERT_EQ(h.feed(testing::sirfNavigationFrame(message)), 1);
    // A week that would date the fix past 2106 gives no time.
    message.week = 0xFFFF;
    ASSERT_EQ(h.feed(testing::sirfNavigationFrame(message)), 1);
    h.deliver();
    ASSERT_EQ(h.complete.fixes.size(), 2u);
    // The hub moves a date this old by 1024 weeks (it is a week count that
    // wrapped); back by the same amount it is 22 August 1999.
    const os::DateTime delivered = h.complete.fixes[0].time;
    // 619315200 is 1024 weeks of 604800 seconds.
    const std::uint32_t seconds = delivered.toUnixTime() - 619315200u;
    EXPECT_EQ(seconds, 935280000u);
    EXPECT_EQ(delivered.millisecond, 990);
    // Only the time is dropped for a week out of range; the rest of the fix is still delivered.
    EXPECT_FALSE(h.complete.fixes[1].has(GpsFix::FIX_TIME));
    EXPECT_TRUE(h.complete.fixes[1].has(GpsFix::FIX_POSITION));
}

// Channel 4 has number 0, so the nine channels from there on are ignored even though channels 5 to
// 12 carry valid numbers.
TEST(SirfReceiver, TrackerDataStopsAtTheFirstEmptyChannel) {
    testing::SirfTracker tracker;
    for (std::uint8_t i = 1; i <= 12; ++i) {
        testing::SirfChannel channel;
        channel.satellite = i == 4 ? 0 : static_cast<std::uint8_t>(i * 6);
        channel.azimuth = static_cast<std::uint8_t>(i * 15 + 1);
        channel.elevation = static_cast<std::uint8_t>(i * 13);
        // The first three channels show that a satellite is used only with both bits set: 0x81 is
        // used, while 0x80 or 0x01 alone is merely in view.
        channel.state2 = i == 1 ? 0x81 : (i == 2 ? 0x80 : 0x01);
        for (std::size_t k = 0; k < 10; ++k)
            channel.carrierToNoise[k] = static_cast<std::uint8_t>(30 + k + i);
        tracker.channels.push_back(channel);
    }
    SirfRig s;
    ReceiverHarness& h = s.rig;
    ASSERT_EQ(h.feed(testing::sirfTrackerFrame(tracker)), 1);
    h.deliver();
    ASSERT_EQ(h.complete.satelliteReports.size(), 1u);
    const std::vector<SatelliteInfo>& report = h.complete.satelliteReports[0];
    ASSERT_EQ(report.size(), 3u);
    // Channel 1: number 6, azimuth 16 x 1.5 = 24, elevation 13 / 2 = 6, the
    // readings 31..40 average 35 (integer), used.
    EXPECT_EQ(report[0].prn, 6);
    EXPECT_EQ(report[0].azimuth, 24);
    EXPECT_EQ(report[0].elevation, 6);
    EXPECT_EQ(report[0].snr, 35);
    EXPECT_EQ(report[0].usage, SatelliteInfo::kUsageUsed);
    EXPECT_EQ(report[1].prn, 12);
    // Azimuths count steps of 1.5 degrees and are cut to whole degrees: 31 gives 46.5, reported as
    // 46.
    EXPECT_EQ(report[1].azimuth, 31 * 3 / 2);
    EXPECT_EQ(report[1].usage, SatelliteInfo::kUsageInView);
    EXPECT_EQ(report[2].prn, 18);
    EXPECT_EQ(report[2].usage, SatelliteInfo::kUsageInView);
    EXPECT_EQ(report[2].isGlonass, 0);

    // A claimed count beyond the channels sent reads only the whole ones;
    // a GLONASS number is flagged.
    testing::SirfTracker short_;
    testing::SirfChannel glonass;
    glonass.satellite = 70;
    short_.channels.push_back(glonass);
    short_.channelCount = 12;
    ASSERT_EQ(h.feed(testing::sirfTrackerFrame(short_)), 1);
    h.deliver();
    ASSERT_EQ(h.complete.satelliteReports.size(), 2u);
    const std::vector<SatelliteInfo>& second = h.complete.satelliteReports[1];
    // The three satellites of the first message are still in the report, and the new one follows
    // them at index 3.
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[3].prn, 70);
    EXPECT_EQ(second[3].isGlonass, 1);
}

// Framing and decoding are separate: each of these frames is well formed and returns 1, though
// none of them yields a fix or a satellite.
TEST(SirfReceiver, ShortMessagesAndDetectOnlyReportNothing) {
    SirfRig s;
    ReceiverHarness& h = s.rig;
    // Message 2 cut before its satellite count, message 4 before its first
    // channel's end.
    EXPECT_EQ(h.feed(testing::sirfFrame(SirfBytes(28, 0x02))), 1);
    // The count byte claims one channel, but only three of its bytes follow (5, 10, 10), so
    // satellite 5 must not show up.
    EXPECT_EQ(h.feed(testing::sirfFrame(SirfBytes{0x04, 0, 0, 0, 0, 0, 0, 1, 5, 10, 10})), 1);
    h.receiver->setDetectOnly(true);
    EXPECT_EQ(h.feed(testing::sirfNavigationFrame(sirfNavigationAt(testing::geodeticToEcef(1, 2, 3)))), 1);
    testing::SirfTracker tracker;
    tracker.channels.resize(1);
    tracker.channels[0].satellite = 7;
    EXPECT_EQ(h.feed(testing::sirfTrackerFrame(tracker)), 1);
    h.deliver();
    EXPECT_TRUE(h.everything.fixes.empty());
    // The short tracker message still ends its cycle with a report, of
    // nothing.
    ASSERT_EQ(h.everything.satelliteReports.size(), 1u);
    EXPECT_TRUE(h.everything.satelliteReports[0].empty());
}

}  // namespace
}  // namespace gps

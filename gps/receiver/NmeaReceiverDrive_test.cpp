// The simulated drive, sent as a receiver sends it, comes out of the NMEA
// receiver as the drive's own fixes and satellites.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "gps/receiver/NmeaReceiver.h"
#include "gps/testing/ReceiverHarness.h"
#include "gps/testing/TrajectorySimulator.h"

namespace gps {
namespace {

using app::GpsFix;
using testing::DriveSample;

TEST(NmeaReceiverDrive, EverySecondBecomesTheDrivesFix) {
    const std::vector<DriveSample> drive = testing::simulateDrive();
    testing::ReceiverHarness h(&NmeaReceiver::create);
    ASSERT_TRUE(h.receiver->open());
    // A second of sentences per read, split in two after the first second
    // so that reads end inside sentences as a port's do.  (The first second
    // goes whole: right after the open the receiver publishes what it holds
    // at the next read, which would cut that epoch in two.)
    for (std::size_t i = 0; i < drive.size(); ++i) {
        const std::string epoch = testing::nmeaEpoch(drive[i]);
        const std::size_t cut = i == 0 ? epoch.size() : epoch.size() / 3;
        h.advance(1000);
        h.feed(epoch.substr(0, cut));
        if (cut < epoch.size()) h.feed(epoch.substr(cut));
        h.deliver();
    }
    h.advance(NmeaReceiver::kStaleEpoch + 1);
    h.feed(std::string("\r\n"));
    h.deliver();

    std::vector<GpsFix> fixes;
    for (const GpsFix& fix : h.complete.fixes) {
        if (fix.flags != 0) fixes.push_back(fix);
    }
    ASSERT_EQ(fixes.size(), drive.size());
    constexpr std::uint32_t kExpected = GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_ALTITUDE |
                                        GpsFix::FIX_GEOID_SEPARATION | GpsFix::FIX_SPEED |
                                        GpsFix::FIX_HEADING | GpsFix::FIX_SATELLITES_USED | GpsFix::FIX_MODE |
                                        GpsFix::FIX_HDOP;
    for (std::size_t i = 0; i < drive.size(); ++i) {
        const DriveSample& s = drive[i];
        const GpsFix& fix = fixes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(fix.flags & kExpected, kExpected);
        EXPECT_EQ(os::TimeStamp::diffMs(fix.time, s.time), 0) << fix.time.day << " " << fix.time.hour;
        // Within the float's resolution and the sentence's 2 cm.
        EXPECT_NEAR(fix.latitude, s.latitude, 4e-6);
        EXPECT_NEAR(fix.longitude, s.longitude, 4e-6);
        EXPECT_NEAR(fix.altitude, s.altitude, 0.06);
        EXPECT_NEAR(fix.geoidSeparation, s.geoidSeparation, 0.06);
        EXPECT_NEAR(fix.speed, s.speed, 0.01);
        if (s.speed > 0) {
            EXPECT_NEAR(fix.heading, s.heading, 0.01);
        }
        EXPECT_EQ(fix.satellitesUsed, s.satellitesUsed());
        EXPECT_NEAR(fix.hdop, s.hdop, 1e-5);
        EXPECT_EQ(fix.fixMode, GpsFix::kMode3D);
    }

    // The last report of the sky: every satellite in view, the used ones
    // marked.
    ASSERT_FALSE(h.complete.satelliteReports.empty());
    std::map<std::int32_t, app::SatelliteInfo> reported;
    for (const app::SatelliteInfo& satellite : h.complete.satelliteReports.back())
        reported[satellite.prn] = satellite;
    const DriveSample& last = drive.back();
    ASSERT_EQ(reported.size(), last.satellites.size());
    for (const testing::SimulatedSatellite& satellite : last.satellites) {
        SCOPED_TRACE(static_cast<int>(satellite.prn));
        ASSERT_EQ(reported.count(satellite.prn), 1u);
        const app::SatelliteInfo& info = reported[satellite.prn];
        EXPECT_EQ(info.elevation, satellite.elevation);
        EXPECT_EQ(info.azimuth, satellite.azimuth);
        EXPECT_EQ(info.snr, satellite.snr);
        EXPECT_EQ(info.usage, satellite.used ? 2 : 1);
    }
}

}  // namespace
}  // namespace gps

// GPSBabel, an independent writer of NMEA, turns a GPX track into sentences
// that our receiver must turn back into the track's points.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "gps/receiver/NmeaReceiver.h"
#include "gps/testing/NmeaSentences.h"
#include "gps/testing/ReceiverHarness.h"
#include "gps/testing/TrajectorySimulator.h"

namespace gps {
namespace {

using app::GpsFix;
using testing::DriveSample;

// The drive as a GPX 1.1 track.  With fix, satellites and HDOP given,
// GPSBabel writes valid sentences (RMC "A", GGA quality 1), not void ones.
std::string gpsbabelTrackGpx(const std::vector<DriveSample>& drive) {
    using testing::nmeaInteger;
    using testing::nmeaNumber;
    std::string gpx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"orvalis tests\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<trk><name>drive</name><trkseg>\n";
    for (const DriveSample& s : drive) {
        const os::DateTime& t = s.time;
        gpx += "<trkpt lat=\"" + nmeaNumber(s.latitude, 7) + "\" lon=\"" + nmeaNumber(s.longitude, 7) +
               "\"><ele>" + nmeaNumber(s.altitude, 2) + "</ele><time>" + std::to_string(t.year) + "-" +
               nmeaInteger(t.month, 2) + "-" + nmeaInteger(t.day, 2) + "T" + nmeaInteger(t.hour, 2) + ":" +
               nmeaInteger(t.minute, 2) + ":" + nmeaInteger(t.second, 2) + "Z</time><fix>3d</fix><sat>" +
               std::to_string(s.satellitesUsed()) + "</sat><hdop>" + nmeaNumber(s.hdop, 1) +
               "</hdop></trkpt>\n";
    }
    gpx += "</trkseg></trk>\n</gpx>\n";
    return gpx;
}

std::string gpsbabelFileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(NmeaReceiverGpsbabel, TrackPointsComeBackWithTheirPositionsAndTimes) {
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    struct Start {
        double latitude, longitude;
    };
    // North and east, south and west; the drive crosses midnight.
    for (const Start start : {Start{47.4979, 19.0402}, Start{-33.4489, -70.6693}}) {
        SCOPED_TRACE(start.latitude);
        testing::DriveOptions options;
        options.latitude = start.latitude;
        options.longitude = start.longitude;
        const std::vector<DriveSample> drive = testing::simulateDrive(options);

        const os::testing::TempFolder folder("gpsbabel");
        const std::string gpx = folder.hostOf("drive.gpx");
        const std::string nmea = folder.hostOf("drive.nmea");
        {
            std::ofstream file(gpx, std::ios::binary);
            file << gpsbabelTrackGpx(drive);
            ASSERT_TRUE(file.good());
        }
        const std::string command = "gpsbabel -i gpx -f '" + gpx + "' -o nmea -F '" + nmea + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string text = gpsbabelFileText(nmea);
        ASSERT_FALSE(text.empty());

        // Each point's sentences begin with its RMC; they arrive a second
        // apart, and after the last one the receiver publishes the epoch it
        // holds once it has gone stale.
        testing::ReceiverHarness h(&NmeaReceiver::create);
        ASSERT_TRUE(h.receiver->open());
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t next = text.find("$GPRMC", at + 1);
            if (next == std::string::npos) next = text.size();
            h.advance(1000);
            h.feed(text.substr(at, next - at));
            h.deliver();
            at = next;
        }
        h.advance(NmeaReceiver::kStaleEpoch + 1);
        h.feed(std::string("\r\n"));
        h.deliver();

        std::vector<GpsFix> fixes;
        for (const GpsFix& fix : h.complete.fixes) {
            if (fix.has(GpsFix::FIX_POSITION)) fixes.push_back(fix);
        }
        ASSERT_EQ(fixes.size(), drive.size());
        for (std::size_t i = 0; i < drive.size(); ++i) {
            const DriveSample& s = drive[i];
            const GpsFix& fix = fixes[i];
            SCOPED_TRACE(i);
            // GPSBabel writes minutes to three decimals: about a metre.
            EXPECT_NEAR(fix.latitude, s.latitude, 1.2e-5);
            EXPECT_NEAR(fix.longitude, s.longitude, 1.2e-5);
            ASSERT_TRUE(fix.has(GpsFix::FIX_TIME));
            EXPECT_EQ(os::TimeStamp::diffMs(fix.time, s.time), 0)
                << fix.time.year << "-" << fix.time.month << "-" << fix.time.day << " " << fix.time.hour
                << ":" << fix.time.minute << ":" << fix.time.second << "." << fix.time.millisecond;
            EXPECT_EQ(fix.fixMode, GpsFix::kMode3D);
        }
    }
}

}  // namespace
}  // namespace gps

// The demo track plays track files through the GPS area's opener once the
// track formats are installed: a GPX that GPSBabel writes plays with its
// positions and times; a file of no format, or none at all, does not open.
#include "tracks/exchange/TrackFileFormats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/testing/Programs.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"

namespace tracks {
namespace {

class TrackFileFormatsTest : public ::testing::Test {
protected:
    void SetUp() override { gps::installTrackFormats(&TrackFileFormats::instance()); }
    void TearDown() override { gps::installTrackFormats(nullptr); }
    os::testing::TempDeviceRoot root_;
};

TEST_F(TrackFileFormatsTest, TheDemoTrackPlaysAGpxThatGpsbabelWrites) {
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    // Points in GPSBabel's own comma format, which it writes out as GPX 1.0.
    struct Point {
        double latitude, longitude;
        int second;
    };
    const std::vector<Point> points = {{50.1012, 8.6951, 0}, {50.1015, 8.6957, 5}, {50.1021, 8.6962, 11}};
    std::string csv = "lat,lon,utc_d,utc_t\n";
    for (const Point& p : points)
        csv += std::to_string(p.latitude) + "," + std::to_string(p.longitude) +
               ",2026/12/24,10:15:" + (p.second < 10 ? "0" : "") + std::to_string(p.second) + "\n";
    root_.writeFile("in.csv", csv);
    const std::string command = "gpsbabel -t -i unicsv,utc=0 -f '" + root_.hostOf("in.csv") +
                                "' -o gpx,gpxver=1.0 -F '" + root_.hostOf("drive.gpx") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::unique_ptr<gps::TrackReader> reader = gps::openTrackFile(os::String(u"\\drive.gpx"));
    ASSERT_NE(reader, nullptr) << root_.readFile("drive.gpx");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        for (const Point& p : points) {
            app::GpsFix fix;
            ASSERT_TRUE(reader->readFix(fix));
            EXPECT_NEAR(fix.latitude, p.latitude, 1e-5);
            EXPECT_NEAR(fix.longitude, p.longitude, 1e-5);
            ASSERT_TRUE(fix.has(app::GpsFix::FIX_TIME));
            EXPECT_EQ(fix.time.toUnixTime(),
                      os::DateTime::fromFields(2026, 12, 24, 10, 15, p.second, 0, true).toUnixTime());
        }
        app::GpsFix past;
        EXPECT_FALSE(reader->readFix(past));
        EXPECT_EQ(reader->progressPercent(), 100);
        reader->rewind();
    }
    // The list the file choosers offer.
    EXPECT_EQ(gps::trackFormatRegistry().count(), 4u);
}

TEST_F(TrackFileFormatsTest, AFileOfNoFormatOrNoneAtAllDoesNotOpen) {
    root_.writeFile("notes.gpx", "these are notes, not a track, though the name says so\n");
    EXPECT_EQ(gps::openTrackFile(os::String(u"\\notes.gpx")), nullptr);
    EXPECT_EQ(gps::openTrackFile(os::String(u"\\missing.gpx")), nullptr);
}

}  // namespace
}  // namespace tracks

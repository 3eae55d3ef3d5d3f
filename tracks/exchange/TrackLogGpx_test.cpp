/*
 * Checks GPX logs from outside: points go in through the log writer, and xmllint and GPSBabel then
 * judge the finished file. A second test checks the file names that logs choose when given an
 * empty path. In both, the writers live in an inner block, because their destructors finish the
 * files that the checks after it read.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/datetime/TimeZone.h"
#include "base/testing/Programs.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/TimeZoneProvider.h"
#include "tracks/exchange/TrackLogWriter.h"

namespace tracks {
namespace {

// The status stays -1 when the program could not be started or did not exit normally, so a check
// for 0 fails in those cases too.
struct GpxJudgeRun {
    int status = -1;
    std::string output;
};

// Runs an outside program, its standard output and errors gathered, line
// ends as line feeds.
GpxJudgeRun runGpxJudge(const std::string& command) {
    GpxJudgeRun run;
    // The timeout keeps a hanging program from blocking the test run: after 60 seconds it is
    // stopped and the status is nonzero.
    FILE* pipe = ::popen(("timeout 60 " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            if (buffer[i] != '\r') run.output += buffer[i];
        }
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Counts matches that don't overlap, as each search starts behind the last match. The part must
// not be empty, or the search would never move on.
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The tests pass coordinates such as 50.25 or -33.875, which a float holds exactly, so the text
// GPSBabel prints can be compared digit for digit.
app::GpsFix gpxLogFix(float latitude, float longitude, std::int32_t second) {
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
    fix.time = os::DateTime::fromFields(2024, 5, 7, 10, 20, second, 0, true);
    fix.latitude = latitude;
    fix.longitude = longitude;
    return fix;
}

TEST(GpxTrackLogWriterTest, OutsideReadersReadTheLogTrackByTrackAndPointForPoint) {
    ASSERT_TRUE(os::testing::programInstalled("xmllint"));
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    os::testing::TempDeviceRoot root;
    root.makeFolder("out");
    {
        GpxTrackLogWriter log{os::String(u"\\out\\log.gpx")};
        log.newTrack();  // before the file: nothing
        // The first fix carries every optional value the table below has a column for, the second
        // none of them, so both filled and empty columns are checked.
        app::GpsFix first = gpxLogFix(50.25f, 13.5f, 30);
        first.flags |= app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_HDOP | app::GpsFix::FIX_SATELLITES_USED |
                       app::GpsFix::FIX_MODE;
        first.altitude = 212.5f;
        first.hdop = 1.5f;
        first.satellitesUsed = 7;
        first.fixMode = app::GpsFix::kMode3D;
        log.addPoint(first);
        log.addPoint(gpxLogFix(50.5f, 13.75f, 31));
        // Two new tracks in a row open one: the second has no point to follow.
        log.newTrack();
        log.newTrack();
        log.addPoint(gpxLogFix(-33.875f, 151.25f, 40));
        // This fix still has a position and a time but reports an invalid mode. It must be kept as
        // a point and also break the line, while the fix after it continues the new segment.
        app::GpsFix lost = gpxLogFix(-33.75f, 151.125f, 41);
        lost.flags |= app::GpsFix::FIX_MODE;
        lost.fixMode = app::GpsFix::kModeInvalid;
        log.addPoint(lost);
        log.addPoint(gpxLogFix(-33.5f, -179.5f, 42));
    }
    ASSERT_TRUE(root.existsOnHost("out/log.gpx"));
    const std::string path = root.hostOf("out/log.gpx");
    const std::string ours = root.readFile("out/log.gpx");
    // A reverse search limited to position 0 matches only at the very start, so nothing may
    // precede the XML declaration.
    EXPECT_EQ(ours.rfind("<?xml", 0), 0u) << ours;
    // The header's time is that of the first fix, not of the moment the test runs.
    EXPECT_NE(ours.find("<metadata><time>2024-05-07T10:20:30Z</time></metadata>"), std::string::npos) << ours;

    const GpxJudgeRun lint = runGpxJudge("xmllint --noout '" + path + "'");
    EXPECT_EQ(lint.status, 0) << lint.output;

    const GpxJudgeRun points = runGpxJudge("gpsbabel -t -i gpx -f '" + path + "' -o unicsv,utc=0 -F -");
    ASSERT_EQ(points.status, 0) << points.output;
    // An empty column shows that a value whose flag was not set stayed out of the file, rather
    // than being written as zero. Row 4 has "none" for the invalid mode, and row 5 has a negative
    // longitude after a positive one.
    EXPECT_EQ(points.output,
              "No,Latitude,Longitude,Altitude,FIX,HDOP,Satellites,Date,Time\n"
              "1,50.250000,13.500000,212.5,\"3d\",1.50,7,2024/05/07,10:20:30\n"
              "2,50.500000,13.750000,,,,,2024/05/07,10:20:31\n"
              "3,-33.875000,151.250000,,,,,2024/05/07,10:20:40\n"
              "4,-33.750000,151.125000,,\"none\",,,2024/05/07,10:20:41\n"
              "5,-33.500000,-179.500000,,,,,2024/05/07,10:20:42\n");

    // Two tracks; the fix without a position fix starts the second track's
    // second segment.
    const GpxJudgeRun tracks = runGpxJudge("gpsbabel -t -i gpx -f '" + path + "' -o gpx,gpxver=1.0 -F -");
    ASSERT_EQ(tracks.status, 0) << tracks.output;
    // The closing bracket in the search text keeps "<trk>" from also matching "<trkseg>". The five
    // points fall into segments of 2, 1 and 2, which makes three.
    EXPECT_EQ(countOf(tracks.output, "<trk>"), 2u) << tracks.output;
    EXPECT_EQ(countOf(tracks.output, "<trkseg>"), 3u) << tracks.output;
    EXPECT_NE(tracks.output.find("<name>Track 000</name>"), std::string::npos) << tracks.output;
    EXPECT_NE(tracks.output.find("<name>Track 001</name>"), std::string::npos) << tracks.output;
    // A third name would mean that the repeated newTrack call had used up a number or opened an
    // empty track.
    EXPECT_EQ(tracks.output.find("Track 002"), std::string::npos) << tracks.output;
    // The log itself is counted as well, so GPSBabel's own handling of tracks can't hide an extra
    // one.
    EXPECT_EQ(countOf(ours, "<trk>"), 2u) << ours;
}

TEST(GpxTrackLogWriterTest, LogsStartedInOneSecondGetNamesOfTheirOwnWithTheirFormatsExtension) {
    os::testing::TempDeviceRoot root;
    {
        // File names carry a time of day, so the zone is fixed to keep the expected names the same
        // on any machine. The refresh must follow the provider's installation to pick it up. The
        // writers are declared last and so are destroyed first, while this zone still holds.
        os::TimeZoneInformation utc;
        platform::FixedTimeZoneProvider provider(utc, platform::kTimeZoneIdUnknown);
        platform::ScopedTimeZoneProvider scoped(provider);
        os::refreshCurrentTimeZone();
        GpxTrackLogWriter first{os::String()};
        GpxTrackLogWriter second{os::String()};
        MpsTrackLogWriter third{os::String()};
        // All three fixes have the same second. The first log gets the plain name, the second
        // finds it taken and adds "_1", and the third needs no suffix since its extension already
        // differs.
        first.addPoint(gpxLogFix(1.0f, 2.0f, 30));
        second.addPoint(gpxLogFix(1.0f, 2.0f, 30));
        third.addPoint(gpxLogFix(1.0f, 2.0f, 30));
    }
    // Later tests see the system's zone again.
    os::refreshCurrentTimeZone();
    EXPECT_TRUE(root.existsOnHost("OrvalisContent/Data/Tracks/2024-05-07_10-20-30.gpx"));
    EXPECT_TRUE(root.existsOnHost("OrvalisContent/Data/Tracks/2024-05-07_10-20-30_1.gpx"));
    EXPECT_TRUE(root.existsOnHost("OrvalisContent/Data/Tracks/2024-05-07_10-20-30.mps"));
    EXPECT_FALSE(root.existsOnHost("OrvalisContent/Data/Tracks/2024-05-07_10-20-30_1.mps"));
}

}  // namespace
}  // namespace tracks

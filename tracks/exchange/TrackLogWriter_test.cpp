/*
 * Drives the base writer through a small text format and compares whole files, so the order of
 * header, track, point and end lines is checked along with their values. The fixture gives each
 * test its own device root and a fixed time zone, which makes file names and header times
 * predictable. Most logs live in an inner block: the file is complete only after the writer's
 * destructor has run, so the checks follow the closing brace.
 */
#include "tracks/exchange/TrackLogWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/datetime/TimeZone.h"
#include "base/streams/DataWriter.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "platform/TimeZoneProvider.h"

namespace tracks {
namespace {

// A format that writes one line per call, so a test sees the order of the
// calls and what each was given.
class LineLogWriter final : public TrackLogWriter {
public:
    explicit LineLogWriter(const os::String& path) : TrackLogWriter(path) {}
    // Has to happen here, while writeEnd of this class can still be called.
    ~LineLogWriter() override { closeFile(); }

    bool failHeader = false;
    bool failEnd = false;

protected:
    void writeHeader(const os::DateTime& time) override {
        // Throws before anything is printed, leaving a file that was made but holds no point.
        if (failHeader) throw os::IOException(u"header refused");
        writer().print(u"header %ls\n", time.formatIso8601());
    }
    void beginTrack(const os::String& name) override { writer().print(u"track %ls\n", name); }
    void writePoint(const app::GpsFix& fix, std::uint32_t index) override {
        writer().print(u"point %u %.1f\n", index, fix.latitude);
    }
    void writeEnd() override {
        writer().print(u"end\n");
        // The end line is printed before the throw, so a test can tell that output made ahead of
        // the failure is kept.
        if (failEnd) throw os::IOException(u"end refused");
    }
    const char16_t* extension() const override { return u"log"; }
};

// UTC+3 all year, so local file names differ from the UTC times.
os::TimeZoneInformation logTestZone() {
    os::TimeZoneInformation zone;
    // The bias is in minutes and is what must be added to local time to get UTC, so -180 turns
    // 10:20:30 UTC into 13:20:30 local.
    zone.bias = -180;
    return zone;
}

class TrackLogWriterTest : public ::testing::Test {
protected:
    TrackLogWriterTest() : provider_(logTestZone(), platform::kTimeZoneIdUnknown), scoped_(provider_) {
        // Runs in the constructor body, when scoped_ has already put the fixed provider in place;
        // refreshed earlier, the zone would still be the previous one.
        os::refreshCurrentTimeZone();
    }
    // By now the last fixture and its scoped provider are gone, so this reads the zone anew for
    // the suites that follow.
    static void TearDownTestSuite() { os::refreshCurrentTimeZone(); }

    static app::GpsFix timedFix(float latitude, std::int32_t second = 30) {
        app::GpsFix fix;
        fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
        // The last argument marks the fields as UTC: the header shows 10:20:30 again, while file
        // names show 13-20-30.
        fix.time = os::DateTime::fromFields(2024, 5, 7, 10, 20, second, 0, true);
        fix.latitude = latitude;
        fix.longitude = 13.0f;
        return fix;
    }
    // The names of the files in the track-log folder, sorted.
    std::vector<std::string> logFiles() const {
        std::vector<std::string> names;
        const std::filesystem::path folder = root_.hostOf("OrvalisContent/Data/Tracks");
        // The folder is made only when a writer has to choose a name, so a missing folder counts
        // as no files.
        if (!std::filesystem::exists(folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string logText(const std::string& name) const {
        return root_.readFile("OrvalisContent/Data/Tracks/" + name);
    }

    os::testing::TempDeviceRoot root_;
    platform::FixedTimeZoneProvider provider_;
    platform::ScopedTimeZoneProvider scoped_;
};

TEST_F(TrackLogWriterTest, TheFileIsNamedByTheLocalTimeOfItsFirstPointAndNeverReplacesAnother) {
    // All three points carry the same second, so the names collide and the second and third logs
    // must take _1 and _2. Each log is closed before the next one looks for a free name.
    for (int i = 0; i < 3; ++i) {
        LineLogWriter log{os::String()};
        EXPECT_TRUE(log.path().isEmpty());
        log.addPoint(timedFix(50.0f + static_cast<float>(i)));
        // rfind with position 0 matches only at the start, so this is a prefix test that leaves
        // the suffix and extension open.
        EXPECT_EQ(
            os::toUtf8String(log.path()).rfind("\\OrvalisContent\\Data\\Tracks\\2024-05-07_13-20-30", 0), 0u)
            << os::toUtf8String(log.path());
    }
    ASSERT_EQ(logFiles(), (std::vector<std::string>{"2024-05-07_13-20-30.log", "2024-05-07_13-20-30_1.log",
                                                    "2024-05-07_13-20-30_2.log"}));
    // The header carries the same instant in UTC; each file keeps its own point.
    EXPECT_EQ(logText("2024-05-07_13-20-30.log"),
              "header 2024-05-07T10:20:30Z\ntrack Track 000\npoint 0 50.0\nend\n");
    // The third log got 50 + 2, which shows that _2 belongs to the last writer.
    EXPECT_EQ(logText("2024-05-07_13-20-30_2.log"),
              "header 2024-05-07T10:20:30Z\ntrack Track 000\npoint 0 52.0\nend\n");
}

TEST_F(TrackLogWriterTest, AFixWithoutTimeNamesTheFileByTheClock) {
    // The clock is read before and after the log, as the second may change in between. The fields
    // run from year to second with leading zeros, so comparing the names as text compares the
    // times.
    const std::string before = os::toUtf8String(os::DateTime(false).format(u"%Y-%m-%d_%H-%M-%S")) + ".log";
    {
        LineLogWriter log{os::String()};
        app::GpsFix fix = timedFix(1.0f);
        // The time value stays in the fix; only the flag is cleared, so the flag alone must
        // decide.
        fix.flags &= ~app::GpsFix::FIX_TIME;
        log.addPoint(fix);
    }
    const std::string after = os::toUtf8String(os::DateTime(false).format(u"%Y-%m-%d_%H-%M-%S")) + ".log";
    const std::vector<std::string> files = logFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GE(files[0], before);
    EXPECT_LE(files[0], after);
    EXPECT_NE(files[0].rfind("2024-05-07", 0), 0u);
}

TEST_F(TrackLogWriterTest, TracksAreNumberedFromZeroInEveryFileAndWrapAfter999) {
    // The writer creates just its own Tracks folder, so the folder of a given path has to exist
    // beforehand.
    root_.makeFolder("out");
    {
        LineLogWriter log{os::String(u"\\out\\a.log")};
        // Before the first point there is no file to begin a track in.
        log.newTrack();
        log.newTrack();
        EXPECT_FALSE(log.isOpen());
        log.addPoint(timedFix(1.0f));
        log.addPoint(timedFix(2.0f));
        log.newTrack();
        log.addPoint(timedFix(3.0f));
        // Tracks 000 and 001 exist by now, so 998 more calls begin 002 to 999. The next call wraps
        // to 000, which makes 2 + 998 + 1 = 1001 track lines. The empty tracks in between still
        // get their line.
        for (int i = 0; i < 998; ++i) log.newTrack();
        log.addPoint(timedFix(4.0f));
        log.newTrack();
        log.addPoint(timedFix(5.0f));
        log.addPoint(timedFix(6.0f));
    }
    const std::string text = root_.readFile("out/a.log");
    EXPECT_EQ(text.rfind("header 2024-05-07T10:20:30Z\ntrack Track 000\npoint 0 1.0\npoint 1 2.0\n"
                         "track Track 001\npoint 0 3.0\ntrack Track 002\n",
                         0),
              0u);
    // The 1000th track is 999, the 1001st is 000 again; points count from 0
    // in each track.
    const std::string tail = "track Track 999\npoint 0 4.0\ntrack Track 000\npoint 0 5.0\npoint 1 6.0\nend\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    std::size_t tracks = 0;
    // The search is for lower case with a trailing blank, so the "Track 000" in the name isn't
    // counted a second time.
    for (std::size_t at = text.find("track "); at != std::string::npos; at = text.find("track ", at + 1))
        ++tracks;
    EXPECT_EQ(tracks, 1001u);

    {
        // A second file starts at 000 again.
        LineLogWriter log{os::String(u"\\out\\b.log")};
        log.addPoint(timedFix(1.0f));
    }
    EXPECT_EQ(root_.readFile("out/b.log"),
              "header 2024-05-07T10:20:30Z\ntrack Track 000\npoint 0 1.0\nend\n");
}

TEST_F(TrackLogWriterTest, AFileWithoutPointsIsNotLeftBehind) {
    root_.makeFolder("out");
    root_.writeFile("out/old.log", "kept");
    {
        // Never opened: the old file of the path stays as it was.
        LineLogWriter log{os::String(u"\\out\\old.log")};
        log.newTrack();
    }
    EXPECT_EQ(root_.readFile("out/old.log"), "kept");
    { LineLogWriter log{os::String()}; }
    // With no point no name was ever chosen, so nothing was created.
    EXPECT_TRUE(logFiles().empty());
    {
        // The file was made, but its header failed: the point never came.
        LineLogWriter log{os::String(u"\\out\\header.log")};
        log.failHeader = true;
        EXPECT_THROW(log.addPoint(timedFix(1.0f)), os::IOException);
        // The file is on disk while the writer lives; its destructor removes it because no point
        // was counted.
        EXPECT_TRUE(root_.existsOnHost("out/header.log"));
    }
    EXPECT_FALSE(root_.existsOnHost("out/header.log"));
}

TEST_F(TrackLogWriterTest, AnExistingFileIsReplacedAndAFailingEndKeepsThePoints) {
    root_.makeFolder("out");
    // The old content is far longer than the new text, so any of it left behind would show in the
    // comparison.
    root_.writeFile("out/old.log", std::string(40000, 'x'));
    {
        LineLogWriter log{os::String(u"\\out\\old.log")};
        log.failEnd = true;
        log.addPoint(timedFix(1.0f));
    }
    EXPECT_EQ(root_.readFile("out/old.log"),
              "header 2024-05-07T10:20:30Z\ntrack Track 000\npoint 0 1.0\nend\n");
}

TEST_F(TrackLogWriterTest, AFileThatCannotBeMadeFailsTheFirstPoint) {
    LineLogWriter log{os::String(u"\\missing\\a.log")};
    EXPECT_THROW(log.addPoint(timedFix(1.0f)), os::IOException);
    // The stream failed to open before writer_ was set, so the log still counts as closed.
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(root_.existsOnHost("missing"));
}

}  // namespace
}  // namespace tracks

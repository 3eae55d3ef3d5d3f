// Saving a trip as a track file: the two entries of the list, the trip's
// stream written point for point as GPX (judged by our reader, GPSBabel and
// xmllint) and as a MapSource document (judged by our reader), and the trips
// whose stream is empty, missing or damaged, or whose file cannot be made.
#include "tracks/trips/TripExport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "app/testing/FreshSettings.h"
#include "base/datetime/DateTime.h"
#include "base/files/FileFormat.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/testing/Programs.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "tracks/exchange/ExchangeFormats.h"
#include "tracks/trips/PositionStream.h"
#include "tracks/trips/TripRecord.h"

namespace tracks {
namespace {

// Status is the program's exit code, or -1 when it could not be started or did not exit normally,
// so a check against 0 covers those cases too.
struct TripJudgeRun {
    int status = -1;
    std::string output;
};

// Runs an outside program, its standard output and errors gathered, line
// ends as line feeds.
TripJudgeRun runTripJudge(const std::string& command) {
    TripJudgeRun run;
    // The command goes through a shell, so callers must quote paths with spaces. A program that
    // hangs is ended by timeout after 60 seconds, which then gives a nonzero status.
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

// Quotes are dropped, not interpreted: a separator between quotes still splits. An empty field is
// kept, so 1,"a", gives the three fields 1, a and an empty one, and column indexes stay in step
// with the header.
std::vector<std::string> splitTripLine(const std::string& line, char separator) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == separator) {
            fields.emplace_back();
        } else if (c != '"') {
            fields.back() += c;
        }
    }
    return fields;
}

// A point of the trip as the test knows it.
struct ExportedPoint {
    double latitude;
    double longitude;
    std::uint32_t time;  // seconds since 1970 UTC
};

app::GpsFix tripFix(const ExportedPoint& point) {
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_ALTITUDE |
                app::GpsFix::FIX_SPEED;
    // Narrowing to float costs some precision: near 180 degrees floats lie about 0.000015 apart,
    // so rounding moves a longitude by at most about 0.000008, still inside the 1e-5 that
    // expectSamePoints allows.
    fix.latitude = static_cast<float>(point.latitude);
    fix.longitude = static_cast<float>(point.longitude);
    fix.time = os::DateTime::fromUnixTime(point.time);
    fix.altitude = 230.5f;
    fix.speed = 42.0f;
    return fix;
}

// A drive through both hemispheres' signs and across a minute.
std::vector<ExportedPoint> drivePoints() {
    const std::uint32_t start = os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true).toUnixTime();
    std::vector<ExportedPoint> points;
    for (std::uint32_t i = 0; i < 12; ++i) {
        // Fixes are 7 seconds apart from 10:20:30, so the fifth falls at 10:20:58 and the sixth at
        // 10:21:05, in the next minute. Each step in degrees is far above the 1e-5 tolerance, so a
        // skipped or repeated point shows up.
        points.push_back({50.087451 + 0.000731 * i, 14.421254 - 0.000913 * i, start + 7 * i});
    }
    // The thirteenth point jumps to a southern latitude and close to the 180 degree meridian,
    // where a lost sign or a wrap of the longitude would show.
    points.push_back({-33.856784, -179.999, start + 200});
    return points;
}

// Gives each test its own device root and fresh settings. The root is a member, so it exists
// before SetUp runs and outlives TearDown.
class TripExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        // The builder of the trip roots is static state, so it is reset both here and in TearDown;
        // one set by a test would otherwise reach the next.
        TripRoots::setBuilder(nullptr);
        root_.makeFolder("out");
    }
    void TearDown() override {
        TripRoots::setBuilder(nullptr);
        app::testing::dropSettings();
    }

    // The trip with its stream in the data folder holding the points; the
    // stream file holds only its version word when points is empty.
    TripRecord tripWithStream(const std::vector<ExportedPoint>& points) {
        TripRecord trip;
        TripPoint start;
        start.time = 1715077230;
        start.x = 123456;
        start.y = -654321;
        trip.points.push_back(start);
        // The name is derived from the start point alone. That point is fixed here, so each call
        // within a test writes the same stream file again, whatever points it is given.
        trip.streamFileName = TripRecord::streamNameFor(start);
        os::FileOutputStream out(TripRoots::dataFolder().join(trip.streamFileName).text(), true);
        PositionStreamWriter writer(out);
        if (points.empty()) {
            // With no points the loop below never calls the writer, so the version word, 1 with
            // its low byte first, is written by hand.
            const std::uint8_t version[4] = {1, 0, 0, 0};
            out.write(version, 4);
        }
        for (const ExportedPoint& point : points) writer.write(tripFix(point));
        // Closed before the trip is returned, so the export under test opens a finished file.
        out.close();
        return trip;
    }

    // Every point of the file's tracks through our own import, detected by
    // content.
    std::vector<app::GpsFix> readBack(const std::string& relative) {
        std::vector<app::GpsFix> fixes;
        std::unique_ptr<os::FormatList> formats = makeTrackImportFormats();
        // The helper takes a host-style path and builds the device form: out/trip.mps becomes
        // \out\trip.mps.
        std::string device = "\\" + relative;
        std::replace(device.begin(), device.end(), '/', '\\');
        auto stream = std::make_unique<os::BufferedInputStream>(
            new os::FileInputStream(os::fromUtf8(device.data(), device.size())), 4096);
        std::unique_ptr<ExchangeReader> reader = createReaderFor(*formats, std::move(stream));
        // A fatal assertion needs a function returning void, so a missing reader is recorded as a
        // failure here and the empty list is returned.
        EXPECT_NE(reader, nullptr) << relative << " is not recognised";
        if (!reader) return fixes;
        app::GpsFix fix;
        while (reader->readPoint(fix)) fixes.push_back(fix);
        return fixes;
    }

    static void expectSamePoints(const std::vector<app::GpsFix>& back,
                                 const std::vector<ExportedPoint>& sent) {
        // Equal sizes must hold before the loop indexes both lists. A failed ASSERT leaves only
        // this helper; the calling test goes on.
        ASSERT_EQ(back.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            EXPECT_NEAR(back[i].latitude, sent[i].latitude, 1e-5);
            EXPECT_NEAR(back[i].longitude, sent[i].longitude, 1e-5);
            // The time means something only when its flag is set, so the flag is checked first.
            ASSERT_TRUE((back[i].flags & app::GpsFix::FIX_TIME) != 0);
            EXPECT_EQ(back[i].time.toUnixTime(), sent[i].time);
        }
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(TripExportTest, TheListOffersGpxThenMapSourceAndEachEntryMakesItsWriter) {
    std::unique_ptr<os::FormatList> list = makeTripExportFormats();
    ASSERT_EQ(list->count(), 2u);
    const struct {
        const char16_t* name;
        const char16_t* mask;
        const char16_t* extension;
    } rows[] = {{u"GPX Document", u"*.gpx", u"gpx"}, {u"MapSource Document", u"*.mps", u"mps"}};
    for (std::uint32_t i = 0; i < 2; ++i) {
        // The cast gives null for an entry of another type. Passing this check is what lets the
        // static_casts after the loop treat the entries as TripExportFormat.
        const auto* entry = dynamic_cast<const TripExportFormat*>(list->at(i));
        ASSERT_NE(entry, nullptr) << "entry " << i << " makes no trip writer";
        EXPECT_EQ(os::String(entry->displayName().text), os::String(rows[i].name));
        EXPECT_EQ(entry->mask(), os::String(rows[i].mask));
        EXPECT_EQ(entry->extension(), os::String(rows[i].extension));
        // The entry must not claim a stream by its content, since it only offers a format for
        // saving.
        EXPECT_EQ(entry->probe(nullptr), false);
    }
    // The temporary writer lives until the end of the whole expression, so the raw pointer from
    // get is still valid while it is cast and compared.
    EXPECT_NE(dynamic_cast<GpxTripWriter*>(static_cast<TripExportFormat*>(list->at(0))->createWriter().get()),
              nullptr);
    EXPECT_NE(dynamic_cast<MpsTripWriter*>(static_cast<TripExportFormat*>(list->at(1))->createWriter().get()),
              nullptr);
    EXPECT_EQ(list->findByExtension(os::String(u"gpx")), list->at(0));
}

TEST_F(TripExportTest, GpxReadsBackPointForPointHereAndInGpsbabel) {
    // The outside programs are required: where one is not installed the test fails instead of
    // being skipped.
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    ASSERT_TRUE(os::testing::programInstalled("xmllint"));
    const std::vector<ExportedPoint> sent = drivePoints();
    const TripRecord trip = tripWithStream(sent);
    // The space in the file name is why the path is put in single quotes in the commands below.
    EXPECT_TRUE(GpxTripWriter().write(os::String(u"\\out\\Exported Trip.gpx"), trip));
    ASSERT_TRUE(root_.existsOnHost("out/Exported Trip.gpx"));

    expectSamePoints(readBack("out/Exported Trip.gpx"), sent);

    const std::string path = root_.hostOf("out/Exported Trip.gpx");
    // Without a schema, xmllint judges only whether the file is well-formed XML; the content is
    // judged by the two readers.
    const TripJudgeRun lint = runTripJudge("xmllint --noout '" + path + "'");
    EXPECT_EQ(lint.status, 0) << lint.output;

    // Reads the tracks only and prints them as CSV to standard output. The utc=0 option keeps the
    // times in UTC, so the host's time zone cannot shift the comparison.
    const TripJudgeRun babel = runTripJudge("gpsbabel -t -i gpx -f '" + path + "' -o unicsv,utc=0 -F -");
    ASSERT_EQ(babel.status, 0) << babel.output;
    std::istringstream lines(babel.output);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const std::vector<std::string> header = splitTripLine(line, ',');
    // Columns are found by header name, so their order does not matter. A missing name records a
    // failure and yields 0, which keeps the later indexing within the row.
    auto column = [&header](const char* name) {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name) return i;
        }
        ADD_FAILURE() << "GPSBabel wrote no column " << name;
        return std::size_t{0};
    };
    const std::size_t lat = column("Latitude"), lon = column("Longitude"), date = column("Date"),
                      time = column("Time");
    std::size_t row = 0;
    while (std::getline(lines, line)) {
        // Checked before sent[row] is read, so an extra row ends the test and not in an access
        // past the end. Missing rows are caught by the final count.
        ASSERT_LT(row, sent.size()) << "GPSBabel read more points than were written: " << line;
        const std::vector<std::string> fields = splitTripLine(line, ',');
        ASSERT_GT(fields.size(), std::max({lat, lon, date, time})) << line;
        EXPECT_NEAR(std::stod(fields[lat]), sent[row].latitude, 1e-5) << line;
        EXPECT_NEAR(std::stod(fields[lon]), sent[row].longitude, 1e-5) << line;
        const os::DateTime expected = os::DateTime::fromUnixTime(sent[row].time);
        char text[32];
        std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", expected.year, expected.month,
                      expected.day, expected.hour, expected.minute, expected.second);
        EXPECT_EQ(fields[date] + " " + fields[time], text) << line;
        ++row;
    }
    EXPECT_EQ(row, sent.size());
}

TEST_F(TripExportTest, MapSourceReadsBackPointForPoint) {
    const std::vector<ExportedPoint> sent = drivePoints();
    const TripRecord trip = tripWithStream(sent);
    EXPECT_TRUE(MpsTripWriter().write(os::String(u"\\out\\trip.mps"), trip));
    ASSERT_TRUE(root_.existsOnHost("out/trip.mps"));
    // The explicit length keeps the zero byte after the letters in the comparison; built from the
    // literal alone, the string would end after five characters.
    EXPECT_EQ(root_.readFile("out/trip.mps").substr(0, 6), std::string("MsRcd\0", 6));
    expectSamePoints(readBack("out/trip.mps"), sent);
}

TEST_F(TripExportTest, TripsWithoutRecordsOrWithoutAGoodStreamLeaveNoFile) {
    // A failed open calls this pause function; one that returns at once keeps the failing cases
    // quick. It is static state, so the previous one is put back at the end.
    const os::FileWriter::PauseFunction previous = os::FileWriter::setOpenFailurePause([](std::uint32_t) {});
    struct Case {
        const char* what;
        // Built only when its case runs, because the cases share one stream file: made up front,
        // the damaged stream would be overwritten by the trip of a later case.
        std::function<TripRecord()> trip;
        const char16_t* path;
        const char* relative;
        // An empty trip counts as success although no file appears; the other cases must report
        // failure.
        bool result;
    };
    const Case cases[] = {
        {"no record", [this] { return tripWithStream({}); }, u"\\out\\empty.gpx", "out/empty.gpx", true},
        {"missing stream",
         [this] {
             TripRecord trip = tripWithStream(drivePoints());
             // The real stream stays on disk, but the record now names one that was never written.
             trip.streamFileName = u"000000000000000000000000";
             return trip;
         },
         u"\\out\\missing.gpx", "out/missing.gpx", false},
        {"unknown version",
         [this] {
             TripRecord trip = tripWithStream(drivePoints());
             // Replaces the good stream by the version word 2 alone. The length of 4 keeps the
             // zero bytes, which would otherwise end the string.
             root_.writeFile("OrvalisContent/Data/" + os::toUtf8String(trip.streamFileName),
                             std::string("\2\0\0\0", 4));
             return trip;
         },
         u"\\out\\damaged.gpx", "out/damaged.gpx", false},
        {"folder missing", [this] { return tripWithStream(drivePoints()); }, u"\\nowhere\\trip.gpx",
         "nowhere/trip.gpx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TripRecord trip = c.trip();
        EXPECT_EQ(GpxTripWriter().write(os::String(c.path), trip), c.result);
        // Both writers get the same path, whatever its extension, since the writer and not the
        // name decides the format.
        EXPECT_EQ(MpsTripWriter().write(os::String(c.path), trip), c.result);
        EXPECT_FALSE(root_.existsOnHost(c.relative));
    }
    os::FileWriter::setOpenFailurePause(previous);
}

}  // namespace
}  // namespace tracks

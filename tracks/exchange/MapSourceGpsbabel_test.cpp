// GPSBabel as the outside judge of the database format: what it writes in
// versions 108 and 109 reads to the same points, names and times here, and
// what we write it reads back the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/route/RouteDescription.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Geo.h"
#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "base/threads/Progress.h"
#include "tracks/exchange/MapSourceReaders.h"
#include "tracks/exchange/MapSourceWriters.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {
namespace {

// A file that cannot be opened gives an empty vector, so callers check the size before they look
// at single bytes.
std::vector<std::uint8_t> judgeFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file is closed on return, so a program started afterwards sees all of it.
void judgeWriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The stream gets just a pointer and a length, so the vector has to stay alive and unchanged as
// long as a reader uses it.
std::unique_ptr<os::InputStream> judgeInput(const std::vector<std::uint8_t>& bytes) {
    return std::make_unique<os::CMemoryInputStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

class JudgeImportList : public WaypointImportList {
public:
    // Marks the record as having no altitude beforehand. A reader has to clear the flag when the
    // file has one, which gives the hasAltitude() checks their meaning.
    Waypoint* append() override {
        items.push_back(std::make_unique<Waypoint>());
        items.back()->flags |= Waypoint::kNoAltitude;
        return items.back().get();
    }
    std::vector<std::unique_ptr<Waypoint>> items;
};

class JudgeProgress : public os::ProgressBase {
public:
    JudgeProgress() : os::ProgressBase(os::String(), 0, 100) {}
    // Reading a route can therefore not end early by cancellation, and a false from readRoute() is
    // a real failure.
    bool isCancelled() const override { return false; }
};

// The rows of GPSBabel's "unicsv" output, fields unquoted.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    // Splits line by line, so a quoted field must not contain a line break. As an example, 1,"Red,
    // square" gives the two fields 1 and Red, square.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline removes the line feed but leaves the carriage return of a CRLF file, which would
        // otherwise stick to the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Starts with one empty field, so that there is always a last field to append to; each
        // comma outside quotes opens the next.
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // A doubled quote inside a quoted field stands for one quote character. This has to be
            // tested before the plain quote, which would end the field, and the extra step of i
            // passes over the second one.
            if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        rows.push_back(fields);
    }
    return rows;
}

// Returns an empty string on success and the command on failure, so a comparison with "" prints
// the command that failed. The program's own output is thrown away.
std::string judgeRun(const std::string& command) {
    const int status = std::system((command + " > /dev/null 2>&1").c_str());
    return status == 0 ? std::string() : "failed: " + command;
}

std::string judgeText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = judgeFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// An array and not a pointer, because sizeof is used on it below to get the length. The same bytes
// stand in the fixture.
const char kCar[] = "Red, square \xF0\x9F\x9A\x97";

// Holds a waypoint, route and track each, with gaps on purpose: the second waypoint has no
// altitude or time, and the last track point has no altitude.
const char kJudgeFixture[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"orvalis tests\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<wpt lat=\"55.751244\" lon=\"37.618423\"><ele>150.5</ele><time>2026-05-01T10:00:00Z</time>"
    "<name>Red, square \xF0\x9F\x9A\x97</name><desc>by the wall</desc></wpt>\n"
    "<wpt lat=\"-33.5\" lon=\"-70.25\"><name>South</name></wpt>\n"
    "<rte><name>Loop</name>"
    "<rtept lat=\"50.0\" lon=\"10.0\"><name>A</name></rtept>"
    "<rtept lat=\"50.1\" lon=\"10.1\"><name>B</name></rtept>"
    "<rtept lat=\"50.2\" lon=\"10.3\"><name>C</name></rtept></rte>\n"
    "<trk><name>Drive</name><trkseg>\n"
    "<trkpt lat=\"48.1\" lon=\"11.5\"><ele>500</ele><time>2026-05-01T10:00:00Z</time></trkpt>\n"
    "<trkpt lat=\"48.101\" lon=\"11.501\"><ele>501</ele><time>2026-05-01T10:00:10Z</time></trkpt>\n"
    "<trkpt lat=\"48.102\" lon=\"11.503\"><time>2026-05-01T10:00:20Z</time></trkpt>\n"
    "</trkseg></trk>\n</gpx>\n";

double degreesOf(std::int32_t units) { return os::geo::unitsToDegrees(units); }

// The same GPX file is turned into both database versions, and each result is read three times
// over: waypoints, then names, then the route and the track.
TEST(GdbJudge, ReadsWhatGpsbabelWritesInBothVersions) {
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    const os::testing::TempFolder folder("gdbjudge");
    const std::string in = folder.hostOf("in.gpx");
    judgeWriteFile(in, kJudgeFixture);
    // The values of gpsbabel's ver option; 2 gives format version 108 and 3 gives 109.
    for (int ver : {2, 3}) {
        SCOPED_TRACE(ver);
        const std::string out = folder.hostOf("v" + std::to_string(ver) + ".gdb");
        ASSERT_EQ(judgeRun("gpsbabel -w -r -t -i gpx -f '" + in + "' -o gdb,ver=" + std::to_string(ver) +
                           " -F '" + out + "'"),
                  "");
        const std::vector<std::uint8_t> bytes = judgeFileBytes(out);
        // Guards the direct look at byte 11 below against a missing or very short file.
        ASSERT_GT(bytes.size(), 54u);
        // The low byte of the version number. It follows the six-byte signature, a four-byte
        // length and the record letter, 6 + 4 + 1 = 11.
        EXPECT_EQ(bytes[11], ver == 2 ? 108 : 109);

        GdbWaypointReader waypoints(judgeInput(bytes));
        JudgeImportList list;
        ASSERT_TRUE(waypoints.read(list));
        // GPSBabel also writes the route's points as waypoints.
        ASSERT_GE(list.items.size(), 2u);
        const Waypoint& car = *list.items[0];
        // Version 108 holds the code page, which has no car.
        EXPECT_EQ(os::toUtf8String(car.name), ver == 3 ? std::string(kCar) : std::string("Red, square ??"));
        EXPECT_NEAR(degreesOf(car.position.y), 55.751244, 1e-6);
        EXPECT_NEAR(degreesOf(car.position.x), 37.618423, 1e-6);
        EXPECT_TRUE(car.hasAltitude());
        EXPECT_EQ(car.altitude, 150.5f);
        // This is 2026-05-01 10:00:00 UTC, the time in the fixture.
        EXPECT_EQ(car.time.toUnixTime(), 1777629600u);
        const Waypoint& south = *list.items[1];
        EXPECT_EQ(os::toUtf8String(south.name), "South");
        EXPECT_NEAR(degreesOf(south.position.y), -33.5, 1e-6);
        EXPECT_NEAR(degreesOf(south.position.x), -70.25, 1e-6);
        EXPECT_FALSE(south.hasAltitude());

        // A second stream over the same bytes, since the first has gone to the waypoint reader,
        // which has already read from it.
        GdbTrackReader reader(judgeInput(bytes));
        std::vector<std::string> names;
        os::String name;
        while (reader.nextName(name)) names.push_back(os::toUtf8String(name));
        // Routes and tracks come out of one list, the route first, and the steps below depend on
        // that order.
        EXPECT_EQ(names, (std::vector<std::string>{"Loop", "Drive"}));

        // Going through the names has used up the records, so the reader is set back to the first
        // one, the route Loop.
        reader.rewind();
        ASSERT_TRUE(reader.isRoute());
        app::RouteDescription route;
        JudgeProgress progress;
        ASSERT_TRUE(reader.readRoute(route, progress));
        ASSERT_EQ(route.points.size(), 3u);
        const double routeLat[] = {50.0, 50.1, 50.2};
        const double routeLon[] = {10.0, 10.1, 10.3};
        const char* routeNames[] = {"A", "B", "C"};
        for (std::uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(os::toUtf8String(route.points[i].name), routeNames[i]);
            EXPECT_NEAR(degreesOf(route.points[i].y), routeLat[i], 1e-6);
            EXPECT_NEAR(degreesOf(route.points[i].x), routeLon[i], 1e-6);
        }

        // Moves on from the route to the track Drive, whose points can then be read one at a time.
        ASSERT_TRUE(reader.nextTrack());
        const double lat[] = {48.1, 48.101, 48.102};
        const double lon[] = {11.5, 11.501, 11.503};
        for (int i = 0; i < 3; ++i) {
            // A new object for each point, so that flags from the previous one cannot hide a
            // missing value.
            app::GpsFix fix;
            ASSERT_TRUE(reader.readPoint(fix));
            EXPECT_NEAR(fix.latitude, lat[i], 1e-5);
            EXPECT_NEAR(fix.longitude, lon[i], 1e-5);
            ASSERT_TRUE(fix.has(app::GpsFix::FIX_TIME));
            EXPECT_EQ(fix.time.toUnixTime(), 1777629600u + 10u * static_cast<std::uint32_t>(i));
            // The first two points have an ele element and the third has none, so the flag must be
            // absent for i = 2.
            EXPECT_EQ(fix.has(app::GpsFix::FIX_ALTITUDE), i < 2);
        }
        // After the third point the reader has to report the end; otherwise it would have taken
        // something else for a further point.
        EXPECT_TRUE(reader.trackEnded());
    }
}

std::vector<std::uint8_t> judgeWritten(FormatWriter& writer) {
    os::CBufferOutputStream stream(256);
    writer.write(stream);
    return std::vector<std::uint8_t>(stream.bytes().begin(), stream.bytes().end());
}

// Writes waypoints and a route with our writers, has gpsbabel turn each file into CSV, and
// compares the rows with what went in.
TEST(GdbJudge, GpsbabelReadsOurWaypointsAndRoutes) {
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    const os::testing::TempFolder folder("gdbours");

    std::vector<std::unique_ptr<Waypoint>> owned;
    ExportContent content;
    // Takes latitude before longitude and swaps them for os::Point. The reference it returns stays
    // valid through later calls, because each waypoint is its own heap object.
    auto add = [&](const os::String& name, double lat, double lon) -> Waypoint& {
        owned.push_back(std::make_unique<Waypoint>());
        Waypoint& w = *owned.back();
        w.name = name;
        w.position = os::Point{os::geo::degreesToUnits(lon), os::geo::degreesToUnits(lat)};
        w.flags = Waypoint::kNoAltitude;
        w.setType(Waypoint::kDefaultType);
        content.waypoints.push_back(&w);
        return w;
    };
    // sizeof counts the closing zero, which must not become part of the name, hence the minus one.
    Waypoint& car = add(os::fromUtf8(kCar, sizeof kCar - 1), 55.751244, 37.618423);
    // Clears kNoAltitude, which add() had set, so that the altitude is written.
    car.flags = 0;
    car.altitude = 150.5f;
    car.time = os::DateTime::fromUnixTime(1777629600);
    add(u"South", -33.5, -70.25);
    // The name is repeated on purpose. The second one is expected back as South(1) and must still
    // have its own position.
    add(u"South", -33.6, -70.35);

    const std::string ours = folder.hostOf("ours.gdb");
    GdbWaypointWriter writer(content);
    const std::vector<std::uint8_t> bytes = judgeWritten(writer);
    judgeWriteFile(ours, std::string(bytes.begin(), bytes.end()));
    const std::string csv = folder.hostOf("ours.csv");
    // With utc=0 the times are printed in UTC, so the 10:00:00 expected below does not depend on
    // the time zone of the machine.
    ASSERT_EQ(judgeRun("gpsbabel -i gdb -f '" + ours + "' -o unicsv,utc=0 -F '" + csv + "'"), "");
    const auto rows = csvRows(judgeText(csv));
    // One header row and three waypoints.
    ASSERT_EQ(rows.size(), 4u) << judgeText(csv);
    const std::vector<std::string>& header = rows[0];
    // Finds a column by its title, so the test does not depend on their order. A missing title is
    // recorded as a failure and column 0 is returned, which keeps the index valid.
    auto column = [&header](const char* name) {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name) return i;
        }
        ADD_FAILURE() << "no column " << name;
        // Both returns must have the same type, as the lambda's return type is deduced from them;
        // a plain 0 would be an int.
        return std::size_t{0};
    };
    const std::size_t nameAt = column("Name"), latAt = column("Latitude"), lonAt = column("Longitude");
    EXPECT_EQ(rows[1][nameAt], kCar);
    EXPECT_NEAR(std::atof(rows[1][latAt].c_str()), 55.751244, 1e-6);
    EXPECT_NEAR(std::atof(rows[1][lonAt].c_str()), 37.618423, 1e-6);
    EXPECT_EQ(rows[1][column("Altitude")], "150.5");
    EXPECT_EQ(rows[1][column("Date")], "2026/05/01");
    EXPECT_EQ(rows[1][column("Time")], "10:00:00");
    EXPECT_EQ(rows[2][nameAt], "South");
    EXPECT_EQ(rows[3][nameAt], "South(1)");
    EXPECT_NEAR(std::atof(rows[3][latAt].c_str()), -33.6, 1e-6);
    EXPECT_NEAR(std::atof(rows[3][lonAt].c_str()), -70.35, 1e-6);

    app::RouteDescription route;
    route.name = u"Loop";
    const double lat[] = {50.0, 50.1, 50.2};
    const double lon[] = {10.0, 10.1, 10.3};
    const char16_t* names[] = {u"A", u"B", u"C"};
    for (int i = 0; i < 3; ++i) {
        route.points.pushBack(
            app::RoutePlanPoint(os::Point{os::geo::degreesToUnits(lon[i]), os::geo::degreesToUnits(lat[i])},
                                os::String(names[i])));
    }
    // Marks the first point alone as a plan point; the other two keep the flags they were
    // constructed with.
    route.points[0].flags = static_cast<std::int32_t>(app::RoutePointRecord::kPlanPointBit);
    // A separate export, so the route file is made without the waypoints collected above.
    ExportContent routeContent;
    routeContent.route = &route;
    GdbRouteWriter routeWriter(routeContent, 1777629600);
    const std::vector<std::uint8_t> routeBytes = judgeWritten(routeWriter);
    const std::string ourRoute = folder.hostOf("route.gdb");
    judgeWriteFile(ourRoute, std::string(routeBytes.begin(), routeBytes.end()));
    const std::string routeCsv = folder.hostOf("route.csv");
    // The r switch makes gpsbabel convert routes; the run above relies on its default, waypoints.
    ASSERT_EQ(judgeRun("gpsbabel -r -i gdb -f '" + ourRoute + "' -o unicsv,utc=0 -F '" + routeCsv + "'"), "");
    const auto routeRows = csvRows(judgeText(routeCsv));
    ASSERT_EQ(routeRows.size(), 4u) << judgeText(routeCsv);
    // Row 0 is the header, so row i belongs to point i - 1. Columns are taken by position here: 1
    // is the latitude, 2 the longitude and 3 the name. The column lambda looks at the header of
    // the waypoint file and cannot be used for this one.
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(routeRows[i][3], os::toUtf8String(os::String(names[i - 1])));
        EXPECT_NEAR(std::atof(routeRows[i][1].c_str()), lat[i - 1], 1e-6);
        EXPECT_NEAR(std::atof(routeRows[i][2].c_str()), lon[i - 1], 1e-6);
    }
}

}  // namespace
}  // namespace tracks

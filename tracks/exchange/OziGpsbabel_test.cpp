// GPSBabel, an independent reader and writer of the OziExplorer files, is
// the judge both ways: what it writes from one GPX fixture reads to the same
// points, names and times, and what we write it reads back the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteDescription.h"
#include "base/datetime/DateTime.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Geo.h"
#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "base/threads/Progress.h"
#include "tracks/exchange/Ozi.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {
namespace {

using app::GpsFix;

// An input stream that owns its bytes. The base is constructed before bytes_ exists, so it starts
// with an empty range and is pointed at the member by reset once the text has moved in. Taking the
// address earlier, from the argument, could break for short strings, whose characters may live
// inside the string object.
class BabelBytes final : public os::CMemoryInputStream {
public:
    explicit BabelBytes(std::string bytes) : os::CMemoryInputStream(nullptr, 0), bytes_(std::move(bytes)) {
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }

private:
    std::string bytes_;
};

// Binary mode keeps the CR LF endings as they are on disk. A file that cannot be opened gives an
// empty string, so a missing output shows up only in the checks on its content.
std::string babelFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::unique_ptr<os::InputStream> babelInput(const std::string& path) {
    return std::make_unique<BabelBytes>(babelFile(path));
}

::testing::AssertionResult babelRun(const std::string& arguments) {
    // The line goes through a shell, which is why callers put paths in single quotes. Error output
    // joins standard output, and a nonzero status becomes a failure that quotes the command.
    const std::string command = "gpsbabel " + arguments + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        return ::testing::AssertionFailure() << "failed: " << command;
    }
    return ::testing::AssertionSuccess();
}

// The day is the one the fixture uses, so callers give only the time of day: babelTime(10, 1, 0)
// is the second track point.
std::uint32_t babelTime(int hour, int minute, int second) {
    return os::DateTime::fromFields(2024, 5, 7, hour, minute, second, 0, true).toUnixTime();
}

// The time to the nearest second: the files keep days with fractions, which
// seldom fall on a whole second.
std::uint32_t babelSeconds(const os::DateTime& time) {
    // A time read as 10:00:59.999 counts as 10:01:00; dropping the fraction would put it a second
    // early.
    return time.toUnixTime() + (time.millisecond >= 500 ? 1 : 0);
}

// The points cover both signs of latitude and of longitude. The second waypoint has neither
// elevation nor time and the last track point has no elevation, so absent values are exercised
// too, and the accented name needs a conversion between UTF-8 and the code page.
constexpr char kBabelFixture[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"orvalis tests\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<wpt lat=\"55.752220\" lon=\"37.615560\"><ele>150.5</ele><time>2024-05-07T10:20:30Z</time>"
    "<name>Red Square</name><desc>By the wall</desc></wpt>\n"
    "<wpt lat=\"-33.856800\" lon=\"151.215300\"><name>Caf\xC3\xA9</name></wpt>\n"
    "<rte><name>Tour</name><desc>Morning</desc>"
    "<rtept lat=\"55.75\" lon=\"37.61\"><name>Start</name></rtept>"
    "<rtept lat=\"55.76\" lon=\"-37.62\"><name>Bridge</name></rtept>"
    "<rtept lat=\"-55.77\" lon=\"37.63\"><name>End</name></rtept></rte>\n"
    "<trk><name>Walk</name><trkseg>"
    "<trkpt lat=\"55.100000\" lon=\"37.100000\"><ele>100</ele><time>2024-05-07T10:00:00Z</time></trkpt>"
    "<trkpt lat=\"55.200000\" lon=\"-37.200000\"><ele>110</ele><time>2024-05-07T10:01:00Z</time></trkpt>"
    "<trkpt lat=\"-55.300000\" lon=\"37.300000\"><time>2024-05-07T10:02:30Z</time></trkpt>"
    "</trkseg></trk>\n"
    "</gpx>\n";

TEST(OziGpsbabel, FilesItWritesReadToTheSamePointsNamesAndTimes) {
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    const os::testing::TempFolder folder("ozi");
    {
        std::ofstream file(folder.hostOf("in.gpx"), std::ios::binary);
        file << kBabelFixture;
        ASSERT_TRUE(file.good());
    }
    // The output name has no extension: from this one run GPSBabel makes out.plt, out.wpt and
    // out.rte, which the three parts below read.
    ASSERT_TRUE(
        babelRun("-i gpx -f '" + folder.hostOf("in.gpx") + "' -o ozi -F '" + folder.hostOf("out") + "'"));

    // The track.
    auto track = makeOziTrackReader(babelInput(folder.hostOf("out.plt")));
    os::String name;
    track->currentName(name);
    EXPECT_EQ(os::toUtf8String(name), "Walk");
    struct TrackPoint {
        double latitude, longitude;
        bool hasAltitude;
        double altitude;
        std::uint32_t time;
    };
    const TrackPoint expected[] = {
        {55.1, 37.1, true, 100, babelTime(10, 0, 0)},
        {55.2, -37.2, true, 110, babelTime(10, 1, 0)},
        {-55.3, 37.3, false, 0, babelTime(10, 2, 30)},
    };
    GpsFix fix;
    for (const TrackPoint& point : expected) {
        SCOPED_TRACE(point.latitude);
        ASSERT_TRUE(track->readPoint(fix));
        EXPECT_NEAR(fix.latitude, point.latitude, 1e-5);
        EXPECT_NEAR(fix.longitude, point.longitude, 1e-5);
        EXPECT_EQ(fix.has(GpsFix::FIX_ALTITUDE), point.hasAltitude);
        // The 0 in the last expected row is only a filler, so the altitude is compared only where
        // the file should have one. A tenth of a foot is about 0.03 m, within the tolerance.
        if (point.hasAltitude) {
            EXPECT_NEAR(fix.altitude, point.altitude, 0.05) << "tenths of a foot";
        }
        ASSERT_TRUE(fix.has(GpsFix::FIX_TIME));
        EXPECT_EQ(babelSeconds(fix.time), point.time);
    }
    EXPECT_FALSE(track->readPoint(fix));

    // The waypoints.
    struct ImportList : WaypointImportList {
        // Each waypoint starts out marked as having no altitude, so the altitude test on the first
        // one shows that the reader recorded a value. The list holds pointers, so the address
        // handed out stays valid when the vector grows.
        Waypoint* append() override {
            items.push_back(std::make_unique<Waypoint>());
            items.back()->flags |= Waypoint::kNoAltitude;
            return items.back().get();
        }
        std::vector<std::unique_ptr<Waypoint>> items;
    } list;
    ASSERT_TRUE(makeOziWaypointReader(babelInput(folder.hostOf("out.wpt")))->read(list));
    ASSERT_EQ(list.items.size(), 2u);
    const Waypoint& square = *list.items[0];
    EXPECT_EQ(os::toUtf8String(square.name), "Red Square");
    EXPECT_EQ(os::toUtf8String(square.description), "By the wall");
    EXPECT_NEAR(os::geo::unitsToDegrees(square.position.y), 55.75222, 1e-6);
    EXPECT_NEAR(os::geo::unitsToDegrees(square.position.x), 37.61556, 1e-6);
    ASSERT_TRUE(square.hasAltitude());
    // 150.5 m is 493.77 feet, stored as 494, which reads back as 150.57 m. Rounding to a whole
    // foot can shift a height by half a foot, 0.1524 m, hence the tolerance.
    EXPECT_NEAR(square.altitude, 150.5, 0.1525) << "whole feet";
    EXPECT_EQ(babelSeconds(square.time), babelTime(10, 20, 30));
    const Waypoint& cafe = *list.items[1];
    EXPECT_EQ(cafe.name, os::String(u"Caf\u00E9")) << "the code page holds the accent";
    EXPECT_NEAR(os::geo::unitsToDegrees(cafe.position.y), -33.8568, 1e-6);
    EXPECT_NEAR(os::geo::unitsToDegrees(cafe.position.x), 151.2153, 1e-6);
    EXPECT_FALSE(cafe.hasAltitude());

    // The route.
    auto routes = makeOziRouteReader(babelInput(folder.hostOf("out.rte")));
    ASSERT_FALSE(routes->atEnd());
    routes->currentName(name);
    EXPECT_EQ(os::toUtf8String(name), "Tour");
    app::RouteDescription route;
    // Never reports a cancellation, so the reading of the route is not cut short.
    struct Quiet : os::ProgressBase {
        Quiet() : os::ProgressBase(os::String(), 0, 100) {}
        bool isCancelled() const override { return false; }
    } progress;
    ASSERT_TRUE(routes->readRoute(route, progress));
    EXPECT_EQ(os::toUtf8String(route.firstDescription), "Morning");
    ASSERT_EQ(route.points.size(), 3u);
    const struct {
        const char* name;
        double latitude, longitude;
    } points[] = {{"Start", 55.75, 37.61}, {"Bridge", 55.76, -37.62}, {"End", -55.77, 37.63}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(os::toUtf8String(route.points[i].name), points[i].name);
        EXPECT_NEAR(os::geo::unitsToDegrees(route.points[i].y), points[i].latitude, 1e-6);
        EXPECT_NEAR(os::geo::unitsToDegrees(route.points[i].x), points[i].longitude, 1e-6);
    }
    // Moving past the only route has to bring the reader to its end, which shows that the file
    // gave no second one.
    routes->nextTrack();
    EXPECT_TRUE(routes->atEnd());
}

// The rows of GPSBabel's unicsv output, split at commas outside quotes.
std::vector<std::vector<std::string>> babelCsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    // A row needs a field to append to even before its first character, so it starts with one
    // empty string; a comma outside quotes adds another.
    std::vector<std::string> row(1);
    bool quoted = false;
    for (char c : text) {
        // The quotes themselves are dropped, so a quoted Red, Square stays one field without them.
        // A doubled quote toggles twice and leaves no character behind.
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            row.emplace_back();
        } else if (c == '\n' && !quoted) {
            rows.push_back(row);
            row.assign(1, std::string());
        } else if (c != '\r') {
            row.back() += c;
        }
    }
    return rows;
}

// The column of that heading in the first row; the columns GPSBabel writes
// depend on what the points hold.
std::size_t babelColumn(const std::vector<std::vector<std::string>>& rows, const std::string& heading) {
    // The test for an empty list comes before rows[0] is touched, since the output file may have
    // been missing or empty.
    for (std::size_t i = 0; !rows.empty() && i < rows[0].size(); ++i) {
        if (rows[0][i] == heading) {
            return i;
        }
    }
    // ADD_FAILURE marks the test as failed but does not leave it, so column 0 is returned as an
    // index to go on with.
    ADD_FAILURE() << "no column " << heading;
    return 0;
}

std::string babelWritten(FormatWriter& writer) {
    os::CBufferOutputStream stream(256);
    writer.write(stream);
    const auto& bytes = stream.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// ASSERT_TRUE leaves only this helper, and needs it to return void; the calling test carries on
// after a failure.
void babelWrite(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    ASSERT_TRUE(file.good()) << path;
}

TEST(OziGpsbabel, ReadsWhatWeWriteBackTheSame) {
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    const os::testing::TempFolder folder("ozi");

    auto square = std::make_unique<Waypoint>();
    square->position = os::Point{os::geo::degreesToUnits(37.61556), os::geo::degreesToUnits(55.75222)};
    // The comma would end the field in a comma file, so this name checks that the writer replaces
    // it.
    square->name = os::String(u"Red, Square");
    square->description = os::String(u"By the wall");
    square->time = os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true);
    square->altitude = 150.5f;
    auto cafe = std::make_unique<Waypoint>();
    cafe->position = os::Point{os::geo::degreesToUnits(-151.2153), os::geo::degreesToUnits(-33.8568)};
    cafe->name = os::String(u"Caf\u00E9");
    cafe->flags |= Waypoint::kNoAltitude;
    ExportContent content;
    content.waypoints = {square.get(), cafe.get()};
    babelWrite(folder.hostOf("ours.wpt"), babelWritten(*makeOziWaypointWriter(content)));
    ASSERT_TRUE(babelRun("-i ozi -f '" + folder.hostOf("ours.wpt") + "' -o unicsv -F '" +
                         folder.hostOf("wpt.csv") + "'"));
    const auto rows = babelCsvRows(babelFile(folder.hostOf("wpt.csv")));
    ASSERT_EQ(rows.size(), 3u);
    const std::size_t latitude = babelColumn(rows, "Latitude");
    const std::size_t longitude = babelColumn(rows, "Longitude");
    const std::size_t name = babelColumn(rows, "Name");
    const std::size_t altitude = babelColumn(rows, "Altitude");
    const std::size_t description = babelColumn(rows, "Description");
    const std::size_t date = babelColumn(rows, "Date");
    const std::size_t time = babelColumn(rows, "Time");
    // Equal widths are checked before the rows are indexed by heading, because a column found in
    // the first row need not exist in a shorter one.
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), rows[0].size());
    }
    EXPECT_NEAR(std::stod(rows[1][latitude]), 55.75222, 1e-6);
    EXPECT_NEAR(std::stod(rows[1][longitude]), 37.61556, 1e-6);
    // The comma travels as the code page's byte 0xD1, which GPSBabel reads
    // as the letter that byte stands for there.
    EXPECT_EQ(rows[1][name], "Red\xC3\x91 Square");
    // The tolerance is tighter than a whole foot: an altitude written as 494 feet would come back
    // as 150.57 and fail.
    EXPECT_NEAR(std::stod(rows[1][altitude]), 150.5, 0.01);
    EXPECT_EQ(rows[1][description], "By the wall");
    EXPECT_EQ(rows[1][date], "2024/05/07");
    // Five decimals of a day are 0.864 s.
    const std::string& clock = rows[1][time];
    // The length is checked before the cuts, which take hours at 0, minutes at 3 and seconds at 6:
    // 10:20:30 gives 37230 seconds.
    ASSERT_GE(clock.size(), 8u);
    const int seconds = std::stoi(clock.substr(0, 2)) * 3600 + std::stoi(clock.substr(3, 2)) * 60 +
                        std::stoi(clock.substr(6, 2));
    // 10:20:30 is 0.430903 of a day; kept as 0.43090 it is 37229.76 s, which reads as 10:20:29
    // when the fraction is dropped.
    EXPECT_LE(std::abs(seconds - (10 * 3600 + 20 * 60 + 30)), 1) << clock;
    EXPECT_NEAR(std::stod(rows[2][latitude]), -33.8568, 1e-6);
    EXPECT_NEAR(std::stod(rows[2][longitude]), -151.2153, 1e-6);
    EXPECT_EQ(rows[2][name], "Caf\xC3\xA9");
    EXPECT_EQ(rows[2][altitude], "") << "no altitude";

    // The route, through GPSBabel's GPX.
    app::RouteDescription route;
    route.name = os::String(u"Tour");
    route.firstDescription = os::String(u"Morning");
    route.points.pushBack(
        app::RoutePlanPoint(os::Point{os::geo::degreesToUnits(37.61), os::geo::degreesToUnits(55.75)},
                            os::String(u"Start")));
    // This point has no name, and the file gives it a made-up one, expected below as _auto1.
    route.points.pushBack(
        app::RoutePlanPoint(os::Point{os::geo::degreesToUnits(-37.62), os::geo::degreesToUnits(55.76)},
                            os::String()));
    route.points.pushBack(
        app::RoutePlanPoint(os::Point{os::geo::degreesToUnits(37.63), os::geo::degreesToUnits(-55.77)},
                            os::String(u"End")));
    ExportContent routeContent;
    routeContent.route = &route;
    babelWrite(folder.hostOf("ours.rte"), babelWritten(*makeOziRouteWriter(routeContent)));
    // The -r switch makes GPSBabel work on routes; waypoints are its default.
    ASSERT_TRUE(babelRun("-r -i ozi -f '" + folder.hostOf("ours.rte") + "' -o unicsv -F '" +
                         folder.hostOf("rte.csv") + "'"));
    const auto routeRows = babelCsvRows(babelFile(folder.hostOf("rte.csv")));
    ASSERT_EQ(routeRows.size(), 4u);
    const struct {
        const char* name;
        double latitude, longitude;
    } points[] = {{"Start", 55.75, 37.61}, {"_auto1", 55.76, -37.62}, {"End", -55.77, 37.63}};
    const std::size_t routeLatitude = babelColumn(routeRows, "Latitude");
    const std::size_t routeLongitude = babelColumn(routeRows, "Longitude");
    const std::size_t routeName = babelColumn(routeRows, "Name");
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(points[i].name);
        const auto& row = routeRows[i + 1];
        ASSERT_EQ(row.size(), routeRows[0].size());
        EXPECT_NEAR(std::stod(row[routeLatitude]), points[i].latitude, 1e-6);
        EXPECT_NEAR(std::stod(row[routeLongitude]), points[i].longitude, 1e-6);
        EXPECT_EQ(row[routeName], points[i].name);
    }
}

}  // namespace
}  // namespace tracks

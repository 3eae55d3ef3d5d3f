/*
 * Runs the track, waypoint and route readers and writers on files held in memory and compares the
 * results with exact bytes, names and values. Small builders put together the file text, oziInput
 * wraps it in a stream that the reader owns, and collecting helpers drain a reader into plain
 * vectors. The helpers for names and routes rewind first, so they can be called on a reader that
 * has already been used, and they leave it at its end. Writer tests fix the output byte for byte,
 * and round trips then feed such output back to the matching reader.
 */
#include "tracks/exchange/Ozi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteDescription.h"
#include "base/datetime/DateTime.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Geo.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "base/threads/Progress.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {
namespace {

using app::GpsFix;

// A stream that owns its bytes, as a reader owns the stream of its file.
class OziBytes final : public os::CMemoryInputStream {
public:
    // The base is constructed before bytes_, so it starts out empty and is pointed at the string
    // once the member exists.
    explicit OziBytes(std::string bytes) : os::CMemoryInputStream(nullptr, 0), bytes_(std::move(bytes)) {
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }

private:
    // The stream reads straight from this buffer, so it must not change or move after reset.
    std::string bytes_;
};

std::unique_ptr<os::InputStream> oziInput(std::string bytes) {
    return std::make_unique<OziBytes>(std::move(bytes));
}

std::string oziPltFile(const std::string& datum, const std::string& name,
                       const std::vector<std::string>& points) {
    std::string text = "OziExplorer Track Point File Version 2.1\r\n" + datum +
                       "\r\nAltitude is in Feet\r\nReserved 3\r\n0,2,255," + name + ",0,0,2,8421376\r\n" +
                       std::to_string(points.size()) + "\r\n";
    for (const std::string& point : points) {
        text += point + "\r\n";
    }
    return text;
}

// One GpsFix serves all the reads, so flags left over from the point before would show up in the
// results. The limit of 1000 ends the test if a reader stops advancing.
std::vector<GpsFix> oziReadPoints(ExchangeReader& reader) {
    std::vector<GpsFix> fixes;
    GpsFix fix;
    while (fixes.size() < 1000 && reader.readPoint(fix)) {
        fixes.push_back(fix);
    }
    return fixes;
}

// Goes from name to name without reading points, up to a limit of 100 for a reader that does not
// reach its end.
std::vector<std::string> oziTrackNames(ExchangeReader& reader) {
    std::vector<std::string> names;
    reader.rewind();
    os::String name;
    while (names.size() < 100 && reader.nextName(name)) {
        names.push_back(os::toUtf8String(name));
    }
    return names;
}

TEST(OziTrack, DatumLineDecidesWhetherTheFileHasATrack) {
    struct Case {
        const char* datum;
        bool hasTrack;
    };
    // The field is compared up to its first comma, and a leading part such as "WGS", or an empty
    // field, is accepted. "WGS 84 (Garmin)" is longer than the expected text and fails, and "wgs
    // 84" fails because case counts here.
    const Case cases[] = {
        {"WGS 84", true},        {"WGS 84,WGS 84,0.0000,0.0000,WGS 84", true},
        {"WGS", true},           {"", true},
        {"WGS 72", false},       {"WGS 84 (Garmin)", false},
        {"Pulkovo 1942", false}, {"wgs 84", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datum);
        auto reader =
            makeOziTrackReader(oziInput(oziPltFile(c.datum, "Walk", {"55.1,37.1,1,100,45419.5,,"})));
        EXPECT_EQ(reader->atEnd(), !c.hasTrack);
        GpsFix fix;
        EXPECT_EQ(reader->readPoint(fix), c.hasTrack);
        os::String name;
        // The file has a single point and the read above has used it. At the end currentName gives
        // an empty text, so the reader must go back first.
        reader->rewind();
        reader->currentName(name);
        EXPECT_EQ(os::toUtf8String(name), c.hasTrack ? "Walk" : "");
    }
}

TEST(OziTrack, ShortFileHasNoTrack) {
    // Six lines: the header without any point line.
    auto reader = makeOziTrackReader(oziInput(oziPltFile("WGS 84", "Walk", {})));
    EXPECT_TRUE(reader->atEnd());
    EXPECT_TRUE(reader->trackEnded());
    EXPECT_FALSE(reader->nextTrack());
    GpsFix fix;
    EXPECT_FALSE(reader->readPoint(fix));
    EXPECT_TRUE(oziTrackNames(*reader).empty());
}

TEST(OziTrack, PointFieldsAltitudeAndTime) {
    auto reader = makeOziTrackReader(oziInput(oziPltFile("WGS 84", "Walk",
                                                         {
                                                             "55.100000,37.100000,1,-777.0,45419.4166667,,",
                                                             "  55.2,-37.2,0,-776,0,,",
                                                             "-55.3,37.3,0,328.1,,,",
                                                             "55.4,37.4,0,abc,x",
                                                         })));
    const std::vector<GpsFix> fixes = oziReadPoints(*reader);
    // The last line counts too: an unreadable altitude or date costs the point that value, not the
    // point itself.
    ASSERT_EQ(fixes.size(), 4u);

    EXPECT_FLOAT_EQ(fixes[0].latitude, 55.1f);
    EXPECT_FLOAT_EQ(fixes[0].longitude, 37.1f);
    EXPECT_TRUE(fixes[0].has(GpsFix::FIX_POSITION | GpsFix::FIX_TIME));
    EXPECT_FALSE(fixes[0].has(GpsFix::FIX_ALTITUDE)) << "-777 feet means no altitude";
    // The fraction .4166667 of a day is 36000.003 s, which is 10:00 in whole seconds.
    EXPECT_EQ(fixes[0].time.toUnixTime(),
              os::DateTime::fromFields(2024, 5, 7, 10, 0, 0, 0, true).toUnixTime());

    // The line starts with two blanks, which number reading skips.
    EXPECT_FLOAT_EQ(fixes[1].longitude, -37.2f);
    ASSERT_TRUE(fixes[1].has(GpsFix::FIX_ALTITUDE));
    // -776 * 0.3048 = -236.5248, one foot above the value that means no altitude.
    EXPECT_NEAR(fixes[1].altitude, -236.5248, 1e-4);
    EXPECT_FALSE(fixes[1].has(GpsFix::FIX_TIME)) << "date 0 is no date";

    EXPECT_FLOAT_EQ(fixes[2].latitude, -55.3f);
    // 328.1 feet are 100.00488 m, hence the tolerance of 0.01.
    EXPECT_NEAR(fixes[2].altitude, 100.0, 0.01);
    EXPECT_FALSE(fixes[2].has(GpsFix::FIX_TIME));

    // Neither "abc" nor "x" is a number, and both fields fall back to missing.
    EXPECT_FALSE(fixes[3].has(GpsFix::FIX_ALTITUDE));
    EXPECT_FALSE(fixes[3].has(GpsFix::FIX_TIME));
    EXPECT_TRUE(reader->atEnd());
}

TEST(OziTrack, DamagedPointLineEndsTheReading) {
    // The three lines fail in different ways: too few fields, an unreadable longitude and an
    // unreadable latitude.
    for (const char* damaged : {"55.3,37.3", "55.3,east,0", "north,37.3,0,100"}) {
        SCOPED_TRACE(damaged);
        auto reader = makeOziTrackReader(oziInput(
            oziPltFile("WGS 84", "Walk",
                       {"55.1,37.1,1,100,,,", "55.2,37.2,0,100,,,", damaged, "55.4,37.4,0,100,,,"})));
        // The two points before the damage are returned; the good line after it is not reached.
        EXPECT_EQ(oziReadPoints(*reader).size(), 2u);
        EXPECT_TRUE(reader->atEnd());
        GpsFix fix;
        // The reader has moved to its end, so asking again does not resume behind the damaged
        // line.
        EXPECT_FALSE(reader->readPoint(fix));
    }
}

// Each segment is a track; its name is the file's with " (n)" from the
// second on.  Blank lines count but hold nothing.
TEST(OziTrack, SegmentsAreTracksNamedAfterTheFile) {
    // Three lines have code 1. The first opens the file's own track and adds no number, and the
    // empty string becomes a blank line between two segments.
    const std::vector<std::string> points = {
        "55.1,37.1,1,100,45419.50,,", "55.2,37.2,0,100,45419.51,,", "",
        "55.3,37.3,1,100,45419.52,,", "56.3,37.3,1,100,45419.53,,", "56.4,37.4,0,100,45419.54,,",
    };
    auto reader = makeOziTrackReader(oziInput(oziPltFile("WGS 84", "Walk", points)));
    EXPECT_EQ(oziTrackNames(*reader), (std::vector<std::string>{"Walk", "Walk (1)", "Walk (2)"}));
    EXPECT_TRUE(reader->atEnd());

    // Read point by point, asking trackEnded after each.
    reader->rewind();
    std::vector<std::pair<std::string, int>> tracks;
    GpsFix fix;
    int count = 0;
    os::String name;
    while (tracks.size() < 10 && reader->readPoint(fix)) {
        // The name is asked for after the first point of a track, because readPoint is what moves
        // the counter to the new segment. That works for the last track because it has two points:
        // after one point the reader is not yet at its end, where the name would be empty.
        if (count++ == 0) {
            reader->currentName(name);
        }
        // trackEnded looks past the blank line to the next point, so the first track closes after
        // two points.
        if (reader->trackEnded()) {
            tracks.emplace_back(os::toUtf8String(name), count);
            count = 0;
        }
    }
    EXPECT_EQ(tracks,
              (std::vector<std::pair<std::string, int>>{{"Walk", 2}, {"Walk (1)", 1}, {"Walk (2)", 2}}));

    // An unnamed file calls its track "Track".
    auto unnamed = makeOziTrackReader(oziInput(oziPltFile("WGS 84", " ", points)));
    // The name field holds a single blank, which is trimmed away and leaves the name empty.
    EXPECT_EQ(oziTrackNames(*unnamed), (std::vector<std::string>{"Track", "Track (1)", "Track (2)"}));
}

TEST(OziTrack, MotionIsDerivedWithinASegmentOnly) {
    // 0.001 degrees of latitude north in 10 s: 111.111 m, 40 km/h; up 10 ft.
    auto reader = makeOziTrackReader(oziInput(oziPltFile("WGS 84", "Walk",
                                                         {
                                                             "0.000,10.000,1,100,45419.5,,",
                                                             "0.001,10.001,0,110,45419.5001157407,,",
                                                             "0.002,10.002,1,120,45419.5002314815,,",
                                                         })));
    const std::vector<GpsFix> fixes = oziReadPoints(*reader);
    ASSERT_EQ(fixes.size(), 3u);
    // The first point has no predecessor to measure from.
    EXPECT_FALSE(fixes[0].has(GpsFix::FIX_SPEED));
    ASSERT_TRUE(fixes[1].has(GpsFix::FIX_SPEED | GpsFix::FIX_HEADING | GpsFix::FIX_VERTICAL_SPEED));
    // The step goes 0.001 degrees north and 0.001 east, and near the equator both are about 111.11
    // m, so the distance is 157.13 m. Metres in 10 s times 0.36 gives km/h: about 56.57. Equal
    // steps north and east also give the heading of 45 degrees.
    EXPECT_NEAR(fixes[1].speed, std::sqrt(2.0) * 111.11111 * 0.36, 0.05);
    EXPECT_NEAR(fixes[1].heading, 45.0, 0.1);
    // 10 feet are 3.048 m, climbed in 10 s.
    EXPECT_NEAR(fixes[1].verticalSpeed, 0.3048, 0.001);
    // The third point has code 1, which makes the reader forget the second.
    EXPECT_FALSE(fixes[2].has(GpsFix::FIX_SPEED)) << "a new segment forgets the point before";
    EXPECT_FALSE(fixes[2].has(GpsFix::FIX_HEADING));
}

TEST(OziTrack, ProgressFollowsTheReadPosition) {
    const std::string text = oziPltFile("WGS 84", "Walk", {"55.1,37.1,1,100,,,", "55.2,37.2,0,100,,,"});
    auto reader = makeOziTrackReader(oziInput(text));
    const std::int32_t start = reader->progress(100);
    // A new reader stands on the first point line, so the header already counts as progress.
    EXPECT_GT(start, 0);
    EXPECT_LT(start, 100);
    oziReadPoints(*reader);
    // The failed read that ends oziReadPoints leaves the position at the end of the text. The text
    // has its own final line feed, so size and end agree and the result is exactly 100.
    EXPECT_EQ(reader->progress(100), 100);
}

// --- Waypoints --------------------------------------------------------------

struct OziImportList : WaypointImportList {
    // Gives out a pointer that stays good while the list grows, because items holds the waypoints
    // by unique_ptr. It does not return null, so a read into this list fails only on the datum.
    Waypoint* append() override {
        auto waypoint = std::make_unique<Waypoint>();
        // Plays the part of the import time, which a record without a date is expected to keep.
        waypoint->time = os::DateTime(true);
        // A record whose altitude cannot be read must end up without one, so this is the state it
        // starts from.
        waypoint->flags |= Waypoint::kNoAltitude;
        items.push_back(std::move(waypoint));
        return items.back().get();
    }
    std::vector<std::unique_ptr<Waypoint>> items;
};

// The string is built from pointer and length, so bytes outside ASCII, such as the 0xD1 that
// replaces a comma, are compared unchanged.
std::string oziWritten(FormatWriter& writer) {
    os::CBufferOutputStream stream(256);
    writer.write(stream);
    const auto& bytes = stream.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Takes latitude first, as the file does, and stores longitude in x and latitude in y.
std::unique_ptr<Waypoint> oziWaypoint(double latitude, double longitude, const char16_t* name) {
    auto waypoint = std::make_unique<Waypoint>();
    waypoint->position = os::Point{os::geo::degreesToUnits(longitude), os::geo::degreesToUnits(latitude)};
    waypoint->name = os::String(name);
    return waypoint;
}

constexpr char kOziWptHeader[] =
    "OziExplorer Waypoint File Version 1.0\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n";

TEST(OziWaypoints, WriterLinesByteForByte) {
    // The comma in the name would split the field, so the writer is expected to replace it with
    // the byte 0xD1.
    auto first = oziWaypoint(55.752220, 37.615560, u"Red, Square");
    first->time = os::DateTime::fromFields(2024, 5, 7, 12, 0, 0, 0, true);
    // Fifty digits, to show the cut at forty.
    first->description = os::String(u"01234567890123456789012345678901234567890123456789");
    first->proximity = 25;
    first->altitude = 10;
    // Stands between two live waypoints to show that a removed one takes no number: the next is
    // written as 2.
    auto removed = oziWaypoint(1, 2, u"Gone");
    removed->markRemoved();
    auto second = oziWaypoint(-33.8568, -151.2153, u"");
    // Covers the fallbacks in one record: no name, no altitude and no time.
    second->flags |= Waypoint::kNoAltitude;
    second->time = os::DateTime::epoch;  // no time

    ExportContent content;
    content.waypoints = {first.get(), removed.get(), second.get()};
    auto writer = makeOziWaypointWriter(content);
    EXPECT_FALSE(writer->textSafe());
    // Noon is half a day, hence 45419.50000, and 10 m are 32.80840 feet. In the literal a blank
    // follows \xD1, which ends the escape; a hexadecimal digit in that place would be taken into
    // it.
    EXPECT_EQ(oziWritten(*writer),
              std::string(kOziWptHeader) +
                  "1,Red\xD1 Square,55.75222,37.61556, 45419.50000, 0, 1, 3,         0,     65535,"
                  "0123456789012345678901234567890123456789, 0, 0, 25.00000, 32.80840\r\n"
                  "2,2,-33.85680,-151.21530, , 0, 1, 3,         0,     65535,, 0, 0, 0.00000, -777\r\n");
}

TEST(OziWaypoints, WrittenFileReadsBack) {
    auto a = oziWaypoint(55.75222, 37.61556, u"Red, Square");
    a->time = os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true);
    a->description = os::String(u"By the wall");
    a->proximity = 120;
    a->altitude = 150.5f;
    // The accented letter lies outside ASCII and has to survive the code page in both directions.
    auto b = oziWaypoint(-89.5, 179.99999, u"Caf\u00E9");
    b->flags |= Waypoint::kNoAltitude;
    ExportContent content;
    content.waypoints = {a.get(), b.get()};
    const std::string file = oziWritten(*makeOziWaypointWriter(content));

    OziImportList list;
    ASSERT_TRUE(makeOziWaypointReader(oziInput(file))->read(list));
    ASSERT_EQ(list.items.size(), 2u);
    const Waypoint& ra = *list.items[0];
    // The 0xD1 byte from the writer is turned back into a comma by the reader.
    EXPECT_EQ(os::toUtf8String(ra.name), "Red, Square");
    EXPECT_EQ(os::toUtf8String(ra.description), "By the wall");
    EXPECT_NEAR(ra.position.x, a->position.x, 2);
    EXPECT_NEAR(ra.position.y, a->position.y, 2);
    // Five decimals of a day are 0.864 s.
    const double written = ra.time.toUnixTime() + ra.time.millisecond / 1000.0;
    // Rounding to five decimals is off by at most half a step, 0.432 s, so 0.44 leaves a little
    // room.
    EXPECT_NEAR(written, a->time.toUnixTime(), 0.44);
    EXPECT_FLOAT_EQ(ra.proximity, 120);
    ASSERT_TRUE(ra.hasAltitude());
    // 150.5 m are written as about 493.76642 feet and come back as roughly 150.500005 m.
    EXPECT_NEAR(ra.altitude, 150.5, 1e-3);

    const Waypoint& rb = *list.items[1];
    EXPECT_EQ(rb.name, os::String(u"Caf\u00E9"));
    EXPECT_NEAR(rb.position.x, b->position.x, 120) << "five decimals hold about a metre";
    EXPECT_FALSE(rb.hasAltitude());
    // The reader sets the altitude to 0 together with the flag when it meets -777.
    EXPECT_EQ(rb.altitude, 0);
}

TEST(OziWaypoints, ReaderFieldRules) {
    const std::string file = std::string(kOziWptHeader) +
                             // fields 12 on missing: no description; nothing past the date
                             "1,Short,10.5,20.5,45419.5,0,1,3,0,65535,ignored\r\n"
                             "\r\n"
                             // no coordinates: skipped
                             "2,NoPlace,north,20.5,45419.5\r\n"
                             // altitude that does not parse: the new record's default
                             "3,Odd,11,21,0,0,1,3,0,65535,desc,0,0,x,high\r\n"
                             // -777 and less mean none
                             "4,Low,12,22,,0,1,3,0,65535,d,0,0,5,-800\r\n"
                             "5,Deep,13,23,,0,1,3,0,65535,d,0,0,5,-776,6,0,17\r\n";
    OziImportList list;
    ASSERT_TRUE(makeOziWaypointReader(oziInput(file))->read(list));
    // Of the six lines after the header, the blank one and the one without coordinates add
    // nothing, so "Odd" is item 1 and "Low" item 2.
    ASSERT_EQ(list.items.size(), 4u);
    const os::DateTime importTime = list.items[1]->time;

    EXPECT_EQ(os::toUtf8String(list.items[0]->name), "Short");
    // The text "ignored" stands in the description field but is the last one, and a description
    // needs a field after it.
    EXPECT_TRUE(list.items[0]->description.isEmpty());
    EXPECT_EQ(list.items[0]->time.toUnixTime(),
              os::DateTime::fromFields(2024, 5, 7, 12, 0, 0, 0, true).toUnixTime());

    EXPECT_EQ(os::toUtf8String(list.items[1]->name), "Odd");
    EXPECT_EQ(os::toUtf8String(list.items[1]->description), "desc");
    EXPECT_TRUE(importTime.isValid()) << "date 0 keeps the time of the import";
    // The proximity "x" is not a number and leaves the default; the altitude is still read from
    // the field after it.
    EXPECT_EQ(list.items[1]->proximity, 0);
    EXPECT_FALSE(list.items[1]->hasAltitude());

    EXPECT_FALSE(list.items[2]->hasAltitude());
    EXPECT_FLOAT_EQ(list.items[2]->proximity, 5);
    ASSERT_TRUE(list.items[3]->hasAltitude());
    // The three fields after the altitude are not read and do no harm.
    EXPECT_NEAR(list.items[3]->altitude, -236.5248, 1e-3);

    // Another datum: nothing is read.
    OziImportList none;
    EXPECT_FALSE(makeOziWaypointReader(oziInput("OziExplorer Waypoint File Version 1.1\r\nPulkovo 1942\r\n"
                                                "Reserved 2\r\nReserved 3\r\n1,A,1,2\r\n"))
                     ->read(none));
    EXPECT_TRUE(none.items.empty());
}

// --- Routes -------------------------------------------------------------------

struct OziProgress : os::ProgressBase {
    OziProgress() : os::ProgressBase(os::String(), 0, 100) {}
    void setValue(std::int32_t value, bool) override { values.push_back(value); }
    // With cancelAt at 0 the run is not cancelled; with 2 it reports a cancel from the second
    // recorded value on.
    bool isCancelled() const override { return cancelAt != 0 && values.size() >= cancelAt; }
    std::vector<std::int32_t> values;
    std::size_t cancelAt = 0;
};

// Latitude comes first here as well, so the calls read like the file lines.
app::RoutePlanPoint oziPlanPoint(double latitude, double longitude, const char16_t* name) {
    return app::RoutePlanPoint(os::Point{os::geo::degreesToUnits(longitude),
                                         os::geo::degreesToUnits(latitude)},
                               os::String(name));
}

// A plain copy of what a route reader returned. Each position holds latitude first, then
// longitude.
struct OziReadRoute {
    std::string name;
    std::string description;
    std::vector<std::string> points;
    std::vector<std::pair<double, double>> positions;
};

// Takes each route's name, then its points, then moves on with nextTrack, whose result is not
// needed because the loop asks atEnd. The limit of 100 stops a reader that does not advance.
std::vector<OziReadRoute> oziReadRoutes(ExchangeReader& reader) {
    std::vector<OziReadRoute> routes;
    reader.rewind();
    while (!reader.atEnd() && routes.size() < 100) {
        EXPECT_TRUE(reader.isRoute());
        app::RouteDescription route;
        OziProgress progress;
        OziReadRoute read;
        os::String name;
        reader.currentName(name);
        read.name = os::toUtf8String(name);
        if (reader.readRoute(route, progress)) {
            read.description = os::toUtf8String(route.firstDescription);
            for (std::uint32_t i = 0; i < route.points.size(); ++i) {
                read.points.push_back(os::toUtf8String(route.points[i].name));
                read.positions.emplace_back(os::geo::unitsToDegrees(route.points[i].y),
                                            os::geo::unitsToDegrees(route.points[i].x));
            }
        }
        // Added even when readRoute returns false, so a failed route still shows up by name, with
        // no points, and the indexes in the tests keep matching the file.
        routes.push_back(read);
        reader.nextTrack();
    }
    return routes;
}

TEST(OziRoutes, WriterLinesByteForByte) {
    app::RouteDescription route;
    route.name = os::String(u"Tour, north");
    route.firstDescription = os::String(u"Morning");
    route.points.pushBack(oziPlanPoint(55.75222, 37.61556, u"Start"));
    // An unnamed point inside the route is expected to get a name made from its number, here
    // "_auto1".
    route.points.pushBack(oziPlanPoint(55.76, 37.62, u""));
    route.points.pushBack(oziPlanPoint(-55.77, -37.63, u"End"));
    ExportContent content;
    // The content holds a pointer, so the change made to the route further down is seen by the
    // next writer built from the same content.
    content.route = &route;
    auto writer = makeOziRouteWriter(content);
    EXPECT_FALSE(writer->textSafe());
    const std::string header = "OziExplorer Route File Version 1.0\r\nWGS 84\r\nReserved 1\r\nReserved 2\r\n";
    EXPECT_EQ(oziWritten(*writer), header +
                                       "R,0,Tour\xD1 north,Morning,4289331455\r\n"
                                       "W,0,2,0,Start,55.75222,37.61556, ,0,1,3,0,65535,,0,0,\r\n"
                                       "W,0,2,1,_auto1,55.76000,37.62000, ,0,1,3,0,65535,,0,0,\r\n"
                                       "W,0,3,2,End,-55.77000,-37.63000, ,0,1,3,0,65535,,0,0,\r\n");

    // An unnamed start is left out and the numbers start at 0.
    route.points[0].name = os::String();
    // With the start left out, the second point becomes number 0 and its made-up name follows as
    // "_auto0"; the end moves from 2 to 1.
    EXPECT_EQ(oziWritten(*makeOziRouteWriter(content)),
              header +
                  "R,0,Tour\xD1 north,Morning,4289331455\r\n"
                  "W,0,2,0,_auto0,55.76000,37.62000, ,0,1,3,0,65535,,0,0,\r\n"
                  "W,0,3,1,End,-55.77000,-37.63000, ,0,1,3,0,65535,,0,0,\r\n");

    // Without a route only the header is written.
    EXPECT_EQ(oziWritten(*makeOziRouteWriter(ExportContent())), header);
}

TEST(OziRoutes, ExportedRouteLosesItsMadeUpPointsOnImport) {
    app::RouteDescription route;
    route.name = os::String(u"Tour, north");
    route.firstDescription = os::String(u"Morning");
    route.points.pushBack(oziPlanPoint(55.75222, 37.61556, u"Start"));
    // Two unnamed points in a row, both written with made-up names that the reader is expected to
    // drop again.
    route.points.pushBack(oziPlanPoint(55.76, 37.62, u""));
    route.points.pushBack(oziPlanPoint(55.765, 37.625, u""));
    route.points.pushBack(oziPlanPoint(-55.77, -37.63, u"End, west"));
    ExportContent content;
    content.route = &route;
    auto reader = makeOziRouteReader(oziInput(oziWritten(*makeOziRouteWriter(content))));
    const std::vector<OziReadRoute> routes = oziReadRoutes(*reader);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].name, "Tour, north");
    EXPECT_EQ(routes[0].description, "Morning");
    // Only the points the user named come back, with the comma in "End, west" restored.
    EXPECT_EQ(routes[0].points, (std::vector<std::string>{"Start", "End, west"}));
    EXPECT_NEAR(routes[0].positions[1].first, -55.77, 1e-5);
    EXPECT_NEAR(routes[0].positions[1].second, -37.63, 1e-5);
}

// The fifth line is a parameter because it varies between tests: most put the first route line
// there, one puts a line naming the tool that made the file.
std::string oziRteFile(const std::string& fifth, const std::vector<std::string>& lines) {
    std::string text =
        "OziExplorer Route File Version 1.0\r\nWGS 84\r\nReserved 1\r\nReserved 2\r\n" + fifth + "\r\n";
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

TEST(OziRoutes, PointFilterFollowsTheWriter) {
    // Mixes the kinds of name the filter tells apart: made-up names at the start and inside, one
    // that begins with a number, and two ordinary ones.
    const std::vector<std::string> points = {
        "W,1,1,1,_auto1,55.1,37.1,", "W,1,2,2,12 Main Street,55.2,37.2,", "W,1,3,3,Middle,55.3,37.3,",
        "W,1,4,4,_auto4,55.4,37.4,", "W,1,5,5,Last,55.5,37.5,",
    };
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> kept;
    };
    // Carries its own route line because the fifth line of that file is taken by the tool's name.
    std::vector<std::string> tour = {"R,1,Tour,,"};
    tour.insert(tour.end(), points.begin(), points.end());
    // The same points behind one whose name is just the number 7, which changes how the names that
    // follow are filtered.
    std::vector<std::string> withNumbers = {"W,1,1,1,7,55.05,37.05,"};
    withNumbers.insert(withNumbers.end(), points.begin(), points.end());
    std::string large = oziRteFile("R,1,Tour,,", withNumbers);
    std::string padding;
    // Adds point lines until the file reaches 12000 bytes, so that the same first route is tested
    // in a small and in a large file.
    for (int i = 0; large.size() + padding.size() < 12000; ++i) {
        padding += "W,1,9,9,Pad" + std::to_string(i) + ",56,38,\r\n";
    }
    // The padding is a second route, so the first keeps its own ends.
    large += "R,2,Other,,\r\n" + padding;
    // The last two cases start with the same route and differ in file size: the small file keeps
    // four names, the large one just the first and last point.
    const Case cases[] = {
        {"the conversion tool keeps numbered names",
         oziRteFile("Generated by GPSBabel", tour),
         {"12 Main Street", "Middle", "Last"}},
        {"others lose numbered names too", oziRteFile("R,1,Tour,,", points), {"Middle", "Last"}},
        {"a small file of number lines drops made-up names",
         oziRteFile("R,1,Tour,,", withNumbers),
         {"7", "12 Main Street", "Middle", "Last"}},
        {"a large file of number lines keeps the ends", large, {"7", "Last"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reader = makeOziRouteReader(oziInput(c.file));
        const std::vector<OziReadRoute> routes = oziReadRoutes(*reader);
        // The large file holds a second route, so the count is a lower bound and the checks look
        // at the first route.
        ASSERT_GE(routes.size(), 1u);
        EXPECT_EQ(routes[0].name, "Tour");
        EXPECT_EQ(routes[0].points, c.kept);
    }
}

TEST(OziRoutes, RoutesDatumAndDamage) {
    const std::string file =
        oziRteFile("R,1,First,Desc one,255",
                   {"W,1,1,1,A,55.1,37.1,", "W,1,2,2,B,55.2,37.2,", "", "R,2,Second,,",
                    "W,2,1,1,C,55.3,37.3,", "W,2,2,2,D,bad,37.4,", "W,2,3,3,E,55.5,37.5,", "R,3,Empty",
                    "R,4,Fourth,,", "W,4,1,1,F,55.6,37.6,"});
    auto reader = makeOziRouteReader(oziInput(file));
    const std::vector<OziReadRoute> routes = oziReadRoutes(*reader);
    // Damage in the second route does not cost the file its later routes, unlike a track file,
    // where a damaged point ends the reading.
    ASSERT_EQ(routes.size(), 4u);
    EXPECT_EQ(routes[0].name, "First");
    EXPECT_EQ(routes[0].description, "Desc one");
    EXPECT_EQ(routes[0].points, (std::vector<std::string>{"A", "B"}));
    // E is a good line but follows the damaged D, so it is dropped with it.
    EXPECT_EQ(routes[1].points, (std::vector<std::string>{"C"})) << "a damaged point line ends the route";
    // The line "R,3,Empty" stops after the name, and a route without description or points is
    // still listed.
    EXPECT_EQ(routes[2].name, "Empty");
    EXPECT_TRUE(routes[2].points.empty());
    EXPECT_EQ(routes[3].points, (std::vector<std::string>{"F"}));

    GpsFix fix;
    // The helper left the reader at its end, where a false result would prove nothing.
    reader->rewind();
    EXPECT_FALSE(reader->readPoint(fix)) << "routes have no track points";

    std::string otherDatum = file;
    otherDatum.replace(otherDatum.find("WGS 84"), 6, "WGS 72");
    auto refused = makeOziRouteReader(oziInput(otherDatum));
    EXPECT_TRUE(refused->atEnd());
    EXPECT_TRUE(oziReadRoutes(*refused).empty());
}

TEST(OziRoutes, ReadRouteReportsProgressAndStopsOnCancel) {
    const std::string file =
        oziRteFile("R,1,First,,", {"W,1,1,1,A,55.1,37.1,", "W,1,2,2,B,55.2,37.2,", "W,1,3,3,C,55.3,37.3,"});
    auto reader = makeOziRouteReader(oziInput(file));
    app::RouteDescription route;
    OziProgress progress;
    ASSERT_TRUE(reader->readRoute(route, progress));
    // One report for each of the three points.
    ASSERT_EQ(progress.values.size(), 3u);
    EXPECT_LT(progress.values[0], progress.values[1]);
    // The last point is also the last line of the file, so progress ends at the full scale.
    EXPECT_EQ(progress.values[2], 100);

    reader->rewind();
    app::RouteDescription cancelled;
    OziProgress cancelling;
    cancelling.cancelAt = 2;
    EXPECT_FALSE(reader->readRoute(cancelled, cancelling));
    // The cancel shows after the second report, and the third point is then neither reported nor
    // read; the result is false although the file is good.
    EXPECT_EQ(cancelling.values.size(), 2u);
}

TEST(OziRoutes, HandheldRoutesKeepEveryPoint) {
    // The line marks appear in both cases, "H3" and "h3", and both must be recognised.
    const std::string file =
        "H1,OziExplorer CE Route2 File Version 1.0\r\n"
        "h2,WGS 84\r\n"
        "H3,Tour, comma-free,7\r\n"
        "W,_auto1,55.1,37.1,0\r\n"
        "W,12,55.2,37.2,0\r\n"
        "W,End\xD1 west,-55.3,-37.3,0\r\n"
        "h3,Second\r\n"
        "W,X,1,2\r\n";
    auto reader = makeOziRoute2Reader(oziInput(file));
    const std::vector<OziReadRoute> routes = oziReadRoutes(*reader);
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].name, "Tour");
    // The name ends at the first comma and the next field is the description. Its leading blank
    // stays, since text fields lose trailing blanks only.
    EXPECT_EQ(routes[0].description, " comma-free");
    // Nothing is filtered here: "_auto1" and "12" stay, names that the filter of the other route
    // format can drop. The byte 0xD1 still becomes a comma.
    EXPECT_EQ(routes[0].points, (std::vector<std::string>{"_auto1", "12", "End, west"}));
    EXPECT_NEAR(routes[0].positions[2].first, -55.3, 1e-6);
    EXPECT_EQ(routes[1].name, "Second");
    EXPECT_TRUE(routes[1].description.empty());
    EXPECT_EQ(routes[1].points, (std::vector<std::string>{"X"}));

    std::string otherDatum = file;
    otherDatum.replace(otherDatum.find("WGS 84"), 6, "Tokyo");
    EXPECT_TRUE(oziReadRoutes(*makeOziRoute2Reader(oziInput(otherDatum))).empty());
}

// --- Entries ------------------------------------------------------------------

TEST(OziFormats, EntriesRecogniseTheirFilesByContent) {
    os::FormatList imports;
    addPltTrackFormat(imports);
    addOziRouteFormats(imports);
    // One entry from the track call and two from the route call; the loop below relies on that
    // order.
    ASSERT_EQ(imports.count(), 3u);
    const struct {
        const char16_t* name;
        const char16_t* mask;
        const char16_t* extension;
    } entries[] = {{u"OziExplorer track", u"*.plt", u"plt"},
                   {u"OziExplorer routes", u"*.rte", u"rte"},
                   {u"OziCE routes", u"*.rt2", u"rt2"}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(os::String(imports.at(i)->displayName().text), os::String(entries[i].name));
        EXPECT_EQ(imports.at(i)->mask(), os::String(entries[i].mask));
        EXPECT_EQ(imports.at(i)->extension(), os::String(entries[i].extension));
    }

    // No file name is passed, so the entry has to be chosen from the bytes alone.
    auto track = createReaderFor(imports, oziInput(oziPltFile("WGS 84", "Walk", {"55.1,37.1,1,100,,,"})));
    ASSERT_TRUE(track);
    EXPECT_FALSE(track->isRoute());
    EXPECT_EQ(oziTrackNames(*track), (std::vector<std::string>{"Walk"}));
    // The first line is in capitals with a small "h1", so recognition must not depend on case.
    auto handheld = createReaderFor(
        imports,
        oziInput("h1,OZIEXPLORER CE ROUTE2 FILE Version 1.0\r\nH2,WGS 84\r\nH3,Tour\r\nW,A,1,2\r\n"));
    ASSERT_TRUE(handheld);
    EXPECT_TRUE(handheld->isRoute());
    EXPECT_EQ(oziTrackNames(*handheld), (std::vector<std::string>{"Tour"}));
    // A null reader is the expected answer when no entry recognises the content.
    EXPECT_FALSE(createReaderFor(imports, oziInput(kOziWptHeader)))
        << "no waypoint file among tracks and routes";

    os::FormatList waypointImports;
    addWptWaypointImportFormat(waypointImports);
    auto waypoints =
        createWaypointReaderFor(waypointImports, oziInput(std::string(kOziWptHeader) + "1,A,1,2\r\n"));
    ASSERT_TRUE(waypoints);
    OziImportList list;
    EXPECT_TRUE(waypoints->read(list));
    EXPECT_EQ(list.items.size(), 1u);

    os::FormatList exports;
    addWptWaypointExportFormat(exports);
    addRteRouteExportFormat(exports);
    ASSERT_EQ(exports.count(), 2u);
    // dynamic_cast gives null both for an extension that was not found and for an entry that is no
    // export format, so the assertion below covers the two.
    auto* wpt = dynamic_cast<ExportFormat*>(exports.findByExtension(os::String(u"wpt")));
    auto* rte = dynamic_cast<ExportFormat*>(exports.findByExtension(os::String(u"rte")));
    ASSERT_TRUE(wpt && rte);
    EXPECT_EQ(os::String(wpt->displayName().text), os::String(u"OziExplorer waypoints"));
    EXPECT_EQ(os::String(rte->displayName().text), os::String(u"OziExplorer routes"));
    const ExportContent nothing;
    // An empty content still gives a complete header.
    EXPECT_EQ(oziWritten(*wpt->createWriter(nothing)), kOziWptHeader);
    // The first 34 characters are the version line without its line end.
    EXPECT_EQ(oziWritten(*rte->createWriter(nothing)).substr(0, 34), "OziExplorer Route File Version 1.0");
}

}  // namespace
}  // namespace tracks

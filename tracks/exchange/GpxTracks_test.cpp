/*
 * Checks that GPX track text turns into fixes and that fixes turn into GPX text. Reader cases wrap
 * a document in a memory stream, hand it to makeGpxTrackReader and look at flags, values, names
 * and the end state. Writer cases go through writtenLog, which drives header, tracks, points and
 * finish, in that order, into a byte buffer. Two cases put files in a temporary folder and run
 * outside programs over them, so they fail where those programs are not installed. The reader only
 * moves forward, so reading a document twice needs a rewind in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "tracks/exchange/Gpx.h"

namespace tracks {
namespace {

// Owns the bytes it streams. The base is built before the member exists, so it starts on null with
// length zero and gets the real range in the constructor body.
class GpxTrackBytes final : public os::CMemoryInputStream {
public:
    explicit GpxTrackBytes(std::string bytes) : os::CMemoryInputStream(nullptr, 0), bytes_(std::move(bytes)) {
        // The range is taken from the member, not from the parameter, which has been moved from
        // and dies with the constructor.
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }

private:
    std::string bytes_;
};

// The text is copied into the stream, so a caller can pass a temporary concatenation.
std::unique_ptr<ExchangeReader> gpxTrackReaderOf(const std::string& text) {
    return makeGpxTrackReader(std::make_unique<GpxTrackBytes>(text));
}

std::string utf8Of(const os::String& text) { return os::toUtf8String(text); }

// Opens the root element without closing it, so a case adds its own end tag or leaves it off to
// stand for a cut file.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.0\">\n";

// Coordinates are passed as text so that a case can give one that is no number, such as "north".
// The children go in as raw markup, without escaping.
std::string point(const char* lat, const char* lon, const std::string& children = "") {
    return std::string("<trkpt lat=\"") + lat + "\" lon=\"" + lon + "\">" + children + "</trkpt>\n";
}

// Every point the reader gives until it has none, each into a fresh fix.
std::vector<app::GpsFix> allPoints(ExchangeReader& reader) {
    std::vector<app::GpsFix> points;
    // readPoint keeps flag bits that are already set, so a reused fix would carry bits over from
    // the point before.
    for (app::GpsFix fix; reader.readPoint(fix); fix = app::GpsFix()) points.push_back(fix);
    return points;
}

TEST(GpxTrackReader, ReadsEveryValueOfAPointByTheTable) {
    const std::string text = kHead + "<trk><name>Drive</name><trkseg>\n" +
                             point("52.5", "13.25",
                                   "<ele>34.5</ele><geoidheight>47.25</geoidheight>"
                                   "<time>2024-05-07T12:20:30+02:00</time><hdop>1.5</hdop><vdop>2.5</vdop>"
                                   "<sat>7</sat><fix>3D</fix><ele>35.5</ele>") +
                             "</trkseg></trk>\n</gpx>\n";
    auto reader = gpxTrackReaderOf(text);
    app::GpsFix fix;
    // These two bits have no element in the text, so they can be in the result only if readPoint
    // adds to the flags instead of replacing them.
    fix.flags = app::GpsFix::FIX_SIMULATED | app::GpsFix::FIX_DEPTH;
    ASSERT_TRUE(reader->readPoint(fix));
    EXPECT_EQ(fix.flags, app::GpsFix::FIX_POSITION | app::GpsFix::FIX_ALTITUDE |
                             app::GpsFix::FIX_GEOID_SEPARATION | app::GpsFix::FIX_TIME |
                             app::GpsFix::FIX_HDOP | app::GpsFix::FIX_VDOP |
                             app::GpsFix::FIX_SATELLITES_USED | app::GpsFix::FIX_MODE |
                             app::GpsFix::FIX_SIMULATED | app::GpsFix::FIX_DEPTH)
        << "the caller's bits stay";
    EXPECT_FLOAT_EQ(fix.latitude, 52.5f);
    EXPECT_FLOAT_EQ(fix.longitude, 13.25f);
    EXPECT_FLOAT_EQ(fix.altitude, 35.5f) << "the last occurrence wins";
    EXPECT_FLOAT_EQ(fix.geoidSeparation, 47.25f);
    EXPECT_FLOAT_EQ(fix.hdop, 1.5f);
    EXPECT_FLOAT_EQ(fix.vdop, 2.5f);
    EXPECT_EQ(fix.satellitesUsed, 7);
    EXPECT_EQ(fix.fixMode, 3);
    // 12:20:30 at +02:00 is 10:20:30 in UTC.
    EXPECT_EQ(fix.time.hour, 10) << "the zone is applied";
    EXPECT_EQ(fix.time.minute, 20);
    EXPECT_TRUE(fix.time.utc);
    os::String name;
    reader->currentName(name);
    EXPECT_EQ(utf8Of(name), "Drive");
    EXPECT_FALSE(reader->readPoint(fix));
    EXPECT_TRUE(reader->atEnd());
}

// A value whose text does not parse clears nothing and fails nothing: the point is still read,
// just without that flag.
TEST(GpxTrackReader, TextsThatDoNotParseLeaveTheirValuesOut) {
    struct Case {
        const char* children;
        std::uint32_t expected;  // beside the position
        // Compared only where FIX_MODE is expected; the 0 in the other rows is a filler.
        std::int32_t mode;
    };
    // A number must fill its whole text: "12m", " 12", "12 " and the exponent form "1e3" are left
    // out, while "-5." passes. Fix texts match in either case, but a trailing blank spoils them.
    // "none" and "invalid" set the flag with mode 0, which is not the same as having no flag.
    const Case cases[] = {
        {"<ele>12m</ele><sat>-1</sat><hdop></hdop>", 0, 0},
        {"<ele> 12</ele><vdop>1e3</vdop>", 0, 0},
        {"<time>yesterday</time><fix>3d</fix>", app::GpsFix::FIX_MODE, 3},
        {"<fix>2D</fix>", app::GpsFix::FIX_MODE, 2},
        {"<fix>dgps</fix>", app::GpsFix::FIX_MODE, 5},
        {"<fix>PPS</fix>", app::GpsFix::FIX_MODE, 6},
        {"<fix>none</fix>", app::GpsFix::FIX_MODE, 0},
        {"<fix>invalid</fix>", app::GpsFix::FIX_MODE, 0},
        {"<fix>3d </fix>", 0, 0},
        {"<fix>rtk</fix>", 0, 0},
        {"<time>2024-05-07T10:20:30Z</time><sat>12 </sat>", app::GpsFix::FIX_TIME, 0},
        {"<sat>12</sat><ele>-5.</ele>", app::GpsFix::FIX_SATELLITES_USED | app::GpsFix::FIX_ALTITUDE, 0},
    };
    for (const Case& c : cases) {
        auto reader =
            gpxTrackReaderOf(kHead + "<trk><trkseg>" + point("1", "2", c.children) + "</trkseg></trk></gpx>");
        app::GpsFix fix;
        ASSERT_TRUE(reader->readPoint(fix)) << c.children;
        EXPECT_EQ(fix.flags, app::GpsFix::FIX_POSITION | c.expected) << c.children;
        if (fix.flags & app::GpsFix::FIX_MODE) {
            EXPECT_EQ(fix.fixMode, c.mode) << c.children;
        }
        // A prepared fix mode stays where the point has none.
        reader->rewind();
        // The same point is read again into a fix that already has a mode, to tell "overwritten"
        // from "left alone".
        app::GpsFix prepared;
        prepared.flags = app::GpsFix::FIX_MODE;
        prepared.fixMode = app::GpsFix::kMode3D;
        ASSERT_TRUE(reader->readPoint(prepared)) << c.children;
        EXPECT_TRUE(prepared.has(app::GpsFix::FIX_MODE)) << c.children;
        // With "none" the prepared 3 becomes 0; with "rtk" it stays 3.
        EXPECT_EQ(prepared.fixMode, (c.expected & app::GpsFix::FIX_MODE) ? c.mode : app::GpsFix::kMode3D)
            << c.children;
    }
}

TEST(GpxTrackReader, SegmentsJoinAndTracksRunOnUntilTheEnd) {
    // Behind a byte-order mark, two segments in the first track, a second
    // track behind an element of another name, which is read through.
    const std::string text = "\xEF\xBB\xBF" + kHead + "<trk><name>One</name><trkseg>" + point("1", "1") +
                             point("1", "1.001") + "</trkseg><trkseg>" + point("1", "1.002") +
                             "</trkseg></trk>\n" + "<wrapper><trk><name>Two</name><trkseg>" +
                             point("2", "2") + "<trkpt lat=\"2\" lon=\"2.001\"/>" +
                             "</trkseg></trk></wrapper></gpx>\n";
    auto reader = gpxTrackReaderOf(text);
    std::vector<float> longitudes;
    app::GpsFix fix;
    while (!reader->trackEnded() && reader->readPoint(fix)) longitudes.push_back(fix.longitude);
    // All five come out of one loop, so trackEnded does not turn true at the end of the first
    // track; otherwise the list would stop at 1.002. The last point is an empty element, which
    // counts as a point too.
    EXPECT_EQ(longitudes, (std::vector<float>{1.0f, 1.001f, 1.002f, 2.0f, 2.001f}));
    os::String name;
    reader->currentName(name);
    // The name is that of the track the last point came from, not of the first one.
    EXPECT_EQ(utf8Of(name), "Two");

    // Across the segment break the heading and speed go on; across the
    // track break they start again.
    reader->rewind();
    const std::vector<app::GpsFix> points = allPoints(*reader);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_FALSE(points[0].has(app::GpsFix::FIX_HEADING));
    // This is the first point of the second segment, so its heading can only come from the last
    // point of the first segment.
    EXPECT_TRUE(points[2].has(app::GpsFix::FIX_HEADING));
    // From longitude 1.001 to 1.002 at the same latitude the way is due east, hence 90 degrees.
    EXPECT_NEAR(points[2].heading, 90.0, 1e-3);
    // The first point of the second track has no point before it in its own track.
    EXPECT_FALSE(points[3].has(app::GpsFix::FIX_HEADING));
    EXPECT_TRUE(points[4].has(app::GpsFix::FIX_HEADING));
}

// nextName gives one entry per track, whether or not the track has a name or points: the second
// has no name and yields an empty string, the third has no points and is listed all the same.
TEST(GpxTrackReader, NamesAreListedPerTrack) {
    const std::string text = kHead + "<trk><name>First &amp; best</name><trkseg>" + point("1", "1") +
                             "</trkseg></trk><trk><trkseg>" + point("2", "2") + "</trkseg></trk>" +
                             "<trk><name>\xF0\x9F\x9A\x97, third</name></trk></gpx>\n";
    auto reader = gpxTrackReaderOf(text);
    std::vector<std::string> names;
    os::String name;
    while (reader->nextName(name)) names.push_back(utf8Of(name));
    EXPECT_EQ(names, (std::vector<std::string>{"First & best", "", "\xF0\x9F\x9A\x97, third"}));
    // The call that ends the loop also clears the string, so the last name does not linger in it.
    EXPECT_TRUE(name.isEmpty());

    // A waypoint's name is not a track name, so this document has no names and no points.
    auto none = gpxTrackReaderOf(kHead + "<wpt lat=\"1\" lon=\"2\"><name>Only</name></wpt></gpx>\n");
    // Filled beforehand, so that an empty string afterwards proves the failing call cleared it.
    name = u"stale";
    EXPECT_FALSE(none->nextName(name));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(none->atEnd());
    app::GpsFix fix;
    EXPECT_FALSE(none->readPoint(fix));
}

// Damage stops the reader for good, but the points before it have been given out by then.
TEST(GpxTrackReader, DamageEndsTheReadingButKeepsWhatCame) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t points;
    };
    // Each case begins with these two good points, which is why each expects 2.
    const std::string track = kHead + "<trk><trkseg>" + point("1", "1") + point("1", "1.5");
    // The first two texts have a good point behind the damaged one. It must not be counted: the
    // reader ends there and does not skip ahead to the next point.
    const Case cases[] = {
        {"a latitude that is no number",
         track + point("north", "1") + point("1", "2") + "</trkseg></trk></gpx>", 2},
        {"no longitude", track + "<trkpt lat=\"1\"></trkpt>" + point("1", "2") + "</trkseg></trk></gpx>", 2},
        {"markup broken", track + "<trkpt lat=\"1\" lon=\"2\"><ele>1</ele><=></trkpt></trkseg></trk></gpx>",
         2},
        {"cut inside a point", track + "<trkpt lat=\"1\" lon=\"2\"><ele>1</el", 2},
        {"bad UTF-8", track + "<trkpt lat=\"1\" lon=\"2\"><name>\xFF\xFE</name></trkpt></trkseg></trk></gpx>",
         2},
        {"cut after the points", track, 2},
    };
    for (const Case& c : cases) {
        auto reader = gpxTrackReaderOf(c.text);
        EXPECT_EQ(allPoints(*reader).size(), c.points) << c.what;
        // Damage looks the same to the caller as a normal end.
        EXPECT_TRUE(reader->atEnd()) << c.what;
        app::GpsFix fix;
        EXPECT_FALSE(reader->readPoint(fix)) << c.what;
        // rewind lifts the end state, and the second pass stops at the same place as the first.
        reader->rewind();
        EXPECT_EQ(allPoints(*reader).size(), c.points) << c.what << ", read again";
    }
}

// progress(100) scales the position in the stream to the range 0 to 100.
TEST(GpxTrackReader, ProgressFollowsTheBytesRead) {
    std::string text = kHead + "<trk><trkseg>";
    // Points of equal length make the share of points read nearly the share of bytes read.
    for (int i = 0; i < 200; ++i) text += point("1", "1");
    text += "</trkseg></trk></gpx>\n";
    auto reader = gpxTrackReaderOf(text);
    app::GpsFix fix;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(reader->readPoint(fix));
    // A point takes 32 bytes here, so after 100 of them about 3270 of some 6490 bytes are used,
    // close to 50. The margin leaves room for bytes taken ahead.
    EXPECT_NEAR(reader->progress(100), 50, 3);
    while (reader->readPoint(fix)) {
    }
    EXPECT_EQ(reader->progress(100), 100);
}

// --- Writing ---------------------------------------------------------------------

std::string writtenLog(const std::vector<app::GpsFix>& fixes, const std::vector<int>& newTrackBefore) {
    os::CBufferOutputStream stream(64);
    os::DataWriter writer(stream);
    writer.setMode(os::DataWriter::kUtf8);
    GpxTrackRecordWriter gpx(writer);
    gpx.writeHeader(os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true));
    int track = 0;
    // Runs one step past the last fix, so that a track can also be begun behind all points.
    for (std::size_t i = 0; i <= fixes.size(); ++i) {
        for (int before : newTrackBefore) {
            if (before == static_cast<int>(i)) {
                char name[16];
                // The number counts the calls of beginTrack, not the tracks that end up in the
                // log.
                std::snprintf(name, sizeof name, "Track %03d", track++);
                gpx.beginTrack(os::fromUtf8(name, std::strlen(name)));
            }
        }
        if (i < fixes.size()) gpx.writePoint(fixes[i]);
    }
    // finish must come before the bytes are taken, or the closing tags would be missing from the
    // text.
    gpx.finish();
    const auto& bytes = stream.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Fills each value whatever the flags say, so an element that shows up without its flag means the
// writer looked at the value instead of the flag.
app::GpsFix logFix(float latitude, float longitude, std::uint32_t flags, std::int32_t mode = 3) {
    app::GpsFix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.altitude = 34.25f;
    fix.geoidSeparation = -1.5f;
    fix.time = os::DateTime::fromFields(2024, 5, 7, 10, 20, 31, 0, true);
    // 1.25 is exact in binary and lies halfway between two tenths; the log has 1.2. The 24.96
    // below rounds up and carries, giving 25.0.
    fix.hdop = 1.25f;
    fix.vdop = 24.96f;
    fix.satellitesUsed = 9;
    fix.fixMode = mode;
    fix.flags = app::GpsFix::FIX_POSITION | flags;
    return fix;
}

TEST(GpxTrackRecordWriter, WritesTheLogLayout) {
    const std::uint32_t all = app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_GEOID_SEPARATION |
                              app::GpsFix::FIX_TIME | app::GpsFix::FIX_HDOP | app::GpsFix::FIX_VDOP |
                              app::GpsFix::FIX_SATELLITES_USED | app::GpsFix::FIX_MODE;
    // The third fix has mode 0 and goes into a segment of its own. The fourth has mode 0 as well
    // but begins a track, and no empty segment may come before it. The fifth has mode 1, which
    // writes neither a fix element nor a new segment.
    const std::vector<app::GpsFix> fixes = {
        logFix(52.5f, -13.25f, all),
        logFix(52.5f, -13.0f, 0),
        logFix(1.0f, 2.0f, app::GpsFix::FIX_MODE, 0),
        logFix(1.0f, 2.5f, app::GpsFix::FIX_MODE, 0),
        logFix(3.0f, 4.0f, app::GpsFix::FIX_MODE, 1),
    };
    // The second beginTrack comes before any point of the first track and
    // is not written; the third closes the first track.
    const std::string text = writtenLog(fixes, {0, 0, 3});
    // The names go from 000 to 002 because the beginTrack that was not written had already used up
    // 001. The whole text is compared, so blanks and line ends count.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><gpx version=\"1.0\" creator=\"Orvalis 1.0.0 - "
        "https://orvalis.invalid\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns=\"http://www.topografix.com/GPX/1/0\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/0 "
        "http://www.topografix.com/GPX/1/0/gpx.xsd\">\n"
        "<metadata><time>2024-05-07T10:20:30Z</time></metadata>\n"
        "  <trk><name>Track 000</name>\n"
        "    <trkseg>\n"
        "      <trkpt lat=\"52.500000\" "
        "lon=\"-13.250000\"><ele>34.250000</ele><geoidheight>-1.500000</geoidheight>"
        "<time>2024-05-07T10:20:31Z</time><hdop>1.2</hdop><vdop>25.0</vdop><sat>9</sat><fix>3d</fix></"
        "trkpt>\n"
        "      <trkpt lat=\"52.500000\" lon=\"-13.000000\"></trkpt>\n"
        "    </trkseg>\n"
        "    <trkseg>\n"
        "      <trkpt lat=\"1.000000\" lon=\"2.000000\"><fix>none</fix></trkpt>\n"
        "    </trkseg>\n"
        "  </trk>\n"
        "  <trk><name>Track 002</name>\n"
        "    <trkseg>\n"
        "      <trkpt lat=\"1.000000\" lon=\"2.500000\"><fix>none</fix></trkpt>\n"
        "      <trkpt lat=\"3.000000\" lon=\"4.000000\"></trkpt>\n"
        "    </trkseg>\n"
        "  </trk>\n"
        "</gpx>\n";
    EXPECT_EQ(text, expected);
}

TEST(GpxTrackRecordWriter, FixModesMapToTheirTexts) {
    // Indexed by the fix mode; nullptr means that no fix element may be written.
    const char* expected[] = {"none", nullptr, "2d",   "3d",    "2d",   "dgps",
                              "dgps", "dgps",  "dgps", nullptr, nullptr};
    for (std::int32_t mode = 0; mode <= 10; ++mode) {
        const std::string text = writtenLog({logFix(1, 2, app::GpsFix::FIX_MODE, mode)}, {0});
        const std::size_t at = text.find("<fix>");
        if (expected[mode]) {
            EXPECT_NE(text.find(std::string("<fix>") + expected[mode] + "</fix>"), std::string::npos) << mode;
        } else {
            EXPECT_EQ(at, std::string::npos) << mode;
        }
        // What is written reads back as the mode's class.
        auto reader = gpxTrackReaderOf(text);
        app::GpsFix fix;
        ASSERT_TRUE(reader->readPoint(fix)) << mode;
        // Only the flag is compared, since several modes share one text: mode 8 is written as
        // "dgps", which reads back as 5.
        EXPECT_EQ(fix.has(app::GpsFix::FIX_MODE), expected[mode] != nullptr) << mode;
    }
}

// Read in binary, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The stream closes when the function returns, so the text is in the file before another program
// is started on it.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

// Twelve points, one second apart, with negative coordinates on both axes. Altitudes differ from
// point to point, so a lost or swapped point shows.
std::vector<app::GpsFix> driveFixes() {
    std::vector<app::GpsFix> fixes;
    for (int i = 0; i < 12; ++i) {
        app::GpsFix fix =
            logFix(static_cast<float>(-33.4489 + i * 0.0003), static_cast<float>(-70.6693 + i * 0.0002),
                   app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_TIME | app::GpsFix::FIX_MODE);
        fix.altitude = static_cast<float>(500 + i);
        // Starts five seconds before the new year, so the sixth point falls on midnight and
        // changes second, day, month and year together.
        fix.time = os::DateTime::fromFields(2024, 12, 31, 23, 59, 55, 0, true).addSeconds(i);
        // A single point without a fix in the middle makes the writer break the segment there.
        fix.fixMode = i == 6 ? 0 : 3;
        fixes.push_back(fix);
    }
    return fixes;
}

TEST(GpxTrackRecordWriter, OutsideReadersTakeTheLogPointForPoint) {
    ASSERT_TRUE(os::testing::programInstalled("xmllint"));
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    const os::testing::TempFolder folder("gpxlog");
    const std::vector<app::GpsFix> fixes = driveFixes();
    const std::string ours = folder.hostOf("ours.gpx");
    // The second track begins at the fifth point, so the log has a track break as well as the
    // segment break.
    writeFile(ours, writtenLog(fixes, {0, 4}));
    // --noout keeps the document itself off the output; only the exit status and any messages
    // matter. The path is quoted for the shell.
    const std::string lint = "xmllint --noout '" + ours + "' 2>&1";
    ASSERT_EQ(std::system(lint.c_str()), 0) << fileText(ours);

    const std::string back = folder.hostOf("back.gpx");
    const std::string command =
        "gpsbabel -t -i gpx -f '" + ours + "' -o gpx,gpxver=1.0 -F '" + back + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto reader = makeGpxTrackReader(std::make_unique<GpxTrackBytes>(fileText(back)));
    const std::vector<app::GpsFix> read = allPoints(*reader);
    ASSERT_EQ(read.size(), fixes.size()) << fileText(back);
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        SCOPED_TRACE(i);
        // Floats near 70 degrees lie about 7.6e-6 apart, so the margin is little more than one
        // step.
        EXPECT_NEAR(read[i].latitude, fixes[i].latitude, 1e-5);
        EXPECT_NEAR(read[i].longitude, fixes[i].longitude, 1e-5);
        EXPECT_NEAR(read[i].altitude, fixes[i].altitude, 1e-3);
        ASSERT_TRUE(read[i].has(app::GpsFix::FIX_TIME));
        EXPECT_EQ(read[i].time.toUnixTime(), fixes[i].time.toUnixTime());
    }
}

// The reader gets a document that neither it nor our writer produced, with names, times and values
// that are known from the fixture.
TEST(GpxTrackReader, ReadsWhatGpsbabelWrites) {
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    const os::testing::TempFolder folder("gpxread");
    // Our fixture in GPX 1.1 with extensions, which GPSBabel turns into its
    // own GPX 1.0.
    std::string fixture =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"orvalis tests\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<trk><name>\xF0\x9F\x9A\x97 drive, east</name><trkseg>\n";
    // Digits are glued onto a fixed prefix: latitudes run from 47.4910 to 47.4914, longitudes from
    // 19.0420 to 19.0428. Starting at 10 and 20 keeps the added part at two digits; the seconds
    // need i to stay below 10.
    for (int i = 0; i < 5; ++i) {
        fixture += "<trkpt lat=\"47.49" + std::to_string(10 + i) + "\" lon=\"19.04" +
                   std::to_string(20 + 2 * i) + "\"><ele>" + std::to_string(100 + i) +
                   ".5</ele><time>2024-06-01T08:00:0" + std::to_string(i) +
                   "Z</time><sat>8</sat><hdop>0.9</hdop></trkpt>\n";
    }
    fixture +=
        "</trkseg></trk>\n<trk><name>second</name><trkseg>\n"
        "<trkpt lat=\"1.5\" lon=\"2.5\"><time>2024-06-01T09:00:00Z</time></trkpt>\n"
        "</trkseg></trk>\n</gpx>\n";
    const std::string in = folder.hostOf("in.gpx");
    const std::string out = folder.hostOf("out.gpx");
    writeFile(in, fixture);
    const std::string command = "gpsbabel -t -i gpx -f '" + in + "' -o gpx,gpxver=1.0 -F '" + out + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    auto reader = makeGpxTrackReader(std::make_unique<GpxTrackBytes>(fileText(out)));
    std::vector<std::string> names;
    os::String name;
    while (reader->nextName(name)) names.push_back(utf8Of(name));
    EXPECT_EQ(names, (std::vector<std::string>{"\xF0\x9F\x9A\x97 drive, east", "second"}));
    // Listing the names has run the reader to the end, so it must go back before points can be
    // read.
    reader->rewind();
    const std::vector<app::GpsFix> read = allPoints(*reader);
    // Five points from the first track and one from the second.
    ASSERT_EQ(read.size(), 6u) << fileText(out);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Single precision at these degrees: a few millionths.
        EXPECT_NEAR(read[i].latitude, 47.4910 + i * 0.0001, 4e-6);
        // Floats step by about 1.9e-6 here and by about 3.8e-6 at the latitude above, so each
        // margin is about one step.
        EXPECT_NEAR(read[i].longitude, 19.0420 + i * 0.0002, 2e-6);
        EXPECT_FLOAT_EQ(read[i].altitude, 100.5f + i);
        EXPECT_EQ(read[i].time.toUnixTime(),
                  os::DateTime::fromFields(2024, 6, 1, 8, 0, i, 0, true).toUnixTime());
        EXPECT_EQ(read[i].satellitesUsed, 8);
        EXPECT_FLOAT_EQ(read[i].hdop, 0.9f);
        // The fixture gives no speed; it takes a point before to work one out, which the first
        // point lacks.
        EXPECT_EQ(read[i].has(app::GpsFix::FIX_SPEED), i > 0);
    }
    EXPECT_FLOAT_EQ(read[5].latitude, 1.5f);
}

}  // namespace
}  // namespace tracks

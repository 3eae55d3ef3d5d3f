/*
 * Runs the GPX waypoint reader and writer against hand-made texts, against each other and against
 * the outside programs xmllint and gpsbabel. Text goes in through a stream that owns its bytes,
 * and the reader asks the list for a record per waypoint it accepts and fills it. In the other
 * direction, stored records become an ExportContent, and the writer's bytes are compared with an
 * exact string or read back. New records start with a valid time and no altitude, so the tests can
 * tell a value the reader set from one it left alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "tracks/exchange/Gpx.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {
namespace {

// Owns the text it streams, so a reader that holds this stream needs nothing else kept alive. The
// base reads through a pointer into bytes_, which is why an object must stay where it was made;
// the tests create it behind a unique_ptr and hand that on.
class GpxWaypointBytes final : public os::CMemoryInputStream {
public:
    // The base is constructed before bytes_, so it starts on an empty range. Passing bytes_.data()
    // to it in the initializer list would use a string that does not exist yet.
    explicit GpxWaypointBytes(std::string bytes)
        : os::CMemoryInputStream(nullptr, 0), bytes_(std::move(bytes)) {
        // Must come after bytes_ has its final content, because a later change to the string could
        // move its characters away from the pointer given here.
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }

private:
    std::string bytes_;
};

// A valid time that no text in these tests contains. If a reader left it in a record without a
// time element, the isValid() checks below would fail.
const os::DateTime kImportTime = os::DateTime::fromFields(2030, 1, 2, 3, 4, 5, 0, true);

// New records as the import makes them: no altitude, type 18, label mode 1,
// the import's time.
class ImportedWaypoints final : public WaypointImportList {
public:
    // The list keeps ownership and hands out a plain pointer. Each record sits in its own heap
    // block, so pointers given out earlier stay good when the vector grows.
    Waypoint* append() override {
        auto waypoint = std::make_unique<Waypoint>();
        waypoint->flags = Waypoint::kNoAltitude;
        waypoint->setType(Waypoint::kDefaultType);
        waypoint->setLabelMode(1);
        waypoint->time = kImportTime;
        records.push_back(std::move(waypoint));
        return records.back().get();
    }
    std::vector<std::unique_ptr<Waypoint>> records;
};

std::string utf8(const os::String& text) { return os::toUtf8String(text); }
os::String text16(const std::string& text) { return os::fromUtf8(text.data(), text.size()); }

// Reads a text that must be accepted and returns its records. EXPECT_TRUE is used because the
// ASSERT macros return without a value and so do not compile here; callers check the record count
// before they index. An exception from the reader passes straight through to the calling test.
ImportedWaypoints readGpxWaypoints(const std::string& text) {
    ImportedWaypoints list;
    auto reader = makeGpxWaypointReader(std::make_unique<GpxWaypointBytes>(text));
    EXPECT_TRUE(reader->read(list));
    return list;
}

// Declares neither a default namespace nor the gpxx prefix. Elements such as gpxx:Depth are still
// expected to be found, so the reader has to go by the names as they are written, prefix included.
const std::string kWaypointHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.0\">\n";

// Three waypoints cover a full record, one whose elements must be refused and one without content.
// Refused values must leave what append() put in the record, apart from the time.
TEST(GpxWaypointReader, FillsTheRecordFromTheMappedElements) {
    const std::string text =
        kWaypointHead +
        "<wpt lat=\"-33.8567844\" lon=\"151.213108\"><ele>12.5</ele><name>Opera &lt;house&gt;</name>"
        "<desc>Sails</desc><time>2024-05-07T12:20:30+02:00</time><sym>Flag</sym>"
        "<extensions><gpxx:WaypointExtension><gpxx:Temperature>21.5</gpxx:Temperature>"
        "<gpxx:Proximity>150</gpxx:Proximity><gpxx:Depth>3.25</gpxx:Depth>"
        "<gpxx:Extensions><OrvalisWaypointType>221</OrvalisWaypointType></gpxx:Extensions>"
        "</gpxx:WaypointExtension></extensions></wpt>\n"
        // Names with another case or prefix are not the mapped ones.
        "<wpt lat=\"1\" lon=\"-180\"><gpxx:depth>4</gpxx:depth><Depth>5</Depth><NAME>x</NAME>"
        "<ele>high</ele><OrvalisWaypointType>300</OrvalisWaypointType></wpt>\n"
        "<wpt lat=\"2\" lon=\"3\"/>\n"
        "</gpx>";
    const ImportedWaypoints list = readGpxWaypoints(text);
    // Stops the test on a wrong count, since the records are indexed from here on.
    ASSERT_EQ(list.records.size(), 3u);

    const Waypoint& full = *list.records[0];
    // Longitude goes to x and latitude to y, although the file gives lat first. Both sides convert
    // the same decimal, so the units must match exactly.
    EXPECT_EQ(full.position.x, os::geo::degreesToUnits(151.213108));
    EXPECT_EQ(full.position.y, os::geo::degreesToUnits(-33.8567844));
    EXPECT_TRUE(full.hasAltitude());
    EXPECT_FLOAT_EQ(full.altitude, 12.5f);
    EXPECT_EQ(utf8(full.name), "Opera <house>");
    EXPECT_EQ(utf8(full.description), "Sails");
    // The offset is taken off: 12:20:30+02:00 is 10:20:30 in UTC.
    EXPECT_EQ(full.time.hour, 10);
    EXPECT_EQ(full.time.second, 30);
    EXPECT_EQ(full.flags & (Waypoint::kHasTemperature | Waypoint::kHasDepth),
              Waypoint::kHasTemperature | Waypoint::kHasDepth);
    EXPECT_FLOAT_EQ(full.temperature, 21.5f);
    EXPECT_FLOAT_EQ(full.proximity, 150.0f);
    EXPECT_FLOAT_EQ(full.depth, 3.25f);
    // The 221 inside the nested gpxx:Extensions element replaces the type that append() had set.
    EXPECT_EQ(full.type(), Waypoint::kHomeType);
    // The text says nothing about the label mode, so the value from append() has to survive the
    // import.
    EXPECT_EQ(full.labelMode(), 1);

    const Waypoint& plain = *list.records[1];
    EXPECT_EQ(plain.position.x, os::geo::degreesToUnits(-180.0));
    // Compares the whole flag word. "high" is no number, so kNoAltitude must stay; gpxx:depth and
    // Depth differ from gpxx:Depth, so no depth bit may appear.
    EXPECT_EQ(plain.flags, Waypoint::kNoAltitude) << "no depth, no altitude";
    EXPECT_TRUE(plain.name.isEmpty());
    EXPECT_FALSE(plain.time.isValid()) << "a waypoint without a time gets the invalid one";
    // The 300 is dropped without rejecting the waypoint, and the record keeps the 18 it was
    // created with.
    EXPECT_EQ(plain.type(), Waypoint::kDefaultType) << "a type the store would take for damage is left out";

    // A self-closing wpt has no end tag of its own but still counts as a complete waypoint.
    EXPECT_EQ(list.records[2]->position.y, os::geo::degreesToUnits(2.0));
}

// A waypoint needs two numeric coordinates and its end tag. Of the five entries here, one has a
// word as latitude, one lacks the longitude, one is a route point and one is cut off by the end of
// the text. The one that is kept has lon before lat, so attribute order must not matter.
TEST(GpxWaypointReader, SkipsWaypointsWithoutAPlaceOrAnEnd) {
    const std::string text = kWaypointHead +
                             "<wpt lat=\"north\" lon=\"1\"><name>bad latitude</name></wpt>\n"
                             "<wpt lat=\"1\"><name>no longitude</name></wpt>\n"
                             "<wpt lon=\"1\" lat=\"1\"><name>kept</name></wpt>\n"
                             "<rte><rtept lat=\"1\" lon=\"1\"><name>route point</name></rtept></rte>\n"
                             "<wpt lat=\"5\" lon=\"5\"><name>cut</name>";
    // The helper also expects read() to return true, so a text that stops inside a waypoint counts
    // as a normal end of input, in contrast to the malformed texts of the next test.
    const ImportedWaypoints list = readGpxWaypoints(text);
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(utf8(list.records[0]->name), "kept");
}

// Malformed input has to surface as a FormatException, not as a short list. The cases are an
// attribute without quotes after a good waypoint, the first byte of a two-byte UTF-8 character
// without its second, and an element inside a name, where plain text is expected.
TEST(GpxWaypointReader, DamagedXmlReachesTheCaller) {
    const std::string cases[] = {
        kWaypointHead + "<wpt lat=\"1\" lon=\"1\"><name>x</name></wpt><wpt lat=1 lon>",
        kWaypointHead + "<wpt lat=\"1\" lon=\"1\"><name>\xC3</name></wpt>",
        kWaypointHead + "<wpt lat=\"1\" lon=\"1\"><name><b>bold</b></name></wpt>",
    };
    for (const std::string& text : cases) {
        // Each case gets a new list and a new reader, so nothing left over from one exception can
        // influence the next.
        ImportedWaypoints list;
        auto reader = makeGpxWaypointReader(std::make_unique<GpxWaypointBytes>(text));
        EXPECT_THROW(reader->read(list), os::FormatException) << text;
    }
}

// Takes latitude first, as the file does, while os::Point takes x, the longitude, first. The
// record starts without an altitude; tests that want one assign flags anew, which drops
// kNoAltitude.
std::unique_ptr<Waypoint> storedWaypoint(double latitude, double longitude, const std::string& name) {
    auto waypoint = std::make_unique<Waypoint>();
    waypoint->position = os::Point{os::geo::degreesToUnits(longitude), os::geo::degreesToUnits(latitude)};
    waypoint->name = text16(name);
    waypoint->flags = Waypoint::kNoAltitude;
    waypoint->setType(Waypoint::kDefaultType);
    return waypoint;
}

// Returns the exact bytes the writer makes. The export holds plain pointers, so the caller's
// records must live until this returns. The time is a constant because it goes into the metadata
// element, and a clock would make the result differ from run to run.
std::string writtenWaypoints(const std::vector<const Waypoint*>& waypoints) {
    ExportContent content;
    content.waypoints = waypoints;
    os::CBufferOutputStream stream(64);
    writeGpxWaypoints(stream, content, os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true));
    const auto& bytes = stream.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// What the writer puts in front of the waypoints. Its metadata time is the one passed in
// writtenWaypoints(), so the two have to be changed together.
const std::string kWrittenHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><gpx version=\"1.0\" creator=\"Orvalis 1.0.0 - "
    "https://orvalis.invalid\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns=\"http://www.topografix.com/GPX/1/0\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/0 "
    "http://www.topografix.com/GPX/1/0/gpx.xsd\">\n"
    "<metadata><time>2024-05-07T10:20:30Z</time></metadata>\n";

// Compares whole files byte for byte, so element order, line breaks and number format are all
// fixed here. Five records go in and four lines come out, because the removed one is left out.
TEST(GpxWaypointWriter, WritesOneLinePerWaypointAndTheTypeOnlyWithExtensions) {
    auto full = storedWaypoint(-33.8567844, 151.213108, "Caf\xC3\xA9 \"A&B\" <\xF0\x9F\x9A\x97>, 'x'");
    // Replaces the flags from storedWaypoint(), so kNoAltitude is gone and the altitude set next
    // is written as an ele element.
    full->flags = Waypoint::kHasTemperature | Waypoint::kHasDepth;
    full->altitude = 12.5f;
    full->description = u"two\nlines";
    full->time = os::DateTime::fromFields(2024, 5, 7, 8, 9, 10, 0, true);
    full->temperature = 21.5f;
    full->proximity = 150.0f;
    full->depth = 3.25f;
    full->setType(Waypoint::kWorkType);
    auto proximityOnly = storedWaypoint(0.5, -0.5, "");
    // A negative proximity still counts as a value: it opens an extensions block, and the block
    // then carries the type as well, here the default 18.
    proximityOnly->proximity = -2.0f;
    auto typed = storedWaypoint(10, 20, "typed");
    // This type differs from the default, but with no temperature, proximity or depth there is no
    // extensions block, so the expected line does not mention it.
    typed->setType(Waypoint::kHomeType);
    auto removed = storedWaypoint(30, 40, "gone");
    removed->markRemoved();
    auto lonely = storedWaypoint(1, 2, "");
    // The two halves of a surrogate pair with a letter between them, so neither has its partner.
    // The literal is cut into pieces because b and c are hex digits: written in one piece, \xD83Db
    // would be read as a single, too large escape.
    lonely->name = os::String(
        u"a\xD83D"
        u"b\xDE97"
        u"c");

    const std::string text =
        writtenWaypoints({full.get(), proximityOnly.get(), typed.get(), removed.get(), lonely.get()});
    const std::string extensionOpen =
        "<extensions>\n<gpxx:WaypointExtension "
        "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3 "
        "http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd\">\n";
    // Coordinates and values have six decimals, so -33.8567844 comes out as -33.856784. The five
    // XML special characters are escaped in the name, the line break in the description stays as
    // it is, and each lone surrogate becomes U+FFFD, the bytes EF BF BD.
    const std::string expected =
        kWrittenHead +
        "<wpt lat=\"-33.856784\" lon=\"151.213108\"><ele>12.500000</ele><name>Caf\xC3\xA9 "
        "&quot;A&amp;B&quot; &lt;\xF0\x9F\x9A\x97&gt;, &apos;x&apos;</name>" +
        "<desc>two\nlines</desc><time>2024-05-07T08:09:10Z</time>" + extensionOpen +
        "<gpxx:Temperature>21.500000</gpxx:Temperature><gpxx:Proximity>150.000000</gpxx:Proximity>"
        "<gpxx:Depth>3.250000</gpxx:Depth><gpxx:Extensions><OrvalisWaypointType>222</OrvalisWaypointType>"
        "</gpxx:Extensions></gpxx:WaypointExtension>\n</extensions>\n</wpt>\n"
        "<wpt lat=\"0.500000\" lon=\"-0.500000\">" +
        extensionOpen +
        "<gpxx:Proximity>-2.000000</gpxx:Proximity><gpxx:Extensions><OrvalisWaypointType>18"
        "</OrvalisWaypointType></gpxx:Extensions></gpxx:WaypointExtension>\n</extensions>\n</wpt>\n"
        "<wpt lat=\"10.000000\" lon=\"20.000000\"><name>typed</name></wpt>\n"
        "<wpt lat=\"1.000000\" lon=\"2.000000\"><name>a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD"
        "c</name></wpt>\n"
        "</gpx>";
    EXPECT_EQ(text, expected);
    // With no waypoints the file is still complete: the head followed directly by the closing tag.
    EXPECT_EQ(writtenWaypoints({}), kWrittenHead + "</gpx>");
}

// Covers values that are easy to lose on the way: an altitude of zero, which must not be taken for
// a missing one, a type without a named constant, and coordinates close to the equator and the
// date line.
TEST(GpxWaypointWriter, WhatIsWrittenReadsBackTheSame) {
    auto full = storedWaypoint(59.4372, 24.7454, "\xF0\x9F\x9A\x97 car park, north");
    full->flags = Waypoint::kHasDepth;
    full->altitude = 0;
    full->depth = 7.5f;
    full->description = u"level <2>";
    full->time = os::DateTime::fromFields(2023, 12, 31, 23, 59, 59, 0, true);
    // The type can be read back because the depth set above makes the writer open an extensions
    // block.
    full->setType(77);
    auto west = storedWaypoint(-0.000001, -179.999999, "date line");
    // Markup behind a zero unit or a control character is escaped all the same.
    auto zero = storedWaypoint(1, 1, "");
    // An array with an explicit length of 8, since a string taken up to its first zero would end
    // after the a.
    const char16_t zeroName[] = {u'a', 0, u'<', u'b', u'>', 1, u'&', u'c'};
    zero->name = os::String(zeroName, 8);
    const std::string text = writtenWaypoints({full.get(), west.get(), zero.get()});

    const ImportedWaypoints list = readGpxWaypoints(text);
    ASSERT_EQ(list.records.size(), 3u);
    // The units 0 and 1 are not allowed in XML 1.0 and come back as U+FFFD. The markup between
    // them is restored, which shows that escaping went on past both of them.
    EXPECT_EQ(utf8(list.records[2]->name), "a\xEF\xBF\xBD<b>\xEF\xBF\xBD&c");
    const Waypoint& a = *list.records[0];
    EXPECT_EQ(utf8(a.name), "\xF0\x9F\x9A\x97 car park, north");
    EXPECT_EQ(utf8(a.description), "level <2>");
    // The coordinates given above have at most six decimals, so the six that are written carry
    // them whole. The single unit of leeway is for the conversion from units to degrees and back.
    EXPECT_NEAR(a.position.x, full->position.x, 1);
    EXPECT_NEAR(a.position.y, full->position.y, 1);
    EXPECT_TRUE(a.hasAltitude());
    EXPECT_FLOAT_EQ(a.altitude, 0.0f);
    EXPECT_EQ(a.time.toUnixTime(), full->time.toUnixTime());
    EXPECT_EQ(a.flags & Waypoint::kHasDepth, Waypoint::kHasDepth);
    EXPECT_FLOAT_EQ(a.depth, 7.5f);
    EXPECT_EQ(a.type(), 77);
    const Waypoint& b = *list.records[1];
    EXPECT_FALSE(b.hasAltitude());
    EXPECT_FALSE(b.time.isValid()) << "no time written, none read";
    EXPECT_NEAR(b.position.x, west->position.x, 1);
}

// Reads the raw bytes of a file, line ends included. A file that cannot be opened gives an empty
// string, which then shows up as a wrong record count in the caller.
std::string gpxFileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The output must be well-formed for xmllint and must keep its meaning through gpsbabel, whose own
// file is then read with our reader. A missing program fails the test instead of skipping it.
TEST(GpxWaypointWriter, OutsideReadersTakeOurWaypoints) {
    ASSERT_TRUE(os::testing::programInstalled("xmllint"));
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    auto car = storedWaypoint(47.497912, 19.040235, "\xF0\x9F\x9A\x97 parking, level 2");
    car->altitude = 104.5f;
    // The assignment also clears kNoAltitude; otherwise the 104.5 set above would not count as an
    // altitude.
    car->flags = Waypoint::kHasTemperature;
    car->temperature = 18.0f;
    car->time = os::DateTime::fromFields(2024, 6, 1, 8, 0, 0, 0, true);
    auto south = storedWaypoint(-33.448900, -70.669300, "Plaza & <fuente>");
    south->description = u"d\u00E9part";
    const os::testing::TempFolder folder("gpxwpt");
    const std::string ours = folder.hostOf("ours.gpx");
    {
        // The inner block closes the file, and so flushes it, before the programs started below
        // open it.
        std::ofstream file(ours, std::ios::binary);
        file << writtenWaypoints({car.get(), south.get()});
    }
    const std::string lint = "xmllint --noout '" + ours + "' 2>&1";
    // xmllint returns nonzero for text that is not well-formed. The file's content is added to the
    // failure message so that the cause can be seen.
    ASSERT_EQ(std::system(lint.c_str()), 0) << gpxFileText(ours);

    const std::string back = folder.hostOf("back.gpx");
    // The w switch selects waypoints, and gpxver=1.0 asks for the version that our own writer
    // declares.
    const std::string command =
        "gpsbabel -w -i gpx -f '" + ours + "' -o gpx,gpxver=1.0 -F '" + back + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const ImportedWaypoints list = readGpxWaypoints(gpxFileText(back));
    ASSERT_EQ(list.records.size(), 2u) << gpxFileText(back);
    EXPECT_EQ(utf8(list.records[0]->name), "\xF0\x9F\x9A\x97 parking, level 2");
    EXPECT_NEAR(list.records[0]->position.x, car->position.x, 1);
    EXPECT_NEAR(list.records[0]->position.y, car->position.y, 1);
    EXPECT_FLOAT_EQ(list.records[0]->altitude, 104.5f);
    EXPECT_EQ(list.records[0]->time.toUnixTime(), car->time.toUnixTime());
    EXPECT_EQ(utf8(list.records[1]->name), "Plaza & <fuente>");
    EXPECT_EQ(utf8(list.records[1]->description), "d\xC3\xA9part");
    EXPECT_NEAR(list.records[1]->position.x, south->position.x, 1);
}

// The reverse direction: a GPX 1.1 file written by hand is turned into version 1.0 by gpsbabel,
// and our reader gets the layout and number format of that program instead of our own.
TEST(GpxWaypointReader, ReadsWhatGpsbabelWrites) {
    ASSERT_TRUE(os::testing::programInstalled("gpsbabel"));
    const std::string fixture =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"orvalis tests\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<wpt lat=\"55.755826\" lon=\"37.617300\"><ele>156.25</ele><time>2024-03-04T05:06:07Z</time>"
        "<name>\xF0\x9F\x9A\x97, Red Square</name><desc>centre</desc></wpt>\n"
        "<wpt lat=\"-41.286460\" lon=\"174.776236\"><name>harbour</name></wpt>\n"
        "</gpx>\n";
    const os::testing::TempFolder folder("gpxwptin");
    const std::string in = folder.hostOf("in.gpx");
    const std::string out = folder.hostOf("out.gpx");
    {
        std::ofstream file(in, std::ios::binary);
        file << fixture;
    }
    const std::string command = "gpsbabel -w -i gpx -f '" + in + "' -o gpx,gpxver=1.0 -F '" + out + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const ImportedWaypoints list = readGpxWaypoints(gpxFileText(out));
    // Waypoints are compared by position in the list, so this relies on gpsbabel keeping their
    // order.
    ASSERT_EQ(list.records.size(), 2u) << gpxFileText(out);
    const Waypoint& a = *list.records[0];
    EXPECT_EQ(utf8(a.name), "\xF0\x9F\x9A\x97, Red Square");
    EXPECT_EQ(utf8(a.description), "centre");
    // Exact units are expected here, without the leeway of the writer tests: the coordinates have
    // not been through units before, and the digits gpsbabel prints must lead to the same unit as
    // the decimal in the fixture.
    EXPECT_EQ(a.position.x, os::geo::degreesToUnits(37.6173));
    EXPECT_EQ(a.position.y, os::geo::degreesToUnits(55.755826));
    EXPECT_FLOAT_EQ(a.altitude, 156.25f);
    EXPECT_EQ(a.time.toUnixTime(), os::DateTime::fromFields(2024, 3, 4, 5, 6, 7, 0, true).toUnixTime());
    const Waypoint& b = *list.records[1];
    EXPECT_EQ(utf8(b.name), "harbour");
    EXPECT_EQ(b.position.x, os::geo::degreesToUnits(174.776236));
    // The second waypoint has no ele element, so gpsbabel must not have added one and the flag
    // from append() must still be set.
    EXPECT_FALSE(b.hasAltitude());
}

}  // namespace
}  // namespace tracks

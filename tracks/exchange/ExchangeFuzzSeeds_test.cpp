// The gpx_fuzz corpus: track logs and waypoint files as our writers make
// them, and hand-made files with what other writers put in (a byte-order
// mark, extensions, wrappers, empty points, comments, a zero unit), each behind the byte
// that picks the reader; and damaged ones (cut, a bad number, bad UTF-8).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Geo.h"
#include "map/testing/FuzzSeeds.h"
#include "tracks/exchange/Gpx.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each value becomes the first byte of its seeds, so changing one changes the bytes of every seed
// built with it.
constexpr std::uint8_t kTrackReader = 0;
constexpr std::uint8_t kWaypointReader = 1;

// The braces matter: they make a vector holding the one byte reader. With parentheses, reader
// would be a count, so 0 would give no byte at all and 1 a single zero byte. The text is copied by
// its length, so a zero inside it survives and no terminator is added.
Bytes seedOf(std::uint8_t reader, const std::string& text) {
    Bytes bytes{reader};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Copies by size, not up to a zero, and the result no longer depends on the stream, which ends
// with the caller.
std::string bytesText(const os::CBufferOutputStream& stream) {
    const auto& bytes = stream.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Follows the order the record writer needs: header, track, points, finish. The six points come
// out as two tracks: points 0 to 3 in the first, 4 and 5 in the second.
std::string writtenTrackLog() {
    os::CBufferOutputStream stream(256);
    os::DataWriter writer(stream);
    writer.setMode(os::DataWriter::kUtf8);
    GpxTrackRecordWriter log(writer);
    log.writeHeader(os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true));
    log.beginTrack(u"Track 000");
    for (int i = 0; i < 6; ++i) {
        // The second track is written only because the first already has points; beginTrack
        // returns at once while the open track is empty.
        if (i == 4) log.beginTrack(u"Track 001");
        app::GpsFix fix;
        fix.latitude = 52.5f + 0.0004f * static_cast<float>(i);
        fix.longitude = 13.25f - 0.0003f * static_cast<float>(i);
        fix.altitude = 34.0f + static_cast<float>(i);
        fix.geoidSeparation = 47.5f;
        fix.time = os::DateTime::fromFields(2024, 5, 7, 10, 20, 31 + i, 0, true);
        fix.hdop = 1.25f;
        fix.vdop = 2.5f;
        fix.satellitesUsed = 8;
        // Point 2 has mode 0, so writePoint closes the segment before it: the first track holds
        // one segment with points 0 and 1 and another with 2 and 3.
        fix.fixMode = i == 2 ? 0 : 3;
        fix.flags = app::GpsFix::FIX_POSITION | app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_TIME |
                    app::GpsFix::FIX_MODE | app::GpsFix::FIX_SATELLITES_USED;
        // The values are set in each fix but flagged only in points 1, 3 and 5, so the log has
        // points with and without these elements.
        if (i % 2)
            fix.flags |= app::GpsFix::FIX_GEOID_SEPARATION | app::GpsFix::FIX_HDOP | app::GpsFix::FIX_VDOP;
        log.writePoint(fix);
    }
    log.finish();
    return bytesText(stream);
}

std::string writtenWaypointFile() {
    // Held by pointer so that a Waypoint stays in place while the vector grows: full is still used
    // after add returns, and content keeps bare pointers. The records must outlive the call of
    // writeGpxWaypoints.
    std::vector<std::unique_ptr<Waypoint>> records;
    // Takes latitude first, while the point is built with longitude first.
    auto add = [&](double latitude, double longitude, const char16_t* name) -> Waypoint& {
        records.push_back(std::make_unique<Waypoint>());
        Waypoint& w = *records.back();
        w.position = os::Point{os::geo::degreesToUnits(longitude), os::geo::degreesToUnits(latitude)};
        w.name = name;
        w.flags = Waypoint::kNoAltitude;
        w.setType(Waypoint::kDefaultType);
        return w;
    };
    Waypoint& full = add(-33.8567844, 151.213108, u"\U0001F697 Caf\u00E9 \"A&B\", <x>");
    // A plain assignment, so it also drops the kNoAltitude that add has set; the altitude below
    // would otherwise contradict the flags.
    full.flags = Waypoint::kHasTemperature | Waypoint::kHasDepth;
    full.altitude = 12.5f;
    full.description = u"two\nlines";
    full.time = os::DateTime::fromFields(2024, 5, 7, 8, 9, 10, 0, true);
    full.temperature = 21.5f;
    full.proximity = 150.0f;
    full.depth = 3.25f;
    full.setType(Waypoint::kWorkType);
    add(0.5, -180.0, u"").proximity = 20.0f;
    add(10, 20, u"Home").setType(Waypoint::kHomeType);
    // The removed waypoint goes into content like the others, so leaving it out is up to the
    // writer.
    add(30, 40, u"gone").markRemoved();
    ExportContent content;
    for (const auto& record : records) content.waypoints.push_back(record.get());
    os::CBufferOutputStream stream(256);
    writeGpxWaypoints(stream, content, os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true));
    return bytesText(stream);
}

// The track reader ignores trkseg and nesting: the first three points belong to one track, and the
// trk inside the wrapper is found as well. The name in metadata stands before any trk and is
// passed over.
const char kOtherTracks[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- from another writer -->\n"
    "<gpx version=\"1.1\" creator=\"x\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<metadata><name>day</name></metadata>\n"
    "<trk><name>First &amp; &#x41;</name><trkseg>\n"
    "<trkpt lat=\"47.4910\" lon=\"19.0420\"><ele>100.5</ele><time>2024-06-01T10:00:00+02:00</time>"
    "<fix>DGPS</fix><extensions><speed>3</speed></extensions></trkpt>\n"
    "<trkpt lat='47.4911' lon='19.0422'/>\n"
    "</trkseg><trkseg><trkpt lat=\"47.4912\" "
    "lon=\"19.0424\"><sat>12</sat><fix>pps</fix></trkpt></trkseg></trk>\n"
    "<wrapper><trk><trkseg><trkpt lat=\"-1.5\" lon=\"-2.5\"><time>20240601T080000Z</time></trkpt>"
    "</trkseg></trk></wrapper>\n"
    "</gpx>\n";

// Holds no trk, so as input for the track reader it runs to the end of the document without giving
// a point.
const char kOtherWaypoints[] =
    "<?xml version=\"1.0\"?>\n"
    "<gpx version=\"1.0\">\n"
    "<wpt lat=\"55.755826\" lon=\"37.6173\"><ele>156.25</ele><name>\xF0\x9F\x9A\x97, Red Square</name>"
    "<desc>centre</desc><time>2024-03-04T05:06:07Z</time><sym>Flag</sym></wpt>\n"
    "<wpt lat=\"1\" lon=\"2\"><extensions><gpxx:WaypointExtension><gpxx:Depth>4</gpxx:Depth>"
    "<gpxx:Temperature>-3.5</gpxx:Temperature><gpxx:Proximity>0</gpxx:Proximity><gpxx:Extensions>"
    "<OrvalisWaypointType>221</OrvalisWaypointType></gpxx:Extensions></gpxx:WaypointExtension></extensions></"
    "wpt>\n"
    "<wpt lat=\"north\" lon=\"1\"><name>no place</name></wpt>\n"
    "<wpt lat=\"3\" lon=\"4\"/>\n"
    "<rte><rtept lat=\"1\" lon=\"1\"><name>route point</name></rtept></rte>\n"
    "</gpx>";

map::testing::FuzzSeeds gpxSeeds() {
    const std::string log = writtenTrackLog();
    const std::string waypoints = writtenWaypointFile();
    // The cuts count bytes and may fall inside a tag. In the bad latitude seed the first point is
    // still delivered before the second ends the reading. In the bad UTF-8 seed, C3 announces a
    // continuation byte that 28 is not. The length 91 is needed because a plain literal would end
    // at the zero; it must follow any change of that text.
    return {
        {"track_log", seedOf(kTrackReader, log)},
        {"track_log_cut", seedOf(kTrackReader, log.substr(0, log.size() * 2 / 3))},
        {"tracks_of_another_writer", seedOf(kTrackReader, kOtherTracks)},
        {"track_bad_latitude", seedOf(kTrackReader,
                                      "<?xml version=\"1.0\"?><gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/>"
                                      "<trkpt lat=\"x\" lon=\"2\"/></trkseg></trk></gpx>")},
        {"track_bad_utf8",
         seedOf(kTrackReader, "<?xml version=\"1.0\"?><gpx><trk><name>\xC3\x28</name></trk></gpx>")},
        {"waypoint_file", seedOf(kWaypointReader, waypoints)},
        {"waypoint_file_cut", seedOf(kWaypointReader, waypoints.substr(0, waypoints.size() / 2))},
        {"waypoints_of_another_writer", seedOf(kWaypointReader, kOtherWaypoints)},
        {"waypoints_as_tracks", seedOf(kTrackReader, kOtherWaypoints)},
        // A zero unit in a name, with markup behind it that must be escaped
        // again when the waypoint is written.
        {"waypoint_zero_in_name",
         seedOf(kWaypointReader,
                std::string("<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"><name>a\0b "
                            "&lt;x&gt; &amp;</name></wpt></gpx>",
                            91))},
    };
}

// The header of the track log carries the program's version text, so its seeds change with that
// text as well as with the writer's output.
TEST(ExchangeFuzzSeeds, GpxCorpusIsWhatTheWritersMake) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "gpx_fuzz", gpxSeeds());
}

}  // namespace
}  // namespace tracks

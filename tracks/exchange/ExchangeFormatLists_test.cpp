/*
 * Checks the ready-made format lists against the exact entries they should hold, then runs file
 * contents through the import lists. describeEntry reduces an entry to one string of name, mask,
 * extension and kind, and describeList gathers these in list order, so a single vector comparison
 * covers both content and order. The second test hands ListBytes streams to the detection
 * functions: a waypoint file must be refused by the track and route lists, and a GPX track must
 * yield its point.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/text/Encoding.h"
#include "tracks/exchange/ExchangeFormats.h"

namespace tracks {
namespace {

// What one entry of a list is: its names and what it makes.
std::string describeEntry(const os::FileType& entry) {
    // Stays as it is for an entry that is neither a FileFormat nor an ExportFormat; no expected
    // string ends that way, so such an entry fails the comparison.
    std::string kind = "export";
    if (const auto* format = dynamic_cast<const FileFormat*>(&entry)) {
        kind = format->readsWaypoints() ? "waypoints" : "tracks";
        // No expected string carries this suffix, so an import entry that lost its detector shows
        // up as a mismatch.
        if (!format->detector()) kind += " without a probe";
    } else if (const auto* exported = dynamic_cast<const ExportFormat*>(&entry)) {
        // Empty content is enough, because the writer is only asked for textSafe and never told to
        // write.
        const auto writer = exported->createWriter(ExportContent{});
        kind = writer ? (writer->textSafe() ? "export, text safe" : "export, code page")
                      : "export without a writer";
    }
    return os::toUtf8String(os::String(entry.displayName().text)) + "|" + os::toUtf8String(entry.mask()) +
           "|" + os::toUtf8String(entry.extension()) + "|" + kind;
}

std::vector<std::string> describeList(const os::FormatList& list) {
    std::vector<std::string> entries;
    for (std::uint32_t i = 0; i < list.count(); ++i) entries.push_back(describeEntry(*list.at(i)));
    return entries;
}

TEST(ExchangeFormatLists, HoldTheirEntriesInOrder) {
    const std::vector<std::string> tracks = {
        "Garmin GPS database|*.gdb|gdb|tracks",
        "GPX Document|*.gpx|gpx|tracks",
        "MapSource Document|*.mps|mps|tracks",
        "OziExplorer track|*.plt|plt|tracks",
    };
    EXPECT_EQ(describeList(*makeTrackImportFormats()), tracks);
    // The copy ties the two lists together: route import must begin with the same four entries and
    // may only add behind them.
    std::vector<std::string> routes = tracks;
    routes.push_back("OziExplorer routes|*.rte|rte|tracks");
    routes.push_back("OziCE routes|*.rt2|rt2|tracks");
    EXPECT_EQ(describeList(*makeRouteImportFormats()), routes);
    EXPECT_EQ(describeList(*makeWaypointImportFormats()), (std::vector<std::string>{
                                                              "Garmin GPS database|*.gdb|gdb|waypoints",
                                                              "GPX Document|*.gpx|gpx|waypoints",
                                                              "MapSource Document|*.mps|mps|waypoints",
                                                              "OziExplorer waypoints|*.wpt|wpt|waypoints",
                                                          }));
    EXPECT_EQ(describeList(*makeWaypointExportFormats()),
              (std::vector<std::string>{
                  "Garmin GPS database|*.gdb|gdb|export, text safe",
                  "GPX Document|*.gpx|gpx|export, text safe",
                  "MapSource Document|*.mps|mps|export, code page",
                  "OziExplorer waypoints|*.wpt|wpt|export, code page",
              }));
    EXPECT_EQ(describeList(*makeRouteExportFormats()), (std::vector<std::string>{
                                                           "Garmin GPS database|*.gdb|gdb|export, text safe",
                                                           "OziExplorer routes|*.rte|rte|export, code page",
                                                       }));
    const auto exports = makeWaypointExportFormats();
    // Comparing pointers shows that the search returns the list's own entry; capitals find
    // nothing.
    EXPECT_EQ(exports->findByExtension(u"gdb"), exports->at(0));
    EXPECT_EQ(exports->findByExtension(u"GDB"), nullptr);
}

class ListBytes final : public os::CMemoryInputStream {
public:
    explicit ListBytes(std::string bytes) : os::CMemoryInputStream(nullptr, 0), bytes_(std::move(bytes)) {
        // The base is built before bytes_ exists, so it starts with no data and is pointed at the
        // copy here.
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }

private:
    std::string bytes_;
};

TEST(ExchangeFormatLists, TrackImportTakesNoWaypointFile) {
    const auto tracks = makeTrackImportFormats();
    const auto routes = makeRouteImportFormats();
    const auto waypoints = makeWaypointImportFormats();
    const std::string wpt =
        "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n"
        "1,Home,52.500000,13.250000,45000.00000,0,1,3,0,65535,,0,0,0,-777,6,0,17\r\n";
    // Each call gets a fresh stream, since the call takes ownership whether or not an entry
    // accepts it.
    EXPECT_EQ(createReaderFor(*tracks, std::make_unique<ListBytes>(wpt)), nullptr);
    EXPECT_EQ(createReaderFor(*routes, std::make_unique<ListBytes>(wpt)), nullptr);
    EXPECT_NE(createWaypointReaderFor(*waypoints, std::make_unique<ListBytes>(wpt)), nullptr);

    const std::string gpx =
        "<?xml version=\"1.0\"?>\n<gpx><trk><name>one</name><trkseg><trkpt lat=\"1\" "
        "lon=\"2\"/></trkseg></trk></gpx>";
    auto reader = createReaderFor(*tracks, std::make_unique<ListBytes>(gpx));
    ASSERT_NE(reader, nullptr);
    app::GpsFix fix;
    // Read without a nextTrack first: a new reader already stands on the first track.
    ASSERT_TRUE(reader->readPoint(fix));
    EXPECT_FLOAT_EQ(fix.longitude, 2.0f);
}

}  // namespace
}  // namespace tracks

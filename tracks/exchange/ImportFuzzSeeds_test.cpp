// The exchangeimport_fuzz corpus: route, track and waypoint files of the
// text formats as other programs write them, behind the byte that picks the
// import, and damaged ones (cut, no format, a route without points).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"

namespace tracks {
namespace {

// The first byte of a seed. The value is part of the committed files, so a new number here changes
// the whole corpus.
constexpr std::uint8_t kRouteImport = 0;
constexpr std::uint8_t kWaypointImport = 1;

// The braces make a vector that holds the one byte; round ones would make a vector of that many
// zeros. The text follows without a length or a closing zero.
std::vector<std::uint8_t> importSeed(std::uint8_t import, const std::string& text) {
    std::vector<std::uint8_t> bytes{import};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Has to stay above the strings built from it, because objects in one source file are initialized
// in the order they are written.
const std::string kImportGpxHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"x\">\n";

// The first track has a name and two segments, the second of them a single point. The other track
// has no name.
const std::string kTwoTracks =
    kImportGpxHead +
    "<trk><name>North</name><trkseg><trkpt lat=\"50.0\" lon=\"8.0\"/>"
    "<trkpt lat=\"50.125\" lon=\"8.25\"/><trkpt lat=\"50.0\" lon=\"8.5\"/></trkseg>"
    "<trkseg><trkpt lat=\"50.2\" lon=\"8.6\"/></trkseg></trk>\n"
    "<trk><trkseg><trkpt lat=\"40.0\" lon=\"3.0\"/><trkpt lat=\"40.125\" lon=\"3.25\"/>"
    "</trkseg></trk>\n</gpx>\n";

// The first and last waypoint share a place and have no name; the one between them has a name and
// a description.
const std::string kWaypoints = kImportGpxHead +
                               "<wpt lat=\"50.1\" lon=\"8.6\"/>\n"
                               "<wpt lat=\"50.2\" lon=\"8.7\"><name>Shop</name><desc>Bread</desc></wpt>\n"
                               "<wpt lat=\"50.1\" lon=\"8.6\"/>\n</gpx>\n";

const std::string kOziHead = "OziExplorer Route File Version 1.0\r\nWGS 84\r\nReserved 1\r\nReserved 2\r\n";

// Two routes in one file, the second going back over the end points of the first.
const std::string kOziRoutes =
    kOziHead +
    "R,1,Tour,Morning,\r\nW,1,1,1,Start,55.1,37.1,\r\nW,1,2,2,_auto2,55.2,37.2,\r\n"
    "W,1,3,3,End,55.3,37.3,\r\nR,2,Back,,\r\nW,2,1,4,End,55.3,37.3,\r\n"
    "W,2,2,5,Start,55.1,37.1,\r\n";

// The line with 3 agrees with the three points that follow.
const std::string kOziTrack =
    "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
    "0,2,255,Drive,0,0,2,8421376\r\n3\r\n"
    "55.75,37.61,1,-777,45000.5,,\r\n55.76,37.62,0,100,45000.6,,\r\n55.77,37.63,1,120,45000.7,,\r\n";

const std::string kOziWaypoints =
    "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n"
    "1,Home,55.75,37.61,45000.5,0,1,3,0,65535,At home,0,0,0,-777,6,0,17\r\n"
    "2,,55.76,37.62,45000.6,0,1,3,0,65535,,0,0,0,-777,6,0,17\r\n";

// The names become part of the corpus, so they must be unique within it. The cut seeds keep the
// first half or two thirds of a good file, and the last seed gives tracks to the waypoint import,
// which finds no wpt element in them.
map::testing::FuzzSeeds importSeeds() {
    return {
        {"gpx_two_tracks", importSeed(kRouteImport, kTwoTracks)},
        {"gpx_two_tracks_cut", importSeed(kRouteImport, kTwoTracks.substr(0, kTwoTracks.size() / 2))},
        {"ozi_routes", importSeed(kRouteImport, kOziRoutes)},
        {"ozi_route_without_points", importSeed(kRouteImport, kOziHead + "R,1,Bare,,\r\n")},
        {"ozi_track", importSeed(kRouteImport, kOziTrack)},
        {"no_format", importSeed(kRouteImport, "Plain words that no exchange format takes for its own.\n")},
        {"gpx_waypoints", importSeed(kWaypointImport, kWaypoints)},
        {"gpx_waypoints_cut", importSeed(kWaypointImport, kWaypoints.substr(0, kWaypoints.size() * 2 / 3))},
        {"ozi_waypoints", importSeed(kWaypointImport, kOziWaypoints)},
        {"tracks_as_waypoints", importSeed(kWaypointImport, kTwoTracks)},
    };
}

// Any change to a text above has to be matched by new fixture files, or this comparison fails.
TEST(ImportFuzzSeeds, CorpusIsTheFixtureFiles) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "exchangeimport_fuzz", importSeeds());
}

}  // namespace
}  // namespace tracks

// The demo atlas as a folder: the maps of a model written into it, its index
// created by the map library exactly as the program creates it, and the
// read-back check that opens the folder as an atlas and asks it what the
// program will ask.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/demoatlas/AddressTablesOutput.h"
#include "tools/demoatlas/OverviewOutput.h"
#include "tools/demoatlas/TownModel.h"

namespace map {
class Atlas;
}

namespace map::demo {

// A file of the atlas: its name in the folder and its bytes.
struct AtlasFile {
    AtlasFile() = default;
    AtlasFile(std::string fileName, std::vector<std::uint8_t> fileBytes,
              std::optional<MapOverviewPart> overviewPart = std::nullopt)
        : name(std::move(fileName)), bytes(std::move(fileBytes)), overview(std::move(overviewPart)) {}

    std::string name;
    std::vector<std::uint8_t> bytes;
    // A region's routing map: the overview tile behind its bytes and its
    // border nodes, from which the index gets its overview.
    std::optional<MapOverviewPart> overview;
    // A classic map: its streets, from which the index gets its address
    // tables.
    std::optional<MapStreetPart> streets;
};

// The largest region (size x size towns) that one atlas holds: an atlas
// index takes at most 159 routing maps, and a region has one per town.  The
// benchmarks write larger regions as maps without an index.
inline constexpr std::uint32_t kMaxAtlasRegionSize = 12;

// The earth texture's name in the folder.
inline constexpr const char* kEarthTextureFile = "earth.ytx";

// The map files of town t of a model of `towns` towns: "town.ym2" (the
// classic map) and "roads.ym2" (the routing map) for a single town, else
// "town<t>.ym2" and "roads<t>.ym2" with t in at least two digits, so that
// the names sort as the towns do.
std::string classicMapFileName(std::uint32_t town, std::size_t towns);
std::string routingMapFileName(std::uint32_t town, std::size_t towns);

// Every map of the model: per town its classic, its routing, its drawing
// and its model map, then the earth texture of the seed.  A region's routing maps carry
// their overview tiles and the graph flag, so that the atlas searches routes
// across them over all maps at once (its global search); the overview
// serves the overview build of an atlas without that flag.
std::vector<AtlasFile> demoAtlasMaps(const Model& model, std::uint32_t seed);

// The routing graph image (RoutingGraphOutput.h) that joins the model's
// routing maps among the maps (a region's towns through the border nodes
// they share); empty when a town's routing map is not among them.
std::vector<std::uint8_t> demoRoutingGraphImage(const Model& model, const std::vector<AtlasFile>& maps);
// The atlas index's traffic location table of the model's towns (TownTmc.h);
// empty when no town has codes.
std::vector<std::uint8_t> demoTmcTable(const Model& model);

// Writes the files into folder (a host path to a folder that does not exist
// yet; its parent must) and creates the atlas index there as the program
// does; when routing maps carry overview tiles, the overview is appended to
// the index and placed by its header (OverviewOutput.h); when classic maps
// carry their streets, the address tables follow (AddressTablesOutput.h),
// as an atlas compiled for address search carries them.  A routing graph
// image, when given, is appended behind that as the index's appended data,
// where the atlas finds its routing graph.
// Returns the number of maps indexed.  Throws std::runtime_error with
// the reason when a file cannot be written or no index results.
// A traffic location table, when given, is appended after that, and the
// index header's word 148 points at it.
std::int32_t writeDemoAtlas(const std::vector<AtlasFile>& files, const std::string& folder,
                            const std::vector<std::uint8_t>& routingGraphImage = {},
                            const std::vector<std::uint8_t>& tmcTable = {});

// What the read-back check found for one town's classic map.
struct TownReadBack {
    std::uint32_t mapNumber = 0;
    // The atlas map number of the town's routing map.
    std::int32_t routingMapNumber = -1;
    // The bounds of the town's classic and routing maps together, in map
    // units: x0, y0, x1, y1.
    std::int32_t bounds[4] = {0, 0, 0, 0};
    // The street asked for (its index in the model) by its name, as found
    // in each language.
    std::uint32_t street = 0;
    std::u16string streetDe;
    std::u16string streetEn;
    // Its house numbers as the map lists them.
    std::vector<std::u16string> houseNumbers;
    // The street as the address search finds it through the index: the
    // country, the town, then the street by what was typed (the first
    // letters of its German name); and its house numbers as the atlas lists
    // them.
    std::u16string typedPrefix;
    std::vector<std::u16string> indexedHouseNumbers;
    // The junction asked for (a model node) and the directed edges by
    // which a car leaves and reaches it, as (graph edge, with the edge's
    // direction) pairs read through the routing map's directed view.
    std::uint32_t junction = 0;
    std::set<std::pair<std::uint32_t, bool>> leaving;
    std::set<std::pair<std::uint32_t, bool>> arriving;
    // Type codes of the points of interest near the town's centre, and
    // their names as the atlas gives them in German and in English.
    std::set<std::uint32_t> poiTypesNearCentre;
    std::set<std::u16string> poiNamesDe;
    std::set<std::u16string> poiNamesEn;
};

// The route the read-back check asks the atlas for: in a region (towns
// that share border nodes) from the centre of the first town to the centre
// of the last, else in the first town from its centre to the road node a
// car may use farthest from it; a car on the fastest route, without jams.
struct RouteReadBack {
    std::int32_t from[2] = {0, 0};
    std::int32_t to[2] = {0, 0};
    bool found = false;
    // The route's cost as it says (sixteenths of a second); -1 without one.
    std::int64_t cost = -1;
};

struct AtlasReadBack {
    std::uint32_t mapCount = 0;
    std::vector<std::uint16_t> languages;
    // The atlas's bounds in map units: x0, y0, x1, y1.  The earth
    // texture's place, the origin, is among them.
    std::int32_t bounds[4] = {0, 0, 0, 0};
    std::vector<TownReadBack> towns;
    // A region's junctions as the index's junction table gives them: per
    // junction the element ids of its members, sorted, the junctions in
    // the order of their smallest member.
    std::vector<std::vector<std::uint32_t>> junctions;
    // The overview nodes as the routing engine's reader takes them from the
    // index: per node in node order its element ids, sorted; and per town
    // how many of its border nodes its overview tile finds by their ids.
    std::vector<std::vector<std::uint32_t>> overviewNodes;
    std::vector<std::uint32_t> tileBorderNodes;
    // Where the index header places the overview.
    OverviewPlacement overviewPlacement;
    RouteReadBack route;
    // Per town, the slot of its routing map in the atlas's routing graph;
    // empty when the atlas loads no routing graph.
    std::vector<std::int32_t> graphSlots;
    // What was not as the model says; empty when the atlas passed.
    std::vector<std::string> problems;
};

// Metres around a town's centre in which the check asks for points of
// interest.
inline constexpr float kNearCentreMetres = 1500;

// Opens the folder's index as an atlas and asks it: the map count
// (expectedMaps), the languages, per town a street by its name in both
// languages and that street's house numbers (its buildings and its
// interpolated numbers), the points of interest near the centre and the
// directed edges of a junction of its routing map (one where a one-way road
// ends, else any of three or more roads) for a car; for a region the
// junction table, the overview nodes and the overview tiles; a route
// (RouteReadBack), with the routing engine installed; and the slots of the
// routing maps in the atlas's routing graph, which must be the towns'
// numbers when the atlas loads one.  The
// street asked for is the town's first one with both buildings and
// interpolated numbers, else its first one with house numbers.
AtlasReadBack readBackDemoAtlas(const Model& model, const std::string& folder, std::uint32_t expectedMaps);

// What the atlas needs of the routing engine to build and read routes,
// installed as the program installs it at start-up, while the guard lives;
// what was installed before comes back when it goes.  Made before any map
// opens: a routing map takes its road index from it when it opens.
class DemoRoutingSeams {
public:
    DemoRoutingSeams();
    ~DemoRoutingSeams();
    DemoRoutingSeams(const DemoRoutingSeams&) = delete;
    DemoRoutingSeams& operator=(const DemoRoutingSeams&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// The atlas of a folder that writeDemoAtlas wrote, its index opened as the
// program opens it (the maps open on demand), with the routing installed.  While it lives the device
// root is the folder's parent; the root before comes back when it goes.
// Throws std::runtime_error when the index does not open as an atlas.
class OpenedDemoAtlas {
public:
    explicit OpenedDemoAtlas(const std::string& folder);
    ~OpenedDemoAtlas();
    OpenedDemoAtlas(const OpenedDemoAtlas&) = delete;
    OpenedDemoAtlas& operator=(const OpenedDemoAtlas&) = delete;

    map::Atlas& atlas();

private:
    DemoRoutingSeams routing_;
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Files written beside the maps (exports for outside tools): their names in
// the folder and what writes them, given their host paths in that order.
struct AtlasExport {
    std::vector<std::string> names;
    std::function<void(const std::vector<std::string>& paths)> write;
};

// The whole run of the tool: the maps written and indexed with the routing
// graph image of the model's towns when demoRoutingGraphImage makes one (the
// check then asks the atlas for the graph), the exports
// written beside them and the read-back check passed, all in a temporary
// folder beside out, which then takes the place of out (an earlier atlas
// there goes; a folder holding anything else is refused).
// Throws std::runtime_error with the reason otherwise, and leaves no file of
// its own behind.  Returns what the check found.
AtlasReadBack makeDemoAtlas(const Model& model, const std::vector<AtlasFile>& maps,
                            const std::vector<AtlasExport>& exports, const std::string& out);

}  // namespace map::demo

// The demo atlas tool's region of four towns, each town written as a
// routing map, and the atlas made of those maps (joined at their border
// nodes, with the region's overview when asked) in a test's device root; with the engine's road index and
// route hook installed as at the program's start-up, for tests that build and read routes on written maps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Progress.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasMapTable.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/MapFileLocation.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "mapwriter/Utf8Text.h"
#include "routing/graph/MapRoadIndex.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/route/MapRouteHook.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/OverviewOutput.h"
#include "tools/demoatlas/RegionRoutes.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace routing::testing {

struct RegionMaps {
    map::demo::Model model;
    map::demo::RoadGraph roads;
    // Town t's routing map file.
    std::vector<std::vector<std::uint8_t>> maps;
    // With an overview: town t's overview tile behind its map's bytes.
    std::vector<map::demo::MapOverviewPart> overview;
};

// With an overview, each map carries its overview tile and the atlas made
// of them the overview data, as the demo tool writes a region.
inline std::unique_ptr<RegionMaps> writeRegionMaps(std::uint32_t seed, std::uint32_t size,
                                                   bool withOverview = false) {
    auto region = std::make_unique<RegionMaps>();
    region->model = map::demo::generateRegion(seed, size);
    region->roads = map::demo::buildRoadGraph(region->model);
    const map::demo::EdgeLists carLists =
        withOverview ? map::demo::edgeLists(region->model, region->roads, map::demo::ListedRoute::Fastest)
                     : map::demo::EdgeLists{};
    for (std::uint32_t t = 0; t < region->model.towns.size(); ++t) {
        region->maps.push_back(map::demo::writeTownRoutingMap(region->model, region->roads, t, true));
        if (withOverview)
            region->overview.push_back(map::demo::appendOverviewTile(region->model, region->roads, carLists,
                                                                     t, region->maps.back()));
    }
    return region;
}

// Opens the atlas whose index lies at indexPath; null when it does not
// open.
inline std::unique_ptr<map::Atlas> openRegionAtlas(const os::String& indexPath) {
    map::MapFileLocation at;
    at.path = indexPath;
    at.streamSource = new os::FileStreamSource(at.path);
    std::unique_ptr<map::Atlas> atlas(static_cast<map::Atlas*>(map::Atlas::create(at)));
    if (!atlas->open(0)) return nullptr;
    return atlas;
}

// The atlas of the region's maps in folder \Region of root; number[t] is
// town t's map number (-1 when the atlas lacks it).  Null when the atlas
// cannot be made.
inline std::unique_ptr<map::Atlas> makeRegionAtlas(const RegionMaps& region,
                                                   const os::testing::TempDeviceRoot& root,
                                                   std::vector<std::uint32_t>& number) {
    for (std::uint32_t t = 0; t < region.maps.size(); ++t) {
        const std::string name = "Region/roads" + std::to_string(10 + t) + ".ym2";
        map::testing::putFile(root, name, std::string(region.maps[t].begin(), region.maps[t].end()));
    }
    const map::AtlasLocation location(u"\\Region", true);
    const map::AtlasContent content(location);
    os::Progress progress(u"", u"", 0, 100);
    if (map::CreateAtlas(content, progress) <= 0) return nullptr;
    std::unique_ptr<map::Atlas> atlas = openRegionAtlas(location.indexPath);
    if (atlas == nullptr) return nullptr;
    const auto stampOf = [](const std::vector<std::uint8_t>& bytes) {
        return std::uint32_t{bytes.at(12)} | std::uint32_t{bytes.at(13)} << 8 |
               std::uint32_t{bytes.at(14)} << 16 | std::uint32_t{bytes.at(15)} << 24;
    };
    number.assign(region.maps.size(), 0xFFFFFFFFu);
    for (std::uint32_t n = 0; n < atlas->mapCount(); ++n) {
        const map::AtlasIndexEntry* entry = atlas->mapEntry(n);
        for (std::uint32_t t = 0; entry != nullptr && t < region.maps.size(); ++t)
            if (stampOf(region.maps[t]) == entry->stamp) number[t] = n;
    }
    if (region.overview.empty()) return atlas;
    // The overview goes behind the index once the maps' numbers are known.
    map::demo::AtlasOverviewData data;
    data.mapCount = atlas->mapCount();
    data.tileOffsets.assign(data.mapCount, 0);
    std::vector<map::demo::MapBorderNodes> borders;
    for (std::uint32_t t = 0; t < region.overview.size(); ++t) {
        if (number[t] >= data.mapCount) return nullptr;
        data.tileOffsets[number[t]] = region.overview[t].tileOffset;
        borders.push_back(region.overview[t].border);
        borders.back().mapNumber = static_cast<std::int32_t>(number[t]);
    }
    data.groups = map::demo::overviewNodeGroups(borders);
    const std::uint16_t version = atlas->header().version;
    atlas.reset();
    const os::String indexName = map::AtlasLocation::indexName(true);
    map::demo::appendOverviewData(
        data, version,
        root.hostOf("Region/" + map::writer::utf8Of(std::u16string(indexName.c_str(), indexName.length()))));
    return openRegionAtlas(location.indexPath);
}

// The maps find their roads through the engine's spatial index and build
// and read their routes through its hook while it lives.
class EngineRoutingInstalled {
public:
    EngineRoutingInstalled() {
        installRoadSpatialIndex();
        installMapRouteHook();
    }
    ~EngineRoutingInstalled() {
        installMapRouteHook(false);
        map::RoadSpatialIndex::setFactory(index_);
        map::RoadRingWalker::setFactory(walker_);
        map::StreetGridReader::setFactory(grid_);
    }
    EngineRoutingInstalled(const EngineRoutingInstalled&) = delete;
    EngineRoutingInstalled& operator=(const EngineRoutingInstalled&) = delete;

private:
    map::RoadSpatialIndex::Factory index_ = map::RoadSpatialIndex::factory();
    decltype(map::RoadRingWalker::factory()) walker_ = map::RoadRingWalker::factory();
    decltype(map::StreetGridReader::factory()) grid_ = map::StreetGridReader::factory();
};

// The region of seed 7 and size 2 written and made into an atlas (with
// its overview when asked), with the map classes and the engine installed
// for as long as it lives; the atlas goes first.  atlas is null when it
// cannot be made.
struct WrittenRegionAtlas {
    explicit WrittenRegionAtlas(bool withOverview = false) : region(writeRegionMaps(7, 2, withOverview)) {
        atlas = makeRegionAtlas(*region, root, number);
    }

    std::unique_ptr<RegionMaps> region;
    map::testing::InstalledVectorMapClasses classes;
    os::testing::TempDeviceRoot root;
    EngineRoutingInstalled engine;
    std::vector<std::uint32_t> number;
    std::unique_ptr<map::Atlas> atlas;
};

// A car on the fastest route without jams: the route the region's union
// state graph prices.
inline app::RouteOptions regionCarOptions() {
    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    options.useJams = false;
    return options;
}

// Where a pair's nodes lie, for a test's trace.
inline std::string regionPairText(const RegionMaps& region, const map::demo::NodePair& pair) {
    const map::demo::Node& a = region.model.nodes[pair.fromModelNode];
    const map::demo::Node& b = region.model.nodes[pair.toModelNode];
    return "from " + std::to_string(a.x) + ", " + std::to_string(a.y) + " to " + std::to_string(b.x) + ", " +
           std::to_string(b.y);
}

// The request from a pair's first node to its second, prepared as the
// driver prepares it.
inline void prepareRegionPairRequest(multimap::AtlasRouteState& state, const RegionMaps& region,
                                     const map::demo::NodePair& pair, const app::RouteOptions& options,
                                     multimap::RouteBuildRequest& request) {
    const map::demo::Node& a = region.model.nodes[pair.fromModelNode];
    const map::demo::Node& b = region.model.nodes[pair.toModelNode];
    multimap::RouteBuilder::prepareRequest(state, app::RoutePlanPoint(os::Point{a.x, a.y}),
                                           app::RoutePlanPoint(os::Point{b.x, b.y}), options,
                                           multimap::SearchRadiusLimits::smallest(), nullptr, request);
}

}  // namespace routing::testing

// A test over the demo town as the program opens it: the town's classic
// map (its points of interest) and its routing map (its roads) written into
// a device folder, made into an atlas and opened by a navigator, and a
// route from one end of the town to the other built as the calculation
// service builds it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/system/Geo.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Progress.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/Route.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/Map.h"
#include "map/formats/VectorMapClasses.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/NavigatorOnAtlas.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/testing/RegionAtlas.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/RoutingMapOutput.h"

namespace program::testing {

// Builds the request's route on the current map as the calculation service
// builds it: through the atlas route engine over the atlas's own routing
// sources.  result.route holds it, or nothing.
inline void buildOnCurrentAtlas(app::RouteResult& result, const app::RouteOptions& options) {
    routing::multimap::AtlasRouteEngine routeEngine;
    const routing::multimap::AtlasRoutingSourceFactory sourcesBefore =
        routing::multimap::installedAtlasRoutingSources();
    routing::multimap::installAtlasRoutingSources(&routing::multimap::makeAtlasRoutingSource);
    routeEngine.buildRoute(*map::Map::currentMap(), result, &options);
    routing::multimap::installAtlasRoutingSources(sourcesBefore);
}

class TownRouteTest : public ::testing::Test {
protected:
    // Fresh settings, the town's maps in the device folder; beforeAtlas (when
    // not null) installs what must be in place before the atlas is made; then
    // the atlas is made and the navigator opens it.  Call through
    // ASSERT_NO_FATAL_FAILURE.
    void openTown(void (*beforeAtlas)() = nullptr) {
        app::testing::freshSettings();
        map::registerModelAndTextureMapClasses();
        town_ = map::demo::generateTown(1);
        graph_ = map::demo::buildRoadGraph(town_);
        const std::vector<std::uint8_t> classic = map::demo::writeClassicMap(town_, 0);
        const std::vector<std::uint8_t> roads = map::demo::writeTownRoutingMap(town_, graph_, 0, true);
        map::testing::putFile(root_, "Town/" + map::demo::classicMapFileName(0, 1),
                              std::string(classic.begin(), classic.end()));
        map::testing::putFile(root_, "Town/" + map::demo::routingMapFileName(0, 1),
                              std::string(roads.begin(), roads.end()));
        if (beforeAtlas != nullptr) beforeAtlas();
        const map::AtlasLocation location(u"\\Town", true);
        os::Progress progress(u"", u"", 0, 100);
        ASSERT_GT(map::CreateAtlas(map::AtlasContent(location), progress), 0);
        std::unique_ptr<map::Atlas> atlas = routing::testing::openRegionAtlas(location.indexPath);
        ASSERT_NE(atlas, nullptr);
        ASSERT_TRUE(onAtlas_.open(subsystems_, std::move(atlas), u"\\Town\\Index"));
        navigator_ = onAtlas_.navigator();
        maps_ = onAtlas_.maps();
        routes_ = onAtlas_.routes();
        ASSERT_NE(map::Map::currentMap(), nullptr);
    }

    os::Point townNode(std::uint32_t modelNode) const {
        const map::demo::Node& n = town_.nodes[modelNode];
        return os::Point{n.x, n.y};
    }
    // The first road's first node and the road node farthest from it.
    void townEnds(os::Point& from, os::Point& to) const {
        from = townNode(town_.roads.front().nodes.front());
        to = from;
        std::int64_t best = -1;
        for (const map::demo::Road& road : town_.roads) {
            for (const std::uint32_t n : road.nodes) {
                const os::Point b = townNode(n);
                const std::int64_t d =
                    std::abs(std::int64_t{b.x} - from.x) + std::abs(std::int64_t{b.y} - from.y);
                if (d > best) {
                    best = d;
                    to = b;
                }
            }
        }
    }
    // The town's point of interest nearest the place, when it lies within
    // a few metres of it.
    const map::demo::Poi* townPoiAt(os::Point position) const {
        const map::demo::Poi* best = nullptr;
        float bestMetres = 5.0f;
        for (const map::demo::Poi& poi : town_.pois) {
            const float metres = os::geo::distance(townNode(poi.node), position);
            if (metres <= bestMetres) {
                best = &poi;
                bestMetres = metres;
            }
        }
        return best;
    }
    // The route between the town's ends (from is its start) by car, built
    // on the current map as the calculation service builds it, into route.
    // Call through ASSERT_NO_FATAL_FAILURE.
    void buildRouteAcrossTown(guidance::CompositeRoute& route, app::RouteOptions& options, os::Point& from) {
        os::Point to;
        townEnds(from, to);
        const app::RoutePlanPoint start(from);
        const app::RoutePlanPoint finish(to);
        options = routing::testing::regionCarOptions();
        app::RouteResult result;
        result.from = &start;
        result.to = &finish;
        result.options = &options;
        buildOnCurrentAtlas(result, options);
        std::unique_ptr<guidance::Route> leg(dynamic_cast<guidance::Route*>(result.route.get()));
        ASSERT_NE(leg, nullptr) << "a route across the town";
        static_cast<void>(result.route.release());
        ASSERT_TRUE(route.appendLeg(std::move(leg), finish));
    }

    map::testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
    routing::testing::EngineRoutingInstalled engine_;
    app::testing::FakeNativeWindow nativeWindow_{800, 480};
    app::testing::FakeDisplay display_{nativeWindow_, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform_{&display_};
    map::demo::Model town_;
    map::demo::RoadGraph graph_;
    ProgramSubsystems subsystems_;
    NavigatorOnAtlas onAtlas_;
    Navigator* navigator_ = nullptr;
    app::CurrentMapModule* maps_ = nullptr;
    guidance::RouteManager* routes_ = nullptr;
};

}  // namespace program::testing

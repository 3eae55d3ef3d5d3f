// The route over part of the demo town, drawn by the map frame through the
// map screen's route painters in the default skin: the line along the
// town's streets in the route's colour and in two traffic colours, the start
// flag, a checkpoint on the via point and the finish.  Pixel-exact on the
// software path (route_line_town.png); saved in look/ too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/Skin.h"
#include "render/frame/FrameSeams.h"
#include "render/testing/DemoTownFrame.h"
#include "screens/mapscreen/route/MapRoutePainters.h"
#include "screens/testing/RouteLineFakes.h"
#include "screens/testing/SettingsSkinLook.h"
#include "settings/Settings.h"
#include "tools/demoatlas/RoutingMapOutput.h"

namespace screens {
namespace {

using render::testing::DemoTownFrame;
using testing::FakeActiveRoute;
using testing::FakeJams;
using testing::RunLeg;

constexpr os::Point kGoldenSize{320, 240};

// The shortest walk in road steps between two nodes of the town over the
// roads cars may use.
std::vector<os::Point3> townPath(const map::demo::Model& model, std::uint32_t from, std::uint32_t to) {
    std::map<std::uint32_t, std::vector<std::uint32_t>> next;
    for (const map::demo::Road& road : model.roads) {
        if (!map::demo::carsMayUse(road.kind)) continue;
        for (std::size_t i = 1; i < road.nodes.size(); ++i) {
            next[road.nodes[i - 1]].push_back(road.nodes[i]);
            next[road.nodes[i]].push_back(road.nodes[i - 1]);
        }
    }
    std::map<std::uint32_t, std::uint32_t> came;
    std::deque<std::uint32_t> queue{from};
    came[from] = from;
    while (!queue.empty() && came.count(to) == 0) {
        const std::uint32_t at = queue.front();
        queue.pop_front();
        for (std::uint32_t n : next[at])
            if (came.emplace(n, at).second) queue.push_back(n);
    }
    std::vector<os::Point3> path;
    if (came.count(to) == 0) return path;
    for (std::uint32_t at = to;; at = came[at]) {
        path.push_back(os::Point3{model.nodes[at].x, model.nodes[at].y, 0});
        if (at == from) break;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// The car road node nearest the screen point.
std::uint32_t nodeNear(const map::demo::Model& model, const render::MapViewport& view, os::Point screen) {
    std::map<std::uint32_t, bool> onRoads;
    for (const map::demo::Road& road : model.roads)
        if (map::demo::carsMayUse(road.kind))
            for (std::uint32_t n : road.nodes) onRoads[n] = true;
    std::uint32_t best = 0;
    std::int64_t bestDistance = -1;
    for (const auto& [n, unused] : onRoads) {
        os::Point at;
        view.mapToScreenInt(model.nodes[n].x, model.nodes[n].y, at);
        const std::int64_t dx = at.x - screen.x, dy = at.y - screen.y;
        const std::int64_t d = dx * dx + dy * dy;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = n;
        }
    }
    return best;
}

class RouteLineTown : public testing::SettingsSkinLook {
protected:
    RouteLineTown() : SettingsSkinLook(kGoldenSize.x, kGoldenSize.y) {}
};

TEST_F(RouteLineTown, TheRouteRunsAlongTheStreetsWithItsTrafficAndMarkers) {
    DemoTownFrame town{os::RefPtr<render::Skin>(skin_->skin()), 1, false, true, kGoldenSize};
    const render::MapViewport view = town.view(6.0f, 90);
    const map::demo::Model& model = town.model();
    const std::uint32_t start = nodeNear(model, view, {50, 190});
    const std::uint32_t via = nodeNear(model, view, {170, 60});
    const std::uint32_t finish = nodeNear(model, view, {280, 180});
    const std::vector<os::Point3> first = townPath(model, start, via);
    const std::vector<os::Point3> second = townPath(model, via, finish);
    ASSERT_GE(first.size(), 3u);
    ASSERT_GE(second.size(), 3u);

    FakeActiveRoute route;
    FakeJams jams;
    route.jams = &jams;
    settings::Settings::instance().RoutingVehicle.set(2);
    route.pendingSet = true;
    route.pending = first.front().xy();
    // The first leg without traffic information, the second jammed (level
    // 3) for its first half and free (level 0) for the rest.
    auto toVia = std::make_unique<RunLeg>();
    toVia->ahead(first);
    route.addLeg(std::move(toVia), first.back().xy());
    const std::size_t half = second.size() / 2;
    auto toFinish = std::make_unique<RunLeg>();
    toFinish
        ->ahead(std::vector<os::Point3>(second.begin(),
                                        second.begin() + static_cast<std::ptrdiff_t>(half) + 1),
                3)
        .ahead(std::vector<os::Point3>(second.begin() + static_cast<std::ptrdiff_t>(half), second.end()), 0);
    route.addLeg(std::move(toFinish), second.back().xy());

    MapRoutePainters painters(route);
    render::RoutePainters::install(&painters);
    town.frame(view, &painters.frameRoutes());
    render::RoutePainters::install(nullptr);
    graphics::testing::saveForLooking(town.page(), "route_line_town");

    // The route's blue and a traffic colour stand along the line; the
    // markers' faces on their points.
    EXPECT_EQ(graphics::testing::compareWithGolden(town.page(), __FILE__, "route_line_town"), "");
}

}  // namespace
}  // namespace screens

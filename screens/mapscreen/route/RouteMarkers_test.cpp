// The route markers against a recording marker canvas: their widths and
// anchors, which points get which marker (the start, the via points, the
// finish, colour boxes, the pending calculation's points, the track's
// points), what the visible area leaves out, the icon size of a tilted
// view's rows, and the route overview's room for the markers, including an
// area without height or width.  Then the markers the map frame draws over
// the demo town in the default skin, top-down and tilted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "guidance/route/RoutePoint.h"
#include "render/draw/Skin.h"
#include "render/frame/FrameSeams.h"
#include "render/testing/DemoTownFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/route/MapRoutePainters.h"
#include "screens/mapscreen/route/RouteMarkers.h"
#include "screens/testing/RouteLineFakes.h"
#include "screens/testing/SettingsSkinLook.h"

namespace screens {
namespace {

using testing::FakeActiveRoute;
using testing::RunLeg;
using Drawn = std::vector<std::string>;

// Records "<kind> w<width> @(x,y)" for markers (x, y in pixels) and
// "box <name> s<size> @(x,y)" for colour boxes.
class RecordingMarkers final : public MarkerCanvas {
public:
    std::int32_t iconSizeAtRow(std::int32_t) const override { return iconSize; }
    bool drawMarkerImage(const graphics::ImageSpec& image, const os::Point& screenQ8) override {
        std::string kind = "?";
        for (std::int32_t k = 0; k < 3; ++k)
            if (image.vector.contentId == RouteMarkers::imageOf(k).named.id) kind = std::to_string(k);
        drawn.push_back(kind + " w" + std::to_string(image.vector.width) + at(screenQ8));
        return true;
    }
    bool drawColourBox(const os::String& name, const os::Point& middleQ8, std::int32_t size) override {
        if (!(name == os::String(u"red"))) return false;
        drawn.push_back("box red s" + std::to_string(size) + at(middleQ8));
        return true;
    }
    bool drawColourBoxForIndex(std::uint32_t index, const os::Point& middleQ8, std::int32_t size) override {
        drawn.push_back("box " + std::to_string(index) + " s" + std::to_string(size) + at(middleQ8));
        return true;
    }
    Drawn take() {
        Drawn out;
        out.swap(drawn);
        return out;
    }

    std::int32_t iconSize = 24;
    Drawn drawn;

private:
    static std::string at(const os::Point& q8) {
        return " @(" + std::to_string(q8.x >> 8) + "," + std::to_string(q8.y >> 8) + ")";
    }
};

class RouteMarkersTest : public ::testing::Test {
protected:
    RouteMarkersTest() : view(render::testing::calibratedView()) { app::testing::freshSettings(); }
    ~RouteMarkersTest() override { app::testing::dropSettings(); }

    // The map point under the screen pixel, and back to the pixel the view
    // draws it at.
    os::Point mapAt(std::int32_t x, std::int32_t y) const {
        os::Point p;
        view.screenToMap(x, y, p);
        return p;
    }
    std::string pixel(const os::Point& map) const {
        os::Point q8;
        view.mapToScreenPoint(map, q8);
        return " @(" + std::to_string(q8.x >> 8) + "," + std::to_string(q8.y >> 8) + ")";
    }
    void addTarget(os::Point at, std::uint32_t flags = guidance::RoutePoint::kPlanTarget,
                   const char16_t* name = u"") {
        route.addLeg(std::make_unique<RunLeg>(), at, flags, name);
    }

    render::MapViewport view;
    FakeActiveRoute route;
    RecordingMarkers canvas;
    RouteMarkers markers{route};
};

TEST_F(RouteMarkersTest, AMarkerIsOneAndAThirdIconsWideAndStandsOnItsPointAtFortyOnePercent) {
    struct Width {
        std::int32_t icon;
        std::int32_t marker;
    };
    for (const Width& w : {Width{24, 33}, Width{32, 44}, Width{16, 22}, Width{40, 55}, Width{0, 0}})
        EXPECT_EQ(RouteMarkers::markerWidth(w.icon), w.marker) << w.icon;
    // Half the width to the left, 41 % of the height up, in 1/256 pixel.
    EXPECT_EQ(RouteMarkers::anchoredTopLeft({100 * 256, 50 * 256}, {40, 100}),
              (os::Point{80 * 256, 50 * 256 - 10496}));
    EXPECT_EQ(RouteMarkers::anchoredTopLeft({0, 0}, {33, 33}), (os::Point{-4224, -3463}));
}

TEST_F(RouteMarkersTest, ARouteOfOneDestinationHasTheStartFlagAndTheFinishOnly) {
    route.pendingSet = true;
    route.pending = mapAt(100, 200);
    addTarget(mapAt(300, 80));
    markers.drawRouteMarkers(view, canvas);
    EXPECT_EQ(canvas.take(), (Drawn{"0 w33" + pixel(route.pending), "2 w33" + pixel(mapAt(300, 80))}));
}

TEST_F(RouteMarkersTest, ViaPointsAreCheckpointsAndWhatLiesOffTheScreenIsLeftOut) {
    route.pendingSet = true;
    route.pending = mapAt(-300, 100);
    addTarget(mapAt(120, 100));
    addTarget(mapAt(900, 100));
    addTarget(mapAt(240, 150));
    addTarget(mapAt(360, 60));
    canvas.iconSize = 32;
    markers.drawRouteMarkers(view, canvas);
    EXPECT_EQ(canvas.take(), (Drawn{"1 w44" + pixel(mapAt(120, 100)), "1 w44" + pixel(mapAt(240, 150)),
                                    "2 w44" + pixel(mapAt(360, 60))}));
}

TEST_F(RouteMarkersTest, ARouteBeingCalculatedShowsItsRequestsPoints) {
    addTarget(mapAt(50, 50));
    route.pendingSet = true;
    route.pending = mapAt(10, 10);
    route.calculating = true;
    route.calculation.points.pushBack(app::RoutePlanPoint(mapAt(100, 100)));
    route.calculation.points.pushBack(app::RoutePlanPoint(mapAt(200, 100)));
    route.calculation.points.pushBack(app::RoutePlanPoint(mapAt(300, 100)));
    markers.drawRouteMarkers(view, canvas);
    EXPECT_EQ(canvas.take(), (Drawn{"0 w33" + pixel(mapAt(100, 100)), "1 w33" + pixel(mapAt(200, 100)),
                                    "2 w33" + pixel(mapAt(300, 100))}));
}

TEST_F(RouteMarkersTest, PointsThatNameAColourGetItsBoxAndOthersNothing) {
    constexpr std::uint32_t kColourName = RouteMarkers::kColourNameBit >> 20;
    addTarget(mapAt(100, 100), kColourName, u"red");
    addTarget(mapAt(150, 100), kColourName, u"teal");
    addTarget(mapAt(200, 100), guidance::RoutePoint::kMarked, u"1");
    addTarget(mapAt(250, 100), 0, u"red");
    addTarget(mapAt(300, 100));
    markers.drawRouteMarkers(view, canvas);
    EXPECT_EQ(canvas.take(), (Drawn{"box red s33" + pixel(mapAt(100, 100)),
                                    "box 1 s33" + pixel(mapAt(200, 100)), "2 w33" + pixel(mapAt(300, 100))}));
}

class TrackWords final : public TrackPointList {
public:
    const os::Vector<std::int32_t>* pointWords() override { return &words; }
    os::Vector<std::int32_t> words;
};

TEST_F(RouteMarkersTest, TheTracksPointsAreMarkedFromStartToFinish) {
    TrackWords track;
    const os::Point points[] = {mapAt(10, 10), mapAt(20, 20), mapAt(30, 30), mapAt(40, 40)};
    for (const os::Point& p : points)
        for (std::int32_t word : {0, 0, p.x, p.y}) track.words.pushBack(word);
    markers.drawTrackPointMarkers(view, canvas);
    EXPECT_TRUE(canvas.take().empty());
    TrackPointList::install(&track);
    markers.drawTrackPointMarkers(view, canvas);
    TrackPointList::install(nullptr);
    EXPECT_EQ(canvas.take(), (Drawn{"0 w33" + pixel(points[0]), "1 w33" + pixel(points[1]),
                                    "1 w33" + pixel(points[2]), "2 w33" + pixel(points[3])}));
}

TEST_F(RouteMarkersTest, InATiltedViewMarkersNearTheBottomAreLargerThanNearTheHorizon) {
    render::testing::RecordedScene scene;
    graphics::Painter painter = graphics::testing::makePainter(graphics::Argb32, render::testing::kScreen.x,
                                                               render::testing::kScreen.y, 0);
    const FrameMarkerCanvas flat(painter, view, 24, render::testing::kScreen.y);
    EXPECT_EQ(flat.iconSizeAtRow(20), 24);
    EXPECT_EQ(flat.iconSizeAtRow(260), 24);
    view.setTilt(render::testing::kScreen, 30);
    ASSERT_NE(view.tiltInUse, render::MapViewport::topDownTilt());
    const FrameMarkerCanvas tilted(painter, view, 24, render::testing::kScreen.y);
    const std::int32_t low = tilted.iconSizeAtRow(260);
    const std::int32_t high = tilted.iconSizeAtRow(std::max(view.skyRow, 0) + 20);
    EXPECT_GT(low, high);
    EXPECT_GT(RouteMarkers::markerWidth(low), RouteMarkers::markerWidth(high));
    // Farther off than the anchor's row they keep the map icon's size.
    EXPECT_EQ(high, 24);
}

TEST_F(RouteMarkersTest, TheOverviewLeavesRoomAboveAndRightOfThePointsUnlessTheAreaHasNone) {
    struct Case {
        const char* name;
        os::Rect route;
        os::Rect points;
        os::Rect area;
        os::Rect fitted;
    };
    const os::Point marker{20, 30};
    const os::Rect routeBox(0, 0, 1000, 1000);
    const Case cases[] = {
        {"points inside the route: one marker's size", routeBox, os::Rect(100, 100, 900, 900),
         os::Rect(0, 0, 400, 300), os::Rect(0, 30, 380, 300)},
        // A tenth of the route lies below the points already, as much as the
        // marker's height takes of the area: no more room is needed.
        {"the route reaches a marker's height below the points", routeBox, os::Rect(100, -200, 900, -100),
         os::Rect(0, 0, 400, 300), os::Rect(0, 0, 380, 300)},
        {"the route reaches half that below the points", routeBox, os::Rect(100, -200, 900, -50),
         os::Rect(0, 0, 400, 300), os::Rect(0, 15, 380, 300)},
        {"an area without height keeps its top", routeBox, os::Rect(100, 100, 900, 900),
         os::Rect(0, 50, 400, 50), os::Rect(0, 50, 380, 50)},
        {"an area without width keeps its right", routeBox, os::Rect(100, 100, 900, 900),
         os::Rect(70, 0, 70, 300), os::Rect(70, 30, 70, 300)},
        {"an area upside down is one without height", routeBox, os::Rect(100, 100, 900, 900),
         os::Rect(0, 300, 400, 0), os::Rect(0, 300, 380, 0)},
        {"no route: the usual room", os::Rect(), os::Rect(), os::Rect(0, 0, 400, 300),
         os::Rect(0, 30, 380, 300)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(routeOverviewArea(c.route, c.points, marker, c.area), c.fitted) << c.name;
}

class OverviewHost final : public RouteOverviewHost {
public:
    explicit OverviewHost(const render::MapViewport& start) : shown(start) {}
    render::MapViewport& view() override { return shown; }
    os::Point screenSize() const override { return render::testing::kScreen; }
    const os::UnitPreferences& units() const override { return metric; }
    os::Rect viewArea() const override { return area; }
    os::Point markerSize() const override { return {20, 30}; }
    void leaveForFreeView() override { ++freeViews; }

    render::MapViewport shown;
    render::testing::FixedUnits metric;
    os::Rect area{0, 0, render::testing::kScreen.x, render::testing::kScreen.y};
    int freeViews = 0;
};

TEST_F(RouteMarkersTest, TheWholeRouteIsShownNorthUpInTheAreaTheMarkersLeave) {
    view.setRotation(40);
    OverviewHost host(view);
    showWholeRoute(route, host);
    EXPECT_EQ(host.freeViews, 1);
    EXPECT_EQ(host.shown.rotation, 0);
    EXPECT_EQ(host.shown.center, view.center);
    EXPECT_EQ(host.shown.level, view.level);

    auto leg = std::make_unique<RunLeg>();
    const os::Point a = mapAt(-2000, -1500);
    const os::Point b = mapAt(2400, 1700);
    leg->ahead({{a.x, a.y, 0}, {b.x, b.y, 0}});
    route.addLeg(std::move(leg), b);
    host.area = os::Rect(0, 0, render::testing::kScreen.x, 0);
    showWholeRoute(route, host);
    EXPECT_EQ(host.freeViews, 2);
    os::Point p;
    for (const os::Point& end : {a, b}) {
        host.shown.mapToScreenInt(end.x, end.y, p);
        EXPECT_GE(p.x, -1);
        EXPECT_LE(p.x, render::testing::kScreen.x + 1);
    }
    EXPECT_NE(host.shown.level, view.level);
}

// The markers of a route from the left half of the page to its right half
// over the demo town in the default skin, as the map frame draws them: what
// they add to the frame drawn without them.
class RouteMarkersTown : public testing::SettingsSkinLook {
protected:
    static constexpr os::Point kPage{320, 240};

    RouteMarkersTown() : SettingsSkinLook(kPage.x, kPage.y) {}

    // The boxes of the pixels the start's and the finish's markers change,
    // each in its half of the page; empty where nothing changed.
    std::array<os::Rect, 2> markerBoxes(render::testing::DemoTownFrame& town, const render::MapViewport& view,
                                        os::Point start, os::Point finish) {
        FakeActiveRoute route;
        route.pendingSet = true;
        view.screenToMap(start.x, start.y, route.pending);
        os::Point target;
        view.screenToMap(finish.x, finish.y, target);
        route.addLeg(std::make_unique<RunLeg>(), target);

        town.frame(view);
        const graphics::Painter& page = town.page();
        std::vector<graphics::Color> plain;
        for (std::int32_t y = 0; y < kPage.y; ++y)
            for (std::int32_t x = 0; x < kPage.x; ++x) page.getPixel(plain.emplace_back(), x, y);
        MapRoutePainters painters(route);
        render::RoutePainters::install(&painters);
        town.frame(view);
        render::RoutePainters::install(nullptr);

        std::array<os::Rect, 2> boxes{os::Rect(1, 1, 0, 0), os::Rect(1, 1, 0, 0)};
        for (std::int32_t y = 0; y < kPage.y; ++y)
            for (std::int32_t x = 0; x < kPage.x; ++x) {
                graphics::Color drawn = 0;
                page.getPixel(drawn, x, y);
                if (drawn == plain[static_cast<std::size_t>(y * kPage.x + x)]) continue;
                os::Rect& box = boxes[x < kPage.x / 2 ? 0 : 1];
                box = box.isEmpty() ? os::Rect(x, y, x + 1, y + 1)
                                    : os::Rect(std::min(box.x0, x), std::min(box.y0, y),
                                               std::max(box.x1, x + 1), std::max(box.y1, y + 1));
            }
        return boxes;
    }
};

TEST_F(RouteMarkersTown, TheMarkersAreOneAndAThirdMapIconsWideTopDownAndGrowTowardsTheBottomTilted) {
    // The map icon the markers grow from is a real picture of the skin.
    const std::int32_t icon = skin_->skin()->mapIconSize().x;
    EXPECT_GE(icon, 16);
    const std::int32_t width = RouteMarkers::markerWidth(icon);

    // Top-down the disc of each marker, 22/24 of the picture, spans the
    // marker's width; one column more where it falls between pixels.
    render::testing::DemoTownFrame town{os::RefPtr<render::Skin>(skin_->skin()), 1, false, true, kPage};
    const render::MapViewport flat = town.view(render::testing::DemoTownFrame::kStreetLevel, 90);
    for (const os::Rect& box : markerBoxes(town, flat, {80, 130}, {240, 130})) {
        ASSERT_FALSE(box.isEmpty());
        EXPECT_GE(box.width(), width * 22 / 24);
        EXPECT_LE(box.width(), width + 1);
    }

    // Tilted as the map follows a route: the start near the bottom, the
    // finish farther off, both drawn, the nearer one the larger, the farther
    // one still as large as top-down.
    const render::MapViewport tilted = town.view(render::testing::DemoTownFrame::kStreetLevel, 35);
    ASSERT_NE(tilted.tiltInUse, render::MapViewport::topDownTilt());
    ASSERT_LT(std::max(tilted.skyRow, 0), 40);
    const std::array<os::Rect, 2> boxes = markerBoxes(town, tilted, {80, 215}, {240, 60});
    ASSERT_FALSE(boxes[0].isEmpty());
    ASSERT_FALSE(boxes[1].isEmpty());
    EXPECT_GT(boxes[0].width(), boxes[1].width());
    EXPECT_GE(boxes[1].width(), width * 22 / 24);
}

}  // namespace
}  // namespace screens

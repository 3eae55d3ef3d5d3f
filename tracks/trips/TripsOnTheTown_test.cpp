// The trips and waypoints over the demo town as the map screen draws them in
// the default skin: a finished trip shown on the map, the trip in progress,
// and waypoints with their icons and labels.  The picture goes to look/
// (map_trips_waypoints.png; it holds text: no golden).  Against the same
// frame without the layer, the trips' lines, the icons and the labels
// change the page where they stand, and a removed waypoint nowhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/MonitorTimers.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Clock.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "render/draw/Skin.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/DemoTownFrame.h"
#include "settings/Settings.h"
#include "tracks/trips/PositionStream.h"
#include "tracks/trips/TripManager.h"
#include "tracks/trips/TripMapLayer.h"
#include "tracks/waypoints/WaypointStore.h"

namespace tracks {
namespace {

using render::testing::DemoTownFrame;

constexpr std::uint32_t kTownTripStart = 1780000000;

// The trips' paths in pixels of the top-down view.
const std::vector<os::Point> kFinishedPath = {{80, 80}, {300, 100}, {380, 260}, {720, 280}};
const std::vector<os::Point> kCurrentPath = {{100, 460}, {300, 340}, {700, 440}};

struct TownWaypoint {
    const char16_t* name;
    const char16_t* description;
    std::int32_t type;
    std::int32_t labelMode;
    os::Point pixel;
    bool removed;
};

const TownWaypoint kTownWaypoints[] = {
    {u"Mill", u"", 18, 1, {90, 300}, false},
    {u"Home", u"", 221, 1, {560, 300}, false},
    {u"Oak", u"The big oak", 105, 2, {100, 220}, false},
    {u"Fuel", u"", 8, 0, {650, 120}, false},
    {u"Gone", u"", 43, 1, {730, 190}, true},
};

class TripsOnTheTown : public render::testing::DefaultMapSkinLook {
protected:
    TripsOnTheTown()
        : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, DemoTownFrame::kWidth, DemoTownFrame::kHeight) {}

    void SetUp() override {
        DefaultMapSkinLook::SetUp();
        app::testing::freshSettings();
        TripRoots::setBuilder(nullptr);
        services_.timers = &timers_;
        services_.clock = [this] { return now_; };
        services_.showError = [](const os::String&) {};
    }
    void TearDown() override {
        render::TrackModule::install(nullptr);
        // The store stops its save timer and leaves the settings.
        layer_.reset();
        store_.reset();
        app::testing::dropSettings();
        DefaultMapSkinLook::TearDown();
    }

    // Fixes one a second along the page's pixels, at the speed, from the time.
    static std::vector<app::GpsFix> fixesAlong(const render::MapViewport& view,
                                               const std::vector<os::Point>& pixels, std::uint32_t perLeg,
                                               float speedKmh, std::uint32_t startTime) {
        std::vector<app::GpsFix> fixes;
        for (std::size_t leg = 0; leg + 1 < pixels.size(); ++leg) {
            for (std::uint32_t i = 0; i < perLeg; ++i) {
                const double t = static_cast<double>(i) / perLeg;
                const double px = pixels[leg].x + (pixels[leg + 1].x - pixels[leg].x) * t;
                const double py = pixels[leg].y + (pixels[leg + 1].y - pixels[leg].y) * t;
                os::Point m;
                view.screenToMap(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), m);
                app::GpsFix f;
                f.time = os::DateTime::fromUnixTime(startTime + static_cast<std::uint32_t>(fixes.size()));
                f.longitude = static_cast<float>(os::geo::unitsToDegrees(m.x));
                f.latitude = static_cast<float>(os::geo::unitsToDegrees(m.y));
                f.speed = speedKmh;
                f.hdop = 1.0f;
                f.satellitesUsed = 7;
                f.fixMode = 3;
                f.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED |
                          app::GpsFix::FIX_HDOP | app::GpsFix::FIX_SATELLITES_USED | app::GpsFix::FIX_MODE;
                fixes.push_back(f);
            }
        }
        return fixes;
    }

    // A finished trip over the fixes, shown on the map.
    void addShownTrip(TripManager& store, const std::vector<app::GpsFix>& fixes) {
        TripPoint start;
        start.time = static_cast<std::int32_t>(fixes.front().time.toUnixTime());
        start.x = os::geo::degreesToUnits(fixes.front().longitude);
        start.y = os::geo::degreesToUnits(fixes.front().latitude);
        {
            os::BufferedOutputStream out(
                new os::FileOutputStream(
                    TripRoots::dataFolder().join(TripRecord::streamNameFor(start)).text(), true),
                4096);
            PositionStreamWriter writer(out);
            for (const app::GpsFix& f : fixes) writer.write(f);
            out.flush();
        }
        TripRecord trip(start);
        TripPoint finish;
        finish.time = static_cast<std::int32_t>(fixes.back().time.toUnixTime());
        finish.x = os::geo::degreesToUnits(fixes.back().longitude);
        finish.y = os::geo::degreesToUnits(fixes.back().latitude);
        trip.points.push_back(finish);
        trip.setVisible(true);
        store.addTrip(trip);
    }

    // Frames until the labels are all placed (a few at most).
    static void drawTown(DemoTownFrame& town, const render::MapViewport& view) {
        for (int i = 0; i < 6 && !town.frame(view); ++i) {
        }
    }

    static std::uint32_t townPixel(const graphics::Painter& page, std::int32_t x, std::int32_t y) {
        return graphics::testing::nativeAt(page, x, y) | 0xFF000000u;
    }

    // The pixels of the square of half-size h around the point that differ
    // between the two pages.
    static std::int32_t changedAround(const graphics::Painter& a, const graphics::Painter& b, os::Point p,
                                      std::int32_t h) {
        std::int32_t n = 0;
        for (std::int32_t y = std::max(0, p.y - h); y <= std::min(DemoTownFrame::kHeight - 1, p.y + h); ++y)
            for (std::int32_t x = std::max(0, p.x - h); x <= std::min(DemoTownFrame::kWidth - 1, p.x + h);
                 ++x)
                n += townPixel(a, x, y) != townPixel(b, x, y) ? 1 : 0;
        return n;
    }

    // The trips and waypoints, placed by the pixels of the top-down view:
    // a finished trip shown on the map, the trip in progress, and the
    // waypoints; the layer over them installed.
    void buildScene(const render::MapViewport& topDown) {
        store_ = std::make_unique<TripManager>(services_);
        addShownTrip(*store_, fixesAlong(topDown, kFinishedPath, 120, 40.0f, kTownTripStart));
        // The trip in progress: standing, then driving along its path.
        std::vector<app::GpsFix> drive =
            fixesAlong(topDown, {kCurrentPath[0], kCurrentPath[0]}, 20, 0.0f, kTownTripStart + 9000);
        const std::vector<app::GpsFix> going =
            fixesAlong(topDown, kCurrentPath, 150, 40.0f, kTownTripStart + 9020);
        drive.insert(drive.end(), going.begin(), going.end());
        for (const app::GpsFix& f : drive) {
            now_ = f.time.toUnixTime();
            store_->recorder().onFix(f);
        }
        ASSERT_NE(store_->currentTrip(), nullptr);
        ASSERT_EQ(store_->trips().size(), 1u);
        for (const TownWaypoint& w : kTownWaypoints) {
            os::Point at;
            topDown.screenToMap(w.pixel.x, w.pixel.y, at);
            const os::String name(w.name), description(w.description);
            Waypoint* made = waypoints_.create(at, os::DateTime::fromUnixTime(kTownTripStart), 0.0f, false,
                                               &name, &description, true);
            made->setType(w.type);
            made->setLabelMode(w.labelMode);
            if (w.removed) made->markRemoved();
        }
        layer_ = std::make_unique<TripMapLayer>(store_.get(), waypoints_);
        render::TrackModule::install(layer_.get());
    }

    // The town drawn in a fresh frame (so that the label passes run for
    // every tile) without the layer.
    std::unique_ptr<graphics::Painter> plainTown(float level, std::int32_t tilt) {
        DemoTownFrame town{os::RefPtr<render::Skin>(skin_->skin())};
        drawTown(town, town.view(level, tilt));
        return std::make_unique<graphics::Painter>(town.page());
    }

    // Where a pixel of the top-down view lies in another view of the town.
    static os::Point seenFrom(const render::MapViewport& from, const render::MapViewport& to,
                              os::Point pixel) {
        os::Point at, out;
        from.screenToMap(pixel.x, pixel.y, at);
        to.mapToScreen(at.x, at.y, false, out);
        return out;
    }

    std::unique_ptr<TripManager> store_;
    WaypointStore waypoints_;
    std::unique_ptr<TripMapLayer> layer_;
    os::ManualTickSource ticks_;
    app::testing::ClockTimers timers_{ticks_};
    TripServices services_;
    std::uint32_t now_ = 0;
};

TEST_F(TripsOnTheTown, TheTripsAndWaypointsStandWhereTheyBelong) {
    settings::Settings::instance().ShowCurrentTrip.set(true);
    const std::unique_ptr<graphics::Painter> plain = plainTown(DemoTownFrame::kTownLevel, 90);
    DemoTownFrame town{os::RefPtr<render::Skin>(skin_->skin())};
    const render::MapViewport view = town.view(DemoTownFrame::kTownLevel, 90);
    buildScene(view);
    drawTown(town, view);
    graphics::testing::saveForLooking(town.page(), "map_trips_waypoints");
    const graphics::Painter& page = town.page();

    // Along both trips' lines, away from their ends.
    for (const auto* path : {&kFinishedPath, &kCurrentPath}) {
        for (std::size_t leg = 0; leg + 1 < path->size(); ++leg) {
            const os::Point mid{((*path)[leg].x + (*path)[leg + 1].x) / 2,
                                ((*path)[leg].y + (*path)[leg + 1].y) / 2};
            EXPECT_GT(changedAround(*plain, page, mid, 3), 6) << "a trip's line at " << mid.x << "," << mid.y;
        }
    }
    for (const TownWaypoint& w : kTownWaypoints) {
        // The icon covers the point; the label stands beside it.
        const std::int32_t icon = changedAround(*plain, page, w.pixel, 5);
        if (w.removed) {
            EXPECT_EQ(icon, 0) << "removed";
            continue;
        }
        EXPECT_GT(icon, 60) << "the icon of type " << w.type;
        const std::int32_t beside = changedAround(*plain, page, {w.pixel.x + 40, w.pixel.y}, 24) +
                                    changedAround(*plain, page, {w.pixel.x - 40, w.pixel.y}, 24);
        if (w.labelMode == 0) {
            EXPECT_LT(beside, 20) << "no label for type " << w.type;
        } else {
            EXPECT_GT(beside, 40) << "the label of type " << w.type;
        }
    }
}

// Tilted, the icons stand on the points where the view puts them.
TEST_F(TripsOnTheTown, TiltedTheIconsStandOnTheirPoints) {
    const std::unique_ptr<graphics::Painter> plain = plainTown(DemoTownFrame::kTownLevel, 25);
    DemoTownFrame town{os::RefPtr<render::Skin>(skin_->skin())};
    const render::MapViewport topDown = town.view(DemoTownFrame::kTownLevel, 90);
    const render::MapViewport view = town.view(DemoTownFrame::kTownLevel, 25);
    buildScene(topDown);
    drawTown(town, view);
    graphics::testing::saveForLooking(town.page(), "map_trips_waypoints_tilted");
    const graphics::Painter& page = town.page();
    for (const TownWaypoint& w : kTownWaypoints) {
        const os::Point at = seenFrom(topDown, view, w.pixel);
        if (at.x < 5 || at.y < 5 || at.x >= DemoTownFrame::kWidth - 5 || at.y >= DemoTownFrame::kHeight - 5)
            continue;
        const std::int32_t icon = changedAround(*plain, page, at, 5);
        if (w.removed) {
            EXPECT_EQ(icon, 0) << "removed";
        } else {
            EXPECT_GT(icon, 60) << "the icon of type " << w.type << " at " << at.x << "," << at.y;
        }
    }
}

}  // namespace
}  // namespace tracks

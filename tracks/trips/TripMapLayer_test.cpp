// What the map layer hands the frame: the selected trip alone, else the
// trips shown on the map at the frame's level, and the trip in progress.
#include "tracks/trips/TripMapLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/MonitorTimers.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Clock.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "settings/Settings.h"
#include "tracks/trips/PositionStream.h"
#include "tracks/trips/TripManager.h"
#include "tracks/waypoints/WaypointStore.h"

namespace tracks {
namespace {

using LayerPoints = std::vector<os::Point>;

constexpr double kLayerLatitude = 47.5;
constexpr std::uint32_t kLayerStart = 1780000000;

// One fix a second eastwards from the longitude at speedKmh (0: standing),
// a 3D fix with seven satellites.
std::vector<app::GpsFix> layerFixes(double fromLongitude, float speedKmh, std::uint32_t seconds,
                                    std::uint32_t startTime, double wiggleMetres = 0) {
    const double metresPerDegree =
        6371000.0 * 3.14159265358979 / 180.0 * std::cos(kLayerLatitude * 3.14159265358979 / 180.0);
    std::vector<app::GpsFix> fixes;
    double longitude = fromLongitude;
    for (std::uint32_t i = 0; i < seconds; ++i) {
        longitude += speedKmh / 3.6 / metresPerDegree;
        app::GpsFix f;
        f.time = os::DateTime::fromUnixTime(startTime + i);
        f.longitude = static_cast<float>(longitude);
        // A zigzag of the given height, which the finer levels keep and the
        // coarse ones straighten.
        f.latitude = static_cast<float>(kLayerLatitude + ((i / 10) % 2) * wiggleMetres / 111195.0);
        f.speed = speedKmh;
        f.hdop = 1.0f;
        f.satellitesUsed = 7;
        f.fixMode = 3;
        f.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED |
                  app::GpsFix::FIX_HDOP | app::GpsFix::FIX_SATELLITES_USED | app::GpsFix::FIX_MODE;
        fixes.push_back(f);
    }
    return fixes;
}

LayerPoints walkLayerPoints(render::TrackPoints* points) {
    LayerPoints out;
    if (points == nullptr) return out;
    os::Point p;
    while (points->next(p)) out.push_back(p);
    return out;
}

LayerPoints cachedLayerPoints(const TripRecord& trip, std::uint32_t level) {
    const os::Vector<os::Point>& kept = trip.cache()->pointsForLevel(level);
    return LayerPoints(kept.begin(), kept.end());
}

class TripMapLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        TripRoots::setBuilder(nullptr);
        services_.timers = &timers_;
        services_.clock = [this] { return now_; };
        services_.showError = [](const os::String&) {};
    }
    void TearDown() override { app::testing::dropSettings(); }

    // A finished trip whose stream holds a zigzag drive of 300 fixes from
    // the longitude, stored first in the list; its cache brought up to date.
    void addFinishedTrip(TripManager& store, double fromLongitude, std::uint32_t startTime, bool visible) {
        const std::vector<app::GpsFix> fixes = layerFixes(fromLongitude, 40.0f, 300, startTime, 80.0);
        TripPoint start;
        start.time = static_cast<std::int32_t>(startTime);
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
        TripPoint finish = start;
        finish.time = start.time + 300;
        finish.x = os::geo::degreesToUnits(fixes.back().longitude);
        trip.points.push_back(finish);
        trip.refreshCache();
        trip.setVisible(visible);
        store.addTrip(trip);
    }

    void feed(TripManager& store, const std::vector<app::GpsFix>& fixes) {
        for (const app::GpsFix& f : fixes) {
            now_ = f.time.toUnixTime();
            store.recorder().onFix(f);
        }
    }

    os::testing::TempDeviceRoot root_;
    os::ManualTickSource ticks_;
    app::testing::ClockTimers timers_{ticks_};
    TripServices services_;
    std::uint32_t now_ = 0;
    WaypointStore waypoints_;
};

TEST_F(TripMapLayerTest, ShowsTheTripsOnTheMapAtTheFramesLevel) {
    TripManager store(services_);
    // Stored newest first: the list reads hidden, shown, shown.
    addFinishedTrip(store, 19.00, kLayerStart, true);
    addFinishedTrip(store, 19.10, kLayerStart + 1000, true);
    addFinishedTrip(store, 19.20, kLayerStart + 2000, false);
    ASSERT_EQ(store.trips().size(), 3u);
    TripMapLayer layer(&store, waypoints_);

    EXPECT_EQ(layer.activeTrack(0), nullptr);
    EXPECT_EQ(layer.currentTrip(0), nullptr);
    ASSERT_EQ(layer.loadedTrackCount(), 3u);
    EXPECT_FALSE(layer.loadedTrackShown(0));
    EXPECT_TRUE(layer.loadedTrackShown(1));
    EXPECT_TRUE(layer.loadedTrackShown(2));
    EXPECT_FALSE(layer.loadedTrackShown(3));
    EXPECT_EQ(layer.loadedTrack(3, 0), nullptr);

    // Each level draws the nearest kept level at or below it: the 80 m
    // zigzag stays at the fine levels and is straightened at the coarse.
    const TripRecord& shown = store.tripAt(1);
    EXPECT_GT(cachedLayerPoints(shown, 5).size(), 20u);
    EXPECT_EQ(cachedLayerPoints(shown, 15).size(), 2u);
    struct Case {
        std::uint32_t level, kept;
    };
    for (const Case c : {Case{0, 0}, Case{12, 5}, Case{16, 15}, Case{28, 20}}) {
        const LayerPoints expected = cachedLayerPoints(shown, c.kept);
        render::TrackPoints* points = layer.loadedTrack(1, c.level);
        ASSERT_NE(points, nullptr);
        EXPECT_FALSE(points->isEmpty());
        EXPECT_EQ(walkLayerPoints(points), expected) << "level " << c.level;
    }
    EXPECT_EQ(walkLayerPoints(layer.loadedTrack(2, 0)), cachedLayerPoints(store.tripAt(2), 0));
    EXPECT_NE(walkLayerPoints(layer.loadedTrack(2, 0)), walkLayerPoints(layer.loadedTrack(1, 0)));
}

TEST_F(TripMapLayerTest, TheSelectedTripStandsAlone) {
    TripManager store(services_);
    addFinishedTrip(store, 19.00, kLayerStart, true);
    addFinishedTrip(store, 19.10, kLayerStart + 1000, false);
    TripMapLayer layer(&store, waypoints_);

    // The hidden one is selected: it is the frame's active track, drawn in
    // place of the shown ones.
    store.selectTrip(&store.tripAt(0));
    render::TrackPoints* active = layer.activeTrack(5);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(walkLayerPoints(active), cachedLayerPoints(store.tripAt(0), 5));
    store.selectTrip(nullptr);
    EXPECT_EQ(layer.activeTrack(5), nullptr);

    // Without a trips module nothing is drawn.
    TripMapLayer none(nullptr, waypoints_);
    EXPECT_EQ(none.activeTrack(0), nullptr);
    EXPECT_EQ(none.loadedTrackCount(), 0u);
    EXPECT_EQ(none.loadedTrack(0, 0), nullptr);
    EXPECT_EQ(none.currentTrip(0), nullptr);
}

TEST_F(TripMapLayerTest, TheTripInProgressIsTheCurrentTripAndShownOnceWhenShown) {
    TripManager store(services_);
    addFinishedTrip(store, 19.00, kLayerStart, true);
    TripMapLayer layer(&store, waypoints_);
    // Standing, then going east: a trip starts.
    std::vector<app::GpsFix> drive = layerFixes(19.3, 0.0f, 20, kLayerStart + 5000);
    const std::vector<app::GpsFix> going = layerFixes(19.3, 40.0f, 60, kLayerStart + 5020);
    drive.insert(drive.end(), going.begin(), going.end());
    feed(store, drive);
    ASSERT_NE(store.currentTrip(), nullptr);

    // Both of its spans, the cached points and those recorded since.
    const auto expectedSpans = [&](std::int32_t level) {
        LayerPoints out;
        TrackPolyline line = store.currentTripPolyline(level);
        if (!line.hasPoint()) return out;
        do out.push_back(line.current());
        while (line.next());
        return out;
    };
    EXPECT_GT(store.recorder().recentPoints().size(), 40u);
    EXPECT_EQ(walkLayerPoints(layer.currentTrip(0)), expectedSpans(0));

    // Among the loaded tracks it comes last, shown only when it is shown on
    // the map and the frame does not draw it as the current trip anyway.
    ASSERT_EQ(layer.loadedTrackCount(), 2u);
    struct Case {
        bool visible, showCurrentTrip, shown;
    };
    const Case cases[] = {{false, false, false},
                          {false, true, false},
                          {true, false, true},
                          {true, true, false}};
    for (const Case& c : cases) {
        if (store.currentTrip()->visible != c.visible) store.toggleCurrentTripVisible();
        settings::Settings::instance().ShowCurrentTrip.set(c.showCurrentTrip);
        EXPECT_EQ(layer.loadedTrackShown(1), c.shown) << c.visible << " " << c.showCurrentTrip;
        EXPECT_TRUE(layer.loadedTrackShown(0));
    }
    // Shown, its fixes went to its cache; the walk still covers both spans.
    ASSERT_TRUE(store.currentTrip()->visible);
    feed(store, layerFixes(19.3 + 60 * 40 / 3.6 / 75000.0, 40.0f, 10, kLayerStart + 5080));
    EXPECT_FALSE(store.recorder().recentPoints().empty());
    const LayerPoints both = expectedSpans(3);
    EXPECT_GT(both.size(), store.recorder().recentPoints().size());
    EXPECT_EQ(walkLayerPoints(layer.loadedTrack(1, 3)), both);
    EXPECT_EQ(walkLayerPoints(layer.currentTrip(3)), both);

    store.discardCurrentTrip();
    EXPECT_EQ(layer.currentTrip(0), nullptr);
    EXPECT_EQ(layer.loadedTrackCount(), 1u);
}

}  // namespace
}  // namespace tracks

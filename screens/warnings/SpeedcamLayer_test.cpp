// The speed-camera map layer: the scale levels it draws at, the active
// warnings over the others with their arrows (cameras only), one icon per
// position, and the developer display's record cache (one query per 3 x 3
// views, emptied when the files or the warning types change).  The frame is
// a flat view where a map unit is a pixel; the golden shows the layer over
// a plain background.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/modules/DevCommandModule.h"
#include "app/modules/WaypointListener.h"
#include "app/testing/FreshSettings.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "screens/testing/WarningDisplayFakes.h"
#include "screens/warnings/SpeedcamLayer.h"
#include "settings/Settings.h"
#include "ui/testing/RecordingCanvas.h"
#include "warnings/database/SpeedcamRecords.h"
#include "warnings/engine/WarningSource.h"
#include "warnings/engine/WarningsListModel.h"

namespace screens {
namespace {

using testing::FakeWarning;
using testing::FakeWarningSkin;
using testing::warningListOf;

// The two lists are independent: update() leaves active alone, and a warning meant to be active on
// the map is put into both by the tests.
class LayerListModel final : public warnings::WarningsListModel {
public:
    void update(const warnings::WarningList& list) override { all = list; }
    void allWarnings(warnings::WarningList& out) const override { out = all; }
    void activeWarnings(warnings::WarningList& out) const override { out = active; }
    warnings::WarningList all;
    warnings::WarningList active;
};

// Records inside the rectangle, in the order given; every query counted.
class LayerRecords final : public warnings::SpeedcamRecords {
public:
    // Appends to out without clearing it, and counts the edges as inside: for a query up to x 400
    // a record at 400 is returned and one at 401 is not. The counter and the asked rectangles let
    // the tests tell a cached frame from a queried one.
    void queryRect(const os::Rect& rect, std::vector<warnings::WarnRecord>& out) override {
        ++queries;
        asked.push_back(rect);
        for (const warnings::WarnRecord& r : records)
            if (r.x >= rect.x0 && r.x <= rect.x1 && r.y >= rect.y0 && r.y <= rect.y1) out.push_back(r);
    }
    std::vector<warnings::WarnRecord> records;
    std::int32_t queries = 0;
    std::vector<os::Rect> asked;
};

// A flat, north-up view: a map unit is a pixel.
class LayerView final : public SpeedcamLayerView {
public:
    explicit LayerView(graphics::Canvas& canvas) : canvas_(canvas) {}
    std::int32_t scaleLevel() const override { return level; }
    os::Rect clipRect() const override { return clip; }
    bool isPointVisible(const os::Point& p) const override { return clip.containsPixel(p.x, p.y); }
    // The interface wants 1/256 pixel, hence the factor: with the clip starting at (0, 0), map
    // point (50, 50) becomes (12800, 12800), which is pixel (50, 50).
    os::Point toScreen(const os::Point& p) const override {
        return {(p.x - clip.x0) * 256, (p.y - clip.y0) * 256};
    }
    // The same size at every row keeps the expected strings simple: icons are listed with 20 and
    // arrows with 60.
    std::int32_t iconSizeAtRow(std::int32_t) const override { return 20; }
    float rotation() const override { return 0.0f; }
    float tilt() const override { return 90.0f; }
    graphics::Canvas& canvas() override { return canvas_; }

    // Level 5 lies under both the developer limit of 7 and the plain limit of 12, so a test that
    // leaves it alone gets either display.
    std::int32_t level = 5;
    os::Rect clip{0, 0, 200, 100};

private:
    graphics::Canvas& canvas_;
};

// One controller with one type is enough, because the layer's default filler reads only the first
// type of the first controller.
warnings::WarnRecord layerRecord(std::int32_t x, std::int32_t y, std::int32_t type, std::int32_t heading) {
    warnings::WarnRecord record;
    record.x = x;
    record.y = y;
    warnings::WarnController controller;
    controller.types = {type};
    controller.heading = heading;
    controller.speedLimit = 50;
    record.controllers.push_back(controller);
    return record;
}

// Every camera gets heading 90; a directionMode of 0 is how the tests ask for one without an
// arrow. As the factory takes no y, it is set through the record.
os::RefPtr<FakeWarning> layerCamera(std::int32_t type, float distance, std::int32_t x, std::int32_t y,
                                    std::int32_t directionMode = 1) {
    os::RefPtr<FakeWarning> camera = FakeWarning::camera(type, distance, x, 50);
    warnings::SpeedcamAlertRecord record = camera->record;
    record.y = y;
    record.directionMode = directionMode;
    record.heading = 90;
    camera->useRecord(record);
    return camera;
}

// The developer command is recognised by this name, so the text has to stay as it is.
class ShowSpeedcamsWaypoint final : public app::NamedWaypoint {
public:
    os::String displayName() const override { return os::String(u"DevCmd_ShowSpeedcams"); }
};

class SpeedcamLayerTest : public ::testing::Test {
protected:
    // The layer keeps references to the model, the records and the skin, so these are declared
    // before it and outlive it; likewise the canvas comes before the view that refers to it.
    SpeedcamLayerTest()
        : layer_(model_, &records_, &typeEvents_, skin_), canvas_({0, 0, 200, 100}), view_(canvas_) {}

    // The developer flags are static and would carry over from one test to the next, so they are
    // reset both before and after each test.
    void SetUp() override {
        app::testing::freshSettings();
        app::DevCommandFlags::reset();
    }
    void TearDown() override {
        app::DevCommandFlags::reset();
        app::testing::dropSettings();
    }

    // The module has to exist while the waypoint is announced, but the flag outlasts it and stays
    // set until the reset. A failed ASSERT here leaves only this helper, not the test that called
    // it.
    void showSpeedcams() {
        app::DevCommandModule module([] {}, [](const char*) -> const char* { return "1"; });
        app::WaypointListeners::notifyAdded(ShowSpeedcamsWaypoint());
        ASSERT_TRUE(app::DevCommandFlags::showSpeedcams());
    }

    // Clearing the skin first limits the result to this one frame. The names come in drawing
    // order, so a later entry lies on top of an earlier one.
    std::vector<std::string> draw() {
        skin_.clear();
        layer_.drawFrame(view_);
        std::vector<std::string> out;
        for (const FakeWarningSkin::Drawn& d : skin_.drawn) out.push_back(d.image);
        return out;
    }

    LayerListModel model_;
    LayerRecords records_;
    os::EventDispatcher typeEvents_;
    FakeWarningSkin skin_;
    SpeedcamLayer layer_;
    ui::testing::RecordingCanvas canvas_;
    LayerView view_;
};

TEST_F(SpeedcamLayerTest, NothingIsDrawnAboveTheScaleLimit) {
    const auto camera = layerCamera(0, 300.0f, 50, 50);
    model_.all = warningListOf({camera});
    settings::Settings& s = settings::Settings::instance();
    // With AutoZoom off the limit is 12 and AutoZoomMax is ignored: level 12 draws although the
    // maximum is 5. With it on the maximum itself is the limit, so 5 draws and 6 does not, and 11
    // draws while 12 does not, even though 12 would pass with AutoZoom off.
    const struct Case {
        bool autoZoom;
        std::int32_t autoZoomMax;
        std::int32_t level;
        bool drawn;
    } cases[] = {{false, 5, 12, true}, {false, 5, 13, false}, {true, 5, 5, true},
                 {true, 5, 6, false},  {true, 11, 11, true},  {true, 11, 12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.autoZoom ? " auto zoom" : ""));
        s.AutoZoom.set(c.autoZoom);
        s.AutoZoomMax.set(c.autoZoomMax);
        view_.level = c.level;
        EXPECT_EQ(draw().size(), c.drawn ? 1u : 0u);
    }
}

TEST_F(SpeedcamLayerTest, ActiveItemsAreDrawnOnceOnTopWithTheirArrow) {
    const auto active = layerCamera(0, 300.0f, 50, 50);
    const auto other = layerCamera(2, 500.0f, 120, 40);
    const auto twin = layerCamera(3, 300.0f, 50, 50);  // a second object at the active one's spot
    model_.all = warningListOf({active, twin, other});
    model_.active = warningListOf({active});
    // The inactive camera comes first and so lies below. The twin of type 3 is missing because the
    // active camera already holds its position, and the active camera is not repeated although it
    // is in both lists.
    EXPECT_EQ(draw(), (std::vector<std::string>{
                          "re_warn_2_circle.vgpb on camera_base.vgpb 20x1",
                          "re_warn_0_50.vgpb on camera_base.vgpb 20x1",
                          "cam_direction.vgpb 60x1",
                      }));
    // Centred on its screen point.
    EXPECT_EQ(skin_.drawn[1].rect, ui::Rect(40, 40, 60, 60));
}

TEST_F(SpeedcamLayerTest, AZoneIsDrawnWithItsFarEndAndOnlyCamerasGetArrows) {
    const auto zone = layerCamera(1, 200.0f, 20, 20);
    const auto end = layerCamera(43, 800.0f, 180, 20, 0);
    // The end is in neither list, so the layer can reach it only through this link.
    zone->linked = os::RefPtr<warnings::WarningObject>(end.get());
    const auto bump = layerCamera(25, 100.0f, 100, 80);
    const auto still = layerCamera(4, 150.0f, 60, 60, 0);
    model_.all = warningListOf({bump, still, zone});
    model_.active = warningListOf({zone, bump, still});
    // The order follows the distances 100, 150 and 200, not the order of the lists. The far end is
    // of type 43 but shows the image of its zone's type 1, and its directionMode of 0 leaves it
    // without an arrow.
    EXPECT_EQ(draw(), (std::vector<std::string>{
                          "re_warn_25.vgpb 20x1",  // nearest first: no arrow for a speed bump
                          "re_warn_4_circle.vgpb on camera_base.vgpb 20x1",  // no direction
                          "re_warn_1_50.vgpb on camera_base_avg.vgpb 20x1", "cam_direction.vgpb 60x1",
                          "re_warn_1_50.vgpb on camera_base_avg.vgpb 20x1",  // the zone's end
                      }));
}

TEST_F(SpeedcamLayerTest, TheArrowTurnsWithTheHeadingAndAgainstTheView) {
    const float pi = 3.14159274f;
    // Heading 0 yields 270 + 90 = 360 degrees rather than 0, so the result may be a full turn.
    // Heading 180 on a view turned by 90 yields 90 degrees, and the negative heading -90 yields
    // 180 + 90 = 270.
    EXPECT_FLOAT_EQ(SpeedcamLayer::arrowRotation(90, 0.0f), pi / 2.0f);
    EXPECT_FLOAT_EQ(SpeedcamLayer::arrowRotation(0, 0.0f), 270.0f * pi / 180.0f + pi / 2.0f);
    EXPECT_FLOAT_EQ(SpeedcamLayer::arrowRotation(180, 90.0f), 90.0f * pi / 180.0f);
    EXPECT_FLOAT_EQ(SpeedcamLayer::arrowRotation(-90, 0.0f), pi + pi / 2.0f);
}

TEST_F(SpeedcamLayerTest, TheDeveloperDisplayDrawsEachDatabasePositionOnce) {
    showSpeedcams();
    // Two records share (150, 50) and differ in heading, to show which one is kept; the one at
    // (900, 900) lies outside the area queried.
    records_.records = {layerRecord(150, 50, 5, 200), layerRecord(30, 30, 8, 0), layerRecord(150, 50, 6, 100),
                        layerRecord(900, 900, 8, 0)};
    // This camera stands on the spot of the type 8 record, which therefore must not appear in the
    // expected list.
    const auto active = layerCamera(0, 300.0f, 30, 30);
    model_.all = warningListOf({active});
    model_.active = warningListOf({active});
    EXPECT_EQ(draw(), (std::vector<std::string>{
                          // Sorted by x, y, heading: the one heading 100 stands for its spot.
                          "re_warn_6.vgpb on camera_base.vgpb 20x1",
                          "re_warn_0_50.vgpb on camera_base.vgpb 20x1",
                          "cam_direction.vgpb 60x1",
                      }));
    EXPECT_EQ(records_.queries, 1);
    // The clip of 200 x 100 is widened by its own size on every side: x from 0 - 200 to 200 + 200,
    // y from 0 - 100 to 100 + 100.
    EXPECT_EQ(records_.asked[0], os::Rect(-200, -100, 400, 200)) << "three views each way";

    // The two entries are the active camera's icon and its arrow; the query count stays at 1
    // because the databases are no longer asked.
    view_.level = 8;
    EXPECT_EQ(draw().size(), 2u) << "above level 7 the engine's list again";
    EXPECT_EQ(records_.queries, 1);
}

TEST_F(SpeedcamLayerTest, TheCacheServesPansInsideItAndEmptiesOnChanges) {
    showSpeedcams();
    records_.records = {layerRecord(150, 50, 5, 0)};
    draw();
    ASSERT_EQ(records_.queries, 1);
    // The first query covered x -200 to 400 and y -100 to 200, so this clip is still served from
    // the cache.
    view_.clip = os::Rect(150, 80, 350, 180);  // panned, still inside
    draw();
    EXPECT_EQ(records_.queries, 1);
    // The right edge at 500 passes 400 and the bottom at 350 passes 200, so the area has to be
    // queried anew.
    view_.clip = os::Rect(300, 250, 500, 350);  // beyond the cached area
    draw();
    EXPECT_EQ(records_.queries, 2);

    // The view stays put from here on, so each further query can only come from the emptied cache.
    // The two events arrive by different dispatchers: this one by that given to the constructor,
    // the file event by the records' own.
    warnings::WarningTypesChangedEvent types;
    typeEvents_.dispatch(types);
    EXPECT_TRUE(layer_.cachedRect().isNull()) << "a type change empties the cache";
    draw();
    EXPECT_EQ(records_.queries, 3);

    warnings::SpeedcamFilesChangedEvent files;
    records_.events().dispatch(files);
    EXPECT_TRUE(layer_.cachedRect().isNull());
    draw();
    EXPECT_EQ(records_.queries, 4);
}

TEST_F(SpeedcamLayerTest, TheLayerAsAPicture) {
    // The page has the size of the view's default clip, so a camera at (60, 50) appears at that
    // pixel.
    graphics::Painter page(graphics::Argb32, 200, 100);
    page.fillRect({0, 0, page.width(), page.height()}, 0xFF3A4A3Au);
    graphics::PainterCanvas canvas(&page);
    LayerView view(canvas);
    const auto active = layerCamera(0, 300.0f, 60, 50);
    const auto zone = layerCamera(1, 400.0f, 110, 30);
    const auto end = layerCamera(43, 900.0f, 170, 30, 0);
    zone->linked = os::RefPtr<warnings::WarningObject>(end.get());
    const auto bump = layerCamera(25, 200.0f, 30, 80);
    const auto crossing = layerCamera(20, 600.0f, 140, 75);
    model_.all = warningListOf({bump, active, zone, crossing});
    model_.active = warningListOf({active});
    // Called directly, since the draw() helper uses the recording canvas, which would leave this
    // page untouched.
    layer_.drawFrame(view);
    // The zone has a direction too, but it isn't active, so the one arrow belongs to the active
    // camera.
    EXPECT_EQ(skin_.drawnStarting("cam_direction.vgpb").size(), 1u);
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "speedcam_layer").empty());
    EXPECT_EQ(graphics::testing::compareWithGolden(page, __FILE__, "speedcam_layer"), "");
}

}  // namespace
}  // namespace screens

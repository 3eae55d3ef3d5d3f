// The speed-camera layer over the demo town in the default skin, drawn into
// the map frame as the map screen does after the map: a fixed camera with
// its arrow, an average-speed camera and a speed bump, each where it stands.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/Skin.h"
#include "render/testing/DemoTownFrame.h"
#include "render/view/MapViewport.h"
#include "screens/testing/SettingsSkinLook.h"
#include "screens/testing/WarningDisplayFakes.h"
#include "screens/warnings/SpeedcamLayer.h"
#include "screens/warnings/WarningIcons.h"
#include "warnings/engine/WarningsListModel.h"

namespace screens {
namespace {

using testing::FakeWarning;
using testing::warningListOf;

// Only update() fills the list all; active is set by hand, so a test decides which of the cameras
// count as active without running an engine.
class TownWarningsModel final : public warnings::WarningsListModel {
public:
    void update(const warnings::WarningList& list) override { all = list; }
    void allWarnings(warnings::WarningList& out) const override { out = all; }
    void activeWarnings(warnings::WarningList& out) const override { out = active; }
    warnings::WarningList all;
    warnings::WarningList active;
};

class SpeedcamLayerTown : public testing::SettingsSkinLook {
protected:
    static constexpr os::Point kPage{320, 240};
    SpeedcamLayerTown() : SettingsSkinLook(kPage.x, kPage.y) {}

    // A camera of the type standing under the screen point.
    static os::RefPtr<FakeWarning> cameraAt(const render::MapViewport& view, os::Point screen,
                                            std::int32_t type, std::int32_t heading, float distance) {
        // Going back from the screen point to map units ties the camera to the pixel, so the
        // checks can look around the same point they placed it at, whatever the view's scale or
        // rotation.
        os::Point map;
        view.screenToMap(screen.x, screen.y, map);
        os::RefPtr<FakeWarning> camera = FakeWarning::camera(type, distance, map.x, 50);
        // The factory takes only an x position, so the other fields are set on a copy of the
        // record, which counts only once useRecord() hands it back.
        warnings::SpeedcamAlertRecord record = camera->record;
        record.y = map.y;
        record.heading = heading;
        record.directionMode = 1;
        camera->useRecord(record);
        return camera;
    }

    // The pixels of the box around the point that differ from before.
    static std::int32_t changedAround(const graphics::Painter& page,
                                      const std::vector<graphics::Color>& before, os::Point at,
                                      std::int32_t half) {
        // The box is half-open and cut to the page: a half of 12 around (40, 200) covers x 28 to
        // 51 and y 188 to 211, 576 pixels in all. Without the cut a point near the edge would
        // index outside before.
        std::int32_t changed = 0;
        for (std::int32_t y = std::max(0, at.y - half); y < std::min(kPage.y, at.y + half); ++y)
            for (std::int32_t x = std::max(0, at.x - half); x < std::min(kPage.x, at.x + half); ++x) {
                graphics::Color c = 0;
                page.getPixel(c, x, y);
                // Row by row, 320 pixels to a row: the index must match the order in which the
                // test fills before.
                if (c != before[static_cast<std::size_t>(y * kPage.x + x)]) ++changed;
            }
        return changed;
    }
};

TEST_F(SpeedcamLayerTown, CamerasOverTheDemoTown) {
    render::testing::DemoTownFrame town{os::RefPtr<render::Skin>(skin_->skin()), 1, false, true, kPage};
    const render::MapViewport view = town.view(render::testing::DemoTownFrame::kStreetLevel, 90);
    ASSERT_TRUE(town.frame(view));
    graphics::Painter& page = town.page();
    // Taken after the town is drawn and before the layer draws, so that a difference can only come
    // from the layer.
    std::vector<graphics::Color> before;
    for (std::int32_t y = 0; y < kPage.y; ++y)
        for (std::int32_t x = 0; x < kPage.x; ++x) page.getPixel(before.emplace_back(), x, y);

    // The points lie far enough apart that their 24 pixel boxes don't overlap, so each camera has
    // to account for its own changes.
    const os::Point fixedAt{90, 110}, averageAt{220, 70}, bumpAt{240, 180}, emptyAt{40, 200};
    const auto fixed = cameraAt(view, fixedAt, 0, 45, 300.0f);
    const auto average = cameraAt(view, averageAt, 1, 180, 500.0f);
    const auto bump = cameraAt(view, bumpAt, 25, 0, 200.0f);
    TownWarningsModel model;
    model.all = warningListOf({bump, fixed, average});
    // Only the fixed camera is active, so it is the one expected to carry an arrow.
    model.active = warningListOf({fixed});
    // Without database files there is no developer display, and so no database record that would
    // need the filler.
    SpeedcamLayer layer(model, nullptr, nullptr, WarningSkin::installed(), nullptr);
    layer.draw(town.context());

    // More than 40 of the 576 pixels must differ, which shows that something was drawn there; what
    // it looks like is left to the golden.
    for (const os::Point at : {fixedAt, averageAt, bumpAt})
        EXPECT_GT(changedAround(page, before, at, 12), 40) << at.x << "," << at.y;
    EXPECT_EQ(changedAround(page, before, emptyAt, 12), 0) << "nothing where no camera stands";
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "speedcam_layer_town").empty());
    EXPECT_EQ(graphics::testing::compareWithGolden(page, __FILE__, "speedcam_layer_town"), "");
}

}  // namespace
}  // namespace screens

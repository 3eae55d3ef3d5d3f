// Both warning gauges in the default skin, as the map screen shows them
// while a camera is active: the notify gauge with its strip at the left,
// the event gauge's rows at the right.  A look only: the skin's pictures
// are still being drawn, the geometry is held by the fixed-size tests.
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "screens/testing/SettingsSkinLook.h"
#include "screens/testing/WarningDisplayFakes.h"
#include "screens/warnings/WarningEventGauge.h"
#include "screens/warnings/WarningIcons.h"
#include "screens/warnings/WarningNotifyGauge.h"

namespace screens {
namespace {

using testing::FakeGaugeEnvironment;
using testing::FakeWarning;
using testing::warningListOf;

class WarningGaugesLook : public testing::SettingsSkinLook {
protected:
    WarningGaugesLook() : SettingsSkinLook(320, 240) {}
};

TEST_F(WarningGaugesLook, BothGaugesInTheDefaultSkin) {
    const WarningSkin& skin = WarningSkin::installed();
    FakeGaugeEnvironment environment;
    environment.speedValid = true;
    environment.speed = 62.0f;
    const auto camera = FakeWarning::camera(0, 280.0f, 1, 50);
    camera->alertDistance = 100.0f;
    camera->record.overspeedLevel = 2;
    const auto bump = FakeWarning::camera(25, 420.0f, 2);
    const auto crossing = FakeWarning::camera(20, 640.0f, 3);
    const warnings::WarningList all = warningListOf({camera, bump, crossing});
    const warnings::WarningList active = warningListOf({camera});

    WarningNotifyGauge notify(nullptr, skin, environment);
    notify.setPosition(ui::Point{0, 0});
    notify.setSize(ui::Size{0, 240});
    notify.setLists(all, active);
    WarningEventGauge rows(nullptr, skin, environment);
    rows.setLists(all, active);
    rows.setSize(ui::Size{0, 200});
    rows.setPosition(ui::Point{320 - rows.width(), 0});

    constexpr graphics::Color kMap = 0xFFE8E4D8u;
    graphics::Painter page(graphics::Argb32, 320, 240);
    page.fillRect({0, 0, page.width(), page.height()}, kMap);
    graphics::PainterCanvas canvas(&page);
    notify.paint(canvas);
    rows.paint(canvas);
    EXPECT_GT(notify.width(), 0) << "the notify frame's width";
    EXPECT_GT(rows.width(), 0) << "the row frame's width";
    EXPECT_EQ(rows.rowRects().size(), 3u);
    EXPECT_GT(pixelsOtherThan(page, notify.bounds(), kMap), 0);
    EXPECT_GT(pixelsOtherThan(page, rows.rowRects().front(), kMap), 0);
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "warning_gauges_default_skin").empty());
}

TEST_F(WarningGaugesLook, AFillingStationShowsItsCategoryIcon) {
    const WarningSkin& skin = WarningSkin::installed();
    os::RefPtr<FakeWarning> station = os::RefPtr<FakeWarning>::adopt(new FakeWarning());
    station->categoryValue = warnings::kFuelCategory;
    station->idValue = warnings::WarningId::fromWords(warnings::kFuelCategory, 0x2F01, 10, 20);
    graphics::ImageSpec icon, background;
    ASSERT_TRUE(skin.placeIcon(*station, os::String(), icon, background)) << "the skin has an icon for fuel";
    ui::Size size;
    EXPECT_TRUE(skin.imageSize(icon, size));

    constexpr graphics::Color kBack = 0xFF202020u;
    graphics::Painter page(graphics::Argb32, 64, 64);
    page.fillRect({0, 0, page.width(), page.height()}, kBack);
    graphics::PainterCanvas canvas(&page);
    WarningIcons::drawInBox(canvas, *station, ui::Rect(8, 8, 56, 56), false, skin);
    EXPECT_GT(pixelsOtherThan(page, {8, 8, 56, 56}, kBack), 100);
    EXPECT_EQ(pixelsOtherThan(page, {0, 0, 64, 6}, kBack), 0) << "inside its box";
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "warning_fuel_icon").empty());

    const auto camera = FakeWarning::camera(2, 100.0f);
    EXPECT_FALSE(skin.placeIcon(*camera, os::String(), icon, background)) << "a camera is no place";
}

// A camera's sign sits on the camera base, inside the base's marked area:
// the speed sign's red ring shows below the badge.
TEST_F(WarningGaugesLook, ASpeedCameraShowsItsSignOnTheCameraBase) {
    const WarningSkin& skin = WarningSkin::installed();
    constexpr graphics::Color kBack = 0xFF202020u;
    graphics::Painter page(graphics::Argb32, 64, 64);
    page.fillRect({0, 0, page.width(), page.height()}, kBack);
    graphics::PainterCanvas canvas(&page);
    const auto camera = FakeWarning::camera(0, 300.0f, 1, 50);
    WarningIcons::drawInBox(canvas, *camera, ui::Rect(8, 8, 56, 56), false, skin);
    // The base is grey with a white badge: only the ring is a strong colour.
    std::int32_t ring = 0;
    for (std::int32_t y = 8; y < 56; ++y)
        for (std::int32_t x = 8; x < 56; ++x) {
            graphics::Color c = 0;
            page.getPixel(c, x, y);
            const std::int32_t a = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF, d = c & 0xFF;
            if (std::max({a, b, d}) - std::min({a, b, d}) > 100) ++ring;
        }
    EXPECT_GT(ring, 40) << "the sign's ring on the base";
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "warning_speed_camera_icon").empty());
}

}  // namespace
}  // namespace screens

// The Alerts page and the speed-camera types dialog drawn with the default
// skin at 800 x 480 and kept as box-filtered goldens (alerts_page.png,
// alerts_page_muted.png, speedcam_types.png): the rows in their order, the
// sound type gone with the sound, the type icons from the skin's list
// pictures beside their switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "screens/testing/PageFixture.h"
#include "screens/testing/WarningTypeFixture.h"
#include "screens/warnings/AlertsPage.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

constexpr std::int32_t kAlertsWidth = 800;
constexpr std::int32_t kAlertsHeight = 480;
constexpr graphics::Color kAlertsBlank = 0xFF00FF00u;

class AlertsPageLook : public skin::testing::DefaultSkinLook {
protected:
    AlertsPageLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kAlertsWidth, kAlertsHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kAlertsWidth, kAlertsHeight);
    }
    void TearDown() override {
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    settings::Settings& s() { return settings::Settings::instance(); }

    graphics::Painter drawAndCompare(ui::BaseDlg& dialog, const std::string& name) {
        graphics::Painter picture(graphics::Argb32, kAlertsWidth, kAlertsHeight);
        picture.fillRect(graphics::Rect(0, 0, kAlertsWidth, kAlertsHeight), kAlertsBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, name);
        EXPECT_EQ(graphics::testing::compareScreenWithGolden(picture, __FILE__, name, 6, 0), "");
        return picture;
    }
    static std::int32_t drawnIn(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kAlertsWidth),
                               std::min(b.y1, kAlertsHeight));
        return r.x0 < r.x1 && r.y0 < r.y1 ? pixelsOtherThan(picture, r, kAlertsBlank) : 0;
    }

    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kAlertsWidth, kAlertsHeight};
    app::testing::FakeDisplay display_{nativeWindow_,
                                       {kAlertsWidth, kAlertsHeight, 160},
                                       app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::PageTestApplication app_;
};

TEST_F(AlertsPageLook, ThePageShowsItsRowsInOrderAndHidesTheSoundTypeWithTheSound) {
    s().OptionDistanceUnit.set(2);
    s().SpeedometerVisualOverspeed.set(16);
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "sounding");
        s().SpeedLimitsSoundMute.set(muted);
        AlertsPageDlg page(testing::fixtureTypeCatalog());
        page.setScreenSize(kAlertsWidth, kAlertsHeight);
        const graphics::Painter picture = drawAndCompare(page, muted ? "alerts_page_muted" : "alerts_page");
        SpeedLimitAlertBlock& limits = *page.speedLimitBlock();
        EXPECT_EQ(limits.soundTypeRow()->isHidden(), muted);
        EXPECT_GT(drawnIn(picture, page.speedPenaltySlider()), 0);
        EXPECT_GT(drawnIn(picture, limits.notifyRow()), 0);
        EXPECT_GT(drawnIn(picture, limits.soundSwitch()), 0);
        if (!muted) EXPECT_GT(drawnIn(picture, limits.soundTypeRow()), 0);
        EXPECT_GT(drawnIn(picture, page.speedcamTypesButton()), 0);
        // The rows go down the page in their order.
        EXPECT_LT(page.speedPenaltySlider()->bounds().y1, limits.notifyRow()->bounds().y0);
        EXPECT_LT(limits.notifyRow()->bounds().y1, limits.soundSwitch()->bounds().y0);
        EXPECT_LT(limits.soundSwitch()->bounds().y1, page.speedcamBlock()->soundSwitch()->bounds().y0);
        EXPECT_LT(page.speedcamBlock()->soundTypeRow()->bounds().y1, page.speedcamTypesButton()->bounds().y0);
    }
}

TEST_F(AlertsPageLook, TheTypesDialogShowsEachTypesIconBesideItsSwitch) {
    s().SpeedCamEnabled_SpeedCamera.set(false);
    SpeedcamTypesDlg dialog(testing::fixtureTypeCatalog());
    dialog.setScreenSize(kAlertsWidth, kAlertsHeight);
    const graphics::Painter picture = drawAndCompare(dialog, "speedcam_types");
    for (std::int32_t type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        ui::BackgroundBox* icon = dialog.iconAt(type);
        ASSERT_GT(icon->width(), 0) << "the skin has the type's list picture";
        EXPECT_GT(drawnIn(picture, icon), icon->width() * icon->height() / 3);
        EXPECT_LT(icon->bounds().x1, dialog.switchAt(type)->bounds().x0 + 1)
            << "the icon stands before the switch";
    }
    EXPECT_TRUE(dialog.switchAt(0)->isChecked());
    EXPECT_FALSE(dialog.switchAt(1)->isChecked());
}

}  // namespace
}  // namespace screens

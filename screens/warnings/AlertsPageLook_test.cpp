// The Alerts page and the speed-camera types dialog drawn with the default
// skin at 800 x 480 and kept as box-filtered goldens (alerts_page.png,
// alerts_page_muted.png, speedcam_types.png): the rows in their order, the
// sound type gone with the sound, the type icons from the skin's list
// pictures beside their switches; and the page run modally with the types
// dialog opened over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/window/Window.h"
#include "base/testing/Printers.h"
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
// The picture is filled with this colour before the dialog paints, so any pixel that still has it
// counts as not drawn. A skin colour equal to it would be missed by drawnIn().
constexpr graphics::Color kAlertsBlank = 0xFF00FF00u;

class AlertsPageLook : public skin::testing::DefaultSkinLook {
protected:
    // The host is started here, before SetUp() hands its pump to bringUp().
    AlertsPageLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kAlertsWidth, kAlertsHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        // Comes after freshSettings(), so that whatever the start-up reads is already the fresh
        // state and not values from an earlier test.
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kAlertsWidth, kAlertsHeight);
    }
    void TearDown() override {
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    settings::Settings& s() { return settings::Settings::instance(); }

    // Paints the dialog over the blank colour, saves the picture and only then compares it, so a
    // failed comparison still leaves a picture to look at. The comparison is an EXPECT, not an
    // ASSERT: the picture is returned either way and the tests go on to count pixels in it.
    graphics::Painter drawAndCompare(ui::BaseDlg& dialog, const std::string& name) {
        graphics::Painter picture(graphics::Argb32, kAlertsWidth, kAlertsHeight);
        picture.fillRect(graphics::Rect(0, 0, kAlertsWidth, kAlertsHeight), kAlertsBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, name);
        EXPECT_EQ(graphics::testing::compareScreenWithGolden(picture, __FILE__, name, 6, 0), "");
        return picture;
    }
    // Counts the widget's pixels that differ from the blank colour. The bounds are clipped to the
    // picture first: a widget from y 450 to 520 is counted only down to 480, and one wholly
    // outside gives an empty rectangle and 0 instead of a read beyond the picture.
    static std::int32_t drawnIn(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kAlertsWidth),
                               std::min(b.y1, kAlertsHeight));
        return r.x0 < r.x1 && r.y0 < r.y1 ? pixelsOtherThan(picture, r, kAlertsBlank) : 0;
    }

    // The order of these members matters: each of the window, display and platform fakes is built
    // from the one before it, and the application, declared last, is destroyed first while they
    // still exist.
    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kAlertsWidth, kAlertsHeight};
    app::testing::FakeDisplay display_{nativeWindow_,
                                       {kAlertsWidth, kAlertsHeight, 160},
                                       app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::PageTestApplication app_;
};

TEST_F(AlertsPageLook, ThePageShowsItsRowsInOrderAndHidesTheSoundTypeWithTheSound) {
    // Unit 2 is miles, so the stored 16 km/h puts the penalty slider at 10 mph in both pictures.
    s().OptionDistanceUnit.set(2);
    s().SpeedometerVisualOverspeed.set(16);
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "sounding");
        // Set before the page is built, so each picture shows a page opened in that state and not
        // one that changed while open.
        s().SpeedLimitsSoundMute.set(muted);
        AlertsPageDlg page(speedcamTypeCatalog());
        page.setScreenSize(kAlertsWidth, kAlertsHeight);
        const graphics::Painter picture = drawAndCompare(page, muted ? "alerts_page_muted" : "alerts_page");
        SpeedLimitAlertBlock& limits = *page.speedLimitBlock();
        EXPECT_EQ(limits.soundTypeRow()->isHidden(), muted);
        EXPECT_GT(drawnIn(picture, page.speedPenaltySlider()), 0);
        EXPECT_GT(drawnIn(picture, limits.notifyRow()), 0);
        EXPECT_GT(drawnIn(picture, limits.soundSwitch()), 0);
        // In the muted pass the row is hidden, so nothing is asked about its pixels.
        if (!muted) {
            EXPECT_GT(drawnIn(picture, limits.soundTypeRow()), 0);
        }
        EXPECT_GT(drawnIn(picture, page.speedcamTypesButton()), 0);
        // The rows go down the page in their order.
        EXPECT_LT(page.speedPenaltySlider()->bounds().y1, limits.notifyRow()->bounds().y0);
        EXPECT_LT(limits.notifyRow()->bounds().y1, limits.soundSwitch()->bounds().y0);
        // The speed limit section's sound type row is left out of the chain because it is hidden
        // in the muted pass; these comparisons hold in both passes.
        EXPECT_LT(limits.soundSwitch()->bounds().y1, page.speedcamBlock()->soundSwitch()->bounds().y0);
        EXPECT_LT(page.speedcamBlock()->soundTypeRow()->bounds().y1, page.speedcamTypesButton()->bounds().y0);
    }
}

TEST_F(AlertsPageLook, TheTypesDialogShowsEachTypesIconBesideItsSwitch) {
    // This is the setting behind type 1. It is switched off before the dialog is built, so the
    // picture holds both an on and an off switch, as the last two checks confirm.
    s().SpeedCamEnabled_SpeedCamera.set(false);
    SpeedcamTypesDlg dialog(speedcamTypeCatalog());
    dialog.setScreenSize(kAlertsWidth, kAlertsHeight);
    const graphics::Painter picture = drawAndCompare(dialog, "speedcam_types");
    for (std::int32_t type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        ui::BackgroundBox* icon = dialog.iconAt(type);
        ASSERT_GT(icon->width(), 0) << "the skin has the type's list picture";
        // More than a third of the icon's box must be painted: a 48 x 48 icon has 2304 pixels, so
        // at least 769 of them. A few stray edge pixels are not enough.
        EXPECT_GT(drawnIn(picture, icon), icon->width() * icon->height() / 3);
        // The added 1 lets the icon touch the switch: x1 may equal x0 but not pass it.
        EXPECT_LT(icon->bounds().x1, dialog.switchAt(type)->bounds().x0 + 1)
            << "the icon stands before the switch";
    }
    EXPECT_TRUE(dialog.switchAt(0)->isChecked());
    EXPECT_FALSE(dialog.switchAt(1)->isChecked());
}

// The page run modally as the settings menu runs it: its types button opens
// the types dialog over it, and the dialog's Back comes back to the page
// while its map button closes both.
class AlertsPageRun : public skin::testing::DefaultSkinLook {
protected:
    // Messages posted to be handled inside the modal runs.
    enum Step : std::int32_t { kProbe = 1, kTapTypes, kSwitchRedLightOff, kTapLeft, kTapRight, kCloseLeft };

    AlertsPageRun() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kAlertsWidth, kAlertsHeight) {
        app_.host().start();
        // The hook is how a test acts while runAlertsPage() holds the thread: a posted step is
        // handled by the modal loop and works on whatever window is then on top.
        app_.onCommand = [this](std::int32_t id, std::intptr_t) { onStep(id); };
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), kAlertsWidth, kAlertsHeight);
    }
    void TearDown() override {
        // Puts back the settings that the steps changed, before the base fixture is taken down.
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    // Presses and releases at the middle of the widget; bounds of 100..200 by 40..80 give (150,
    // 60). The point goes to the top window, so the widget must belong to that window. A failed
    // ASSERT leaves only this helper, not the test.
    void tap(ui::Widget* widget) {
        ASSERT_NE(widget, nullptr);
        const ui::Rect r = widget->bounds();
        ASSERT_LT(r.x0, r.x1) << "the widget is laid out";
        const std::int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
        // Read once, so the release reaches the same window as the press.
        app::Window* top = app_.topWindow();
        top->pointerDown(x, y);
        top->pointerUp(x, y);
    }
    // Gives "none" for an empty window stack and "other" for a top window that is not a StdDlg, so
    // a wrong window shows up as a readable mismatch in the probes.
    std::string topCaption() {
        const auto* top = dynamic_cast<const ui::StdDlg*>(app_.topWindow());
        if (top == nullptr) return app_.topWindow() == nullptr ? "none" : "other";
        return os::testing::toUtf8(top->caption());
    }
    void onStep(std::int32_t id) {
        // The casts are made afresh for each step, because an earlier step may have opened or
        // closed a window. A null result means that another kind of window is on top.
        auto* page = dynamic_cast<AlertsPageDlg*>(app_.topWindow());
        auto* types = dynamic_cast<SpeedcamTypesDlg*>(app_.topWindow());
        switch (id) {
        case kProbe:
            probes.push_back(topCaption());
            break;
        case kTapTypes:
            ASSERT_NE(page, nullptr);
            tap(page->speedcamTypesButton());
            break;
        case kSwitchRedLightOff:
            ASSERT_NE(types, nullptr);
            // Row 8 writes SpeedCamEnabled_wtRedLight, the setting the test reads after the run.
            types->switchAt(8)->setChecked(0);
            break;
        case kTapLeft:
            if (page != nullptr) tap(page->leftButton);
            if (types != nullptr) tap(types->leftButton());
            break;
        case kTapRight:
            ASSERT_NE(types, nullptr);
            tap(types->rightButton());
            break;
        case kCloseLeft:
            // A backstop for a run whose own taps did not close it. It notes the caption of each
            // window it finds open and marks it closed; meeting a window already marked ends the
            // loop, so it cannot spin on one that is still on the stack.
            while (app::Window* top = app_.topWindow()) {
                if (top->closed) break;
                left.push_back(topCaption());
                top->closed = true;
            }
            break;
        default:
            break;
        }
    }

    app::testing::FakeNativeWindow window_{kAlertsWidth, kAlertsHeight};
    app::testing::FakeDisplay display_{window_, {kAlertsWidth, kAlertsHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;
    std::vector<std::string> probes;
    std::vector<std::string> left;
};

TEST_F(AlertsPageRun, TheTypesButtonRunsTheTypesDialogOverThePage) {
    const struct Case {
        const char* what;
        std::vector<std::int32_t> steps;
        std::vector<std::string> probes;
    } cases[] = {
        {"Back comes back to the page",
         {kProbe, kTapTypes, kProbe, kSwitchRedLightOff, kTapLeft, kProbe, kTapLeft},
         {"Alerts", "Selecting SPEEDCAM types", "Alerts"}},
        {"the map button closes the page as well",
         {kProbe, kTapTypes, kProbe, kSwitchRedLightOff, kTapRight},
         {"Alerts", "Selecting SPEEDCAM types"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Switched on again for each case, otherwise the second case would pass on the value left
        // by the first.
        settings::Settings::instance().SpeedCamEnabled_wtRedLight.set(true);
        probes.clear();
        left.clear();
        // The steps are queued before the run starts, because runAlertsPage() returns only when
        // the page has closed. kCloseLeft goes last, behind the taps that should already have
        // closed everything.
        for (std::int32_t step : c.steps) app_.postMessage(step, 0);
        app_.postMessage(kCloseLeft, 0);
        runAlertsPage(speedcamTypeCatalog());
        // Handles what the run left in the queue. After a good run that includes kCloseLeft, which
        // then finds no window and records nothing.
        app::testing::pumpAll(app_.host().pump());
        EXPECT_EQ(probes, c.probes);
        // The message is built only when the check fails, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(left.empty()) << left.front() << " was left open";
        EXPECT_TRUE(app_.windowStack().isEmpty());
        EXPECT_FALSE(settings::Settings::instance().SpeedCamEnabled_wtRedLight.get()) << "the change is kept";
    }
}

}  // namespace
}  // namespace screens

// A settings page drawn with the default skin at 800 x 480 over fresh
// settings and a page test application, in the day or the night variant,
// and saved in the look folder.  SettingsPageRun is the same around a page
// that runs modally, as the program runs it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "app/window/Window.h"
#include "base/testing/Printers.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/SkinHolder.h"
#include "screens/testing/PageFixture.h"
#include "screens/testing/SavedSettings.h"
#include "screens/testing/SettingsSkinLook.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens::testing {

// Application: PageTestApplication, which keeps what is posted to it, or
// app::testing::TestApplication, whose onCommand takes the steps a test
// posts into a modal run.
template <class Application>
class SettingsPageLookWith : public SettingsSkinLook {
protected:
    static constexpr std::int32_t kWidth = 800;
    static constexpr std::int32_t kHeight = 480;
    static constexpr graphics::Color kBlank = 0xFF00FF00u;

    SettingsPageLookWith() : SettingsSkinLook(kWidth, kHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }
    void SetUp() override {
        if (savedSettings_) {
            // Before the skin, which reads them.
            openSavedSettings();
            render::testing::DefaultMapSkinLook::SetUp();
        } else {
            SettingsSkinLook::SetUp();
        }
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kWidth, kHeight);
    }
    void TearDown() override {
        if (skin_) showVariant(render::SkinHolder::kDay);
        SettingsSkinLook::TearDown();
    }

    // Runs what was posted to the application: the settings' notices.
    void takeCommands() { app::testing::pumpAll(app_.host().pump()); }

    void showVariant(std::uint8_t variant) {
        ASSERT_TRUE(skin_->holder().select(skin_->package().resources(), variant));
        skin_->imageCache().flush();
    }
    // The night variant, or the day's again, switched as the day and night
    // switch does it.
    void showNight(bool night) {
        ASSERT_TRUE(skin_.has_value());
        ASSERT_NE(skin_->holder().showVariant(!night), ui::SkinVariants::kFailed);
        ASSERT_EQ(skin_->holder().isNight(), night);
    }

    // The page laid out on the screen, drawn and saved as name.png (not
    // saved without a name).
    graphics::Painter draw(ui::BaseDlg& page, const std::string& name) {
        page.setScreenSize(kWidth, kHeight);
        return drawAsLaidOut(page, name);
    }
    // The same without laying the page out again (after a scroll).
    graphics::Painter drawAsLaidOut(ui::BaseDlg& page, const std::string& name) {
        graphics::Painter picture(graphics::Argb32, kWidth, kHeight);
        picture.fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
        page.paint(picture);
        if (!name.empty()) graphics::testing::saveForLooking(picture, name);
        return picture;
    }
    static std::int32_t drawnIn(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kWidth),
                               std::min(b.y1, kHeight));
        return r.x0 < r.x1 && r.y0 < r.y1 ? pixelsOtherThan(picture, r, kBlank) : 0;
    }
    // The colour of the page's middle column at y, for telling day from night.
    static std::uint32_t pixelAt(const graphics::Painter& picture, std::int32_t x, std::int32_t y) {
        return *const_cast<graphics::Painter&>(picture).target->pixel32(x, y);
    }

    // Set by a test's constructor: the settings lie in a settings file.
    bool savedSettings_ = false;
    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kWidth, kHeight};
    app::testing::FakeDisplay display_{nativeWindow_, {kWidth, kHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    Application app_;
};

class SettingsPageLook : public SettingsPageLookWith<PageTestApplication> {};

class SettingsPageRun : public SettingsPageLookWith<app::testing::TestApplication> {
protected:
    // A finger down and up in the middle of the widget, on the window on top.
    void tap(ui::Widget* widget) {
        ASSERT_NE(widget, nullptr);
        const ui::Rect r = widget->bounds();
        ASSERT_LT(r.x0, r.x1) << "the widget is laid out";
        const std::int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
        app::Window* top = app_.topWindow();
        top->pointerDown(x, y);
        top->pointerUp(x, y);
    }
    // The caption of the dialog on top: "none" without a window, "other"
    // for a window that is not a dialog.
    std::string topCaption() {
        const auto* top = dynamic_cast<const ui::StdDlg*>(app_.topWindow());
        if (top == nullptr) return app_.topWindow() == nullptr ? "none" : "other";
        return os::testing::toUtf8(top->caption());
    }
    // Closes whatever is still open, so that a run that went wrong ends; the
    // captions of what it closed go to left (after a run that went right it
    // finds nothing to close).
    void closeLeftOpen(std::vector<std::string>& left) {
        while (app::Window* top = app_.topWindow()) {
            if (top->closed) break;
            left.push_back(topCaption());
            top->closed = true;
        }
    }
};

}  // namespace screens::testing

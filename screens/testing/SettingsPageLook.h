// A settings page drawn with the default skin at 800 x 480 over fresh
// settings and a page test application, in the day or the night variant,
// and saved in the look folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/testing/HostFakes.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/SkinHolder.h"
#include "screens/testing/PageFixture.h"
#include "screens/testing/SavedSettings.h"
#include "screens/testing/SettingsSkinLook.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens::testing {

class SettingsPageLook : public SettingsSkinLook {
protected:
    static constexpr std::int32_t kWidth = 800;
    static constexpr std::int32_t kHeight = 480;
    static constexpr graphics::Color kBlank = 0xFF00FF00u;

    SettingsPageLook() : SettingsSkinLook(kWidth, kHeight) {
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
    PageTestApplication app_;
};

}  // namespace screens::testing

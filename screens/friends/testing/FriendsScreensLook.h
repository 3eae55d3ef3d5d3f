// The friends and chat screens drawn with the default skin at 800 x 480 and
// saved for looking: an application brought up on a fake window of that
// size, fresh settings, the quiet friends service with the program's
// managers, and the friends screens over it.  ORVALIS_DEFAULT_SKIN names the
// skin package the build made.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/window/Window.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens::testing {

inline constexpr std::int32_t kLookWidth = 800;
inline constexpr std::int32_t kLookHeight = 480;
// What the screens leave undrawn shows in this green.
inline constexpr graphics::Color kLookBlank = 0xFF00FF00u;

class FriendsScreensLook : public skin::testing::DefaultSkinLook {
protected:
    FriendsScreensLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kLookWidth, kLookHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kLookWidth, kLookHeight);
        rig_ = std::make_unique<FriendsServiceRig>();
        friends_ = std::make_unique<FriendsUi>(rig_->service(), nullptr);
    }
    void TearDown() override {
        friends_.reset();
        rig_.reset();
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    // Paints the window over the blank colour and saves it as name.png.
    static std::unique_ptr<graphics::Painter> draw(app::Window& window, const std::string& name) {
        auto picture = std::make_unique<graphics::Painter>(graphics::Argb32, kLookWidth, kLookHeight);
        picture->fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
        window.paint(*picture);
        graphics::testing::saveForLooking(*picture, name);
        return picture;
    }

    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kLookWidth, kLookHeight};
    app::testing::FakeDisplay display_{nativeWindow_,
                                       {kLookWidth, kLookHeight, 160},
                                       app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    ScriptedApplication app_;
    std::unique_ptr<FriendsServiceRig> rig_;
    std::unique_ptr<FriendsUi> friends_;
};

}  // namespace screens::testing

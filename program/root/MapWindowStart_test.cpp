// The program's map window with the default skin: the second start-up stage
// on its first show only, Back and Escape as the way out through the exit
// sequence, the window manager's close left to the navigator, and without
// a map the map's background over the whole screen (saved as
// map_window_without_maps.png in the look folder).
#include "program/root/NavigatorMapHost.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/events/ApplicationEvents.h"
#include "app/map/CurrentMapModule.h"
#include "app/testing/HostFakes.h"
#include "base/threads/EventHandlers.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/testing/CommandTestPeer.h"
#include "program/testing/RecordingSubsystems.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/dialogs/StdDlg.h"

namespace program {

namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

class MapWindowStart : public render::testing::DefaultMapSkinLook {
protected:
    MapWindowStart() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}

    void SetUp() override {
        DefaultMapSkinLook::SetUp();
        navigator_ = std::make_unique<Navigator>(subsystems_);
        navigator_->host().start();
        window_ = &static_cast<screens::MapWindow&>(
            CommandTestPeer::holdMapWindow(*navigator_, makeMapWindow(*navigator_)));
        window_->setScreenSize(kWidth, kHeight);
        navigator_->windowStack().push(window_);
    }
    void TearDown() override {
        navigator_->windowStack().clear();
        navigator_.reset();
        DefaultMapSkinLook::TearDown();
    }
    std::int32_t pump() { return app::testing::pumpAll(navigator_->host().pump()); }

    app::testing::FakeNativeWindow nativeWindow_{kWidth, kHeight};
    app::testing::FakeDisplay display_{nativeWindow_, {kWidth, kHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::Log log_;
    testing::RecordingSubsystems subsystems_{log_};
    std::unique_ptr<Navigator> navigator_;
    screens::MapWindow* window_ = nullptr;
};

TEST_F(MapWindowStart, RunsTheSecondStageOnItsFirstShowOnly) {
    bool& started = CommandTestPeer::started(*navigator_);
    ASSERT_FALSE(started);
    window_->show();
    EXPECT_TRUE(started);
    started = false;
    window_->show();
    EXPECT_FALSE(started) << "the second stage ran again";
}

// The window's first show ends the start-up: the splash fades (here there
// is none) and the application is ready, once.
TEST_F(MapWindowStart, TheFirstShowMakesTheApplicationReady) {
    std::int32_t ready = 0;
    os::EventConnections connections(&ready);
    connections.addFunction<app::ApplicationReadyEvent>(navigator_->events(),
                                                        [](void* count, app::ApplicationReadyEvent&) {
                                                            ++*static_cast<std::int32_t*>(count);
                                                        });
    window_->show();
    EXPECT_EQ(ready, 1);
    window_->show();
    EXPECT_EQ(ready, 1);
}

TEST_F(MapWindowStart, BackAndEscapeLeaveThroughTheExitSequence) {
    // Key words as windows get them: the code high, kind 1 (a named key).
    const std::uint16_t escape = ui::StdDlg::kRejectKey << 8 | 1;
    const std::uint16_t back = ui::StdDlg::kBackKey << 8 | 1;
    for (std::uint16_t key : {escape, back}) {
        SCOPED_TRACE(key);
        window_->closed = false;
        window_->keyDown(key);
        EXPECT_TRUE(window_->keyUp(key));
        EXPECT_FALSE(window_->closed) << "the window closed itself before the exit sequence";
        pump();
        EXPECT_TRUE(window_->closed);
        EXPECT_EQ(window_->result, 0);
    }
}

// Space is the toolkit's accept key: it answers a dialog, but the main
// window has no answer to give and no quit may follow from it.
TEST_F(MapWindowStart, TheAcceptKeysNeitherCloseNorQuit) {
    const testing::Log before = log_;
    for (std::uint8_t code : {ui::StdDlg::kAcceptKey, ui::StdDlg::kAcceptKey2}) {
        SCOPED_TRACE(code);
        const auto key = static_cast<std::uint16_t>(code << 8 | 1);
        window_->keyDown(key);
        // Taken, so that nothing beneath answers it either.
        EXPECT_TRUE(window_->keyUp(key));
        pump();
        EXPECT_FALSE(window_->closed);
    }
    // Neither the question nor the exit sequence's steps were reached.
    EXPECT_EQ(log_, before);
}

TEST_F(MapWindowStart, StaysForTheWindowManagersCloseAndForAClosingDialog) {
    EXPECT_TRUE(window_->onCommand(app::Window::kCloseCommand, 0));
    EXPECT_FALSE(window_->closed);
    EXPECT_FALSE(window_->closesWithChild());
}

// No map is open: the whole screen is the skin's map background, with no
// title over it.
TEST_F(MapWindowStart, ShowsTheMapBackgroundWithoutMaps) {
    constexpr graphics::Color kBlank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
    window_->show();
    window_->paint(page);
    window_->paint(page);
    graphics::testing::saveForLooking(page, "map_window_without_maps");

    EXPECT_EQ(window_->caption(), os::String(u"Map"));
    const graphics::Color background = page.target->pixel32(kWidth / 2, kHeight / 2)[0];
    EXPECT_NE(background, kBlank);
    EXPECT_EQ(pixelsOtherThan(page, {0, 0, kWidth, kHeight}, background), 0);
}

// Back on top without a map the program says so again.
TEST_F(MapWindowStart, BackOnTopWithoutMapsItSaysSoAgain) {
    class NoMaps final : public app::MapOpener {
    public:
        std::unique_ptr<app::OpenedMap> open(const app::PathAndIndex&, std::uint16_t,
                                             std::uint16_t) override {
            return nullptr;
        }
    } opener;
    navigator_->modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr));
    window_->show();
    pump();
    const std::size_t before = log_.size();
    window_->suspend();
    window_->resume();
    pump();
    const testing::Log after(log_.begin() + static_cast<std::ptrdiff_t>(before), log_.end());
    EXPECT_EQ(after, testing::Log{"run ShowMapNotOpened"});
    navigator_->modules().destroy<app::CurrentMapModule>();
}

}  // namespace
}  // namespace program

// The on-map buttons the installed factory makes, over the demo town in the
// default skin at 800 x 480: the map window's own controls layer holds them,
// they are painted over the town frame (town_buttons_800x480.png in look/),
// and once painted nothing reports a change until a service's state does,
// and then only the button that shows it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/system/Clock.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/DemoTownFrame.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/controls/OnMapButton.h"
#include "screens/mapscreen/controls/OnMapControlFactory.h"
#include "screens/mapscreen/controls/StatusButtons.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

using render::testing::DemoTownFrame;
using K = MapControlKind;

// Every answer is constant except soundMuted(), which reads the public flag, so the test can
// change one button's state and leave the others as they were.
class TownButtonsServices final : public MapServices {
public:
    bool hasTrafficModule() const override { return true; }
    std::int32_t trafficStatus() const override { return 5; }
    std::int32_t jamLevel() const override { return 4; }
    std::int32_t unreadNewsCount() const override { return 12; }
    std::int32_t batteryLevel() const override { return 70; }
    bool soundMuted() const override { return muted; }
    bool hasWeatherService() const override { return true; }
    bool muted = false;
};

// The clock shows a fixed time, so that no minute passes during the test.
os::DateTime townClockTime() { return os::DateTime::fromFields(2026, 6, 1, 9, 30, 0, 0, false); }

class OnMapControlsOnTown : public testing::TownMapWindowTest {
protected:
    // Services and clock source go in before the factory, so that whatever the factory makes can
    // already read them.
    void install() override {
        MapServices::install(&services_);
        ClockButton::setTimeSource(&townClockTime);
        MapControlFactory::install(&OnMapControlFactory::instance());
    }
    // Undoes install() in reverse order. The installed services object is a member of this
    // fixture, so the global pointer to it must be cleared before the fixture goes.
    void uninstall() override {
        MapControlFactory::install(nullptr);
        ClockButton::setTimeSource(nullptr);
        MapServices::install(nullptr);
    }

    // Null when the layer's control for the kind is missing or is not an OnMapButton; both come
    // out of the cast alike.
    OnMapButton* button(K kind) { return dynamic_cast<OnMapButton*>(window_->controls()->control(kind)); }

    // The buttons where a panel would put them: the status strip along the
    // top, the toggles down the right, the menu and auto-position buttons at
    // the bottom corners.
    void arrange() {
        // x walks along the strip by each button's own width plus a gap of 6: a first button 40
        // wide at x 4 puts the second at 50.
        std::int32_t x = 4;
        for (K kind : {K::kCompass, K::kSound, K::kSatellites, K::kJams, K::kBattery, K::kUpdate, K::kNews,
                       K::kWeather, K::kCloud, K::kFriends, K::kClock}) {
            OnMapButton* b = button(kind);
            // A failed ASSERT_NE leaves arrange() at once, with placed_ still empty.
            ASSERT_NE(b, nullptr) << static_cast<int>(kind);
            b->setHidden(false);
            b->setPosition(os::Point{x, 4});
            x += b->width() + 6;
        }
        // The column grows downwards from 80. Its x comes from each button's width, so the right
        // edges line up 4 pixels from the frame's edge: a button 56 wide stands at 800 - 56 - 4 =
        // 740.
        std::int32_t y = 80;
        for (K kind : {K::kZoomIn, K::kZoomOut, K::kSwitch3D, K::kEvents}) {
            OnMapButton* b = button(kind);
            ASSERT_NE(b, nullptr) << static_cast<int>(kind);
            b->setPosition(os::Point{kWidth - b->width() - 4, y});
            y += b->height() + 8;
        }
        OnMapButton* menu = button(K::kMenuButton);
        menu->setPosition(os::Point{4, kHeight - menu->height() - 4});
        OnMapButton* follow = button(K::kAutoPosition);
        follow->setPosition(os::Point{kWidth - follow->width() - 4, kHeight - follow->height() - 4});
        OnMapButton* cursor = button(K::kCursorButton);
        // These two get an explicit size. At 800 wide they cover x 210 to 390 and 410 to 590, a
        // gap of 20 around the middle, and they end 4 pixels above the bottom.
        cursor->setSize(ui::Size{180, 56});
        cursor->setPosition(os::Point{kWidth / 2 - 190, kHeight - 60});
        OnMapButton* waypoint = button(K::kWaypointButton);
        waypoint->setSize(ui::Size{180, 56});
        waypoint->setPosition(os::Point{kWidth / 2 + 10, kHeight - 60});
        // paintButtons() and changedButtons() walk this list, so it is both the paint order and
        // the order of the reported changes.
        placed_ = {K::kCompass,    K::kSound,        K::kSatellites,   K::kJams,          K::kBattery,
                   K::kUpdate,     K::kNews,         K::kWeather,      K::kCloud,         K::kFriends,
                   K::kClock,      K::kZoomIn,       K::kZoomOut,      K::kSwitch3D,      K::kEvents,
                   K::kMenuButton, K::kAutoPosition, K::kCursorButton, K::kWaypointButton};
    }
    // Draws into page_, where the window has already painted the town, so the buttons land on top
    // of the map.
    void paintButtons() {
        graphics::PainterCanvas canvas(&page_);
        for (K kind : placed_) button(kind)->paint(canvas);
    }
    // Asks without painting, so a reported change stays pending until paintButtons() runs.
    std::vector<K> changedButtons() {
        std::vector<K> changed;
        for (K kind : placed_)
            if (button(kind)->changed()) changed.push_back(kind);
        return changed;
    }

    TownButtonsServices services_;
    std::vector<K> placed_;
    graphics::Painter page_{graphics::Argb32, kWidth, kHeight};
};

// Paints the town, then the buttons, and checks three times what reports a change: at rest, after
// time has passed, and after one service value has flipped.
TEST_F(OnMapControlsOnTown, TheButtonsOverTheTownRepaintOnlyWhatChanged) {
    ASSERT_NE(window_->controls(), nullptr);
    window_->paint(page_);
    window_->paint(page_);
    ASSERT_GT(window_->framesDrawn(), 0u);
    arrange();
    paintButtons();
    graphics::testing::saveForLooking(page_, "town_buttons_800x480");
    EXPECT_TRUE(changedButtons().empty()) << "an unchanged frame paints nothing";
    clock_.advance(400);
    EXPECT_TRUE(changedButtons().empty()) << "no animated picture is shown";
    // Nobody is notified of this change: the sound button has to find it by itself when changed()
    // is asked.
    services_.muted = true;
    EXPECT_EQ(changedButtons(), std::vector<K>{K::kSound}) << "only the button whose service changed";
    // Painting takes the muted state as the one shown, after which the sound button must be quiet
    // again.
    paintButtons();
    EXPECT_TRUE(changedButtons().empty());
}

}  // namespace
}  // namespace screens

// The on-map buttons in the default skin over a map window without maps, on
// a fake clock, fake timers and services with canned states: each button's
// picture per state, the badges, the touch rectangle and the events a button
// swallows, presses and releases while hidden or disabled, the animation's
// frames, the status strip's stretch and alignment, zoom on press and
// repeat, the 2D/3D switch, the context buttons, the external forms and the
// factory.  The satellites button is saved in each state in look/
// (satellites_button_<state>.png).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/mapbuttons/MapButtons.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "base/system/Clock.h"
#include "base/testing/Printers.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "render/view/MapViewport.h"
#include "screens/dialogs/route/ProgressStatusBar.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/DeviceNotices.h"
#include "screens/mapscreen/controls/FramedButtons.h"
#include "screens/mapscreen/controls/LanesGauge.h"
#include "screens/mapscreen/controls/ManeuverGauge.h"
#include "screens/mapscreen/controls/OnMapControlFactory.h"
#include "screens/mapscreen/controls/RouteBackground.h"
#include "screens/mapscreen/controls/RouteGauge.h"
#include "screens/mapscreen/controls/Signposts.h"
#include "screens/mapscreen/controls/SpeedGauge.h"
#include "screens/mapscreen/controls/StatusButtons.h"
#include "screens/mapscreen/controls/TextGauges.h"
#include "screens/mapscreen/services/ChatScreens.h"
#include "screens/mapscreen/services/UpdateScreens.h"
#include "screens/testing/NoticeFixture.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/Balloon.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

using os::testing::toUtf8;

namespace img = graphics::img;
using graphics::ImageSpec;

// An opaque colour laid over a page before a control is painted, so that pixelsOtherThan can tell
// touched pixels from untouched ones. A picture pixel of exactly this colour would count as
// untouched.
constexpr graphics::Color kButtonsBlank = 0xFF204060u;

// Narrows the name one UTF-16 unit at a time, which is lossless for the ASCII file names compared
// here. An image without a name comes back as its kind, so an animation reads "kind 10"; the table
// of cloud pictures compares against exactly that text.
std::string buttonName(const ImageSpec& image) {
    if (image.kind != 1 || image.named.name == nullptr) return "kind " + std::to_string(image.kind);
    std::string out;
    for (const char16_t* c = image.named.name; *c != 0; ++c) out.push_back(static_cast<char>(*c));
    return out;
}

// Each state getter reads a public field, so a test moves a service to a new state by assigning
// the field, and a button that asks again sees it at once. Nothing tells the buttons of the
// change: the tests repaint, call changed() or call a button's own notification method to have it
// noticed.
class ButtonsServices final : public MapServices {
public:
    std::int32_t updaterState() const override { return updater; }
    std::int32_t friendsState() const override { return friends; }
    std::int32_t pendingFriendshipRequests() const override { return pending; }
    os::String friendsStateText() const override { return os::String(friendsText); }
    std::int32_t cloudState() const override { return cloud; }
    std::int32_t unreadNewsCount() const override { return news; }
    std::int32_t unreadChatCount() const override { return chat; }
    bool hasTrafficModule() const override { return true; }
    bool hasChatService() const override { return true; }
    bool hasWeatherService() const override { return true; }
    std::int32_t trafficStatus() const override { return traffic; }
    std::int32_t jamLevel() const override { return jams; }
    os::String trafficStatusText() const override { return os::String(trafficText); }
    std::int32_t batteryLevel() const override { return battery; }
    bool batteryCharging() const override { return charging; }
    bool hasDefaultAtlas() const override { return defaultAtlas; }
    bool soundMuted() const override { return muted; }
    bool clockFormat24H() const override { return clock24; }
    bool friendsServiceEnabled() const override { return friendsEnabled; }

    std::int32_t updater = 0;
    std::int32_t friends = kFriendsOff;
    std::int32_t pending = 0;
    // A borrowed pointer, as is trafficText: the getter makes a String from it on each call, so
    // the text must outlive its use here. The tests assign string literals, which live as long as
    // the program.
    const char16_t* friendsText = u"";
    std::int32_t cloud = 0;
    std::int32_t news = 0;
    std::int32_t chat = 0;
    // With jams at 0 this default gives the plain green jams picture. The tests of the loading
    // animation set 4 instead, and must do so before they read the picture.
    std::int32_t traffic = 5;
    std::int32_t jams = 0;
    const char16_t* trafficText = u"";
    // The battery poll test counts on this starting level: 50 and 55 fall in the same picture
    // step, 90 does not.
    std::int32_t battery = 50;
    bool charging = false;
    bool muted = false;
    bool clock24 = true;
    bool friendsEnabled = true;
    bool defaultAtlas = false;
};

// The first widget of the kind in the tree, depth first; null when none is.
template <typename T>
T* firstInTree(ui::Widget* widget) {
    // Accepts null so that a caller can pass window_->popup() straight in. The widget handed over
    // is itself a candidate and is tried before its children, so a parent of the kind wins over a
    // descendant of the same kind.
    if (widget == nullptr) return nullptr;
    if (auto* found = dynamic_cast<T*>(widget)) return found;
    for (std::uint32_t i = 0; i < widget->childCount(); ++i)
        if (T* found = firstInTree<T>(widget->childAt(i))) return found;
    return nullptr;
}

// The texts of every label in the tree, depth first.
void labelTexts(ui::Widget* widget, std::vector<std::string>& out) {
    // Appends to the list and never clears it, so a caller that uses one vector twice must empty
    // it in between. A parent's label comes before its children's, which is why the tests can
    // compare a balloon's title and text in a fixed order.
    if (widget == nullptr) return;
    if (const auto* label = dynamic_cast<const ui::TextLabel*>(widget)) out.push_back(toUtf8(label->text()));
    for (std::uint32_t i = 0; i < widget->childCount(); ++i) labelTexts(widget->childAt(i), out);
}

// The text of the popup's first label; "(none)" without a popup.
std::string popupLabel(ui::Widget* popup) {
    if (popup == nullptr) return "(none)";
    const ui::TextLabel* label = firstInTree<ui::TextLabel>(popup);
    return label != nullptr ? toUtf8(label->text()) : std::string("(no label)");
}

// One field answers both isHubRunning and isSwitchedOff, so the two cannot contradict each other.
// The switching calls do nothing: the GPS state changes only when a test sets the field.
class ButtonsGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return !off; }
    bool isSwitchedOff() override { return off; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return live; }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
    bool off = false;
    bool live = true;
};

class ButtonsApplication final : public app::testing::QuietApplication {
public:
    ButtonsApplication() {
        auto controller = std::make_unique<ButtonsGps>();
        // The bare pointer has to be taken before the move, which leaves the local owner empty. It
        // lets a test reach the fake's own fields, and stays valid as long as gpsController_ keeps
        // this object.
        gps = controller.get();
        gpsController_ = std::move(controller);
    }
    void onExit() override {}
    ButtonsGps* gps = nullptr;
};

// Feeds the visibility table that setHidden(false) gives way to. Chat and the news feed are
// available at all times, so the battery is the one button these answers can hide.
class ButtonsAvailability final : public app::MapButtonAvailability {
public:
    bool chatAvailable() const override { return true; }
    bool batteryLevelKnown() const override { return batteryKnown; }
    bool hasFeedSource() const override { return true; }
    bool batteryKnown = true;
};

class ButtonsWindowHost final : public MapWindowHost {
public:
    bool initializeMaps() override { return true; }
    void startupFinished() override {}
    void quit(bool) override {}
};

// The clock button takes its time from a plain function, which cannot carry state, so the time
// lives in a global. It keeps its value from one test to the next; a test whose result depends on
// the time sets it before building the button.
os::DateTime gButtonsTime;
os::DateTime buttonsTime() { return gButtonsTime; }

// Holds the fakes by value and the application and window by pointer, because these two are built
// in SetUp after the fakes have been installed in their global slots. A test then builds the
// button it needs on the stack, and the button goes before TearDown takes the window away.
class OnMapButtonsTest : public skin::testing::DefaultSkinLook {
protected:
    static constexpr std::int32_t kWidth = 800;
    static constexpr std::int32_t kHeight = 480;

    OnMapButtonsTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}

    // Settings come first, then the skin, then the services and the availability table, and last
    // the application and the window, so that whatever these two ask for while being built is
    // already in place.
    void SetUp() override {
        app::testing::freshSettings();
        DefaultSkinLook::SetUp();
        // The base time of the animation test, which adds its offsets to 5000: a frame expected
        // after 125 ms is read with the clock at 5125.
        clock_.set(5000);
        MapServices::install(&services_);
        app::MapButtons::setAvailability(&availability_);
        application_ = std::make_unique<ButtonsApplication>();
        window_ = std::make_unique<MapWindow>(std::make_unique<ButtonsWindowHost>());
        window_->setScreenSize(kWidth, kHeight);
        ClockButton::setTimeSource(&buttonsTime);
    }
    void TearDown() override {
        ClockButton::setTimeSource(nullptr);
        // Set back here as well as in the test that turns it on, because a failed ASSERT leaves a
        // test at once and would otherwise carry the external forms into the next one.
        ExternalControls::setEnabled(false);
        // Takes things down in the opposite order of SetUp: the window goes before the
        // application, and both go while the services and the table are still installed, so that a
        // destructor that asks for them still gets an answer.
        window_.reset();
        application_.reset();
        app::MapButtons::setAvailability(nullptr);
        MapServices::install(nullptr);
        DefaultSkinLook::TearDown();
        app::testing::dropSettings();
    }

    // The button's picture in its present state, painted, and whether it is
    // then unchanged.
    std::string painted(OnMapButton& button) {
        // The page is just a surface to draw on; its pixels are not looked at. What counts is the
        // button's own record of the picture it drew. Since painting also resets what changed()
        // compares with, several tests call this and drop the result, merely to set a new starting
        // point.
        graphics::Painter page(graphics::Argb32, 200, 120);
        graphics::PainterCanvas canvas(&page);
        button.paint(canvas);
        EXPECT_FALSE(button.changed()) << "a paint remembers what it drew";
        return buttonName(button.drawnImage());
    }
    void send(ui::Widget& widget, std::int32_t type, ui::UIEvent& event) {
        (void)type;
        // One pixel in from the top left corner, so that the event falls inside a widget of at
        // least two pixels each way. The event carries its own type. Tests that call onPress or
        // onClick directly skip offerEvent, and so check the handler alone.
        event.setPosition(os::Point{widget.x() + 1, widget.y() + 1});
        ui::Widget::offerEvent(&widget, event);
    }
    // A click command names its sender by address, carried as an integer in its value. The address
    // compared is that of the ui::Widget part of the sender, so the button must post the same one;
    // matching the command's id alone would accept a click from another widget.
    bool hasClick(const ui::UIEvent& event, const ui::Widget& sender) const {
        for (const ui::Command* command : event.commands)
            if (command->id == MapControl::kClickCommand &&
                command->value == reinterpret_cast<std::intptr_t>(&sender))
                return true;
        return false;
    }

    os::ManualTickSource clock_;
    // Refers to clock_, so it must be declared after it: members are built in this order and
    // destroyed in reverse, which ends the scope before the clock it points to is gone.
    os::ScopedTickSource scopedClock_{clock_};
    ui::testing::FakeDialogTimers timers_;
    ButtonsServices services_;
    ButtonsAvailability availability_;
    std::unique_ptr<ButtonsApplication> application_;
    // Declared last so that it would be destroyed first, ahead of the application, the fakes and
    // the timers; TearDown normally has emptied it by then.
    std::unique_ptr<MapWindow> window_;
};

// --- Status buttons' pictures -----------------------------------------------------------------

struct SatelliteCase {
    const char* what;
    bool gpsOff;
    std::uint32_t flags;
    std::int32_t mode;
    float hdop;
    std::int32_t usedSatellites;  // in the satellite list
    // Goes into the fix, apart from the number of satellites marked as used in the list. It
    // reaches the badge only when the flags say that the count is known and it is above 0.
    std::int32_t countInFix;
    const char* picture;
    const char* badge;
    // Names the saved picture, or is null where the case would save the same state a second time.
    const char* look;
};

// A good fix needs all of these: a 3D or 3D differential mode, an HDOP that is flagged as known
// and below 10, and at least four used satellites. A valid mode that misses one of them is a bad
// fix, and an invalid or unknown mode is none. Simulation and a switched-off GPS have pictures of
// their own, whatever the rest says.
TEST_F(OnMapButtonsTest, TheSatellitesButtonShowsTheFixItHeardLast) {
    using F = app::GpsFix;
    // The flags say which fields of the fix may be believed. The row "3D without HDOP" fills in a
    // good 2.0 but leaves the flag out, and is expected to count as bad for that reason alone.
    constexpr std::uint32_t kModeAndHdop = F::FIX_MODE | F::FIX_HDOP;
    // The rows come in pairs around each limit. HDOP 9.9 with 4 used satellites connects, while
    // 10.0, or 3 satellites, turns the same fix bad. A known count of 7 switches to the picture
    // with "_n_" and puts "7" on the badge; a count of 0 goes back to the picture without a
    // number.
    const SatelliteCase cases[] = {
        {"3D, HDOP 9.9, 4 used", false, kModeAndHdop, F::kMode3D, 9.9f, 4, 0, "mb_satellites_connected.png",
         "", "connected"},
        {"3D diff, HDOP 9.9, 4 used", false, kModeAndHdop, F::kMode3DDiff, 9.9f, 4, 0,
         "mb_satellites_connected.png", "", nullptr},
        {"3D, HDOP 10.0", false, kModeAndHdop, F::kMode3D, 10.0f, 4, 0, "mb_satellites_bad.png", "", "bad"},
        {"3D, 3 used", false, kModeAndHdop, F::kMode3D, 2.0f, 3, 0, "mb_satellites_bad.png", "", nullptr},
        {"2D", false, kModeAndHdop, F::kMode2D, 2.0f, 6, 0, "mb_satellites_bad.png", "", nullptr},
        {"3D without HDOP", false, F::FIX_MODE, F::kMode3D, 2.0f, 6, 0, "mb_satellites_bad.png", "", nullptr},
        {"invalid mode", false, kModeAndHdop, F::kModeInvalid, 2.0f, 6, 0, "mb_satellites_on.png", "", "on"},
        {"no mode at all", false, 0, F::kMode3D, 2.0f, 6, 0, "mb_satellites_on.png", "", nullptr},
        {"count known, good", false, kModeAndHdop | F::FIX_SATELLITES_USED, F::kMode3D, 1.0f, 7, 7,
         "mb_satellites_n_connected.png", "7", "n_connected"},
        {"count known, bad", false, kModeAndHdop | F::FIX_SATELLITES_USED, F::kMode2D, 1.0f, 7, 7,
         "mb_satellites_n_bad.png", "7", "n_bad"},
        {"count known, no fix", false, F::FIX_SATELLITES_USED, 0, 0, 0, 2, "mb_satellites_n_on.png", "2",
         "n_on"},
        {"count 0 is not known", false, kModeAndHdop | F::FIX_SATELLITES_USED, F::kMode3D, 1.0f, 4, 0,
         "mb_satellites_connected.png", "", nullptr},
        {"simulated", false, kModeAndHdop | F::FIX_SIMULATED, F::kMode3D, 1.0f, 0, 0,
         "mb_satellites_demo.png", "", "demo"},
        {"GPS off", true, kModeAndHdop | F::FIX_SATELLITES_USED, F::kMode3D, 1.0f, 7, 7,
         "mb_satellites_off.png", "", "off"},
    };
    for (const SatelliteCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the button is built, and the button is new for each case, so that neither the
        // GPS state nor a fix from an earlier row can leak into this one.
        application_->gps->off = c.gpsOff;
        SatellitesButton button(nullptr, *window_);
        app::GpsFix fix;
        fix.flags = c.flags;
        fix.fixMode = c.mode;
        fix.hdop = c.hdop;
        fix.satellitesUsed = c.countInFix;
        app::SatelliteList satellites;
        // The list has eight satellites in every case, and the first usedSatellites of them are
        // marked as used. With 3 used, five more are in view, so a button that counted the whole
        // list would wrongly find enough for a good fix.
        for (std::int32_t i = 0; i < 8; ++i) {
            app::SatelliteInfo satellite;
            satellite.prn = i + 1;
            satellite.usage =
                i < c.usedSatellites ? app::SatelliteInfo::kUsageUsed : app::SatelliteInfo::kUsageInView;
            satellites.pushBack(satellite);
        }
        // The list goes in ahead of the fix, so that the number of used satellites is known by the
        // time the fix is judged.
        button.onSatellites(satellites);
        button.onFix(fix);
        EXPECT_EQ(buttonName(button.normalImage()), c.picture);
        EXPECT_EQ(toUtf8(button.badge()), c.badge);
        const std::string pressed = buttonName(button.pressedImage());
        // Strips "_p.png" from the pressed name and ".png" from the normal one and compares the
        // stems: "mb_satellites_on_p.png" and "mb_satellites_on.png" both leave
        // "mb_satellites_on". A pressed picture borrowed from another state would differ.
        EXPECT_EQ(pressed.substr(0, pressed.size() - 6),
                  std::string(c.picture).substr(0, strlen(c.picture) - 4))
            << "the pressed picture is the state's own";
        if (c.look != nullptr) {
            // Eight pixels larger than the button each way, and the button is placed at 4, 4,
            // which leaves an even margin around it in the saved picture.
            graphics::Painter page(graphics::Argb32, button.width() + 8, button.height() + 8);
            page.fillRect({0, 0, page.width(), page.height()}, kButtonsBlank);
            graphics::PainterCanvas canvas(&page);
            button.setPosition(os::Point{4, 4});
            button.paint(canvas);
            // Proves only that something was drawn. Whether it looks right is left to whoever
            // opens the saved file.
            EXPECT_GT(pixelsOtherThan(page, {0, 0, page.width(), page.height()}, kButtonsBlank), 0);
            graphics::testing::saveForLooking(page, std::string("satellites_button_") + c.look);
        }
    }
}

// The picture steps up at 13, 37, 63 and 87 percent. That is close to the nearest quarter but not
// the same: 37 is nearer to 25 and 87 nearer to 75, yet both take the higher picture. A level
// above 100 falls back to the empty battery, and -1, no level known, shows the charging picture
// even without a charger.
TEST_F(OnMapButtonsTest, TheBatteryButtonStepsAtItsThresholds) {
    struct Case {
        std::int32_t percent;
        bool charging;
        const char* picture;
    };
    const Case cases[] = {
        {0, false, "mb_battery_0.png"},         {12, false, "mb_battery_0.png"},
        {13, false, "mb_battery_25.png"},       {36, false, "mb_battery_25.png"},
        {37, false, "mb_battery_50.png"},       {62, false, "mb_battery_50.png"},
        {63, false, "mb_battery_75.png"},       {86, false, "mb_battery_75.png"},
        {87, false, "mb_battery_100.png"},      {100, false, "mb_battery_100.png"},
        {101, false, "mb_battery_0.png"},       {40, true, "mb_battery_charging.png"},
        {-1, false, "mb_battery_charging.png"},
    };
    // A single button serves all the rows, so each paint must read the services anew instead of
    // keeping the state found at construction.
    BatteryButton button(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        services_.battery = c.percent;
        services_.charging = c.charging;
        EXPECT_EQ(painted(button), c.picture);
    }
    EXPECT_FALSE(button.droppable());
}

// setHidden(false) is a request that the table can refuse. Each change of the availability is
// therefore followed by a new request, and the same call hides the button the first time and shows
// it the second.
TEST_F(OnMapButtonsTest, TheBatteryButtonHidesWhileTheLevelCannotBeTold) {
    BatteryButton button(nullptr);
    availability_.batteryKnown = false;
    button.setHidden(false);
    EXPECT_TRUE(button.isHidden()) << "the table hides the battery whatever is asked";
    availability_.batteryKnown = true;
    button.setHidden(false);
    EXPECT_FALSE(button.isHidden());
}

TEST_F(OnMapButtonsTest, TheBatteryPollAsksForARepaintOnlyForANewState) {
    BatteryButton button(nullptr);
    // The battery button starts one timer when it is built, and nothing else in the fixture has
    // started one. That is what makes 1 the number of its timer in the next line.
    ASSERT_EQ(timers_.count(), 1u);
    EXPECT_EQ(timers_.period(1), BatteryButton::kPollMs);
    // Painted for the effect alone: the button now remembers the step for 50 percent, and the
    // changed() calls below compare with it.
    painted(button);
    services_.battery = 55;  // the same step as 50
    EXPECT_FALSE(button.changed());
    services_.battery = 90;
    EXPECT_TRUE(button.changed());
}

// Walks through what can hold the balloon back, lifting one obstacle at a time: no window handed
// to the button, a window that is not on the stack, and a hidden button. Each check has the
// earlier obstacles already out of the way, so a missing popup can be put down to the one under
// test.
TEST_F(OnMapButtonsTest, ATapOnTheBatteryShowsItsChargeInTheMapsBalloon) {
    BatteryButton button(nullptr);
    services_.battery = 70;
    button.onTap();
    EXPECT_EQ(window_->popup(), nullptr) << "no window handed: no balloon";
    // As the controls layer hands it.
    button.setMapWindow(window_.get());
    button.onTap();
    EXPECT_EQ(window_->popup(), nullptr) << "a window off the window stack shows no balloon";
    application_->windowStack().push(window_.get());
    button.setHidden(true);
    button.onTap();
    EXPECT_EQ(window_->popup(), nullptr) << "a hidden button shows no balloon";
    button.setHidden(false);
    struct Case {
        const char* what;
        std::int32_t level;
        bool charging;
        const char* text;
    };
    // Charging takes precedence over the level, known or not. The last row still expects a
    // balloon, with an empty label: popupLabel returns "" there and not "(none)".
    const Case cases[] = {
        {"a known level", 70, false, "Battery: 70%"},
        {"an empty battery is a level", 0, false, "Battery: 0%"},
        {"charging wins over the level", 70, true, "Battery: Charging"},
        {"charging with no level known", -1, true, "Battery: Charging"},
        {"no level and not charging: an empty text", -1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services_.battery = c.level;
        services_.charging = c.charging;
        button.onTap();
        auto* balloon = dynamic_cast<ui::Balloon*>(window_->popup());
        ASSERT_NE(balloon, nullptr) << "the popup points at the button";
        // The balloon points at the middle of the button across its width. For a button at x 0 and
        // 40 wide that is 20.
        EXPECT_EQ(balloon->targetX(), button.x() + button.width() / 2);
        EXPECT_EQ(popupLabel(balloon), c.text);
        // Popups queue behind the one that is up, so without this the next tap would leave its
        // balloon waiting and the check would read the old text.
        window_->closePopup(false, false);
    }
    // The stack was handed a bare pointer to the window. It has to let go before TearDown destroys
    // the window.
    application_->windowStack().pop(kWidth, kHeight);
}

TEST_F(OnMapButtonsTest, TheCompassShowsTheNearestOfEightDirections) {
    struct Case {
        std::int32_t degrees;
        const char* picture;
    };
    const Case cases[] = {
        {0, "mb_compass_0.png"},     {22, "mb_compass_0.png"},    {23, "mb_compass_45.png"},
        {67, "mb_compass_45.png"},   {68, "mb_compass_90.png"},   {180, "mb_compass_180.png"},
        {315, "mb_compass_315.png"}, {337, "mb_compass_315.png"}, {338, "mb_compass_0.png"},
        {-23, "mb_compass_315.png"}, {383, "mb_compass_45.png"},
    };
    CompassButton button(nullptr, *window_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(buttonName(CompassButton::pictureFor(c.degrees)), c.picture);
        // Brings the angle into 0 to 359 before it goes into the view. The remainder keeps its
        // sign in C++, so -23 % 360 is -23; adding 360 gives 337, and the second remainder takes
        // 383 + 360 values of positive input back to 23.
        window_->view().rotation = ((c.degrees % 360) + 360) % 360;
        EXPECT_EQ(painted(button), c.picture);
    }
}

// A count of 0 is shown as "0" over a picture of its own, not as an empty badge. From 10 on the
// badge stops at "9+", while unreadCount() keeps the true number.
TEST_F(OnMapButtonsTest, TheNewsBadgeCountsToNinePlus) {
    struct Case {
        std::int32_t unread;
        const char* badge;
        const char* picture;
    };
    const Case cases[] = {
        {0, "0", "mb_news_none.png"}, {1, "1", "mb_news.png"},    {9, "9", "mb_news.png"},
        {10, "9+", "mb_news.png"},    {250, "9+", "mb_news.png"},
    };
    NewsButton button(nullptr, *window_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unread);
        services_.news = c.unread;
        // The button keeps its own copy of the count, and this call has it read the service again
        // after the field was changed.
        button.newsArrived();
        EXPECT_EQ(button.unreadCount(), c.unread);
        EXPECT_EQ(toUtf8(button.badge()), c.badge);
        EXPECT_EQ(painted(button), c.picture);
        // badge() is worked out from the present count, badgeText() is what the last paint drew.
        // They agree here because the button has just been painted.
        EXPECT_EQ(toUtf8(button.badgeText()), c.badge) << "the badge drawn is remembered";
    }
    services_.news = 3;
    NewsButton fresh(nullptr, *window_);
    EXPECT_EQ(fresh.unreadCount(), 3) << "the count is read at construction";
}

// The jam level matters only with status 5, where 1 to 9 each have a numbered picture; 0 and 10
// both fall back to the plain green one. The other statuses choose a picture by themselves.
TEST_F(OnMapButtonsTest, TheJamsButtonShowsTheTrafficModulesState) {
    struct Case {
        std::int32_t status;
        std::int32_t level;
        const char* picture;
    };
    const Case cases[] = {
        {0, 0, "mb_jam_disabled.png"}, {1, 0, "mb_jam_expired.png"},  {2, 0, "mb_jam_expired.png"},
        {3, 0, "mb_jam_old.png"},      {5, 0, "mb_jam_green.png"},    {5, 10, "mb_jam_green.png"},
        {5, 1, "mb_jam_green_1.png"},  {5, 4, "mb_jam_yellow_4.png"}, {5, 9, "mb_jam_red_9.png"},
    };
    JamsButton button(nullptr, *window_);
    for (const Case& c : cases) {
        // Packs both numbers into one trace: status 5 with level 9 reads 509.
        SCOPED_TRACE(c.status * 100 + c.level);
        services_.traffic = c.status;
        services_.jams = c.level;
        EXPECT_EQ(painted(button), c.picture);
    }
    services_.traffic = 4;
    // An animation has no plain file name to compare, so its kind is checked. The pressed form of
    // the same state is a still picture and can be checked by name.
    EXPECT_EQ(button.currentImage().kind, 10) << "loading animates";
    EXPECT_EQ(buttonName(button.pressedImage()), "mb_jam_load_p.png");
}

// The buttons are built once, before any state is set, and live through all the changes below.
// Each picture thus shows that the button asks its service when it paints.
TEST_F(OnMapButtonsTest, TheServiceButtonsFollowTheirServices) {
    UpdateButton update(nullptr, *window_);
    FriendsButton friends(nullptr, *window_);
    CloudButton cloud(nullptr, *window_);
    ChatButton chat(nullptr);
    SoundButton sound(nullptr, *window_);
    WeatherButton weather(nullptr);
    const char* const updates[] = {
        "mb_orvalis_update_idle.png",    "mb_orvalis_update_running.png", "mb_orvalis_update_paused.png",
        "mb_orvalis_update_install.png", "mb_orvalis_update_error.png",   "mb_orvalis_update_found.png",
    };
    // The state is the index into the table of names, so the order of the names is the order of
    // the updater's states.
    for (std::int32_t state = 0; state < 6; ++state) {
        services_.updater = state;
        EXPECT_EQ(painted(update), updates[state]);
    }
    services_.friendsEnabled = false;
    EXPECT_EQ(painted(friends), "mb_friends_off.png");
    services_.friendsEnabled = true;
    services_.friends = MapServices::kFriendsConnecting;
    EXPECT_EQ(painted(friends), "mb_friends_having_troubles.png");
    services_.friends = MapServices::kFriendsOnline;
    EXPECT_EQ(painted(friends), "mb_friends_on.png");
    EXPECT_EQ(toUtf8(friends.badge()), "");
    // A waiting friendship request changes the picture of an online service and puts the number on
    // the badge, which was empty a moment before.
    services_.pending = 2;
    EXPECT_EQ(painted(friends), "mb_friends_having_news.png");
    EXPECT_EQ(toUtf8(friends.badge()), "2");
    // State 2 is an animation, hence "kind 10" in place of a file name. States 0 and 4 share the
    // picture for off.
    const char* const clouds[] = {"mb_cloud_off.png", "mb_cloud_synced.png", "kind 10",
                                  "mb_cloud_having_troubles.png", "mb_cloud_off.png"};
    for (std::int32_t state = 0; state < 5; ++state) {
        services_.cloud = state;
        EXPECT_EQ(painted(cloud), clouds[state]) << state;
    }
    EXPECT_EQ(painted(chat), "mb_sms_none.png");
    services_.chat = 4;
    EXPECT_EQ(painted(chat), "mb_sms.png");
    EXPECT_EQ(toUtf8(chat.badge()), "4");
    EXPECT_EQ(painted(sound), "mb_sound_on.png");
    // The paint just before this recorded the sound as on, so changed() has to notice the
    // difference although nobody told the button of it.
    services_.muted = true;
    EXPECT_TRUE(sound.changed()) << "a state change shows at the next repaint";
    EXPECT_EQ(painted(sound), "mb_sound_off.png");
    EXPECT_EQ(painted(weather), "mb_weather_none.png") << "no weather service, no forecast";
}

TEST_F(OnMapButtonsTest, TheUpdateButtonStaysShownWhileBusy) {
    UpdateButton button(nullptr, *window_);
    // Switches off all six updater states, so that the table would hide the button whichever state
    // it is in. Whatever keeps it shown below can then only be the busy count.
    for (std::uint32_t state = 0; state < 6; ++state)
        settings::Settings::instance().MapButtonOpt_Market.setAt(state, false);
    button.setHidden(false);
    EXPECT_TRUE(button.isHidden()) << "the table hides the idle state";
    // While the count is above 0 the button stays up, even against an outright setHidden(true).
    // Ending the busy spell does not hide it by itself here; the next setHidden call applies the
    // table again.
    button.beginBusy();
    button.setHidden(true);
    EXPECT_FALSE(button.isHidden());
    button.endBusy();
    button.setHidden(false);
    EXPECT_TRUE(button.isHidden());
    // The count must not drop below 0. At -1 the next beginBusy would bring it only to 0, and the
    // button could be hidden in the middle of its work.
    button.endBusy();
    EXPECT_EQ(button.busyCount(), 0) << "an unmatched end is ignored";
}

// Ties the busy count to a notice on the screen: raising the notice adds one, and closing its
// popup takes it away again. The button must be shown first, since a hidden one raises no notice
// and its count stays at 0.
TEST_F(OnMapButtonsTest, TheUpdateButtonStaysShownWhileItsInstallationNoticeIsUp) {
    UpdateButton button(nullptr, *window_);
    button.setMapWindow(window_.get());
    application_->windowStack().push(window_.get());
    for (std::uint32_t state = 0; state < 6; ++state)
        settings::Settings::instance().MapButtonOpt_Market.setAt(state, true);
    button.setHidden(false);
    ASSERT_FALSE(button.isHidden());
    ButtonAnchor anchor(button);
    showInstallationComplete(anchor, &button);
    ASSERT_NE(window_->popup(), nullptr);
    EXPECT_EQ(button.busyCount(), 1);
    // The table is turned against the button only now, with the notice already up. Had it been
    // done earlier, the button would have been hidden and the notice refused.
    for (std::uint32_t state = 0; state < 6; ++state)
        settings::Settings::instance().MapButtonOpt_Market.setAt(state, false);
    button.setHidden(true);
    EXPECT_FALSE(button.isHidden()) << "the notice keeps it shown";
    window_->closePopup(false, false);
    EXPECT_EQ(button.busyCount(), 0);
    button.setHidden(true);
    EXPECT_TRUE(button.isHidden());
    // A hidden button raises no notice, and counts none.
    showInstallationComplete(anchor, &button);
    EXPECT_EQ(window_->popup(), nullptr);
    EXPECT_EQ(button.busyCount(), 0);
    application_->windowStack().pop(kWidth, kHeight);
}

// Follows the update button from a window off the stack, through a purchase waiting to be fetched,
// to a finished installation. The fake updater is a local object, so it is taken out of its global
// slot before the test returns.
TEST_F(OnMapButtonsTest, TheUpdateButtonsNoticesActThroughTheUpdaterScreens) {
    testing::FakeUpdater updater;
    UpdateScreens::install(&updater);
    UpdateButton button(nullptr, *window_);
    button.setMapWindow(window_.get());
    // Leaves only state 0 shown by the table, so that the button is visible at the start and any
    // move to another state would hide it unless something else keeps it up.
    for (std::uint32_t state = 0; state < 6; ++state)
        settings::Settings::instance().MapButtonOpt_Market.setAt(state, state == 0);
    button.setHidden(false);
    ASSERT_FALSE(button.isHidden());

    button.showUpdatesAvailable();
    button.showInstallationComplete();
    EXPECT_EQ(window_->popup(), nullptr) << "off the window stack the map shows no notice";
    EXPECT_EQ(button.busyCount(), 0) << "and counts none";
    application_->windowStack().push(window_.get());
    button.showUpdatesAvailable();
    EXPECT_EQ(popupLabel(window_->popup()), "Updates available");
    window_->closePopup(false, false);

    // A completed purchase is an available update, and keeps the button up
    // where the table hides that state.
    updater.purchase = true;
    // services_.updater is still 0, so the new state comes from the purchase alone.
    EXPECT_EQ(button.state(), MapServices::kUpdateAvailable);
    EXPECT_EQ(painted(button), "mb_orvalis_update_found.png");
    button.setHidden(true);
    EXPECT_FALSE(button.isHidden());

    // Without the default atlas the tap points to the menu; with it, the
    // purchase balloon comes up.
    button.onTap();
    EXPECT_EQ(popupLabel(window_->popup()), "Updates available. Go to the \"My orvalis\" menu for details.");
    window_->closePopup(false, false);
    services_.defaultAtlas = true;
    button.onTap();
    EXPECT_NE(firstInTree<PurchaseBalloon>(window_->popup()), nullptr);
    // With both a purchase and the default atlas, this call brings a purchase balloon too, not the
    // plain text it gave at the start. It has to queue, because the balloon from the tap is still
    // up.
    button.showUpdatesAvailable();
    ASSERT_EQ(window_->pendingPopupCount(), 1u) << "the second waits for the first";
    // The waiting popup takes the place of the closed one, so another purchase balloon is found
    // right after.
    window_->closePopup(true, true);
    EXPECT_NE(firstInTree<PurchaseBalloon>(window_->popup()), nullptr);
    window_->closePopup(false, false);
    EXPECT_TRUE(updater.calls.empty()) << "nothing pressed, nothing asked";

    updater.purchase = false;
    button.showInstallationComplete();
    EXPECT_EQ(popupLabel(window_->popup()), "Map installation complete");
    EXPECT_EQ(button.busyCount(), 1) << "the button counts its notice";
    window_->closePopup(false, false);
    EXPECT_EQ(button.busyCount(), 0);
    application_->windowStack().pop(kWidth, kHeight);
    UpdateScreens::install(nullptr);
}

// Command 23 with 1 (the jams client could not ask for the update the user
// wanted) and 32 (the traffic menu's "Information") have the jams button
// tell what the traffic module tells of itself.
TEST_F(OnMapButtonsTest, TheTrafficCommandsHaveTheJamsButtonTellTheTrafficsState) {
    // Installed before the layer is built, so that the layer's controls come from it. Otherwise
    // the cast to JamsButton below would have nothing real to find.
    MapControlFactory::install(&OnMapControlFactory::instance());
    MapControlsLayer layer(nullptr, *window_, window_->view(), window_->renderContext());
    layer.updateRoutePanel();
    auto* jams = dynamic_cast<JamsButton*>(layer.control(MapControlKind::kJams));
    ASSERT_NE(jams, nullptr);
    jams->setMapWindow(window_.get());
    jams->setHidden(false);
    application_->windowStack().push(window_.get());
    services_.trafficText = u"Traffic jams information is out of date.\nCan't establish network connection.";
    EXPECT_EQ(jams->statusText(), os::String(services_.trafficText));

    // This is the call that raises the balloon, at the jams button and not at an information bar.
    // It shows "Traffic" above the button's statusText(), here the two lines set just before.
    layer.updateRouteInfoBar();
    std::vector<std::string> texts;
    labelTexts(window_->popup(), texts);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Traffic",
                         "Traffic jams information is out of date.\nCan't establish network connection."}));
    window_->closePopup(false, false);
    application_->windowStack().pop(kWidth, kHeight);
    MapControlFactory::install(nullptr);
}

// The map screen's own remarks at a button: the title over the text for the
// seconds given, or the title alone as a hint for the default time.
TEST_F(OnMapButtonsTest, TheMapsOwnRemarksAreTitleOverTextOrTheTitleAlone) {
    JamsButton jams(nullptr, *window_);
    jams.setMapWindow(window_.get());
    application_->windowStack().push(window_.get());
    jams.setHidden(false);
    ASSERT_FALSE(jams.isHidden());
    // Chosen to differ from the 40 seconds passed below, so that the timer's period tells which of
    // the two was used: 40000 ms for the titled text, 9000 ms for the hint.
    settings::Settings::instance().HideMenuTime.set(9);

    jams.showBalloon(u"Traffic", u"Jams: 5", 40);
    std::vector<std::string> texts;
    labelTexts(window_->popup(), texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"Traffic", "Jams: 5"}));
    EXPECT_EQ(timers_.period(window_->popupTimer()), 40000u);
    window_->closePopup(false, false);

    // An empty text turns the title into a hint with a single label. The 40 seconds are then
    // ignored in favour of the setting.
    jams.showBalloon(u"You can't send info to server too often.", u"", 40);
    // labelTexts appends, so the labels of the first balloon have to go or they would show up in
    // this comparison.
    texts.clear();
    labelTexts(window_->popup(), texts);
    EXPECT_EQ(texts, std::vector<std::string>{"You can't send info to server too often."});
    EXPECT_EQ(timers_.period(window_->popupTimer()), 9000u) << "a hint stays the default time";
    window_->closePopup(false, false);
    application_->windowStack().pop(kWidth, kHeight);
}

// Application message 47 (the friends login timed out) reaches the friends
// button, whose hint tells the service's state text unless the service is
// off or has nothing to tell.
TEST_F(OnMapButtonsTest, TheFriendsButtonHintsTheStateTextOnTheLoginTimeOut) {
    FriendsButton friends(nullptr, *window_);
    friends.setMapWindow(window_.get());
    // Set before the request to show, because the table decides by the state the service is in at
    // that moment.
    services_.friends = MapServices::kFriendsConnecting;
    friends.setHidden(false);
    ASSERT_FALSE(friends.isHidden());
    application_->windowStack().push(window_.get());
    struct Case {
        std::int32_t state;
        const char16_t* text;
        const char* shown;
    };
    const Case cases[] = {
        {MapServices::kFriendsConnecting, u"Authentication timed out", "Authentication timed out"},
        {MapServices::kFriendsOnline, u"Authorized", "Authorized"},
        {MapServices::kFriendsOff, u"Turned off", "(none)"},
        {MapServices::kFriendsConnecting, u"", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        services_.friends = c.state;
        services_.friendsText = c.text;
        // The call by which the timed-out login reaches the button. It raises the hint in the
        // first two rows and does nothing in the last two: a service that is off stays silent even
        // with a text, and an empty text raises no balloon at all.
        friends.setFlag(false);
        EXPECT_EQ(popupLabel(window_->popup()), c.shown);
        // A hint is closed before the next row so that the next one does not queue behind it. The
        // rows that expect none leave nothing to close.
        if (window_->popup() != nullptr) window_->closePopup(false, false);
    }
    application_->windowStack().pop(kWidth, kHeight);
}

// The notices of the services at their buttons, one at a time: each waits
// for the one before it, first in first out, and stays the "HideMenuTime"
// time (30 seconds when that is 0) or until one of its buttons closes it.  A hidden button raises none and
// leaves the service's notice for later.
TEST_F(OnMapButtonsTest, TheServiceNoticesQueueAtTheirButtons) {
    testing::FakeNoticeServices notices;
    NoticeServices::install(&notices);
    // Unread messages and news: the table shows both buttons.
    services_.friends = MapServices::kFriendsOnline;
    services_.chat = 1;
    services_.news = 1;
    FriendsButton friends(nullptr, *window_);
    ChatButton chat(nullptr);
    NewsButton news(nullptr, *window_);
    // The three buttons have different classes, so the list is spelled out as pointers to their
    // common base.
    for (OnMapButton* button : std::initializer_list<OnMapButton*>{&friends, &chat, &news}) {
        button->setMapWindow(window_.get());
        button->setHidden(false);
        ASSERT_FALSE(button->isHidden());
    }
    application_->windowStack().push(window_.get());
    // A friendship and a group event, both told at the friends button. It takes one per call, the
    // friendship first, so its second balloon below is about the group.
    notices.friendships.push_back({1, 1, 7, u"Ann"});
    notices.groups.push_back({42, GroupEvent::kJoined, -1, u"Hikers"});
    auto message = os::RefPtr<ChatMessage>::adopt(new ChatMessage());
    message->senderName = u"Bob";
    message->text = u"Hello";
    notices.newest = message;

    settings::Settings::instance().HideMenuTime.set(0);
    // Four notices from three buttons while only one popup can be up: the first shows at once and
    // three wait.
    friends.showServiceBalloon();
    chat.showServiceBalloon();
    news.showNewsNotice(NewsEvent{true, u"Fresh maps", {}});
    friends.showServiceBalloon();
    ASSERT_NE(window_->popup(), nullptr);
    EXPECT_EQ(window_->pendingPopupCount(), 3u);
    EXPECT_EQ(timers_.period(window_->popupTimer()), 30000u) << "HideMenuTime 0: thirty seconds";

    // Changed after all four were raised. The first keeps its 30 seconds, while the three that
    // were waiting are expected to take 7, which shows that the time is read when a notice comes
    // up and not when it joins the queue.
    settings::Settings::instance().HideMenuTime.set(7);
    const std::vector<std::string> order = {"Ann has agreed to be your friend.", "Hello", "Fresh maps",
                                            "You have joined the group Hikers."};
    const std::vector<ui::Widget*> anchors = {&friends, &chat, &news, &friends};
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        auto* holder = dynamic_cast<ui::Balloon*>(window_->popup());
        ASSERT_NE(holder, nullptr);
        // The target tells which button a balloon belongs to. The friends button comes first and
        // last, with the chat and news buttons between.
        EXPECT_EQ(holder->targetX(), anchors[i]->x() + anchors[i]->width() / 2);
        NotificationBalloon* balloon = firstInTree<NotificationBalloon>(holder);
        ASSERT_NE(balloon, nullptr);
        EXPECT_EQ(toUtf8(balloon->textLabel()->text()), order[i]);
        if (i > 0) {
            EXPECT_EQ(timers_.period(window_->popupTimer()), 7000u) << "each with its own time";
        }
        if (i == 1) {
            // "Ignore" closes the message's balloon at once, and the next comes.
            ui::UIEvent click(ui::UIEvent::kClick);
            // Imitates a press on the balloon's right button: the command carries that button as
            // its sender and is handed straight to the balloon. The service is told to forget the
            // message, and since this balloon has closed already, the loop goes on without moving
            // the clock.
            click.postCommand(new ui::Command(ui::ClickableImage::kClickCommand, balloon->rightButton()));
            balloon->handleEvent(click);
            EXPECT_EQ(notices.calls, std::vector<std::string>{"forget"});
            continue;
        }
        // The time runs out: the next one comes.
        timers_.advance(i == 0 ? 30000 : 7000);
    }
    EXPECT_EQ(window_->popup(), nullptr);

    // Hidden buttons raise nothing and use up no notice.
    notices.friendships.push_back({0, 0, 8, u"Cy"});
    // Puts all four friends states out of the table, so the request to show that follows leaves
    // the button hidden whatever the service says.
    for (std::uint32_t state = 0; state < 4; ++state)
        settings::Settings::instance().MapButtonOpt_OrvalisFriends.setAt(state, false);
    friends.setHidden(false);
    ASSERT_TRUE(friends.isHidden());
    friends.showServiceBalloon();
    EXPECT_EQ(window_->popup(), nullptr);
    // Ann's entry was used up by the balloon shown earlier, so the one that is left is Cy's, still
    // waiting to be told later.
    EXPECT_EQ(notices.friendships.size(), 1u);
    application_->windowStack().pop(kWidth, kHeight);
    NoticeServices::install(nullptr);
}

// The badge is the time itself, cut to the minute. 14:05:00 and 14:05:59 give the same text and
// need no repaint, and 14:06:00 does. In the 12-hour format that time reads "2:06 PM".
TEST_F(OnMapButtonsTest, TheClockFollowsTheTimeAndItsFormat) {
    gButtonsTime = os::DateTime::fromFields(2026, 12, 19, 14, 5, 0, 0, false);
    ClockButton clock(nullptr, *window_);
    EXPECT_EQ(toUtf8(clock.badge()), "14:05");
    painted(clock);
    gButtonsTime = os::DateTime::fromFields(2026, 12, 19, 14, 5, 59, 0, false);
    EXPECT_FALSE(clock.changed()) << "the same minute";
    gButtonsTime = os::DateTime::fromFields(2026, 12, 19, 14, 6, 0, 0, false);
    EXPECT_TRUE(clock.changed());
    // Taken while the 24-hour text is still in use, to have something to compare the wider 12-hour
    // text with.
    const std::int32_t width24 = clock.imageSize().width;
    services_.clock24 = false;
    EXPECT_EQ(toUtf8(clock.badge()), "2:06 PM");
    os::List<os::Setting*> changed;
    // The list of changed settings is empty, and the button is still expected to measure itself
    // again. Waiting for the next poll would leave the longer text in a button sized for the
    // shorter one.
    clock.settingsChanged(changed);
    EXPECT_GT(clock.width(), width24) << "the wider text widens the button at once";
    EXPECT_FALSE(clock.droppable());
    EXPECT_EQ(timers_.period(1), ClockButton::kPollMs);
}

// --- The base ---------------------------------------------------------------------------------

TEST_F(OnMapButtonsTest, TheTouchRectangleGrowsThirtyPixelsEachSide) {
    AutoPositionButton button(nullptr, *window_);
    button.setPosition(os::Point{100, 50});
    ui::Rect area;
    ASSERT_TRUE(button.getTapArea(area));
    EXPECT_EQ(area, ui::Rect(70, 20, 100 + button.width() + 30, 50 + button.height() + 30));
    EXPECT_GT(button.width(), 0) << "the button takes its picture's size";
}

// Press, release and click are three separate events. The first two only switch the pressed
// picture on and off; the command is posted for the click, so a finger that goes down and up
// without a click does nothing.
TEST_F(OnMapButtonsTest, ATapPostsTheClickAndPressesShowThePressedPicture) {
    SoundButton button(nullptr, *window_);
    ui::UIEvent press(ui::UIEvent::kPress);
    send(button, 0, press);
    EXPECT_TRUE(press.handled);
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(buttonName(button.currentImage()), "mb_sound_on_p.png");
    ui::UIEvent release(ui::UIEvent::kRelease);
    send(button, 0, release);
    EXPECT_FALSE(button.isPressed());
    ui::UIEvent tap(ui::UIEvent::kClick);
    send(button, 0, tap);
    EXPECT_TRUE(hasClick(tap, button));
    EXPECT_TRUE(tap.handled);
}

// Swallowed means marked as handled without a command and without a press. The zoom buttons treat
// kHold differently: there it is a repeat and posts a click.
TEST_F(OnMapButtonsTest, EventsNineThirteenAndFourteenAreSwallowed) {
    for (std::int32_t type : {ui::UIEvent::kType9, ui::UIEvent::kHold, ui::UIEvent::kFling}) {
        SCOPED_TRACE(type);
        SoundButton button(nullptr, *window_);
        ui::UIEvent event(type);
        send(button, type, event);
        EXPECT_TRUE(event.handled) << "the map below never sees it";
        EXPECT_TRUE(event.commands.isEmpty());
        EXPECT_FALSE(button.isPressed());
    }
}

// A tap on the chat button opens the chats screen, unless the button is
// hidden.
TEST_F(OnMapButtonsTest, TheChatButtonOpensTheChatsScreen) {
    struct Chats final : ChatScreens {
        void openChats() override { ++opened; }
        std::int32_t opened = 0;
    } chats;
    ChatScreens::install(&chats);
    // With unread messages: the table shows the button.
    services_.chat = 1;
    ChatButton chat(nullptr);
    chat.setMapWindow(window_.get());
    chat.setHidden(false);
    ASSERT_FALSE(chat.isHidden());
    chat.onTap();
    EXPECT_EQ(chats.opened, 1);
    // onTap is called directly, so no event filter stands in the way and the check for a hidden
    // button has to sit behind the tap itself.
    chat.setHidden(true);
    chat.onTap();
    EXPECT_EQ(chats.opened, 1);
    ChatScreens::install(nullptr);
}

TEST_F(OnMapButtonsTest, ADisabledButtonShowsNoPressAndPostsNoClick) {
    SoundButton button(nullptr, *window_);
    ui::UIEvent press(ui::UIEvent::kPress);
    // The press comes before the disabling, so that there is a press to forget. Without that the
    // button would look held down for as long as it is disabled.
    send(button, 0, press);
    button.setDisabled(true);
    EXPECT_FALSE(button.isPressed()) << "disabling forgets the press";
    ui::UIEvent again(ui::UIEvent::kPress);
    // Calls the handler directly, as with onClick below, to show that the handlers refuse by
    // themselves and do not rely on events being filtered out first.
    button.onPress(again);
    EXPECT_FALSE(button.isPressed());
    ui::UIEvent tap(ui::UIEvent::kClick);
    button.onClick(tap);
    EXPECT_FALSE(hasClick(tap, button));
    EXPECT_EQ(buttonName(button.currentImage()), "mb_sound_on.png");
}

// Hiding a pressed button must not cut it off from the release, or it would come back still
// pressed. It notes the pending press, lets one release through its filter, and from then on
// ignores events as a hidden button should. filterEvent returns true for an event it ignores.
TEST_F(OnMapButtonsTest, AButtonHiddenUnderTheFingerStillTakesTheRelease) {
    SoundButton button(nullptr, *window_);
    ui::UIEvent press(ui::UIEvent::kPress);
    send(button, 0, press);
    button.setHidden(true);
    EXPECT_TRUE(button.pressedWhileHidden());
    ui::UIEvent release(ui::UIEvent::kRelease);
    EXPECT_FALSE(button.filterEvent(release)) << "the pending release still reaches it";
    button.onRelease(release);
    EXPECT_FALSE(button.isPressed());
    EXPECT_TRUE(button.filterEvent(release)) << "after the release a hidden button ignores events";
    // Showing again forgets a press too.
    button.setHidden(false);
    ui::UIEvent secondPress(ui::UIEvent::kPress);
    send(button, 0, secondPress);
    // Hidden and shown again with no release in between: the press made before is dropped at this
    // point, as no release can be counted on.
    button.setHidden(true);
    button.setHidden(false);
    EXPECT_FALSE(button.isPressed());
}

TEST_F(OnMapButtonsTest, TheTableHidesAStateTheUserSwitchedOff) {
    SoundButton button(nullptr, *window_);
    // The table has one entry per state of the button: 0 while the sound is on, 1 while it is
    // muted. Muting moves the button to the entry that is switched off, and the next request to
    // show it fails.
    settings::Settings::instance().MapButtonOpt_Sound.setAt(0, true);
    settings::Settings::instance().MapButtonOpt_Sound.setAt(1, false);
    button.setHidden(false);
    EXPECT_FALSE(button.isHidden());
    services_.muted = true;
    button.setHidden(false);
    EXPECT_TRUE(button.isHidden()) << "the muted state is switched off";
}

// Eight frames share a second, so each lasts 125 ms, and the frame is the elapsed time times 8
// over 1000, rounded down, modulo 8. At 124 ms that is 0, at 125 it is 1, at 874 still 6, and at
// 1250 it is 10, which wraps to 2. The time counts from construction, with the clock at 5000.
TEST_F(OnMapButtonsTest, AnAnimationRunsOnceASecondFromConstruction) {
    services_.traffic = 4;
    JamsButton button(nullptr, *window_);
    ASSERT_EQ(img::kMbJamLoadA.named.frames, 8);
    struct Case {
        std::uint32_t after;
        std::int32_t frame;
    };
    const Case cases[] = {{0, 0}, {124, 0}, {125, 1}, {874, 6}, {875, 7}, {999, 7}, {1000, 0}, {1250, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        clock_.set(5000 + c.after);
        const ImageSpec frame = button.currentImage();
        ASSERT_EQ(frame.kind, 10);
        EXPECT_EQ(frame.animation.currentFrame, c.frame);
    }
    // Winds the clock back to the start and paints frame 0. 100 ms later the frame is the same and
    // nothing needs drawing; 130 ms later it is frame 1, which calls for a repaint.
    clock_.set(5000);
    painted(button);
    clock_.set(5100);
    EXPECT_FALSE(button.changed()) << "the same frame";
    clock_.set(5130);
    EXPECT_TRUE(button.changed()) << "the next frame repaints";
}

// A stretch must lie above 0 and at most at 1; anything else turns into 1. At 0.5 a picture 40
// wide gets a slot of 80 when centred and of 60 when right-aligned. The centred button itself is
// 60 wide and as high as its picture, even though setSize asked for 1 by 1.
TEST_F(OnMapButtonsTest, TheStretchAndAlignmentPlaceThePictureInItsSlot) {
    SoundButton button(nullptr, *window_);
    const ui::Size natural = button.imageSize();
    for (float bad : {0.0f, -1.0f, 1.5f}) {
        button.setStretch(bad);
        EXPECT_EQ(button.stretch(), 1.0f) << bad;
    }
    button.setStretch(0.5f);
    EXPECT_EQ(button.stretch(), 0.5f);
    button.setAlignMode(StatusButton::kCentred);
    EXPECT_EQ(button.slotWidth(), natural.width * 2);
    button.setSize(ui::Size{1, 1});
    EXPECT_EQ(button.width(), natural.width + natural.width / 2);
    EXPECT_EQ(button.height(), natural.height);
    button.setAlignMode(StatusButton::kRight);
    EXPECT_EQ(button.slotWidth(), static_cast<std::int32_t>(natural.width * 1.5f));
    button.setStretch(1.0f);
    button.setSize(ui::Size{});
    button.setPosition(os::Point{0, 0});
    graphics::Painter page(graphics::Argb32, button.width(), button.height());
    page.fillRect({0, 0, page.width(), page.height()}, kButtonsBlank);
    graphics::PainterCanvas canvas(&page);
    button.paint(canvas);
    // The part of the button's width its picture does not need. Right-aligned, it must all lie on
    // the left, so the two pixel counts split the page at exactly this column.
    const std::int32_t free = button.width() - natural.width;
    ASSERT_GT(free, 0);
    EXPECT_EQ(pixelsOtherThan(page, {0, 0, free, page.height()}, kButtonsBlank), 0)
        << "right-aligned: the slot's left part stays empty";
    EXPECT_GT(pixelsOtherThan(page, {free, 0, page.width(), page.height()}, kButtonsBlank), 0);
}

TEST_F(OnMapButtonsTest, TheAutoPositionButtonReturnsTheMapToTheVehicle) {
    // The tap needs something to undo: browsing has to be on first, or the checks after it would
    // pass without the button doing anything.
    window_->enterBrowse();
    ASSERT_TRUE(window_->browsing());
    AutoPositionButton button(nullptr, *window_);
    button.onTap();
    EXPECT_FALSE(window_->browsing());
    EXPECT_TRUE(window_->cursorCard().hidden());
}

// A gauge whose value the test sets: a row of pieces or a single value.
class ButtonsGauge final : public GaugeButton {
public:
    ButtonsGauge() : GaugeButton(nullptr, img::kRouteGaugeBg, img::kRouteGaugeBg, 37, 24, 24) {}
    os::String titleText() const override { return os::String(u"ETA"); }
    void textLines(os::Vector<os::String>& values, os::Vector<os::String>& units) const override {
        GaugeButton::textLines(values, units);
        for (const char16_t* v : rowValues) values.pushBack(os::String(v));
        for (const char16_t* u : rowUnits) units.pushBack(os::String(u));
    }
    void valueTexts(os::String& value, os::String& unit) const override {
        value = os::String(single);
        unit = os::String(u"km");
    }
    std::vector<const char16_t*> rowValues;
    std::vector<const char16_t*> rowUnits;
    const char16_t* single = u"12";
};

TEST_F(OnMapButtonsTest, AGaugeRepaintsWhenItsTextsChange) {
    ButtonsGauge gauge;
    os::String values;
    os::String units;
    gauge.shownTexts(values, units);
    EXPECT_EQ(toUtf8(values), "12") << "without pieces, the single value";
    EXPECT_EQ(toUtf8(units), "km");
    gauge.setPosition(os::Point{0, 0});
    EXPECT_EQ(painted(gauge), "route_gauge_bg.png");
    EXPECT_EQ(toUtf8(gauge.drawnValues()), "12");
    gauge.single = u"13";
    EXPECT_TRUE(gauge.changed());
    // The pieces take the place of the single value as soon as there are any. They are joined with
    // nothing between them, so "1" and "05" give "105" and the units "hmin"; these strings serve
    // to spot a change, not to be read.
    gauge.rowValues = {u"1", u"05"};
    gauge.rowUnits = {u"h", u"min"};
    gauge.shownTexts(values, units);
    EXPECT_EQ(toUtf8(values), "105") << "the pieces joined without separators";
    EXPECT_EQ(toUtf8(units), "hmin");
    painted(gauge);
    EXPECT_FALSE(gauge.changed());
    EXPECT_TRUE(gauge.droppable());

    // The gauge keeps the size of its frame picture and ignores the 50 extra pixels. With
    // kFillWidth the width follows the request and the height still does not.
    const ui::Size frame = gauge.size();
    gauge.setSize(ui::Size{frame.width + 50, frame.height + 50});
    EXPECT_EQ(gauge.size(), frame) << "the frame's size unless the cell hands a side over";
    gauge.setFlags(ui::Widget::kFillWidth);
    gauge.setSize(ui::Size{frame.width + 50, frame.height + 50});
    EXPECT_EQ(gauge.size(), (ui::Size{frame.width + 50, frame.height}));
}

// --- Framed buttons -----------------------------------------------------------------------------

TEST_F(OnMapButtonsTest, TheZoomButtonsActOnThePressAndEachRepeat) {
    render::MapViewport& view = window_->view();
    ZoomInButton zoomIn(nullptr, view);
    ZoomOutButton zoomOut(nullptr, view);
    ASSERT_TRUE(view.canZoomIn());
    ui::UIEvent press(ui::UIEvent::kPress);
    send(zoomIn, 0, press);
    EXPECT_TRUE(hasClick(press, zoomIn)) << "the press zooms, before the finger is lifted";
    ui::UIEvent repeat(ui::UIEvent::kHold);
    send(zoomIn, 0, repeat);
    EXPECT_TRUE(hasClick(repeat, zoomIn)) << "each repeat zooms again";
    ui::UIEvent release(ui::UIEvent::kRelease);
    send(zoomIn, 0, release);
    ui::UIEvent tap(ui::UIEvent::kClick);
    send(zoomIn, 0, tap);
    EXPECT_TRUE(tap.commands.isEmpty()) << "lifting the finger does not zoom again";
    EXPECT_TRUE(tap.handled);
    EXPECT_FALSE(zoomIn.isPressed());
    EXPECT_EQ(painted(zoomIn), "mb_zoom_in.png");

    // Level 0 is as near as the map goes. The button asks the view when it paints, so the disabled
    // picture appears without anyone telling it, and it stays even with a finger on the button.
    view.level = 0;
    ASSERT_FALSE(view.canZoomIn());
    EXPECT_EQ(painted(zoomIn), "mb_zoom_in_d.png");
    ui::UIEvent blocked(ui::UIEvent::kPress);
    send(zoomIn, 0, blocked);
    EXPECT_FALSE(hasClick(blocked, zoomIn)) << "no zoom beyond the first level";
    EXPECT_EQ(buttonName(zoomIn.currentImage()), "mb_zoom_in_d.png");

    // The far end of the scale, where the zoom-out button must refuse in the same way.
    view.level = render::MapViewport::maxScaleLevel();
    ASSERT_FALSE(view.canZoomOut());
    EXPECT_EQ(painted(zoomOut), "mb_zoom_out_d.png");
    ui::UIEvent last(ui::UIEvent::kPress);
    send(zoomOut, 0, last);
    EXPECT_FALSE(hasClick(last, zoomOut));
}

TEST_F(OnMapButtonsTest, TheSwitchShowsTheModeATapSwitchesTo) {
    render::MapViewport& view = window_->view();
    Switch3DButton button(nullptr, *window_, view);
    view.level = 3;
    ASSERT_TRUE(view.canRaiseTilt() || view.canLowerTilt());
    // The test does not fix the tilt the view starts with, so the expected picture is worked out
    // from it. The two checks with a tilt set by hand further down pin each picture.
    EXPECT_EQ(painted(button), view.tilt() != view.topDownTilt() ? "mb_2d.png" : "mb_3d.png");
    const std::int32_t mode = settings::Settings::instance().MapView.get();
    button.onTap();
    EXPECT_NE(settings::Settings::instance().MapView.get(), mode) << "the tap switches the view";
    view.tiltInUse = view.topDownTilt() - 30;
    EXPECT_EQ(painted(button), "mb_2d.png") << "tilted, it offers 2D";
    view.tiltInUse = view.topDownTilt();
    EXPECT_EQ(painted(button), "mb_3d.png") << "from above, it offers 3D";
    // At this level the view can be tilted neither way. The switch then shows its disabled
    // picture, pressed or not, and a tap must leave the MapView setting as it was.
    view.level = render::MapViewport::maxScaleLevel();
    ASSERT_FALSE(view.canRaiseTilt() || view.canLowerTilt());
    EXPECT_EQ(painted(button), "mb_3d_d.png");
    EXPECT_EQ(buttonName(button.pressedImage()), "mb_3d_d.png");
    const std::int32_t before = settings::Settings::instance().MapView.get();
    button.onTap();
    EXPECT_EQ(settings::Settings::instance().MapView.get(), before) << "no tilt change where none is allowed";
}

TEST_F(OnMapButtonsTest, TheEventsButtonOffersTheVoteWhileTheCardShowsAnObject) {
    EventsButton button(nullptr);
    EXPECT_EQ(painted(button), "mb_event.png");
    button.setCardObject(true);
    EXPECT_TRUE(button.changed());
    EXPECT_EQ(painted(button), "mb_event_info.png");
    EXPECT_EQ(buttonName(button.pressedImage()), "mb_event_info_p.png");
}

TEST_F(OnMapButtonsTest, TheMenuButtonCarriesItsCaptionAndCommand) {
    MenuButton button(nullptr);
    EXPECT_EQ(button.cursorCommand(), MenuButton::kCommand);
    EXPECT_EQ(toUtf8(button.caption()), "Menu");
    painted(button);
    EXPECT_EQ(toUtf8(button.drawnCaption()), "Menu");
}

// The button holds two pictures and captions and picks a pair by its state byte. It starts with
// the one for saving a waypoint; a state byte of 0 switches it to the one for removing it, and the
// change is noticed before the next paint.
TEST_F(OnMapButtonsTest, TheContextButtonsCentreTheirIconAndCaption) {
    const MapControlSlot& slot = mapControlSlot(MapControlKind::kWaypointButton);
    ToggleContextButton waypoint(nullptr, img::kCmCreateWp, {slot.captions[0], nullptr}, img::kCmDeleteWp,
                                 {slot.captions[1], nullptr}, slot.cursorCommand);
    EXPECT_EQ(waypoint.cursorCommand(), 20);
    waypoint.setSize(ui::Size{300, 60});
    graphics::Painter page(graphics::Argb32, 300, 60);
    graphics::PainterCanvas canvas(&page);
    waypoint.paint(canvas);
    EXPECT_EQ(toUtf8(waypoint.drawnCaption()), "Save WP");
    EXPECT_EQ(buttonName(waypoint.drawnIcon()), "cm_create_wp.png");
    const ui::Rect icon = waypoint.drawnIconRect();
    const ui::Rect caption = waypoint.drawnCaptionRect();
    // The free space left of the icon should equal the space right of the caption, within two
    // pixels for rounding. If the two together took 100 of the 300 pixels, both gaps would be
    // about 100.
    EXPECT_NEAR(icon.x0, 300 - caption.x1, 2) << "a short caption is centred together with its icon";
    EXPECT_GT(icon.x0, 20);
    waypoint.setStateByte(0);
    EXPECT_TRUE(waypoint.changed());
    waypoint.paint(canvas);
    EXPECT_EQ(toUtf8(waypoint.drawnCaption()), "Remove WP");
    EXPECT_EQ(buttonName(waypoint.drawnIcon()), "cm_delete_wp.png");
    EXPECT_FALSE(waypoint.changed());
    // Too narrow for its caption: it starts at the inner left edge.
    waypoint.setSize(ui::Size{40, 60});
    waypoint.paint(canvas);
    const ui::Rect narrow = waypoint.drawnIconRect();
    EXPECT_LT(narrow.x0, 20);
    EXPECT_GE(narrow.x0, 0);
}

TEST_F(OnMapButtonsTest, ExternalTogglesTakeNoTouchAndDrawNothing) {
    // Must come before the buttons are created, since the create functions choose between the
    // ordinary and the external form when they are called.
    ExternalControls::setEnabled(true);
    std::unique_ptr<FramedButton> buttons[] = {
        createSwitch3DButton(nullptr, *window_, window_->view()),
        createZoomInButton(nullptr, window_->view()),
        createZoomOutButton(nullptr, window_->view()),
        createEventsButton(nullptr),
    };
    for (const auto& button : buttons) {
        ASSERT_NE(dynamic_cast<ExternalControl*>(button.get()), nullptr);
        ui::UIEvent press(ui::UIEvent::kPress);
        // A press that is filtered out goes on to whatever lies below, which leaves the touch to
        // the external control.
        EXPECT_TRUE(button->filterEvent(press));
        graphics::Painter page(graphics::Argb32, 100, 100);
        page.fillRect({0, 0, page.width(), page.height()}, kButtonsBlank);
        graphics::PainterCanvas canvas(&page);
        button->paint(canvas);
        EXPECT_EQ(pixelsOtherThan(page, {0, 0, 100, 100}, kButtonsBlank), 0);
    }
    ExternalControls::setEnabled(false);
    // With the switch off the same function gives the ordinary button again. The temporary owner
    // lives to the end of this statement, so the cast looks at a living object.
    EXPECT_EQ(dynamic_cast<ExternalControl*>(createZoomInButton(nullptr, window_->view()).get()), nullptr);
}

// --- The route background and the factory -------------------------------------------------------

TEST_F(OnMapButtonsTest, TheRouteBackgroundStaysHiddenWhileTheRouteButtonIsOff) {
    RouteBackground background(nullptr);
    background.setHidden(false);
    EXPECT_FALSE(background.isHidden());
    settings::Settings::instance().MapButtonOpt_Route.set(false);
    background.setHidden(false);
    EXPECT_TRUE(background.isHidden());
}

TEST_F(OnMapButtonsTest, TheFactoryMakesTheControlsOfItsSlotsOnly) {
    MapControlFactory::install(&OnMapControlFactory::instance());
    MapControlsLayer layer(nullptr, *window_, window_->view(), window_->renderContext());
    using K = MapControlKind;
    struct Case {
        K kind;
        bool made;
    };
    // A kind the factory does not make still has a widget in the layer, a StatusButtonPlaceholder.
    // The loop therefore checks for a control of some sort first and then for its class;
    // kFirstWarning is the row that expects the placeholder.
    const Case cases[] = {
        {K::kSound, true},
        {K::kJams, true},
        {K::kSatellites, true},
        {K::kAutoPosition, true},
        {K::kZoomIn, true},
        {K::kZoomOut, true},
        {K::kSwitch3D, true},
        {K::kCompass, true},
        {K::kManeuverGauge, true},
        {K::kBattery, true},
        {K::kChat, true},
        {K::kUpdate, true},
        {K::kEvents, true},
        {K::kFriends, true},
        {K::kCloud, true},
        {K::kWeather, true},
        {K::kClock, true},
        {K::kNews, true},
        {K::kBottomInfoBar, true},
        {K::kSpeedGauge, true},
        {K::kScaleGauge, true},
        {K::kLanesGauge, true},
        {K::kRotateStrip, true},
        {K::kMenuButton, true},
        {K::kCursorButton, true},
        {K::kWaypointButton, true},
        {K::kRouteBackground, true},
        {K::kStatusBalloon, true},
        {K::kTopInfoBar, true},
        {K::kTimeToDestination, true},
        {K::kDistanceToDestination, true},
        {K::kArrivalTime, true},
        {K::kFirstWarning, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ui::Widget* control = layer.control(c.kind);
        ASSERT_NE(control, nullptr);
        const bool real = dynamic_cast<StatusButtonPlaceholder*>(control) == nullptr;
        EXPECT_EQ(real, c.made);
    }
    EXPECT_NE(dynamic_cast<SatellitesButton*>(layer.control(K::kSatellites)), nullptr);
    EXPECT_NE(dynamic_cast<ToggleContextButton*>(layer.control(K::kWaypointButton)), nullptr);
    EXPECT_NE(dynamic_cast<ManeuverGauge*>(layer.control(K::kManeuverGauge)), nullptr);
    EXPECT_NE(dynamic_cast<BottomInfoBar*>(layer.control(K::kBottomInfoBar)), nullptr);
    EXPECT_NE(dynamic_cast<TopInfoBar*>(layer.control(K::kTopInfoBar)), nullptr);
    EXPECT_NE(dynamic_cast<ScaleGauge*>(layer.control(K::kScaleGauge)), nullptr);
    EXPECT_NE(dynamic_cast<SpeedGauge*>(layer.control(K::kSpeedGauge)), nullptr);
    EXPECT_NE(dynamic_cast<StatusProgressGauge*>(layer.control(K::kStatusBalloon)), nullptr);
    EXPECT_NE(dynamic_cast<RotateControl*>(layer.control(K::kRotateStrip)), nullptr);
    EXPECT_NE(dynamic_cast<LanesGauge*>(layer.control(K::kLanesGauge)), nullptr);
    // The three route gauges share one class and differ by their key. Checking the key catches a
    // factory that makes a gauge of the right class for the wrong slot.
    for (K kind : {K::kTimeToDestination, K::kDistanceToDestination, K::kArrivalTime}) {
        auto* gauge = dynamic_cast<RouteGauge*>(layer.control(kind));
        ASSERT_NE(gauge, nullptr);
        EXPECT_TRUE(gauge->key().equals(os::String(RouteGauge::defaultKey(kind))));
    }
    EXPECT_EQ(layer.controlFace(K::kCursorButton)->cursorCommand(), 14);
    // Nothing is checked after this call. It is here to have the layer pass a state on to the real
    // waypoint button.
    layer.setWaypointState(0);
    MapControlFactory::install(nullptr);
}

}  // namespace
}  // namespace screens

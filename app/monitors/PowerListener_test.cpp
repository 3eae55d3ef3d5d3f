/*
 * Calls the three entries of a PowerListener by hand and checks what it asks of its host, written
 * as one list of text lines so that order counts as well as content. The fixture renews the
 * settings object before and after each test, because onResume reads the process-wide instance.
 * Whether a sleep held the GPS is checked through the listener's own flag.
 */
#include "app/monitors/PowerListener.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/TempDeviceRoot.h"
#include "settings/Settings.h"

namespace app {
namespace {

using PowerLog = std::vector<std::string>;

class RecordingPowerHost final : public PowerListener::Host {
public:
    bool gpsOn = false;
    PowerLog log;

    bool isGpsOn() override { return gpsOn; }
    void postMessage(std::int32_t id, std::intptr_t parameter) override {
        log.push_back("post " + std::to_string(id) + " " + std::to_string(parameter));
    }
    void keepBacklightOn(bool on) override { log.push_back(on ? "backlight on" : "backlight off"); }
};

// Each test reads the program's settings afresh, on no store, and leaves a
// fresh object behind.
class PowerListenerTest : public ::testing::Test {
protected:
    void SetUp() override { freshPowerSettings(); }
    void TearDown() override { freshPowerSettings(); }
    // The new settings object is made last, once the registry is open again, so that it starts
    // from defaults and not from values set by an earlier test.
    static void freshPowerSettings() {
        settings::Settings::destroyInstance();
        os::SettingsRegistry::instance().close();
        os::SettingsRegistry::instance().open(os::Path(), 0);
        settings::Settings::instance();
    }

    os::testing::TempDeviceRoot root_;
    RecordingPowerHost host_;
    PowerListener listener_{host_};
};

TEST_F(PowerListenerTest, SleepHoldsTheGpsOnlyWhenAskedAndOnAndAlwaysLetsTheBacklightGo) {
    struct Case {
        const char* what;
        bool holdGps;
        bool gpsOn;
        PowerLog log;
        bool held;
    } const cases[] = {
        {"asked and on", true, true, {"post 36 0", "backlight off"}, true},
        {"asked, GPS off", true, false, {"backlight off"}, false},
        {"not asked, GPS on", false, true, {"backlight off"}, false},
        {"neither", false, false, {"backlight off"}, false},
    };
    for (const Case& c : cases) {
        // A fresh listener for each row: a sleep sets gpsHeld and nothing in the listener clears
        // it, so the first row's true would show in the rest.
        RecordingPowerHost host;
        host.gpsOn = c.gpsOn;
        PowerListener listener(host);
        EXPECT_FALSE(listener.holdGps());
        EXPECT_FALSE(listener.gpsHeld());
        listener.setHoldGps(c.holdGps);
        listener.onSuspend();
        EXPECT_EQ(host.log, c.log) << c.what;
        EXPECT_EQ(listener.gpsHeld(), c.held) << c.what;
        EXPECT_EQ(listener.holdGps(), c.holdGps) << c.what << ": the sleep does not clear the request";
    }
}

TEST_F(PowerListenerTest, WakingKeepsTheBacklightAsTheSettingSays) {
    settings::Settings& s = settings::Settings::instance();
    EXPECT_TRUE(s.KeepBackLightOn.get()) << "on by default";
    // onResume reads the setting at each call, so a change made between two wakings shows at the
    // next one.
    listener_.onResume();
    s.KeepBackLightOn.set(false);
    listener_.onResume();
    s.KeepBackLightOn.set(true);
    listener_.onResume();
    EXPECT_EQ(host_.log, (PowerLog{"backlight on", "backlight off", "backlight on"}));
}

TEST_F(PowerListenerTest, PowerOffPostsTheProgramsEndAndTouchesNothingElse) {
    // These are the conditions under which a sleep holds the GPS, so the false below shows that
    // powering off does not.
    host_.gpsOn = true;
    listener_.setHoldGps(true);
    listener_.onPowerOff();
    EXPECT_EQ(host_.log, (PowerLog{"post 67 0"}));
    EXPECT_FALSE(listener_.gpsHeld());

    // A whole night: the hold is kept after waking, as the application
    // learns from it that the GPS was held.
    listener_.onSuspend();
    listener_.onResume();
    EXPECT_TRUE(listener_.gpsHeld());
    // The log still starts with the power-off line, since nothing cleared it.
    EXPECT_EQ(host_.log, (PowerLog{"post 67 0", "post 36 0", "backlight off", "backlight on"}));
}

}  // namespace
}  // namespace app

// The GPS settings page's services in the program: the navigator's own
// controller, its real hub and the serial receivers' radio.
#include "program/glue/GpsSettingsWiring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "gps/controller/GpsController.h"
#include "gps/serial/ComGpsSource.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"
#include "program/glue/GpsWiring.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/root/Subsystems.h"
#include "settings/Settings.h"

namespace program {
namespace {

settings::Settings& options() { return settings::Settings::instance(); }

// A source of the given kind; a serial one reports the radio as told.
class PlainSource : public gps::FixSource {
public:
    explicit PlainSource(std::int32_t kind) : kind_(kind) {}
    os::String name() const override { return gps::sourceKindName(kind_); }

private:
    std::int32_t kind_;
};

class RadioSource final : public gps::SerialPositionSource {
public:
    explicit RadioSource(bool on) : on_(on) {}
    os::String name() const override { return gps::sourceKindName(gps::kSourceComPorts); }
    bool isBluetoothOn() override { return on_; }

private:
    bool on_;
};

template <typename Source, typename Argument>
class OneSourceProvider final : public gps::GpsSourceProvider {
public:
    explicit OneSourceProvider(Argument argument) : argument_(argument) {}
    gps::FixSource* createSource() override { return new Source(argument_); }

private:
    Argument argument_;
};

class GpsSettingsWiringTest : public ::testing::Test {
protected:
    GpsSettingsWiringTest() {
        app::testing::freshSettings();
        if (const char* old = std::getenv("ORVALIS_GPS")) oldRequest_ = old;
        unsetenv("ORVALIS_GPS");
    }
    ~GpsSettingsWiringTest() override {
        if (!oldRequest_.empty()) setenv("ORVALIS_GPS", oldRequest_.c_str(), 1);
        app::testing::dropSettings();
    }

    std::string oldRequest_;
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator{subsystems};
};

TEST_F(GpsSettingsWiringTest, ThePageSeesTheControllersHubAndSwitch) {
    gps::GpsController* controller = programGpsController(navigator);
    ASSERT_NE(controller, nullptr);
    gps::GpsSourceHub* hub = controller->hub().hub();
    ASSERT_NE(hub, nullptr);
    navigator.registerGpsSourceFactories();
    subsystems.run(Step::ConnectGps);
    ControllerGpsSettings services(*controller, *hub, navigator);
    EXPECT_EQ(&services.sourceHub(), hub);

    // The demo track chosen and the GPS on: connected, so on.
    options().GpsSource.set(static_cast<std::uint32_t>(gps::kSourceDemoTrack));
    options().ScanCOMPorts.set(true);
    subsystems.run(Step::SwitchGps);
    ASSERT_TRUE(hub->isConnected());
    EXPECT_TRUE(services.isGpsOn());
    // "On" is the connection, not the switch's setting.
    hub->disconnect();
    EXPECT_TRUE(options().ScanCOMPorts.get());
    EXPECT_FALSE(services.isGpsOn());

    // The switch is the controller's: it flips the setting the controller
    // follows, each time.
    services.toggleGps();
    EXPECT_FALSE(options().ScanCOMPorts.get());
    services.toggleGps();
    EXPECT_TRUE(options().ScanCOMPorts.get());

    // The program's serial source has no radio to switch on.
    EXPECT_FALSE(services.isBluetoothOn());
    subsystems.run(Step::DisconnectGps);
}

// The radio is the serial receivers' source's answer, wherever the hub lists
// it; without one it is off.
TEST_F(GpsSettingsWiringTest, TheRadioIsTheSerialSourcesAnswer) {
    gps::GpsController* controller = programGpsController(navigator);
    ASSERT_NE(controller, nullptr);
    const struct {
        const char* name;
        bool serial;
        bool radio;
    } cases[] = {{"no serial source", false, false}, {"radio off", true, false}, {"radio on", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gps::GpsSourceHub hub(navigator);
        hub.addProvider(new OneSourceProvider<PlainSource, std::int32_t>(gps::kSourceGpsApi));
        hub.addProvider(new OneSourceProvider<PlainSource, std::int32_t>(gps::kSourceDemoTrack));
        if (c.serial) hub.addProvider(new OneSourceProvider<RadioSource, bool>(c.radio));
        ControllerGpsSettings services(*controller, hub, navigator);
        EXPECT_EQ(services.isBluetoothOn(), c.radio);
    }
}

}  // namespace
}  // namespace program

// A receiver on a serial device reaches the program: with the start-up's
// seams installed, a port is enabled by default exactly when its device is
// present, and ORVALIS_GPS naming a device (here a pseudo-terminal that a
// thread feeds with the drive simulator's NMEA) connects the COM port source
// to it, whose fixes reach the fix dispatcher.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/fixdispatch/FixDispatcher.h"
#include "app/modules/ComPorts.h"
#include "app/modules/GpsReceiverSettings.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/testing/PlatformScopedEnv.h"
#include "base/text/Encoding.h"
#include "gps/controller/GpsController.h"
#include "gps/serial/ReceiverLoop.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"
#include "gps/testing/PtyReceiver.h"
#include "gps/testing/TrajectorySimulator.h"
#include "program/glue/GpsWiring.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSeams.h"
#include "program/root/ProgramSubsystems.h"
#include "program/root/Subsystems.h"
#include "settings/Settings.h"

namespace program {
namespace {

settings::Settings& options() { return settings::Settings::instance(); }

class ProgramGpsDevice : public ::testing::Test {
protected:
    ProgramGpsDevice() {
        app::testing::freshSettings();
        // The receiver loop's pauses, short: the pty answers at once.
        gps::serialPauses().afterLoss = 10;
        gps::serialPauses().beforeAttempt = 10;
        gps::serialPauses().betweenRounds = 10;
    }
    ~ProgramGpsDevice() override {
        gps::serialPauses() = gps::SerialPauses();
        app::testing::dropSettings();
    }

    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator{subsystems};
};

TEST_F(ProgramGpsDevice, ANamedDeviceDeliversFixesToTheDispatcher) {
    gps::testing::Pty receiver;
    ASSERT_FALSE(receiver.name.empty());
    os::testing::ScopedEnv request("ORVALIS_GPS", receiver.name.c_str());
    os::testing::ScopedEnv ports("ORVALIS_COM_PORTS", receiver.name.c_str());

    // The start-up's first step: a port is enabled by default exactly when
    // its device is present.  (A port's first read is remembered, so none
    // is read before.)
    installProgramSeams();
    app::GpsReceiverSettings receiverSettings;
    EXPECT_TRUE(receiverSettings.isComPortEnabled(1));
    EXPECT_FALSE(receiverSettings.isComPortEnabled(2));

    const std::vector<gps::testing::DriveSample> drive = gps::testing::simulateDrive({.seconds = 20});
    std::vector<std::string> epochs;
    for (const gps::testing::DriveSample& sample : drive) epochs.push_back(gps::testing::nmeaEpoch(sample));
    gps::testing::PtyReplayer feeder(receiver.master, epochs);

    gps::GpsController* controller = programGpsController(navigator);
    ASSERT_NE(controller, nullptr);
    gps::GpsSourceHub* hub = controller->hub().hub();
    ASSERT_NE(hub, nullptr);
    navigator.registerGpsSourceFactories();
    subsystems.run(Step::ConnectGps);
    EXPECT_EQ(options().GpsSource.get(), static_cast<std::uint32_t>(gps::kSourceComPorts));
    subsystems.run(Step::SwitchGps);
    ASSERT_TRUE(hub->isConnected());
    ASSERT_NE(hub->defaultSource(), nullptr);
    EXPECT_EQ(os::toUtf8String(hub->defaultSource()->name()), "COM ports");

    // The application thread's deliveries, until a fix of the drive has
    // reached the dispatcher; a minute without one is a hung test.
    const auto onTheDrive = [&](const app::GpsFix& fix) {
        if ((fix.flags & app::GpsFix::FIX_POSITION) == 0) return false;
        for (const gps::testing::DriveSample& sample : drive)
            if (std::fabs(fix.latitude - sample.latitude) < 1e-4 &&
                std::fabs(fix.longitude - sample.longitude) < 1e-4)
                return true;
        return false;
    };
    bool delivered = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!delivered && std::chrono::steady_clock::now() < limit) {
        hub->deliver();
        delivered = onTheDrive(navigator.fixDispatcher()->currentFix(app::FixDispatcher::kCompleteStream));
        if (!delivered) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(delivered) << "no fix of the drive reached the dispatcher";

    subsystems.run(Step::DisconnectGps);
    EXPECT_FALSE(hub->isConnected());
}

}  // namespace
}  // namespace program

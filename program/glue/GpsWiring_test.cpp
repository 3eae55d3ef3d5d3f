/*
 * Checks how the environment value is read and applied, then takes a navigator with the program's
 * own subsystems through the connect, switch and disconnect steps. No receiver is needed: the demo
 * track serves as the source, and fixes are put into the hub or the position store by hand.
 * Settings and environment variables are shared by the whole process, so the fixtures renew the
 * settings and the tests scope the variables they touch.
 */
#include "program/glue/GpsWiring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/fixdispatch/FixDispatcher.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/testing/PlatformScopedEnv.h"
#include "base/testing/TempFolder.h"
#include "base/text/Encoding.h"
#include "gps/controller/GpsController.h"
#include "gps/pipeline/LastPositionStore.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/root/Subsystems.h"
#include "program/testing/ServicesAccess.h"
#include "settings/Settings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace program {
namespace {

settings::Settings& options() { return settings::Settings::instance(); }

// An unset variable reads as empty, so the two cannot be told apart here.
std::string envOf(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

TEST(GpsRequest, TheEnvironmentValueNamesGpsdADeviceOrALog) {
    os::testing::TempFolder folder{"gps-request"};
    const std::string log = (std::filesystem::path(folder.path()) / "drive.nmea").string();
    // The file has to exist, because parseGpsRequest asks the file system for its type. Its
    // content is not looked at.
    std::ofstream(log) << "$GPRMC\r\n";
    using K = GpsRequest::Kind;
    // "/dev/ttyUSB0" passes by its prefix and needs no such device on the machine. "gpsdx" shows
    // that the name must stand alone or be followed by a colon.
    const struct {
        const char* text;
        K kind;
        std::string value;
    } cases[] = {
        {nullptr, K::None, ""},
        {"", K::None, ""},
        {"gpsd", K::Gpsd, ""},
        {"gpsd:127.0.0.1:2948", K::Gpsd, "127.0.0.1:2948"},
        {"/dev/ttyUSB0", K::Device, "/dev/ttyUSB0"},
        {"/dev/null", K::Device, "/dev/null"},
        {log.c_str(), K::LogFile, log},
        {"no-such-thing.nmea", K::Unknown, "no-such-thing.nmea"},
        {"gpsdx", K::Unknown, "gpsdx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        const GpsRequest request = parseGpsRequest(c.text);
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.value, c.value);
    }
}

// A derived fixture's members are built after this constructor and destroyed before this
// destructor, so a navigator among them has the settings for its whole life.
class GpsWiringTest : public ::testing::Test {
protected:
    GpsWiringTest() { app::testing::freshSettings(); }
    ~GpsWiringTest() override { app::testing::dropSettings(); }
};

TEST_F(GpsWiringTest, ADeviceBecomesCom1AndTheOnlyPortAndGpsdTheSystemsGps) {
    // applyGpsRequest writes these variables with setenv, which would otherwise last beyond this
    // test.
    os::testing::ScopedEnv ports("ORVALIS_COM_PORTS", nullptr);
    os::testing::ScopedEnv daemon("ORVALIS_GPSD", nullptr);
    // Off at first, so that finding it on below shows the request itself switched the GPS on.
    options().ScanCOMPorts.set(false);
    ASSERT_TRUE(applyGpsRequest(parseGpsRequest("/dev/ttyUSB0")));
    EXPECT_EQ(envOf("ORVALIS_COM_PORTS"), "/dev/ttyUSB0");
    EXPECT_EQ(options().GpsSource.get(), static_cast<std::uint32_t>(gps::kSourceComPorts));
    EXPECT_TRUE(options().ScanCOMPorts.get());
    for (std::uint32_t port = 0; port < 20; ++port)
        EXPECT_EQ(options().Enable_COM.getAt(port, true), port == 1) << port;

    ASSERT_TRUE(applyGpsRequest(parseGpsRequest("gpsd:localhost:3000")));
    EXPECT_EQ(envOf("ORVALIS_GPSD"), "localhost:3000");
    EXPECT_EQ(options().GpsSource.get(), static_cast<std::uint32_t>(gps::kSourceGpsApi));

    // Plain "gpsd" keeps whatever address the environment gives.
    setenv("ORVALIS_GPSD", "elsewhere:1", 1);
    ASSERT_TRUE(applyGpsRequest(parseGpsRequest("gpsd")));
    EXPECT_EQ(envOf("ORVALIS_GPSD"), "elsewhere:1");

    // What the program cannot use leaves the settings as they are.
    options().GpsSource.set(3);
    // GpsSource was set to 3 by hand just before, so a 3 afterwards shows that the refused request
    // did not write it.
    EXPECT_FALSE(applyGpsRequest(parseGpsRequest("no-such-thing.nmea")));
    EXPECT_EQ(options().GpsSource.get(), 3u);
}

// The navigator of the program: its controller is the GPS subsystem's, the
// start-up's steps give its hub the sources in order and connect the fix
// dispatcher to it, and a fix a source reports reaches the dispatcher.
class GpsWiringNavigatorTest : public GpsWiringTest {
protected:
    // The order matters: the display takes the window, the platform the display, and the navigator
    // the subsystems. Members are destroyed in reverse, so the navigator goes before the
    // subsystems it refers to.
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator{subsystems};
};

TEST_F(GpsWiringNavigatorTest, TheStartUpStepsWireTheHubToTheDispatcher) {
    // Keeps a value from the tester's own environment from being applied in the connect step.
    os::testing::ScopedEnv request("ORVALIS_GPS", nullptr);
    gps::GpsController* controller = programGpsController(navigator);
    ASSERT_NE(controller, nullptr);
    gps::GpsSourceHub* hub = controller->hub().hub();
    ASSERT_NE(hub, nullptr);

    // The hub was created with the system's GPS service alone. The serial ports and the demo track
    // come from these factories, registered before the connect step.
    navigator.registerGpsSourceFactories();
    subsystems.run(Step::ConnectGps);
    gps::FixSource* sources[10];
    // Goes in as the room in the array and comes back as the number of sources, so it is set to 10
    // again before the second listing.
    std::uint32_t count = 10;
    hub->listSources(sources, count);
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) names.push_back(os::toUtf8String(sources[i]->name()));
    EXPECT_EQ(names, (std::vector<std::string>{"Operating system (GPS API)", "COM ports", "Demo track"}));
    EXPECT_NE(hub->messageId(), 0) << "the controller attached the sources";

    // The demo track chosen and the GPS on: the start-up's switch connects it.
    options().GpsSource.set(static_cast<std::uint32_t>(gps::kSourceDemoTrack));
    options().ScanCOMPorts.set(true);
    subsystems.run(Step::SwitchGps);
    ASSERT_TRUE(hub->isConnected());
    ASSERT_NE(hub->defaultSource(), nullptr);
    EXPECT_EQ(os::toUtf8String(hub->defaultSource()->name()), "Demo track");

    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_POSITION;
    fix.longitude = 13.4f;
    fix.latitude = 52.5f;
    // Pushing and delivering are two steps, and the dispatcher is read after both. The fix can
    // reach it because the connect step joined it to this hub.
    hub->pushFix(hub->defaultSource(), fix, gps::kCompleteFix);
    hub->deliver();
    const app::GpsFix& seen = navigator.fixDispatcher()->currentFix(app::FixDispatcher::kCompleteStream);
    // Exact comparison of floats works here because the fix should arrive unchanged, holding the
    // same literals.
    EXPECT_EQ(seen.latitude, 52.5f);
    EXPECT_EQ(seen.longitude, 13.4f);

    // Command 21's request: the route demo source, the controller's own and
    // none of the hub's list, replaces the demo track; ending it brings the
    // track back.
    gps::FixSource* track = hub->defaultSource();
    // Answers 1 to a question that would need a display, and is removed right after the switch so
    // that it answers nothing later.
    ui::setUnseenQuestions([](const ui::UnseenQuestion&) -> std::int32_t { return 1; });
    // With this request the call starts the route demo, and switchOnOrHold below ends it, the
    // reverse of what the names suggest.
    controller->switchOffOrResume(gps::GpsController::GPS_REQ_ROUTE_DEMO);
    ui::setUnseenQuestions(nullptr);
    EXPECT_TRUE(controller->isRouteDemoActive());
    ASSERT_TRUE(hub->isConnected());
    EXPECT_NE(hub->defaultSource(), nullptr);
    EXPECT_NE(hub->defaultSource(), track);
    count = 10;
    hub->listSources(sources, count);
    for (std::uint32_t i = 0; i < count; ++i)
        EXPECT_NE(sources[i], hub->defaultSource()) << "not in the hub's list";
    controller->switchOnOrHold(gps::GpsController::GPS_REQ_ROUTE_DEMO);
    // Compares pointers: the very same source object must come back, not just one of the same
    // name.
    EXPECT_EQ(hub->defaultSource(), track);

    subsystems.run(Step::DisconnectGps);
    // The hub can still be asked after the disconnect step, since the controller that owns it
    // lives as long as the navigator.
    EXPECT_FALSE(hub->isConnected());
    EXPECT_EQ(hub->providerCount(), 0u) << "the sources were detached";
}

// The controller is built before the fix pipeline: the program hands it
// each part as it builds it, and a switch of the source resets what was
// handed; a part taken back is left alone.
TEST_F(GpsWiringNavigatorTest, ASwitchOfTheSourceResetsTheFixPipelineTheControllerWasHanded) {
    os::testing::ScopedEnv request("ORVALIS_GPS", nullptr);
    NavigatorServicesAccess::buildFixListeners(navigator);
    gps::LastPositionStore* store = navigator.positionStore();
    ASSERT_NE(store, nullptr);
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SIMULATED;
    fix.fixMode = app::GpsFix::kMode3D;
    fix.longitude = 13.4f;
    fix.latitude = 52.5f;
    // A store at (0, 0) counts as empty. The fix used here, 13.4 by 52.5, lies well away from that
    // point.
    const auto holdsPosition = [&] { return store->getPosition() != os::Point{0, 0}; };
    store->onFix(fix);
    // Without a position to lose, the check after the switch would pass even if nothing had been
    // reset.
    ASSERT_TRUE(holdsPosition());

    navigator.registerGpsSourceFactories();
    subsystems.run(Step::ConnectGps);
    options().GpsSource.set(static_cast<std::uint32_t>(gps::kSourceDemoTrack));
    options().ScanCOMPorts.set(true);
    subsystems.run(Step::SwitchGps);
    EXPECT_FALSE(holdsPosition()) << "the switch reset the store";

    // Fills the store again, so that the second switch would have something to clear.
    store->onFix(fix);
    // Announces that the store is about to go, upon which the controller's pointer to it is set to
    // null. The store itself still lives, so it can be read below.
    subsystems.releasing(ServiceId::LastPositionStore, navigator);
    subsystems.run(Step::SwitchGps);
    EXPECT_TRUE(holdsPosition()) << "taken back: the store is no longer the controller's to reset";
    subsystems.run(Step::DisconnectGps);
}

TEST_F(GpsWiringNavigatorTest, TheGpsRequestIsAppliedWhenTheGpsIsConnected) {
    os::testing::ScopedEnv request("ORVALIS_GPS", "gpsd:127.0.0.1:1");
    os::testing::ScopedEnv daemon("ORVALIS_GPSD", nullptr);
    navigator.registerGpsSourceFactories();
    subsystems.run(Step::ConnectGps);
    EXPECT_EQ(options().GpsSource.get(), static_cast<std::uint32_t>(gps::kSourceGpsApi));
    EXPECT_EQ(envOf("ORVALIS_GPSD"), "127.0.0.1:1");
    subsystems.run(Step::DisconnectGps);
}

}  // namespace
}  // namespace program

// The service connections as the program builds them for a navigator: the
// transport holder, the account session and the cloud synchronisation over
// the transport; the start-up's and the shut-down's steps that turn the
// synchronisation on and off; and the status the map screen reads of it.
// The services host is not reachable here (its name resolves to nothing),
// so the status ends at the connection's failure.
#include "program/glue/OnlineServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/testing/HostFakes.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "net/testing/FakeLookup.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "program/glue/NavigatorMapServices.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/ServicesAccess.h"
#include "screens/mapscreen/MapServices.h"
#include "services/account/SettingsAccountSession.h"
#include "services/cloud/CloudSync.h"
#include "services/transport/NetMessageTransport.h"
#include "settings/Settings.h"

namespace program {
namespace {

using Access = NavigatorServicesAccess;
using os::testing::toUtf8;

class OnlineServicesWiring : public ::testing::Test {
protected:
    OnlineServicesWiring() {
        settings::Settings::instance().CloudServiceEnabled.reset();
        navigator.emplace(subsystems);
        navigator->host().start();
    }
    ~OnlineServicesWiring() override {
        Access::cloudSync(*navigator).reset();
        Access::accountSession(*navigator).reset();
        navigator->destroyNetService();
        navigator.reset();
        settings::Settings::instance().CloudServiceEnabled.reset();
    }

    // Delivers the navigator's messages until the condition holds, within a
    // generous bound.
    bool pumpUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            app::testing::pumpAll(navigator->host().pump());
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::string mapText() { return toUtf8(NavigatorMapServices::instance().cloudStatusText()); }
    std::int32_t mapState() { return NavigatorMapServices::instance().cloudState(); }

    os::testing::TempDeviceRoot root;
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    // The services host's name answers nothing: no lookup leaves the test.
    net::testing::FakeLookup lookup;
    net::testing::ScopedResolver scoped{lookup};
    ProgramSubsystems subsystems;
    std::optional<Navigator> navigator;
};

TEST_F(OnlineServicesWiring, TheNavigatorGetsTheTransportTheSessionAndTheSyncOverIt) {
    EXPECT_EQ(subsystems.service(ServiceId::CloudSync, *navigator).object, nullptr)
        << "no synchronisation without the transport";
    EXPECT_EQ(currentCloudSync(), nullptr);
    EXPECT_EQ(mapState(), screens::MapServices::kCloudOff);
    EXPECT_EQ(mapText(), "");

    navigator->createNetService();
    auto* holder = dynamic_cast<NetServiceHolder*>(navigator->netMessageService());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(netServiceOf(*navigator), &holder->transport());
    EXPECT_FALSE(holder->transport().isRunning()) << "nothing connects before a client attaches";

    Access::accountSession(*navigator) = subsystems.service(ServiceId::AccountSession, *navigator);
    EXPECT_NE(dynamic_cast<services::SettingsAccountSession*>(navigator->accountSession()), nullptr);
    Access::cloudSync(*navigator) = subsystems.service(ServiceId::CloudSync, *navigator);
    auto* cloud = dynamic_cast<CloudSyncHolder*>(navigator->cloudSync());
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(currentCloudSync(), &cloud->sync());
    EXPECT_EQ(mapState(), screens::MapServices::kCloudOff);
    EXPECT_EQ(mapText(), "Turned off");
    EXPECT_FALSE(holder->transport().isRunning());
}

TEST_F(OnlineServicesWiring, TheStepsTurnTheSyncOnAndOffAndTheMapReadsItsStatus) {
    navigator->createNetService();
    services::NetMessageTransport& transport =
        dynamic_cast<NetServiceHolder*>(navigator->netMessageService())->transport();
    // No account session: the login the engine asks for is cancelled at
    // once instead of opening the login dialog.
    Access::cloudSync(*navigator) = subsystems.service(ServiceId::CloudSync, *navigator);
    services::CloudSync& sync = dynamic_cast<CloudSyncHolder*>(navigator->cloudSync())->sync();

    subsystems.run(Step::StartCloudSync);
    EXPECT_NE(mapState(), screens::MapServices::kCloudOff);
    EXPECT_TRUE(pumpUntil([&] { return transport.isRunning(); }))
        << "the attached engine starts the transport";
    // The host cannot be reached: the map shows the problem with the
    // connection's own text, the one the engine reports.
    ASSERT_TRUE(pumpUntil([&] { return mapState() == screens::MapServices::kCloudProblems; }));
    os::String engineText;
    EXPECT_EQ(sync.statusText(engineText), screens::MapServices::kCloudProblems);
    EXPECT_EQ(mapText(), toUtf8(engineText));
    EXPECT_NE(mapText(), "");
    EXPECT_NE(mapText(), "Turned off");

    subsystems.run(Step::StopOnlineServices);
    EXPECT_EQ(mapState(), screens::MapServices::kCloudOff);
    EXPECT_EQ(mapText(), "Turned off");
    EXPECT_TRUE(pumpUntil([&] { return !transport.isRunning(); })) << "the last client gone, the thread ends";
}

// In a run nobody sees, turning on would ask for a login on the screen and
// wait for ever: without remembered credentials the start says so and
// leaves the synchronisation off.
TEST_F(OnlineServicesWiring, ARunNobodySeesDoesNotTurnOnWithoutARememberedLogin) {
    navigator->createNetService();
    Access::accountSession(*navigator) = subsystems.service(ServiceId::AccountSession, *navigator);
    Access::cloudSync(*navigator) = subsystems.service(ServiceId::CloudSync, *navigator);
    std::istringstream in;
    std::ostringstream out, err;
    setUnseenQuestions({&in, &out, &err, false});
    subsystems.run(Step::StartCloudSync);
    setUnseenQuestions({});
    EXPECT_EQ(mapState(), screens::MapServices::kCloudOff);
    EXPECT_FALSE(dynamic_cast<NetServiceHolder*>(navigator->netMessageService())->transport().isRunning());
    EXPECT_NE(err.str().find("orvalis: Orvalis.Cloud: not synchronizing"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace program

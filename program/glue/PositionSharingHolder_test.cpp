// The navigator's position sharing stream: built over its talk connection,
// handed to the traffic jams client, which switches it on while it runs.
#include "program/glue/PositionSharingHolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleSet.h"
#include "app/testing/EmptyMaps.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/testing/TempDeviceRoot.h"
#include "net/requests/EndpointTable.h"
#include "net/testing/LoopbackServer.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/ServicesAccess.h"
#include "services/friends/protocol/PositionSharingStream.h"
#include "services/traffic/TrafficJamsService.h"

namespace program {
namespace {

// Runs a navigator with fake windows and empty maps. Member order matters: the saved endpoints are
// copied before the constructor body changes the table, and the navigator comes after the
// subsystems it refers to.
class PositionSharingHolderTest : public ::testing::Test {
protected:
    PositionSharingHolderTest() {
        app::testing::freshSettings();
        app::ContentFolders::createContentRoots();
        maps = static_cast<app::CurrentMapModule*>(
            navigator.modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr)));
        std::vector<std::string> problems;
        // Points the talk connection at a local port that refuses, so the test needs no server; an
        // empty problem list shows that the line was understood.
        net::EndpointTable::process().read("talk tls 127.0.0.1 " +
                                               std::to_string(net::testing::LoopbackServer::refusedPort()) +
                                               "\n",
                                           problems);
        EXPECT_TRUE(problems.empty());
    }
    ~PositionSharingHolderTest() override {
        // The module set is built over the map module and goes first. Both go by hand, since the
        // opener is destroyed before the navigator. This also cleans up after a test that stopped
        // at a failed ASSERT.
        navigator.modules().destroy<app::ModuleSet>();
        navigator.modules().destroy<app::CurrentMapModule>();
        net::EndpointTable::process() = saved;
        app::testing::freshSettings();
    }

    const net::EndpointTable saved = net::EndpointTable::process();
    os::testing::TempDeviceRoot root;
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator{subsystems};
    app::testing::EmptyMapOpener opener;
    app::CurrentMapModule* maps = nullptr;
};

// Without a talk connection there is no stream; with one, the member is the
// stream's holder, and the jams client started starts the stream for the
// jams, stopped stops it.
TEST_F(PositionSharingHolderTest, TheJamsClientSwitchesTheNavigatorsStream) {
    EXPECT_EQ(subsystems.service(ServiceId::PositionSharing, navigator).object, nullptr);
    EXPECT_EQ(positionSharingOf(navigator), nullptr);

    navigator.createTalkConnection();
    ASSERT_NE(navigator.talkConnection(), nullptr);
    // A reference to the navigator's own slot: filling it is what lets positionSharingOf find the
    // holder.
    std::unique_ptr<app::Service>& member = NavigatorServicesAccess::positionSharing(navigator);
    member = subsystems.service(ServiceId::PositionSharing, navigator);
    PositionSharingHolder* holder = positionSharingOf(navigator);
    ASSERT_NE(holder, nullptr);
    services::PositionSharingStream& stream = holder->stream();
    EXPECT_FALSE(stream.isSampling());

    // Kept in a local until the module set is gone, so that it outlives the jams service fetched
    // from that set.
    std::unique_ptr<app::Service> traffic = subsystems.service(ServiceId::TrafficServices, navigator);
    auto* sources = static_cast<app::ModuleSet*>(
        navigator.modules().enter(std::make_unique<app::ModuleSet>(*maps, nullptr)));
    auto* jams =
        dynamic_cast<services::traffic::TrafficJamsService*>(sources->get(app::TrafficKind::kOnlineJams));
    ASSERT_NE(jams, nullptr);
    // Starting the client reaches the holder as addUser(1, 0), which turns on the jams use alone.
    jams->start();
    EXPECT_TRUE(stream.jamsActive());
    EXPECT_FALSE(stream.friendsActive());
    EXPECT_TRUE(stream.isSampling());

    // The friends service's use is its own.
    holder->addUser(0, 1);
    // With both uses on, stopping the jams leaves the friends use, so sampling goes on; releasing
    // (0, 1) then removes the last use and ends it.
    jams->stop();
    EXPECT_FALSE(stream.jamsActive());
    EXPECT_TRUE(stream.isSampling());
    holder->releaseUser(0, 1);
    EXPECT_FALSE(stream.isSampling());

    navigator.modules().destroy<app::ModuleSet>();
    traffic.reset();
    // The holder's stream is built over the talk connection, so it has to go before the connection
    // is stopped and destroyed.
    member.reset();
    subsystems.run(Step::StopTalkConnection);
    navigator.destroyTalkConnection();
}

}  // namespace
}  // namespace program

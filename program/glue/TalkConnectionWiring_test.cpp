// The program's talk connection: what its hello says of the installation,
// where the server's session id is kept, that its notices reach the
// listeners on the application thread, and the steps that start it and let
// it finish.
#include "program/glue/TalkConnectionWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/servertalk/ClientIdentity.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/VersionInfo.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "net/requests/EndpointTable.h"
#include "net/testing/LoopbackServer.h"
#include "net/testing/MemoryConnection.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "services/testing/TalkPeer.h"
#include "settings/Settings.h"

namespace program {
namespace {

using services::testing::TalkPeer;

bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class Journal final : public services::TalkStatusListener {
public:
    void onSessionReset() override { lines.push_back("reset"); }
    void onSessionStarted() override { lines.push_back("started"); }
    void onStatus(bool allowed, const os::String& text) override {
        lines.push_back((allowed ? "allowed" : "forbidden") + os::toUtf8String(text));
    }
    // Written on the application thread only: the test's.
    std::vector<std::string> lines;
};

class ProgramTalkConnectionTest : public ::testing::Test {
protected:
    ProgramTalkConnectionTest() : previousIdentity_(app::deviceIdentifier()) {
        // Settings with files, so that the test sees where the session id goes.
        app::testing::dropSettings();
        os::SettingsRegistry::instance().open(os::Path(u"\\Settings"), 8);
        settings::Settings::instance();
        app::DeviceIdentifier identity{};
        for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<std::uint8_t>(0xC0 + i);
        app::setDeviceIdentifier(identity);
    }
    ~ProgramTalkConnectionTest() override {
        app::setDeviceIdentifier(previousIdentity_);
        app::testing::dropSettings();
    }

    os::testing::TempDeviceRoot root;
    os::testing::FakeApplication application;
    app::DeviceIdentifier previousIdentity_;
};

TEST_F(ProgramTalkConnectionTest, TheHelloNamesTheInstallationAndTheSessionIsKeptAsASecret) {
    settings::Settings& s = settings::Settings::instance();
    s.TCPSessionID.set(0);
    net::testing::MemoryConnectionPair pair;
    TalkPeer peer(pair.second());
    // Above the largest signed value: the setting keeps it unsigned.
    peer.setNextSessionId(4000000000u);
    ProgramTalkConnection talk(pair.takeFirst(), nullptr);
    Journal journal;
    talk.addStatusListener(&journal);
    talk.enable();
    ASSERT_TRUE(peer.waitForHellos(1));
    ASSERT_TRUE(eventually([&] { return s.TCPSessionID.get() == 4000000000u; }));

    const services::testing::TalkPeerHello hello = peer.hellos()[0];
    EXPECT_TRUE(hello.wellFormed);
    std::string identity;
    for (int i = 0; i < 32; ++i) identity.push_back(static_cast<char>(0xC0 + i));
    EXPECT_EQ(hello.identity, identity);
    EXPECT_EQ(hello.clientVersion, os::toUtf8String(os::String(os::VersionInfo::instance().versionText())));
    EXPECT_EQ(hello.clientVersion, "1.0.0");
    EXPECT_EQ(hello.kind, "auto navigators");
    EXPECT_EQ(hello.mode, 0);

    EXPECT_TRUE(journal.lines.empty()) << "nothing is told on the connection's thread";
    ASSERT_TRUE(eventually([&] {
        application.deliver();
        return journal.lines.size() >= 3;
    }));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"allowed", "reset", "started"}));
    // A session token: in the owner's credentials file, never in the settings.
    ASSERT_TRUE(os::SettingsRegistry::instance().storage()->save());
    EXPECT_EQ(root.readFile("Settings/settings.008.ini").find("TCPSessionID"), std::string::npos);
    EXPECT_NE(root.readFile("Settings/credentials.ini").find("TCPSessionID = "), std::string::npos);

    // A break drops the session, and the stored id with it.
    peer.setAnswering(false);
    ASSERT_TRUE(peer.sendBreak());
    ASSERT_TRUE(peer.waitForHellos(2));
    EXPECT_EQ(s.TCPSessionID.get(), 0u);
    EXPECT_EQ(peer.hellos()[1].mode, 0);
    // Answered, so that the thread polls in short steps and ends soon.
    ASSERT_TRUE(peer.sendControl(0, 9));
    ASSERT_TRUE(eventually([&] { return s.TCPSessionID.get() == 9u; }));
    talk.removeStatusListener(&journal);
}

TEST_F(ProgramTalkConnectionTest, TheNextStartResumesTheStoredSession) {
    settings::Settings::instance().TCPSessionID.set(3000000000u);
    ASSERT_TRUE(os::SettingsRegistry::instance().storage()->save());
    // The next start reads it back from the files.
    app::testing::dropSettings();
    os::SettingsRegistry::instance().open(os::Path(u"\\Settings"), 8);
    ASSERT_EQ(settings::Settings::instance().TCPSessionID.get(), 3000000000u);
    net::testing::MemoryConnectionPair pair;
    TalkPeer peer(pair.second());
    ProgramTalkConnection talk(pair.takeFirst(), nullptr);
    Journal journal;
    talk.addStatusListener(&journal);
    talk.enable();
    ASSERT_TRUE(peer.waitForHellos(1));
    EXPECT_EQ(peer.hellos()[0].mode, 1);
    EXPECT_EQ(peer.hellos()[0].session, 3000000000u);
    talk.removeStatusListener(&journal);
}

// The navigator builds the program's connection in its holder and starts
// it; at the end the stop step lets its thread finish.
TEST(ProgramSubsystemsTalkConnection, TheStepsEnableTheConnectionAndStopItGracefully) {
    os::testing::TempDeviceRoot root;
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    const net::EndpointTable saved = net::EndpointTable::process();
    std::vector<std::string> problems;
    net::EndpointTable::process().read("talk tls 127.0.0.1 " +
                                           std::to_string(net::testing::LoopbackServer::refusedPort()) + "\n",
                                       problems);
    ASSERT_TRUE(problems.empty());
    {
        ProgramSubsystems subsystems;
        Navigator navigator(subsystems);
        navigator.createTalkConnection();
        auto* talk = dynamic_cast<ProgramTalkConnection*>(navigator.talkConnection());
        ASSERT_NE(talk, nullptr);
        EXPECT_TRUE(talk->isEnabled()) << "StartTalkConnection";
        EXPECT_TRUE(talk->waitFor(0)) << "no listener, no thread";

        Journal journal;
        talk->addStatusListener(&journal);
        EXPECT_FALSE(talk->waitFor(0));
        // Once it has tried to connect (and failed, the port is closed), a
        // stop gives the services their last word at once.
        os::String text;
        ASSERT_TRUE(
            eventually([&] { return talk->status(text) == services::TalkConnection::kStatusAllowed; }));
        subsystems.run(Step::StopTalkConnection);
        EXPECT_TRUE(talk->waitFor(10000)) << "the graceful stop ends the thread";
        talk->removeStatusListener(&journal);
        navigator.destroyTalkConnection();
        EXPECT_EQ(navigator.talkConnection(), nullptr);
    }
    net::EndpointTable::process() = saved;
}

}  // namespace
}  // namespace program

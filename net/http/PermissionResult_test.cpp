// The permission result over a fake connection state: the codes 1 to 4 and
// their texts for each choice of InetPermission, the socket's text kept when
// the attempt was allowed, and a request to the scripted server that goes
// out only when allowed.
#include "net/http/PermissionResult.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/online/ConnectionPermission.h"
#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"
#include "net/socket/NetworkServices.h"
#include "net/testing/ScriptedHttpServer.h"
#include "settings/Settings.h"

namespace net {
namespace {

class FakeConnectionState final : public app::ConnectionStatus {
public:
    bool cellularDataActive() override { return cellular; }
    bool radioPresent() override { return radio; }
    bool roaming() override { return inRoaming; }
    bool networkUsable() override { return usable; }
    bool cellular = false;
    bool radio = false;
    bool inRoaming = false;
    bool usable = true;
};

class PermissionResultTest : public ::testing::Test {
protected:
    void SetUp() override { app::testing::freshSettings(); }
    void TearDown() override { app::testing::freshSettings(); }
};

// What a connection does with the result: ask, then either send the request
// or report the refusal without touching the network.
os::String attempt(PermissionResult& result, std::uint16_t port) {
    const os::String socketText(u"socket text");
    if (!result.allowsAttempt()) return result.errorText(socketText);
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    ::close(s);
    return result.errorText(socketText);
}

TEST_F(PermissionResultTest, TheChoiceAndTheStateDecideWhetherTheRequestGoesOut) {
    const char16_t* const kForbidden = u"Connection forbidden by settings.";
    const char16_t* const kCellular = u"GPRS connection forbidden by settings.";
    const char16_t* const kRoaming = u"GPRS connection in roaming forbidden by settings.";
    const char16_t* const kNoNetwork = u"Can't establish network connection.";
    struct Case {
        const char* what;
        std::int32_t choice;
        bool cellular, radio, roaming, usable;
        std::int32_t code;
        const char16_t* error;
    };
    const Case cases[] = {
        {"no restriction", 0, true, true, true, true, 0, u"socket text"},
        {"no restriction, no network", 0, false, false, false, false, 4, kNoNetwork},
        {"never", 1, false, false, false, true, 1, kForbidden},
        {"no mobile data, on Wi-Fi", 2, false, true, false, true, 0, u"socket text"},
        {"no mobile data, on mobile data", 2, true, true, false, true, 2, kCellular},
        {"no mobile data, on Wi-Fi without network", 2, false, false, false, false, 4, kNoNetwork},
        {"not while roaming, mobile data at home", 3, true, true, false, true, 0, u"socket text"},
        {"not while roaming, roaming on mobile data", 3, true, true, true, true, 3, kRoaming},
        {"not while roaming, roaming on Wi-Fi", 3, false, true, true, true, 0, u"socket text"},
        {"not while roaming, no radio to ask", 3, true, false, true, true, 0, u"socket text"},
        {"not while roaming, roaming but no network", 3, true, true, false, false, 4, kNoNetwork},
    };
    for (const Case& c : cases) {
        testing::ScriptedHttpServer server;
        server.on("/", testing::Reply::text(200, "sent"));
        settings::Settings::instance().InetPermission.set(c.choice);
        FakeConnectionState state;
        state.cellular = c.cellular;
        state.radio = c.radio;
        state.inRoaming = c.roaming;
        state.usable = c.usable;
        app::ConnectionPermission permission(&state);
        PermissionResult result(&permission);
        EXPECT_EQ(attempt(result, server.port()), os::String(c.error)) << c.what;
        EXPECT_EQ(result.code(), c.code) << c.what;
        EXPECT_EQ(result.refused(), c.code != 0) << c.what;
        if (c.code == 0) {
            EXPECT_TRUE(server.waitForRequests(1)) << c.what;
        } else {
            server.stop();
            EXPECT_EQ(server.acceptedConnections(), 0) << c.what << ": nothing may reach the network";
        }
    }
}

TEST_F(PermissionResultTest, EachAttemptAsksAnew) {
    FakeConnectionState state;
    state.cellular = true;
    app::ConnectionPermission permission(&state);
    PermissionResult result(&permission);
    const os::String socketText(u"Connection refused");
    EXPECT_EQ(result.code(), 0);
    EXPECT_EQ(result.errorText(socketText), socketText);

    settings::Settings::instance().InetPermission.set(2);
    EXPECT_FALSE(result.allowsAttempt());
    EXPECT_EQ(result.errorText(socketText), os::String(u"GPRS connection forbidden by settings."));
    // Back on Wi-Fi the next attempt goes out, and its own failure is the
    // socket's.
    state.cellular = false;
    EXPECT_TRUE(result.allowsAttempt());
    EXPECT_EQ(result.errorText(socketText), socketText);
    settings::Settings::instance().InetPermission.set(1);
    EXPECT_FALSE(result.allowsAttempt());
    EXPECT_EQ(result.code(), 1);

    // Without a permission nothing is refused.
    PermissionResult unchecked(nullptr);
    EXPECT_TRUE(unchecked.allowsAttempt());
    EXPECT_EQ(unchecked.errorText(socketText), socketText);
}

// The first check brings the network services up; once they are shut down
// for good, no check starts them again and every one finds no network.
TEST_F(PermissionResultTest, TheProgramsPermissionStartsTheNetworkServices) {
    NetworkServices::destroy();
    FakeConnectionState state;
    ServicesPermission permission(&state);
    EXPECT_FALSE(NetworkServices::instance().allRunning());
    EXPECT_EQ(permission.check(), app::ConnectionPermission::kAllowed);
    EXPECT_TRUE(NetworkServices::instance().allRunning()) << "the first check started them";

    settings::Settings::instance().InetPermission.set(1);
    EXPECT_EQ(permission.check(), app::ConnectionPermission::kForbidden) << "the setting still decides";
    settings::Settings::instance().InetPermission.set(0);

    NetworkServices::instance().shutdown();
    EXPECT_EQ(permission.check(), app::ConnectionPermission::kNoNetwork);
    EXPECT_FALSE(NetworkServices::instance().allRunning()) << "the closed gate stays closed";
    NetworkServices::destroy();
}

TEST(ConnectionPermissionTextTest, OneTextPerCodeAndNoneForTheRest) {
    const struct {
        std::int32_t code;
        const char16_t* text;
    } cases[] = {
        {0, u""},
        {1, u"Connection forbidden by settings."},
        {2, u"GPRS connection forbidden by settings."},
        {3, u"GPRS connection in roaming forbidden by settings."},
        {4, u"Can't establish network connection."},
        {5, u""},
        {-1, u""},
        {10061, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(connectionPermissionText(c.code), os::String(c.text)) << c.code;
}

}  // namespace
}  // namespace net

// The internet permission against a fake connection status: every choice of
// InetPermission with the states that decide it, the code's message, the
// setting-only refusal that the screens ask, and the installed status.
#include "app/online/ConnectionPermission.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"
#include "settings/Settings.h"

namespace app {
namespace {

class FakeStatus final : public ConnectionStatus {
public:
    bool cellularDataActive() override { return cellular; }
    bool radioPresent() override { return radio; }
    bool roaming() override { return inRoaming; }
    bool networkUsable() override {
        ++networkChecks;
        return usable;
    }
    bool cellular = false;
    bool radio = false;
    bool inRoaming = false;
    bool usable = false;
    int networkChecks = 0;
};

class ConnectionPermissionTest : public ::testing::Test {
protected:
    void SetUp() override { testing::freshSettings(); }
    void TearDown() override {
        ConnectionStatus::install(nullptr);
        testing::freshSettings();
    }
};

TEST_F(ConnectionPermissionTest, TheChoiceAndTheConnectionsGiveTheCodeAndItsMessage) {
    struct Case {
        std::int32_t chosen;
        bool cellular, radio, roaming, usable;
        std::int32_t code;
        // What the screens are told without the network being looked at.
        std::int32_t refusal;
        const char16_t* message;
    };
    const char16_t* const kForbidden = u"Connection forbidden by settings.";
    const char16_t* const kCellular = u"GPRS connection forbidden by settings.";
    const char16_t* const kRoaming = u"GPRS connection in roaming forbidden by settings.";
    const char16_t* const kNoNetwork = u"Can't establish network connection.";
    const Case cases[] = {
        {0, false, false, false, true, 0, 0, u""},
        {0, true, true, true, false, 4, 0, kNoNetwork},
        {1, false, false, false, true, 1, 1, kForbidden},
        {2, true, false, false, true, 2, 2, kCellular},
        // Not on the cellular link: as for 0.
        {2, false, false, false, true, 0, 0, u""},
        {2, false, false, false, false, 4, 0, kNoNetwork},
        {3, true, true, true, true, 3, 3, kRoaming},
        // Roaming needs the radio, the cellular link and the registration.
        {3, true, false, true, true, 0, 0, u""},
        {3, false, true, true, true, 0, 0, u""},
        {3, true, true, false, false, 4, 0, kNoNetwork},
        {4, false, false, false, true, 1, 1, kForbidden},
        {-1, false, false, false, true, 1, 1, kForbidden},
    };
    for (const Case& c : cases) {
        settings::Settings::instance().InetPermission.set(c.chosen);
        FakeStatus status;
        status.cellular = c.cellular;
        status.radio = c.radio;
        status.inRoaming = c.roaming;
        status.usable = c.usable;
        ConnectionPermission permission(&status);
        EXPECT_EQ(permission.check(), c.code) << "choice " << c.chosen << " usable " << c.usable;
        EXPECT_EQ(ConnectionPermission::message(c.code), os::String(c.message)) << "code " << c.code;
        status.networkChecks = 0;
        EXPECT_EQ(permission.settingsRefusal(), c.refusal) << "choice " << c.chosen;
        EXPECT_EQ(status.networkChecks, 0) << "the refusal never asks the network";
    }
    EXPECT_EQ(ConnectionPermission::message(5), os::String());
    EXPECT_EQ(ConnectionPermission::message(-1), os::String());
}

TEST_F(ConnectionPermissionTest, WithoutAStatusOfItsOwnItAsksTheInstalledOne) {
    ConnectionPermission permission;
    // Nothing installed: no network.
    EXPECT_EQ(permission.check(), ConnectionPermission::kNoNetwork);
    FakeStatus status;
    status.usable = true;
    ConnectionStatus::install(&status);
    EXPECT_EQ(&ConnectionStatus::current(), &status);
    EXPECT_EQ(permission.check(), ConnectionPermission::kAllowed);
    ConnectionStatus::install(nullptr);
    EXPECT_EQ(permission.check(), ConnectionPermission::kNoNetwork);
}

// "Load maps" on a start without maps: while the market's screen holds a
// grant its own connections pass, every other service's keep the refusal,
// and the user's choice is never written.
TEST_F(ConnectionPermissionTest, AMarketGrantLetsOnlyTheMarketsConnectionsPass) {
    FakeStatus status;
    status.usable = true;
    status.cellular = true;
    ConnectionPermission service(&status);
    ConnectionPermission market(&status, ConnectionPermission::Requester::Market);
    for (std::int32_t choice : {1, 2, 7}) {
        SCOPED_TRACE(choice);
        settings::Settings::instance().InetPermission.set(choice);
        const std::int32_t refused = service.check();
        ASSERT_NE(refused, ConnectionPermission::kAllowed);
        EXPECT_EQ(market.check(), refused) << "no grant, no exception";
        {
            MarketGrant grant;
            MarketGrant nested;
            EXPECT_TRUE(MarketGrant::active());
            EXPECT_EQ(market.check(), ConnectionPermission::kAllowed);
            EXPECT_EQ(service.check(), refused);
            status.usable = false;
            EXPECT_EQ(market.check(), ConnectionPermission::kNoNetwork) << "the network must still be there";
            status.usable = true;
        }
        EXPECT_FALSE(MarketGrant::active());
        EXPECT_EQ(market.check(), refused);
        EXPECT_EQ(settings::Settings::instance().InetPermission.get(), choice);
    }
}

}  // namespace
}  // namespace app

// The throttled download streams over a real loopback socket: while the
// jams are updated a transfer waits n × 100 / 1024 ms first (a receive of
// 4096 bytes 400 ms, even when fewer arrive), short transfers never wait,
// and without an update nothing waits; the bytes are counted as any
// service stream's.
#include "net/requests/DownloadConnectionFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleSet.h"
#include "app/modules/ModuleTable.h"
#include "app/online/ConnectionPermission.h"
#include "app/online/TrafficCounters.h"
#include "app/testing/EmptyMaps.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietTraffic.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/LoopbackServer.h"
#include "net/testing/UsableNetwork.h"

namespace net {
namespace {

using testing::UsableNetwork;

TEST(ThrottleDelay, IsTheBytesTimesAHundredOver1024) {
    const struct {
        std::uint32_t bytes;
        std::uint32_t ms;
    } cases[] = {
        {0, 0}, {10, 0}, {11, 1}, {1024, 100}, {4096, 400}, {65536, 6400}, {0xFFFFFFFFu, 419430399u}};
    for (const auto& c : cases) EXPECT_EQ(throttleDelay(c.bytes), c.ms) << c.bytes;
}

TEST(JamsUpdating, WithoutAnApplicationNothingIsUpdated) { EXPECT_FALSE(jamsUpdating()); }

// The online jams source as the traffic part installs it, its status set
// by the test.
class JamsSource final : public app::testing::QuietTrafficSource {
public:
    explicit JamsSource(std::int32_t& status) : status_(status) {}
    std::int32_t statusLevel() override { return status_; }

private:
    std::int32_t& status_;
};

class JamsServices final : public app::testing::QuietTrafficServices {
public:
    std::unique_ptr<app::TrafficSource> createJamsClient(const os::Path&) override {
        return std::make_unique<JamsSource>(status);
    }
    std::unique_ptr<app::TrafficSource> createTmcSource(app::Module&) override { return nullptr; }
    std::shared_ptr<app::JamStore> openJamStore(const os::String&, std::int32_t, std::int32_t) override {
        return nullptr;
    }
    bool gpsOn() override { return false; }
    bool lastKnownPosition(os::Point&) override { return false; }
    os::Point mapAnchorPosition() override { return os::Point{0, 0}; }

    std::int32_t status = app::TrafficSource::kNotLoaded;
};

TEST(JamsUpdating, OnlyTheOnlineJamsSourceUpdatingCounts) {
    os::testing::TempDeviceRoot root;
    app::testing::QuietApplication application;
    EXPECT_FALSE(jamsUpdating()) << "no traffic sources yet";

    JamsServices services;
    app::TrafficServices::install(&services);
    app::testing::EmptyMapOpener opener;
    app::CurrentMapModule maps(opener, nullptr);
    application.modules().enter(std::make_unique<app::ModuleSet>(maps, nullptr));
    const struct {
        std::int32_t status;
        bool updating;
    } cases[] = {{app::TrafficSource::kNotLoaded, false},
                 {app::TrafficSource::kOutOfDate, false},
                 {app::TrafficSource::kUpdating, true},
                 {app::TrafficSource::kUpToDate, false}};
    for (const auto& c : cases) {
        services.status = c.status;
        EXPECT_EQ(jamsUpdating(), c.updating) << c.status;
    }
    application.modules().destroy<app::ModuleSet>();
    app::TrafficServices::install(nullptr);
}

class ThrottledSocketStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::ConnectionStatus::install(&network_);
        lookup_.answer("127.0.0.1", {{127, 0, 0, 1}});
    }
    void TearDown() override { app::ConnectionStatus::install(nullptr); }

    std::unique_ptr<ThrottledSocketStream> streamTo(std::uint16_t port) {
        return std::make_unique<ThrottledSocketStream>(
            std::make_unique<TCPSocket>(os::String(u"127.0.0.1"), port), nullptr, &counters_,
            [this] { return updating_; }, [this](std::uint32_t ms) { waits_.push_back(ms); });
    }

    UsableNetwork network_;
    testing::FakeLookup lookup_;
    testing::ScopedResolver resolver_{lookup_};
    app::TrafficCounters counters_;
    bool updating_ = false;
    std::vector<std::uint32_t> waits_;
};

TEST_F(ThrottledSocketStreamTest, WhileJamsAreUpdatedEachTransferWaitsFirst) {
    testing::LoopbackServer server(testing::LoopbackServer::Behaviour::Record, "hello");
    std::unique_ptr<ThrottledSocketStream> stream = streamTo(server.port());
    SocketLeasePtr lease(stream->open(nullptr));
    ASSERT_NE(lease, nullptr);

    updating_ = true;
    char buffer[4096];
    std::string greeting;
    while (greeting.size() < 5) {
        const std::int32_t n = lease->recv(buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        greeting.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(greeting, "hello");
    ASSERT_FALSE(waits_.empty());
    EXPECT_EQ(waits_.front(), 400u) << "4096 bytes asked for wait 400 ms, though five came";

    waits_.clear();
    EXPECT_EQ(lease->send("0123456789", 10, 0), 10);
    EXPECT_TRUE(waits_.empty()) << "ten bytes never wait";
    EXPECT_EQ(lease->send("0123456789a", 11, 0), 11);
    EXPECT_EQ(waits_, std::vector<std::uint32_t>{1});

    waits_.clear();
    updating_ = false;
    EXPECT_EQ(lease->send("0123456789abcdef", 16, 0), 16);
    EXPECT_TRUE(waits_.empty()) << "no update, no wait";

    EXPECT_EQ(counters_.received(), 5u);
    EXPECT_EQ(counters_.sent(), 37u);
}

TEST(DownloadConnectionFactory, MakesThrottledStreamsForHostAndPort) {
    app::TrafficCounters counters;
    DownloadConnectionFactory factory(&counters);
    std::unique_ptr<SocketConnection> connection =
        factory.createConnection(os::String(u"files.example:8080"));
    ASSERT_NE(connection, nullptr);
    EXPECT_NE(dynamic_cast<ThrottledSocketStream*>(connection.get()), nullptr);
    EXPECT_EQ(factory.createConnection(os::String(u"")), nullptr);
}

}  // namespace
}  // namespace net

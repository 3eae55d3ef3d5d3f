// The transport over the in-memory pair on a manual clock: which services
// are polled at which connection level, the reply deadlines, a bad header's
// reconnect that asks to continue the session, the transport's error
// reports, the internet permission turned off while connected, the thread's
// life with its clients and an identity change.
#include "services/transport/NetMessageTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/MonitorTimers.h"
#include "base/system/Clock.h"
#include "net/testing/MemoryConnection.h"
#include "proto/TransportService.pb.h"
#include "proto/auth/Auth.pb.h"
#include "services/transport/AuthClient.h"
#include "services/transport/TransportClient.h"
#include "services/transport/testing/TransportHarness.h"
#include "settings/Settings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace services {
namespace {

using testing::FakeAccountSession;
using testing::FakeIdentity;
using testing::MemoryHostPipe;
using testing::RecordingClient;

constexpr std::int32_t kCloud = 7;
constexpr std::int32_t kAuth = 8;

class NetMessageTransportTest : public ::testing::Test {
protected:
    NetMessageTransportTest() {
        app::testing::freshSettings();
        AuthenticationCounter::resetForTests();
        account.credentials = testing::passwordCredentials(u"anna", u"s3cret");
        pair.setReadTimeout(200);
        host = std::make_unique<MemoryHostPipe>(pair.second());
        host->whileWaiting = [this] { application.deliver(); };
        NetTransportSetup setup;
        setup.connection = pair.takeFirst();
        setup.timers = &timers;
        setup.identity = &identity;
        setup.account = &account;
        transport = std::make_unique<NetMessageTransport>(std::move(setup));
    }
    ~NetMessageTransportTest() override {
        clients.clear();
        transport.reset();
        app::testing::dropSettings();
    }

    RecordingClient& attach(std::int32_t serviceId) {
        clients.push_back(std::make_unique<RecordingClient>(serviceId));
        clients.back()->attach(*transport);
        return *clients.back();
    }

    bool pump(const std::function<bool()>& condition) { return testing::pumpUntil(application, condition); }

    // Answers InitRequests until the transport has its session (a request
    // made stale by a status that arrived after it is answered in vain).
    proto::transport::InitRequest establish(std::uint32_t sessionId) {
        proto::transport::InitRequest last;
        for (int round = 0; round < 5; ++round) {
            NetFrame frame;
            if (!host->nextFrameOf(0, 0, frame)) break;
            last = testing::parsed<proto::transport::InitRequest>(frame.body);
            proto::transport::InitResponse response;
            response.set_session_id(sessionId);
            host->send(0, 1, frame.transactionId, testing::bodyOf(response));
            // Answered in vain when a status made the request stale: the
            // next one follows.
            if (testing::pumpFor(application, 2000, [&] { return transport->connectionLevel() >= 2; }))
                return last;
        }
        std::string seen;
        for (const auto& [service, message] : host->skipped)
            seen += " " + std::to_string(service) + "/" + std::to_string(message);
        ADD_FAILURE() << "no session; frames seen:" << seen << "; bytes left " << host->pendingBytes();
        return last;
    }

    void logIn() {
        for (int round = 0; round < 5; ++round) {
            NetFrame frame;
            if (!host->nextFrameOf(kAuth, 0, frame)) break;
            proto::auth::AuthResponse response;
            response.set_account_id(u"token-1");
            host->send(kAuth, 1, frame.transactionId, testing::bodyOf(response));
            if (testing::pumpFor(application, 2000, [&] { return transport->connectionLevel() == 3; }))
                return;
        }
        std::string seen;
        for (const auto& [service, message] : host->skipped)
            seen += " " + std::to_string(service) + "/" + std::to_string(message);
        ADD_FAILURE() << "not logged in; frames seen:" << seen;
    }

    os::testing::FakeApplication application;
    os::ManualTickSource clock{100000};
    os::ScopedTickSource scopedClock{clock};
    app::testing::ClockTimers timers{clock};
    FakeIdentity identity;
    FakeAccountSession account;
    net::testing::MemoryConnectionPair pair;
    std::unique_ptr<MemoryHostPipe> host;
    std::unique_ptr<NetMessageTransport> transport;
    std::vector<std::unique_ptr<RecordingClient>> clients;
};

TEST_F(NetMessageTransportTest, EachServiceWaitsForItsLevel) {
    RecordingClient& cloud = attach(kCloud);
    RecordingClient& news = attach(10);
    cloud.queue({3, std::nullopt, "sync"});
    news.queue({4, std::nullopt, "news"});
    ASSERT_TRUE(pump([&] { return cloud.sawStatus(3); }));
    EXPECT_EQ(transport->connectionLevel(), 1);

    // Level 1: only the transport's own InitRequests go out.
    NetFrame frame;
    ASSERT_TRUE(host->nextFrameOf(0, 0, frame));
    NetFrame latest = frame;
    while (!host->quietFor(300, frame)) {
        EXPECT_EQ(frame.serviceId, 0) << "before the session";
        if (frame.serviceId == 0 && frame.messageId == 0) latest = frame;
    }
    proto::transport::InitRequest init = testing::parsed<proto::transport::InitRequest>(latest.body);
    proto::transport::InitResponse response;
    response.set_session_id(0x1234);
    host->send(0, 1, latest.transactionId, testing::bodyOf(response));
    if (!testing::pumpFor(application, 2000, [&] { return transport->connectionLevel() >= 2; }))
        init = establish(0x1234);
    EXPECT_EQ(init.client_info().client_id().size(), 32u);
    EXPECT_EQ(init.client_info().client_id().data()[0], 1);
    EXPECT_EQ(testing::utf8(init.client_info().app_version()), "9.8.7");
    EXPECT_EQ(testing::utf8(init.client_info().device_name()), "test device");
    EXPECT_FALSE(init.has_session_id()) << "no session to continue yet";
    for (const auto& [service, message] : host->skipped) EXPECT_EQ(service, 0);
    host->skipped.clear();

    // Level 2: authentication and news, not the cloud.
    logIn();
    for (const auto& [service, message] : host->skipped)
        EXPECT_NE(service, kCloud) << "cloud before the login";
    ASSERT_TRUE(host->nextFrameOf(kCloud, 3, frame));
    EXPECT_NE(std::find(host->skipped.begin(), host->skipped.end(), std::make_pair(10, 4)),
              host->skipped.end());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.body.data()), frame.body.size()), "sync");
    ASSERT_EQ(account.secrets.size(), 1u);
    EXPECT_EQ(account.secrets[0], std::make_pair(std::string("token-1"), 1)) << "the server's token is kept";
    EXPECT_FALSE(settings::Settings::instance().FriendsShowRegisterButton.get());
}

TEST_F(NetMessageTransportTest, AWrongPasswordIsShownOnceAndTheNextCredentialsGoOut) {
    testing::shownBoxes().clear();
    ui::setUnseenMessages(testing::recordBox);
    RecordingClient& cloud = attach(kCloud);
    ASSERT_TRUE(pump([&] { return cloud.sawStatus(3); }));
    establish(3);
    NetFrame frame;
    ASSERT_TRUE(host->nextFrameOf(kAuth, 0, frame));
    // The login may have been made stale by the status: refuse the latest.
    while (!host->quietFor(200, frame)) ASSERT_EQ(frame.serviceId, kAuth);
    {
        std::lock_guard<std::mutex> guard(account.lock);
        account.credentials = testing::passwordCredentials(u"anna", u"right");
    }
    proto::auth::LoginError error;
    error.set_code(proto::auth::LoginErrorCode(11));
    host->send(kAuth, 2, frame.transactionId, testing::bodyOf(error));

    ASSERT_TRUE(host->nextFrameOf(kAuth, 0, frame));
    const auto login = testing::parsed<proto::auth::LoginRequest>(frame.body);
    EXPECT_EQ(testing::utf8(login.password()), "right");
    ASSERT_EQ(testing::shownBoxes().size(), 1u);
    EXPECT_EQ(testing::shownBoxes()[0], "Authentication failed: wrong login/password");
    ASSERT_EQ(account.rejected.size(), 1u);
    EXPECT_EQ(testing::utf8(account.rejected[0].secret), "s3cret");
    EXPECT_EQ(transport->connectionLevel(), 2);
    ui::setUnseenMessages(nullptr);
}

TEST_F(NetMessageTransportTest, ARequestWithoutReplyFailsBetween30And35Seconds) {
    RecordingClient& news = attach(10);
    ASSERT_TRUE(pump([&] { return news.sawStatus(3); }));
    establish(7);
    news.queue({1, 41, "late"});
    news.queue({1, 42, "answered"});
    NetFrame frame;
    ASSERT_TRUE(host->nextFrameOf(10, 1, frame));
    ASSERT_TRUE(host->nextFrameOf(10, 1, frame));
    EXPECT_EQ(frame.transactionId, 42);
    host->send(10, 2, 42);
    ASSERT_TRUE(pump([&] { return news.messageList().size() == 1 && timers.running.size() == 1; }));
    EXPECT_EQ(transport->timeouts().pendingCount(10), 1u) << "the reply took its deadline away";

    timers.advance(30000);
    EXPECT_TRUE(news.failureList().empty()) << "not before 30 s";
    timers.advance(5000);
    ASSERT_EQ(news.failureList().size(), 1u);
    EXPECT_EQ(news.failureList()[0], std::make_pair(41, 1));
    EXPECT_TRUE(timers.running.empty()) << "the timer runs only while something is pending";
    timers.advance(60000);
    EXPECT_EQ(news.failureList().size(), 1u) << "reported once";
}

TEST_F(NetMessageTransportTest, AHeaderWithoutMessageIdReconnectsAndTheSessionIsAskedFor) {
    RecordingClient& news = attach(10);
    ASSERT_TRUE(pump([&] { return news.sawStatus(3); }));
    establish(0xCAFE0001u);

    // A frame of a service without a client is dropped with its body.
    host->send(2, 5, std::nullopt, "ignored");
    host->send(10, 9, std::nullopt, "seen");
    ASSERT_TRUE(pump([&] { return news.messageList().size() == 1; }));
    EXPECT_EQ(news.messageList()[0].messageId, 9);

    const std::size_t before = news.statusList().size();
    host->send(testing::HostFrame{0, std::nullopt, 1, std::nullopt, ""});
    ASSERT_TRUE(pump([&] {
        const auto statuses = news.statusList();
        return statuses.size() >= before + 2 && statuses.back().first == 3;
    }));
    EXPECT_EQ(news.statusList()[before].first, 1) << "connecting again";

    const proto::transport::InitRequest init = establish(0xCAFE0001u);
    ASSERT_TRUE(init.has_session_id());
    EXPECT_EQ(init.session_id(), 0xCAFE0001u);
}

TEST_F(NetMessageTransportTest, TheTransportsErrorReportsFailRequestsOrTheSession) {
    struct Case {
        const char* what;
        std::optional<std::int32_t> code;
        std::optional<std::int32_t> commonError;
        std::optional<std::int32_t> service;
        bool withTransaction;
        bool requestFailed;
        bool sessionKept;
    };
    const Case cases[] = {
        {"common error 1 for service 7: that request failed", std::nullopt, 1, kCloud, true, true, true},
        {"common error 4 wins over code 3: nothing", 3, 4, std::nullopt, true, false, true},
        {"common error 1 for service 10: that request failed", std::nullopt, 1, 10, true, true, true},
        {"code 4 for service 10: that request failed", 4, std::nullopt, 10, true, true, true},
        {"code 4 without a transaction: nothing", 4, std::nullopt, 10, false, false, true},
        {"code 4 without a service: the session goes", 4, std::nullopt, std::nullopt, true, false, false},
        {"code 3: the session goes", 3, std::nullopt, std::nullopt, false, false, false},
        {"common error 3: the session goes", std::nullopt, 3, std::nullopt, false, false, false},
        {"code 5: nothing", 5, std::nullopt, 10, true, false, true},
    };
    RecordingClient& news = attach(10);
    RecordingClient& cloud = attach(kCloud);
    ASSERT_TRUE(pump([&] { return news.sawStatus(3); }));
    std::int32_t transaction = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (transport->connectionLevel() < 2) establish(99);
        // The cloud's request needs no sending: a report for its service
        // and transaction is enough.
        RecordingClient& target = c.service == kCloud ? cloud : news;
        ++transaction;
        if (&target == &news) {
            news.queue({1, transaction, ""});
            NetFrame frame;
            ASSERT_TRUE(host->nextFrameOf(10, 1, frame));
        }
        proto::transport::Error error;
        if (c.code) error.set_code(static_cast<proto::transport::TransportErrorCode>(*c.code));
        if (c.commonError) error.set_common_error(static_cast<proto::CommonError>(*c.commonError));
        if (c.service) error.set_service_id(static_cast<proto::ServiceIds>(*c.service));
        const std::size_t failuresBefore = target.failureList().size();
        host->send(0, 400, c.withTransaction ? std::optional<std::int32_t>(transaction) : std::nullopt,
                   testing::bodyOf(error));
        // A message after it shows that the report was handled.
        host->send(10, 77, std::nullopt);
        const std::size_t messagesBefore = news.messageList().size();
        ASSERT_TRUE(pump([&] { return news.messageList().size() > messagesBefore; }));
        if (c.requestFailed) {
            ASSERT_EQ(target.failureList().size(), failuresBefore + 1);
            EXPECT_EQ(target.failureList().back(), std::make_pair(transaction, 0));
            EXPECT_EQ(transport->timeouts().pendingCount(10), 0u) << "its deadline is gone";
        } else {
            EXPECT_EQ(target.failureList().size(), failuresBefore);
        }
        EXPECT_EQ(transport->transportClient()->hasSession(), c.sessionKept);
        // Deadlines of the requests that were not failed go.
        transport->timeouts().clear(10);
    }
    EXPECT_EQ(cloud.failureList(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{12, 0}}));
}

TEST_F(NetMessageTransportTest, ForbiddingInternetUseWhileConnectedClosesWithTheRefusalText) {
    RecordingClient& news = attach(10);
    ASSERT_TRUE(pump([&] { return news.sawStatus(3); }));
    const std::size_t before = news.statusList().size();

    pair.refuse(1);
    settings::Settings::instance().InetPermission.set(1);
    ASSERT_TRUE(pump([&] { return news.statusList().size() >= before + 2; }));
    const auto statuses = news.statusList();
    EXPECT_EQ(statuses[before].first, 1);
    EXPECT_EQ(statuses[before + 1], std::make_pair(2, std::string("Connection refused by the test")));
    EXPECT_EQ(transport->connectionLevel(), 0);

    pair.refuse(0);
    ASSERT_TRUE(pump([&] { return news.lastStatus() == 3; })) << "the next attempt connects";
}

TEST_F(NetMessageTransportTest, WithoutAConnectionTheStatusTellsWhyAndTheLastDetachEndsTheAttempts) {
    pair.refuse(4);
    RecordingClient& news = attach(10);
    ASSERT_TRUE(pump([&] { return news.lastStatus() == 2; }));
    EXPECT_EQ(news.statusList().back().second, "Connection refused by the test");
    EXPECT_EQ(transport->connectionLevel(), 0);
    // The pause between two attempts ends with the stop.
    news.detach();
    EXPECT_FALSE(transport->isRunning());
    EXPECT_EQ(transport->state(), ConnectionWorker::STATE_IDLE);
}

TEST_F(NetMessageTransportTest, ClientsStartAndStopTheThreadAndMakeTheInternalClients) {
    EXPECT_FALSE(transport->isRunning());
    RecordingClient& news = attach(10);
    EXPECT_TRUE(transport->isRunning());
    EXPECT_NE(transport->transportClient(), nullptr);
    EXPECT_EQ(transport->authClient(), nullptr) << "no cloud client, no registration";
    ASSERT_TRUE(pump([&] { return news.sawStatus(3); }));

    RecordingClient& cloud = attach(kCloud);
    EXPECT_NE(transport->authClient(), nullptr);
    {
        std::unique_ptr<RegistrationRequest> registration = transport->createRegistrationRequest();
        cloud.detach();
        EXPECT_NE(transport->authClient(), nullptr) << "held by the registration";
    }
    EXPECT_EQ(transport->authClient(), nullptr);

    // A new identity: a new connection with a new InitRequest.
    establish(5);
    identity.change(0x77);
    proto::transport::InitRequest init = establish(5);
    EXPECT_EQ(init.client_info().client_id().data()[0], 0x77);

    news.detach();
    EXPECT_FALSE(transport->isRunning());
    EXPECT_EQ(transport->transportClient(), nullptr);
    EXPECT_EQ(transport->state(), ConnectionWorker::STATE_IDLE);

    // Shut down with a client still attached: it is let go, nothing is
    // made again on the way out.
    RecordingClient& late = attach(kCloud);
    transport.reset();
    EXPECT_EQ(late.netService(), nullptr);
}

}  // namespace
}  // namespace services

// The transport peer against a tiny client of the test's own that writes
// raw frames: over a memory pair for the answers and scripts, over real TLS
// for the two-device cloud exchange and the refused CA.
#include "services/testing/TransportPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "net/socket/TcpEndpoint.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/MemoryConnection.h"
#include "net/testing/TestCertificates.h"
#include "net/tls/TlsConnection.h"
#include "settings/Settings.h"

namespace services::testing {
namespace {

constexpr int kWaitMs = 10000;

// Writes frames and reads them back whole, every wait bounded.
class FrameClient {
public:
    explicit FrameClient(net::NetConnection& connection) : connection_(connection) {}

    void send(const Frame& frame) { sendBytes(encodeFrame(frame)); }
    void sendBytes(const std::string& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::int32_t n =
                connection_.write(bytes.data() + at, static_cast<std::uint32_t>(bytes.size() - at));
            ASSERT_GT(n, 0);
            at += static_cast<std::size_t>(n);
        }
        connection_.flush();
    }
    // The next frame within milliseconds, or none.
    std::optional<Frame> receive(int milliseconds = kWaitMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            Frame frame;
            std::string why;
            const FrameReader::Result result = reader_.next(frame, why);
            if (result == FrameReader::Result::kFrame) return frame;
            if (result == FrameReader::Result::kBad) {
                // Kept for the test that asks for a broken header.
                bad_ = why;
                reader_.clear();
                return std::nullopt;
            }
            if (std::chrono::steady_clock::now() >= until) return std::nullopt;
            if (!connection_.waitReadable(50)) continue;
            char buffer[65536];
            const std::int32_t n = connection_.read(buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            reader_.feed(buffer, static_cast<std::size_t>(n));
        }
    }
    const std::string& bad() const { return bad_; }

private:
    net::NetConnection& connection_;
    FrameReader reader_;
    std::string bad_;
};

std::string clientId(char fill) { return std::string(32, fill); }

std::string initRequest(const std::string& id, std::optional<std::uint32_t> session = std::nullopt) {
    WireWriter info;
    info.bytes(1, id).bytes(3, "1.0.0").bytes(4, "Linux").bytes(5, "test device").bytes(7, "Linux");
    WireWriter request;
    request.message(1, info);
    if (session) request.fixed32(2, *session);
    return request.data();
}

std::string loginRequest(const std::string& login, const std::string& password) {
    return WireWriter().varint(1, 0).bytes(2, login).bytes(3, password).data();
}

// The session id of an InitResponse, 0 when the frame is none.
std::uint32_t sessionOf(const std::optional<Frame>& reply) {
    WireFields fields;
    if (!reply || reply->service != 0 || reply->messageId != 1 || !fields.parse(reply->body)) return 0;
    return fields.uint32(1);
}

// A field of an error body, -1 when absent.
std::int32_t errorField(const Frame& frame, int field) {
    WireFields fields;
    if (!fields.parse(frame.body) || !fields.has(field)) return -1;
    return fields.int32(field);
}

// One client over a memory pair to a peer.
class MemoryPeerTest : public ::testing::Test {
protected:
    MemoryPeerTest() {
        peer.addAccount(PeerAccount{"alice", "right", "account-7", true, {}, ""});
        peer.serve(pair.takeSecond());
        pair.first().open(nullptr, nullptr);
    }
    ~MemoryPeerTest() override { peer.stop(); }

    std::uint32_t openSession(char device = 'a', std::optional<std::uint32_t> old = std::nullopt) {
        client.send(Frame{0, 0, ++transaction, initRequest(clientId(device), old)});
        return sessionOf(client.receive());
    }
    std::optional<Frame> request(std::int32_t service, std::int32_t message, const std::string& body) {
        client.send(Frame{service, message, ++transaction, body});
        return client.receive();
    }

    net::testing::MemoryConnectionPair pair;
    TransportPeer peer;
    FrameClient client{pair.first()};
    std::int32_t transaction = 0;
};

TEST_F(MemoryPeerTest, InitResponseGivesASessionThatAReconnectionKeepsWhenAskedById) {
    client.send(Frame{0, 0, 41, initRequest(clientId('a'))});
    const std::optional<Frame> reply = client.receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->transaction, 41);
    const std::uint32_t first = sessionOf(reply);
    ASSERT_NE(first, 0u);

    // The client drops the connection and comes back asking for it.
    pair.first().close();
    ASSERT_TRUE(peer.waitFor([&](const auto&) { return peer.openConnections() == 0; }));
    pair.first().open(nullptr, nullptr);
    EXPECT_EQ(openSession('a', first), first);
    EXPECT_EQ(peer.connections(), 2);
    // A session id the peer never gave, or another device's, gets a new one.
    EXPECT_NE(openSession('a', 12345), first);
    EXPECT_NE(openSession('b', first), first);

    // Message 2 drops the session: asking for it afterwards gives a new one.
    ASSERT_EQ(openSession('a', first), first);
    peer.script(8, 0, Scripted::sessionReset());
    const std::optional<Frame> reset = request(8, 0, loginRequest("alice", "right"));
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->service, 0);
    EXPECT_EQ(reset->messageId, 2);
    EXPECT_FALSE(reset->transaction.has_value());
    EXPECT_EQ(reset->body, "");
    EXPECT_NE(openSession('a', first), first);
    EXPECT_TRUE(peer.violations().empty()) << peer.violations().front();
}

TEST_F(MemoryPeerTest, LoginIsJudgedAgainstTheAccountsAndTheDevice) {
    peer.addAccount(PeerAccount{"bob", "secret", "", false, {clientId('r')}, ""});
    const struct {
        const char* what;
        char device;
        const char* login;
        const char* password;
        std::int32_t answer;  // message id
        std::int32_t code;    // LoginError code, or -1
        const char* accountId;
    } cases[] = {
        {"right password", 'a', "alice", "right", 1, -1, "account-7"},
        {"wrong password", 'a', "alice", "wrong", 2, 11, ""},
        {"unknown login", 'a', "carol", "right", 2, 11, ""},
        {"registered device", 'r', "bob", "secret", 1, -1, "bob"},
        {"device not registered", 'a', "bob", "secret", 2, 20, ""},
        {"wrong password beats the device", 'a', "bob", "nope", 2, 11, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(openSession(c.device), 0u);
        const std::optional<Frame> reply = request(8, 0, loginRequest(c.login, c.password));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->service, 8);
        EXPECT_EQ(reply->messageId, c.answer);
        EXPECT_EQ(reply->transaction, transaction);
        if (c.code >= 0) {
            EXPECT_EQ(errorField(*reply, 1), c.code);
            EXPECT_EQ(errorField(*reply, 3), -1);
        } else {
            WireFields fields;
            ASSERT_TRUE(fields.parse(reply->body));
            EXPECT_EQ(fields.bytes(1), c.accountId);
        }
    }
    EXPECT_TRUE(peer.violations().empty());
}

TEST_F(MemoryPeerTest, ProtocolFaultsOfTheClientAreAnsweredAndNoted) {
    // A login before any session: the session is invalid.
    const std::optional<Frame> early = request(8, 0, loginRequest("alice", "right"));
    ASSERT_TRUE(early);
    EXPECT_EQ(early->service, 0);
    EXPECT_EQ(early->messageId, 400);
    EXPECT_EQ(early->transaction, transaction);
    EXPECT_EQ(errorField(*early, 3), 3);
    EXPECT_EQ(errorField(*early, 2), 8);
    // The cloud before the login: not authenticated.
    ASSERT_NE(openSession(), 0u);
    const std::optional<Frame> cloud = request(7, 0, std::string());
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->messageId, 3);
    EXPECT_EQ(errorField(*cloud, 1), 2);
    // A login kind outside 0..4 is sent as it must not be.
    request(8, 0, WireWriter().varint(1, -1).bytes(2, "alice").bytes(3, "right").data());
    // A header without message_id is no frame.
    client.sendBytes(std::string("\x02\x00\x00\x00\x08\x07", 6));
    ASSERT_TRUE(peer.waitFor([&](const auto&) { return peer.violations().size() >= 4; }));
    const std::vector<std::string> seen = peer.violations();
    EXPECT_EQ(seen[0], "connection 1 service 8 message 0: sent before its session");
    EXPECT_EQ(seen[1], "connection 1 service 7 message 0: cloud message before its login");
    EXPECT_EQ(seen[2], "connection 1 service 8 message 0: login_type -1");
    EXPECT_EQ(seen[3], "connection 1: a header without message_id");
}

TEST_F(MemoryPeerTest, RegistrationAndAccountCreationAnswerWithTheirErrors) {
    peer.addAccount(PeerAccount{"dora", "pw", "", false, {clientId('d')}, "dora@example.org"});
    auto device = [](const char* name) {
        return WireWriter().bytes(1, "id").bytes(2, "code").bytes(3, name);
    };
    auto registration = [&](const char* login, const char* password) {
        return WireWriter()
            .message(1, device("car"))
            .message(2, WireWriter().varint(1, 0).bytes(2, login).bytes(3, password))
            .data();
    };
    auto creation = [&](const char* login, const char* password, const char* email) {
        return WireWriter()
            .message(1, device("car"))
            .bytes(2, login)
            .bytes(3, password)
            .varint(4, 0)
            .bytes(5, email)
            .data();
    };
    const struct {
        const char* what;
        char device;
        std::int32_t message;
        std::string body;
        std::int32_t answer;
        std::int32_t code;
    } cases[] = {
        {"registration with a wrong password", 'x', 3, registration("alice", "wrong"), 4, 11},
        {"registration of a device another account has", 'd', 3, registration("alice", "right"), 4, 21},
        {"registration", 'x', 3, registration("alice", "right"), 1, -1},
        {"registration again", 'x', 3, registration("alice", "right"), 4, 21},
        {"account with an empty password", 'y', 5, creation("erin", "", "erin@example.org"), 6, 10},
        {"account with a login taken", 'y', 5, creation("alice", "pw", "erin@example.org"), 6, 11},
        {"account with a bad e-mail", 'y', 5, creation("erin", "pw", "erin-at-home"), 6, 30},
        {"account with an e-mail taken", 'y', 5, creation("erin", "pw", "dora@example.org"), 6, 31},
        {"account from a registered device", 'd', 5, creation("erin", "pw", "erin@example.org"), 6, 21},
        {"account", 'y', 5, creation("erin", "pw", "erin@example.org"), 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(openSession(c.device), 0u);
        const std::optional<Frame> reply = request(8, c.message, c.body);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->messageId, c.answer);
        EXPECT_EQ(reply->transaction, transaction);
        if (c.code >= 0) {
            EXPECT_EQ(errorField(*reply, 1), c.code);
        }
        if (c.code < 0) {
            EXPECT_EQ(reply->body, "");
        }
    }
    // The new account logs in from its device only.
    ASSERT_NE(openSession('y'), 0u);
    EXPECT_EQ(request(8, 0, loginRequest("erin", "pw"))->messageId, 1);
    ASSERT_NE(openSession('z'), 0u);
    EXPECT_EQ(errorField(*request(8, 0, loginRequest("erin", "pw")), 1), 20);
    EXPECT_TRUE(peer.violations().empty()) << peer.violations().front();
}

TEST_F(MemoryPeerTest, ScriptedAnswersReplaceTheNextAnswerOnce) {
    ASSERT_NE(openSession(), 0u);
    // Silence: the next request is answered, the silenced one never is.
    peer.script(8, 0, Scripted::silence());
    client.send(Frame{8, 0, 100, loginRequest("alice", "right")});
    const std::optional<Frame> after = request(8, 0, loginRequest("alice", "right"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->transaction, transaction);

    const struct {
        const char* what;
        std::int32_t service;
        std::int32_t message;
        Scripted answer;
        std::int32_t replyService;
        std::int32_t replyMessage;
        bool transaction;
        std::int32_t field1, field2, field3;
    } cases[] = {
        {"login refused with common_error 1 and code 11", 8, 0, Scripted::refuse(11, 1), 8, 2, true, 11, -1,
         1},
        {"registration refused", 8, 3, Scripted::refuse(25), 8, 4, true, 25, -1, -1},
        {"account creation refused", 8, 5, Scripted::refuse(std::nullopt, 4), 8, 6, true, -1, -1, 4},
        {"cloud refused", 7, 0, Scripted::refuse(2, 3), 7, 3, true, 2, -1, 3},
        {"transport error naming the request", 7, 0, Scripted::transportError(1), 0, 400, true, -1, 7, 1},
        {"transport error with a code only", 8, 0, Scripted::transportError(std::nullopt, 4), 0, 400, true, 4,
         8, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer.script(c.service, c.message, c.answer);
        const std::optional<Frame> reply = request(c.service, c.message, std::string());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->service, c.replyService);
        EXPECT_EQ(reply->messageId, c.replyMessage);
        EXPECT_EQ(reply->transaction.has_value(), c.transaction);
        EXPECT_EQ(errorField(*reply, 1), c.field1);
        EXPECT_EQ(errorField(*reply, 2), c.field2);
        EXPECT_EQ(errorField(*reply, 3), c.field3);
    }
    Scripted noService = Scripted::transportError(1);
    noService.errorService = -1;
    noService.withTransaction = false;
    peer.script(7, 0, noService);
    const std::optional<Frame> bare = request(7, 0, std::string());
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->transaction.has_value());
    EXPECT_EQ(errorField(*bare, 2), -1);

    // A header without message_id, which the client's reader must refuse.
    peer.script(0, 0, Scripted::headerWithoutMessageId());
    client.send(Frame{0, 0, ++transaction, initRequest(clientId('a'))});
    EXPECT_FALSE(client.receive());
    EXPECT_EQ(client.bad(), "a header without message_id");
}

TEST_F(MemoryPeerTest, HandlersServeTheServicesTheyAreRegisteredFor) {
    std::vector<std::string> links;
    peer.handle(9, [&](TransportPeer& p, const TransportPeer::Link& link, const ReceivedFrame& frame) {
        links.push_back(std::to_string(link.connection) + " " + link.account + " " + frame.body);
        p.send(link.connection, Frame{9, frame.messageId + 1, frame.transaction, "answer"});
    });
    // A handler in place of the cloud's.
    peer.handle(7, [](TransportPeer& p, const TransportPeer::Link& link, const ReceivedFrame& frame) {
        p.send(link.connection, Frame{7, 42, frame.transaction, {}});
    });
    ASSERT_NE(openSession(), 0u);
    ASSERT_EQ(request(8, 0, loginRequest("alice", "right"))->messageId, 1);
    const std::optional<Frame> online = request(9, 4, "query");
    ASSERT_TRUE(online);
    EXPECT_EQ(online->messageId, 5);
    EXPECT_EQ(online->transaction, transaction);
    EXPECT_EQ(online->body, "answer");
    EXPECT_EQ(links, std::vector<std::string>{"1 alice query"});
    EXPECT_EQ(request(7, 0, std::string())->messageId, 42);
    // What the peer sends on its own reaches every open connection.
    peer.sendToAll(Frame{10, 7, std::nullopt, "news"});
    const std::optional<Frame> pushed = client.receive();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->service, 10);
    EXPECT_EQ(pushed->body, "news");
    EXPECT_EQ(peer.received(9, 4).size(), 1u);
    EXPECT_EQ(peer.received().size(), 4u);
}

// Clients over real TLS to a listening peer.  The CA file the setting
// names lies in a device root of the test's own.
class TlsPeerTest : public ::testing::Test {
protected:
    TlsPeerTest() {
        lookup.answer("localhost", {{127, 0, 0, 1}});
        peer.addAccount(PeerAccount{"alice", "right", "", true, {}, ""});
        port = peer.listen();
        trust(false);
    }
    ~TlsPeerTest() override {
        peer.stop();
        settings::Settings::instance().TrustedCAFile.set(os::Path(u""));
    }
    void trust(bool otherCa) {
        ASSERT_TRUE(net::testing::writeCaFile(root.hostOf("ca.pem"), otherCa));
        settings::Settings::instance().TrustedCAFile.set(os::Path(u"\\ca.pem"));
    }
    std::unique_ptr<net::TlsConnection> connect() {
        auto connection = std::make_unique<net::TlsConnection>(
            std::make_unique<net::TCPSocket>(os::String(u"localhost"), port), nullptr);
        if (!connection->open(nullptr, nullptr)) return nullptr;
        return connection;
    }

    net::testing::FakeLookup lookup;
    net::testing::ScopedResolver scoped{lookup};
    os::testing::TempDeviceRoot root;
    TransportPeer peer;
    std::uint16_t port = 0;
};

// One logged-in device.
struct Device {
    explicit Device(std::unique_ptr<net::TlsConnection> c) : connection(std::move(c)) {}

    std::unique_ptr<net::TlsConnection> connection;
    std::unique_ptr<FrameClient> client;
    std::int32_t transaction = 0;

    bool logIn(char id) {
        client = std::make_unique<FrameClient>(*connection);
        client->send(Frame{0, 0, ++transaction, initRequest(clientId(id))});
        if (sessionOf(client->receive()) == 0) return false;
        client->send(Frame{8, 0, ++transaction, loginRequest("alice", "right")});
        const std::optional<Frame> reply = client->receive();
        return reply && reply->messageId == 1;
    }
    // Posts kinds {data field, data, commit field, commit} and returns
    // the PushSyncState's sync_data and commit_id.
    std::optional<std::pair<WireFields, WireFields>> sync(const std::string& waypoints,
                                                          std::uint32_t waypointsCommit,
                                                          const std::string& history,
                                                          std::uint32_t historyCommit) {
        WireWriter data;
        data.bytes(1, waypoints).bytes(3, history);
        WireWriter commits;
        commits.varint(2, waypointsCommit).varint(3, historyCommit);
        client->send(Frame{7, 0, ++transaction, WireWriter().message(1, data).message(3, commits).data()});
        std::optional<Frame> reply = client->receive();
        // A notice may come first.
        while (reply && reply->messageId == 2) reply = client->receive();
        WireFields fields, syncData, commitIds;
        if (!reply || reply->messageId != 1 || reply->transaction != transaction ||
            !fields.parse(reply->body) || !syncData.parse(fields.bytes(1)) ||
            !commitIds.parse(fields.bytes(3))) {
            return std::nullopt;
        }
        return std::make_pair(syncData, commitIds);
    }
};

TEST_F(TlsPeerTest, WhatOneDeviceSendsReachesTheStoreAndASecondDevice) {
    Device first{connect()};
    Device second{connect()};
    ASSERT_TRUE(first.connection && second.connection);
    ASSERT_TRUE(first.logIn('1'));
    ASSERT_TRUE(second.logIn('2'));

    // Larger than a TLS record, so that the frame arrives in pieces.
    WireWriter waypoints;
    for (int i = 0; i < 2000; ++i)
        waypoints.message(1, WireWriter().bytes(2, "waypoint " + std::to_string(i)));
    const std::string history = WireWriter().message(1, WireWriter().bytes(1, "Main Street")).data();
    ASSERT_GT(waypoints.data().size(), 16384u);

    const auto sent = first.sync(waypoints.data(), 0, history, 0);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->second.uint32(2), 1u);
    EXPECT_EQ(sent->second.uint32(3), 1u);
    EXPECT_EQ(sent->first.bytes(1), waypoints.data());
    const CloudStore stored = peer.cloud();
    EXPECT_EQ(stored.data(CloudKind::kWaypoints), waypoints.data());
    EXPECT_EQ(stored.data(CloudKind::kFindHistory), history);
    EXPECT_EQ(stored.commit(CloudKind::kSettings), 0u);

    // The second device hears of the change, and its empty stores on
    // commit 0 get the first device's data.
    const std::optional<Frame> notice = second.client->receive();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->service, 7);
    EXPECT_EQ(notice->messageId, 2);
    EXPECT_FALSE(notice->transaction.has_value());
    const auto received = second.sync("", 0, "", 0);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->first.bytes(1), waypoints.data());
    EXPECT_EQ(received->first.bytes(3), history);
    EXPECT_EQ(received->second.uint32(2), 1u);
    second.client->send(
        Frame{7, 4, std::nullopt, WireWriter().message(2, WireWriter().varint(2, 1).varint(3, 1)).data()});
    ASSERT_TRUE(peer.waitForFrames(7, 4, 1));
    // Taking the server's data stored nothing, so the first device heard
    // nothing: the answer to its next post is the next frame it gets.
    EXPECT_EQ(peer.cloud().commit(CloudKind::kWaypoints), 1u);
    const std::string unchanged = WireWriter()
                                      .message(1, WireWriter().bytes(1, waypoints.data()))
                                      .message(3, WireWriter().varint(2, 1))
                                      .data();
    first.client->send(Frame{7, 0, ++first.transaction, unchanged});
    const std::optional<Frame> next = first.client->receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->messageId, 1);
    EXPECT_EQ(next->transaction, first.transaction);
    EXPECT_EQ(peer.cloud().commit(CloudKind::kWaypoints), 1u);
    EXPECT_TRUE(peer.violations().empty()) << peer.violations().front();
}

TEST_F(TlsPeerTest, AClientThatTrustsAnotherCaIsRefusedAtTheHandshake) {
    trust(true);
    EXPECT_EQ(connect(), nullptr);
    trust(false);
    Device device{connect()};
    ASSERT_TRUE(device.connection);
    EXPECT_TRUE(device.logIn('1'));
    EXPECT_TRUE(peer.waitFor([&](const auto&) { return peer.listener()->failedHandshakes() == 1; }));
    EXPECT_EQ(peer.listener()->handshakes(), 1);
}

}  // namespace
}  // namespace services::testing

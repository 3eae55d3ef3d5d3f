// The TLS client against the scripted TLS test server: which certificates
// and names it accepts, the permission, the channel's life (open twice,
// closed operations, resumption), and the streams over it (record-sized
// writes, reads that end at the peer's close or a time-out, peek, seek).
#include "net/tls/TlsConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "app/online/ConnectionPermission.h"
#include "app/online/TrafficCounters.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/threads/Event.h"
#include "net/socket/StreamExceptions.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/HttpScript.h"
#include "net/testing/ScriptedTlsServer.h"
#include "net/testing/TestCertificates.h"
#include "net/tls/NetStream.h"
#include "settings/Settings.h"

namespace net {
namespace {

using testing::FakeLookup;
using testing::Reply;
using testing::ScopedResolver;
using testing::ScriptedTlsServer;
using testing::ServerIdentity;

std::string text(const os::String& s) { return os::toUtf8String(s); }
std::string text(const char16_t* s) { return os::toUtf8String(os::String(s)); }

// A permission that answers a fixed code (or throws) and counts its checks.
class FixedPermission final : public app::ConnectionPermission {
public:
    explicit FixedPermission(std::int32_t code) : code_(code) {}
    std::int32_t check() override {
        // Counted before the throw, so a check that throws is counted too.
        ++checks;
        if (throws) throw os::Exception(u"no status");
        return code_;
    }
    int checks = 0;
    bool throws = false;

private:
    std::int32_t code_;
};

// The server counts a handshake once it has read the client's last
// message, which may be after the client is done.
bool eventually(const std::function<bool()>& condition) {
    // At most 500 pauses of 10 ms, about 5 seconds, then one last look at the condition.
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// What the setting TrustedCAFile leads to: no file, the CA that issued the kTrusted and kOtherName
// certificates, or a CA that issued neither.
enum class Trust { kNone, kTestCa, kOtherCa };

// Names resolve through a table; the CA file the setting names lies in a
// device root of the test's own.
class TlsConnectionTest : public ::testing::Test {
protected:
    // Both names lead to the same loopback address. A test can therefore reach one server under
    // either name, and a different outcome comes from the certificate check and not from the
    // lookup.
    TlsConnectionTest() {
        lookup.answer("localhost", {{127, 0, 0, 1}});
        lookup.answer("elsewhere.invalid", {{127, 0, 0, 1}});
        trust(Trust::kTestCa);
    }
    // The setting lives in a process-wide object and would outlast the device root that holds the
    // file, so it is emptied for the tests that follow.
    ~TlsConnectionTest() override { settings::Settings::instance().TrustedCAFile.set(os::Path(u"")); }

    // Must run before the connection under test is opened. Both CAs are written to the same
    // ca.pem, so a later call replaces the earlier choice, while kNone leaves the file alone and
    // just empties the setting.
    void trust(Trust which) {
        settings::Settings& s = settings::Settings::instance();
        if (which == Trust::kNone) {
            s.TrustedCAFile.set(os::Path(u""));
            return;
        }
        ASSERT_TRUE(testing::writeCaFile(root.hostOf("ca.pem"), which == Trust::kOtherCa));
        s.TrustedCAFile.set(os::Path(u"\\ca.pem"));
    }

    // Nothing is connected until open is called. The permission is passed on as a plain pointer
    // and must outlive the connection.
    static std::unique_ptr<TlsConnection> connectionTo(const char16_t* host, std::uint16_t port,
                                                       app::ConnectionPermission* permission = nullptr) {
        return std::make_unique<TlsConnection>(std::make_unique<TCPSocket>(os::String(host), port),
                                               permission);
    }

    // Content-Length is taken from the body, so an empty body sends 0 and the server has nothing
    // more to wait for. Both parts go through writeAll because a single write may take less than
    // it is given.
    static void sendRequest(NetStream& stream, const std::string& path, const std::string& body = {}) {
        std::string head = "POST " + path +
                           " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\n\r\n";
        os::OutputStream::writeAll(stream.output(), head.data(), static_cast<std::uint32_t>(head.size()));
        if (!body.empty()) {
            os::OutputStream::writeAll(stream.output(), body.data(), static_cast<std::uint32_t>(body.size()));
        }
    }

    FakeLookup lookup;
    // Refers to lookup, so it has to come after it in this list and goes away first.
    ScopedResolver scoped{lookup};
    os::testing::TempDeviceRoot root;
};

TEST_F(TlsConnectionTest, OnlyATrustedCertificateForTheHostNameIsAccepted) {
    struct Case {
        const char* what;
        ServerIdentity identity;
        Trust trust;
        const char16_t* host;
        bool accepted;
    };
    // Neighbouring rows differ in one respect, which pins down the reason for a refusal. The
    // kOtherName certificate, for example, is refused for localhost and accepted for
    // elsewhere.invalid with the same CA trusted, so the host name alone decides.
    const Case cases[] = {
        {"test CA trusted", ServerIdentity::kTrusted, Trust::kTestCa, u"localhost", true},
        {"no CA file", ServerIdentity::kTrusted, Trust::kNone, u"localhost", false},
        {"other CA trusted", ServerIdentity::kTrusted, Trust::kOtherCa, u"localhost", false},
        {"issuer not trusted", ServerIdentity::kUntrustedIssuer, Trust::kTestCa, u"localhost", false},
        {"certificate for another name", ServerIdentity::kOtherName, Trust::kTestCa, u"localhost", false},
        {"that other name asked for", ServerIdentity::kOtherName, Trust::kTestCa, u"elsewhere.invalid", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trust(c.trust);
        // A new server and a new connection per row: a session kept from an accepted row cannot be
        // resumed in a later one and skip the certificate check.
        ScriptedTlsServer server(c.identity);
        server.on("/hello", Reply::text(200, "secret"));
        NetStream stream(connectionTo(c.host, server.port()), nullptr);
        const bool opened = stream.connection().open(nullptr, nullptr);
        EXPECT_EQ(opened, c.accepted) << text(stream.errorText());
        if (c.accepted) {
            EXPECT_EQ(text(stream.errorText()), "");
            sendRequest(stream, "/hello");
            char reply[256] = {};
            // The status line "HTTP/1.1 200 OK" has 15 characters; the 16th byte is the carriage
            // return that ends it.
            const std::uint32_t n = stream.input().read(reply, 16);
            EXPECT_EQ(std::string(reply, n), "HTTP/1.1 200 OK\r");
            EXPECT_TRUE(eventually([&] { return server.handshakes() == 1; }));
        } else {
            // The library's code, whatever its value, follows the text.
            EXPECT_TRUE(std::regex_match(text(stream.errorText()), std::regex("Connection failed: -[0-9]+")))
                << text(stream.errorText());
            // The client gives up on the certificate before it sends its last handshake message,
            // so the server has none to count.
            EXPECT_EQ(server.handshakes(), 0);
            char byte = 0;
            // A failed open leaves the channel closed, so the read throws instead of returning an
            // error value.
            EXPECT_THROW(stream.connection().read(&byte, 1), os::IOException);
        }
    }
}

TEST_F(TlsConnectionTest, AConnectionThatIsNotMadeSaysWhy) {
    // Nobody listens on the port of a server that has gone.
    std::uint16_t port;
    {
        // Running a server first yields a port number that was free a moment ago; after stop a
        // connect to it is refused.
        ScriptedTlsServer gone;
        port = gone.port();
        gone.stop();
    }
    auto unreachable = connectionTo(u"localhost", port);
    EXPECT_FALSE(unreachable->open(nullptr, nullptr));
    // The whole text is compared: no library code follows it, since the failure comes before any
    // handshake, unlike a refused certificate with its "Connection failed: -" and number.
    EXPECT_EQ(text(unreachable->errorText()), "Connection failed");

    // A cancel already set: no connection, the same text.
    ScriptedTlsServer listening;
    os::Event cancel(true, true);
    auto cancelled = connectionTo(u"localhost", listening.port());
    EXPECT_FALSE(cancelled->open(&cancel, nullptr));
    EXPECT_EQ(text(cancelled->errorText()), "Connection failed");

    // A refusing permission: its text, and no socket opened.
    ScriptedTlsServer server;
    FixedPermission roaming(app::ConnectionPermission::kRoamingForbidden);
    auto refused = connectionTo(u"localhost", server.port(), &roaming);
    // A value the permission does not return, so the 3 checked below must have been written by
    // open.
    std::int32_t code = -7;
    EXPECT_FALSE(refused->open(nullptr, &code));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(text(refused->errorText()), "GPRS connection in roaming forbidden by settings.");
    // Gives a connect that should not have happened time to reach the server; without the pause
    // the count could be 0 merely because it was read too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.acceptedConnections(), 0);

    // A check that throws refuses and keeps the code it had.
    roaming.throws = true;
    code = -7;
    // The check throws before it yields a code, so neither the caller's variable nor the stored
    // code changes. That is why -7 survives here and errorText below still gives the roaming text
    // of the earlier refusal.
    EXPECT_FALSE(refused->checkPermission(&code));
    EXPECT_EQ(code, -7);
    EXPECT_EQ(text(refused->errorText()), "GPRS connection in roaming forbidden by settings.");
}

TEST_F(TlsConnectionTest, AnOpenChannelIsKeptAndAClosedOneRefusesWork) {
    ScriptedTlsServer server;
    FixedPermission allowed(app::ConnectionPermission::kAllowed);
    auto connection = connectionTo(u"localhost", server.port(), &allowed);
    char byte = 0;
    // A connection that was not opened yet has no lease, so each of these four calls throws rather
    // than connecting on demand.
    EXPECT_THROW(connection->read(&byte, 1), os::IOException);
    EXPECT_THROW(connection->write("x", 1), os::IOException);
    EXPECT_THROW(connection->flush(), os::IOException);
    EXPECT_THROW(connection->waitReadable(10), os::IOException);

    ASSERT_TRUE(connection->open(nullptr, nullptr)) << text(connection->errorText());
    // The second open finds the channel open and returns true at once. The permission has then
    // been asked once and the server has seen one handshake, as the next two checks show.
    ASSERT_TRUE(connection->open(nullptr, nullptr));
    EXPECT_EQ(allowed.checks, 1);
    EXPECT_TRUE(eventually([&] { return server.handshakes() == 1; }));
    EXPECT_EQ(connection->flush(), 0);
    EXPECT_FALSE(connection->waitReadable(50));  // nothing asked, nothing comes
    EXPECT_EQ(connection->endpoint()->port(), server.port());

    connection->close();
    // A try block instead of EXPECT_THROW, because the message is compared as well as the type.
    try {
        connection->write("x", 1);
        ADD_FAILURE() << "a closed connection wrote";
    } catch (const os::IOException& e) {
        EXPECT_EQ(text(e.message()), "IO Exception");
    }
}

TEST_F(TlsConnectionTest, AReopenedChannelResumesItsSessionForTenMinutes) {
    // The age of the kept session is measured in these ticks, so the test crosses the ten minutes
    // by advancing a counter instead of waiting.
    os::ManualTickSource ticks(5000);
    os::ScopedTickSource installed(ticks);
    ScriptedTlsServer server;
    auto connection = connectionTo(u"localhost", server.port());
    struct Step {
        std::uint32_t advanceMs;
        // The server's running total of resumed handshakes after this step, not a flag for the
        // step itself.
        int resumedAfter;
    };
    // Traced from tick 5000: the full handshake is at 5000, and the next one at 6000 resumes. At
    // 604000 the session is 599000 ms old and still resumes. At 605000 it is 600000 ms old, which
    // already counts as expired. So a resumption does not renew the lifetime. The full handshake
    // at 605000 starts a new one, which is resumed at 606000.
    const Step steps[] = {
        {0, 0},                                         // the first handshake is a full one
        {1000, 1},                                      // resumed
        {TlsContext::kResumptionLifetimeMs - 2000, 2},  // still within the lifetime of the first
        {1000, 2},                                      // past it: a full handshake again
        {1000, 3},                                      // which is the one resumed next
    };
    int handshakes = 0;
    for (const Step& step : steps) {
        ticks.advance(step.advanceMs);
        // Without the close, open would return true on the open channel and make no handshake. In
        // the first step there is nothing to close yet.
        connection->close();
        ASSERT_TRUE(connection->open(nullptr, nullptr)) << text(connection->errorText());
        ++handshakes;
        // Waited for before the resumed count is read, because the server counts a handshake later
        // than the client finishes it.
        EXPECT_TRUE(eventually([&] { return server.handshakes() == handshakes; })) << server.handshakes();
        EXPECT_EQ(server.resumedHandshakes(), step.resumedAfter) << "after " << handshakes;
    }
}

TEST_F(TlsConnectionTest, AWriteTakesOneRecordAndTheRestFollows) {
    ScriptedTlsServer server;
    server.on("/upload", Reply::text(200, "ok"));
    app::TrafficCounters counters;
    NetStream stream(connectionTo(u"localhost", server.port()), &counters);
    ASSERT_TRUE(stream.connection().open(nullptr, nullptr)) << text(stream.errorText());

    std::string body(20000, '\0');
    // A repeating alphabet instead of one letter: 16384 is not a multiple of 26, so a second part
    // sent from the wrong offset would change the body the server compares.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    const std::string head =
        "POST /upload HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n";
    os::OutputStream::writeAll(stream.output(), head.data(), static_cast<std::uint32_t>(head.size()));
    // Write is called directly here, as writeAll would hide the short count. Of 20000 bytes the
    // first call takes 16384, and the caller has to pass on the remaining 3616 itself.
    EXPECT_EQ(stream.output().write(body.data(), 20000), 16384u);
    EXPECT_EQ(stream.output().write(body.data() + 16384, 20000 - 16384), 20000u - 16384u);
    EXPECT_EQ(stream.output().tell(), static_cast<std::int64_t>(head.size() + body.size()));
    // The counter holds the bytes handed to the stream; what TLS adds around them is not included.
    EXPECT_EQ(counters.sent(), head.size() + body.size());

    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests()[0].body, body);
    char reply[15] = {};
    // Takes just the status line without its line end. The rest of the reply stays unread and is
    // not counted, so received is 15.
    EXPECT_EQ(stream.input().read(reply, 15), 15u);
    EXPECT_EQ(std::string(reply, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(counters.received(), 15u);
}

TEST_F(TlsConnectionTest, AReadEndsWhenThePeerCloses) {
    ScriptedTlsServer server;
    // Raw replies carry no HTTP head, so the reads see exactly these bytes followed by the close.
    server.on("/ten", Reply::raw("0123456789").close());
    server.on("/none", Reply::raw("").close());
    app::TrafficCounters counters;
    {
        NetStream stream(connectionTo(u"localhost", server.port()), &counters);
        ASSERT_TRUE(stream.connection().open(nullptr, nullptr)) << text(stream.errorText());
        sendRequest(stream, "/ten");
        // peek leaves the byte for the read and counts it once.
        EXPECT_EQ(stream.input().peek(), '0');
        // A second peek gives the same byte, and the position stays 0 because peeking does not
        // consume it.
        EXPECT_EQ(stream.input().peek(), '0');
        EXPECT_EQ(stream.input().tell(), 0);
        char buffer[20] = {};
        EXPECT_EQ(stream.input().read(buffer, 1), 1u);
        EXPECT_EQ(buffer[0], '0');
        EXPECT_EQ(stream.input().tell(), 1);
        // Asked for more than comes: what came before the close.
        EXPECT_EQ(stream.input().read(buffer, 20), 9u);
        EXPECT_EQ(std::string(buffer, 9), "123456789");
        EXPECT_EQ(stream.input().tell(), 10);
        // One peeked byte and the nine after it: 10 in all. The byte that was peeked twice and
        // then read is not counted again.
        EXPECT_EQ(counters.received(), 10u);
    }
    NetStream stream(connectionTo(u"localhost", server.port()), nullptr);
    ASSERT_TRUE(stream.connection().open(nullptr, nullptr)) << text(stream.errorText());
    sendRequest(stream, "/none");
    char buffer[4];
    // A close before the first byte is reported as a time-out exception, whereas a close after
    // some bytes gives a short count, as with the 9 of 20 above.
    EXPECT_THROW(stream.input().read(buffer, 4), EStreamReadTimeout);
    // A read of zero bytes returns 0 without throwing, even on the stream whose read has just
    // failed.
    EXPECT_EQ(stream.input().read(buffer, 0), 0u);
}

TEST_F(TlsConnectionTest, ASilentPeerTimesTheReadOut) {
    ScriptedTlsServer server;
    server.on("/silent", Reply::silence(30000));
    NetStream stream(connectionTo(u"localhost", server.port()), nullptr);
    ASSERT_TRUE(stream.connection().open(nullptr, nullptr)) << text(stream.errorText());
    sendRequest(stream, "/silent");
    // The request must have arrived before the clock is replaced. Otherwise the fast ticks below
    // could run out a time limit while the request is still on its way.
    ASSERT_TRUE(server.waitForRequests(1));

    os::ManualTickSource ticks(1000);
    os::ScopedTickSource installed(ticks);
    // Atomic because this thread sets it while the clock thread reads it.
    std::atomic<bool> done{false};
    // Moves the ticks on by 5000 ms for about 20 ms of real time. The read measures its time limit
    // in ticks, so it ends after a small part of the real duration.
    std::thread clock([&] {
        while (!done) {
            ticks.advance(5000);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    char buffer[8];
    EXPECT_THROW(stream.input().read(buffer, 8), EStreamReadTimeout);
    // Must be set before the join, since the clock thread loops until it sees it.
    done = true;
    clock.join();
    // The ticks began at 1000; at least the full limit must have passed, so a read that gives up
    // early fails here.
    EXPECT_GE(ticks.ticks() - 1000, kIoTimeoutMs);
    server.stop();
}

TEST_F(TlsConnectionTest, NeitherStreamSeeks) {
    ScriptedTlsServer server;
    // The connection stays closed throughout: the seeks throw by themselves and need no open
    // channel.
    NetStream stream(connectionTo(u"localhost", server.port()), nullptr);
    struct Case {
        const char* expected;
        std::function<void()> seek;
    };
    const Case cases[] = {
        {"NetInputStream is not support seeking.", [&] { stream.input().seek(0, os::kSeekBegin); }},
        {"NetOutputStream is not support seeking.", [&] { stream.output().seek(4, os::kSeekCurrent); }},
    };
    for (const Case& c : cases) {
        try {
            c.seek();
            ADD_FAILURE() << c.expected << ": no exception";
        } catch (const os::IOException& e) {
            EXPECT_EQ(text(e.message()), c.expected);
            EXPECT_EQ(e.errorCode(), -1);
        }
    }
    EXPECT_EQ(text(stream.input().name()), "NetInputStream");
    // The largest 64-bit value stands in for a length that a network stream cannot know.
    EXPECT_EQ(stream.input().size(), ~std::uint64_t{0});
    EXPECT_FALSE(stream.input().atEnd());
}

}  // namespace
}  // namespace net

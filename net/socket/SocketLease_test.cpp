/*
 * Tests connections and leases against a loopback server, with host names answered from
 * FakeLookup's table, and then the endpoint and the connection factory by themselves. A typical
 * test opens a lease, moves some bytes, ends the lease and compares what the server received and
 * how often the lookup was asked. The lookup counts show that addresses are kept between connects.
 */
#include "net/socket/SocketLease.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "base/system/Clock.h"
#include "base/testing/Printers.h"
#include "base/text/Encoding.h"
#include "base/threads/Event.h"
#include "net/socket/ConnectionFactory.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/LoopbackServer.h"

namespace net {
namespace {

using testing::FakeLookup;
using testing::LoopbackServer;
using testing::ScopedResolver;

const IPv4Address kLoopback{127, 0, 0, 1};

// The endpoints' resolver answers from a table; "three.example" has three
// addresses of which only the last has a listener (the others are loopback
// addresses nobody is bound to, so they refuse).
class SocketConnectionTest : public ::testing::Test {
protected:
    SocketConnectionTest() {
        lookup.answer("local.example", {kLoopback});
        lookup.answer("three.example", {{127, 0, 0, 2}, {127, 0, 0, 3}, kLoopback});
    }

    std::unique_ptr<SocketConnection> connectionTo(const char16_t* host, std::uint16_t port) {
        return std::make_unique<SocketConnection>(std::make_unique<TCPSocket>(os::String(host), port));
    }

    // The lookup is declared before the resolver that uses it, so it is built first and destroyed
    // last.
    FakeLookup lookup;
    ScopedResolver scoped{lookup};
    LoopbackServer server;
};

TEST_F(SocketConnectionTest, AHostWhoseFirstAddressesRefuseConnectsToTheNext) {
    auto connection = connectionTo(u"three.example", server.port());
    SocketLeasePtr lease(connection->open(nullptr));
    ASSERT_NE(lease, nullptr) << os::toUtf8String(connection->errorText());
    EXPECT_TRUE(lease->isOpen());
    EXPECT_EQ(connection->endpoint()->addressCount(), 3u);
    EXPECT_EQ(connection->endpoint()->currentAddress(nullptr), kLoopback);
    // The refusals are what the socket saw last.
    EXPECT_EQ(connection->handle().lastError(), 10061);

    const char request[] = "GET";
    EXPECT_EQ(lease->send(request, 3, 0), 3);
    lease.reset();  // the last lease closes the socket
    EXPECT_FALSE(connection->handle().isOpen());
    // Waits for the server to finish with the connection, so that the bytes are complete before
    // they are compared.
    ASSERT_TRUE(server.waitForFinished(1));
    EXPECT_EQ(server.received(), "GET");
    EXPECT_EQ(server.accepts(), 1u);

    // Opened again: connects again, without resolving again.
    lease.reset(connection->open(nullptr));
    ASSERT_NE(lease, nullptr);
    EXPECT_EQ(lookup.calls("three.example"), 1u);
    lease.reset();
    ASSERT_TRUE(server.waitForFinished(2));
}

TEST_F(SocketConnectionTest, ACancelSetBeforeSendingSendsNothing) {
    auto connection = connectionTo(u"local.example", server.port());
    // Unset at first, because open has to connect with it; the same event then governs the lease's
    // later calls.
    os::Event cancel(true, false);
    SocketLeasePtr lease(connection->open(&cancel));
    ASSERT_NE(lease, nullptr);
    cancel.set();
    const char data[] = "never";
    EXPECT_EQ(lease->send(data, 5, 0), -1);
    char buffer[8];
    EXPECT_EQ(lease->recv(buffer, sizeof buffer, 0), -1);
    // An idle connected socket is writable at once, so a false here can come from nothing but the
    // cancel.
    EXPECT_FALSE(lease->waitWritable(kIoTimeoutMs));
    EXPECT_TRUE(lease->isOpen());  // cancelled, not failed
    lease.reset();
    ASSERT_TRUE(server.waitForFinished(1));
    EXPECT_EQ(server.received(), "");
}

TEST_F(SocketConnectionTest, ThePeersCloseClosesAndTheNextOpenReconnects) {
    LoopbackServer closing(LoopbackServer::Behaviour::CloseAtOnce, "bye");
    auto connection = connectionTo(u"local.example", closing.port());
    SocketLeasePtr lease(connection->open(nullptr));
    ASSERT_NE(lease, nullptr);
    // The loop collects the text however it is split; recv waits by itself while nothing has
    // arrived and returns 0 at the peer's close.
    char buffer[16];
    std::string got;
    std::int32_t n;
    while ((n = lease->recv(buffer, sizeof buffer, 0)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(got, "bye");
    EXPECT_FALSE(lease->isOpen());
    // The lease outlives its socket: it can still be called, and answers -1 without I/O.
    EXPECT_EQ(lease->send("x", 1, 0), -1);
    lease.reset();

    lease.reset(connection->open(nullptr));
    ASSERT_NE(lease, nullptr);
    EXPECT_TRUE(lease->isOpen());
    // Two finished connections show that the second open really connected again, while the lookup
    // was asked once.
    ASSERT_TRUE(closing.waitForFinished(2));
    EXPECT_EQ(lookup.calls("local.example"), 1u);
}

TEST_F(SocketConnectionTest, TheLastOfSeveralLeasesClosesAndEachHoldsTheLock) {
    auto connection = connectionTo(u"local.example", server.port());
    SocketLease* first = connection->open(nullptr);
    ASSERT_NE(first, nullptr);
    // References count within one lease, going from 1 to 2 and back, while the connection's use
    // count stays at 1.
    first->addRef();
    first->release();
    EXPECT_TRUE(connection->handle().isOpen());
    // The socket is already open, so this adds a second use and a second hold on the lock without
    // connecting.
    SocketLease* second = connection->open(nullptr);  // same thread: re-entrant
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(connection->useCount(), 2);
    second->release();
    EXPECT_TRUE(connection->handle().isOpen());

    // Another thread's open waits for the lease to end.
    std::atomic<bool> opened{false};
    std::thread other([&] {
        SocketLeasePtr lease(connection->open(nullptr));
        opened = lease != nullptr;
    });
    // Gives the other thread time to reach the lock. Should it start late, the flag is still
    // false, so a slow machine cannot fail the next check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(opened.load());
    // Drops the last use, which closes the socket before the lock is freed; the other thread then
    // connects anew.
    first->release();
    other.join();
    EXPECT_TRUE(opened.load());
    EXPECT_EQ(connection->useCount(), 0);
    EXPECT_FALSE(connection->handle().isOpen());
}

// A derived connection that refuses by its permission check.
class RefusingConnection final : public SocketConnection {
public:
    using SocketConnection::SocketConnection;
    bool checkPermission() override { return false; }
    os::String errorText() override { return os::String(u"not allowed"); }
    // Counting the calls shows when the hook runs, even where no socket was ever open.
    void onClosed() override { ++closes; }
    int closes = 0;
};

TEST_F(SocketConnectionTest, UnresolvedRefusedOrForbiddenHostsGiveNoLease) {
    struct Case {
        const char* name;
        const char16_t* host;
        std::uint16_t port;
        const char16_t* error;
    };
    // An unknown host fails at index 0 and gets 11001. The refused host has one address, so the
    // loop ends at index 1 and keeps 10061.
    const Case cases[] = {
        {"unknown host", u"nowhere.invalid", server.port(), u"Failed to find a server."},
        {"refused", u"local.example", LoopbackServer::refusedPort(), u"Connection declined by server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto connection = connectionTo(c.host, c.port);
        EXPECT_EQ(connection->open(nullptr), nullptr);
        EXPECT_EQ(connection->errorText(), os::String(c.error));
        EXPECT_EQ(connection->useCount(), 0);
    }

    RefusingConnection refusing(std::make_unique<TCPSocket>(os::String(u"local.example"), server.port()));
    // The permission check comes before the endpoint is asked for an address, so this open adds no
    // lookup.
    EXPECT_EQ(refusing.open(nullptr), nullptr);
    EXPECT_EQ(refusing.errorText(), os::String(u"not allowed"));
    EXPECT_EQ(lookup.calls("local.example"), 1u);  // only the refused case asked
    refusing.close();
    // The failed open made no lease and so closed nothing through close, which leaves this single
    // call to be counted.
    EXPECT_EQ(refusing.closes, 1);  // onClosed runs also when already closed

    SocketConnection noEndpoint(nullptr);
    EXPECT_FALSE(noEndpoint.connect(nullptr));
}

TEST_F(SocketConnectionTest, AStoppedOrMissingResolverFailsAtOnce) {
    // With the resolver stopped, getAddress fails at index 0, which open reports just like an
    // unknown host.
    scoped.resolver().stop();
    auto connection = connectionTo(u"local.example", server.port());
    EXPECT_EQ(connection->open(nullptr), nullptr);
    EXPECT_EQ(connection->errorText(), os::String(u"Failed to find a server."));

    // The previous instance is kept and put back below, so that the fixture ends with the resolver
    // it installed.
    const auto saved = DnsResolver::replaceInstance(nullptr);
    TCPSocket endpoint(os::String(u"local.example"), server.port());
    EXPECT_FALSE(endpoint.getAddress(nullptr, 0));
    DnsResolver::replaceInstance(saved);
    EXPECT_EQ(lookup.calls("local.example"), 0u);
}

TEST_F(SocketConnectionTest, AResolutionEndsOnCancelAndWithoutOneAfterAMinute) {
    // The lookup for this name stays unanswered until the release at the end, so a resolution can
    // end by cancel or time-out alone.
    lookup.hold("slow.example");
    os::Event cancel(true, false);
    TCPSocket cancelled(os::String(u"slow.example"), 80);
    std::thread canceller([&] {
        // Cancelling once the lookup is held makes sure that a resolution under way is
        // interrupted, not one that has yet to begin.
        lookup.waitUntilHeld("slow.example");
        cancel.set();
    });
    EXPECT_FALSE(cancelled.getAddress(&cancel, 0));
    canceller.join();

    // No cancel event: the tick source passes the minute.
    os::ManualTickSource ticks(1000);
    os::ScopedTickSource installed(ticks);
    std::atomic<bool> done{false};
    // Steps of 5000 pass a minute after twelve rounds, about 240 ms of real time.
    std::thread clock([&] {
        while (!done) {
            ticks.advance(5000);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    TCPSocket uncancelled(os::String(u"slow.example"), 80);
    EXPECT_FALSE(uncancelled.getAddress(nullptr, 0));
    done = true;
    clock.join();
    EXPECT_GE(ticks.ticks() - 1000, TCPSocket::kResolveLimitMs);
    // Both requests were withdrawn.
    EXPECT_EQ(scoped.resolver().pendingCount(), 0u);
    // Comes after the pending count is read; released earlier, the lookup could finish normally
    // and the count would prove nothing about withdrawal.
    lookup.release();
}

TEST_F(SocketConnectionTest, AddressesAreVisitedByIndexWithinTheList) {
    TCPSocket endpoint(os::String(u"three.example"), 80);
    EXPECT_EQ(endpoint.addressCount(), 0u);  // nothing asked yet
    // Asking for the current address starts the resolution by itself and gives the first one.
    EXPECT_EQ(endpoint.currentAddress(nullptr), (IPv4Address{127, 0, 0, 2}));
    struct Case {
        std::uint32_t index;
        bool found;
        IPv4Address current;
    };
    // The rows run in order on one endpoint, so a failed row expects the address left by the row
    // before. Cut to 16 bits, 0x10002 is index 2, the last address, and 0x10003 is index 3, past
    // the end.
    const Case cases[] = {
        {1, true, {127, 0, 0, 3}},
        {3, false, {127, 0, 0, 3}},       // past the end: current unchanged
        {0x10002, true, {127, 0, 0, 1}},  // taken as 16 bits
        {0x10003, false, {127, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endpoint.getAddress(nullptr, c.index), c.found) << c.index;
        EXPECT_EQ(endpoint.currentAddress(nullptr), c.current) << c.index;
    }
    EXPECT_EQ(lookup.calls("three.example"), 1u);

    // Base's view of the endpoint: resolve by index, zero when none.
    endpoint.resolve(7);
    EXPECT_FALSE(endpoint.hasAddress());
    endpoint.resolve(1);
    EXPECT_EQ(endpoint.address()[3], 3);
}

TEST(TCPConnectionFactory, MakesUnconnectedConnectionsForTheUrlsHostAndPort) {
    struct Case {
        const char16_t* url;
        const char16_t* host;
        std::uint16_t port;
    };
    // The port comes from the scheme when none is written, 80 or 443; a URL without a scheme has
    // to name its port. 65535 is the highest accepted.
    const Case cases[] = {
        {u"http://maps.example/tiles?x=1", u"maps.example", 80},
        {u"https://maps.example", u"maps.example", 443},
        {u"maps.example:8080/path", u"maps.example", 8080},
        {u"http://127.0.0.1:65535", u"127.0.0.1", 65535},
    };
    TCPConnectionFactory factory;
    for (const Case& c : cases) {
        const auto connection = factory.createConnection(os::String(c.url));
        ASSERT_NE(connection, nullptr) << os::toUtf8String(os::String(c.url));
        EXPECT_EQ(connection->endpoint()->host(), os::String(c.host));
        EXPECT_EQ(connection->endpoint()->port(), c.port);
        EXPECT_FALSE(connection->handle().isOpen());
    }
    // Refused in turn: nothing at all, no host, neither scheme nor port, port 0, a port one above
    // 16 bits, and a port with a letter in it.
    for (const char16_t* bad :
         {u"", u"http://", u"maps.example", u"http://host:0", u"http://host:65536", u"http://host:8o"})
        EXPECT_EQ(factory.createConnection(os::String(bad)), nullptr) << os::toUtf8String(os::String(bad));
}

}  // namespace
}  // namespace net

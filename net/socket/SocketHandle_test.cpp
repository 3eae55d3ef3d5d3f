/*
 * Exercises the socket calls over real loopback connections, with LoopbackServer as the peer, and
 * checks error texts and exception messages without any network. Waits that should fail are ended
 * by a 0 ms limit, a cancel event that is already set or a hand-driven tick source, so no test
 * sits through a real minute.
 */
#include "net/socket/SocketHandle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "base/system/Clock.h"
#include "base/testing/Printers.h"
#include "base/threads/Event.h"
#include "net/socket/StreamExceptions.h"
#include "net/testing/LoopbackServer.h"

namespace net {
namespace {

using testing::LoopbackServer;

const IPv4Address kLoopback{127, 0, 0, 1};

TEST(SocketErrorText, EveryCodeHasItsTextAndOthersTheirNumber) {
    struct Case {
        std::int32_t code;
        const char16_t* text;
    };
    // The last three codes have no row in the table and so show the numbered form, a negative code
    // included.
    const Case cases[] = {
        {0, u"Success."},
        {10050, u"Internal error in network functioning."},
        {10051, u"Network access error."},
        {10052, u"Connection broken."},
        {10053, u"Connection interrupted."},
        {10054, u"Connection broken by a remote network node."},
        {10057, u"Impossible to connect."},
        {10060, u"The server request timed out."},
        {10061, u"Connection declined by server."},
        {10064, u"Connection error. Problems with remote server."},
        {10065, u"Server connection error."},
        {11001, u"Failed to find a server."},
        {10035, u"Error code: 10035."},
        {10107, u"Error code: 10107."},
        {-1, u"Error code: -1."},
    };
    for (const Case& c : cases) EXPECT_EQ(socketErrorText(c.code), os::String(c.text)) << c.code;

    // The record's text follows its stored error, which would-block never
    // replaces, and which an unrelated later error does not reach.
    SocketHandle record;
    // Setting errno by hand stands in for a failing socket call; socketLastError turns it into the
    // Winsock number and stores it.
    errno = ECONNREFUSED;
    EXPECT_EQ(socketLastError(record), 10061);
    errno = EWOULDBLOCK;
    EXPECT_EQ(socketLastError(record), 10035);
    errno = ENOENT;
    EXPECT_EQ(socketErrorText(record), os::String(u"Connection declined by server."));
}

TEST(ConnectAddress, ListeningRefusedAndNonRoutable) {
    LoopbackServer server;
    struct Case {
        const char* name;
        IPv4Address address;
        std::uint16_t port;
        std::uint32_t limitMs;
        bool connects;
    };
    const Case cases[] = {
        {"listening", kLoopback, server.port(), kConnectTimeoutMs, true},
        {"refused", kLoopback, LoopbackServer::refusedPort(), kConnectTimeoutMs, false},
        // No answer ever comes from there: the 0 ms limit ends the wait.
        {"non-routable", {10, 255, 255, 1}, 9, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketHandle record;
        EXPECT_EQ(connectAddress(record, c.address, c.port, nullptr, c.limitMs), c.connects);
        EXPECT_EQ(record.isOpen(), c.connects);
    }

    // Connected once more because the loop's records are gone by now, and the stored error has to
    // be read after the failure.
    SocketHandle refused;
    ASSERT_FALSE(connectAddress(refused, kLoopback, LoopbackServer::refusedPort(), nullptr));
    EXPECT_EQ(refused.lastError(), 10061);
    EXPECT_EQ(socketErrorText(refused), os::String(u"Connection declined by server."));

    // Timed out, or refused by the machine's routing where no route leads
    // there.
    SocketHandle nowhere;
    // With 0 ms, waitSocket stores 10060 before its first poll; a connect that fails at once skips
    // the wait and keeps its own code.
    ASSERT_FALSE(connectAddress(nowhere, {10, 255, 255, 1}, 9, nullptr, 0));
    EXPECT_TRUE(nowhere.lastError() == 10060 || nowhere.lastError() == 10051 || nowhere.lastError() == 10065)
        << nowhere.lastError();
}

TEST(ConnectAddress, ASetCancelEventStopsTheWait) {
    // The event is set from the start, so the wait ends on its first check and the default limit
    // of 60000 ms plays no part.
    os::Event cancel(true, true);
    SocketHandle record;
    EXPECT_FALSE(connectAddress(record, {10, 255, 255, 1}, 9, &cancel));
    // connectAddress closes the socket after a cancel, whereas a cancelled waitSocket on its own
    // leaves it open.
    EXPECT_FALSE(record.isOpen());
}

class ConnectedSocket : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on an open
    // record.
    void SetUp() override { ASSERT_TRUE(connectAddress(record, kLoopback, server.port(), nullptr)); }

    // Declared before the record, so it is destroyed after it: the client side closes while the
    // server still exists.
    LoopbackServer server{LoopbackServer::Behaviour::Record};
    SocketHandle record;
};

TEST_F(ConnectedSocket, WaitsEndByLimitByCancelOrWhenReady) {
    // A silent peer: nothing to read.
    EXPECT_FALSE(waitSocket(record, true, false, nullptr, 0));
    EXPECT_EQ(record.lastError(), kWsaETimedOut);
    EXPECT_TRUE(record.isOpen());  // a time-out keeps the socket

    // Clears the 10060 left by the time-out above; otherwise the check after the cancel could not
    // tell an untouched error from a new one.
    record.setLastError(0);
    os::Event cancel(true, true);
    EXPECT_FALSE(waitSocket(record, true, false, &cancel, kIoTimeoutMs));
    EXPECT_EQ(record.lastError(), 0);  // a cancel leaves the error alone

    // Asking for neither direction returns before the clock is looked at, so the long limit costs
    // nothing.
    EXPECT_FALSE(waitSocket(record, false, false, nullptr, kIoTimeoutMs));
    // A freshly connected socket has room in its send buffer, so it is writable at once.
    EXPECT_TRUE(waitSocket(record, false, true, nullptr, kIoTimeoutMs));
}

TEST_F(ConnectedSocket, TheLimitIsCountedOnTheTickSource) {
    os::ManualTickSource ticks(5000);
    os::ScopedTickSource installed(ticks);
    std::atomic<bool> done{false};
    // The main thread is blocked inside waitSocket, so time has to be moved from another one. Six
    // steps of 10000 reach the 60000 limit after roughly 120 ms of real time, while each poll
    // still lasts its real slice.
    std::thread clock([&] {
        // Moves time on until the wait has ended; no real minute passes.
        while (!done) {
            ticks.advance(10000);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_FALSE(waitSocket(record, true, false, nullptr, kIoTimeoutMs));
    // Must come before the join, as the clock thread loops until it sees this.
    done = true;
    clock.join();
    EXPECT_EQ(record.lastError(), kWsaETimedOut);
    EXPECT_GE(ticks.ticks() - 5000, kIoTimeoutMs);
}

TEST(SocketRecv, ThePeersCloseClosesTheSocket) {
    LoopbackServer server(LoopbackServer::Behaviour::CloseAtOnce, "hello");
    SocketHandle record;
    ASSERT_TRUE(connectAddress(record, kLoopback, server.port(), nullptr));
    char buffer[16];
    std::string got;
    // TCP may deliver the text in several pieces, so the loop gathers them; the bound of 10 keeps
    // a socket that fails to close from looping for ever.
    for (int i = 0; i < 10 && record.isOpen(); ++i) {
        // The peer's close counts as readable too, so the wait also succeeds for the final receive
        // that returns 0.
        ASSERT_TRUE(waitSocket(record, true, false, nullptr, 5000));
        const std::int32_t n = socketRecv(record, buffer, sizeof buffer, 0);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        if (n == 0) {
            EXPECT_FALSE(record.isOpen());
        }
    }
    EXPECT_EQ(got, "hello");
    EXPECT_FALSE(record.isOpen());
    EXPECT_EQ(socketRecv(record, buffer, sizeof buffer, 0), -1);
}

TEST(StreamExceptions, AreInputOutputErrorsWithFixedMessages) {
    struct Case {
        // Wrapping each throw in a function lets different exception types share one table.
        std::function<void()> raise;
        const char16_t* message;
    };
    const Case cases[] = {
        {[] { throw EStreamReadTimeout(); }, u"Stream read timeout"},
        {[] { throw EStreamWriteFailed(); }, u"Stream write failed"},
        {[] { throw EStreamException(u"Stream fail"); }, u"Stream fail"},
        {[] { throw SocketException(os::String(u"socket")); }, u"socket"},
        {[] { throw HTTPProtocolException(os::String(u"protocol")); }, u"protocol"},
    };
    // Catching by the base class checks the inheritance as well: a type not derived from
    // os::IOException would escape the handler and fail the test.
    for (const Case& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const os::IOException& e) {
            EXPECT_EQ(os::String(e.message()), os::String(c.message));
            EXPECT_EQ(e.errorCode(), -1);
        }
    }
}

}  // namespace
}  // namespace net

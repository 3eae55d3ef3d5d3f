// The counting connections over a real loopback socket: the bytes sent and
// received land in the traffic counters, receives of nothing add nothing,
// and a connection the permission refuses never reaches the listener and
// names its reason.
#include "net/socket/CountingSocketStream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/online/ConnectionPermission.h"
#include "app/online/TrafficCounters.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "base/testing/Printers.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/UsableNetwork.h"
#include "settings/Settings.h"

namespace net {
namespace {

using testing::UsableNetwork;

// Plain ASCII is valid UTF-8 as it stands, so the byte count of the text can be passed on
// directly.
os::String ascii(const std::string& text) { return os::fromUtf8(text.data(), text.size()); }

// A listening socket on 127.0.0.1 at a port the system picks.
class Listener {
public:
    // Listening starts here, so a client's connect can complete in the system's backlog before
    // anyone calls accept.
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        // The address was bound with port 0, so the real port is known only from getsockname, in
        // network byte order.
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    os::String url() const { return ascii("http://127.0.0.1:" + std::to_string(port_) + "/forecast"); }
    // A connection waiting to be accepted, taken without blocking.
    int takeWaiting() {
        // Non-blocking mode covers just this one accept: an empty queue gives -1 at once, and the
        // old flags come back so that later accepts block again. A descriptor that is returned
        // belongs to the caller.
        const int flags = ::fcntl(fd_, F_GETFL);
        ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
        const int peer = ::accept(fd_, nullptr, nullptr);
        ::fcntl(fd_, F_SETFL, flags);
        return peer;
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Member order matters: resolver_ is built over lookup_ and factory_ takes the address of
// counters_, so each is declared after what it refers to.
class CountingSocketStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        app::ConnectionStatus::install(&network_);
        lookup_.answer("127.0.0.1", {{127, 0, 0, 1}});
    }
    void TearDown() override {
        // network_ is a member of the fixture, so it is taken out of the process-wide place before
        // it is destroyed.
        app::ConnectionStatus::install(nullptr);
        app::testing::freshSettings();
    }

    UsableNetwork network_;
    testing::FakeLookup lookup_;
    testing::ScopedResolver resolver_{lookup_};
    app::TrafficCounters counters_;
    Listener listener_;
    ServiceConnectionFactory factory_{&counters_};
};

TEST_F(CountingSocketStreamTest, BytesSentAndReceivedOverLoopbackAreCounted) {
    std::unique_ptr<SocketConnection> connection = factory_.createConnection(listener_.url());
    ASSERT_NE(connection, nullptr);
    EXPECT_FALSE(connection->handle().isOpen()) << "handed out unopened";

    // The peer reads the request, answers seven bytes and closes.
    std::string request;
    // accept and recv block, so the peer needs its own thread while the test thread opens and
    // sends. Until the join, request belongs to this thread.
    std::thread peer([this, &request] {
        const int fd = ::accept(listener_.fd(), nullptr, nullptr);
        char buffer[64];
        // TCP keeps no message borders: the five bytes may come in several pieces, so the loop
        // collects until it has them or the stream ends.
        while (request.size() < 5) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        ::send(fd, "sunny!\n", 7, MSG_NOSIGNAL);
        ::close(fd);
    });

    SocketLeasePtr lease(connection->open(nullptr));
    ASSERT_NE(lease, nullptr);
    EXPECT_EQ(lease->send("GET /", 5, 0), 5);
    std::string answer;
    char buffer[16];
    // The answer may also arrive in pieces, so reading goes on until recv reports the end with 0.
    // A negative result ends the loop too, but fails the check.
    for (;;) {
        const std::int32_t n = lease->recv(buffer, sizeof buffer, 0);
        if (n <= 0) {
            EXPECT_EQ(n, 0) << "the peer's end of data";
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    // Only after the join may request be read here without a race.
    peer.join();
    EXPECT_EQ(request, "GET /");
    EXPECT_EQ(answer, "sunny!\n");
    // "GET /" is 5 bytes and "sunny!\n" is 7. The last recv returned 0 and must leave the total at
    // 7.
    EXPECT_EQ(counters_.sent(), 5u);
    EXPECT_EQ(counters_.received(), 7u);

    // The end of data closed the socket: nothing more moves or counts.
    EXPECT_EQ(lease->recv(buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(lease->send("x", 1, 0), -1);
    EXPECT_EQ(counters_.sent(), 5u);
    EXPECT_EQ(counters_.received(), 7u);
}

// Both refusals run through the same steps: a setting of 1 over a usable network gives permission
// error 1, and a setting of 0 over an unusable network gives 4.
TEST_F(CountingSocketStreamTest, ARefusedConnectionNeverReachesThePeerAndNamesItsReason) {
    struct Case {
        std::int32_t chosen;
        bool usable;
        const char16_t* text;
    } const cases[] = {
        {1, true, u"Connection forbidden by settings."},
        {0, false, u"Can't establish network connection."},
    };
    for (const Case& c : cases) {
        settings::Settings::instance().InetPermission.set(c.chosen);
        class Down final : public app::ConnectionStatus {
        public:
            bool cellularDataActive() override { return false; }
            bool radioPresent() override { return false; }
            bool roaming() override { return false; }
            bool networkUsable() override { return false; }
        } down;
        // down lives only for this pass of the loop, so network_ is installed again at the end of
        // the pass, before down is destroyed.
        if (!c.usable) app::ConnectionStatus::install(&down);
        std::unique_ptr<SocketConnection> connection = factory_.createConnection(listener_.url());
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(connection->open(nullptr), nullptr);
        EXPECT_FALSE(connection->handle().isOpen());
        EXPECT_EQ(connection->errorText(), os::String(c.text));
        EXPECT_EQ(static_cast<CountingSocketStream&>(*connection).permissionError(), c.usable ? 1 : 4);
        // The non-blocking accept looks at the listener's own queue, so this shows that no connect
        // arrived, not merely that open returned null.
        EXPECT_EQ(listener_.takeWaiting(), -1) << "no connection was made";
        app::ConnectionStatus::install(&network_);
    }
    EXPECT_EQ(counters_.sent(), 0u);
    // The permission is judged before the host is resolved, so a refusal costs no lookup either.
    EXPECT_EQ(lookup_.calls("127.0.0.1"), 0u) << "nothing was even looked up";
}

// A factory given no counters counts into the application's.
TEST_F(CountingSocketStreamTest, WithoutCountersOfItsOwnTheFactoryCountsIntoTheApplications) {
    // The derived class fills the inherited trafficStats_ itself, so that there are application
    // counters for the factory to fall back on.
    class CountingApplication final : public app::testing::QuietApplication {
    public:
        CountingApplication() { trafficStats_ = std::make_unique<app::TrafficCounters>(); }
    } application;
    ASSERT_NE(application.trafficStats(), nullptr);
    ServiceConnectionFactory factory;
    std::unique_ptr<SocketConnection> connection = factory.createConnection(listener_.url());
    ASSERT_NE(connection, nullptr);
    SocketLeasePtr lease(connection->open(nullptr));
    ASSERT_NE(lease, nullptr);
    // One thread is enough here: the system finished the handshake from the backlog, so open could
    // return before this accept.
    const int peer = ::accept(listener_.fd(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(lease->send("abc", 3, 0), 3);
    ASSERT_EQ(::send(peer, "de", 2, MSG_NOSIGNAL), 2);
    char buffer[4];
    std::int32_t got = 0;
    // Each pass asks only for what is still missing. After one byte it asks for 1 more at buffer +
    // 1, so the total cannot pass the 2 bytes sent.
    while (got < 2) {
        const std::int32_t n = lease->recv(buffer + got, 2 - static_cast<std::uint32_t>(got), 0);
        if (n <= 0) break;
        got += n;
    }
    ::close(peer);
    EXPECT_EQ(application.trafficStats()->sent(), 3u);
    EXPECT_EQ(application.trafficStats()->received(), 2u);
    EXPECT_EQ(counters_.sent(), 0u) << "the fixture's counters were not given";
}

// A bad URL is turned down when the connection is created, not when it is opened. The cases are an
// empty text, a scheme with no host, a port with no host, and the ports 0, 99999 (above 65535) and
// one with a letter in it.
TEST_F(CountingSocketStreamTest, AUrlWithoutAHostGivesNoConnection) {
    for (const char16_t* url : {u"", u"http://", u"http://:80/", u"host:0", u"host:99999", u"host:8x"})
        EXPECT_EQ(factory_.createConnection(os::String(url)), nullptr) << os::toUtf8String(os::String(url));
}

}  // namespace
}  // namespace net

// The plain connections over a real loopback socket: the bytes written and
// read land in the traffic counters, reads of nothing add nothing, and a
// connection the permission refuses never reaches the listener and names
// its reason.
#include "screens/mapscreen/CountingConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "app/online/ConnectionPermission.h"
#include "app/online/TrafficCounters.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "base/testing/Printers.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "settings/Settings.h"

namespace screens {
namespace {

class UsableNetwork final : public app::ConnectionStatus {
public:
    bool cellularDataActive() override { return false; }
    bool radioPresent() override { return false; }
    bool roaming() override { return false; }
    bool networkUsable() override { return true; }
};

os::String ascii(const std::string& text) {
    os::String out;
    for (const char c : text) out.appendChar(static_cast<char16_t>(c));
    return out;
}

// A listening socket on 127.0.0.1 at a port the system picks.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    os::String uri() const { return ascii("http://127.0.0.1:" + std::to_string(port_) + "/forecast"); }
    std::uint16_t port() const { return port_; }
    // A connection waiting to be accepted, taken without blocking.
    int takeWaiting() {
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

class CountingConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        app::ConnectionStatus::install(&network_);
    }
    void TearDown() override {
        app::ConnectionStatus::install(nullptr);
        app::testing::freshSettings();
    }

    UsableNetwork network_;
    app::TrafficCounters counters_;
    Listener listener_;
    PlainConnectionFactory factory_{&counters_};
};

TEST_F(CountingConnectionTest, BytesSentAndReceivedOverLoopbackAreCounted) {
    std::unique_ptr<os::SocketConnection> connection = factory_.createConnection(listener_.uri());
    ASSERT_NE(connection, nullptr);
    EXPECT_FALSE(connection->isOpen()) << "handed out unopened";

    // The peer reads the request, answers seven bytes and closes.
    std::string request;
    std::thread peer([this, &request] {
        const int fd = ::accept(listener_.fd(), nullptr, nullptr);
        char buffer[64];
        while (request.size() < 5) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        ::send(fd, "sunny!\n", 7, MSG_NOSIGNAL);
        ::close(fd);
    });

    ASSERT_TRUE(connection->open(5000));
    EXPECT_EQ(connection->name(), ascii("127.0.0.1:" + std::to_string(listener_.port())));
    EXPECT_EQ(connection->write("GET /", 5, 0), 5);
    std::string answer;
    char buffer[16];
    for (;;) {
        const std::int32_t n = connection->read(buffer, sizeof buffer, 0);
        if (n <= 0) {
            EXPECT_EQ(n, 0) << "the peer's end of data";
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    peer.join();
    EXPECT_EQ(request, "GET /");
    EXPECT_EQ(answer, "sunny!\n");
    EXPECT_EQ(counters_.sent(), 5u);
    EXPECT_EQ(counters_.received(), 7u);

    // A read at the end, and one on a closed connection, add nothing.
    EXPECT_EQ(connection->read(buffer, sizeof buffer, 0), 0);
    connection->close();
    EXPECT_EQ(connection->read(buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(connection->write("x", 1, 0), -1);
    EXPECT_EQ(counters_.sent(), 5u);
    EXPECT_EQ(counters_.received(), 7u);
}

TEST_F(CountingConnectionTest, ARefusedConnectionNeverReachesThePeerAndNamesItsReason) {
    struct Case {
        std::int32_t chosen;
        bool usable;
        const char16_t* name;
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
        if (!c.usable) app::ConnectionStatus::install(&down);
        std::unique_ptr<os::SocketConnection> connection = factory_.createConnection(listener_.uri());
        ASSERT_NE(connection, nullptr);
        EXPECT_FALSE(connection->open(5000));
        EXPECT_FALSE(connection->isOpen());
        EXPECT_EQ(connection->name(), os::String(c.name));
        EXPECT_EQ(static_cast<CountingConnection&>(*connection).permissionError(), c.usable ? 1 : 4);
        EXPECT_EQ(listener_.takeWaiting(), -1) << "no connection was made";
        EXPECT_EQ(connection->write("x", 1, 0), -1);
        app::ConnectionStatus::install(&network_);
    }
    EXPECT_EQ(counters_.sent(), 0u);
}

// A factory given no counters counts into the application's.
TEST_F(CountingConnectionTest, WithoutCountersOfItsOwnTheFactoryCountsIntoTheApplications) {
    class CountingApplication final : public app::testing::QuietApplication {
    public:
        CountingApplication() { trafficStats_ = std::make_unique<app::TrafficCounters>(); }
    } application;
    ASSERT_NE(application.trafficStats(), nullptr);
    PlainConnectionFactory factory;
    std::unique_ptr<os::SocketConnection> connection = factory.createConnection(listener_.uri());
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->open(5000));
    const int peer = ::accept(listener_.fd(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(connection->write("abc", 3, 0), 3);
    ASSERT_EQ(::send(peer, "de", 2, MSG_NOSIGNAL), 2);
    char buffer[4];
    std::int32_t got = 0;
    while (got < 2) {
        const std::int32_t n = connection->read(buffer + got, 2 - static_cast<std::uint32_t>(got), 0);
        if (n <= 0) break;
        got += n;
    }
    ::close(peer);
    EXPECT_EQ(application.trafficStats()->sent(), 3u);
    EXPECT_EQ(application.trafficStats()->received(), 2u);
    EXPECT_EQ(counters_.sent(), 0u) << "the fixture's counters were not given";
}

TEST_F(CountingConnectionTest, AUriWithoutAHostGivesNoConnection) {
    for (const char16_t* uri : {u"", u"http://", u"http://:80/", u"host:0", u"host:99999", u"host:8x"})
        EXPECT_EQ(factory_.createConnection(os::String(uri)), nullptr) << os::toUtf8String(os::String(uri));
}

}  // namespace
}  // namespace screens

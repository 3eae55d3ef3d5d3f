// The host and port a connection takes from a URI, and a connection to a
// loopback port that nobody listens on.
#include "base/system/SocketConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "base/testing/Printers.h"
#include "base/text/Encoding.h"

namespace os {
namespace {

TEST(SocketConnection, TheUriGivesTheHostAndThePort) {
    struct Case {
        const char16_t* uri;
        bool ok;
        const char16_t* host;
        std::uint16_t port;
    } const cases[] = {
        {u"http://weather.example.org/forecast?x=1", true, u"weather.example.org", 80},
        {u"https://example.org", true, u"example.org", 443},
        {u"http://127.0.0.1:8080/a", true, u"127.0.0.1", 8080},
        {u"example.org:7390", true, u"example.org", 7390},
        {u"ftp://example.org", true, u"example.org", 0},
        {u"example.org:65535#top", true, u"example.org", 65535},
        {u"", false, u"", 0},
        {u"http://", false, u"", 0},
        {u"http://:80", false, u"", 0},
        {u"example.org:", false, u"", 0},
        {u"example.org:0", false, u"", 0},
        {u"example.org:65536", false, u"", 0},
        {u"example.org:123456", false, u"", 0},
        {u"example.org:-1", false, u"", 0},
    };
    for (const Case& c : cases) {
        String host;
        std::uint16_t port = 0;
        EXPECT_EQ(splitHostPort(String(c.uri), host, port), c.ok) << toUtf8String(String(c.uri));
        if (c.ok) {
            EXPECT_EQ(host, String(c.host)) << toUtf8String(String(c.uri));
            EXPECT_EQ(port, c.port) << toUtf8String(String(c.uri));
        }
    }
}

TEST(SocketConnection, APortNobodyListensOnIsRefused) {
    // A port that was just free: bound, then closed without listening.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);

    SocketConnection connection(
        std::make_unique<SystemTcpSocket>(String(u"127.0.0.1"), ntohs(address.sin_port)));
    EXPECT_FALSE(connection.open(2000));
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(connection.lastError(), 10061) << "connection refused";
    char byte = 0;
    EXPECT_EQ(connection.read(&byte, 1, 0), -1);
}

// No name lookup leaves the machine: a host with no name resolves to nothing.
TEST(SocketConnection, AHostThatDoesNotResolveIsNotFound) {
    SocketConnection connection(std::make_unique<SystemTcpSocket>(String(), 80));
    EXPECT_FALSE(connection.open(2000));
    EXPECT_EQ(connection.lastError(), 11001);
}

}  // namespace
}  // namespace os

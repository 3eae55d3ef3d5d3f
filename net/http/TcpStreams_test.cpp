#include "net/http/TcpStreams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/testing/Printers.h"
#include "base/text/Encoding.h"
#include "net/socket/SocketLease.h"
#include "net/socket/StreamExceptions.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/ScriptedHttpServer.h"

namespace net {
namespace {

using testing::Reply;

class TcpStreamsTest : public ::testing::Test {
protected:
    TcpStreamsTest() { lookup.answer("127.0.0.1", {{127, 0, 0, 1}}); }

    testing::FakeLookup lookup;
    testing::ScopedResolver scoped{lookup};
    testing::ScriptedHttpServer server;
};

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const os::Exception& e) {
        return os::toUtf8String(e.messageText());
    }
    return "no exception";
}

TEST_F(TcpStreamsTest, ARequestGoesOutAndTheAnswerComesBackByteForByte) {
    server.next(Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok").close());
    SocketConnection connection(std::make_unique<TCPSocket>(os::String(u"127.0.0.1"), server.port()));
    SocketLeasePtr lease(connection.open(nullptr));
    ASSERT_NE(lease, nullptr) << os::toUtf8String(connection.errorText());

    TCPOutputStream output(lease.get());
    TCPInputStream input(lease.get());
    const std::string request = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    EXPECT_EQ(output.write(request.data(), static_cast<std::uint32_t>(request.size())), request.size());
    EXPECT_EQ(output.tell(), static_cast<std::int64_t>(request.size()));

    // A peeked byte is not counted until it is taken.
    EXPECT_EQ(input.peekByte(), 'H');
    EXPECT_EQ(input.peekByte(), 'H');
    EXPECT_EQ(input.tell(), 0);
    std::string answer;
    char block[5];
    while (std::uint32_t got = input.read(block, sizeof block)) answer.append(block, got);
    EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    EXPECT_EQ(input.tell(), static_cast<std::int64_t>(answer.size()));
    // The peer's close is the end: the lease is dropped.
    EXPECT_TRUE(input.atEnd());
    EXPECT_EQ(input.readByte(), -1);
    EXPECT_EQ(input.peekByte(), -1);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests()[0].raw, request);
}

TEST_F(TcpStreamsTest, ClosedStreamsReportTheClosedSocket) {
    SocketConnection connection(std::make_unique<TCPSocket>(os::String(u"127.0.0.1"), server.port()));
    SocketLeasePtr lease(connection.open(nullptr));
    ASSERT_NE(lease, nullptr);
    TCPOutputStream output(lease.get());
    TCPInputStream input(lease.get());
    output.close();
    input.close();
    EXPECT_EQ(messageOf([&] { output.writeByte('x'); }), "Socket is closed");
    char byte;
    EXPECT_EQ(input.read(&byte, 1), 0u);
    EXPECT_TRUE(input.atEnd());
    EXPECT_EQ(os::toUtf8String(output.name()), "TCPOutputStream");
    EXPECT_EQ(os::toUtf8String(input.name()), "TCPInputStream");
    EXPECT_EQ(input.size(), 0xFFFFFFFFu);
    // The streams held references of their own: the lease is still open.
    EXPECT_TRUE(lease->isOpen());
}

TEST_F(TcpStreamsTest, ASendOnASocketThePeerDroppedFails) {
    SocketConnection connection(std::make_unique<TCPSocket>(os::String(u"127.0.0.1"), server.port()));
    SocketLeasePtr lease(connection.open(nullptr));
    ASSERT_NE(lease, nullptr);
    TCPOutputStream output(lease.get());
    connection.handle().close();
    EXPECT_NE(messageOf([&] { output.writeByte('x'); }), "no exception");
}

}  // namespace
}  // namespace net

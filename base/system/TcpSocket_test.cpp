#include "base/system/TcpSocket.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "base/testing/Printers.h"

namespace os {
namespace {

class TestSocket : public Socket {
public:
    ~TestSocket() override {
        // The endpoint's host text must still be there while its record goes.
        hostSeenAtDestruction = owner ? owner->host() : String(u"(none)");
    }
    static String hostSeenAtDestruction;
    const TCPSocket* owner = nullptr;
};
String TestSocket::hostSeenAtDestruction;

class TestEndpoint : public TCPSocket {
public:
    explicit TestEndpoint(const std::uint8_t* answer)
        : TCPSocket(new TestSocket(), String(u"gps.example.org"), 8080), answer_(answer) {
        static_cast<TestSocket*>(socket_)->owner = this;
    }
    void resolve(std::int32_t addressIndex) override {
        ++resolveCalls;
        lastIndex = addressIndex;
        if (answer_) {
            for (int i = 0; i < 4; ++i) address_[i] = answer_[i];
        }
    }
    Socket& record() { return *socket_; }

    int resolveCalls = 0;
    std::int32_t lastIndex = -1;

private:
    const std::uint8_t* answer_;
};

TEST(Socket, CaptureErrorKeepsTheLastRealError) {
    struct Step {
        int error;
        std::int32_t result;
        std::int32_t stored;
    } const steps[] = {
        {0, 0, 0},                // nothing failed yet
        {EWOULDBLOCK, 10035, 0},  // pending, not a failure
        {ECONNREFUSED, 10061, 10061},
        {EWOULDBLOCK, 10035, 10061},  // would-block after a real error keeps it
        {EINPROGRESS, 10035, 10061},
        {0, 10061, 10061},
        {ETIMEDOUT, 10060, 10060},  // a later real error replaces it
        {ECONNRESET, 10054, 10054},
    };
    TestEndpoint endpoint(nullptr);
    Socket& socket = endpoint.record();
    for (const Step& s : steps) {
        errno = s.error;
        EXPECT_EQ(s.result, socket.captureError()) << s.error;
        EXPECT_EQ(s.stored, socket.lastError()) << s.error;
        EXPECT_EQ(s.stored, endpoint.lastError()) << s.error;
    }
}

TEST(TCPSocket, AddressResolvesOnlyWhileUnset) {
    const std::uint8_t answer[4] = {192, 168, 0, 7};
    TestEndpoint endpoint(answer);
    EXPECT_FALSE(endpoint.hasAddress());
    const std::uint8_t* a = endpoint.address();
    EXPECT_EQ(1, endpoint.resolveCalls);
    EXPECT_EQ(0, endpoint.lastIndex);
    EXPECT_EQ(192, a[0]);
    EXPECT_EQ(7, a[3]);
    EXPECT_TRUE(endpoint.hasAddress());
    endpoint.address();
    EXPECT_EQ(1, endpoint.resolveCalls);  // already set: no second resolution

    // One non-zero byte is an address too.
    const std::uint8_t last[4] = {0, 0, 0, 1};
    TestEndpoint other(last);
    other.address();
    EXPECT_TRUE(other.hasAddress());
    other.address();
    EXPECT_EQ(1, other.resolveCalls);
}

TEST(TCPSocket, FailedResolutionLeavesZerosAndTriesAgain) {
    TestEndpoint endpoint(nullptr);
    const std::uint8_t* a = endpoint.address();
    EXPECT_EQ(0, a[0] | a[1] | a[2] | a[3]);
    EXPECT_FALSE(endpoint.hasAddress());
    endpoint.address();
    EXPECT_EQ(2, endpoint.resolveCalls);
    EXPECT_EQ(8080, endpoint.port());
}

TEST(TCPSocket, RecordGoesBeforeTheHost) {
    TestSocket::hostSeenAtDestruction = String();
    { TestEndpoint endpoint(nullptr); }
    EXPECT_EQ(String(u"gps.example.org"), TestSocket::hostSeenAtDestruction);
}

}  // namespace
}  // namespace os

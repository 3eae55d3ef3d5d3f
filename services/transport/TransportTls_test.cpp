// The transport over real TLS on 127.0.0.1 against a frame server with a
// certificate made at test time: the login (and its password) reaches the
// server only inside a verified channel, and a server whose CA nobody
// trusts is refused with the connection's text before any frame is sent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/testing/FreshSettings.h"
#include "app/testing/MonitorTimers.h"
#include "base/system/Clock.h"
#include "base/testing/TempDeviceRoot.h"
#include "net/socket/TcpEndpoint.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/TestCertificates.h"
#include "net/testing/TlsServerStream.h"
#include "net/tls/TlsConnection.h"
#include "proto/TransportService.pb.h"
#include "proto/auth/Auth.pb.h"
#include "services/transport/AuthClient.h"
#include "services/transport/NetMessageTransport.h"
#include "services/transport/testing/TransportHarness.h"
#include "settings/Settings.h"

namespace services {
namespace {

using net::testing::ServerIdentity;

// Accepts one connection, makes the TLS channel and then serves frames to
// the test thread.  Everything the client sent on the socket is kept raw,
// so that a test can look for a password sent in the clear.
class TlsFrameServer final : public testing::HostPipe {
public:
    // Binds to port 0 on the loopback address, so the system picks a free port, and getsockname
    // writes the chosen one back into address. The accepting thread starts last, when the listener
    // is set up.
    explicit TlsFrameServer(ServerIdentity identity) : config_(identity, "transport test server") {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener_, 4) == 0 &&
              ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
        accepter_ = std::thread([this] { acceptOne(); });
    }
    // The order matters: stopping_ ends the accept wait within about 50 ms, and the join comes
    // before stream_ and socket_ are touched, because the thread writes both. The stream goes
    // before the socket it works on is closed.
    ~TlsFrameServer() override {
        stopping_ = true;
        accepter_.join();
        stream_.reset();
        if (socket_ >= 0) ::close(socket_);
        ::close(listener_);
    }

    bool ok() const { return ok_; }
    std::uint16_t port() const { return port_; }
    bool handshakeDone() const { return established_; }
    // Gives a copy, since the stream's callback may append while the test searches.
    std::string raw() {
        std::lock_guard<std::mutex> guard(rawLock_);
        return raw_;
    }

    // stream_ is null until the handshake is made, so that is awaited first; a call can therefore
    // take up to about twice the given time. Errors and closed streams also come back as 0, as
    // HostPipe expects.
    int readSome(std::uint8_t* buffer, std::size_t size, int milliseconds) override {
        if (!established_ && !waitEstablished(milliseconds)) return 0;
        const int result = stream_->read(reinterpret_cast<char*>(buffer), size, milliseconds);
        return result > 0 ? result : 0;
    }
    bool writeAll(const std::string& bytes) override {
        if (!established_ && !waitEstablished(10000)) return false;
        return stream_->write(bytes.data(), bytes.size());
    }
    bool readable() override { return established_ && stream_->buffered(); }

private:
    // Looks at the flag every 5 ms: 20 ms gives at most four sleeps, and 0 just returns the flag
    // as it is.
    bool waitEstablished(int milliseconds) {
        for (int waited = 0; waited < milliseconds && !established_; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return established_;
    }

    void acceptOne() {
        pollfd entry{listener_, POLLIN, 0};
        // Waits in slices of 50 ms, at most 200 of them, so that a test that never connects can
        // still end the thread early through stopping_.
        for (int waited = 0; waited < 10000 && !stopping_; waited += 50)
            if (::poll(&entry, 1, 50) > 0) break;
        if (stopping_ || (entry.revents & POLLIN) == 0) return;
        // Kept in the member at once, so that the destructor closes the socket even when the
        // handshake fails.
        socket_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket_ < 0) return;
        auto stream =
            std::make_unique<net::testing::TlsServerStream>(config_, socket_, stopping_,
                                                            [this](const char* data, std::size_t size) {
                                                                std::lock_guard<std::mutex> guard(rawLock_);
                                                                raw_.append(data, size);
                                                            });
        // After a failed handshake established_ stays false and stream_ null; reads then give 0
        // and writes false once their wait is over.
        if (!stream->handshake()) return;
        // Published before the flag: the test thread uses the stream once it
        // sees the handshake made.
        stream_ = std::move(stream);
        established_ = true;
    }

    net::testing::TlsServerConfig config_;
    bool ok_ = false;
    int listener_ = -1;
    int socket_ = -1;
    std::uint16_t port_ = 0;
    // Also handed to the stream in acceptOne, besides ending the accept wait.
    std::atomic<bool> stopping_{false};
    std::atomic<bool> established_{false};
    std::mutex rawLock_;
    std::string raw_;
    std::unique_ptr<net::testing::TlsServerStream> stream_;
    std::thread accepter_;
};

class TransportTlsTest : public ::testing::Test {
protected:
    TransportTlsTest() {
        app::testing::freshSettings();
        AuthenticationCounter::resetForTests();
        lookup.answer("localhost", {{127, 0, 0, 1}});
        EXPECT_TRUE(net::testing::writeCaFile(root.hostOf("ca.pem")));
        settings::Settings::instance().TrustedCAFile.set(os::Path(u"\\ca.pem"));
        account.credentials = testing::passwordCredentials(u"anna", u"pa55-in-the-clear?");
    }
    // The client detaches in its destructor and so must go before the transport it is attached to;
    // the settings are dropped when neither is left.
    ~TransportTlsTest() override {
        cloud.reset();
        transport.reset();
        app::testing::dropSettings();
    }

    // Apart from the constructor because the port is known only once a test has made its server.
    // The setup takes plain pointers to timers, identity and account, which are declared before
    // transport and so outlive it.
    void start(std::uint16_t port) {
        NetTransportSetup setup;
        setup.connection = std::make_unique<net::TlsConnection>(
            std::make_unique<net::TCPSocket>(os::String(u"localhost"), port), nullptr);
        setup.timers = &timers;
        setup.identity = &identity;
        setup.account = &account;
        transport = std::make_unique<NetMessageTransport>(std::move(setup));
        cloud = std::make_unique<testing::RecordingClient>(7);
        cloud->attach(*transport);
    }

    os::testing::FakeApplication application;
    os::testing::TempDeviceRoot root;
    net::testing::FakeLookup lookup;
    net::testing::ScopedResolver scoped{lookup};
    // The sockets measure their waits on the tick count: the clock runs.
    os::ManualTickSource clock{100000};
    // The manual clock drives these timers only; the fixture installs no ScopedTickSource, and
    // neither test advances it.
    app::testing::ClockTimers timers{clock};
    testing::FakeIdentity identity;
    testing::FakeAccountSession account;
    std::unique_ptr<NetMessageTransport> transport;
    std::unique_ptr<testing::RecordingClient> cloud;
};

TEST_F(TransportTlsTest, TheLoginReachesTheServerInsideTheVerifiedChannel) {
    TlsFrameServer server(ServerIdentity::kTrusted);
    ASSERT_TRUE(server.ok());
    // The test thread is also the application thread: while it waits for a frame nobody else
    // delivers the application's messages, and the login could not go on.
    server.whileWaiting = [this] { application.deliver(); };
    start(server.port());

    NetFrame frame;
    ASSERT_TRUE(server.nextFrameOf(0, 0, frame));
    EXPECT_TRUE(server.handshakeDone());
    proto::transport::InitResponse init;
    init.set_session_id(31);
    // The reply carries the request's own transaction id, since TransportClient ignores an
    // InitResponse with another one.
    ASSERT_TRUE(server.send(0, 1, frame.transactionId, testing::bodyOf(init)));
    ASSERT_TRUE(server.nextFrameOf(8, 0, frame));
    const auto login = testing::parsed<proto::auth::LoginRequest>(frame.body);
    EXPECT_EQ(testing::utf8(login.password()), "pa55-in-the-clear?");
    // The parsed login shows that the password arrived; its absence from the raw socket bytes
    // shows that it travelled encrypted.
    EXPECT_EQ(server.raw().find("pa55-in-the-clear?"), std::string::npos) << "never in the clear on the wire";
    EXPECT_TRUE(testing::pumpUntil(application, [&] { return cloud->lastStatus() == 3; }));
}

TEST_F(TransportTlsTest, AServerOfAnUnknownCaIsRefusedBeforeAnyFrame) {
    TlsFrameServer server(ServerIdentity::kUntrustedIssuer);
    ASSERT_TRUE(server.ok());
    start(server.port());
    ASSERT_TRUE(testing::pumpUntil(application, [&] { return cloud->lastStatus() == 2; }));
    const auto statuses = cloud->statusList();
    EXPECT_FALSE(statuses.back().second.empty()) << "the connection's text";
    // rfind from position 0 can match only at the start, so this tests the prefix; the text after
    // it may vary.
    EXPECT_EQ(statuses.back().second.rfind("Connection failed", 0), 0u) << statuses.back().second;
    EXPECT_EQ(transport->connectionLevel(), 0);
    // Client and transport go first, so that no further connection attempt runs during the checks
    // below.
    cloud.reset();
    transport.reset();
    EXPECT_FALSE(server.handshakeDone());
    EXPECT_EQ(server.raw().find("pa55-in-the-clear?"), std::string::npos);
    NetFrame frame;
    // With no handshake each read waits up to 20 ms and gives 0, so the 50 ms pass in about three
    // rounds and pending_ stays empty.
    EXPECT_TRUE(server.quietFor(50, frame)) << "no frame without the channel";
}

}  // namespace
}  // namespace services

// The transport over real TLS on 127.0.0.1 against a frame server with a
// certificate made at test time: the login (and its password) reaches the
// server only inside a verified channel, and a server whose CA nobody
// trusts is refused with the connection's text before any frame is sent.
#include <arpa/inet.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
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
    explicit TlsFrameServer(ServerIdentity identity) {
        mbedtls_entropy_init(&entropy_);
        mbedtls_ctr_drbg_init(&drbg_);
        mbedtls_x509_crt_init(&certificate_);
        mbedtls_pk_init(&key_);
        mbedtls_ssl_config_init(&config_);
        mbedtls_ssl_init(&ssl_);
        const net::testing::CertificateSet& certificates = net::testing::testCertificates();
        static const unsigned char kPersonal[] = "transport test server";
        ok_ = mbedtls_ctr_drbg_seed(&drbg_, mbedtls_entropy_func, &entropy_, kPersonal,
                                    sizeof kPersonal - 1) == 0;
        const std::string& pem = certificates.serverCertificate(identity);
        ok_ =
            ok_ && mbedtls_x509_crt_parse(&certificate_, reinterpret_cast<const unsigned char*>(pem.c_str()),
                                          pem.size() + 1) == 0;
        ok_ = ok_ &&
              mbedtls_pk_parse_key(&key_,
                                   reinterpret_cast<const unsigned char*>(certificates.serverKey.c_str()),
                                   certificates.serverKey.size() + 1, nullptr, 0) == 0;
        ok_ =
            ok_ && mbedtls_ssl_config_defaults(&config_, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                               MBEDTLS_SSL_PRESET_DEFAULT) == 0;
        mbedtls_ssl_conf_rng(&config_, mbedtls_ctr_drbg_random, &drbg_);
        ok_ = ok_ && mbedtls_ssl_conf_own_cert(&config_, &certificate_, &key_) == 0;
        ok_ = ok_ && mbedtls_ssl_setup(&ssl_, &config_) == 0;

        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ok_ = ok_ && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener_, 4) == 0 &&
              ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
        accepter_ = std::thread([this] { acceptOne(); });
    }
    ~TlsFrameServer() override {
        stopping_ = true;
        accepter_.join();
        mbedtls_ssl_free(&ssl_);
        if (socket_ >= 0) ::close(socket_);
        ::close(listener_);
        mbedtls_ssl_config_free(&config_);
        mbedtls_pk_free(&key_);
        mbedtls_x509_crt_free(&certificate_);
        mbedtls_ctr_drbg_free(&drbg_);
        mbedtls_entropy_free(&entropy_);
    }

    bool ok() const { return ok_; }
    std::uint16_t port() const { return port_; }
    bool handshakeDone() const { return established_; }
    std::string raw() {
        std::lock_guard<std::mutex> guard(rawLock_);
        return raw_;
    }

    int readSome(std::uint8_t* buffer, std::size_t size, int milliseconds) override {
        if (!established_ && !waitEstablished(milliseconds)) return 0;
        const int result = mbedtls_ssl_read(&ssl_, buffer, size);
        if (result > 0) return result;
        if (result == MBEDTLS_ERR_SSL_WANT_READ) waitSocket(POLLIN, milliseconds);
        return 0;
    }
    bool writeAll(const std::string& bytes) override {
        if (!established_ && !waitEstablished(10000)) return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const int result =
                mbedtls_ssl_write(&ssl_, reinterpret_cast<const unsigned char*>(bytes.data()) + done,
                                  bytes.size() - done);
            if (result > 0) {
                done += static_cast<std::size_t>(result);
            } else if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE) {
                return false;
            }
        }
        return true;
    }
    bool readable() override { return established_ && mbedtls_ssl_get_bytes_avail(&ssl_) > 0; }

private:
    static int sendBytes(void* context, const unsigned char* data, std::size_t size) {
        auto* self = static_cast<TlsFrameServer*>(context);
        const ssize_t n = ::send(self->socket_, data, size, MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        return errno == EAGAIN || errno == EWOULDBLOCK ? MBEDTLS_ERR_SSL_WANT_WRITE
                                                       : MBEDTLS_ERR_NET_SEND_FAILED;
    }
    static int receiveBytes(void* context, unsigned char* data, std::size_t size) {
        auto* self = static_cast<TlsFrameServer*>(context);
        const ssize_t n = ::recv(self->socket_, data, size, MSG_DONTWAIT);
        if (n > 0) {
            std::lock_guard<std::mutex> guard(self->rawLock_);
            self->raw_.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
        }
        if (n >= 0) return static_cast<int>(n);
        return errno == EAGAIN || errno == EWOULDBLOCK ? MBEDTLS_ERR_SSL_WANT_READ
                                                       : MBEDTLS_ERR_NET_RECV_FAILED;
    }

    bool waitSocket(short events, int milliseconds) {
        pollfd entry{socket_, events, 0};
        return ::poll(&entry, 1, milliseconds) > 0;
    }
    bool waitEstablished(int milliseconds) {
        for (int waited = 0; waited < milliseconds && !established_; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return established_;
    }

    void acceptOne() {
        pollfd entry{listener_, POLLIN, 0};
        for (int waited = 0; waited < 10000 && !stopping_; waited += 50)
            if (::poll(&entry, 1, 50) > 0) break;
        if (stopping_ || (entry.revents & POLLIN) == 0) return;
        socket_ = ::accept(listener_, nullptr, nullptr);
        if (socket_ < 0) return;
        mbedtls_ssl_set_bio(&ssl_, this, sendBytes, receiveBytes, nullptr);
        for (int waited = 0; waited < 10000 && !stopping_;) {
            const int result = mbedtls_ssl_handshake(&ssl_);
            if (result == 0) {
                established_ = true;
                return;
            }
            if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE) break;
            waitSocket(result == MBEDTLS_ERR_SSL_WANT_READ ? POLLIN : POLLOUT, 50);
            waited += 50;
        }
    }

    mbedtls_entropy_context entropy_;
    mbedtls_ctr_drbg_context drbg_;
    mbedtls_x509_crt certificate_;
    mbedtls_pk_context key_;
    mbedtls_ssl_config config_;
    mbedtls_ssl_context ssl_;
    bool ok_ = false;
    int listener_ = -1;
    int socket_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> established_{false};
    std::mutex rawLock_;
    std::string raw_;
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
    ~TransportTlsTest() override {
        cloud.reset();
        transport.reset();
        app::testing::dropSettings();
    }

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
    app::testing::ClockTimers timers{clock};
    testing::FakeIdentity identity;
    testing::FakeAccountSession account;
    std::unique_ptr<NetMessageTransport> transport;
    std::unique_ptr<testing::RecordingClient> cloud;
};

TEST_F(TransportTlsTest, TheLoginReachesTheServerInsideTheVerifiedChannel) {
    TlsFrameServer server(ServerIdentity::kTrusted);
    ASSERT_TRUE(server.ok());
    server.whileWaiting = [this] { application.deliver(); };
    start(server.port());

    NetFrame frame;
    ASSERT_TRUE(server.nextFrameOf(0, 0, frame));
    EXPECT_TRUE(server.handshakeDone());
    proto::transport::InitResponse init;
    init.set_session_id(31);
    ASSERT_TRUE(server.send(0, 1, frame.transactionId, testing::bodyOf(init)));
    ASSERT_TRUE(server.nextFrameOf(8, 0, frame));
    const auto login = testing::parsed<proto::auth::LoginRequest>(frame.body);
    EXPECT_EQ(testing::utf8(login.password()), "pa55-in-the-clear?");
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
    EXPECT_EQ(statuses.back().second.rfind("Connection failed", 0), 0u) << statuses.back().second;
    EXPECT_EQ(transport->connectionLevel(), 0);
    cloud.reset();
    transport.reset();
    EXPECT_FALSE(server.handshakeDone());
    EXPECT_EQ(server.raw().find("pa55-in-the-clear?"), std::string::npos);
    NetFrame frame;
    EXPECT_TRUE(server.quietFor(50, frame)) << "no frame without the channel";
}

}  // namespace
}  // namespace services

#include "services/testing/PeerListener.h"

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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

#include "base/system/Exception.h"
#include "net/tls/NetConnection.h"

namespace services::testing {

using net::testing::PeerStream;
using net::testing::waitForSocket;

struct PeerListener::Tls {
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_x509_crt certificate;
    mbedtls_pk_context key;
    mbedtls_ssl_config config;

    Tls() {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_x509_crt_init(&certificate);
        mbedtls_pk_init(&key);
        mbedtls_ssl_config_init(&config);
    }
    ~Tls() {
        mbedtls_ssl_config_free(&config);
        mbedtls_pk_free(&key);
        mbedtls_x509_crt_free(&certificate);
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
    Tls(const Tls&) = delete;
    Tls& operator=(const Tls&) = delete;
};

namespace {

void check(int result, const char* what) {
    if (result != 0) throw std::runtime_error(std::string("service peer: ") + what + " failed");
}

int sendBytes(void* context, const unsigned char* data, std::size_t size) {
    const int socket = *static_cast<int*>(context);
    for (;;) {
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return MBEDTLS_ERR_SSL_WANT_WRITE;
        return MBEDTLS_ERR_NET_SEND_FAILED;
    }
}

int receiveBytes(void* context, unsigned char* data, std::size_t size) {
    const int socket = *static_cast<int*>(context);
    for (;;) {
        const ssize_t n = ::recv(socket, data, size, 0);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return MBEDTLS_ERR_SSL_WANT_READ;
        return MBEDTLS_ERR_NET_RECV_FAILED;
    }
}

// One accepted socket under TLS.  Used by one thread at a time: the peers
// write from the thread that reads.
class TlsPeerConnection final : public PeerConnection {
public:
    TlsPeerConnection(int socket, const std::atomic<bool>& stopping) : socket_(socket), stopping_(stopping) {
        mbedtls_ssl_init(&ssl_);
    }
    ~TlsPeerConnection() override {
        if (established_) mbedtls_ssl_close_notify(&ssl_);
        mbedtls_ssl_free(&ssl_);
    }
    TlsPeerConnection(const TlsPeerConnection&) = delete;
    TlsPeerConnection& operator=(const TlsPeerConnection&) = delete;

    bool handshake(const mbedtls_ssl_config& config) {
        if (mbedtls_ssl_setup(&ssl_, &config) != 0) return false;
        mbedtls_ssl_set_bio(&ssl_, &socket_, sendBytes, receiveBytes, nullptr);
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(PeerListener::kHandshakeLimitMs);
        for (;;) {
            const int result = mbedtls_ssl_handshake(&ssl_);
            if (result == 0) break;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0 || !wait(result, static_cast<int>(left))) return false;
        }
        established_ = true;
        return true;
    }

    int read(char* buffer, std::size_t size, int milliseconds) override {
        for (;;) {
            const int result = mbedtls_ssl_read(&ssl_, reinterpret_cast<unsigned char*>(buffer), size);
            if (result > 0) return result;
            if (result == 0 || result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) return kClosed;
            if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE) return kFailed;
            if (!wait(result, milliseconds)) return kTimedOut;
        }
    }

    bool write(const char* data, std::size_t size) override {
        while (size > 0) {
            const int result = mbedtls_ssl_write(&ssl_, reinterpret_cast<const unsigned char*>(data), size);
            if (result > 0) {
                data += result;
                size -= static_cast<std::size_t>(result);
                continue;
            }
            if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE) return false;
            if (!wait(result, 5000)) return false;
        }
        return true;
    }

private:
    bool wait(int want, int milliseconds) {
        if (want != MBEDTLS_ERR_SSL_WANT_READ && want != MBEDTLS_ERR_SSL_WANT_WRITE) return false;
        if (want == MBEDTLS_ERR_SSL_WANT_READ && mbedtls_ssl_get_bytes_avail(&ssl_) > 0) return true;
        return waitForSocket(socket_, want == MBEDTLS_ERR_SSL_WANT_READ ? POLLIN : POLLOUT, milliseconds,
                             stopping_);
    }

    int socket_;
    const std::atomic<bool>& stopping_;
    mbedtls_ssl_context ssl_;
    bool established_ = false;
};

int parsePem(const std::string& pem, mbedtls_x509_crt& into) {
    return mbedtls_x509_crt_parse(&into, reinterpret_cast<const unsigned char*>(pem.c_str()), pem.size() + 1);
}

}  // namespace

PeerListener::PeerListener(Serve serve, net::testing::ServerIdentity identity)
    : serve_(std::move(serve)), tls_(std::make_unique<Tls>()) {
    const net::testing::CertificateSet& certificates = net::testing::testCertificates();
    static const unsigned char kPersonal[] = "orvalis service peer";
    check(mbedtls_ctr_drbg_seed(&tls_->drbg, mbedtls_entropy_func, &tls_->entropy, kPersonal,
                                sizeof kPersonal - 1),
          "seeding");
    check(parsePem(certificates.serverCertificate(identity), tls_->certificate), "the certificate");
    check(mbedtls_pk_parse_key(&tls_->key,
                               reinterpret_cast<const unsigned char*>(certificates.serverKey.c_str()),
                               certificates.serverKey.size() + 1, nullptr, 0),
          "the key");
    check(mbedtls_ssl_config_defaults(&tls_->config, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                      MBEDTLS_SSL_PRESET_DEFAULT),
          "the defaults");
    mbedtls_ssl_conf_rng(&tls_->config, mbedtls_ctr_drbg_random, &tls_->drbg);
    check(mbedtls_ssl_conf_own_cert(&tls_->config, &tls_->certificate, &tls_->key), "the own certificate");

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("service peer: no socket");
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("service peer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

PeerListener::~PeerListener() { stop(); }

void PeerListener::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopped_) return;
        stopped_ = true;
        stopping_.store(true);
    }
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<Served> connections;
    {
        std::lock_guard<std::mutex> guard(lock_);
        connections.swap(connections_);
    }
    for (Served& served : connections) served.thread.join();
    ::close(listener_);
    listener_ = -1;
}

void PeerListener::acceptLoop() {
    while (!stopping_.load()) {
        if (!waitForSocket(listener_, POLLIN, 1000, stopping_)) continue;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) continue;
        std::lock_guard<std::mutex> guard(lock_);
        std::erase_if(connections_, [](Served& served) {
            if (!served.ended->load()) return false;
            served.thread.join();
            return true;
        });
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([this, socket, ended] {
            {
                TlsPeerConnection connection(socket, stopping_);
                if (connection.handshake(tls_->config)) {
                    ++handshakes_;
                    serve_(connection);
                } else {
                    ++failed_;
                }
            }
            ::close(socket);
            ended->store(true);
        });
        connections_.push_back(Served{std::move(thread), std::move(ended)});
    }
}

MemoryPeerConnection::MemoryPeerConnection(std::unique_ptr<net::NetConnection> end,
                                           const std::atomic<bool>& stopping)
    : end_(std::move(end)), stopping_(stopping) {
    end_->open(nullptr, nullptr);
}

MemoryPeerConnection::~MemoryPeerConnection() { end_->close(); }

int MemoryPeerConnection::read(char* buffer, std::size_t size, int milliseconds) {
    // In slices, so that a stop is seen within one.
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (stopping_.load()) return kTimedOut;
        const auto slice = static_cast<std::uint32_t>(std::min(50, milliseconds - waited));
        try {
            if (!end_->waitReadable(slice)) continue;
            const std::int32_t n =
                end_->read(buffer, static_cast<std::uint32_t>(std::min<std::size_t>(size, 1 << 20)));
            return n > 0 ? n : kClosed;
        } catch (const os::Exception&) {
            return kFailed;
        }
    }
    return kTimedOut;
}

bool MemoryPeerConnection::write(const char* data, std::size_t size) {
    try {
        while (size > 0) {
            const std::int32_t n = end_->write(data, static_cast<std::uint32_t>(size));
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    } catch (const os::Exception&) {
        return false;
    }
}

}  // namespace services::testing

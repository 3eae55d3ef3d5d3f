#include "net/testing/TlsServerStream.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_cache.h>
#include <mbedtls/ssl_internal.h>
#include <mbedtls/x509_crt.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <stdexcept>

namespace net::testing {

struct TlsServerConfig::State {
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_x509_crt certificate;
    mbedtls_pk_context key;
    mbedtls_ssl_cache_context cache;
    mbedtls_ssl_config config;

    State() {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_x509_crt_init(&certificate);
        mbedtls_pk_init(&key);
        mbedtls_ssl_cache_init(&cache);
        mbedtls_ssl_config_init(&config);
    }
    ~State() {
        mbedtls_ssl_config_free(&config);
        mbedtls_ssl_cache_free(&cache);
        mbedtls_pk_free(&key);
        mbedtls_x509_crt_free(&certificate);
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

TlsServerConfig::TlsServerConfig(ServerIdentity identity, const std::string& owner, bool cacheSessions)
    : state_(std::make_unique<State>()) {
    const auto check = [&owner](int result, const char* what) {
        if (result != 0) throw std::runtime_error(owner + ": " + what + " failed");
    };
    const CertificateSet& certificates = testCertificates();
    const std::string& pem = certificates.serverCertificate(identity);
    check(mbedtls_ctr_drbg_seed(&state_->drbg, mbedtls_entropy_func, &state_->entropy,
                                reinterpret_cast<const unsigned char*>(owner.data()), owner.size()),
          "seeding");
    check(mbedtls_x509_crt_parse(&state_->certificate, reinterpret_cast<const unsigned char*>(pem.c_str()),
                                 pem.size() + 1),
          "the certificate");
    check(mbedtls_pk_parse_key(&state_->key,
                               reinterpret_cast<const unsigned char*>(certificates.serverKey.c_str()),
                               certificates.serverKey.size() + 1, nullptr, 0),
          "the key");
    check(mbedtls_ssl_config_defaults(&state_->config, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                      MBEDTLS_SSL_PRESET_DEFAULT),
          "the defaults");
    mbedtls_ssl_conf_rng(&state_->config, mbedtls_ctr_drbg_random, &state_->drbg);
    if (cacheSessions)
        mbedtls_ssl_conf_session_cache(&state_->config, &state_->cache, mbedtls_ssl_cache_get,
                                       mbedtls_ssl_cache_set);
    check(mbedtls_ssl_conf_own_cert(&state_->config, &state_->certificate, &state_->key),
          "the own certificate");
}

TlsServerConfig::~TlsServerConfig() = default;

namespace {

// What the library's socket callbacks see.
struct Bio {
    int socket;
    TlsServerStream::ReceiveTap tap;
};

// Sends never raise SIGPIPE: a client that refuses the certificate hangs up
// while the server still writes.
int sendBytes(void* context, const unsigned char* data, std::size_t size) {
    const Bio& bio = *static_cast<const Bio*>(context);
    for (;;) {
        const ssize_t n = ::send(bio.socket, data, size, MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return MBEDTLS_ERR_SSL_WANT_WRITE;
        return MBEDTLS_ERR_NET_SEND_FAILED;
    }
}

int receiveBytes(void* context, unsigned char* data, std::size_t size) {
    const Bio& bio = *static_cast<const Bio*>(context);
    for (;;) {
        const ssize_t n = ::recv(bio.socket, data, size, 0);
        if (n > 0 && bio.tap) bio.tap(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return MBEDTLS_ERR_SSL_WANT_READ;
        return MBEDTLS_ERR_NET_RECV_FAILED;
    }
}

bool wants(int result) { return result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE; }

}  // namespace

struct TlsServerStream::State {
    Bio bio;
    std::mutex lock;
    mbedtls_ssl_context ssl;

    State(int socket, ReceiveTap tap) : bio{socket, std::move(tap)} { mbedtls_ssl_init(&ssl); }
    ~State() { mbedtls_ssl_free(&ssl); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

TlsServerStream::TlsServerStream(const TlsServerConfig& config, int socket, const std::atomic<bool>& stopping,
                                 ReceiveTap tap)
    : config_(config),
      socket_(socket),
      stopping_(stopping),
      state_(std::make_unique<State>(socket, std::move(tap))) {}

TlsServerStream::~TlsServerStream() {
    // The socket closes right after, whatever the peer does.
    if (established_) mbedtls_ssl_close_notify(&state_->ssl);
}

bool TlsServerStream::handshake() {
    established_ = shake();
    if (!established_) {
        resumed_ = false;
        ++config_.failed_;
        return false;
    }
    ++config_.handshakes_;
    if (resumed_) ++config_.resumed_;
    return true;
}

bool TlsServerStream::shake() {
    // Nobody else uses the stream before its handshake: the lock is held
    // through the waits.
    std::lock_guard<std::mutex> guard(state_->lock);
    mbedtls_ssl_context& ssl = state_->ssl;
    if (mbedtls_ssl_setup(&ssl, &config_.state_->config) != 0) return false;
    mbedtls_ssl_set_bio(&ssl, &state_->bio, sendBytes, receiveBytes, nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandshakeLimitMs);
    // Step by step, so that a resumed session shows before the handshake
    // state goes.
    while (ssl.state != MBEDTLS_SSL_HANDSHAKE_OVER) {
        const int result = mbedtls_ssl_handshake_step(&ssl);
        if (ssl.handshake != nullptr && ssl.handshake->resume != 0) resumed_ = true;
        if (result == 0) continue;
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count());
        if (left <= 0 || !wait(result, left, false)) return false;
    }
    return true;
}

int TlsServerStream::read(char* buffer, std::size_t size, int milliseconds) {
    for (;;) {
        int result = 0;
        bool waiting = false;
        {
            std::lock_guard<std::mutex> guard(state_->lock);
            result = mbedtls_ssl_read(&state_->ssl, reinterpret_cast<unsigned char*>(buffer), size);
            waiting = mbedtls_ssl_get_bytes_avail(&state_->ssl) > 0;
        }
        if (result > 0) return result;
        if (result == 0 || result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) return kClosed;
        if (!wants(result)) return kFailed;
        // Outside the lock, so that a writer on another thread goes on.
        if (!wait(result, milliseconds, waiting)) return kTimedOut;
    }
}

bool TlsServerStream::write(const char* data, std::size_t size) {
    std::lock_guard<std::mutex> guard(state_->lock);
    while (size > 0) {
        const int result =
            mbedtls_ssl_write(&state_->ssl, reinterpret_cast<const unsigned char*>(data), size);
        if (result > 0) {
            data += result;
            size -= static_cast<std::size_t>(result);
            continue;
        }
        if (!wants(result)) return false;
        if (!wait(result, kWriteStallMs, mbedtls_ssl_get_bytes_avail(&state_->ssl) > 0)) return false;
    }
    return true;
}

bool TlsServerStream::buffered() {
    std::lock_guard<std::mutex> guard(state_->lock);
    return mbedtls_ssl_get_bytes_avail(&state_->ssl) > 0;
}

void TlsServerStream::shutdown() { ::shutdown(socket_, SHUT_RDWR); }

bool TlsServerStream::wait(int want, int milliseconds, bool buffered) {
    if (!wants(want)) return false;
    // Bytes already decrypted need no wait.
    if (want == MBEDTLS_ERR_SSL_WANT_READ && buffered) return true;
    return waitForSocket(socket_, want == MBEDTLS_ERR_SSL_WANT_READ ? POLLIN : POLLOUT, milliseconds,
                         stopping_);
}

}  // namespace net::testing

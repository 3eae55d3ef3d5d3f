#include "net/testing/ScriptedTlsServer.h"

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

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace net::testing {

struct ScriptedTlsServer::State {
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_x509_crt certificate;
    mbedtls_pk_context key;
    mbedtls_ssl_cache_context cache;
    mbedtls_ssl_config config;
    std::atomic<int> handshakes{0};
    std::atomic<int> failed{0};
    std::atomic<int> resumed{0};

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

namespace {

void check(int result, const char* what) {
    if (result != 0) throw std::runtime_error(std::string("test TLS server: ") + what + " failed");
}

int parsePem(const std::string& pem, mbedtls_x509_crt& into) {
    return mbedtls_x509_crt_parse(&into, reinterpret_cast<const unsigned char*>(pem.c_str()), pem.size() + 1);
}

// The socket under the TLS layer.  Sends never raise SIGPIPE: a client that
// refuses the certificate hangs up while the server still writes.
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

class TlsPeerStream final : public PeerStream {
public:
    TlsPeerStream(int socket, const std::atomic<bool>& stopping) : socket_(socket), stopping_(stopping) {
        mbedtls_ssl_init(&ssl_);
    }
    ~TlsPeerStream() override {
        if (established_) {
            // A close_notify for clients that look for it; the socket
            // closes right after, whatever the peer does.
            mbedtls_ssl_close_notify(&ssl_);
        }
        mbedtls_ssl_free(&ssl_);
    }
    TlsPeerStream(const TlsPeerStream&) = delete;
    TlsPeerStream& operator=(const TlsPeerStream&) = delete;

    bool handshake(const mbedtls_ssl_config& config, bool& resumed) {
        resumed = false;
        if (mbedtls_ssl_setup(&ssl_, &config) != 0) return false;
        mbedtls_ssl_set_bio(&ssl_, &socket_, sendBytes, receiveBytes, nullptr);
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(ScriptedTlsServer::kHandshakeLimitMs);
        // Step by step, so that a resumed session shows before the
        // handshake state goes.
        while (ssl_.state != MBEDTLS_SSL_HANDSHAKE_OVER) {
            const int result = mbedtls_ssl_handshake_step(&ssl_);
            if (ssl_.handshake != nullptr && ssl_.handshake->resume != 0) resumed = true;
            if (result == 0) continue;
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                    .count());
            if (left <= 0 || !wait(result, left)) return false;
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
        // Bytes already decrypted need no wait.
        if (want == MBEDTLS_ERR_SSL_WANT_READ && mbedtls_ssl_get_bytes_avail(&ssl_) > 0) return true;
        return waitForSocket(socket_, want == MBEDTLS_ERR_SSL_WANT_READ ? POLLIN : POLLOUT, milliseconds,
                             stopping_);
    }

    int socket_;
    const std::atomic<bool>& stopping_;
    mbedtls_ssl_context ssl_;
    bool established_ = false;
};

}  // namespace

ScriptedTlsServer::ScriptedTlsServer(ServerIdentity identity) : state_(std::make_unique<State>()) {
    const CertificateSet& certificates = testCertificates();
    static const unsigned char kPersonal[] = "orvalis test TLS server";
    check(mbedtls_ctr_drbg_seed(&state_->drbg, mbedtls_entropy_func, &state_->entropy, kPersonal,
                                sizeof kPersonal - 1),
          "seeding");
    check(parsePem(certificates.serverCertificate(identity), state_->certificate), "the certificate");
    check(mbedtls_pk_parse_key(&state_->key,
                               reinterpret_cast<const unsigned char*>(certificates.serverKey.c_str()),
                               certificates.serverKey.size() + 1, nullptr, 0),
          "the key");
    check(mbedtls_ssl_config_defaults(&state_->config, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                      MBEDTLS_SSL_PRESET_DEFAULT),
          "the defaults");
    mbedtls_ssl_conf_rng(&state_->config, mbedtls_ctr_drbg_random, &state_->drbg);
    mbedtls_ssl_conf_session_cache(&state_->config, &state_->cache, mbedtls_ssl_cache_get,
                                   mbedtls_ssl_cache_set);
    check(mbedtls_ssl_conf_own_cert(&state_->config, &state_->certificate, &state_->key),
          "the own certificate");
}

ScriptedTlsServer::~ScriptedTlsServer() { stop(); }

std::string ScriptedTlsServer::url(const std::string& path) const {
    return "https://localhost:" + std::to_string(port()) + path;
}

int ScriptedTlsServer::handshakes() const { return state_->handshakes.load(); }
int ScriptedTlsServer::failedHandshakes() const { return state_->failed.load(); }
int ScriptedTlsServer::resumedHandshakes() const { return state_->resumed.load(); }

std::unique_ptr<PeerStream> ScriptedTlsServer::open(int socket) {
    auto stream = std::make_unique<TlsPeerStream>(socket, stopping());
    bool resumed = false;
    if (!stream->handshake(state_->config, resumed)) {
        ++state_->failed;
        return nullptr;
    }
    ++state_->handshakes;
    if (resumed) ++state_->resumed;
    return stream;
}

}  // namespace net::testing

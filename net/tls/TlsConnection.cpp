#include "net/tls/TlsConnection.h"

#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <cstring>

#include "app/online/ConnectionPermission.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/Translate.h"
#include "net/http/PermissionResult.h"
#include "net/tls/Randomness.h"
#include "platform/FileSystem.h"
#include "settings/Settings.h"

namespace net {

namespace {

// The longest host text handed to the library.
constexpr std::size_t kMaxHostBytes = 260;

bool wouldBlock(int result) {
    return result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE;
}

// The library asks for the exact length of what it still needs (a record's
// header, then its rest), so a short count only comes from a peer that
// closed in mid-record.
int bioRecv(void* argument, unsigned char* buffer, std::size_t length) {
    auto* lease = static_cast<SocketLease*>(argument);
    std::size_t received = 0;
    try {
        while (received < length) {
            const std::int32_t n =
                lease->recv(buffer + received, static_cast<std::uint32_t>(length - received), 0);
            if (n < 0) return -1;
            if (n == 0) break;
            received += static_cast<std::size_t>(n);
        }
    } catch (const os::IOException&) {
        return -1;
    }
    return received > 0 ? static_cast<int>(received) : -1;
}

int bioSend(void* argument, const unsigned char* data, std::size_t length) {
    auto* lease = static_cast<SocketLease*>(argument);
    std::size_t sent = 0;
    try {
        while (sent < length) {
            const std::int32_t n = lease->send(data + sent, static_cast<std::uint32_t>(length - sent), 0);
            if (n <= 0) return -1;
            sent += static_cast<std::size_t>(n);
        }
    } catch (const os::IOException&) {
        return -1;
    }
    return static_cast<int>(sent);
}

}  // namespace

std::vector<std::string> trustedCaFiles() {
    std::vector<std::string> files{kSystemCaStore};
    const os::Path configured = settings::Settings::instance().TrustedCAFile.get();
    if (!configured.text().isEmpty()) {
        std::string host;
        if (platform::toHostPath(os::toUtf8String(configured.text()).c_str(), host)) files.push_back(host);
    }
    return files;
}

struct TlsContext::Library {
    Library() {
        mbedtls_ssl_init(&ssl);
        mbedtls_ssl_config_init(&config);
        mbedtls_x509_crt_init(&anchors);
        mbedtls_ssl_session_init(&session);
    }
    ~Library() {
        mbedtls_ssl_free(&ssl);
        mbedtls_ssl_config_free(&config);
        mbedtls_x509_crt_free(&anchors);
        mbedtls_ssl_session_free(&session);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Frees what one channel held; the session stays.
    void reset() {
        mbedtls_ssl_free(&ssl);
        mbedtls_ssl_config_free(&config);
        mbedtls_x509_crt_free(&anchors);
        mbedtls_ssl_init(&ssl);
        mbedtls_ssl_config_init(&config);
        mbedtls_x509_crt_init(&anchors);
        active = false;
    }

    bool sessionFresh() const {
        return haveSession && os::getTickCount() - sessionTick < kResumptionLifetimeMs;
    }

    // After a completed handshake: keeps its session, and the time of the
    // full handshake it came from (a resumed one shares its master secret).
    void keepSession() {
        mbedtls_ssl_session fresh;
        mbedtls_ssl_session_init(&fresh);
        if (mbedtls_ssl_get_session(&ssl, &fresh) != 0) {
            mbedtls_ssl_session_free(&fresh);
            return;
        }
        const bool resumed =
            haveSession && std::memcmp(fresh.master, session.master, sizeof session.master) == 0;
        if (!resumed) sessionTick = os::getTickCount();
        mbedtls_ssl_session_free(&session);
        session = fresh;  // takes over what fresh owns
        haveSession = true;
    }

    mbedtls_ssl_context ssl;
    mbedtls_ssl_config config;
    mbedtls_x509_crt anchors;
    mbedtls_ssl_session session;
    bool haveSession = false;
    std::uint32_t sessionTick = 0;
    // The context and configuration are set up.
    bool active = false;
};

TlsTransport::TlsTransport(std::unique_ptr<TCPSocket> endpoint) : connection_(std::move(endpoint)) {}

TlsContext::TlsContext() : library_(std::make_unique<Library>()) {}

TlsContext::~TlsContext() { close(); }

bool TlsContext::isOpen() { return lease_ != nullptr && lease_->waitWritable(kOpenCheckMs); }

void TlsContext::ensureOpen() {
    if (lease_ == nullptr || !lease_->isOpen()) throw os::IOException(u"IO Exception", -1);
}

void TlsContext::setError(const os::String& text) {
    os::MutexLock hold(lock_);
    error_ = text;
}

os::String TlsContext::errorText() {
    os::MutexLock hold(lock_);
    return error_;
}

void TlsContext::releaseLease() {
    if (lease_ != nullptr) {
        lease_->release();
        lease_ = nullptr;
    }
}

bool TlsContext::handshake(TlsTransport& transport, os::Event* cancel) {
    char host[kMaxHostBytes + 1] = {};
    TCPSocket* endpoint = transport.connection().endpoint();
    if (endpoint != nullptr) os::toCodePage(endpoint->host(), host, sizeof host);

    releaseLease();
    try {
        lease_ = transport.connection().open(cancel);
    } catch (const os::Exception&) {
        lease_ = nullptr;
    }
    if (lease_ == nullptr) {
        setError(os::tr(u"Connection failed"));
        close();
        return false;
    }

    Library& lib = *library_;
    lib.reset();
    int result = mbedtls_ssl_config_defaults(&lib.config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                             MBEDTLS_SSL_PRESET_DEFAULT);
    // Certificates the library cannot read are skipped (the system's store
    // holds a few); a handshake without any anchor is refused below.
    for (const std::string& file : trustedCaFiles()) mbedtls_x509_crt_parse_file(&lib.anchors, file.c_str());
    if (result == 0) {
        mbedtls_ssl_conf_authmode(&lib.config, MBEDTLS_SSL_VERIFY_REQUIRED);
        // The library still speaks TLS 1.0 and 1.1 by default; both are
        // retired and open to downgrades.
        mbedtls_ssl_conf_min_version(&lib.config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
        mbedtls_ssl_conf_ca_chain(&lib.config, &lib.anchors, nullptr);
        mbedtls_ssl_conf_rng(&lib.config, tlsRandom, nullptr);
        result = mbedtls_ssl_setup(&lib.ssl, &lib.config);
    }
    if (result == 0) {
        lib.active = true;
        // The host both goes out as the server name and is the name the
        // certificate must carry.
        result = mbedtls_ssl_set_hostname(&lib.ssl, host);
    }
    if (result != 0) {
        setError(os::tr(u"Connection failed"));
        close();
        return false;
    }
    mbedtls_ssl_set_bio(&lib.ssl, lease_, bioSend, bioRecv, nullptr);
    if (lib.sessionFresh()) mbedtls_ssl_set_session(&lib.ssl, &lib.session);

    do {
        result = mbedtls_ssl_handshake(&lib.ssl);
    } while (wouldBlock(result));
    if (result != 0) {
        setError(os::String::format(os::tr(u"Connection failed: %d").c_str(), result));
        close();
        return false;
    }
    lib.keepSession();
    setError(os::String());
    return true;
}

void TlsContext::close() {
    Library& lib = *library_;
    if (lease_ != nullptr) {
        if (lib.active && lease_->isOpen()) {
            int result;
            do {
                result = mbedtls_ssl_close_notify(&lib.ssl);
            } while (wouldBlock(result));
        }
        releaseLease();
    }
    lib.reset();
}

std::int32_t TlsContext::read(void* buffer, std::uint32_t length) {
    int result;
    do {
        result = mbedtls_ssl_read(&library_->ssl, static_cast<unsigned char*>(buffer), length);
    } while (wouldBlock(result));
    // The peer's close-notify ends the stream as a closed transport does.
    if (result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) return -1;
    return result;
}

std::int32_t TlsContext::write(const void* data, std::uint32_t length) {
    if (length > kMaxWrite) length = kMaxWrite;
    int result;
    do {
        result = mbedtls_ssl_write(&library_->ssl, static_cast<const unsigned char*>(data), length);
    } while (wouldBlock(result));
    return result;
}

std::int32_t TlsContext::flush() {
    // The send callback hands every record to the socket whole before the
    // write returns, so nothing is ever left pending here.
    return 0;
}

TlsConnection::TlsConnection(std::unique_ptr<TCPSocket> endpoint, app::ConnectionPermission* permission)
    : transport_(std::move(endpoint)), permission_(permission) {}

TlsConnection::~TlsConnection() { context_.close(); }

std::int32_t TlsConnection::read(void* buffer, std::uint32_t length) {
    context_.ensureOpen();
    return context_.read(buffer, length);
}

std::int32_t TlsConnection::write(const void* data, std::uint32_t length) {
    context_.ensureOpen();
    return context_.write(data, length);
}

std::int32_t TlsConnection::flush() {
    context_.ensureOpen();
    return context_.flush();
}

bool TlsConnection::open(os::Event* cancel, std::int32_t* permissionCode) {
    if (context_.isOpen()) return true;
    close();
    if (!checkPermission(permissionCode)) return false;
    return context_.handshake(transport_, cancel);
}

bool TlsConnection::checkPermission(std::int32_t* permissionCode) {
    if (permission_ == nullptr) return true;
    std::int32_t code;
    try {
        code = permission_->check();
    } catch (const os::Exception&) {
        return false;
    }
    permissionCode_ = code;
    if (permissionCode != nullptr) *permissionCode = code;
    return code == app::ConnectionPermission::kAllowed;
}

void TlsConnection::close() { context_.close(); }

bool TlsConnection::waitReadable(std::uint32_t milliseconds) {
    context_.ensureOpen();
    return context_.lease()->waitReadable(milliseconds);
}

TCPSocket* TlsConnection::endpoint() { return transport_.connection().endpoint(); }

os::String TlsConnection::errorText() {
    const std::int32_t code = permissionCode_.load();
    if (code != app::ConnectionPermission::kAllowed) return connectionPermissionText(code);
    return context_.errorText();
}

}  // namespace net

// A TLS client connection over a socket connection.  The server must show a
// certificate that chains to a trusted CA (the system's store, plus the
// file the setting TrustedCAFile names) and is issued for the endpoint's
// host name, which is also sent as the server name.  No client certificate
// is sent.  A closed connection keeps its last session and offers it for
// resumption for up to kResumptionLifetimeMs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "net/socket/SocketLease.h"
#include "net/tls/NetConnection.h"

namespace app {
class ConnectionPermission;
}

namespace net {

// The system's store of trusted CA certificates.
inline constexpr const char* kSystemCaStore = "/etc/ssl/certs/ca-certificates.crt";

// The host paths of the certificate files a handshake trusts: the system's
// store, then the file of the setting TrustedCAFile when it names one.
std::vector<std::string> trustedCaFiles();

// The socket connection a TLS channel runs over.
class TlsTransport {
public:
    explicit TlsTransport(std::unique_ptr<TCPSocket> endpoint);
    SocketConnection& connection() { return connection_; }

private:
    SocketConnection connection_;
};

// The channel: the lease of the transport's connection while open, the TLS
// library's state and the session kept for resumption.
class TlsContext {
public:
    static constexpr std::uint32_t kResumptionLifetimeMs = 600000;
    static constexpr std::uint32_t kOpenCheckMs = 60000;
    // Bytes one write takes at most: one TLS record.
    static constexpr std::uint32_t kMaxWrite = 16384;

    TlsContext();
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // A lease exists and its socket becomes writable within kOpenCheckMs.
    bool isOpen();
    // Throws os::IOException "IO Exception" without a lease or when its
    // socket is closed.
    void ensureOpen();
    // Connects the transport and runs the handshake; false with the reason
    // in errorText, the channel closed.
    bool handshake(TlsTransport& transport, os::Event* cancel);
    // Sends close-notify and ends the lease when open, then frees the
    // library's state; the session for resumption stays.
    void close();

    // The library's read, write and flush on an open channel (the caller
    // has called ensureOpen).
    std::int32_t read(void* buffer, std::uint32_t length);
    std::int32_t write(const void* data, std::uint32_t length);
    std::int32_t flush();

    SocketLease* lease() { return lease_; }
    os::String errorText();

private:
    struct Library;

    void setError(const os::String& text);
    void releaseLease();

    SocketLease* lease_ = nullptr;
    std::unique_ptr<Library> library_;
    os::Mutex lock_;
    os::String error_;
};

class TlsConnection final : public NetConnection {
public:
    // Takes the endpoint; the permission stays the creator's and may be
    // null (then every attempt may connect).
    TlsConnection(std::unique_ptr<TCPSocket> endpoint, app::ConnectionPermission* permission);
    ~TlsConnection() override;

    std::int32_t read(void* buffer, std::uint32_t length) override;
    // At most TlsContext::kMaxWrite bytes per call.
    std::int32_t write(const void* data, std::uint32_t length) override;
    std::int32_t flush() override;
    // Open already: true, with neither a new handshake nor a permission
    // check.  Otherwise closes, asks the permission and makes the channel.
    bool open(os::Event* cancel, std::int32_t* permissionCode) override;
    // A check that throws counts as a refusal and keeps the code before.
    bool checkPermission(std::int32_t* permissionCode) override;
    void close() override;
    bool waitReadable(std::uint32_t milliseconds) override;
    TCPSocket* endpoint() override;
    // The refusal's text after a refused permission, else the channel's.
    os::String errorText() override;

private:
    TlsContext context_;
    TlsTransport transport_;
    app::ConnectionPermission* permission_;
    // Read by errorText on any thread.
    std::atomic<std::int32_t> permissionCode_{0};
};

}  // namespace net

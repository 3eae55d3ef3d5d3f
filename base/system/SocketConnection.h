// The byte stream over a TCP endpoint, and the factory interface through
// which the online services get their connections.  The endpoint gives the
// host, the port and the resolved address; the stream connects to it and
// reads and writes whole buffers through the platform's sockets.
//
// A connection is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "base/system/TcpSocket.h"
#include "base/text/String.h"

namespace os {

// An endpoint whose address comes from the system's resolver.
class SystemTcpSocket final : public TCPSocket {
public:
    SystemTcpSocket(const String& host, std::uint16_t port) : TCPSocket(new Socket(), host, port) {}
    // Blocks while the resolver works.
    void resolve(std::int32_t addressIndex) override;
};

class SocketConnection {
public:
    // Takes the endpoint.
    explicit SocketConnection(std::unique_ptr<TCPSocket> endpoint);
    // Closes the connection.
    virtual ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    // "host:port".
    virtual String name() const;
    // Connects to the endpoint's address; false, with lastError set, when
    // the host does not resolve or the connection is not made.  timeoutMs 0
    // waits as long as the system does.
    virtual bool open(std::uint32_t timeoutMs = 0);
    // The bytes written or read (no more than 2^31 - 1 in one call), 0 at
    // the peer's end of data (read only), -1 on failure or while not open.
    virtual std::int32_t write(const void* data, std::uint32_t length, std::int32_t flags);
    virtual std::int32_t read(void* buffer, std::uint32_t size, std::int32_t flags);
    void close();

    bool isOpen() const { return descriptor_ >= 0; }
    // The last socket error in the device's numbering; 0 while none.
    std::int32_t lastError() const { return lastError_; }
    TCPSocket& endpoint() { return *endpoint_; }

private:
    void captureError();

    std::unique_ptr<TCPSocket> endpoint_;
    int descriptor_ = -1;
    std::int32_t lastError_ = 0;
};

class ConnectionFactory {
public:
    virtual ~ConnectionFactory() = default;
    // A connection to the URI's host and port, not yet open; null when the
    // URI names no host.
    virtual std::unique_ptr<SocketConnection> createConnection(const String& uri) = 0;
};

// The host and port of "[scheme://]host[:port][/path]"; a missing port is
// 80 for http, 443 for https, else 0.  False when there is no host or the
// port is not a number from 1 to 65535.
bool splitHostPort(const String& uri, String& host, std::uint16_t& port);

}  // namespace os

// Where the HTTP client and the service requests get their connections: a
// factory makes a new, not yet connected connection for a URL's host and
// port.  The plain one makes a socket connection over a new endpoint;
// others count traffic, ask the connection permission or speak TLS.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "net/socket/SocketLease.h"

namespace net {

class ConnectionFactory {
public:
    virtual ~ConnectionFactory() = default;
    // A connection to the URL's host and port, owned by the caller; null
    // when the URL names no host or no valid port.
    virtual std::unique_ptr<SocketConnection> createConnection(const os::String& url) = 0;
};

class TCPConnectionFactory final : public ConnectionFactory {
public:
    std::unique_ptr<SocketConnection> createConnection(const os::String& url) override;
};

// The host and port of "[scheme://]host[:port][/path]"; a missing port is
// 80 for http, 443 for https, else 0.  False when there is no host or the
// port is not a number from 1 to 65535.
bool splitHostPort(const os::String& url, os::String& host, std::uint16_t& port);

}  // namespace net

// The members of the TCP client endpoint and of its socket record that keep
// the resolved address, the last socket error and the order of destruction.
// Construction, name resolution, connection and I/O belong to the networking
// code, which derives from both classes.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace os {

// The socket record: the socket's handle and the last error that counted.
class Socket {
public:
    Socket() = default;
    // The networking code's record closes its socket.
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Reads the thread's last socket error.  Would-block (10035) is handed
    // back without being stored, as a pending non-blocking operation is no
    // failure; any other error becomes the stored one.  Returns the stored
    // error (0 while nothing failed).
    std::int32_t captureError();
    std::int32_t lastError() const { return lastError_; }

protected:
    int handle_ = -1;
    std::int32_t lastError_ = 0;
};

class TCPSocket {
public:
    // Deletes the socket record, then the host text goes.
    virtual ~TCPSocket();
    TCPSocket(const TCPSocket&) = delete;
    TCPSocket& operator=(const TCPSocket&) = delete;

    // Fills the address bytes with the host's address of that index; they
    // stay zero when the name does not resolve.
    virtual void resolve(std::int32_t addressIndex) = 0;

    // The IPv4 address in network order (four bytes), resolved first when it
    // is still all zero; all zero when resolution failed.
    const std::uint8_t* address();
    bool hasAddress() const;
    // The socket record's stored error (0 without a record).
    std::int32_t lastError() const;

    const String& host() const { return host_; }
    std::uint16_t port() const { return port_; }

protected:
    // Takes the record.
    TCPSocket(Socket* socket, const String& host, std::uint16_t port)
        : socket_(socket), host_(host), port_(port) {}

    Socket* socket_;
    String host_;
    std::uint16_t port_;
    std::uint8_t address_[4] = {0, 0, 0, 0};
};

}  // namespace os

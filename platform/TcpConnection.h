// Plain TCP client connections over POSIX sockets, for the program's byte
// streams: a descriptor per connection, blocking reads and writes, and the
// errors left in errno for platform::lastSocketError.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/HostAddresses.h"

namespace platform {

// A connected descriptor, or -1.  Gives up after timeoutMs (0: the
// system's own time-out).
int tcpConnect(const IPv4Address& address, std::uint16_t port, std::uint32_t timeoutMs);
// The bytes sent or received, 0 at the peer's end of data (receive only),
// -1 on failure.  Writing to a closed peer fails instead of raising a signal.
std::int64_t tcpSend(int descriptor, const void* data, std::size_t length, int flags);
std::int64_t tcpReceive(int descriptor, void* buffer, std::size_t size, int flags);
// Nothing for -1.
void tcpClose(int descriptor);

// The calls under a non-blocking connection whose waits the caller slices
// itself (to look at its cancel flag between slices).  Errors are left in
// errno, as above.

// A new IPv4 TCP socket that never blocks (close-on-exec), or -1.
int tcpOpenNonBlocking();
// One connect(): 0 when connected at once, else -1 (errno EINPROGRESS while
// the connection is under way).
int tcpStartConnect(int descriptor, const IPv4Address& address, std::uint16_t port);

struct SocketReadiness {
    bool readable = false;
    bool writable = false;
    // An error is pending on the socket, or the descriptor is not open.
    bool failed = false;
};
// One poll() of at most timeoutMs for what is asked: 1 when something is
// ready (ready says what), 0 when the time ran out or a signal came, -1 on
// failure.
int tcpPoll(int descriptor, bool read, bool write, int timeoutMs, SocketReadiness& ready);
// The socket's pending error (SO_ERROR) in Winsock numbering, cleared by the
// reading; false when it cannot be read.
bool tcpPendingError(int descriptor, std::int32_t& error);

}  // namespace platform

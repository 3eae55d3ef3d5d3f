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

}  // namespace platform

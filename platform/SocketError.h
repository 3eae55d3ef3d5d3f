// The device's socket error codes (Winsock numbering) on POSIX sockets.
#pragma once

#include <cstdint>

namespace platform {

constexpr std::int32_t kWsaEWouldBlock = 10035;
constexpr std::int32_t kWsaSysCallFailure = 10107;

// 0 for 0; EWOULDBLOCK, EAGAIN and EINPROGRESS (a non-blocking connect that
// has begun) are 10035; the socket errors have their Winsock numbers; any
// other code is 10107, a failed system call.
std::int32_t winsockErrorFromErrno(int error);

// The calling thread's last socket error: its errno in Winsock numbering.
std::int32_t lastSocketError();

}  // namespace platform

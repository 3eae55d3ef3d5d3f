// The socket record of a connection and the calls on it: the last error in
// Winsock numbering and its translated text, the sliced wait with a cancel
// event and a time-out, receiving (an orderly close by the peer closes the
// socket) and the non-blocking connect to one address.
//
// The socket never blocks; every wait is cut into kWaitSliceMs slices with
// the cancel event looked at between them, and measured on the tick counter
// (os::Stopwatch), so a test's tick source decides when a time-out comes.
#pragma once

#include <cstdint>

#include "base/system/TcpSocket.h"
#include "base/text/String.h"
#include "platform/HostAddresses.h"

namespace os {
class Event;
}

namespace net {

using IPv4Address = platform::IPv4Address;

// Winsock codes the networking code sets or tests itself.
constexpr std::int32_t kWsaEWouldBlock = 10035;
constexpr std::int32_t kWsaETimedOut = 10060;
constexpr std::int32_t kWsaHostNotFound = 11001;

// Limits of a connect, and of a send or receive that has to wait.
constexpr std::uint32_t kConnectTimeoutMs = 60000;
constexpr std::uint32_t kIoTimeoutMs = 60000;
constexpr std::uint32_t kWaitSliceMs = 200;

class SocketHandle final : public os::Socket {
public:
    SocketHandle() = default;
    // Closes the socket.
    ~SocketHandle() override;

    int descriptor() const { return handle_; }
    bool isOpen() const { return handle_ >= 0; }
    // Takes a descriptor (closing one held before).
    void adopt(int descriptor);
    // Nothing when closed.
    void close();
    // In place of the thread's last error, as a time-out does.
    void setLastError(std::int32_t code) { lastError_ = code; }
};

// The thread's last socket error: would-block (10035) is returned without
// being stored; any other non-zero error is stored; returns the stored one.
std::int32_t socketLastError(SocketHandle& record);
// The text of the stored code.  The failing calls store their errors as
// they fail; the thread's error is not read again here, as on this system
// any later call may have replaced it.
os::String socketErrorText(SocketHandle& record);
// The translated text of a code; codes without a text of their own get
// "Error code: %d.".
os::String socketErrorText(std::int32_t code);

// Waits until the socket is readable or writable (as asked), an error comes
// up (the socket is closed), the cancel event (if any) is set, or timeoutMs
// passed (last error 10060).  False unless the socket is ready; neither
// direction asked is false at once.
bool waitSocket(SocketHandle& record, bool forReading, bool forWriting, os::Event* cancel,
                std::uint32_t timeoutMs);

// One recv(); 0 (the peer closed) closes the socket; -1 on failure, the
// error left for socketLastError.
std::int32_t socketRecv(SocketHandle& record, void* buffer, std::uint32_t length, int flags);
// One send() that never raises SIGPIPE; -1 on failure, as socketRecv.
std::int32_t socketSend(SocketHandle& record, const void* data, std::uint32_t length, int flags);

// A new non-blocking socket connected to the address: true once connected,
// within timeoutMs unless cancelled.  On failure the socket is closed and
// the error stored.
bool connectAddress(SocketHandle& record, const IPv4Address& address, std::uint16_t port, os::Event* cancel,
                    std::uint32_t timeoutMs = kConnectTimeoutMs);

}  // namespace net

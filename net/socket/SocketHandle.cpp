/*
 * Runs one non-blocking TCP socket through the platform layer, with the descriptor and last error
 * kept in the record that the calls share. connectAddress opens a descriptor, hands it to the
 * record and leaves an unfinished connect to waitSocket, which polls in slices. socketRecv and
 * socketSend make a single attempt and store no error, so after a -1 the caller asks
 * socketLastError before another system call replaces errno.
 */
#include "net/socket/SocketHandle.h"

#include <algorithm>

#include "base/system/Clock.h"
#include "base/text/Translate.h"
#include "base/threads/Event.h"
#include "platform/SocketError.h"
#include "platform/TcpConnection.h"

namespace net {

namespace {

// One call moves no more than its signed count can say.
constexpr std::uint32_t kMostPerCall = 0x7FFFFFFF;

struct ErrorText {
    std::int32_t code;
    const char16_t* text;
};

const ErrorText kErrorTexts[] = {
    {0, u"Success."},
    {10050, u"Internal error in network functioning."},
    {10051, u"Network access error."},
    {10052, u"Connection broken."},
    {10053, u"Connection interrupted."},
    {10054, u"Connection broken by a remote network node."},
    {10057, u"Impossible to connect."},
    {10060, u"The server request timed out."},
    {10061, u"Connection declined by server."},
    {10064, u"Connection error. Problems with remote server."},
    {10065, u"Server connection error."},
    {11001, u"Failed to find a server."},
};

}  // namespace

SocketHandle::~SocketHandle() { close(); }

void SocketHandle::adopt(int descriptor) {
    close();
    handle_ = descriptor;
}

// The last error is left alone, so the reason for a failure can still be read once the socket is
// gone.
void SocketHandle::close() {
    platform::tcpClose(handle_);
    handle_ = -1;
}

std::int32_t socketLastError(SocketHandle& record) { return record.captureError(); }

os::String socketErrorText(SocketHandle& record) {
    // errno is not read here: by now it may hold any later call's error.
    // Every failing socket call stored its error when it failed.
    return socketErrorText(record.lastError());
}

os::String socketErrorText(std::int32_t code) {
    for (const ErrorText& entry : kErrorTexts)
        if (entry.code == code) return os::tr(entry.text);
    // The number goes in after translation, so a translated format must keep its single %d.
    const os::String format = os::tr(u"Error code: %d.");
    return os::String::format(format.c_str(), code);
}

bool waitSocket(SocketHandle& record, bool forReading, bool forWriting, os::Event* cancel,
                std::uint32_t timeoutMs) {
    if (!forReading && !forWriting) return false;
    const os::Stopwatch watch(true);
    for (;;) {
        // Looked at before the clock, so a cancel wins over a time-out that falls due together
        // with it and stores no error.
        if (cancel && cancel->isSet()) return false;
        // A limit of 0 ends here before any poll. With 500 ms and a silent peer, polls start at
        // about 0, 200 and 400, and the check near 600 gives up.
        if (watch.elapsed() >= timeoutMs) {
            record.setLastError(kWsaETimedOut);
            return false;
        }
        if (!record.isOpen()) return false;
        platform::SocketReadiness ready;
        const int polled = platform::tcpPoll(record.descriptor(), forReading, forWriting,
                                             static_cast<int>(kWaitSliceMs), ready);
        if (polled == 0) continue;
        if (polled < 0) {
            // The descriptor itself is unusable.
            socketLastError(record);
            record.close();
            return false;
        }
        std::int32_t pending = 0;
        // Asked before readiness is believed, because a refused connect also wakes the poll.
        if (!platform::tcpPendingError(record.descriptor(), pending) || pending == 0) {
            if (ready.failed) {
                record.close();
                return false;
            }
        } else if (pending != kWsaEWouldBlock) {
            record.close();
            record.setLastError(pending);
            return false;
        }
        if (ready.readable || ready.writable) return true;
    }
}

std::int32_t socketRecv(SocketHandle& record, void* buffer, std::uint32_t length, int flags) {
    if (!record.isOpen()) return -1;
    // Capping the length keeps the count within int32: a request for 3000000000 bytes moves at
    // most 2147483647.
    const std::int64_t received =
        platform::tcpReceive(record.descriptor(), buffer, std::min(length, kMostPerCall), flags);
    if (received == 0) record.close();
    return static_cast<std::int32_t>(received);
}

std::int32_t socketSend(SocketHandle& record, const void* data, std::uint32_t length, int flags) {
    if (!record.isOpen()) return -1;
    return static_cast<std::int32_t>(
        platform::tcpSend(record.descriptor(), data, std::min(length, kMostPerCall), flags));
}

bool connectAddress(SocketHandle& record, const IPv4Address& address, std::uint16_t port, os::Event* cancel,
                    std::uint32_t timeoutMs) {
    const int descriptor = platform::tcpOpenNonBlocking();
    if (descriptor < 0) {
        socketLastError(record);
        record.close();
        return false;
    }
    record.adopt(descriptor);
    if (platform::tcpStartConnect(descriptor, address, port) == 0) return true;
    // Writable means the connect has ended, and waitSocket has by then ruled out a pending error.
    if (socketLastError(record) == kWsaEWouldBlock && waitSocket(record, false, true, cancel, timeoutMs))
        return true;
    // A time-out or cancel leaves the socket open in waitSocket, so it has to be closed here.
    record.close();
    return false;
}

}  // namespace net

/*
 * Opens IPv4 TCP connections and moves bytes over them, in two styles that share nothing but the
 * descriptor and errno. tcpConnect does the whole connect itself, with or without a time limit,
 * and returns a descriptor ready for tcpSend and tcpReceive. In the other style the caller drives
 * the steps: tcpOpenNonBlocking, tcpStartConnect, tcpPoll for writing until the connect is
 * decided, then tcpPendingError to learn how it ended. The descriptor belongs to the caller, who
 * ends it with tcpClose.
 */
#include "platform/TcpConnection.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/SocketError.h"

namespace platform {

namespace {

// Waits for a connect under way (timeoutMs -1: as long as the system
// does); errno tells why it failed.
bool finishConnect(int fd, int timeoutMs) {
    // A connect that ends makes the socket writable whether it succeeded or failed, so POLLOUT
    // alone does not mean connected; SO_ERROR below decides.
    pollfd entry{fd, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        // poll leaves errno alone when the time runs out, so the reason is set here.
        errno = ETIMEDOUT;
        return false;
    }
    if (ready < 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    errno = error;
    return error == 0;
}

}  // namespace

int tcpConnect(const IPv4Address& address, std::uint16_t port, std::uint32_t timeoutMs) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    std::memcpy(&target.sin_addr.s_addr, address.data(), 4);
    const auto* where = reinterpret_cast<const sockaddr*>(&target);

    bool connected;
    if (timeoutMs == 0) {
        // A signal does not stop the connect, which goes on without the
        // call: calling it again would only report it under way.
        connected = ::connect(fd, where, sizeof target) == 0 || (errno == EINTR && finishConnect(fd, -1));
    } else {
        // The old flags are kept so that the descriptor goes back to blocking once the connect is
        // decided.
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        connected =
            ::connect(fd, where, sizeof target) == 0 ||
            ((errno == EINPROGRESS || errno == EINTR) && finishConnect(fd, static_cast<int>(timeoutMs)));
        // Restoring the flags may overwrite errno, which still has to tell the caller why the
        // connect failed.
        const int saved = errno;
        ::fcntl(fd, F_SETFL, flags);
        errno = saved;
    }
    if (!connected) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

std::int64_t tcpSend(int descriptor, const void* data, std::size_t length, int flags) {
    ssize_t sent;
    do {
        // The count may be less than length, and sending the rest is up to the caller. EINTR is
        // reported only when nothing was sent, so the retry repeats no bytes.
        sent = ::send(descriptor, data, length, flags | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

std::int64_t tcpReceive(int descriptor, void* buffer, std::size_t size, int flags) {
    ssize_t received;
    do {
        received = ::recv(descriptor, buffer, size, flags);
    } while (received < 0 && errno == EINTR);
    return received;
}

void tcpClose(int descriptor) {
    if (descriptor >= 0) ::close(descriptor);
}

int tcpOpenNonBlocking() {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
}

int tcpStartConnect(int descriptor, const IPv4Address& address, std::uint16_t port) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    std::memcpy(&target.sin_addr.s_addr, address.data(), 4);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        const int on = 1;
        ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return 0;
    }
    // Interrupted, the connect goes on without the call, as one under way.
    if (errno == EINTR) errno = EINPROGRESS;
    return -1;
}

int tcpPoll(int descriptor, bool read, bool write, int timeoutMs, SocketReadiness& ready) {
    ready = SocketReadiness{};
    pollfd entry{descriptor, static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0};
    const int result = ::poll(&entry, 1, timeoutMs);
    // A signal counts as an expired slice, so the caller gets to look at its cancel flag and polls
    // again.
    if (result < 0) return errno == EINTR ? 0 : -1;
    if (result == 0) return 0;
    // A hang-up wakes both directions: the next call on the socket tells.
    const bool hangUp = (entry.revents & POLLHUP) != 0;
    ready.readable = read && ((entry.revents & POLLIN) != 0 || hangUp);
    ready.writable = write && ((entry.revents & POLLOUT) != 0 || hangUp);
    // poll reports these two even when not asked for, so failed can be set while readable and
    // writable are both false.
    ready.failed = (entry.revents & (POLLERR | POLLNVAL)) != 0;
    return 1;
}

bool tcpPendingError(int descriptor, std::int32_t& error) {
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) return false;
    // With nothing pending this gives 0 and still returns true.
    error = winsockErrorFromErrno(pending);
    return true;
}

}  // namespace platform

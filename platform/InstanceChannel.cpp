#include "platform/InstanceChannel.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/FileSystem.h"

namespace platform {

namespace {

// How long a connected peer may take to deliver its message before it is
// dropped, so that a stalled second start cannot hold the running one.
constexpr int kBodyTimeoutMs = 5000;

std::int64_t nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Milliseconds left until deadline for poll (-1 stays without limit).
int remaining(std::int64_t deadline) {
    if (deadline < 0) return -1;
    const std::int64_t left = deadline - nowMs();
    return left <= 0 ? 0 : static_cast<int>(left);
}

std::int64_t deadlineAfter(int timeoutMs) { return timeoutMs < 0 ? -1 : nowMs() + timeoutMs; }

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// Whether the wake descriptor has been written to (it is never drained).
bool woken(int wakeFd) {
    pollfd p{wakeFd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// Reads exactly size bytes before the deadline; false as well once the wake
// descriptor is readable.
bool readAll(int fd, char* data, std::size_t size, std::int64_t deadline, int wakeFd) {
    while (size > 0) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = poll(p, 2, remaining(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (p[1].revents & POLLIN) != 0) return false;
        const ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string instanceFolder() {
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        folder = runtime;
    else
        folder = deviceRoot();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

int openInstanceLock(const std::string& path, std::uint32_t& error) {
    error = kErrorSuccess;
    // Never through a link: whoever planted one would choose the file we
    // create or lock.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = win32ErrorFromErrno(errno);
        return -1;
    }
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) {
            error = kErrorAlreadyExists;
            return fd;
        }
        const int cause = errno;
        error = win32ErrorFromErrno(cause);
        ::close(fd);
        errno = cause;
        return -1;
    }
}

void closeInstanceLock(int lock) {
    if (lock >= 0) ::close(lock);
}

InstanceChannel::~InstanceChannel() { close(); }

bool InstanceChannel::listen(const std::string& path) {
    close();
    sockaddr_un address;
    if (!fillAddress(path, address)) return false;
    // Only a socket is replaced: whatever else stands at the path is kept.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || unlink(path.c_str()) != 0) return false;
    }
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ::close(wake);
        return false;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        ::close(wake);
        unlink(path.c_str());
        return false;
    }
    fd_ = fd;
    wakeFd_ = wake;
    path_ = path;
    return true;
}

InstanceChannel::Result InstanceChannel::receive(std::string& message, int timeoutMs) {
    message.clear();
    if (fd_ < 0) return Failed;
    const std::int64_t deadline = deadlineAfter(timeoutMs);
    int peer;
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = poll(p, 2, remaining(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Failed;
        if (ready == 0) return TimedOut;
        if ((p[1].revents & POLLIN) != 0) return Interrupted;
        peer = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer >= 0) break;
        if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) return Failed;
    }

    // The folder's permissions keep other users away already; the peer's
    // credentials are what the system vouches for, so they decide.
    ucred credentials;
    socklen_t length = sizeof credentials;
    if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials || credentials.uid != geteuid()) {
        ::close(peer);
        return Refused;
    }

    const std::int64_t bodyDeadline = nowMs() + kBodyTimeoutMs;
    unsigned char header[4];
    Result result = Refused;
    if (readAll(peer, reinterpret_cast<char*>(header), sizeof header, bodyDeadline, wakeFd_)) {
        const std::uint32_t size =
            header[0] | header[1] << 8 | header[2] << 16 | std::uint32_t(header[3]) << 24;
        if (size <= MaxMessage) {
            message.resize(size);
            if (readAll(peer, message.data(), size, bodyDeadline, wakeFd_))
                result = Received;
            else
                message.clear();
        }
    }
    ::close(peer);
    // A peer that was still sending when the wait was ended is dropped: the
    // interrupt, not the peer, is what the caller must hear of.
    if (result != Received && woken(wakeFd_)) return Interrupted;
    return result;
}

void InstanceChannel::interrupt() {
    if (wakeFd_ < 0) return;
    // Once is enough: the descriptor stays readable, so a receive that has
    // not reached its poll yet still sees it.
    const std::uint64_t one = 1;
    while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void InstanceChannel::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::close(wakeFd_);
    wakeFd_ = -1;
    unlink(path_.c_str());
    path_.clear();
}

bool sendToInstance(const std::string& path, const std::string& message, int timeoutMs) {
    if (message.size() > InstanceChannel::MaxMessage) return false;
    sockaddr_un address;
    if (!fillAddress(path, address)) return false;
    const std::int64_t deadline = deadlineAfter(timeoutMs);
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        // An instance that stops accepting fills its backlog, and connect
        // then blocks until a place frees up, which may be never; the send
        // time-out bounds that wait and the writes as the deadline bounds
        // the retries.  (A zero time-out would mean no limit.)
        if (deadline >= 0) {
            int left = remaining(deadline);
            if (left <= 0) left = 1;
            timeval limit{left / 1000, (left % 1000) * 1000};
            if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
                ::close(fd);
                return false;
            }
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const auto size = static_cast<std::uint32_t>(message.size());
            const char header[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
            const bool ok =
                writeAll(fd, header, sizeof header) && writeAll(fd, message.data(), message.size());
            ::close(fd);
            return ok;
        }
        const int error = errno;
        ::close(fd);
        // The running instance may hold the lock a moment before it listens.
        if (error != ENOENT && error != ECONNREFUSED && error != EINTR) return false;
        if (remaining(deadline) == 0) return false;
        usleep(10 * 1000);
    }
}

}  // namespace platform

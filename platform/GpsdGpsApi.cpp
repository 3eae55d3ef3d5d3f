/*
 * Answers the GPS calls by talking to the gpsd daemon over a stream socket. A device handle is a
 * pointer to a Session, whose reader thread receives the daemon's lines, feeds them to GpsdReports
 * and sets the caller's events; getPosition and getDeviceState then read the stored result without
 * waiting for the network. A process-wide set lists the open sessions, and its mutex is held while
 * one is used, so closeDevice cannot delete it meanwhile. With no session open, getDeviceState
 * makes a short connection of its own.
 */
#include "platform/GpsdGpsApi.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/GpsdReports.h"

namespace platform {
namespace {

constexpr const char* kDefaultHost = "localhost";
constexpr const char* kDefaultPort = "2947";
constexpr int kConnectTimeoutMs = 2000;
constexpr int kReconnectWaitMs = 1000;
constexpr int kProbeTimeoutMs = 1000;
// The NMEA sentences too: gpsd's JSON lacks the fix sentence's dilution and
// satellite count for receivers that do not list their satellites.
constexpr const char kWatch[] = "?WATCH={\"enable\":true,\"json\":true,\"nmea\":true};\n";
constexpr const char kListDevices[] = "?DEVICES;\n";

// A steady clock, so setting the system time does not change the age of a report. Feeding and
// reading the reports must both use it.
std::uint64_t monotonicMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// A connected stream socket to the daemon, -1 when it does not answer in
// time.
int connectTo(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int connected = -1;
    // A host name can have several addresses, for example an IPv6 and an IPv4 one. Each is tried
    // in turn with its own timeout, so two silent addresses take up to 4 seconds.
    for (addrinfo* candidate = found; candidate != nullptr && connected < 0; candidate = candidate->ai_next) {
        const int fd = socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                              candidate->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, candidate->ai_addr, candidate->ai_addrlen) == 0) {
            connected = fd;
            break;
        }
        if (errno == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            // A socket also becomes writable when its connect has failed, so SO_ERROR has to be
            // read to tell the two apart.
            if (poll(&wait, 1, kConnectTimeoutMs) == 1 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
                connected = fd;
                break;
            }
        }
        close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

bool sendAll(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        // The socket is non-blocking: a send may take only part of the text or none. MSG_NOSIGNAL
        // turns a closed connection into an error return instead of a SIGPIPE, which by default
        // ends the process.
        const ssize_t sent = send(fd, text, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno == EAGAIN) {
            pollfd wait{fd, POLLOUT, 0};
            if (poll(&wait, 1, kConnectTimeoutMs) != 1) return false;
            continue;
        }
        if (sent <= 0) return false;
        text += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Splits the bytes read into lines for the reports; a line longer than the
// reports take is dropped whole.
class LineSplitter {
public:
    // A line may arrive in pieces: "AB" followed by "C\r\n" calls take once, with "ABC". The
    // pointer given to take is valid only during that call, as the buffer is cleared right after
    // it.
    template <typename Take>
    void add(const char* bytes, std::size_t count, Take&& take) {
        for (std::size_t i = 0; i < count; ++i) {
            const char c = bytes[i];
            if (c == '\n') {
                if (!overlong_ && !line_.empty()) take(line_.data(), line_.size());
                line_.clear();
                overlong_ = false;
            } else if (line_.size() < GpsdReports::kMaxLineLength) {
                if (c != '\r') line_.push_back(c);
            } else {
                // The rest of the line is skipped up to its newline, which then discards the part
                // already stored.
                overlong_ = true;
            }
        }
    }
    void clear() {
        line_.clear();
        overlong_ = false;
    }

private:
    std::string line_;
    bool overlong_ = false;
};

std::mutex& sessionsLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

// One connection to the daemon and the thread that reads it. Once that thread runs, fd_ belongs to
// it alone until it is joined; lock_ guards reports_ and connected_, which callers read from other
// threads.
class GpsdGpsApi::Session {
public:
    Session(const std::string& host, const std::string& port, Handle newLocation, Handle deviceState)
        : host_(host), port_(port), newLocation_(newLocation), deviceState_(deviceState) {}

    ~Session() {
        if (reader_.joinable()) {
            // Writing to the eventfd wakes the reader from its poll. The descriptors are closed
            // only after the join, since the reader uses them until then. A reader busy connecting
            // sees the wake-up when that attempt ends.
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
            reader_.join();
        }
        if (fd_ >= 0) close(fd_);
        if (wake_ >= 0) close(wake_);
    }

    // Connects and starts reading.  A daemon that does not answer yet (one
    // started beside the program, or restarted) is tried again every second,
    // as after a lost connection: a receiver's driver opens whether or not
    // its receiver is there, and tells its state.
    bool open() {
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) return false;
        fd_ = connectTo(host_, port_);
        // The size less one leaves out the terminating null, which is not part of the command.
        if (fd_ >= 0 && !sendAll(fd_, kWatch, sizeof kWatch - 1)) {
            close(fd_);
            fd_ = -1;
        }
        // Needs no lock, because the reader that shares this field starts on the next line.
        connected_ = fd_ >= 0;
        reader_ = std::thread([this] { read(); });
        return true;
    }

    GpsPosition position(std::uint32_t maximumAge) {
        std::lock_guard<std::mutex> guard(lock_);
        return reports_.position(monotonicMs(), maximumAge);
    }

    void state(GpsDevice& device) {
        std::lock_guard<std::mutex> guard(lock_);
        device.serviceState = connected_ ? kGpsStateOn : kGpsStateOff;
        // The reports may still list a receiver from before a lost connection, so the device
        // counts as on only while connected.
        device.deviceState = connected_ && reports_.hasDevice() ? kGpsStateOn : kGpsStateOff;
    }

private:
    void signal(Handle event) {
        if (event != 0) setEvent(event);
    }

    void read() {
        char buffer[4096];
        LineSplitter lines;
        for (;;) {
            pollfd waits[2] = {{wake_, POLLIN, 0}, {fd_, POLLIN, 0}};
            // While connected, it waits without limit for data or the wake-up. Without a
            // connection only wake_ is polled, and the timeout sets the pace of the reconnect
            // attempts.
            const int ready = poll(waits, fd_ >= 0 ? 2 : 1, fd_ >= 0 ? -1 : kReconnectWaitMs);
            if (ready < 0 && errno != EINTR) return;
            // Checked before any socket work, so that closing the device wins over pending data.
            if ((waits[0].revents & POLLIN) != 0) return;
            if (fd_ < 0) {
                // Lost earlier: try the daemon again.
                fd_ = connectTo(host_, port_);
                if (fd_ >= 0 && !sendAll(fd_, kWatch, sizeof kWatch - 1)) {
                    close(fd_);
                    fd_ = -1;
                }
                if (fd_ >= 0) setConnected(true);
                continue;
            }
            // Any event goes on to recv, not just POLLIN: a hang-up or an error shows itself there
            // as a count of 0 or less.
            if (ready <= 0 || waits[1].revents == 0) continue;
            const ssize_t count = recv(fd_, buffer, sizeof buffer, 0);
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (count <= 0) {
                close(fd_);
                fd_ = -1;
                // Half a line from the old connection must not be joined to the first line of the
                // next one.
                lines.clear();
                setConnected(false);
                continue;
            }
            lines.add(buffer, static_cast<std::size_t>(count), [this](const char* line, std::size_t length) {
                GpsdReports::Report kind;
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    kind = reports_.feed(line, length, monotonicMs());
                }
                // The event is set after the lock is released and the report stored, so a thread
                // it wakes finds the new position and does not meet a held lock.
                if (kind == GpsdReports::Report::Position) signal(newLocation_);
                if (kind == GpsdReports::Report::Devices) signal(deviceState_);
            });
        }
    }

    void setConnected(bool connected) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            connected_ = connected;
        }
        signal(deviceState_);
    }

    const std::string host_;
    const std::string port_;
    const Handle newLocation_;
    const Handle deviceState_;
    int fd_ = -1;
    int wake_ = -1;
    std::thread reader_;
    std::mutex lock_;
    GpsdReports reports_;
    bool connected_ = false;
};

namespace {

// The open devices: a handle is valid while it is listed here.
std::set<void*>& openSessions() {
    static std::set<void*> sessions;
    return sessions;
}

}  // namespace

// Accepts "host", "host:port", ":port" and a bracketed IPv6 address: "[::1]:3000" gives host "::1"
// and port "3000". An omitted part keeps its default. On false, host and port may already be
// partly overwritten.
bool GpsdGpsApi::parseAddress(const std::string& address, std::string& host, std::string& port) {
    host = kDefaultHost;
    port = kDefaultPort;
    if (address.empty()) return true;
    std::string rest;
    if (address.front() == '[') {
        const std::size_t close = address.find(']');
        if (close == std::string::npos || close == 1) return false;
        host = address.substr(1, close - 1);
        rest = address.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return false;
    } else {
        const std::size_t colon = address.find(':');
        if (colon != address.rfind(':')) return false;  // a bare v6 address needs brackets
        host = address.substr(0, colon);
        if (colon != std::string::npos) rest = address.substr(colon);
        if (host.empty()) host = kDefaultHost;
    }
    if (rest.empty()) return true;
    port = rest.substr(1);
    // At most five digits keeps the number small enough for strtol; the range check below then
    // refuses 0 and, for example, 70000.
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    const long number = std::strtol(port.c_str(), nullptr, 10);
    return number > 0 && number <= 65535;
}

GpsdGpsApi::GpsdGpsApi()
    : GpsdGpsApi(std::getenv("ORVALIS_GPSD") != nullptr ? std::getenv("ORVALIS_GPSD") : "") {}

GpsdGpsApi::GpsdGpsApi(const std::string& address) {
    // A malformed address names no daemon; the default one is the best
    // guess and at worst does not answer.
    if (!parseAddress(address, host_, port_)) {
        // Both are set again, since the failed parse may have changed either one.
        host_ = kDefaultHost;
        port_ = kDefaultPort;
    }
}

GpsdGpsApi::~GpsdGpsApi() = default;

GpsDeviceHandle GpsdGpsApi::openDevice(Handle newLocation, Handle deviceState, const char16_t*,
                                       std::uint32_t) {
    auto* session = new Session(host_, port_, newLocation, deviceState);
    // Connecting can take seconds, so it happens before the lock is taken. The session is listed
    // only once it is running.
    if (!session->open()) {
        delete session;
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(sessionsLock());
    openSessions().insert(session);
    return session;
}

std::uint32_t GpsdGpsApi::closeDevice(GpsDeviceHandle device) {
    {
        std::lock_guard<std::mutex> guard(sessionsLock());
        // Whoever erases the handle owns the deletion, so a second close of the same handle gets
        // kGpsInvalidHandle. Deleting outside the lock keeps other calls from waiting for the
        // reader to be joined.
        if (openSessions().erase(device) == 0) return kGpsInvalidHandle;
    }
    delete static_cast<Session*>(device);
    return kGpsSuccess;
}

std::uint32_t GpsdGpsApi::getPosition(GpsDeviceHandle device, GpsPosition& position, std::uint32_t maximumAge,
                                      std::uint32_t) {
    if (position.version != kGpsRecordVersion || position.size != sizeof(GpsPosition))
        return kGpsInvalidParameter;
    std::lock_guard<std::mutex> guard(sessionsLock());
    // The handle is looked up before it is dereferenced; a closed or unknown one is only compared
    // as a pointer value.
    if (openSessions().count(device) == 0) return kGpsInvalidHandle;
    position = static_cast<Session*>(device)->position(maximumAge);
    return kGpsSuccess;
}

std::uint32_t GpsdGpsApi::getDeviceState(GpsDevice& device) {
    if (device.version != kGpsRecordVersion || device.size != sizeof(GpsDevice)) return kGpsInvalidParameter;
    {
        std::lock_guard<std::mutex> guard(sessionsLock());
        if (!openSessions().empty()) {
            // All sessions of this object talk to the same daemon, so the first one listed can
            // answer.
            static_cast<Session*>(*openSessions().begin())->state(device);
            return kGpsSuccess;
        }
    }
    // No device open: ask the daemon for its receivers once.
    device.serviceState = kGpsStateOff;
    device.deviceState = kGpsStateOff;
    const int fd = connectTo(host_, port_);
    // An unreachable daemon is an answer, not a failure: both states stay off and the call
    // succeeds.
    if (fd < 0) return kGpsSuccess;
    device.serviceState = kGpsStateOn;
    if (sendAll(fd, kListDevices, sizeof kListDevices - 1)) {
        GpsdReports reports;
        LineSplitter lines;
        char buffer[4096];
        const std::uint64_t until = monotonicMs() + kProbeTimeoutMs;
        while (!reports.deviceKnown()) {
            const std::uint64_t now = monotonicMs();
            if (now >= until) break;
            pollfd wait{fd, POLLIN, 0};
            // Each wait gets only what is left of the one-second limit, 300 ms if 700 have passed,
            // so a daemon that keeps sending other lines cannot prolong the call.
            if (poll(&wait, 1, static_cast<int>(until - now)) != 1) break;
            const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (count <= 0) break;
            lines.add(buffer, static_cast<std::size_t>(count), [&](const char* line, std::size_t length) {
                reports.feed(line, length, monotonicMs());
            });
        }
        if (reports.hasDevice()) device.deviceState = kGpsStateOn;
    }
    close(fd);
    return kGpsSuccess;
}

GpsApi& systemGpsApi() {
    // Built on the first call, which is when the ORVALIS_GPSD environment variable is read; a
    // later change to it has no effect.
    static GpsdGpsApi api;
    return api;
}

}  // namespace platform

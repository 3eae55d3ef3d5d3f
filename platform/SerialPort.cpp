/*
 * Serial ports behind a Win32-style interface, built on termios and poll. A name is resolved to a
 * device path through the port map, as a path, or as a COM number; the device is then opened in
 * raw, non-blocking mode and its descriptor becomes the handle. gPorts keeps the time-outs and
 * error counters of each open handle, and the calls that take a handle look it up there first.
 * gLock guards that table and the port map but is not held during reads, writes or waits. Failures
 * of calls on a handle leave a Win32 error code in a per-thread variable.
 */
#include "platform/SerialPort.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#if __has_include(<linux/serial.h>)
#include <linux/serial.h>
#define ORVALIS_HAVE_ICOUNT 1
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/FileSystem.h"

namespace platform {
namespace {

// One per thread, so a failure in a reading thread does not overwrite the code a writing thread is
// about to look at.
thread_local std::uint32_t tError = 0;

// Returns false so that a caller can record the error and leave in one statement.
bool fail(std::uint32_t error) {
    tError = error;
    return false;
}

// ENXIO and ENODEV mean that the node is there but no device answers, which callers see as a port
// that does not exist. A busy port is reported as access denied.
std::uint32_t serialErrorFromErrno(int error) {
    switch (error) {
    case ENXIO:
    case ENODEV:
        return kErrorFileNotFound;
    case EBUSY:
        return kErrorAccessDenied;
    default:
        return win32ErrorFromErrno(error);
    }
}

// Reads errno, so it has to be called before any other library call can change it.
bool failErrno() { return fail(serialErrorFromErrno(errno)); }

struct PortRecord {
    CommTimeouts timeouts;
#ifdef ORVALIS_HAVE_ICOUNT
    serial_icounter_struct counts{};
    // False until counters have been read once; without it the driver's totals from before the
    // port was opened would be reported as new errors.
    bool haveCounts = false;
#endif
};

// Guards gPorts, gMapSet and gMap. Callers copy what they need and let go before any device call,
// so a read that waits for minutes does not hold up other ports.
std::mutex gLock;
std::unordered_map<int, PortRecord> gPorts;
bool gMapSet = false;
std::string gMap;

// Copies the record of an open port; false (error 6) for a handle not opened here.
bool portRecord(int handle, PortRecord& out) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gPorts.find(handle);
    if (it == gPorts.end()) return fail(6);
    out = it->second;
    return true;
}

// The first text is given by its length because it may be the start of a longer one, such as "COM"
// in "COM12". Only ASCII letters are folded, whatever the locale.
bool equalNoCase(const char* a, std::size_t n, const char* b) {
    if (std::strlen(b) != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// "COM3" and "COM3:" name the same port.
std::size_t portNameLength(const char* name) {
    std::size_t n = std::strlen(name);
    if (n > 0 && name[n - 1] == ':') --n;
    return n;
}

// The path must fit together with its terminator: 11 characters need a size of 12. An empty value
// counts as failure, and the buffer is not touched when the copy fails.
bool copyOut(const std::string& value, char* path, std::uint32_t size) {
    if (value.empty() || value.size() + 1 > size) return false;
    std::memcpy(path, value.c_str(), value.size() + 1);
    return true;
}

struct Speed {
    std::uint32_t baud;
    speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},         {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000},
};

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline, clamped for poll.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
}

// Waits for the port to become readable or writable.  1 ready, 0 time-out,
// -1 failure (error set) or hang-up.
int waitFor(int handle, short events, int timeoutMs) {
    pollfd p{handle, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            failErrno();
            return -1;
        }
        if (r == 0) return 0;
        // Readiness is tested before hang-up. When a device goes away with bytes still queued,
        // poll can report both, and the caller still gets to read those bytes.
        if (p.revents & events) return 1;
        // POLLHUP or POLLERR alone: the device is gone.
        fail(kErrorGenFailure);
        return -1;
    }
}

// The devices of /dev whose names are prefix followed by a number, in
// numeric order (ttyUSB2 before ttyUSB10).
std::vector<std::string> numberedDevices(const char* prefix) {
    std::vector<std::pair<unsigned long, std::string>> found;
    const std::size_t n = std::strlen(prefix);
    if (DIR* dir = ::opendir("/dev")) {
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            // The bare prefix without a number is left out, as is anything with a non-digit after
            // it. The limit of six digits further down keeps strtoul well within its range.
            if (std::strncmp(name, prefix, n) != 0 || name[n] == 0) continue;
            bool digits = true;
            for (const char* c = name + n; *c; ++c) digits = digits && *c >= '0' && *c <= '9';
            if (!digits || std::strlen(name + n) > 6) continue;
            found.emplace_back(std::strtoul(name + n, nullptr, 10), std::string("/dev/") + name);
        }
        ::closedir(dir);
    }
    // Pairs sort by number first, which is what puts 2 before 10; sorting the paths as text would
    // not.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& f : found) paths.push_back(std::move(f.second));
    return paths;
}

// Most /dev/ttyS* nodes exist without a UART behind them; those refuse to
// open or to report their settings.
bool opensAsTerminal(const std::string& path) {
    // O_NONBLOCK keeps the probe from waiting for a carrier, and O_NOCTTY keeps a terminal from
    // becoming the controlling one of this process.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios tio{};
    const bool ok = ::isatty(fd) && ::tcgetattr(fd, &tio) == 0;
    ::close(fd);
    return ok;
}

// The port number of "COMn" / "COMn:", 0 when the name is no such name.
std::uint32_t comPortNumber(const char* name, std::size_t n) {
    // Allows one to three digits after "COM". "COM12" has length 5 and yields 1 * 10 + 2 = 12;
    // "COM" alone, "COM1234" and "COM1x" yield 0. "COM0" yields 0 as well, so callers can reject
    // both with one test.
    if (n <= 3 || n > 6 || !equalNoCase(name, 3, "COM")) return 0;
    std::uint32_t number = 0;
    for (std::size_t i = 3; i < n; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        number = number * 10 + static_cast<std::uint32_t>(name[i] - '0');
    }
    return number;
}

}  // namespace

std::uint32_t lastSerialError() { return tError; }

void setSerialPortMap(const char* map) {
    std::lock_guard<std::mutex> guard(gLock);
    // Null removes the map, while an empty text sets one without entries. The text is copied, so
    // the caller's buffer need not outlive the call.
    gMapSet = map != nullptr;
    gMap = map ? map : "";
}

// A device's place in the list is its COM number: the first is COM1. The numbers therefore follow
// the devices present at the time of the call, and shift when one ahead in the list disappears.
std::vector<std::string> comPortDevices() {
    std::vector<std::string> devices;
    // When the variable is set, it replaces the search of /dev entirely, even if it lists nothing.
    // Empty items take no number: with "/dev/a::/dev/b" the second path is COM2, not COM3.
    if (const char* env = std::getenv("ORVALIS_COM_PORTS")) {
        const std::string list = env;
        std::size_t start = 0;
        while (start <= list.size() && devices.size() < kMaxComPortNumber) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) devices.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        return devices;
    }
    for (const char* prefix : {"ttyUSB", "ttyACM", "rfcomm"}) {
        for (std::string& path : numberedDevices(prefix)) devices.push_back(std::move(path));
    }
    // These come after the other kinds, and each one is opened to see whether it is real. The
    // check of the limit stops the probing once there are enough ports.
    for (std::string& path : numberedDevices("ttyS")) {
        if (devices.size() >= kMaxComPortNumber) break;
        if (opensAsTerminal(path)) devices.push_back(std::move(path));
    }
    if (devices.size() > kMaxComPortNumber) devices.resize(kMaxComPortNumber);
    return devices;
}

// The order of the three steps matters. The map comes first and can redirect any name, even a
// path; then a name starting with '/' is taken as it stands; only then is a COM number looked up
// among the devices. The path is empty after a failure, provided the arguments were valid.
bool serialDevicePath(const char* name, char* path, std::uint32_t size) {
    if (!name || !*name || !path || size == 0) return false;
    path[0] = 0;
    const std::size_t n = portNameLength(name);
    std::string map;
    {
        // The map is copied under the lock and searched afterwards, so a map set by another thread
        // meanwhile does not change under the loop.
        std::lock_guard<std::mutex> guard(gLock);
        if (gMapSet) map = gMap;
    }
    std::size_t start = 0;
    while (start < map.size()) {
        std::size_t end = map.find(';', start);
        if (end == std::string::npos) end = map.size();
        const std::string entry = map.substr(start, end - start);
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos) {
            std::string key = entry.substr(0, eq);
            if (!key.empty() && key.back() == ':') key.pop_back();
            // The first matching entry decides, even if it cannot be used. With
            // "COM3=;COM4=/dev/ttyS1", COM3 has an empty path and fails here, and does not fall
            // through to the third device.
            if (equalNoCase(name, n, key.c_str())) return copyOut(entry.substr(eq + 1), path, size);
        }
        start = end + 1;
    }
    if (name[0] == '/') return copyOut(name, path, size);
    const std::uint32_t number = comPortNumber(name, n);
    if (number < 1 || number > kMaxComPortNumber) return false;
    const std::vector<std::string> devices = comPortDevices();
    if (number > devices.size()) return false;
    return copyOut(devices[number - 1], path, size);
}

bool serialDeviceExists(const char* name) {
    char path[4096];
    if (!serialDevicePath(name, path, sizeof path)) return false;
    struct stat info {};
    return ::stat(path, &info) == 0;
}

int openSerialPort(const char* name, std::uint32_t access) {
    char path[4096];
    if (!serialDevicePath(name, path, sizeof path)) {
        fail(kErrorFileNotFound);
        return kInvalidSerialHandle;
    }
    // Access with neither bit set opens the port for reading.
    int mode = O_RDONLY;
    if ((access & (kSerialRead | kSerialWrite)) == (kSerialRead | kSerialWrite)) {
        mode = O_RDWR;
    } else if (access & kSerialWrite) {
        mode = O_WRONLY;
    }
    // Non-blocking so that a port without carrier opens at once; the waits
    // of the time-outs are made with poll.
    const int fd = ::open(path, mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failErrno();
        return kInvalidSerialHandle;
    }
    termios tio{};
    // A name can lead to any file through the map or as a path; whatever is not a terminal is
    // turned away here, before its settings would be changed.
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        fail(kErrorGenFailure);
        return kInvalidSerialHandle;
    }
    // Raw mode: without these changes the terminal layer would translate line ends, swallow XON
    // and XOFF bytes, echo input or hold it back until a line is complete. Speed, byte size and
    // parity stay as the driver had them until setCommState is called.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                          IXOFF | IXANY | IUCLC | IMAXBEL);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CREAD turns the receiver on, and CLOCAL makes the port ignore the modem's carrier line, so a
    // three-wire cable works.
    tio.c_cflag |= CREAD | CLOCAL;
    // With both at 0 the terminal layer adds no waiting of its own to a read; readSerial does the
    // timing through poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        // Kept aside because close may overwrite errno before it is translated.
        const int error = errno;
        ::close(fd);
        fail(serialErrorFromErrno(error));
        return kInvalidSerialHandle;
    }
    {
        std::lock_guard<std::mutex> guard(gLock);
        gPorts[fd] = PortRecord{};
    }
    tError = 0;
    return fd;
}

bool closeSerialPort(int handle) {
    {
        std::lock_guard<std::mutex> guard(gLock);
        // The record goes before the descriptor is closed. In the other order another thread could
        // open a port in between, be given the same number, and have its new record erased here.
        if (gPorts.erase(handle) == 0) return fail(6);
    }
    if (::close(handle) != 0 && errno != EINTR) return failErrno();
    return true;
}

// Reads a port's settings into the Win32 form. Only the output speed is looked at, and one that is
// missing from kSpeeds leaves baudRate at the default of CommState. termios has no DTR setting to
// match, so DTR control is reported as 1.
void commStateFromTermios(const termios& tio, CommState& state) {
    state = CommState{};
    const speed_t code = ::cfgetospeed(&tio);
    for (const Speed& s : kSpeeds) {
        if (s.code == code) state.baudRate = s.baud;
    }
    std::uint32_t flags = kDcbBinary;
    if (tio.c_iflag & INPCK) flags |= kDcbParity;
    const bool rtscts = (tio.c_cflag & CRTSCTS) != 0;
    if (rtscts) flags |= kDcbOutxCtsFlow;
    flags |= 1u << kDcbDtrControlShift;
    if (tio.c_iflag & IXON) flags |= kDcbOutX;
    if (tio.c_iflag & IXOFF) flags |= kDcbInX;
    // CRTSCTS is one switch for both directions, so it shows up twice: as the CTS flag above and
    // as RTS control 2 here. Without it RTS control is 1.
    flags |= (rtscts ? 2u : 1u) << kDcbRtsControlShift;
    state.flags = flags;
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        state.byteSize = 5;
        break;
    case CS6:
        state.byteSize = 6;
        break;
    case CS7:
        state.byteSize = 7;
        break;
    default:
        state.byteSize = 8;
        break;
    }
    if (!(tio.c_cflag & PARENB)) {
        state.parity = kNoParity;
    } else if (tio.c_cflag & CMSPAR) {
        state.parity = (tio.c_cflag & PARODD) ? kMarkParity : kSpaceParity;
    } else {
        state.parity = (tio.c_cflag & PARODD) ? kOddParity : kEvenParity;
    }
    state.stopBits = (tio.c_cflag & CSTOPB) ? kTwoStopBits : kOneStopBit;
    state.xonChar = static_cast<char>(tio.c_cc[VSTART]);
    state.xoffChar = static_cast<char>(tio.c_cc[VSTOP]);
}

// Changes are made in a copy and handed back at the very end, so tio is untouched when a value is
// refused. Speeds outside kSpeeds, byte sizes other than 5 to 8, and stop bits other than one or
// two are refused with kErrorInvalidParameter.
bool applyCommState(termios& tio, const CommState& state) {
    speed_t code = 0;
    bool known = false;
    for (const Speed& s : kSpeeds) {
        if (s.baud == state.baudRate) {
            code = s.code;
            known = true;
        }
    }
    tcflag_t size = 0;
    switch (state.byteSize) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return fail(kErrorInvalidParameter);
    }
    if (!known || state.parity > kSpaceParity ||
        (state.stopBits != kOneStopBit && state.stopBits != kTwoStopBits)) {
        return fail(kErrorInvalidParameter);
    }
    termios next = tio;
    if (::cfsetspeed(&next, code) != 0) return fail(kErrorInvalidParameter);
    next.c_cflag = (next.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | size;
    // The parity bits are rewritten only when the scheme changes, so bits
    // that mean nothing for the present scheme stay as the driver had them.
    CommState current;
    commStateFromTermios(tio, current);
    if (current.parity != state.parity) {
        next.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
        switch (state.parity) {
        case kOddParity:
            next.c_cflag |= PARENB | PARODD;
            break;
        case kEvenParity:
            next.c_cflag |= PARENB;
            break;
        case kMarkParity:
            next.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case kSpaceParity:
            next.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
        }
    }
    if (state.stopBits == kTwoStopBits) {
        next.c_cflag |= CSTOPB;
    } else {
        next.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    }
    const auto setIf = [](tcflag_t& field, tcflag_t bit, bool on) {
        if (on) {
            field |= bit;
        } else {
            field &= ~bit;
        }
    };
    setIf(next.c_iflag, INPCK, (state.flags & kDcbParity) != 0);
    // Either request turns on hardware flow control in both directions. A caller that sets only
    // the CTS flag will therefore read back RTS control 2 as well.
    const bool rtscts = (state.flags & kDcbOutxCtsFlow) != 0 ||
                        ((state.flags & kDcbRtsControlMask) >> kDcbRtsControlShift) == 2;
    setIf(next.c_cflag, CRTSCTS, rtscts);
    setIf(next.c_iflag, IXON, (state.flags & kDcbOutX) != 0);
    setIf(next.c_iflag, IXOFF, (state.flags & kDcbInX) != 0);
    next.c_cc[VSTART] = static_cast<cc_t>(state.xonChar);
    next.c_cc[VSTOP] = static_cast<cc_t>(state.xoffChar);
    tio = next;
    return true;
}

bool getCommState(int handle, CommState& state) {
    PortRecord record;
    if (!portRecord(handle, record)) return false;
    termios tio{};
    if (::tcgetattr(handle, &tio) != 0) return failErrno();
    commStateFromTermios(tio, state);
    return true;
}

bool setCommState(int handle, const CommState& state) {
    PortRecord record;
    if (!portRecord(handle, record)) return false;
    termios tio{};
    // Starts from the port's present settings, because applyCommState changes only the bits a
    // CommState describes; the raw mode set at opening survives.
    if (::tcgetattr(handle, &tio) != 0) return failErrno();
    if (!applyCommState(tio, state)) return false;
    if (::tcsetattr(handle, TCSANOW, &tio) != 0) return failErrno();
    return true;
}

bool setCommTimeouts(int handle, const CommTimeouts& timeouts) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gPorts.find(handle);
    if (it == gPorts.end()) return fail(6);
    it->second.timeouts = timeouts;
    return true;
}

bool getCommTimeouts(int handle, CommTimeouts& timeouts) {
    PortRecord record;
    if (!portRecord(handle, record)) return false;
    timeouts = record.timeouts;
    return true;
}

bool clearCommError(int handle, std::uint32_t* errors, std::uint32_t* inQueue, std::uint32_t* outQueue) {
    PortRecord record;
    if (!portRecord(handle, record)) return false;
    int waiting = 0;
    if (::ioctl(handle, FIONREAD, &waiting) != 0) return failErrno();
    int unsent = 0;
    // A driver that cannot tell its unsent bytes counts as having none; this does not fail the
    // call.
    if (::ioctl(handle, TIOCOUTQ, &unsent) != 0) unsent = 0;
    std::uint32_t flags = 0;
#ifdef ORVALIS_HAVE_ICOUNT
    // Only real UARTs keep counters; other terminals report no errors.
    serial_icounter_struct now{};
    if (::ioctl(handle, TIOCGICOUNT, &now) == 0) {
        std::lock_guard<std::mutex> guard(gLock);
        // Looked up again because the lock was free since the first check and another thread may
        // have closed the port.
        auto it = gPorts.find(handle);
        if (it != gPorts.end()) {
            const serial_icounter_struct& before = it->second.counts;
            // The driver's counters only run upwards, so an error is a difference from the last
            // call. If parity goes from 4 to 6, this call reports kCommErrorParity once, and the
            // next one reports nothing unless it moves again. The first call after opening only
            // stores the starting values.
            if (it->second.haveCounts) {
                if (now.buf_overrun != before.buf_overrun) flags |= kCommErrorRxOver;
                if (now.overrun != before.overrun) flags |= kCommErrorOverrun;
                if (now.parity != before.parity) flags |= kCommErrorParity;
                if (now.frame != before.frame) flags |= kCommErrorFrame;
                if (now.brk != before.brk) flags |= kCommErrorBreak;
            }
            it->second.counts = now;
            it->second.haveCounts = true;
        }
    }
#endif
    if (errors) *errors = flags;
    if (inQueue) *inQueue = waiting > 0 ? static_cast<std::uint32_t>(waiting) : 0;
    if (outQueue) *outQueue = unsent > 0 ? static_cast<std::uint32_t>(unsent) : 0;
    return true;
}

// The sizes are accepted but change nothing; the call only checks the handle.
bool setupComm(int handle, std::uint32_t inQueue, std::uint32_t outQueue) {
    PortRecord record;
    if (!portRecord(handle, record)) return false;
    (void)inQueue;
    (void)outQueue;
    return true;
}

bool purgeComm(int handle, std::uint32_t flags) {
    PortRecord record;
    if (!portRecord(handle, record)) return false;
    if (flags == 0 || (flags & ~0xFu) != 0) return fail(kErrorInvalidParameter);
    // Abort and clear are treated alike: either one discards that direction's queue. With at least
    // one of the four bits known to be set, not tx and not both means rx, which is why TCIFLUSH
    // can be the last case.
    const bool tx = (flags & (kPurgeTxAbort | kPurgeTxClear)) != 0;
    const bool rx = (flags & (kPurgeRxAbort | kPurgeRxClear)) != 0;
    const int queue = tx && rx ? TCIOFLUSH : (tx ? TCOFLUSH : TCIFLUSH);
    if (::tcflush(handle, queue) != 0) return failErrno();
    return true;
}

// Running out of time is a success with got below count, possibly 0; false means the device
// failed. The time-outs are copied at the start, so a change by another thread applies from the
// next read.
bool readSerial(int handle, void* buffer, std::uint32_t count, std::uint32_t& got) {
    got = 0;
    PortRecord record;
    if (!portRecord(handle, record)) return false;
    if (count == 0) return true;
    const CommTimeouts& t = record.timeouts;
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Two special settings are picked out first. `immediate` takes what is queued and does not
    // wait. `anyByte` waits up to readConstant for the first data and returns with whatever a
    // single read gives.
    const bool immediate = t.readInterval == kMaxTimeout && t.readMultiplier == 0 && t.readConstant == 0;
    const bool anyByte = t.readInterval == kMaxTimeout && t.readMultiplier == kMaxTimeout &&
                         t.readConstant != 0 && t.readConstant != kMaxTimeout;
    // Otherwise the limit grows with the request: multiplier 10, constant 100 and count 20 give
    // 300 ms for the whole read. A total of 0 means no overall limit, and the wait is then -1.
    const std::uint64_t total =
        anyByte ? t.readConstant : static_cast<std::uint64_t>(t.readMultiplier) * count + t.readConstant;
    const bool limited = immediate || total != 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(immediate ? 0 : total);
    const bool useInterval = t.readInterval != 0 && t.readInterval != kMaxTimeout;
    while (got < count) {
        int wait = limited ? remainingMs(deadline) : -1;
        // The gap between bytes counts only once something has arrived, so it does not limit the
        // wait for the first byte. The shorter of gap and remaining time wins: with 300 ms left
        // and a gap of 50, the wait is 50.
        if (useInterval && got > 0) {
            const int interval = t.readInterval > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(t.readInterval);
            if (wait < 0 || interval < wait) wait = interval;
        }
        const int ready = waitFor(handle, POLLIN, wait);
        if (ready < 0) return false;
        if (ready == 0) break;
        const ssize_t r = ::read(handle, out + got, count - got);
        if (r < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return failErrno();
        }
        if (r == 0) return fail(kErrorGenFailure);  // readable but no data: hung up
        got += static_cast<std::uint32_t>(r);
        if (anyByte || immediate) break;
    }
    return true;
}

// Writes first and waits only when the driver takes no more. `written` counts bytes handed to the
// driver, which may not have left the line yet. As with reading, a time-out is a success with a
// smaller count.
bool writeSerial(int handle, const void* buffer, std::uint32_t count, std::uint32_t& written) {
    written = 0;
    PortRecord record;
    if (!portRecord(handle, record)) return false;
    const CommTimeouts& t = record.timeouts;
    const std::uint64_t total = static_cast<std::uint64_t>(t.writeMultiplier) * count + t.writeConstant;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(total);
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (written < count) {
        const ssize_t r = ::write(handle, in + written, count - written);
        if (r > 0) {
            written += static_cast<std::uint32_t>(r);
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EINTR) return failErrno();
        // A total of 0 waits without limit. With multiplier 2, constant 50 and 100 bytes, the
        // limit is 250 ms for the whole call, not for each wait.
        const int ready = waitFor(handle, POLLOUT, total != 0 ? remainingMs(deadline) : -1);
        if (ready < 0) return false;
        if (ready == 0) break;
    }
    return true;
}

}  // namespace platform

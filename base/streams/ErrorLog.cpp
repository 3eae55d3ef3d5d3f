/*
 * Appends entries to the error log through one descriptor shared by the whole process. An ordinary
 * entry is built in a heap buffer sized for its text, while an entry from a fault uses a stack
 * buffer and the host path and UTC offset stored earlier. Those two values come from
 * prepareErrorLogForFaults or from a previous ordinary entry, so one of them has to come first.
 * Both ways share the code that opens the file and lays out the entry.
 */
#include "base/streams/ErrorLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/collections/Vector.h"
#include "base/memory/Memory.h"
#include "base/text/Printf.h"
#include "base/text/String.h"
#include "platform/FileSystem.h"
#include "platform/TimeZoneProvider.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the log is written as the units lie in memory");

namespace os {

namespace {

constexpr char16_t kSeparator[] = u"-----------------------\r\n";
constexpr std::uint32_t kTagLimit = 31;
// Separator, line ends, tag and time stamp together stay well below this.
constexpr std::uint32_t kEntryOverhead = 128;

// Stays -1 until the log is open; the exchange in logDescriptor is the one place that sets it.
std::atomic<int> gDescriptor{-1};

// The host path of the log, worked out before a fault needs it.
char gHostPath[4096];
// Set only after the whole path has been copied, so whoever sees true can read gHostPath.
std::atomic<bool> gHostPathReady{false};
std::atomic<long> gUtcOffsetSeconds{0};

void writeBytes(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        // A signal arrived before anything was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the rest of the entry is lost, without a report
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Opens the log on first use: created when missing, appended to when present;
// the byte-order mark goes only into an empty file.  -1 when it cannot be had.
int logDescriptor(const char* hostPath) {
    int fd = gDescriptor.load();
    // Once the log is open the path no longer matters, and a null path is then accepted.
    if (fd >= 0 || !hostPath) return fd;
    fd = ::open(hostPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size == 0) {
        static const unsigned char bom[2] = {0xFF, 0xFE};
        writeBytes(fd, bom, sizeof bom);
    }
    int expected = -1;
    if (!gDescriptor.compare_exchange_strong(expected, fd)) {
        // Another thread opened it meanwhile.
        ::close(fd);
        // The failed exchange has put the other thread's descriptor into expected.
        return expected;
    }
    return fd;
}

void rememberHostPath(const std::string& host) {
    // The terminator needs room as well, so the longest path kept has 4095 characters. The first
    // path stored stays.
    if (gHostPathReady.load() || host.size() >= sizeof gHostPath) return;
    std::memcpy(gHostPath, host.c_str(), host.size() + 1);
    gHostPathReady.store(true);
}

bool hostPathOfLog(std::string& host) { return platform::toHostPath(kErrorLogPath, host); }

detail::LogTime localNow() {
    const time_t now = time(nullptr);
    struct tm local;
    // Without local time the entry is stamped in UTC, and the stored offset keeps its last value.
    if (!localtime_r(&now, &local)) return detail::civilTime(now);
    gUtcOffsetSeconds.store(local.tm_gmtoff);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace

namespace detail {

LogTime civilTime(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates towards zero, so -1 gives day 0 and rest -1. The correction makes that
    // day -1 and rest 86399, which is 23:59:59 on 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t year = 0;
    int month = 0, day = 0;
    platform::civilFromDays(days, &year, &month, &day);
    return {static_cast<int>(year),
            month,
            day,
            static_cast<int>(rest / 3600),
            static_cast<int>(rest / 60 % 60),
            static_cast<int>(rest % 60)};
}

std::uint32_t composeErrorLogEntry(char16_t* out, std::uint32_t capacity, const char16_t* text,
                                   std::uint32_t length, const char16_t* tagFormat,
                                   FormatArgList& tagArguments, const LogTime& time) {
    std::uint32_t n = 0;
    auto put = [&](const char16_t* units, std::uint32_t count) {
        // Keeps n within capacity, so the subtraction cannot wrap and a full buffer simply drops
        // the remainder.
        if (count > capacity - n) count = capacity - n;
        std::memcpy(out + n, units, count * sizeof(char16_t));
        n += count;
    };
    // Sets space aside so that a long text loses its own end and not the tag or time stamp. A
    // capacity of 512 leaves 384 units for the text.
    const std::uint32_t room = capacity > kEntryOverhead ? capacity - kEntryOverhead : 0;
    put(kSeparator, sizeof kSeparator / sizeof(char16_t) - 1);
    put(text, length < room ? length : room);
    put(u"\r\n", 2);

    char16_t tag[kTagLimit + 1];
    const int tagLength = formatCore(tag, kTagLimit, nullptr, tagFormat, tagArguments);
    // A negative result is taken as a tag that filled the buffer, so 31 units are copied.
    put(tag, tagLength >= 0 ? static_cast<std::uint32_t>(tagLength) : kTagLimit);
    put(u"\r\n", 2);

    char16_t stamp[64];
    const FormatArg values[] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
    FormatArgList list(values, 6);
    const int stampLength = formatCore(stamp, 64, nullptr, u"** %d-%02d-%02d %02d:%02d:%02d\r\n", list);
    if (stampLength > 0) put(stamp, static_cast<std::uint32_t>(stampLength));
    return n;
}

void prepareErrorLogForFaults() {
    std::string host;
    if (hostPathOfLog(host)) rememberHostPath(host);
    // Called for its side effect, storing the UTC offset; the time itself is dropped.
    localNow();
}

void writeErrorLogFromFault(const char16_t* text, std::uint32_t length, const char16_t* tag) {
    const int fd = logDescriptor(gHostPathReady.load() ? gHostPath : nullptr);
    if (fd < 0) return;
    struct timespec now;
    // clock_gettime may be called in a signal handler but localtime_r may not, so local time is
    // worked out from the stored offset.
    clock_gettime(CLOCK_REALTIME, &now);
    const LogTime time = civilTime(static_cast<std::int64_t>(now.tv_sec) + gUtcOffsetSeconds.load());
    // The crash text is at most 255 units; the entry fits on the signal stack.
    char16_t entry[512];
    FormatArgList none;
    const std::uint32_t n = composeErrorLogEntry(entry, 512, text, length, tag, none, time);
    writeBytes(fd, entry, n * sizeof(char16_t));
}

}  // namespace detail

void writeErrorLog(const String& text, const char16_t* tagFormat, const FormatArg& tagArgument) {
    int fd = gDescriptor.load();
    if (fd < 0) {
        std::string host;
        if (!hostPathOfLog(host)) return;
        rememberHostPath(host);
        fd = logDescriptor(host.c_str());
        if (fd < 0) return;
    }
    const detail::LogTime time = localNow();
    // The overhead is exactly what composeErrorLogEntry sets aside, so the text is not cut here:
    // 10 units give a capacity of 138 and room for 10.
    const std::uint32_t capacity = text.length() + kEntryOverhead;
    ScopedArray<char16_t> entry(static_cast<char16_t*>(Memory::allocate(capacity * sizeof(char16_t))));
    FormatArgList arguments(&tagArgument, 1);
    const std::uint32_t n = detail::composeErrorLogEntry(entry.get(), capacity, text.c_str(), text.length(),
                                                         tagFormat, arguments, time);
    writeBytes(fd, entry.get(), n * sizeof(char16_t));
}

}  // namespace os

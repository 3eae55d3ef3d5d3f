#include "base/log/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "base/datetime/DateTime.h"
#include "base/files/Path.h"
#include "base/files/SystemName.h"
#include "base/log/LocalClock.h"
#include "base/system/Clock.h"
#include "base/system/VersionInfo.h"
#include "base/text/Printf.h"
#include "base/text/String.h"
#include "base/text/Utf.h"
#include "base/threads/Mutex.h"
#include "platform/FileSystem.h"

namespace os {

namespace {

// Set at load; the first composed file line takes it.
std::atomic<bool> gHeaderPending{true};
std::atomic<Log::DebugOutput> gDebugOutput{nullptr};

struct LogFile {
    Mutex lock;
    String path;  // device path; empty until the first line
};

// Never destroyed: a static destructor that logs after this one would
// otherwise take a deleted lock (a null critical section) and crash the exit.
LogFile& logFile() {
    static LogFile* const file = new LogFile;
    return *file;
}

std::uint32_t textLength(const char16_t* text, std::uint32_t limit) {
    std::uint32_t n = 0;
    while (n < limit && text[n]) ++n;
    return n;
}

void appendToFile(const char16_t* line, std::uint32_t length) {
    LogFile& file = logFile();
    MutexLock lock(file.lock);
    if (file.path.isEmpty()) file.path = Path::applicationFolder().join(u"log.txt").text();
    const SystemName name(file.path);
    const int fd = platform::openFile(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    writeUtf8(fd, line, length);
    ::close(fd);
}

void writeDebugOutput(const char16_t* line, std::uint32_t length) {
    if (Log::DebugOutput output = gDebugOutput.load(std::memory_order_acquire)) {
        output(line);
        return;
    }
    writeUtf8(2, line, length);
}

}  // namespace

std::uint32_t Log::appendFormat(char16_t* buffer, std::uint32_t size, std::uint32_t index,
                                const char16_t* format, FormatArgList& args) {
    if (size == 0 || index >= size - 1) return index;
    const std::uint32_t room = size - index;
    const int written = formatCore(buffer + index, static_cast<int>(room), nullptr, format, args);
    if (written >= 0 && static_cast<std::uint32_t>(written) < room)
        return index + static_cast<std::uint32_t>(written);
    // Cut at the buffer's end: the buffer is full and stays terminated.
    buffer[size - 1] = 0;
    return size - 1;
}

std::uint32_t Log::formatLine(bool headerAllowed, bool withPrefix, const char16_t* format,
                              FormatArgList& args, char16_t* buffer, std::uint32_t size) {
    if (size == 0) return 0;
    buffer[0] = 0;
    std::uint32_t index = 0;
    // Exchanged, so that two threads starting at once never both write it.
    if (headerAllowed && gHeaderPending.exchange(false)) {
        index = appendFormat(buffer, size, index, u"\n=== Program start ===\n");
        const DateTime now = localNow();
        const VersionInfo& version = VersionInfo::instance();
        index = appendFormat(
            buffer, size, index,
            u"Date: %02hu.%02hu.%04hu; Time: %02hu:%02hu:%02hu; Version: %s; Platform: %s; Device: %s\n\n",
            static_cast<std::uint16_t>(now.day), static_cast<std::uint16_t>(now.month),
            static_cast<std::uint16_t>(now.year), static_cast<std::uint16_t>(now.hour),
            static_cast<std::uint16_t>(now.minute), static_cast<std::uint16_t>(now.second),
            version.versionText(), version.buildFlavour(), version.buildFlavour());
    }
    if (withPrefix) {
        const DateTime now = localNow();
        index = appendFormat(buffer, size, index, u"%02hu:%02hu:%02hu [%04u]: ",
                             static_cast<std::uint16_t>(now.hour), static_cast<std::uint16_t>(now.minute),
                             static_cast<std::uint16_t>(now.second), getTickCount() % 10000);
    }
    index = appendFormat(buffer, size, index, format, args);
    if (index != 0 && index + 1 < size && buffer[index - 1] != u'\n') {
        buffer[index++] = u'\n';
        buffer[index] = 0;
    }
    return index;
}

void Log::write(bool withPrefix, const char16_t* format, FormatArgList& args) {
    char16_t line[LineBufferSize];
    const std::uint32_t length = formatLine(true, withPrefix, format, args, line, LineBufferSize);
    appendToFile(line, textLength(line, length));
}

void Log::debugString(const char16_t* format, FormatArgList& args) {
    char16_t line[LineBufferSize];
    const std::uint32_t length = formatLine(false, true, format, args, line, LineBufferSize);
    writeDebugOutput(line, textLength(line, length));
}

void Log::resetForTests() {
    LogFile& file = logFile();
    MutexLock lock(file.lock);
    file.path.release();
    gHeaderPending.store(true);
}

Log::DebugOutput Log::setDebugOutput(DebugOutput output) { return gDebugOutput.exchange(output); }

}  // namespace os

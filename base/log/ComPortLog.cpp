/*
 * Writes time-stamped text lines to a log file that is created by the first write made while the
 * setting is on. write opens the file, puts a header at its start and sends the text through
 * printText, which the formatted path vprintLine uses too. The stream and writer are then kept
 * until destruction, and lock_ guards both entry points.
 */
#include "base/log/ComPortLog.h"

#include <cstdio>
#include <memory>

#include "base/datetime/DateTime.h"
#include "base/files/Path.h"
#include "base/log/LocalClock.h"
#include "base/settingsfile/BaseSettingsView.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/system/LogFolder.h"
#include "base/system/VersionInfo.h"
#include "base/text/String.h"

namespace os {

namespace {

constexpr std::uint32_t kOemInfoLimit = 127;
constexpr const char* kProductNamePath = "/sys/class/dmi/id/product_name";
constexpr const char16_t* kDefaultOemInfo = u"Linux device";

}  // namespace

ComPortLog::~ComPortLog() {
    // The writer was built on the stream, so it goes first.
    delete writer_;
    // The buffered stream passes its remaining bytes on and deletes the file
    // stream, which closes the file.
    delete stream_;
}

bool ComPortLog::isEnabled(const String&, std::int32_t) {
    try {
        return BaseSettingsView::instance().LogCOMPorts.get();
    } catch (const IOException&) {
        return false;
    }
}

bool ComPortLog::write(const String& text, std::int32_t argument) {
    if (!isEnabled(text, argument)) return false;
    MutexLock guard(lock_);
    try {
        if (!stream_) {
            // The name is fixed once per object, at the first write. Later lines carry only a time
            // of day, so the date is found in this name and in the header.
            const String name =
                String::format(u"%ls_%ls.txt", u"gps_log", localNow().format(u"%Y%m%d_%H%M%S"));
            String folder;
            LogFolder::folder(folder);
            const Path path = Path(folder).join(name);
            // Kept local until the file is open and at its end, so that a
            // failure leaves no half-made stream behind and the next line tries
            // again.
            std::unique_ptr<OutputStream> stream(
                new BufferedOutputStream(new FileOutputStream(path, false), BufferSize));
            stream->seek(0, 2);
            auto* writer = new DataWriter(*stream);
            writer->setMode(DataWriter::kUtf8);
            delete writer_;
            writer_ = writer;
            // Both members must be set before writeHeader runs, because printText refuses to write
            // while either is null.
            stream_ = stream.release();
            if (!writeHeader()) return false;
        }
        return printText(text);
    } catch (const IOException&) {
        return false;
    }
}

bool ComPortLog::writeHeader() {
    if (!printLine(u"-----------------------")) return false;
    if (!printLine(u"Version: %ls", VersionInfo::instance().versionText())) return false;
    if (!printLine(u"Today: %ls", localNow().format(u"%d %B %Y"))) return false;
    // This result is not checked: a failed OEMInfo line does not keep the caller's text from being
    // tried.
    printLine(u"OEMInfo: %ls", oemInfo());
    return true;
}

// Never opens the file: until a write has done so, this returns false. The setting is not
// consulted here.
bool ComPortLog::vprintLine(const char16_t* format, FormatArgList& args) {
    MutexLock guard(lock_);
    if (!writer_ || !stream_) return false;
    return printText(String::vformatNew(format, args));
}

bool ComPortLog::printText(const String& message) {
    if (!writer_ || !stream_) return false;
    const DateTime now = localNow();
    // 9 h 5 min 7 s and 42 ms give "09:05:07@042> ".
    String line = String::format(u"%02d:%02d:%02d@%03d> ", now.hour, now.minute, now.second, now.millisecond);
    line.append(message);
    return writer_->writeLine(line);
}

// The buffer starts zeroed, so a file that cannot be opened yields empty text and the default
// name. At most 508 bytes are read, which leaves room for the closing zero.
String ComPortLog::oemInfo() {
    char bytes[4 * kOemInfoLimit + 1] = {};
    if (std::FILE* file = std::fopen(kProductNamePath, "rb")) {
        const std::size_t n = std::fread(bytes, 1, sizeof bytes - 1, file);
        std::fclose(file);
        bytes[n] = 0;
    }
    String text = String::format(u"%s", bytes).trim();
    if (text.isEmpty()) return String(kDefaultOemInfo);
    if (text.length() > kOemInfoLimit) text = text.substr(0, kOemInfoLimit);
    return text;
}

}  // namespace os

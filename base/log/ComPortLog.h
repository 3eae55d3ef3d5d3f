// The GPS text log: the raw data lines of the receivers and their status
// texts, written while the setting LogCOMPorts is on.
//
// The file "gps_log_YYYYMMDD_HHMMSS.txt" (local time of its opening) lies in
// the log folder of the content folders.  It is opened with the first line
// written while logging is on, continued when it exists already, starts with
// a four-line header and stays open until the log is destroyed.  Every line
// carries the time of day with milliseconds, "17:45:02@123> ", and goes out in
// UTF-8 through a 4096-byte buffer, so bytes reach the file in blocks of 4096
// or at destruction.  Switching the setting off only stops further lines.
#pragma once

#include <cstdint>

#include "base/text/FormatArgs.h"
#include "base/threads/Mutex.h"

namespace os {

class DataWriter;
class OutputStream;
class String;

// What the GPS source hub writes its lines to.
class RawDataLog {
public:
    virtual ~RawDataLog() = default;
    // Appends one line; true when the line and its line end were written.
    // The argument is only passed on.
    virtual bool write(const String& text, std::int32_t argument) = 0;
    // Whether lines are written now (both arguments are not looked at).
    virtual bool isEnabled(const String& text, std::int32_t argument) = 0;
};

class ComPortLog : public RawDataLog {
public:
    static constexpr std::uint32_t BufferSize = 4096;

    ComPortLog() = default;
    // Passes the buffered bytes to the file and closes it.
    ~ComPortLog() override;
    ComPortLog(const ComPortLog&) = delete;
    ComPortLog& operator=(const ComPortLog&) = delete;

    // The text is written as it is (a percent sign is not a conversion).
    // False when logging is off, the file cannot be opened or written (the
    // line is then lost), or the header could not be written when the file
    // was opened.
    bool write(const String& text, std::int32_t argument = 0) override;
    // The setting LogCOMPorts; false when it cannot be read.
    bool isEnabled(const String& text, std::int32_t argument = 0) override;

    // The four header lines; true when the first three were written.
    bool writeHeader();

    // One line with the time prefix; false without an open file or when not
    // every character and the line end were written.
    template <class... A>
    bool printLine(const char16_t* format, const A&... args) {
        auto pack = makeFormatArgs(args...);
        FormatArgList list = pack.list();
        return vprintLine(format, list);
    }
    bool vprintLine(const char16_t* format, FormatArgList& args);

    // The device's OEM information text (at most 127 characters): the
    // product name the firmware reports, else a fixed text.
    static String oemInfo();

private:
    bool printText(const String& message);

    // Every port thread of the serial source writes here at once.
    Mutex lock_;
    OutputStream* stream_ = nullptr;
    DataWriter* writer_ = nullptr;
};

}  // namespace os

// The error log "\ov_error_log.txt" at the device root (the program's data
// folder on Linux).  Crash reports land in it.
//
// The file is UTF-16LE; a byte-order mark FF FE is written only into an empty
// file, otherwise entries are appended.  Each entry reads:
//     "-----------------------\r\n"   (23 hyphens)
//     the text, "\r\n"
//     the tag line (at most 31 characters), "\r\n"
//     "** yyyy-mm-dd hh:mm:ss\r\n"    (local time)
// The file is opened on first use and kept open for the rest of the run.  An
// entry that cannot be written is lost without a report; there is no lock.
#pragma once

#include <cstdint>

#include "base/text/FormatArgs.h"

namespace os {

class String;

// The device path of the log.
inline constexpr char kErrorLogPath[] = "\\ov_error_log.txt";

// Appends one entry: the text, then tagFormat formatted with tagArgument as
// the tag line.
void writeErrorLog(const String& text, const char16_t* tagFormat, const FormatArg& tagArgument = FormatArg());

namespace detail {

// Local civil time of an entry's time stamp.
struct LogTime {
    int year, month, day, hour, minute, second;
};

// For the fault handler, where nothing may allocate or lock: the host path of
// the log and the offset of local time from UTC are worked out beforehand.
void prepareErrorLogForFaults();
// Writes an entry whose tag needs no arguments; async-signal-safe once
// prepareErrorLogForFaults has run.
void writeErrorLogFromFault(const char16_t* text, std::uint32_t length, const char16_t* tag);

// Builds the entry's UTF-16 units into out (room for capacity units) and
// returns how many were written; the text is cut when the entry would not fit.
std::uint32_t composeErrorLogEntry(char16_t* out, std::uint32_t capacity, const char16_t* text,
                                   std::uint32_t length, const char16_t* tagFormat,
                                   FormatArgList& tagArguments, const LogTime& time);

// Civil date and time of a count of seconds since 1970-01-01 (no time zone).
LogTime civilTime(std::int64_t seconds);

}  // namespace detail

}  // namespace os

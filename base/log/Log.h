// The program log "log.txt": single lines that any thread appends.
//
// Each line starts with the local time and the last four digits of the
// millisecond tick count, "14:03:27 [0815]: ".  The first file line of a run
// is preceded by a start header:
//     (empty line)
//     === Program start ===
//     Date: 31.01.2024; Time: 17:45:02; Version: 1.0.0; Platform: ...; Device: ...
//     (empty line)
// For every line the file is opened, appended to and closed under one lock,
// so lines of different threads never interleave and nothing stays open.  A
// file that cannot be opened loses the line silently.  The file lives in the
// program's folder, which is the data folder (the device root) when the
// executable lies outside the device root; it is never trimmed.
//
// Lines are composed in a buffer of LineBufferSize UTF-16 units (terminator
// included) on the caller's stack; longer text is cut.  The file is UTF-8.
#pragma once

#include <cstdint>

#include "base/text/FormatArgs.h"

namespace os {

class Log {
public:
    static constexpr std::uint32_t LineBufferSize = 8192;

    // One line with the time prefix to the file.
    template <class... A>
    static void printf(const char16_t* format, const A&... args) {
        auto pack = makeFormatArgs(args...);
        FormatArgList list = pack.list();
        write(true, format, list);
    }
    // The same when enable is non-zero; nothing (and the start header stays
    // pending) when it is zero.
    template <class... A>
    static void print(std::int32_t enable, const char16_t* format, const A&... args) {
        if (!enable) return;
        auto pack = makeFormatArgs(args...);
        FormatArgList list = pack.list();
        write(true, format, list);
    }
    static void write(bool withPrefix, const char16_t* format, FormatArgList& args);

    // A line with the time prefix, never with the start header, to the
    // debugger output (stderr in UTF-8); no file, no lock.
    template <class... A>
    static void debugPrint(const char16_t* format, const A&... args) {
        auto pack = makeFormatArgs(args...);
        FormatArgList list = pack.list();
        debugString(format, list);
    }
    static void debugString(const char16_t* format, FormatArgList& args);

    // Composes a line into buffer (size units, terminator included) and
    // returns its length: the start header when it is pending and allowed
    // (which uses it up), the prefix when wanted, the message, and "\n" when
    // the text does not end with one and there is room for it.
    static std::uint32_t formatLine(bool headerAllowed, bool withPrefix, const char16_t* format,
                                    FormatArgList& args, char16_t* buffer, std::uint32_t size);

    // Formats at buffer + index and returns the new index.  An index at or
    // beyond size - 1 is returned unchanged; text that does not fit is cut at
    // the buffer's end and size - 1 returned.  The buffer stays terminated.
    static std::uint32_t appendFormat(char16_t* buffer, std::uint32_t size, std::uint32_t index,
                                      const char16_t* format, FormatArgList& args);
    template <class... A>
    static std::uint32_t appendFormat(char16_t* buffer, std::uint32_t size, std::uint32_t index,
                                      const char16_t* format, const A&... args) {
        auto pack = makeFormatArgs(args...);
        FormatArgList list = pack.list();
        return appendFormat(buffer, size, index, format, list);
    }

    // --- For tests ------------------------------------------------------------------

    // Makes the start header pending again (as at program load) and forgets
    // the log path, so that it is worked out again for the next line.
    static void resetForTests();
    // Where debug lines go instead of stderr; null puts stderr back.
    using DebugOutput = void (*)(const char16_t* text);
    static DebugOutput setDebugOutput(DebugOutput output);
};

}  // namespace os

// The program's own printf engines: one writes UTF-16 units, its twin 8-bit
// characters.  Both read a printf-style format and take their arguments from a
// type-safe FormatArgList (see FormatArgs.h), so a format that asks for more or
// other arguments than were passed can never read memory it was not given: a
// conversion with no argument left prints nothing, and a value of another kind
// is converted the way C would convert it.
//
// How arguments of another kind are taken:
// - integer conversions and '*' take integers by value (cut to the conversion's
//   size as C would) and doubles truncated toward zero; texts and pointers
//   print nothing;
// - floating-point conversions take integers by value; texts and pointers
//   print nothing;
// - %p prints a pointer's or text's address in full, an int as 32 bits;
// - %s and %ls print either kind of text, by its own kind: 8-bit text is UTF-8
//   in the wide engine (ill-formed text prints empty) and copied as bytes in
//   the 8-bit engine; wide text is copied by the wide engine and written as
//   ASCII by the 8-bit one ('?' for units above U+007F).  A null text or null
//   pointer prints "(nil)"; numbers and other pointers print nothing.
//
// Arguments are taken from the list's current position onwards; a caller that
// runs an engine twice over the same list (to retry with a bigger buffer)
// rewinds the list in between.
#pragma once

#include "base/text/FormatArgs.h"

namespace os {

// Formats into buffer (UTF-16), writing at most size units.  Returns the length
// of the complete result when it fits in size units (a result of exactly size
// units gets no terminator), else -1.  When needed is given, the run always goes
// to the end of the format and *needed receives the result's length + 1; without
// it, a size of 0 returns -1 at once.  buffer must not be null.
int formatCore(char16_t* buffer, int size, int* needed, const char16_t* format, FormatArgList& args);

// The 8-bit engine: returns the number of bytes written before the terminator,
// or -1 when the result and its terminator do not fit in size bytes.
int formatCoreAnsi(char* buffer, int size, const char* format, FormatArgList& args);

// formatCore with the given size and no needed-size report.
int vformatToBufferN(char16_t* buffer, int size, const char16_t* format, FormatArgList& args);

// formatCoreAnsi under its front-end name.
int vformatAnsi(char* buffer, int size, const char* format, FormatArgList& args);

// Size that formatToBuffer assumes its buffer has.
inline constexpr int kFormatToBufferSize = 4096;

// Formats into a buffer of at least kFormatToBufferSize units.
template <class... A>
int formatToBuffer(char16_t* buffer, const char16_t* format, const A&... args) {
    auto pack = makeFormatArgs(args...);
    FormatArgList list = pack.list();
    return formatCore(buffer, kFormatToBufferSize, nullptr, format, list);
}

template <class... A>
int formatToBufferN(char16_t* buffer, int size, const char16_t* format, const A&... args) {
    auto pack = makeFormatArgs(args...);
    FormatArgList list = pack.list();
    return formatCore(buffer, size, nullptr, format, list);
}

template <class... A>
int formatAnsi(char* buffer, int size, const char* format, const A&... args) {
    auto pack = makeFormatArgs(args...);
    FormatArgList list = pack.list();
    return formatCoreAnsi(buffer, size, format, list);
}

}  // namespace os

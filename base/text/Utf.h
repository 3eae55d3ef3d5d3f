// The UTF-8 <-> UTF-16 conversion loops under the text encoders.
#pragma once

#include <cstddef>

namespace os {

// Result codes of the conversion loops.
enum UtfResult : int {
    UtfOk = 0,          // everything converted
    UtfTruncated = 1,   // the last sequence is cut off by the source end
    UtfTargetFull = 2,  // the target is full
    UtfIllFormed = 3,   // an ill-formed sequence
};

// Both loops advance src and dst to where they stopped.
int utf8ToUtf16(const char*& src, const char* srcEnd, char16_t*& dst, char16_t* dstEnd, bool lenient);
int utf16ToUtf8(const char16_t*& src, const char16_t* srcEnd, char*& dst, char* dstEnd, bool lenient);

// Writes UTF-16 text to a file descriptor as UTF-8 through a stack buffer.
// It allocates nothing, so the fault handler may use it too.  Unpaired
// surrogates take their three-byte form; a failed write ends the output.
void writeUtf8(int fd, const char16_t* text, std::size_t length);

}  // namespace os

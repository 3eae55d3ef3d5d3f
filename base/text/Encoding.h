// Conversions between the program's UTF-16 text and the encodings it meets
// outside: UTF-8, little-endian UTF-16 bytes, 8-bit code pages chosen by the
// interface language, and Latin-1.  Results are new os::String values
// (include "base/text/String.h" to use them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

class ByteBuffer;
class String;

// Decodes the UTF-8 bytes before the first zero byte, at most length.  All or
// nothing: input that is not well-formed UTF-8 (RFC 3629; overlong forms,
// surrogates, values above U+10FFFF, and a sequence cut off at the end) gives
// the empty string, never a partial text or replacement characters.  Null
// bytes give the empty string.
String fromUtf8(const char* bytes, std::size_t length);

// Writes the UTF-8 form of text and a zero byte into [buffer, buffer + size)
// and returns the bytes written including the zero byte.  A lone surrogate
// (a low one, or a high one not followed by a low one) becomes the
// three-byte form of its own value.  When the text and its zero byte do not
// fit, or the text ends in a high surrogate, a single zero byte is written
// and 1 returned.  Size 0 writes nothing and returns 0.  Callers give
// 4 x length + 1 bytes.
std::size_t toUtf8(const String& text, char* buffer, std::size_t size);
// The UTF-8 form of text as a string, by toUtf8 (empty when it writes only
// the zero byte).
std::string toUtf8String(const String& text);

// The UTF-8 form of text and a zero byte in out, which is grown as needed
// (never shrunk).  Returns the byte count including the zero byte, or -1 when
// the text ends in a high surrogate or the buffer cannot grow.
int toUtf8Buffer(const String& text, ByteBuffer& out);

// The little-endian UTF-16 units of the bytes, up to the first zero unit or
// the byte count (a trailing odd byte is ignored).
String fromUtf16Bytes(const void* bytes, std::size_t byteCount);

// 8-bit text in the code page of the current interface language: Russian
// (1049) and Ukrainian (1058) through Windows-1251, Turkish (1055) through
// Windows-1254, every byte one unit, zero bytes included; any other language
// through the system code page, which stops at a zero byte.
String fromCodePage(const char* bytes, std::size_t length);

// 8-bit text in the system code page, whatever the language; see
// os::toSystemCodePage (Locale.h) for the result.
std::size_t toCodePage(const String& text, char* buffer, std::size_t size);

// One unit per byte (ISO 8859-1), stopping at a zero byte or after count
// bytes; a negative count reads up to the zero byte.  Null bytes or count 0
// give the empty string.
String fromLatin1(const char* bytes, std::ptrdiff_t count = -1);

// "Windows": the platform name the program reports in its protocols.
String platformName();
String emptyString();

// 2 x count lower-case hexadecimal digits, high nibble first.
String toHex(const void* bytes, std::size_t count);

}  // namespace os

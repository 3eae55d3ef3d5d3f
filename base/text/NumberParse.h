// Small parsers that read numbers from text ranges without allocating or
// throwing: unsigned decimals, hexadecimal numbers and byte strings, single-
// and double-precision decimals, and geographic coordinates with hemisphere
// letters and degree, minute and second marks; with them the keyword and line
// helpers of the text-file readers.
//
// The "Ansi" forms read 8-bit text (raw file bytes in place), the others
// UTF-16.  A range is [first, last).  Common rules:
// - success means at least one digit was consumed;
// - the end position is written only on success, the value always (0 or the
//   partial value on failure);
// - leading blanks (U+0020 only, not tabs) are skipped and nothing else; the
//   parse stops at the first character that does not fit, and the rest of the
//   range is not looked at;
// - digits are '0'-'9' only, hexadecimal digits also 'a'-'f' and 'A'-'F';
// - no exponent, no thousands separators, no decimal comma, and no overflow
//   check: unsigned values wrap modulo 2^32.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

class String;

// Length of the range without its trailing blanks, tabs, CR and LF.
std::size_t trimmedLengthAnsi(const char* first, const char* last);
// Advances pos over blanks, tabs, CR and LF, never past end.
void skipWhitespace(const char16_t*& pos, const char16_t* end);
// 0-15 for a hexadecimal digit, 0 for anything else.
unsigned hexDigitValue(char16_t c);

// Hexadecimal without prefix ("0x1" stops after the "0").
bool parseHexAnsi(const char* first, const char* last, const char*& end, std::uint32_t& value);
bool parseHex(const char16_t* first, const char16_t* last, const char16_t*& end, std::uint32_t& value);

// One byte per two characters into bytes (room for capacity bytes); each pair
// is parsed on its own, so a pair may hold a blank next to its one digit
// (" 1" and "1 " give 0x01).  An odd last character forms a pair alone.  False at the first pair
// without a digit, or when bytes has no room left; the bytes stored so far
// stay.
bool hexToBytesAnsi(const char* first, const char* last, std::uint8_t* bytes, std::size_t capacity);
bool hexToBytes(const char16_t* first, const char16_t* last, std::uint8_t* bytes, std::size_t capacity);

// Unsigned decimal, no sign.
bool parseUIntAnsi(const char* first, const char* last, const char*& end, std::uint32_t& value);
bool parseUInt(const char16_t* first, const char16_t* last, const char16_t*& end, std::uint32_t& value);
// Over a zero-terminated text; false for null.
bool parseUIntTerminated(const char16_t* text, const char16_t*& end, std::uint32_t& value);
// The value of parseUIntAnsi, or 0 when it fails.
std::uint32_t parseUIntAnsiOrZero(const char* first, const char* last);

// An optional sign, integer digits, an optional point and fraction digits,
// accumulated in single precision ("5", "5." and ".5" succeed; "-", "." and
// "+." fail, "-" storing negative zero).  The end is after the last digit,
// or after the point when no fraction digit follows it.
bool parseFloatAnsi(const char* first, const char* last, const char*& end, float& value);
bool parseFloat(const char16_t* first, const char16_t* last, const char16_t*& end, float& value);
// The value of parseFloat, or 0 when it fails.
float parseFloatOrZero(const char16_t* first, const char16_t* last);

// The same syntax; both parts are gathered exactly in 64-bit integers (up to
// 18 digits each) and combined once in double precision.
bool parseDoubleAnsi(const char* first, const char* last, const char*& end, double& value);
bool parseDouble(const char16_t* first, const char16_t* last, const char16_t*& end, double& value);

// Degrees such as "N55°45'20\"": blanks and tabs, an optional hemisphere mark
// ('+', 'E', 'N' positive; '-', 'S', 'W' negative), degrees, and optionally
// minutes after '°' or '*' and seconds after '\'', each mark allowing white
// space before it, and a closing '"'.  False only when no number follows the
// mark; end (optional) receives where the parse stopped.
bool parseCoordinate(const char16_t* first, const char16_t* last, float& degrees,
                     const char16_t** end = nullptr);

// A whole zero-terminated text holding one coordinate pair: two numbers
// (latitude, longitude) separated by white space and an optional comma, or
// two coordinates with hemisphere letters, longitude first when the first
// has 'E' or 'W' and the second 'N' or 'S'.  Outputs are written only on
// success.
bool parseFloatPair(const char16_t* text, float& longitude, float& latitude);

// parseUInt / parseFloat over the whole string; false for the empty string.
// Trailing text is accepted ("12abc" gives 12).
bool parseUIntString(const String& text, std::uint32_t& value);
bool parseFloatString(const String& text, float& value);
// parseCoordinate over the whole string, or 0 when it fails.
float parseCoordinateString(const String& text);

// True when the range holds at least n characters and its first n equal the
// keyword's, ignoring ASCII case (Ansi) or through the locale's lower-case
// mapping (wide).
bool startsWithNoCaseAnsi(const char* first, const char* last, const char* keyword, std::size_t n);
bool startsWithNoCase(const char16_t* first, const char16_t* last, const char16_t* keyword, std::size_t n);

// The position after the next LF, or last.
const char* nextLineAnsi(const char* first, const char* last);

}  // namespace os

// The wide-character C functions the program relies on, for char16_t text.
//
// wchar_t is 32 bits on Linux, so the C library's wcs* functions cannot read
// our UTF-16 text.  These are our own versions with the behaviour the program
// was written against:
//
//   wcslen16    wcslen        wcsicmp16   _wcsicmp
//   wcscmp16    wcscmp        wcsnicmp16  _wcsnicmp
//   wcsncmp16   wcsncmp       wcstol16    wcstol   (32-bit, as the platform's long)
//   charUpper16 CharUpperW    wcstoul16   wcstoul  (32-bit)
//   charLower16 CharLowerW    wcstoll16   _wcstoi64
//                             wcstoull16  wcstoull / _wcstoui64
//                             wcstod16    wcstod
//
// Units are compared as unsigned 16-bit values; comparisons return the
// difference of the first differing units (only the sign is meaningful).
//
// Case-insensitive comparison lowers both sides through charLower16.  The
// platform case mapping (charUpper16 / charLower16) is, on Linux, the
// program's own Unicode 3.2 mapping: the simple upper-case mapping and the
// simple case folding (os::Locale::toUpper / toLower) restricted to single
// UTF-16 units.
//
// Number conversions never depend on the system locale:
//   - leading white space is the C locale's: 9 to 13 and 32;
//   - integers: optional sign, then for base 0 a "0x"/"0X" prefix selects 16
//     and a leading 0 selects 8, else 10; base 16 also accepts the prefix;
//     digits are ASCII only.  Nothing converted gives 0 with *end = s.  A value
//     outside the type's range gives the nearest limit and sets errno to
//     ERANGE; an unsigned conversion of a negative text negates in the
//     unsigned type, as C does.  A base other than 0 or 2..36 gives 0 and
//     sets errno to EINVAL.
//   - wcstod16: [sign] digits [. digits] [e|E [sign] digits] with '.' as the
//     decimal point; no hexadecimal floats, no "inf" or "nan".  Overflow gives
//     +-HUGE_VAL and underflow 0 or a subnormal value, both with errno ERANGE.
// end may be null.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

std::size_t wcslen16(const char16_t* s);
int wcscmp16(const char16_t* a, const char16_t* b);
int wcsncmp16(const char16_t* a, const char16_t* b, std::size_t n);
int wcsicmp16(const char16_t* a, const char16_t* b);
int wcsnicmp16(const char16_t* a, const char16_t* b, std::size_t n);

std::int32_t wcstol16(const char16_t* s, const char16_t** end, int base);
std::uint32_t wcstoul16(const char16_t* s, const char16_t** end, int base);
std::int64_t wcstoll16(const char16_t* s, const char16_t** end, int base);
std::uint64_t wcstoull16(const char16_t* s, const char16_t** end, int base);
double wcstod16(const char16_t* s, const char16_t** end);

// The platform's single-character case mapping (see above).
char16_t charUpper16(char16_t c);
char16_t charLower16(char16_t c);

}  // namespace os

#include "base/text/WideChar.h"

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "base/memory/Memory.h"
#include "base/text/Locale.h"

namespace os {

std::size_t wcslen16(const char16_t* s) {
    const char16_t* p = s;
    while (*p) {
        ++p;
    }
    return static_cast<std::size_t>(p - s);
}

int wcscmp16(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

int wcsncmp16(const char16_t* a, const char16_t* b, std::size_t n) {
    for (; n; --n, ++a, ++b) {
        if (*a != *b || !*a) {
            return static_cast<int>(*a) - static_cast<int>(*b);
        }
    }
    return 0;
}

int wcsnicmp16(const char16_t* a, const char16_t* b, std::size_t n) {
    for (; n; --n, ++a, ++b) {
        const int ca = charLower16(*a);
        const int cb = charLower16(*b);
        if (ca != cb || !ca) {
            return ca - cb;
        }
    }
    return 0;
}

int wcsicmp16(const char16_t* a, const char16_t* b) { return wcsnicmp16(a, b, static_cast<std::size_t>(-1)); }

char16_t charUpper16(char16_t c) { return static_cast<char16_t>(Locale::toUpper(c)); }

char16_t charLower16(char16_t c) { return static_cast<char16_t>(Locale::toLower(c)); }

namespace {

bool isCSpace(char16_t c) { return c == ' ' || (c >= 9 && c <= 13); }

int digitValue(char16_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return 99;
}

// Parses the magnitude into a 64-bit unsigned value, saturating at limit.
// Returns false when no digit was found (end then points at s).
struct Parsed {
    std::uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;
};

bool parseInteger(const char16_t* s, const char16_t** end, int base, std::uint64_t limit, Parsed& out) {
    if (end) {
        *end = s;
    }
    if (base != 0 && (base < 2 || base > 36)) {
        errno = EINVAL;
        return false;
    }
    const char16_t* p = s;
    while (isCSpace(*p)) {
        ++p;
    }
    if (*p == '+' || *p == '-') {
        out.negative = *p == '-';
        ++p;
    }
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        if (digitValue(p[2]) < 16) {
            p += 2;
            base = 16;
        } else {
            // "0x" without a hex digit: only the 0 converts.
            if (end) {
                *end = p + 1;
            }
            return true;
        }
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    const char16_t* digits = p;
    std::uint64_t v = 0;
    for (;; ++p) {
        const int d = digitValue(*p);
        if (d >= base) {
            break;
        }
        if (!out.overflow) {
            if (v > (limit - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) {
                out.overflow = true;
            } else {
                v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            }
        }
    }
    if (p == digits) {
        return false;
    }
    if (end) {
        *end = p;
    }
    out.magnitude = v;
    return true;
}

template <class S>
S toSigned(const char16_t* s, const char16_t** end, int base) {
    using U = std::make_unsigned_t<S>;
    const U maxPos = static_cast<U>(std::numeric_limits<S>::max());
    Parsed r;
    // The magnitude may reach max + 1 for a negative value.
    if (!parseInteger(s, end, base, static_cast<std::uint64_t>(maxPos) + 1, r)) {
        return 0;
    }
    if (r.negative) {
        if (r.overflow) {
            errno = ERANGE;
            return std::numeric_limits<S>::min();
        }
        return static_cast<S>(U(0) - static_cast<U>(r.magnitude));
    }
    if (r.overflow || r.magnitude > maxPos) {
        errno = ERANGE;
        return std::numeric_limits<S>::max();
    }
    return static_cast<S>(r.magnitude);
}

template <class U>
U toUnsigned(const char16_t* s, const char16_t** end, int base) {
    Parsed r;
    if (!parseInteger(s, end, base, std::numeric_limits<U>::max(), r)) {
        return 0;
    }
    if (r.overflow) {
        errno = ERANGE;
        return std::numeric_limits<U>::max();
    }
    const U v = static_cast<U>(r.magnitude);
    return r.negative ? static_cast<U>(U(0) - v) : v;
}

locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

bool isFloatChar(char16_t c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

}  // namespace

std::int32_t wcstol16(const char16_t* s, const char16_t** end, int base) {
    return toSigned<std::int32_t>(s, end, base);
}

std::uint32_t wcstoul16(const char16_t* s, const char16_t** end, int base) {
    return toUnsigned<std::uint32_t>(s, end, base);
}

std::int64_t wcstoll16(const char16_t* s, const char16_t** end, int base) {
    return toSigned<std::int64_t>(s, end, base);
}

std::uint64_t wcstoull16(const char16_t* s, const char16_t** end, int base) {
    return toUnsigned<std::uint64_t>(s, end, base);
}

double wcstod16(const char16_t* s, const char16_t** end) {
    // Only the characters of a decimal number are handed to the C library, so
    // words such as "inf" or "nan" and hexadecimal floats never convert, and
    // every character copied keeps its position (offsets map back 1:1).
    const char16_t* p = s;
    while (isCSpace(*p)) {
        ++p;
    }
    while (isFloatChar(*p)) {
        ++p;
    }
    const std::size_t n = static_cast<std::size_t>(p - s);
    char small[64];
    char* ascii = n < sizeof small ? small : static_cast<char*>(Memory::allocate(n + 1));
    for (std::size_t i = 0; i < n; ++i) {
        ascii[i] = static_cast<char>(s[i]);
    }
    ascii[n] = 0;
    char* stop = ascii;
    const double v = strtod_l(ascii, &stop, cLocale());
    if (end) {
        *end = s + (stop - ascii);
    }
    if (ascii != small) {
        Memory::free(ascii);
    }
    return v;
}

}  // namespace os

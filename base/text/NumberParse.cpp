/*
 * Reads numbers from text with hand-written digit loops. The loops are templates over the
 * character type, and thin named functions expose them for 8-bit and UTF-16 text. The coordinate
 * and pair parsers take UTF-16 only and chain parseFloat with skipWhitespace, using the end of one
 * step as the start of the next. A step sets its end only on success, so its result must be tested
 * before that end is used. The parsers share no state; everything passes through arguments.
 */
#include "base/text/NumberParse.h"

#include "base/text/Locale.h"
#include "base/text/String.h"

namespace os {

namespace {

// Units of both widths compared as unsigned values, so 8-bit text above 0x7F
// never looks like a digit or a mark.
inline std::uint32_t unit(char c) { return static_cast<unsigned char>(c); }
// Lets the templates below call unit() for either width. char16_t is already unsigned, so widening
// is enough.
inline std::uint32_t unit(char16_t c) { return c; }

inline bool isDecimalDigit(std::uint32_t c) { return c >= '0' && c <= '9'; }

inline bool isHexDigit(std::uint32_t c) {
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Tests p against last before reading, so an empty range comes back unchanged and *last is not
// read.
template <class C>
const C* skipBlanks(const C* p, const C* last) {
    while (p < last && unit(*p) == ' ') ++p;
    return p;
}

template <class C>
bool parseHexRange(const C* first, const C* last, const C*& end, std::uint32_t& value) {
    const C* p = skipBlanks(first, last);
    std::uint32_t v = 0;
    bool any = false;
    while (p < last && isHexDigit(unit(*p))) {
        // "1aF" runs 1, 1 * 16 + 10 = 26, 26 * 16 + 15 = 431 (0x1AF). A ninth digit pushes the
        // first one out at the top.
        v = v * 16u + hexDigitValue(static_cast<char16_t>(unit(*p)));
        ++p;
        any = true;
    }
    value = v;
    if (any) end = p;
    return any;
}

// Cuts the range into windows of two characters and parses each alone. A number cannot run on into
// the next window, so v is at most 0xFF and the cast to a byte loses nothing. An empty range
// returns true with nothing stored.
template <class C>
bool hexToBytesRange(const C* first, const C* last, std::uint8_t* bytes, std::size_t capacity) {
    std::size_t stored = 0;
    for (const C* p = first; p < last;) {
        // "12345" is cut into "12", "34" and "5". Measuring the distance first keeps p + 2 from
        // being formed beyond last.
        const C* pairEnd = last - p >= 2 ? p + 2 : last;
        std::uint32_t v;
        const C* ignored;
        if (!parseHexRange(p, pairEnd, ignored, v)) return false;
        // Tested before the write, so a range of exactly capacity pairs still succeeds and one
        // more pair fails.
        if (stored >= capacity) return false;
        bytes[stored++] = static_cast<std::uint8_t>(v);
        // Advances by the window, not by the digits read: "1 " moves on two characters though its
        // number ends after one.
        p = pairEnd;
    }
    return true;
}

template <class C>
bool parseUIntRange(const C* first, const C* last, const C*& end, std::uint32_t& value) {
    const C* p = skipBlanks(first, last);
    std::uint32_t v = 0;
    bool any = false;
    while (p < last && isDecimalDigit(unit(*p))) {
        // The loop condition guarantees a unit of at least '0', so the subtraction cannot go below
        // zero. "407" runs 4, 40, 407.
        v = v * 10u + (unit(*p) - '0');  // wraps modulo 2^32 by design
        ++p;
        any = true;
    }
    value = v;
    if (any) end = p;
    return any;
}

template <class C>
bool parseFloatRange(const C* first, const C* last, const C*& end, float& value) {
    const C* p = skipBlanks(first, last);
    bool negative = false;
    if (p < last && (unit(*p) == '+' || unit(*p) == '-')) {
        negative = unit(*p) == '-';
        ++p;
    }
    // Shared by the integer and the fraction loop, so digits on either side of the point are
    // enough. A sign or a point does not set it.
    bool any = false;
    float whole = 0.0f;
    while (p < last && isDecimalDigit(unit(*p))) {
        whole = whole * 10.0f + static_cast<float>(unit(*p) - '0');
        ++p;
        any = true;
    }
    float fraction = 0.0f;
    if (p < last && unit(*p) == '.') {
        ++p;
        float step = 0.1f;
        while (p < last && isDecimalDigit(unit(*p))) {
            // "0.25" adds 2 * 0.1f, then 5 times a step of about 0.01. The step is rounded at each
            // multiplication, so another order of operations can change the last bits of the
            // result.
            fraction = fraction + static_cast<float>(unit(*p) - '0') * step;
            step = step * 0.1f;
            ++p;
            any = true;
        }
    }
    float v = whole + fraction;
    // The sign is applied to the finished sum, so "-0.5" keeps it although its integer part is
    // zero.
    value = negative ? -v : v;
    if (any) end = p;
    return any;
}

template <class C>
bool parseDoubleRange(const C* first, const C* last, const C*& end, double& value) {
    const C* p = skipBlanks(first, last);
    bool negative = false;
    if (p < last && (unit(*p) == '+' || unit(*p) == '-')) {
        negative = unit(*p) == '-';
        ++p;
    }
    bool any = false;
    std::uint64_t whole = 0;
    while (p < last && isDecimalDigit(unit(*p))) {
        whole = whole * 10u + (unit(*p) - '0');
        ++p;
        any = true;
    }
    std::uint64_t fraction = 0;
    // Grows tenfold with each fraction digit, which also preserves leading zeros: "12.05" gives
    // whole 12, fraction 5 and scale 100, hence 12 + 5 / 100.
    double scale = 1.0;
    if (p < last && unit(*p) == '.') {
        ++p;
        while (p < last && isDecimalDigit(unit(*p))) {
            fraction = fraction * 10u + (unit(*p) - '0');
            scale *= 10.0;
            ++p;
            any = true;
        }
    }
    double v = static_cast<double>(whole) + static_cast<double>(fraction) / scale;
    value = negative ? -v : v;
    if (any) end = p;
    return any;
}

// Needs a non-null, zero-terminated text; both callers test for null first.
std::size_t terminatedLength(const char16_t* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

// Walks back from last, reading p[-1] only while p is above first. "ab \r\n" gives 2, and a range
// of nothing but white space gives 0.
std::size_t trimmedLengthAnsi(const char* first, const char* last) {
    const char* p = last;
    while (p > first && (p[-1] == ' ' || p[-1] == '\t' || p[-1] == '\r' || p[-1] == '\n')) --p;
    return p > first ? static_cast<std::size_t>(p - first) : 0;
}

// Moves the caller's own pointer. The coordinate parsers need it because parseFloat passes over
// U+0020 but not over tabs or line ends.
void skipWhitespace(const char16_t*& pos, const char16_t* end) {
    while (pos < end && (*pos == u' ' || *pos == u'\t' || *pos == u'\r' || *pos == u'\n')) ++pos;
}

// A result of 0 does not tell '0' from a non-digit, so parseHexRange tests isHexDigit before it
// calls this.
unsigned hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;
}

bool parseHexAnsi(const char* first, const char* last, const char*& end, std::uint32_t& value) {
    return parseHexRange(first, last, end, value);
}

bool parseHex(const char16_t* first, const char16_t* last, const char16_t*& end, std::uint32_t& value) {
    return parseHexRange(first, last, end, value);
}

bool hexToBytesAnsi(const char* first, const char* last, std::uint8_t* bytes, std::size_t capacity) {
    return hexToBytesRange(first, last, bytes, capacity);
}

bool hexToBytes(const char16_t* first, const char16_t* last, std::uint8_t* bytes, std::size_t capacity) {
    return hexToBytesRange(first, last, bytes, capacity);
}

bool parseUIntAnsi(const char* first, const char* last, const char*& end, std::uint32_t& value) {
    return parseUIntRange(first, last, end, value);
}

bool parseUInt(const char16_t* first, const char16_t* last, const char16_t*& end, std::uint32_t& value) {
    return parseUIntRange(first, last, end, value);
}

bool parseUIntTerminated(const char16_t* text, const char16_t*& end, std::uint32_t& value) {
    if (!text) {
        value = 0;
        return false;
    }
    return parseUIntRange(text, text + terminatedLength(text), end, value);
}

std::uint32_t parseUIntAnsiOrZero(const char* first, const char* last) {
    std::uint32_t value;
    const char* end;
    return parseUIntRange(first, last, end, value) ? value : 0;
}

bool parseFloatAnsi(const char* first, const char* last, const char*& end, float& value) {
    return parseFloatRange(first, last, end, value);
}

bool parseFloat(const char16_t* first, const char16_t* last, const char16_t*& end, float& value) {
    return parseFloatRange(first, last, end, value);
}

// The explicit 0.0f matters: a failed parse of "-" leaves negative zero in value, and the caller
// gets positive zero.
float parseFloatOrZero(const char16_t* first, const char16_t* last) {
    float value;
    const char16_t* end;
    return parseFloatRange(first, last, end, value) ? value : 0.0f;
}

bool parseDoubleAnsi(const char* first, const char* last, const char*& end, double& value) {
    return parseDoubleRange(first, last, end, value);
}

bool parseDouble(const char16_t* first, const char16_t* last, const char16_t*& end, double& value) {
    return parseDoubleRange(first, last, end, value);
}

// Here p is the last accepted position and q the end of each number. Once the degrees are read
// nothing can fail, since minutes and seconds are optional. The mark's sign is applied to the
// whole sum, so "S 33°30'" gives -(33 + 0.5), not -33 + 0.5.
bool parseCoordinate(const char16_t* first, const char16_t* last, float& degrees, const char16_t** end) {
    const char16_t* p = first;
    while (p < last && (*p == u' ' || *p == u'\t')) ++p;
    bool negative = false;
    if (p < last) {
        // Upper-case letters only: with "n55" the letter stays in place and parseFloat fails on
        // it.
        switch (*p) {
        case u'+':
        case u'E':
        case u'N':
            ++p;
            break;
        case u'-':
        case u'S':
        case u'W':
            negative = true;
            ++p;
            break;
        default:
            break;
        }
    }
    float whole;
    const char16_t* q;
    if (!parseFloat(p, last, q, whole)) {
        degrees = 0.0f;
        return false;
    }
    p = q;
    float minutes = 0.0f;
    float seconds = 0.0f;
    skipWhitespace(p, last);
    if (p < last && (*p == u'\u00B0' || *p == u'*')) {
        // The mark stays consumed even when no minutes follow: "12°x" gives 12 and stops at the
        // 'x'.
        ++p;
        if (parseFloat(p, last, q, minutes)) {
            p = q;
            skipWhitespace(p, last);
            if (p < last && *p == u'\'') {
                ++p;
                if (parseFloat(p, last, q, seconds)) {
                    p = q;
                    skipWhitespace(p, last);
                    if (p < last && *p == u'"') ++p;
                } else {
                    seconds = 0.0f;
                }
            }
        } else {
            // A failed parseFloat still writes its output, possibly as negative zero, so the part
            // is reset.
            minutes = 0.0f;
        }
    }
    // Single precision in this order, as the stored values were made.
    float result = seconds * 0.00027777778f;
    result = result + minutes * 0.016666668f;
    result = result + whole;
    degrees = negative ? -result : result;
    if (end) *end = p;
    return true;
}

// Collects both numbers in locals and assigns the outputs after the last check, so a failed call
// leaves the caller's values alone.
bool parseFloatPair(const char16_t* text, float& longitude, float& latitude) {
    if (!text) return false;
    const char16_t* last = text + terminatedLength(text);
    const char16_t* p = text;
    skipWhitespace(p, last);
    if (p == last) return false;

    float first;
    float second;
    const char16_t* q;
    const char16_t lead = *p;
    // '+' and '-' are not in this list, so "-33.9 18.4" takes the plain branch, latitude first.
    if (lead == u'N' || lead == u'S' || lead == u'E' || lead == u'W') {
        if (!parseCoordinate(p, last, first, &q)) return false;
        p = q;
        skipWhitespace(p, last);
        // Takes one comma at most; a second one stays and makes the next parse fail.
        if (p < last && *p == u',') {
            ++p;
            skipWhitespace(p, last);
        }
        // Read before parseCoordinate moves past the letter. With no text left it is 0, and the
        // parse then fails.
        const char16_t secondLead = p < last ? *p : 0;
        if (!parseCoordinate(p, last, second, &q)) return false;
        p = q;
        skipWhitespace(p, last);
        if (p != last) return false;
        // Longitude comes first only when both letters say so. "N55 37" has no second letter and
        // gives latitude 55, longitude 37.
        if ((lead == u'E' || lead == u'W') && (secondLead == u'N' || secondLead == u'S')) {
            longitude = first;
            latitude = second;
        } else {
            latitude = first;
            longitude = second;
        }
        return true;
    }

    if (!parseFloat(p, last, q, first)) return false;
    p = q;
    skipWhitespace(p, last);
    if (p < last && *p == u',') {
        ++p;
        skipWhitespace(p, last);
    }
    if (!parseFloat(p, last, q, second)) return false;
    p = q;
    skipWhitespace(p, last);
    if (p != last) return false;
    latitude = first;
    longitude = second;
    return true;
}

bool parseUIntString(const String& text, std::uint32_t& value) {
    if (text.isEmpty()) {
        value = 0;
        return false;
    }
    // The end position is dropped here; a caller that must detect trailing text needs parseUInt.
    const char16_t* end;
    return parseUInt(text.c_str(), text.c_str() + text.length(), end, value);
}

bool parseFloatString(const String& text, float& value) {
    if (text.isEmpty()) {
        value = 0.0f;
        return false;
    }
    const char16_t* end;
    return parseFloat(text.c_str(), text.c_str() + text.length(), end, value);
}

// A result of 0 may be a real coordinate or a failure; parseCoordinate tells them apart.
float parseCoordinateString(const String& text) {
    float degrees;
    return parseCoordinate(text.c_str(), text.c_str() + text.length(), degrees) ? degrees : 0.0f;
}

bool startsWithNoCaseAnsi(const char* first, const char* last, const char* keyword, std::size_t n) {
    // n is cast to the signed type so that the comparison is not made unsigned. The keyword itself
    // must hold n characters, as its length is not checked.
    if (last - first < static_cast<std::ptrdiff_t>(n)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned a = static_cast<unsigned char>(first[i]);
        unsigned b = static_cast<unsigned char>(keyword[i]);
        // Folds 'A' to 'Z' only, so bytes above 0x7F must match exactly.
        if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
        if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
        if (a != b) return false;
    }
    return true;
}

// Maps one UTF-16 unit at a time, so text and keyword are compared position by position.
bool startsWithNoCase(const char16_t* first, const char16_t* last, const char16_t* keyword, std::size_t n) {
    if (last - first < static_cast<std::ptrdiff_t>(n)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (Locale::toLower(first[i]) != Locale::toLower(keyword[i])) return false;
    }
    return true;
}

// A CR before the LF stays with the line, where trimmedLengthAnsi can drop it. A final LF also
// gives last, so a loop over lines can end there.
const char* nextLineAnsi(const char* first, const char* last) {
    for (const char* p = first; p < last; ++p) {
        if (*p == '\n') return p + 1;
    }
    return last;
}

}  // namespace os

/*
 * Turns text into numbers one character at a time and gives up at the first one that does not fit;
 * the result is written only on success, so a caller's variable keeps its old value after a false.
 */
#include "screens/mapscreen/cards/CardValues.h"

#include <cmath>

#include "base/text/String.h"

namespace screens {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool parseWholeUnsigned(const os::String& text, std::uint32_t& out) {
    const std::uint32_t n = text.length();
    if (n == 0) return false;
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t c = *text.charAt(i);
        if (!isDigit(c)) return false;
        value = value * 10 + static_cast<std::uint32_t>(c - u'0');
        // Checked after each digit, so the 64-bit sum cannot overflow however long the text is:
        // "4294967295" passes, "4294967296" returns false.
        if (value > 0xFFFFFFFFu) return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

bool parseWholeDecimal(const os::String& text, float& out) {
    const std::uint32_t n = text.length();
    std::uint32_t i = 0;
    bool negative = false;
    if (i < n && (*text.charAt(i) == u'-' || *text.charAt(i) == u'+')) {
        negative = *text.charAt(i) == u'-';
        ++i;
    }
    // Summed in double: a rating's few digits stay exact there.
    double whole = 0;
    double fraction = 0;
    double scale = 1;
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = *text.charAt(i);
        if (c == u'.') {
            if (point) return false;
            point = true;
            continue;
        }
        if (!isDigit(c)) return false;
        digits = true;
        if (point) {
            // After about 30 decimals the rest are still checked but no longer counted, which
            // keeps scale and fraction finite.
            if (scale < 1e30) {
                scale *= 10;
                fraction = fraction * 10 + (c - u'0');
            }
        } else {
            whole = whole * 10 + (c - u'0');
        }
    }
    if (!digits) return false;
    // "-4.25" arrives here as whole 4, fraction 25 and scale 100, giving -4.25.
    const double value = (whole + fraction / scale) * (negative ? -1 : 1);
    // A very long whole part can reach infinity even in double.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e38) return false;
    out = static_cast<float>(value);
    return true;
}

}  // namespace screens

/*
 * Sorts character codes into markers and word ends, and judges text matches by where they start
 * and how many errors they have.
 */
#include "base/text/TextMatch.h"

#include "base/text/CharClass.h"

namespace os {

bool isMarkerChar(std::uint32_t c) { return (c >= 1 && c <= 6) || (c >= 27 && c <= 29); }

bool isWordEndChar(std::uint32_t c) { return c == 30 || c == 31 || isSeparatorChar(c); }

bool isWordBreakChar(std::uint32_t c) { return isWordEndChar(c) || isMarkerChar(c); }

bool TextMatch::startsName() const {
    if (start == 0) return true;
    if (!wordMode || start < 0 || static_cast<std::uint32_t>(start) > text.length()) return false;
    const char16_t before = *text.charAt(static_cast<std::uint32_t>(start) - 1);
    return before == 30 || before == 27;
}

bool TextMatch::fewerErrorsThan(const TextMatch& other) const {
    // A negative count never wins and loses to any count from 0 up.
    if (errors < 0) return false;
    return other.errors < 0 || errors < other.errors;
}

}  // namespace os

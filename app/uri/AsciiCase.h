// Scheme names, command patterns and query parameter names of links are
// ASCII and compared without regard to case; other letters compare as they
// are.
#pragma once

#include <cstddef>
#include <string_view>

namespace app {

inline char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

inline bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerAscii(prefix[i])) return false;
    return true;
}

inline bool equalNoCaseAscii(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

}  // namespace app

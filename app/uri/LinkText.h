// The text helpers of the link readers.  Scheme names, command patterns and
// query parameter names of links are ASCII and compared without regard to
// case; other letters compare as they are.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/text/String.h"

namespace app {

inline std::u16string_view viewOf(const os::String& text) { return {text.c_str(), text.length()}; }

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

// The parts between separators; empty parts count.
inline std::vector<std::u16string_view> splitAt(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (end == std::u16string_view::npos) return parts;
        start = end + 1;
    }
}

}  // namespace app

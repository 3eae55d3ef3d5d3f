#include "base/text/CharClass.h"

#include <cstring>

#include "base/text/Locale.h"
#include "base/text/UnicodeTables.h"
#include "base/text/WideChar.h"

namespace os {

namespace unicode {

bool inClass(const CharClassTable& table, std::uint32_t c) {
    for (std::size_t i = 0; i < table.rangeCount; ++i) {
        if (c >= table.ranges[i].first && c <= table.ranges[i].last) {
            return true;
        }
    }
    const std::uint32_t page = c >> 8;
    std::size_t lo = 0;
    std::size_t hi = table.pageCount;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (table.pages[mid].page < page) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo == table.pageCount || table.pages[lo].page != page) {
        return false;
    }
    const std::uint8_t* p = table.bytes + table.pages[lo].offset;
    const std::uint8_t* end = p + table.pages[lo].length;
    const std::uint32_t low = c & 0xFF;
    while (p < end) {
        const std::uint32_t b = p[0];
        if (low < b) {
            return false;
        }
        if (end - p >= 3 && p[1] == 0) {
            if (low <= p[2]) {
                return true;
            }
            p += 3;
        } else {
            if (low == b) {
                return true;
            }
            ++p;
        }
    }
    return false;
}

std::uint32_t mapCase(const CaseRunTable& table, std::uint32_t c) {
    // The last run that starts at or before c.
    std::size_t lo = 0;
    std::size_t hi = table.count;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (table.runs[mid].first <= c) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo == 0) {
        return c;
    }
    const CaseRun& run = table.runs[lo - 1];
    if (c > run.last || (c - run.first) % run.step != 0) {
        return c;
    }
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(c) + run.delta);
}

}  // namespace unicode

bool isDigit(std::uint32_t c) { return c >= '0' && c <= '9'; }

bool isHexDigit(std::uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isSpace(std::uint32_t c) {
    if (c <= 0xFF) {
        return (c >= 9 && c <= 13) || c == 32 || c == 160;
    }
    return c == 5760 || (c >= 8192 && c <= 8198) || (c >= 8200 && c <= 8203) || c == 8232 || c == 8233 ||
           c == 8287 || c == 12288;
}

bool isSeparatorChar(std::uint32_t c) {
    switch (c) {
    case ' ':
    case '"':
    case '&':
    case '\'':
    case '(':
    case ')':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '\\':
        return true;
    default:
        return false;
    }
}

bool isLetter(std::uint32_t c) {
    if (c < 0x80) {
        return (c | 0x20) - 'a' < 26;
    }
    return unicode::inClass(unicode::letterClass, c);
}

bool isAlnum(std::uint32_t c) { return isDigit(c) || isLetter(c); }

bool isGraphic(std::uint32_t c) {
    if (c < 0x80) {
        return c >= 0x20 && c < 0x7F;
    }
    return unicode::inClass(unicode::graphicClass, c);
}

bool isLower(std::uint32_t c) { return Locale::toUpper(c) != c; }

int compareNoCase(const char16_t* a, const char16_t* b) {
    const int r = wcsicmp16(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int compareNoCaseN(const char16_t* a, const char16_t* b, std::size_t n) { return wcsnicmp16(a, b, n); }

int compareBytesN(const char* a, const char* b, std::size_t n) { return std::strncmp(a, b, n); }

std::size_t toUpperN(char16_t* chars, std::size_t n) {
    std::size_t i = 0;
    for (; i < n && chars[i]; ++i) {
        chars[i] = charUpper16(chars[i]);
    }
    return i;
}

std::size_t toLowerN(char16_t* chars, std::size_t n) {
    std::size_t i = 0;
    for (; i < n && chars[i]; ++i) {
        chars[i] = charLower16(chars[i]);
    }
    return i;
}

void toUpperChars(char16_t* chars) {
    for (; *chars; ++chars) {
        *chars = charUpper16(*chars);
    }
}

std::int32_t toIntChars(const char16_t* chars) { return wcstol16(chars, nullptr, 10); }

std::size_t lengthBytesN(const char* bytes, std::size_t n) {
    std::size_t i = 0;
    while (i < n && bytes[i]) {
        ++i;
    }
    return i;
}

namespace {

bool inSet(char16_t c, const char16_t* set) {
    for (; *set; ++set) {
        if (*set == c) {
            return true;
        }
    }
    return false;
}

}  // namespace

char16_t* tokenize(char16_t* text, const char16_t* delimiters, char16_t** state) {
    if (!delimiters || !state) {
        return nullptr;
    }
    char16_t* p = text ? text : *state;
    if (!p) {
        return nullptr;
    }
    while (*p && inSet(*p, delimiters)) {
        ++p;
    }
    if (!*p) {
        *state = p;
        return nullptr;
    }
    char16_t* token = p;
    while (*p && !inSet(*p, delimiters)) {
        ++p;
    }
    if (*p) {
        *p = 0;
        *state = p + 1;
    } else {
        *state = p;
    }
    return token;
}

}  // namespace os

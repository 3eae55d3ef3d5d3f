/*
 * Turns the texts of GPX attributes and elements into numbers and fix modes, and turns numbers,
 * fix modes and UTF-16 text back into output. The parsers accept a text only as a whole and store
 * a result only on success, so a caller can pass a field that already holds its default. The
 * output functions append to the caller's string. Plain and escaped text go through the same loop,
 * so both replace unusable units alike. Nothing is kept between calls.
 */
#include "tracks/exchange/GpxText.h"

#include <charconv>
#include <cmath>

#include "base/text/NumberParse.h"
#include "base/text/String.h"

namespace tracks {

namespace {
// The number parsers skip white space in front; a strict number starts at
// its sign, its digits or its point.
bool startsNumber(const char16_t* first, const char16_t* last) {
    // The empty range is refused before anything is read. Words such as "nan" and "inf" fail here
    // too; what follows a sign or point is left to the parser called next.
    return first != last &&
           ((*first >= u'0' && *first <= u'9') || *first == u'-' || *first == u'+' || *first == u'.');
}
}  // namespace

bool parseGpxDouble(const os::String& text, double& value) {
    const char16_t* first = text.c_str();
    const char16_t* last = first + text.length();
    const char16_t* end = first;
    double parsed = 0;
    // The parser must stop exactly at the end: "12.5m" stops at the m and is refused, as is a
    // number with a space behind it.
    if (!startsNumber(first, last) || !os::parseDouble(first, last, end, parsed) || end != last) return false;
    value = parsed;
    return true;
}

bool parseGpxFloat(const os::String& text, float& value) {
    double parsed = 0;
    if (!parseGpxDouble(text, parsed)) return false;
    // Reached only after success, so a failed parse leaves the caller's float alone.
    value = static_cast<float>(parsed);
    return true;
}

bool parseGpxUInt(const os::String& text, std::uint32_t& value) {
    const char16_t* first = text.c_str();
    const char16_t* last = first + text.length();
    const char16_t* end = first;
    std::uint32_t parsed = 0;
    if (!startsNumber(first, last) || !os::parseUInt(first, last, end, parsed) || end != last) return false;
    value = parsed;
    return true;
}

namespace {
// Only text is folded, so literal must be lower case. "DGPS" equals "dgps"; "3" fails against "3d"
// on the length test, and "3dx" fails on the last line.
bool equalsAsciiNoCase(const os::String& text, const char* literal) {
    std::uint32_t i = 0;
    for (; literal[i] != 0; ++i) {
        if (i >= text.length()) return false;
        char16_t c = text.c_str()[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(literal[i])) return false;
    }
    return i == text.length();
}
}  // namespace

// Not the exact reverse of gpxFixModeText: "pps" is read as 6, which is written back as "dgps" and
// then read as 5.
bool parseGpxFixMode(const os::String& text, std::int32_t& mode) {
    struct Name {
        const char* text;
        std::int32_t mode;
    };
    static constexpr Name kNames[] = {{"3d", 3},  {"2d", 2},      {"dgps", 5},
                                      {"pps", 6}, {"invalid", 0}, {"none", 0}};
    for (const Name& name : kNames) {
        if (equalsAsciiNoCase(text, name.text)) {
            mode = name.mode;
            return true;
        }
    }
    return false;
}

const char* gpxFixModeText(std::int32_t mode) {
    switch (mode) {
    case 0:
        return "none";
    case 2:
    case 4:
        return "2d";
    case 3:
        return "3d";
    case 5:
    case 6:
    case 7:
    case 8:
        return "dgps";
    // Mode 1, for example, ends here, and the track writer then leaves the fix element out.
    default:
        return nullptr;
    }
}

void appendGpxFixed(std::string& out, double value, int decimals) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The longest double has 309 digits before the point; with sign and point that is 311
    // characters, which leaves room for 89 decimals. The callers must stay within that.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // std::to_chars writes no terminator, so the end comes from result.ptr.
    out.append(buffer, result.ptr);
}

namespace {
// Expects a code point up to 0x10FFFF that is no surrogate; it does not check. U+00E9 takes the
// second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void appendCodePoint(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// What XML 1.0 allows in a document besides the surrogates: tab, line feed,
// carriage return and everything from the space up, but U+FFFE and U+FFFF.
bool isXmlUnit(char16_t c) {
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Runs by length, so a zero unit does not end the text but becomes U+FFFD like other control
// units.
void appendUnits(std::string& out, const char16_t* text, std::uint32_t length, bool escape) {
    for (std::uint32_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // D83D DE97 gives 0x10000 + (0x3D << 10) + 0x297 = 0x1F697.
                appendCodePoint(out, 0x10000 + ((static_cast<std::uint32_t>(c) - 0xD800) << 10) +
                                         (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00));
                // Without this step the low half would come round again as a lone surrogate and
                // add a replacement.
                ++i;
            } else {
                appendCodePoint(out, kReplacement);
            }
            continue;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) {
            appendCodePoint(out, kReplacement);
            continue;
        }
        if (!isXmlUnit(c)) {
            appendCodePoint(out, kReplacement);
            continue;
        }
        if (escape) {
            const char* reference = nullptr;
            switch (c) {
            case u'"':
                reference = "&quot;";
                break;
            case u'&':
                reference = "&amp;";
                break;
            case u'\'':
                reference = "&apos;";
                break;
            case u'<':
                reference = "&lt;";
                break;
            case u'>':
                reference = "&gt;";
                break;
            default:
                break;
            }
            if (reference) {
                out += reference;
                continue;
            }
        }
        appendCodePoint(out, c);
    }
}
}  // namespace

// For text that needs no escaping, or that the caller must cut before escaping, as beginTrack
// does.
void appendGpxUtf8(std::string& out, const os::String& text) {
    appendUnits(out, text.c_str(), text.length(), false);
}

void appendGpxEscaped(std::string& out, const os::String& text) {
    // The five markup characters are escaped here rather than by
    // os::xmlEscape, which stops at an embedded zero unit and would let a
    // '<' behind one through unescaped.
    appendUnits(out, text.c_str(), text.length(), true);
}

}  // namespace tracks

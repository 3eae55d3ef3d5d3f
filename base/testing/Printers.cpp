/*
 * Renders text, paths and rectangles for test messages and converts UTF-16 to UTF-8 byte strings.
 * Paths go through the text printer, which escapes the bytes that toUtf8 yields. The other toUtf8
 * overloads reduce their argument to a view for the one that does the conversion.
 */
#include "base/testing/Printers.h"

#include <cstdio>
#include <ostream>

#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "base/text/Utf.h"

namespace os {

void PrintTo(const String& text, std::ostream* out) {
    std::string quoted = "\"";
    for (const char c : testing::toUtf8(text)) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            // Bytes from 0x80 up belong to multi-byte UTF-8 characters and pass through unescaped;
            // without the cast a signed char would make them negative and so below 0x20.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                quoted += escape;
            } else {
                quoted += c;
            }
        }
    }
    *out << quoted << '"';
}

void PrintTo(const Path& path, std::ostream* out) { PrintTo(path.text(), out); }

void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "{" << rect.x0 << ", " << rect.y0 << ", " << rect.x1 << ", " << rect.y1 << "}";
}

}  // namespace os

namespace os::testing {

std::string toUtf8(std::u16string_view units) {
    // Three bytes per unit is the worst case, since a surrogate pair turns two units into four
    // bytes; the surplus is cut off at the end.
    std::string out(units.size() * 3, '\0');
    const char16_t* src = units.data();
    const char16_t* end = src + units.size();
    char* dst = out.data();
    // Lenient: lone surrogates are written as they are.  Only a high one at the
    // end stops the loop, and it is written the same way by hand.
    if (utf16ToUtf8(src, end, dst, out.data() + out.size(), true) == UtfTruncated) {
        // The converter has left src on the unpaired unit and dst behind the last byte written.
        // For 0xD800 the three bytes are ED A0 80.
        const unsigned unit = *src;
        *dst++ = static_cast<char>(0xE0 | (unit >> 12));
        *dst++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *dst++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

std::string toUtf8(const String& text) { return toUtf8(std::u16string_view(text.c_str(), text.length())); }

// A view cannot be built from null, hence the test.
std::string toUtf8(const char16_t* text) { return text ? toUtf8(std::u16string_view(text)) : std::string(); }

}  // namespace os::testing

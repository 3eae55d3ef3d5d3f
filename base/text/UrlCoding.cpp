#include "base/text/UrlCoding.h"

#include <string>

#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/text/Utf.h"

namespace os {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

String UrlCoding::decode(const String& text) {
    std::string bytes;
    const char16_t* src = text.c_str();
    const char16_t* const end = src + text.length();
    for (; src != end; ++src) {
        const char16_t c = *src;
        if (c > 127) throw UrlCodingException(tr(u"Can't decode URL with non-ASCII character"));
        if (c == u'+') {
            bytes.push_back(' ');
            continue;
        }
        // A "%" that starts no escape is an ordinary character: links in the
        // wild carry them, and refusing the whole text would lose the rest.
        if (c == u'%' && end - src >= 3) {
            const int high = hexValue(src[1]);
            const int low = hexValue(src[2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                src += 2;
                continue;
            }
        }
        bytes.push_back(static_cast<char>(c));
    }
    // Never more UTF-16 units than UTF-8 bytes.
    std::u16string units(bytes.size(), u'\0');
    const char* in = bytes.data();
    char16_t* out = units.data();
    if (utf8ToUtf16(in, bytes.data() + bytes.size(), out, units.data() + units.size(), false) != UtfOk)
        return String();
    return String(units.data(), static_cast<std::uint32_t>(out - units.data()));
}

String UrlCoding::encode(const String& text) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    String out;
    const char16_t* src = text.c_str();
    const char16_t* const end = src + text.length();
    // The encoded text is a C-style value: whatever follows a zero unit is
    // not part of it.
    while (src != end && *src != 0) {
        // One code point at a time: a surrogate pair needs both units.
        const char16_t* const stop = (*src >= 0xD800 && *src <= 0xDBFF && end - src >= 2) ? src + 2 : src + 1;
        char bytes[8];
        char* dst = bytes;
        if (utf16ToUtf8(src, stop, dst, bytes + sizeof bytes, false) != UtfOk || src != stop)
            throw UrlCodingException(tr(u"Can't encode URL with invalid unicode character"));
        for (const char* b = bytes; b != dst; ++b) {
            const auto c = static_cast<unsigned char>(*b);
            if (isUnreserved(c)) {
                out.appendChar(static_cast<char16_t>(c));
            } else if (c == ' ') {
                out.appendChar(u'+');
            } else {
                out.appendChar(u'%');
                out.appendChar(kHex[c >> 4]);
                out.appendChar(kHex[c & 0xF]);
            }
        }
    }
    return out;
}

}  // namespace os

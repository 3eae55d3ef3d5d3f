#include "base/text/UrlCoding.h"

#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/text/Utf.h"

namespace os {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

String UrlCoding::encode(const String& text) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    String out;
    const char16_t* src = text.c_str();
    const char16_t* const end = src + text.length();
    // The encoded text is a C-style value: whatever follows a zero unit is
    // not part of it.
    while (src != end && *src != 0) {
        // One code point at a time: a surrogate pair needs both units.
        const char16_t* const stop =
            (*src >= 0xD800 && *src <= 0xDBFF && end - src >= 2) ? src + 2 : src + 1;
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

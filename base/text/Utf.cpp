#include "base/text/Utf.h"

#include <unistd.h>

#include <cstdint>

namespace os {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isTrail(unsigned char b) { return (b & 0xC0) == 0x80; }

// Number of bytes of the sequence a lead byte starts, 0 for a byte that cannot lead.
// C0, C1 (overlong two-byte forms) and F5..FF (beyond U+10FFFF) never lead.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF5) return 4;
    return 0;
}

// Whether byte i (1-based position after the lead) is allowed after this lead.
// The second byte carries the range limits that exclude overlong forms,
// surrogates and values above U+10FFFF.
bool trailAllowed(unsigned char lead, int i, unsigned char b) {
    if (i == 1) {
        switch (lead) {
        case 0xE0:
            return b >= 0xA0 && b <= 0xBF;
        case 0xED:
            return b >= 0x80 && b <= 0x9F;
        case 0xF0:
            return b >= 0x90 && b <= 0xBF;
        case 0xF4:
            return b >= 0x80 && b <= 0x8F;
        default:
            break;
        }
    }
    return isTrail(b);
}

}  // namespace

int utf8ToUtf16(const char*& src, const char* srcEnd, char16_t*& dst, char16_t* dstEnd, bool lenient) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(srcEnd);
    char16_t* d = dst;
    int result = UtfOk;

    while (s < end) {
        const unsigned char lead = *s;
        const int len = sequenceLength(lead);
        if (len == 0) {
            result = UtfIllFormed;
            break;
        }
        const std::ptrdiff_t available = end - s;
        const int have = available < len ? static_cast<int>(available) : len;
        bool wellFormed = true;
        for (int i = 1; i < have; ++i) {
            if (!trailAllowed(lead, i, s[i])) {
                wellFormed = false;
                break;
            }
        }
        if (!wellFormed) {
            result = UtfIllFormed;
            break;
        }
        if (have < len) {
            result = UtfTruncated;
            break;
        }

        std::uint32_t cp;
        switch (len) {
        case 1:
            cp = lead;
            break;
        case 2:
            cp = ((lead & 0x1Fu) << 6) | (s[1] & 0x3Fu);
            break;
        case 3:
            cp = ((lead & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
            break;
        default:
            cp = ((lead & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
            break;
        }
        // The checks above already exclude these; kept so that the loop stays
        // safe if the lead/trail tables are ever relaxed.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            if (!lenient) {
                result = UtfIllFormed;
                break;
            }
            cp = kReplacement;
        }

        if (cp > 0xFFFF) {
            if (dstEnd - d < 2) {
                result = UtfTargetFull;
                break;
            }
            cp -= 0x10000;
            *d++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *d++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            if (d >= dstEnd) {
                result = UtfTargetFull;
                break;
            }
            *d++ = static_cast<char16_t>(cp);
        }
        s += len;
    }

    src = reinterpret_cast<const char*>(s);
    dst = d;
    return result;
}

int utf16ToUtf8(const char16_t*& src, const char16_t* srcEnd, char*& dst, char* dstEnd, bool lenient) {
    const char16_t* s = src;
    unsigned char* d = reinterpret_cast<unsigned char*>(dst);
    unsigned char* end = reinterpret_cast<unsigned char*>(dstEnd);
    int result = UtfOk;

    while (s < srcEnd) {
        std::uint32_t cp = *s;
        int consumed = 1;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (s + 1 == srcEnd) {
                result = UtfTruncated;
                break;
            }
            const std::uint32_t low = s[1];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                consumed = 2;
            } else if (!lenient) {
                result = UtfIllFormed;
                break;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF && !lenient) {
            result = UtfIllFormed;
            break;
        }

        const int bytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (end - d < bytes) {
            result = UtfTargetFull;
            break;
        }
        switch (bytes) {
        case 1:
            *d++ = static_cast<unsigned char>(cp);
            break;
        case 2:
            *d++ = static_cast<unsigned char>(0xC0 | (cp >> 6));
            *d++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            break;
        case 3:
            *d++ = static_cast<unsigned char>(0xE0 | (cp >> 12));
            *d++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            break;
        default:
            *d++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
            *d++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            break;
        }
        s += consumed;
    }

    src = s;
    dst = reinterpret_cast<char*>(d);
    return result;
}

void writeUtf8(int fd, const char16_t* text, std::size_t length) {
    char bytes[4096];
    const char16_t* src = text;
    const char16_t* const end = text + length;
    while (src < end) {
        char* dst = bytes;
        const char16_t* before = src;
        utf16ToUtf8(src, end, dst, bytes + sizeof bytes, true);
        for (const char* p = bytes; p < dst;) {
            const ssize_t n = ::write(fd, p, static_cast<std::size_t>(dst - p));
            if (n <= 0) return;
            p += n;
        }
        if (src == before) return;  // nothing converted (a lone final high surrogate): never spin
    }
}

}  // namespace os

#include "base/text/Encoding.h"

#include "base/collections/ByteBuffer.h"
#include "base/memory/Memory.h"
#include "base/text/CodePageTables.h"
#include "base/text/Locale.h"
#include "base/text/String.h"
#include "base/text/Utf.h"

namespace os {

namespace {

// A temporary array of units: on the stack when small, else from os::Memory.
class UnitArray {
public:
    explicit UnitArray(std::size_t n)
        : data_(n <= kSmall ? small_ : static_cast<char16_t*>(Memory::allocate(n * sizeof(char16_t)))) {}
    ~UnitArray() {
        if (data_ != small_) {
            Memory::free(data_);
        }
    }
    UnitArray(const UnitArray&) = delete;
    UnitArray& operator=(const UnitArray&) = delete;
    char16_t* data() { return data_; }

private:
    static constexpr std::size_t kSmall = 256;
    char16_t small_[kSmall];
    char16_t* data_;
};

// The longest text converted in one piece (string lengths are 32-bit).
constexpr std::size_t kMaxUnits = 0x7FFFFFFFu;

String fromTable(const char16_t* table, const char* bytes, std::size_t length) {
    String out;
    if (length == 0) {
        return out;
    }
    // Zero bytes become zero units and belong to the text.
    {
        StringBuffer buffer(out, static_cast<std::uint32_t>(length), static_cast<std::int32_t>(length));
        char16_t* p = buffer.data();
        for (std::size_t i = 0; i < length; ++i) {
            p[i] = table[static_cast<unsigned char>(bytes[i])];
        }
    }
    return out;
}

}  // namespace

String fromUtf8(const char* bytes, std::size_t length) {
    if (!bytes) {
        return String();
    }
    std::size_t n = 0;
    while (n < length && bytes[n]) {
        ++n;
    }
    if (n == 0 || n > kMaxUnits) {
        return String();
    }
    UnitArray units(n);
    const char* src = bytes;
    char16_t* dst = units.data();
    if (utf8ToUtf16(src, bytes + n, dst, units.data() + n, false) != UtfOk) {
        return String();
    }
    return String(units.data(), static_cast<std::uint32_t>(dst - units.data()));
}

std::size_t toUtf8(const String& text, char* buffer, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char16_t* src = text.c_str();
    char* dst = buffer;
    // The last byte is kept for the zero byte.
    if (utf16ToUtf8(src, src + text.length(), dst, buffer + size - 1, true) != UtfOk) {
        buffer[0] = 0;
        return 1;
    }
    *dst = 0;
    return static_cast<std::size_t>(dst - buffer) + 1;
}

std::string toUtf8String(const String& text) {
    std::string bytes(4 * static_cast<std::size_t>(text.length()) + 1, '\0');
    const std::size_t written = toUtf8(text, bytes.data(), bytes.size());
    bytes.resize(written > 0 ? written - 1 : 0);
    return bytes;
}

int toUtf8Buffer(const String& text, ByteBuffer& out) {
    const std::uint64_t length = text.length();
    std::uint64_t room = 2 * length + 1;
    if (room > 0x7FFFFFFFu) {
        return -1;
    }
    if (out.size() < room && !out.resize(static_cast<std::uint32_t>(room))) {
        return -1;
    }
    const char16_t* src = text.c_str();
    const char16_t* srcEnd = src + length;
    std::size_t written = 0;
    for (;;) {
        char* start = reinterpret_cast<char*>(out.data()) + written;
        char* dst = start;
        const int r =
            utf16ToUtf8(src, srcEnd, dst, reinterpret_cast<char*>(out.data()) + out.size() - 1, true);
        written += static_cast<std::size_t>(dst - start);
        if (r == UtfOk) {
            break;
        }
        if (r != UtfTargetFull) {
            return -1;
        }
        room = 4 * static_cast<std::uint64_t>(srcEnd - src) + written + 1;
        if (room > 0x7FFFFFFFu || !out.resize(static_cast<std::uint32_t>(room))) {
            return -1;
        }
    }
    out.data()[written] = 0;
    return static_cast<int>(written + 1);
}

String fromUtf16Bytes(const void* bytes, std::size_t byteCount) {
    if (!bytes) {
        return String();
    }
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    std::size_t n = 0;
    while (2 * n + 1 < byteCount && (b[2 * n] | b[2 * n + 1]) != 0 && n < kMaxUnits) {
        ++n;
    }
    if (n == 0) {
        return String();
    }
    String out;
    {
        StringBuffer buffer(out, static_cast<std::uint32_t>(n), static_cast<std::int32_t>(n));
        char16_t* p = buffer.data();
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
        }
    }
    return out;
}

String fromCodePage(const char* bytes, std::size_t length) {
    if (!bytes || length == 0) {
        return String();
    }
    if (length > kMaxUnits) {
        length = kMaxUnits;
    }
    switch (Locale::instance().langId()) {
    case 1049:  // Russian
    case 1058:  // Ukrainian
        return fromTable(codepage::cyrillicPage, bytes, length);
    case 1055:  // Turkish
        return fromTable(codepage::turkishPage, bytes, length);
    default: {
        String out;
        fromSystemCodePage(bytes, length, out);
        return out;
    }
    }
}

std::size_t toCodePage(const String& text, char* buffer, std::size_t size) {
    return toSystemCodePage(text.c_str(), buffer, size);
}

String fromLatin1(const char* bytes, std::ptrdiff_t count) {
    if (!bytes || count == 0) {
        return String();
    }
    std::size_t limit = count < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(count);
    std::size_t n = 0;
    while (n < limit && bytes[n] && n < kMaxUnits) {
        ++n;
    }
    if (n == 0) {
        return String();
    }
    String out;
    {
        StringBuffer buffer(out, static_cast<std::uint32_t>(n), static_cast<std::int32_t>(n));
        char16_t* p = buffer.data();
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = static_cast<unsigned char>(bytes[i]);
        }
    }
    return out;
}

String platformName() { return String(u"Windows"); }

String emptyString() { return String(); }

String toHex(const void* bytes, std::size_t count) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    if (!bytes || count == 0 || count > kMaxUnits / 2) {
        return String();
    }
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    const std::size_t n = 2 * count;
    String out;
    {
        StringBuffer buffer(out, static_cast<std::uint32_t>(n), static_cast<std::int32_t>(n));
        char16_t* p = buffer.data();
        for (std::size_t i = 0; i < count; ++i) {
            p[2 * i] = kDigits[b[i] >> 4];
            p[2 * i + 1] = kDigits[b[i] & 0xF];
        }
    }
    return out;
}

}  // namespace os

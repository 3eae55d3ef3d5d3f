/*
 * Reads numbers strictly from text and turns byte blocks into Base64 and back. The number parsers
 * share parseDigits, which takes an upper limit and writes its result only on success, so a
 * refused text leaves the caller's value as it was.
 */
#include "base/settingsfile/SettingTexts.h"

#include "base/streams/MemoryStreams.h"
#include "base/system/Checksums.h"
#include "base/text/String.h"

namespace os {

namespace {

// Digits from position to the end; false on anything else, on no digit at
// all, or when the value passes limit.
bool parseDigits(const String& text, std::uint32_t position, std::uint64_t limit, std::uint64_t& out) {
    const std::uint32_t n = text.length();
    if (position >= n) return false;
    std::uint64_t value = 0;
    for (std::uint32_t i = position; i < n; ++i) {
        const char16_t c = *text.charAt(i);
        if (c < u'0' || c > u'9') return false;
        const std::uint64_t digit = c - u'0';
        // Tested before multiplying, so value cannot wrap. With limit 4294967295 and value
        // 429496729, digit 5 passes and digit 6 is refused, since (limit - 6) / 10 is 429496728.
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

}  // namespace

void makeRoom(String& text, std::uint32_t more) {
    const std::uint64_t needed = std::uint64_t(text.length()) + more;
    if (needed <= text.capacity()) return;
    std::uint64_t room = std::uint64_t(text.capacity()) * 2;
    if (room < needed) room = needed;
    // Where doubling would pass the int32 range, the exact need is used instead.
    if (room > 0x7FFFFFFFu) room = needed;
    text.reserve(static_cast<std::uint32_t>(room));
}

bool parseSettingUInt32(const String& text, std::uint32_t& value) {
    std::uint64_t v = 0;
    if (!parseDigits(text, 0, 0xFFFFFFFFull, v)) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool parseSettingUInt64(const String& text, std::uint64_t& value) {
    return parseDigits(text, 0, ~std::uint64_t(0), value);
}

bool parseSettingInt32(const String& text, std::int32_t& value) {
    std::uint64_t magnitude = 0;
    if (!text.isEmpty() && *text.charAt(0) == u'-') {
        // A negative number reaches one further than a positive one, so the sign is applied in 64
        // bits.
        if (!parseDigits(text, 1, 2147483648ull, magnitude)) return false;
        value = static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
        return true;
    }
    if (!parseDigits(text, 0, 2147483647ull, magnitude)) return false;
    value = static_cast<std::int32_t>(magnitude);
    return true;
}

String base64Text(const ByteBuffer& bytes) {
    String out;
    const std::uint32_t n = bytes.size();
    if (n == 0) return out;
    const std::uint32_t length = 4 * ((n + 2) / 3);
    {
        StringBuffer buffer(out, length + 1, static_cast<std::int32_t>(length));
        base64Encode(bytes.data(), n, buffer.data());
    }
    return out;
}

ByteBuffer bytesOfBase64(const String& text) {
    Base64TextSource source(text.c_str(), text.length());
    // Only an estimate: 8 characters give 6, but with two padding signs 4 bytes come out, so the
    // result takes its size from the stream.
    CBufferOutputStream out(text.length() / 4 * 3);
    base64Decode(Base64Codec::standard(), source, out);
    return ByteBuffer(out.bytes().size(), out.bytes().data());
}

}  // namespace os

/*
 * Turns the 16-byte header into little-endian bytes and back. Reading checks the magic and version
 * before it asks for the other 12 bytes, then holds the word count against what the stream has
 * left; a mismatch, a short read or an IOException while bytes are read ends in the same
 * JamFormatException.
 */
#include "services/traffic/YwcHeader.h"

#include <cstring>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"

namespace services::traffic {
namespace {

[[noreturn]] void badHeader() { throw routing::jams::JamFormatException(u"Incorrect jam packet format"); }

std::uint32_t word(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void putWord(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads what the stream gives up to n bytes; its own end errors count as a
// short header.
std::uint32_t readSome(os::InputStream& in, std::uint8_t* out, std::uint32_t n) {
    std::uint32_t got = 0;
    try {
        // One read may give fewer bytes than asked, so it repeats until n are in or a read gives
        // 0; the caller judges the count.
        while (got < n) {
            const std::uint32_t k = in.read(out + got, n - got);
            if (k == 0) break;
            got += k;
        }
    } catch (const os::IOException&) {
        badHeader();
    }
    return got;
}

}  // namespace

void YwcHeader::read(os::InputStream& in) {
    std::uint8_t bytes[kSize];
    if (readSome(in, bytes, 4) < 4) badHeader();
    if (std::memcmp(bytes, "YWC", 3) != 0 || bytes[3] != kVersion) badHeader();
    if (readSome(in, bytes + 4, kSize - 4) < kSize - 4) badHeader();
    recordCount = word(bytes + 4);
    wordCount = word(bytes + 8);
    tag = word(bytes + 12);
    valuesStart = in.tell();
    const std::uint64_t size = in.size();
    // A position at or past the end counts as nothing left, as the unsigned subtraction would
    // otherwise wrap to a huge size.
    const std::uint64_t left = size > static_cast<std::uint64_t>(valuesStart) ? size - valuesStart : 0;
    // Multiplied in 64 bits: a count of 0x40000000 times 4 would be 0 in 32 bits and pass.
    if (std::uint64_t{wordCount} * 4 > left) badHeader();
}

void YwcHeader::write(os::OutputStream& out) const {
    std::uint8_t bytes[kSize] = {'Y', 'W', 'C', kVersion};
    putWord(bytes + 4, recordCount);
    putWord(bytes + 8, wordCount);
    putWord(bytes + 12, tag);
    out.write(bytes, kSize);
}

}  // namespace services::traffic

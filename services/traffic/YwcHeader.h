// The 16-byte header of the per-map jam files, little-endian: magic "YWC",
// version 2, the record count of the companion record file, the number of
// 32-bit value words after the header, and the store's tag byte as a word
// (255 when unset).  Each value word is (value << 1) | start bit; the values
// of one key form a group that begins with the start bit.
#pragma once

#include <cstdint>

namespace os {
class InputStream;
class OutputStream;
}  // namespace os

namespace services::traffic {

struct YwcHeader {
    static constexpr std::uint8_t kVersion = 2;
    static constexpr std::uint32_t kSize = 16;
    static constexpr std::uint32_t kUnsetTag = 255;

    std::uint32_t recordCount = 0;
    std::uint32_t wordCount = 0;
    std::uint32_t tag = kUnsetTag;
    // The stream position of the first value word (16 after a header at the
    // start of the file).
    std::int64_t valuesStart = kSize;

    // Reads from the stream's position.  Another magic or version, fewer than
    // 16 bytes, or more value words than the stream holds throw
    // routing::jams::JamFormatException "Incorrect jam packet format".
    void read(os::InputStream& in);
    void write(os::OutputStream& out) const;

    static std::uint32_t valueWord(std::uint32_t value, bool start) { return value << 1 | (start ? 1u : 0u); }
    static std::uint32_t wordValue(std::uint32_t word) { return word >> 1; }
    static bool startsGroup(std::uint32_t word) { return (word & 1u) != 0; }
};

}  // namespace services::traffic

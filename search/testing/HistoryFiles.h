// Hand-made history files for the tests: the bytes of every version's
// layout, written out field by field as the layouts give them, and the
// CRC frame around them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/system/Checksums.h"

namespace search::testing {

class HistoryBytes {
public:
    HistoryBytes& u8(std::uint8_t value) {
        bytes_.push_back(static_cast<char>(value));
        return *this;
    }
    HistoryBytes& u16(std::uint16_t value) { return u8(value & 0xFF).u8(value >> 8); }
    HistoryBytes& u32(std::uint32_t value) { return u16(value & 0xFFFF).u16(value >> 16); }
    HistoryBytes& s32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    HistoryBytes& f64(double value) {
        std::uint64_t raw = 0;
        std::memcpy(&raw, &value, sizeof raw);
        return u32(static_cast<std::uint32_t>(raw)).u32(static_cast<std::uint32_t>(raw >> 32));
    }
    // The units alone, without a count.
    HistoryBytes& units(const std::u16string& text) {
        for (char16_t c : text) u16(c);
        return *this;
    }
    HistoryBytes& counted(const std::u16string& text) {
        return u32(static_cast<std::uint32_t>(text.size())).units(text);
    }
    // A composed text with its spans as (start, end) pairs.
    HistoryBytes& composed(const std::u16string& text,
                           const std::vector<std::pair<std::uint16_t, std::uint16_t>>& spans = {}) {
        counted(text).u32(static_cast<std::uint32_t>(spans.size()));
        for (const auto& [start, end] : spans) u16(start).u16(end);
        return *this;
    }
    // Zero bytes up to the next multiple of 4 from the start.
    HistoryBytes& padToFour() {
        while (bytes_.size() % 4 != 0) u8(0);
        return *this;
    }
    HistoryBytes& raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }

    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// The OLE date of a Unix time.
inline double oleDateOf(std::uint32_t unixSeconds) { return 25569.0 + unixSeconds / 86400.0; }

// "CRC2", the payload and the CRC-32 of both.
inline std::string crcFramed(const std::string& payload) {
    const std::string body = "CRC2" + payload;
    const std::uint32_t crc = os::crc32(body.data(), body.size());
    std::string out = body;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    return out;
}

}  // namespace search::testing

// Little-endian bytes for the fixed layouts of the map files (headers,
// records, offsets), with patching for offsets known only later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace map::writer {

// Appends fixed-width fields to one growing byte buffer, low byte first on any host, because
// values are split by shifts rather than copied from memory. The wider appenders are built from
// u8, whose cast keeps the low eight bits, so u16(0x1234) adds 34 then 12.
class ByteSink {
public:
    void u8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void bytes(const std::vector<std::uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void ascii(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }

    // Overwrites four bytes that must already be there, for instance put down earlier by zeros(4);
    // at() throws std::out_of_range for a position past the end.
    void patchU32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void patchU16(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 2; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
    }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& data() const { return bytes_; }
    std::vector<std::uint8_t>& data() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace map::writer

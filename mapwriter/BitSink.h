// Bits as the map readers take them: the first bit written is the lowest bit
// of the first byte, and four bytes make one little-endian 32-bit word, so a
// plain byte buffer filled low bit first is the word layout the readers use.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace map::writer {

// Significant bits of x (0 for 0): the width every field sized by its
// largest value is written in.
inline int bitWidth(std::uint64_t x) { return static_cast<int>(std::bit_width(x)); }

class BitSink {
public:
    // The low n bits of value (0 to 64), lowest first.
    void put(std::uint64_t value, int n);
    void putBit(bool bit) { put(bit ? 1 : 0, 1); }
    // Pads with zero bits up to the next byte boundary.
    void alignToByte();
    std::size_t bitCount() const { return bits_; }
    // The bytes written so far, the last one padded with zero bits.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bits_ = 0;
};

}  // namespace map::writer

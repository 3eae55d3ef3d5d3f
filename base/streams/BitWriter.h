// Writes bit streams in the layout BitReader reads: values packed least
// significant bit first into 32-bit words written little-endian.
#pragma once

#include <cstdint>

namespace os {

class OutputStream;

class BitWriter {
public:
    explicit BitWriter(OutputStream& stream) : accumulator(0), count(0), stream(&stream) {}

    // Appends the low n bits (0 to 32) of value, bit 0 first; each filled
    // word goes out as four bytes.  Always true; failures of the stream are
    // thrown.
    bool write(std::uint32_t n, std::uint32_t value);
    // Writes the pending bits as ceil(count / 8) whole bytes, the earliest bits
    // first, and starts a new word.  Always true.
    bool flush();

    // Pending bits, from bit 0 up.
    std::uint32_t accumulator;
    // Number of pending bits (0 to 31 between calls).
    std::uint32_t count;
    OutputStream* stream;
};

}  // namespace os

/*
 * Packs values into a byte vector lowest bit first, filling each byte from bit 0 up: put(5, 3) on
 * an empty sink leaves one byte, 0x05.
 */
#include "tools/mapwriter/BitSink.h"

#include <stdexcept>

namespace map::writer {

void BitSink::put(std::uint64_t value, int n) {
    if (n < 0 || n > 64) throw std::invalid_argument("BitSink::put: width out of range");
    for (int i = 0; i < n; ++i) {
        if (bits_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (1u << (bits_ % 8)));
        ++bits_;
    }
}

void BitSink::alignToByte() { bits_ = bytes_.size() * 8; }

}  // namespace map::writer

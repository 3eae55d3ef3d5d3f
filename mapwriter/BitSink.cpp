#include "mapwriter/BitSink.h"

#include <algorithm>
#include <stdexcept>

namespace map::writer {

void BitSink::put(std::uint64_t value, int n) {
    if (n < 0 || n > 64) throw std::invalid_argument("BitSink::put: width out of range");
    if (n < 64) value &= (std::uint64_t{1} << n) - 1;
    // A byte's worth at a time: a large map puts hundreds of millions of
    // bits.
    while (n > 0) {
        const int used = static_cast<int>(bits_ % 8);
        if (used == 0) bytes_.push_back(0);
        const int take = std::min(8 - used, n);
        const auto part = static_cast<unsigned>(value & ((1u << take) - 1));
        bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (part << used));
        value >>= take;
        n -= take;
        bits_ += static_cast<std::size_t>(take);
    }
}

void BitSink::alignToByte() { bits_ = bytes_.size() * 8; }

}  // namespace map::writer

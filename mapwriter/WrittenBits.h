// For the writer's tests: n bits of written bytes from bit position from
// on, lowest bit of the first byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace map::writer::testing {

inline std::uint64_t bits(const std::vector<std::uint8_t>& b, std::size_t from, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t at = from + i;
        v |= std::uint64_t{(b.at(at / 8) >> (at % 8)) & 1u} << i;
    }
    return v;
}

}  // namespace map::writer::testing

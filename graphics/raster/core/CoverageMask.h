// A 1-bit mask over a painter's target: the bit of pixel (x, y) is bit
// n = x + y * widthBits, in word n >> 5, bit n & 31 (bit 0 the lowest).
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"

namespace graphics {

struct CoverageMask {
    std::int32_t widthBits = 0;  // the width rounded up to a multiple of 32
    std::int32_t height = 0;
    os::Vector<std::uint32_t> words;

    // Same dimensions and a sized word vector: nothing happens, the bits are
    // kept.  Otherwise re-dimensioned and cleared.  False when memory ran out.
    bool resize(std::int32_t width, std::int32_t height);
    // Zeroes every word, only when the mask is sized.
    void clear();
    bool isSized() const;
    bool test(std::int32_t x, std::int32_t y) const;
    void set(std::int32_t x, std::int32_t y);
    void reset(std::int32_t x, std::int32_t y);
    // False when the bit was set; otherwise sets it and answers true.
    bool testAndSet(std::int32_t x, std::int32_t y);
    // Clears the bits of x0 <= x < x1 of row y (x0 < x1).
    void clearRun(std::int32_t x0, std::int32_t x1, std::int32_t y);
};

}  // namespace graphics

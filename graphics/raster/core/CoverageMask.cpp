#include "graphics/raster/core/CoverageMask.h"

#include <cstring>

namespace graphics {

namespace {

std::uint64_t wordsFor(std::int64_t widthBits, std::int64_t height) {
    if (widthBits <= 0 || height <= 0) return 0;
    return static_cast<std::uint64_t>(widthBits * height + 31) / 32;
}

}  // namespace

bool CoverageMask::resize(std::int32_t width, std::int32_t newHeight) {
    // A negative size is a mask of nothing; the rounding is done in 64 bits
    // so that a width near the int limit cannot wrap.
    const std::int64_t w = width > 0 ? width : 0;
    const std::int64_t h = newHeight > 0 ? newHeight : 0;
    const std::int64_t bits = (w + 31) & ~std::int64_t{31};
    if (bits == widthBits && h == height && isSized()) return true;

    const std::uint64_t count = wordsFor(bits, h);
    if (bits > INT32_MAX || count > UINT32_MAX || !words.resize(static_cast<std::uint32_t>(count))) {
        // Out of memory: an empty mask, which every bit access stays out of.
        words.resize(0);
        widthBits = 0;
        height = 0;
        return false;
    }
    widthBits = static_cast<std::int32_t>(bits);
    height = static_cast<std::int32_t>(h);
    clear();
    return true;
}

bool CoverageMask::isSized() const { return words.size() == wordsFor(widthBits, height); }

void CoverageMask::clear() {
    if (!isSized() || words.isEmpty()) return;
    std::memset(words.data(), 0, words.size() * sizeof(std::uint32_t));
}

// The bit number is taken unsigned: a pixel outside the mask lands past its
// last word and is ignored instead of touching memory that is not the
// mask's (a mode set without sizing the masks, or a target resized since).

bool CoverageMask::test(std::int32_t x, std::int32_t y) const {
    const std::uint64_t n =
        static_cast<std::uint32_t>(x) +
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) * static_cast<std::uint32_t>(widthBits);
    if ((n >> 5) >= words.size()) return false;
    return (words[static_cast<std::uint32_t>(n >> 5)] >> (n & 31)) & 1u;
}

void CoverageMask::set(std::int32_t x, std::int32_t y) {
    const std::uint64_t n =
        static_cast<std::uint32_t>(x) +
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) * static_cast<std::uint32_t>(widthBits);
    if ((n >> 5) >= words.size()) return;
    words[static_cast<std::uint32_t>(n >> 5)] |= 1u << (n & 31);
}

void CoverageMask::reset(std::int32_t x, std::int32_t y) {
    const std::uint64_t n =
        static_cast<std::uint32_t>(x) +
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) * static_cast<std::uint32_t>(widthBits);
    if ((n >> 5) >= words.size()) return;
    words[static_cast<std::uint32_t>(n >> 5)] &= ~(1u << (n & 31));
}

bool CoverageMask::testAndSet(std::int32_t x, std::int32_t y) {
    const std::uint64_t n =
        static_cast<std::uint32_t>(x) +
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) * static_cast<std::uint32_t>(widthBits);
    if ((n >> 5) >= words.size()) return false;
    std::uint32_t& word = words[static_cast<std::uint32_t>(n >> 5)];
    const std::uint32_t bit = 1u << (n & 31);
    if (word & bit) return false;
    word |= bit;
    return true;
}

void CoverageMask::clearRun(std::int32_t x0, std::int32_t x1, std::int32_t y) {
    // Kept inside the row so that a run handed past the mask's edge cannot
    // reach another row's bits or beyond the words.
    if (y < 0 || y >= height) return;
    if (x0 < 0) x0 = 0;
    if (x1 > widthBits) x1 = widthBits;
    if (x0 >= x1 || !isSized()) return;
    // In 64 bits, as the single-bit accesses: a mask of more than 2^32 bits
    // must not wrap to another row.
    const std::uint64_t base = static_cast<std::uint64_t>(y) * static_cast<std::uint32_t>(widthBits);
    const auto first = static_cast<std::uint32_t>((base + static_cast<std::uint32_t>(x0)) >> 5);
    const auto last = static_cast<std::uint32_t>((base + static_cast<std::uint32_t>(x1 - 1)) >> 5);
    const std::uint32_t below = (1u << (x0 & 31)) - 1u;  // bits below x0
    const std::uint32_t endBit = static_cast<std::uint32_t>(x1 - 1) & 31;
    const std::uint32_t above = endBit == 31 ? 0u : ~((2u << endBit) - 1u);  // above x1 - 1
    if (first == last) {
        words[first] &= below | above;
        return;
    }
    words[first] &= below;
    for (std::uint32_t i = first + 1; i < last; ++i) words[i] = 0;
    words[last] &= above;
}

}  // namespace graphics

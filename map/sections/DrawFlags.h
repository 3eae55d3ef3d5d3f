// The drawing flags of a road edge: what the road drawing, guidance and the
// route builder take from the first word of the edge's road class.  Two
// 16-bit words, stored as the four bytes they travel as.
#pragma once

#include <cstdint>

namespace map {

struct DrawFlags {
    // The low half of the class word.
    std::uint16_t first = 0;
    // Bit 0: the road category (bits 16-22 of the class word) is 1; bit 1:
    // it is 10 or 66.  The other bits belong to whoever holds the flags.
    std::uint16_t second = 0;

    static void assign(DrawFlags& flags, std::uint32_t classWord) {
        const std::uint32_t category = (classWord >> 16) & 0x7Fu;
        flags.first = static_cast<std::uint16_t>(classWord & 0xFFFFu);
        std::uint16_t marks = 0;
        if (category == 1) marks |= 1u;
        if (category == 10 || category == 66) marks |= 2u;
        flags.second = static_cast<std::uint16_t>((flags.second & ~3u) | marks);
    }

    bool operator==(const DrawFlags&) const = default;
};

static_assert(sizeof(DrawFlags) == 4);

}  // namespace map

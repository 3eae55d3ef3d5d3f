// A 16-bit style word whose two low bits select one of four layouts for the
// other fourteen.  The map decoding builds one per map, and many source
// files build the default constant (kind 3, code 26, index 0, flag 0, level
// 2); what the fields select is up to the code that reads them.
//
//   kind 3: bits 2-6 code, 7-10 index, 11-13 level, 14 flag; bit 15 is kept
//   kind 2: bits 2-6 code, 7-12 index; bits 13-15 are kept
//   kind 0 and 1: bits 2-15 index
#pragma once

#include <cstdint>

namespace map {

class PackedStyle16 {
public:
    constexpr PackedStyle16() = default;
    constexpr explicit PackedStyle16(std::uint16_t value) : value_(value) {}

    constexpr std::uint16_t value() const { return value_; }
    constexpr std::uint32_t kind() const { return value_ & 3u; }

    // Kind 3 with the low 5 bits of code, the low bit of the low byte of
    // flag, the index (through setIndex) and the low 3 bits of level.  Each
    // field replaces exactly its own bits; bit 15 stays as it was.
    constexpr void set(std::uint32_t code, std::uint32_t index, std::uint32_t flag, std::uint32_t level) {
        setBits(0, 2, 3);
        setBits(2, 5, code);
        setBits(14, 1, flag & 0xFFu);
        setIndex(index);
        setBits(11, 3, level);
    }

    // Kind 2 with the low 5 bits of code and the index (through setIndex);
    // bits 13-15 stay as they were.
    constexpr void setKind2(std::uint32_t code, std::uint32_t index) {
        setBits(0, 2, 2);
        setBits(2, 5, code);
        setIndex(index);
    }

    // Kind 2: the low 6 bits of index into bits 7-12; kind 3: the low 4 bits
    // into bits 7-10; kinds 0 and 1: the whole value becomes index * 4 + kind,
    // losing the index's bits above 13.
    constexpr void setIndex(std::uint32_t index) {
        switch (kind()) {
        case 2:
            setBits(7, 6, index);
            break;
        case 3:
            setBits(7, 4, index);
            break;
        default:
            value_ = static_cast<std::uint16_t>(index * 4 + kind());
            break;
        }
    }

private:
    // Replaces the width bits from shift with the low bits of field.
    constexpr void setBits(unsigned shift, unsigned width, std::uint32_t field) {
        const std::uint32_t mask = ((1u << width) - 1) << shift;
        value_ = static_cast<std::uint16_t>((value_ & ~mask) | ((field << shift) & mask));
    }

    std::uint16_t value_ = 0;
};

}  // namespace map

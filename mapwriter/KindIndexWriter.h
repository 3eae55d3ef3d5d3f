// Object kind indexes: a 32-bit length of the record area, then one record
// per run of object numbers, 11 bytes in a typed index {kind u8, type code
// u16, first i32, count i32} and 10 in an untyped one (no kind byte).  With
// subtypes a u16 subtype follows the type code (13 and 12 bytes).
#pragma once

#include <cstdint>
#include <vector>

namespace map::writer {

class KindIndexWriter {
public:
    explicit KindIndexWriter(bool typed, bool subtypes = false) : typed_(typed), subtypes_(subtypes) {}

    // Records are written in the order added; a valid index adds them in
    // ascending (kind, type code, subtype) order.  An untyped index drops
    // the kind, one without subtypes the subtype.
    void add(std::uint8_t kind, std::uint16_t typeCode, std::int32_t first, std::int32_t count,
             std::uint16_t subtype = 0);

    std::uint32_t recordSize() const { return (typed_ ? 11u : 10u) + (subtypes_ ? 2u : 0u); }
    // The length word and the records.
    std::vector<std::uint8_t> bytes() const;

private:
    struct Record {
        std::uint8_t kind;
        std::uint16_t typeCode;
        std::int32_t first;
        std::int32_t count;
        std::uint16_t subtype;
    };

    bool typed_;
    bool subtypes_;
    std::vector<Record> records_;
};

}  // namespace map::writer

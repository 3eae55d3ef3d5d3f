// The header of a bit-packed table: the record count as a 7-bit-group
// number, then the flag and width fields low bit first.  Indexes up to
// version 70 put the "YAIO" tag and a non-zero number in front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace map::writer {

struct PackedTableHeaderFields {
    // Tag and number in front (index versions up to 70).  A wrong tag or a
    // number of 0 make the broken forms a reader must refuse.
    bool tagged = false;
    std::string tag = "YAIO";
    std::uint32_t tagNumber = 1;

    std::uint32_t recordCount = 0;
    std::uint32_t flags = 0;  // 5 bits
    // Stored only when flags has bit 0 or bit 1.  C and D as stored: 0 is
    // read as 32.
    std::uint32_t valueA = 0, valueB = 0;
    std::uint32_t widthC = 0, widthD = 0;
    std::uint32_t widthE = 0, widthF = 0, widthG = 0, widthH = 0;
    std::uint32_t valueI = 0;
    std::uint32_t widthJ = 0;
    // Stored only when flags has bit 2.
    std::uint32_t widthK = 0, widthL = 0;
};

struct WrittenPackedTableHeader {
    std::vector<std::uint8_t> bytes;
    // Bytes of the tag and the numbers; bits of the fields behind them.
    std::uint32_t numberBytes = 0;
    std::uint32_t fieldBits = 0;
};

// The 7-bit groups of value, lowest first, the top bit set on all but the
// last (at most five bytes).
void putVarUInt(std::vector<std::uint8_t>& out, std::uint32_t value);

WrittenPackedTableHeader writePackedTableHeader(const PackedTableHeaderFields& fields);

}  // namespace map::writer

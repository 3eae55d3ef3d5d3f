/*
 * Pins the exact bytes of the 7-bit-group numbers and of the packed fields, first in an untagged
 * header and then with the tag and the optional K and L.
 */
#include "mapwriter/PackedTableHeaderWriter.h"

#include <gtest/gtest.h>

namespace map::writer {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PackedTableHeaderWriter, NumbersInSevenBitGroups) {
    struct Case {
        std::uint32_t value;
        Bytes bytes;
    };
    // 127 and 128 lie on either side of the one-byte limit; the largest value needs five groups,
    // the last with 4 bits.
    const Case cases[] = {{0, {0x00}},
                          {127, {0x7F}},
                          {128, {0x80, 0x01}},
                          {300, {0xAC, 0x02}},
                          {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}};
    for (const Case& c : cases) {
        Bytes out;
        putVarUInt(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
    }
}

TEST(PackedTableHeaderWriter, FieldsLowBitFirstBehindTheNumbers) {
    PackedTableHeaderFields f;
    f.recordCount = 1;
    f.widthE = 1;
    f.widthF = 2;
    f.widthG = 3;
    f.widthH = 4;
    f.widthJ = 5;
    // Flags 0 at bits 0-4, E at 5, F at 10, G at 15, H at 20, I at 25-56, J at 57.
    WrittenPackedTableHeader w = writePackedTableHeader(f);
    // G = 3 straddles two bytes: bit 15 joins F's bit 11 to make 0x88, and bit 16 joins H's bit 22
    // to make 0x41.
    EXPECT_EQ(w.bytes, (Bytes{0x01, 0x20, 0x88, 0x41, 0x00, 0x00, 0x00, 0x00, 0x0A}));
    EXPECT_EQ(w.numberBytes, 1u);
    EXPECT_EQ(w.fieldBits, 62u);

    f.tagged = true;
    f.tagNumber = 300;
    // Only bit 2 is set, so A to D stay out.
    f.flags = 4;
    f.widthL = 31;
    w = writePackedTableHeader(f);
    EXPECT_EQ(Bytes(w.bytes.begin(), w.bytes.begin() + 7), (Bytes{'Y', 'A', 'I', 'O', 0xAC, 0x02, 0x01}));
    EXPECT_EQ(w.numberBytes, 7u);
    EXPECT_EQ(w.fieldBits, 72u);      // K and L behind J
    EXPECT_EQ(w.bytes.back(), 0xF8);  // L = 31 in bits 67-71
}

}  // namespace
}  // namespace map::writer

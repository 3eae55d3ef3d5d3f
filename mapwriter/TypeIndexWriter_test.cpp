#include "mapwriter/TypeIndexWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace map::writer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One key "A" (alphabet {A, 0}, one bit a code) used by one map.
TEST(TypeIndexWriter, SubtypeSectionBytesByHand) {
    const Bytes b = writeSubtypeSection({{u"A"}, {5}, {{1}}, {}});
    const Bytes expected = {
        '1',  'T', 'B', 'I', 26, 0, 0, 0, 27, 0, 0, 0, 1, 0, 0, 0,  // header
        2,    0,   'A', 0,   0,  0, 0, 0, 0,  0,                    // alphabet: count, A, 0
        0x02,                                                       // "A": index 0, then 0 (index 1)
        0,    0,   0,   0,   5,  0, 0, 0,                           // key offset 0, row 5
        1,    0,   1,   0,                                          // map 0: one local number, ordinal 1
    };
    EXPECT_EQ(b, expected);
}

// One type in one list: the list (count 1, map 1, one bit each), then
// count, widths 3, 16 and a position width of 0, then kind 0 and the code.
TEST(TypeIndexWriter, ObjectTypeTableBytesByHand) {
    ObjectTypeTableDescription d;
    d.entries = {{0, 0x2A00, 0, {1}}};
    d.mapWidth = 1;
    const WrittenObjectTypeTable w = writeObjectTypeTable(d, 0);
    EXPECT_EQ(w.table, 1u);
    EXPECT_EQ(w.listPositions, (std::vector<std::uint32_t>{0}));
    // 3 | 16 << 5 | 0 << 10 | 0 << 15 | 0x2A00 << 18: 34 bits.
    EXPECT_EQ(w.bytes, (Bytes{0x03, 1, 0, 0, 0, 0x03, 0x02, 0x00, 0xA8, 0x00}));
}

}  // namespace
}  // namespace map::writer

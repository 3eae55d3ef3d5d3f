#include "mapwriter/KindIndexWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace map::writer {

namespace {

TEST(KindIndexWriter, WritesTheLengthThenTheRecords) {
    KindIndexWriter typed(true);
    typed.add(2, 0x1234, 7, -1);
    EXPECT_EQ(typed.bytes(),
              (std::vector<std::uint8_t>{11, 0, 0, 0, 2, 0x34, 0x12, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    KindIndexWriter untyped(false);
    untyped.add(2, 0xFFEE, 0x01020304, 5);
    untyped.add(0, 1, 9, 1);
    EXPECT_EQ(untyped.bytes(), (std::vector<std::uint8_t>{20,   0,    0, 0,                    //
                                                          0xEE, 0xFF, 4, 3, 2, 1, 5, 0, 0, 0,  //
                                                          1,    0,    9, 0, 0, 0, 1, 0, 0, 0}));

    EXPECT_EQ(KindIndexWriter(true).bytes(), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(KindIndexWriter, SubtypesFollowTheTypeCode) {
    KindIndexWriter untyped(false, true);
    EXPECT_EQ(untyped.recordSize(), 12u);
    untyped.add(1, 0x2A00, 3, 2, 0x0102);
    EXPECT_EQ(untyped.bytes(),
              (std::vector<std::uint8_t>{12, 0, 0, 0, 0x00, 0x2A, 2, 1, 3, 0, 0, 0, 2, 0, 0, 0}));
    KindIndexWriter typed(true, true);
    EXPECT_EQ(typed.recordSize(), 13u);
    typed.add(1, 0x2A00, 3, 2, 0x0102);
    EXPECT_EQ(typed.bytes(),
              (std::vector<std::uint8_t>{13, 0, 0, 0, 1, 0x00, 0x2A, 2, 1, 3, 0, 0, 0, 2, 0, 0, 0}));
}

}  // namespace

}  // namespace map::writer

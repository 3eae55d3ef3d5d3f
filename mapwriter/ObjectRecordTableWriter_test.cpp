#include "mapwriter/ObjectRecordTableWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace map::writer {

namespace {

TEST(ObjectRecordTableWriter, FieldsInOrderLessTheirBases) {
    ObjectRecordLayout layout;
    layout.present = ObjectRecordLayout::kPosition | ObjectRecordLayout::kDetail;
    layout.baseX = -2;
    layout.baseY = 10;
    layout.xWidth = 3;
    layout.yWidth = 2;
    layout.kindBase = 5;
    layout.kindWidth = 1;
    layout.mapIndexWidth = 2;
    layout.objectIdWidth = 4;
    layout.dataReferenceBase = -1;
    layout.dataReferenceWidth = 2;
    layout.detailBase = 20;
    layout.detailWidth = 2;
    EXPECT_EQ(layout.bitsPerRecord(), 16u);
    ObjectRecordRow row;
    row.x = 3;     // 5 in 3 bits
    row.y = 12;    // 2 in 2 bits
    row.kind = 6;  // 1
    row.mapIndex = 2;
    row.objectId = 9;
    row.dataReference = 1;  // 2
    row.detail = 23;        // 3
    // After one leading bit, lowest first: 101 01 1 01 1001 01 11.
    EXPECT_EQ(writeObjectRecords(layout, {row}, 1),
              (std::vector<std::uint8_t>{0b01101010, 0b11010011, 0b00000001, 0}));

    // A record size above the fields pads each record; one below is refused.
    layout.recordBits = 20;
    EXPECT_EQ(writeObjectRecords(layout, {row, row}, 0).size(), 8u);
    layout.recordBits = 15;
    EXPECT_THROW(writeObjectRecords(layout, {row}, 0), std::invalid_argument);
}

TEST(ObjectRecordTableWriter, HitCodesPackLanguageRecordAndVariant) {
    EXPECT_EQ(hitCode(1, 5, 2, 2, 4), 1u | 5u << 2 | 2u << 6);
    EXPECT_EQ(hitCode(0, 0xFFFFFFFF, 7, 0, 32), 0xFFFFFFFFu);
    EXPECT_EQ(hitCode(3, 1, 1, 2, 30), 3u | 1u << 2);
}

}  // namespace

}  // namespace map::writer

#include "mapwriter/HandleRecordWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace map::writer {
namespace {

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
    return v;
}

HandleObject street() {
    HandleObject o;
    o.mapNumber = 3;
    o.objectId = 0x11223344;
    o.dataReference = 0xFFFFFFFF;
    o.kind = 5;
    o.nameLanguage = 1031;
    o.typeCode = 0x0A0B0C0D;
    o.detail = 9;
    o.subData = true;
    o.ambiguous = true;
    return o;
}

TEST(HandleRecordWriter, CrcIsTheCommonReflectedOne) {
    const char* text = "123456789";
    EXPECT_EQ(handleCrc32(reinterpret_cast<const std::uint8_t*>(text), 9), 0xCBF43926u);
    EXPECT_EQ(handleCrc32(nullptr, 0), 0u);
}

TEST(HandleRecordWriter, RecordsOf32And56BytesWithTheirFieldsInPlace) {
    const std::vector<std::uint8_t> plain = writeHandleRecord({{street(), {}}}, 0x12345678);
    ASSERT_EQ(plain.size(), 36u);
    EXPECT_EQ(le(plain, 0, 2), 0xEBA1u);
    EXPECT_EQ(le(plain, 2, 2), 10u);
    EXPECT_EQ(le(plain, 4, 2), 32u);
    EXPECT_EQ(le(plain, 6, 2), 0u);
    EXPECT_EQ(le(plain, 8, 4), 3u);
    EXPECT_EQ(le(plain, 12, 4), 0x11223344u);
    EXPECT_EQ(le(plain, 16, 4), 0u);
    EXPECT_EQ(plain[20], 5);
    EXPECT_EQ(plain[21], 0);
    EXPECT_EQ(le(plain, 22, 2), 1031u);
    EXPECT_EQ(le(plain, 24, 4), 0x0A0B0C0Du);
    EXPECT_EQ(plain[28], 9);
    EXPECT_EQ(plain[29], 3);
    EXPECT_EQ(le(plain, 30, 2), 0u);
    EXPECT_EQ(le(plain, 32, 4), handleCrc32(plain.data(), 32) ^ 0x12345678u);

    HandleObject placed = street();
    placed.geometry = HandleGeometry{1, -2, 3, -4, 5, -6};
    placed.subData = false;
    const std::vector<std::uint8_t> geometry = writeHandleRecord({{placed, {}}}, 0);
    ASSERT_EQ(geometry.size(), 60u);
    EXPECT_EQ(le(geometry, 4, 2), 56u);
    EXPECT_EQ(geometry[21], 1);
    EXPECT_EQ(le(geometry, 22, 4), 1u);
    EXPECT_EQ(le(geometry, 42, 4), 0xFFFFFFFAu);
    EXPECT_EQ(le(geometry, 46, 2), 1031u);
    EXPECT_EQ(le(geometry, 48, 4), 0x0A0B0C0Du);
    EXPECT_EQ(geometry[52], 9);
    EXPECT_EQ(geometry[53], 2);
    EXPECT_EQ(le(geometry, 56, 4), handleCrc32(geometry.data(), 56));
}

TEST(HandleRecordWriter, ParentsFollowTheirChildrenAndDamagesHitTheFirstRecord) {
    HandleObject city;
    city.objectId = 7;
    city.kind = 3;
    city.geometry = HandleGeometry{};
    HandleObject second = street();
    second.objectId = 8;
    const std::vector<HandleEntry> entries = {{street(), city}, {second, city}};
    const std::vector<std::uint8_t> whole = writeHandleRecord(entries, 0);
    ASSERT_EQ(whole.size(), 32u + 56 + 32 + 56 + 4);
    EXPECT_EQ(le(whole, 6, 2), 56u);
    EXPECT_EQ(le(whole, 32 + 12, 4), 7u);
    EXPECT_EQ(le(whole, 88 + 6, 2), 56u);

    const struct {
        HandleDamage damage;
        std::size_t size;
        std::size_t at;
        int width;
        std::uint32_t value;
    } cases[] = {
        {HandleDamage::ShortRecord, 24, 0, 2, 0xEBA1},
        {HandleDamage::WrongMagic, whole.size(), 0, 2, 0xEBA2},
        {HandleDamage::OldVersion, whole.size(), 2, 2, 9},
        {HandleDamage::OddSize, whole.size(), 4, 2, 40},
        {HandleDamage::SizeWithoutGeometry, whole.size(), 4, 2, 56},
        {HandleDamage::GeometryWithoutSize, whole.size(), 21, 1, 1},
        {HandleDamage::ParentPastEnd, 32 + 32 + 4, 6, 2, 56},
        {HandleDamage::OddParentLength, whole.size(), 6, 2, 40},
        {HandleDamage::ParentWithParent, whole.size(), 32 + 6, 2, 32},
        {HandleDamage::OtherStamp, whole.size(), 0, 2, 0xEBA1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.damage));
        const std::vector<std::uint8_t> bytes = damagedHandleRecord(entries, c.damage, 0);
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(le(bytes, c.at, c.width), c.value);
        const std::uint32_t check = le(bytes, bytes.size() - 4, 4);
        const std::uint32_t crc = handleCrc32(bytes.data(), bytes.size() - 4);
        EXPECT_EQ(check == crc, c.damage != HandleDamage::OtherStamp);
    }
}

}  // namespace
}  // namespace map::writer

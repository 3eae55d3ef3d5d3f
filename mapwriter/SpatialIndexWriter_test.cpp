#include "mapwriter/SpatialIndexWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace map::writer {
namespace {

std::uint32_t bitsAt(const std::vector<std::uint8_t>& b, std::uint64_t bit, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) v |= static_cast<std::uint32_t>((b.at(bit / 8) >> (bit % 8)) & 1) << i;
    return v;
}

std::uint32_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8;
}
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return u16At(b, at) | u16At(b, at + 2) << 16;
}

// The header as the layout gives it: the version byte only when written,
// the record index width only in version 2, the group fields in versions 1
// and 2; then the type table, the node data and the records.
TEST(SpatialIndexWriterTest, TheHeaderFieldsStandWhereTheVersionPutsThem) {
    const struct {
        std::optional<std::uint8_t> version;
        std::size_t headerSize;
        std::size_t depthAt;
    } cases[] = {{std::nullopt, 13, 12}, {0, 14, 13}, {1, 18, 13}, {2, 19, 14}};
    const std::vector<SpatialRecord> records = {{5, 100, 100, 10},
                                                {900, 1 << 24, 1 << 24, 11},
                                                {7, -300, 5, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headerSize);
        SpatialIndexShape shape;
        shape.versionByte = c.version;
        shape.depth = 3;
        if (c.version == 1 || c.version == 2) {
            shape.gridVariant = 1;
            shape.groupCount = 2;
            shape.typeTable = {{10, 0}, {11, 1}};
        }
        const SpatialIndexFile f = writeSpatialIndex(records, shape);
        const std::vector<std::uint8_t>& b = f.bytes;
        EXPECT_EQ(f.headerSize, c.headerSize);
        const std::size_t at = c.version ? 1 : 0;
        if (c.version) {
            EXPECT_EQ(b[0], *c.version);
        }
        EXPECT_EQ(u16At(b, at), f.topCellCount);
        EXPECT_EQ(u32At(b, at + 2), f.recordsAt - f.headerSize);
        EXPECT_EQ(u32At(b, at + 6), 3u * f.recordIdWidth);
        EXPECT_EQ(b[at + 10], f.childPositionWidth);
        EXPECT_EQ(b[at + 11], f.recordIdWidth);
        EXPECT_EQ(b[c.depthAt], 3);
        if (c.version == 2) {
            EXPECT_EQ(b[at + 12], f.recordIndexWidth);
        }
        if (c.version == 1 || c.version == 2) {
            EXPECT_EQ(u16At(b, c.depthAt + 1), 2u);
            EXPECT_EQ(u16At(b, c.depthAt + 3), 2u);
            EXPECT_EQ(u16At(b, f.headerSize), 10u);
            EXPECT_EQ(u16At(b, f.headerSize + 6), 1u);
            EXPECT_EQ(f.nodeDataAt, f.headerSize + 8);
        } else {
            EXPECT_EQ(f.nodeDataAt, f.headerSize);
        }
        // The records: ids in leaf order, record id width bits each.
        ASSERT_EQ(f.recordOrder.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(bitsAt(b, f.recordsAt * 8 + i * f.recordIdWidth, f.recordIdWidth), f.recordOrder[i]);
        // Two top cells (x = -300 lies west of 0); each begins with its
        // column and band.
        ASSERT_EQ(f.topCellCount, 2u);
        const int n = spatialCellsInBand(shape.gridVariant, 16);
        EXPECT_EQ(bitsAt(b, f.nodeDataAt * 8, 6), static_cast<std::uint32_t>(n / 2 - 1));
        EXPECT_EQ(bitsAt(b, f.nodeDataAt * 8 + 6, 5), 16u);
    }
}

// Every node's distribution codes name the children that hold each group,
// primary first, in as many bits as its children need.
TEST(SpatialIndexWriterTest, DistributionCodesNameTheChildrenOfEachGroup) {
    std::vector<SpatialRecord> records;
    std::uint32_t id = 0;
    // Group 0 in all four quadrants of a cell, most in the north-east;
    // group 1 in the south-east and north-west only.
    const std::int32_t q = 1 << 23;
    for (auto [x, y, type, copies] :
         {std::tuple{q, q, 10, 1}, std::tuple{3 * q, q, 10, 1}, std::tuple{q, 3 * q, 10, 1},
          std::tuple{3 * q, 3 * q, 10, 3}, std::tuple{3 * q + 5, q, 11, 2}, std::tuple{q + 5, 3 * q, 11, 1}})
        for (int i = 0; i < copies; ++i)
            records.push_back({id++, x + i, y + i, static_cast<std::uint16_t>(type)});
    SpatialIndexShape shape;
    shape.versionByte = 1;
    shape.gridVariant = 1;
    shape.depth = 3;
    shape.groupCount = 2;
    shape.typeTable = {{10, 0}, {11, 1}};
    const SpatialIndexFile f = writeSpatialIndex(records, shape);
    ASSERT_EQ(f.topCellCount, 1u);
    const auto& cell = f.nodes[0];
    EXPECT_EQ(cell.groups, (std::vector<std::uint16_t>{0, 1}));
    // Group 0: children 1-4, child 4 primary: code 27 {4, 1, 2, 3}.
    // Group 1: children 2 and 3, child 2 (two records) primary: code 7 {2, 3}.
    EXPECT_EQ(cell.codes, (std::vector<std::uint8_t>{27, 7}));
    // After the first index, the mask and four positions: the bitmap of
    // three groups (0 and 1 set, the catch-all not), then two 5-bit codes.
    const std::uint64_t groupBits =
        f.nodeDataAt * 8 + cell.bodyBit + f.recordIndexWidth + 4 + 4ull * f.childPositionWidth;
    EXPECT_EQ(bitsAt(f.bytes, groupBits, 3), 3u);
    EXPECT_EQ(bitsAt(f.bytes, groupBits + 3, 5), 27u);
    EXPECT_EQ(bitsAt(f.bytes, groupBits + 8, 5), 7u);
}

}  // namespace
}  // namespace map::writer

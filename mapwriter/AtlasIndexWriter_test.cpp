#include "mapwriter/AtlasIndexWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace map::writer {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t u32(const Bytes& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

TEST(AtlasIndexWriter, CrcIsTheStandardOne) {
    const std::string check = "123456789";
    EXPECT_EQ(indexCrc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u);
    // The stamp of no files is the CRC of the version's four bytes.
    const std::uint8_t version[4] = {78, 0, 0, 0};
    EXPECT_EQ(indexStampOf(78, {}), indexCrc32(version, 4));
}

TEST(AtlasIndexWriter, EmptyIndexHasEverySectionAtItsHandCountedPosition) {
    AtlasIndexDescription d;
    const WrittenAtlasIndex w = writeAtlasIndex(d);
    const Bytes& b = w.bytes;
    // 156 header, 2 alphabet count, no texts or records; table A (14 bytes)
    // at 160; entries and language table (12 bytes) at 176; table B at 188;
    // the graph stamp table (its own position) at 204; the trailer's 0.
    ASSERT_EQ(b.size(), 212u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "YIDX");
    EXPECT_EQ(u32(b, 36), 156u);
    EXPECT_EQ(u32(b, 40), 158u);
    EXPECT_EQ(u32(b, 52), 158u);
    EXPECT_EQ(u32(b, 108), 160u);
    EXPECT_EQ(u32(b, 160 + 8), 174u);  // table A's text position: behind its empty alphabet
    EXPECT_EQ(u32(b, 44), 176u);
    EXPECT_EQ(u32(b, 104), 176u);
    EXPECT_EQ(u32(b, 144), 188u);
    EXPECT_EQ(u32(b, 60), 202u);
    EXPECT_EQ(u32(b, 100), 204u);
    EXPECT_EQ(u32(b, 204), 204u);
    EXPECT_EQ(u32(b, 208), 0u);
    EXPECT_EQ(u32(b, 8), indexStampOf(78, {}));
    EXPECT_EQ(u32(b, 12), 0x7FFFFFFFu);  // no maps: empty bounds
    EXPECT_EQ(u32(b, 20), 0x80000000u);
    EXPECT_EQ(u32(b, 112), 0xFFFFFFFFu);
    EXPECT_EQ(u32(b, 116), 23u);
    EXPECT_EQ(u32(b, 32), 4u);
}

// Header word 84 points at the object type table behind its map lists;
// word 28 at the attribute table, here in the search-table layout, whose
// bytes are counted by hand from the layout.
TEST(AtlasIndexWriter, TypeTableAndSearchLayoutAttributesWhereTheHeaderPoints) {
    AtlasIndexDescription d;
    ObjectTypeTableDescription types;
    types.entries = {{0, 0x1100, 0, {0}}};
    types.mapWidth = 2;  // one list: count 1 and map 0, 4 bits in 1 byte
    d.objectTypes = types;
    IndexSearchAttributeTable t;
    t.table.recordCount = 2;
    t.table.widthF = 8;  // 1 count byte + 62 field bits + 2 x 8 record bits: 11 bytes
    t.versionByte = 1;   // below the record count: the number and the word follow
    t.number = 300;
    t.word = 7;
    t.dataWord = 0xDA7A;
    t.keys = {0x0102};
    t.records = {{(1u << 16) | 4, 0x44F, 2}};
    d.searchAttributeTable = t;
    const WrittenAtlasIndex w = writeAtlasIndex(d);
    const Bytes& b = w.bytes;

    EXPECT_EQ(w.objectTypeSection % 4, 0u);
    EXPECT_EQ(w.objectTypeLists, (std::vector<std::uint32_t>{w.objectTypeSection}));
    EXPECT_EQ(w.objectTypeTable, w.objectTypeSection + 1);
    EXPECT_EQ(u32(b, 84), w.objectTypeTable);
    EXPECT_EQ(u32(b, w.objectTypeTable), 1u);  // the entry count

    const std::uint32_t a = w.attributeTable;
    EXPECT_EQ(u32(b, 28), a);
    EXPECT_GT(a, w.objectTypeTable);
    EXPECT_EQ(b.at(a), 2);          // the record count
    EXPECT_EQ(b.at(a + 11), 1);     // the version byte
    EXPECT_EQ(b.at(a + 12), 0xAC);  // 300 in 7-bit groups
    EXPECT_EQ(b.at(a + 13), 0x02);
    EXPECT_EQ(u32(b, a + 14), 7u);
    EXPECT_EQ(u32(b, a + 18), 0xDA7Au);
    EXPECT_EQ(b.at(a + 22), 1);  // one key
    EXPECT_EQ(b.at(a + 23) | b.at(a + 24) << 8, 0x0102);
    EXPECT_EQ(b.at(a + 25), 1);  // one record
    EXPECT_EQ(u32(b, a + 26), (1u << 16) | 4);
    EXPECT_EQ(u32(b, a + 30), 0x44Fu);
    EXPECT_EQ(u32(b, a + 34), 2u);
    EXPECT_EQ(w.graphStampTable, (a + 38 + 3) / 4 * 4);  // next, aligned
}

TEST(AtlasIndexWriter, ContainerHoldsTheIndexAndTheMapsAndThenTheMapTable) {
    const Bytes index(156, 0x11);
    const WrittenIndexContainer c =
        writeIndexContainer({0, index, {Bytes(10, 0x22), Bytes(20, 0x33)}, {}, {}, {}, {}});
    ASSERT_EQ(c.bytes.size(), 12u + 156 + 30 + 8);
    EXPECT_EQ(c.headerSize, 12u);
    EXPECT_EQ(u32(c.bytes, 4), 0u);
    EXPECT_EQ(u32(c.bytes, 8), 186u);  // the content: index and maps
    EXPECT_EQ(u32(c.bytes, 198), 156u);
    EXPECT_EQ(u32(c.bytes, 202), 166u);
    EXPECT_EQ(c.mapOffsets, (std::vector<std::uint32_t>{168, 178}));
    EXPECT_EQ(c.bytes.at(168), 0x22);
    EXPECT_EQ(c.bytes.at(178), 0x33);

    const WrittenIndexContainer longer =
        writeIndexContainer({3, index, {}, std::vector<std::uint32_t>{0}, 999, {}, {}});
    EXPECT_EQ(longer.headerSize, 24u);
    EXPECT_EQ(u32(longer.bytes, 12), 999u);
    EXPECT_EQ(u32(longer.bytes, 24 + 156), 0u);
    EXPECT_EQ(longer.bytes.size(), 24u + 156 + 4);
}

// The routing graph image lies between the index and the maps, from the
// index's end rounded up to 4, and the index header's word at 152 says where,
// counted from the start of the index; the map words move behind it.
TEST(AtlasIndexWriter, AppendedDataFollowsTheIndexWhoseHeaderPlacesIt) {
    const Bytes index(157, 0x11);
    const Bytes image = {'Y', 'R', 'T', 'G', 3, 0};
    IndexContainer c{1, index, {Bytes(10, 0x22)}, {}, {}, image, {}};
    const WrittenIndexContainer written = writeIndexContainer(c);
    EXPECT_EQ(written.appendedPosition, 160u);
    EXPECT_EQ(u32(written.bytes, 24 + 152), 160u);
    EXPECT_EQ(written.bytes.at(24 + 157), 0);  // padding
    EXPECT_EQ(Bytes(written.bytes.begin() + 24 + 160, written.bytes.begin() + 24 + 166), image);
    EXPECT_EQ(written.mapOffsets, (std::vector<std::uint32_t>{24 + 166}));
    EXPECT_EQ(written.bytes.at(24 + 166), 0x22);
    EXPECT_EQ(u32(written.bytes, 12), 176u);  // the content: index, image and map

    // A position of the caller's, for files the readers must survive.
    c.appendedPosition = 0xFFFFFFF0u;
    EXPECT_EQ(u32(writeIndexContainer(c).bytes, 24 + 152), 0xFFFFFFF0u);

    // Appended to an index file of its own the same way.
    Bytes bare(200, 0x11);
    EXPECT_EQ(appendIndexData(bare, image), 200u);
    EXPECT_EQ(u32(bare, 152), 200u);
    EXPECT_EQ(bare.size(), 206u);
    Bytes noHeader(100, 0);
    EXPECT_THROW(appendIndexData(noHeader, image), std::invalid_argument);
}

}  // namespace
}  // namespace map::writer

/*
 * Checks the header writers by reading their bytes back at fixed offsets, through two
 * little-endian helpers that share no code with the writers. The map header and extension get
 * differing field values, so a swapped or shifted field shows up. The container tests run both
 * header forms and derive the expected positions from the header length. Sizes are asserted before
 * the bytes are read, because much of the indexing is unchecked.
 */
#include "mapwriter/MapHeaderWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace map::writer {
namespace {

// at() throws beyond the end of the vector instead of reading there. The bytes are promoted to
// int, so the top one is cast to unsigned first: 0x91 shifted left by 24 would not fit a signed
// 32-bit int.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }

TEST(MapHeaderWriter, EveryHeaderFieldLandsAtItsOffset) {
    MapHeader h;
    // Differs from the default magic, which shows that the field itself is written.
    h.magic = "GY3d";
    // The four bytes differ from one another, so a wrong byte order or a shift by one byte changes
    // the value read back.
    h.version = 0x01020304;
    h.dataSize = 0x11121314;
    h.stamp = 0x21222324;
    // Negative coordinates are stored in two's complement: -2 is expected as 0xFFFFFFFE at 20.
    h.minX = -2;
    h.minY = -3;
    h.maxX = 4;
    h.maxY = 5;
    h.level = 0x3132;
    h.secondLevel = 0x4142;
    h.year = 2026;
    h.month = 12;
    h.day = 15;
    h.titleRef = 0x51525354;
    h.descriptionRef = 0x61626364;
    h.flags = 0x08000001;
    h.options = 1;
    h.language = 1031;
    h.stringSection = 0x700;
    h.languageTable = 0x701;
    h.spatialIndex = 0x702;
    h.dataOffset = 0x703;
    h.crossingCountWidth = 9;
    h.recordOffsets = 0x704;
    h.table30 = 0x705;
    h.descriptionWordA = 0x81828384;
    h.descriptionWordB = 0x91929394;
    h.conflictKind = 0xFFF9;
    h.conflictKey = 0xA1B2;
    h.tmcData = 0x706;
    h.thirdSpatialIndex = 0x707;
    const std::vector<std::uint8_t> b = writeMapHeader(h);
    ASSERT_EQ(b.size(), 208u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "GY3d");
    const struct {
        std::size_t at;
        std::uint32_t value;
    } words[] = {
        {4, 0x01020304},  {8, 0x11121314},  {12, 0x21222324}, {16, 0},          {20, 0xFFFFFFFE},
        {24, 0xFFFFFFFD}, {28, 4},          {32, 5},          {44, 0x51525354}, {48, 0x61626364},
        {52, 0},          {60, 0x81828384}, {64, 0x91929394}, {68, 0x08000001}, {72, 1},
        {76, 1031},       {80, 0x700},      {84, 0x701},      {88, 0x702},      {92, 0x703},
        {96, 9},          {100, 0x704},     {104, 0x705},     {112, 0x706},     {116, 0x707},
        {120, 0},         {204, 0},
    };
    // The words at 16, 52 and 204 belong to no field and check the zero filling. The one at 120 is
    // zero because routingGraphOffset keeps its default.
    for (const auto& w : words) EXPECT_EQ(u32(b, w.at), w.value) << "at " << w.at;
    EXPECT_EQ(u16(b, 36), 0x3132u);
    EXPECT_EQ(u16(b, 38), 0x4142u);
    EXPECT_EQ(u16(b, 40), 2026u);
    EXPECT_EQ(b[42], 12);
    EXPECT_EQ(b[43], 15);
    EXPECT_EQ(u16(b, 108), 0xFFF9u);
    EXPECT_EQ(u16(b, 110), 0xA1B2u);
}

TEST(MapHeaderWriter, TheExtensionFollowsTheHeaderAndTheFileIsPadded) {
    MapHeaderExtension e;
    e.typeRecords = 0x1000;
    e.typeRecordCount = 12;
    e.addressDirectory = 0x2000;
    e.additionalSections = 0x3000;
    e.decodingTables = 0x4000;
    e.objectIdBase = 0x5000;
    e.tableEncoding = 2;
    e.block[0] = 0xAA;
    // The last element of the block must land on the last byte of the extension, 320 + 175 = 495.
    e.block[175] = 0xBB;
    // 600 bytes leave 600 - 496 = 104 bytes of padding, the first of them at 496.
    const std::vector<std::uint8_t> f = writeVectorMapFile(MapHeader{}, e, 600);
    ASSERT_EQ(f.size(), 600u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "GYRM");
    EXPECT_EQ(u32(f, 216), 0x1000u);
    EXPECT_EQ(u32(f, 220), 12u);
    EXPECT_EQ(u32(f, 240), 0x2000u);
    EXPECT_EQ(u32(f, 252), 0x3000u);
    EXPECT_EQ(u32(f, 256), 0x4000u);
    EXPECT_EQ(u32(f, 268), 0x5000u);
    EXPECT_EQ(f[281], 2);
    EXPECT_EQ(f[320], 0xAA);
    EXPECT_EQ(f[495], 0xBB);
    EXPECT_EQ(f[496], 0);
    // A size below that of header and extension must not cut them.
    EXPECT_EQ(writeVectorMapFile(MapHeader{}, e, 10).size(), 496u);
}

TEST(MapHeaderWriter, AtlasIndexAndContainerHeaders) {
    AtlasIndexHeader h;
    h.version = 70;
    h.minimumLevel = 19;
    // writeAtlasIndexHeader writes the count as given; it is atlasContainer that replaces it.
    h.mapCount = 3;
    const std::vector<std::uint8_t> b = writeAtlasIndexHeader(h);
    ASSERT_EQ(b.size(), 156u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "YIDX");
    EXPECT_EQ(u16(b, 4), 70u);
    EXPECT_EQ(b[6], 156);
    EXPECT_EQ(b[7], 88);
    // The default bounds are inverted, with the minimum at the largest 32-bit value and the
    // maximum at the smallest, which reads back unsigned as 0x80000000.
    EXPECT_EQ(u32(b, 12), 0x7FFFFFFFu);
    EXPECT_EQ(u32(b, 24), 0x80000000u);
    EXPECT_EQ(u32(b, 32), 4u);
    EXPECT_EQ(u32(b, 48), 3u);
    EXPECT_EQ(u32(b, 116), 19u);

    const std::vector<std::uint8_t> small = writeContainerHeader(0, 1234);
    ASSERT_EQ(small.size(), 12u);
    EXPECT_EQ(u32(small, 4), 0u);
    EXPECT_EQ(u32(small, 8), 1234u);
    const std::vector<std::uint8_t> large = writeContainerHeader(3, 1234);
    ASSERT_EQ(large.size(), 24u);
    EXPECT_EQ(u32(large, 4), 3u);
    // writeContainerHeader takes no value for this word and passes 0 for it.
    EXPECT_EQ(u32(large, 8), 0u);
    EXPECT_EQ(u32(large, 12), 1234u);
}

// The trailer words lie behind the content in both header forms; the 24-byte
// form carries the word at 8 that readers ignore.
TEST(MapHeaderWriter, ContainerFilesPlaceContentAndTrailerWords) {
    // 0 takes the short header, 1 and 5 the long one; 5 shows that the writer sets no upper limit
    // on the version.
    for (std::uint32_t version : {0u, 1u, 5u}) {
        ContainerFile c;
        c.version = version;
        c.content = {1, 2, 3, 4, 5};
        c.trailerWords = {0xA0A1A2A3, 0xB0B1B2B3};
        c.ignoredWord8 = 77;
        const std::vector<std::uint8_t> f = writeContainerFile(c);
        const std::size_t header = version == 0 ? 12 : 24;
        ASSERT_EQ(f.size(), header + 5 + 8) << version;
        EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "GYM3");
        EXPECT_EQ(u32(f, 4), version);
        // The length is the last word of the short header, 12 - 4 = 8, but has two zero words
        // behind it in the long one, 24 - 4 - 8 = 12.
        EXPECT_EQ(u32(f, header - 4 - (version == 0 ? 0 : 8)), 5u) << "content length";
        if (version != 0) {
            EXPECT_EQ(u32(f, 8), 77u);
        }
        EXPECT_EQ(f[header], 1);
        EXPECT_EQ(f[header + 4], 5);
        // Five content bytes leave the trailer word unaligned, which shows that no padding is put
        // in between.
        EXPECT_EQ(u32(f, header + 5), 0xA0A1A2A3u);
        EXPECT_EQ(u32(f, header + 9), 0xB0B1B2B3u);
    }
}

// The content is the index followed by the maps; each word is where its map
// starts within the content, the index's map count the number of maps, and
// trailing bytes come after the words.
TEST(MapHeaderWriter, AtlasContainersHoldTheIndexAndTheirMaps) {
    const std::vector<std::uint8_t> first(10, 0xA1);
    const std::vector<std::uint8_t> second(3, 0xB2);
    for (std::uint32_t version : {0u, 2u}) {
        // The index header still has a map count of 0 here; the 2 expected further down must come
        // from the number of maps.
        ContainerFile c = atlasContainer(AtlasIndexHeader{}, {first, second}, version);
        c.trailingBytes = {7, 8, 9};
        const std::vector<std::uint8_t> f = writeContainerFile(c);
        const std::size_t header = version == 0 ? 12 : 24;
        // Header, index, both maps (10 + 3), two 4-byte words and the trailing bytes.
        ASSERT_EQ(f.size(), header + 156 + 13 + 8 + 3) << version;
        // 156 + 13: the words and trailing bytes are not part of the content length.
        EXPECT_EQ(u32(f, version == 0 ? 8 : 12), 169u) << "content length";
        EXPECT_EQ(std::string(f.begin() + header, f.begin() + header + 4), "YIDX");
        EXPECT_EQ(u32(f, header + 48), 2u) << "map count";
        EXPECT_EQ(f[header + 156], 0xA1);
        // The second map starts at 156 + 10 = 166 within the content, the same number its trailer
        // word must hold.
        EXPECT_EQ(f[header + 166], 0xB2);
        EXPECT_EQ(u32(f, header + 169), 156u);
        EXPECT_EQ(u32(f, header + 173), 166u);
        // The words start at 169 and take 8 bytes, so the trailing bytes begin at 177.
        EXPECT_EQ(f[header + 177], 7);
        EXPECT_EQ(f.back(), 9);
    }
}

}  // namespace
}  // namespace map::writer

/*
 * Checks the bytes of the map writer by reading fields back at fixed bit and byte positions. The
 * tests go from the parts to the whole: first which decoding tables the stream holds, then the
 * stream's padding, then the additional-information header, and last a complete map whose header
 * words must agree with the positions reported in VectorMapFile. The expected numbers are worked
 * out by hand, so a change of field order or width shows up here.
 */
#include "mapwriter/VectorMapWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace map::writer {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint32_t>;

// Bit 0 of the result is the lowest bit of the byte that holds the start position. The at() call
// throws past the end, so output that is too short fails the test instead of reading stray memory.
std::uint64_t bitsAt(const Bytes& b, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i, ++at)
        if ((b.at(at / 8) >> (at % 8)) & 1) v |= std::uint64_t{1} << i;
    return v;
}
std::uint32_t u32At(const Bytes& b, std::size_t byte) {
    return static_cast<std::uint32_t>(bitsAt(b, byte * 8, 32));
}

TEST(VectorMapWriter, TableIdsFollowTheFlagsAndTheDirectory) {
    struct Case {
        bool shortList, directory, table16, table30;
        Ids ids;
    };
    // The third case sets both shortList and directory: the short list wins and 12 to 15 stay out,
    // while 16 and 30 still follow their own flags.
    const Case cases[] = {
        {false, false, false, false, {1, 3, 5, 6, 7, 8, 9, 10}},
        {false, true, true, true, {1, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 30}},
        {true, true, true, true, {1, 3, 5, 6, 7, 8, 9, 10, 16, 30}},
        {true, false, false, true, {1, 3, 5, 6, 7, 8, 9, 10, 30}},
    };
    for (const Case& c : cases) {
        DecodingTables t;
        t.shortList = c.shortList;
        t.directoryTables = c.directory;
        t.table16 = c.table16;
        t.table30 = c.table30;
        EXPECT_EQ(decodingTableIds(t), c.ids);
    }
}

TEST(VectorMapWriter, EveryTableStartsOnAByte) {
    // Encoding 2 of the two-value code: present bit, then the canonical
    // entries; the fixed form of tables 12-15: flag bit 1 and a 32-bit count.
    DecodingTables t;
    t.directoryTables = true;
    t.tables[12].fixed = true;
    t.tables[12].fixedCount = 300;
    const Bytes all = writeDecodingTables(t);
    DecodingTables eight;
    const Bytes first = writeDecodingTables(eight);
    // This shows equal sizes for eight equal tables; the prefix comparison below relies on the
    // long list beginning with the same eight.
    ASSERT_EQ(first.size() % 8, 0u);  // eight equal tables, each whole bytes
    ASSERT_GT(all.size(), first.size());
    EXPECT_EQ(Bytes(all.begin(), all.begin() + static_cast<long>(first.size())), first);
    EXPECT_EQ(bitsAt(all, first.size() * 8, 1), 1u);
    EXPECT_EQ(bitsAt(all, first.size() * 8 + 1, 32), 300u);
    // 33 bits pad to 5 bytes, then 13 to 15 coded with their flag bit 0.
    EXPECT_EQ(bitsAt(all, (first.size() + 5) * 8, 1), 0u);

    // The fixed-width form exists for tables 12 to 15, so table 5 must be refused rather than
    // written in a form its id cannot have.
    t.tables[5].fixed = true;
    EXPECT_THROW(writeDecodingTables(t), std::invalid_argument);
}

TEST(VectorMapWriter, AdditionalInfoStoresBackDistances) {
    AdditionalInfo info;
    info.a = 5;
    info.b = 3;
    info.c = 7;
    info.n = 12;
    info.positions = {1000, 999, 500, 100, 1};
    for (int i = 0; i < 10; ++i) info.widths[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    const Bytes b = writeAdditionalInfo(info, 1000);
    EXPECT_EQ(u32At(b, 0), 0x49415259u);
    EXPECT_EQ(bitsAt(b, 32, 5), 5u);
    EXPECT_EQ(bitsAt(b, 37, 5), 3u);
    EXPECT_EQ(bitsAt(b, 42, 5), 7u);
    EXPECT_EQ(bitsAt(b, 47, 5), 12u);
    // Each value is 1000 - p, in n = 12 bits. The five fill bits 52 to 111, which puts the 5-bit
    // widths at 112 and the tenth of them at 112 + 9 * 5.
    const std::uint32_t back[] = {0, 1, 500, 900, 999};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bitsAt(b, 52 + 12 * static_cast<std::size_t>(i), 12), back[i]);
    EXPECT_EQ(bitsAt(b, 112, 5), 1u);
    EXPECT_EQ(bitsAt(b, 112 + 45, 5), 10u);

    // Without c when a < 5.
    info.a = 4;
    // With c left out, n moves forward from bit 47 to bit 42.
    const Bytes shorter = writeAdditionalInfo(info, 1000);
    EXPECT_EQ(bitsAt(shorter, 42, 5), 12u);
    // Four bits hold at most 15, and the distance 999 needs ten.
    info.n = 4;
    EXPECT_THROW(writeAdditionalInfo(info, 1000), std::invalid_argument);
}

TEST(VectorMapWriter, MapPlacesItsPartsAndPatchesTheHeader) {
    VectorMapDescription d;
    d.header.flags = kClassicLayoutFlag;
    d.header.language = 9;
    d.texts = VectorMapTexts{};
    d.texts->main.sets = {BlockSetTexts{{TextGroup{{u"\x01"}, 0}}}};
    d.tables.table16 = true;
    d.tables.shortList = true;
    d.typeRecords = Bytes(20, 7);
    d.addressDirectory = std::array<std::uint8_t, 64>{};
    d.additionalSections = std::array<std::uint32_t, 8>{};
    d.additionalInfo = AdditionalInfo{};
    const VectorMapFile f = writeVectorMap(d);
    const Bytes& b = f.bytes;
    EXPECT_EQ(u32At(b, 8), b.size());
    EXPECT_EQ(u32At(b, 68), kClassicLayoutFlag | kShortTableListFlag | kTable16Flag);
    EXPECT_EQ(u32At(b, 80), f.stringSection);
    EXPECT_EQ(f.stringSection, 496u);
    EXPECT_EQ(u32At(b, 256), f.decodingTables);
    EXPECT_EQ(u32At(b, 216), f.typeRecords);
    // 20 bytes of type records at 10 bytes each make a count of 2.
    EXPECT_EQ(u32At(b, 220), 2u);
    EXPECT_EQ(u32At(b, 240), f.addressDirectory);
    EXPECT_EQ(u32At(b, 252), f.additionalSections);
    // The word counts from the start of the record, not of the file: the info header follows the
    // 32-byte record directly.
    EXPECT_EQ(u32At(b, f.additionalSections + 16), 32u);
    EXPECT_EQ(f.additionalInfo, f.additionalSections + 32);
    EXPECT_EQ(u32At(b, f.additionalInfo), 0x49415259u);
    for (std::uint32_t at : {f.decodingTables, f.typeRecords, f.addressDirectory, f.additionalSections})
        EXPECT_EQ(at % 4, 0u);
}

}  // namespace
}  // namespace map::writer

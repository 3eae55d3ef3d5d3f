/*
 * Checks the writer's output byte by byte at fixed positions, so a change of the layout shows up
 * here. The drawing data is ten bytes long, which makes a full file 218 bytes.
 */
#include "mapwriter/ModelMapWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace map::writer {
namespace {

// at() throws past the end, so a file that is too short fails the test. The top byte is widened
// before its shift, because shifted as an int it could run into the sign bit.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

const std::vector<std::uint8_t> kTins = {'T', 'I', 'N', 'S', 0, 0, 0, 0, 9, 9};

TEST(ModelMapWriterTest, HeaderThenTheDrawingDataWithTheFilesSize) {
    const std::vector<std::uint8_t> file = writeModelMap(modelMapHeader(0x7FFFFFFF), kTins);
    ASSERT_EQ(file.size(), 208u + kTins.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "GY3d");
    EXPECT_EQ(u32At(file, 4), 0x7FFFFFFFu);
    EXPECT_EQ(u32At(file, 8), file.size());
    EXPECT_EQ(u32At(file, 92), 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 208, file.end()), kTins);
}

TEST(ModelMapWriterTest, SectionsRecordPointsPastTheIds) {
    const auto record = modelSectionsRecord(3);
    // Three ids of 4 bytes follow the 32-byte record: 32 + 12 = 44.
    EXPECT_EQ(u32At(std::vector<std::uint8_t>(record.begin(), record.end()), 12), 44u);
    const std::vector<std::uint8_t> body = modelSectionsBody({5, 0x08000005}, {0xAB});
    EXPECT_EQ(body, (std::vector<std::uint8_t>{5, 0, 0, 0, 5, 0, 0, 8, 0xAB}));
}

TEST(ModelMapWriterTest, EachDamageBreaksOneRule) {
    const struct {
        ModelMapDamage damage;
        std::size_t at;
        std::uint32_t value;
    } cases[] = {
        {ModelMapDamage::Version0, 4, 0},       {ModelMapDamage::Version9, 4, 9},
        {ModelMapDamage::Word92, 92, 1},        {ModelMapDamage::DataSizePastEnd, 8, 208 + 10 + 1},
        {ModelMapDamage::MinYAboveMaxY, 24, 1},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> file = writeBrokenModelMap(c.damage, kTins);
        EXPECT_EQ(u32At(file, c.at), c.value) << static_cast<int>(c.damage);
        EXPECT_EQ(file.size(), 218u);
    }
    // Stands apart from the table, whose loop expects the full 218 bytes.
    EXPECT_EQ(writeBrokenModelMap(ModelMapDamage::Short207, kTins).size(), 207u);
}

}  // namespace
}  // namespace map::writer

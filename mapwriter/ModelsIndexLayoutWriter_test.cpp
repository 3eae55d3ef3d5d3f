#include "mapwriter/ModelsIndexLayoutWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace map::writer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One model map (number 7) with model keys 9 and 4 and one block (model 4:
// map 2, object key 3, one item), the section at index position 0x100.
TEST(ModelsIndexWriter, SectionBytesByHand) {
    ModelsIndexDescription d;
    d.maps.push_back(
        ModelsIndexModelMap{7, {4, 9}, {{4, {{2, {{3, {{0x11, -1, 2, 3, 4}}, {}}}}}, {}}}, {}, {}});
    const WrittenModelsIndex w = writeModelsIndex(d, 0x100);
    const Bytes expected = {
        0x41, 0xFE, 0xBA, 0x3F, 0,    0,    0,    0,    1, 0, 0, 0,  // signature, version, N
        7,    0,    0,    0,    20,   1,    0,    0,                 // map 7, table at 0x114
        1,    0,    0,    0,    2,    0,    0,    0,                 // C = 1, S = 2
        4,    0,    0,    0,    9,    0,    0,    0,                 // keys
        4,    0,    0,    0,    44,   1,    0,    0,                 // model 4, block at 0x12C
        1,                                                           // K
        2,    0,    0,    0,    1,                                   // map 2, L
        3,    1,    0,    0,    0,                                   // object key 3, M
        0x11, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,              // object, x0
        2,    0,    0,    0,    3,    0,    0,    0,    4, 0, 0, 0,  // y0, x1, y1
    };
    EXPECT_EQ(w.bytes, expected);
    EXPECT_EQ(w.tablePositions, (std::vector<std::uint32_t>{0x114}));
}

// The broken forms replace the stored words and nothing else.
TEST(ModelsIndexWriter, BrokenFormsChangeOnlyTheirWords) {
    ModelsIndexDescription d;
    d.maps.push_back(ModelsIndexModelMap{7, {4}, {{4, {}, {}}}, {}, {}});
    const Bytes sound = writeModelsIndex(d, 0).bytes;
    d.signature = 1;
    d.version = 2;
    d.storedCount = 3;
    d.maps[0].storedPosition = 4;
    d.maps[0].storedBlockCount = 5;
    d.maps[0].blocks[0].storedPosition = 6;
    const Bytes broken = writeModelsIndex(d, 0).bytes;
    ASSERT_EQ(broken.size(), sound.size());
    const std::vector<std::pair<std::size_t, std::uint8_t>> changed{{0, 1},  {4, 2},  {8, 3},
                                                                    {16, 4}, {20, 5}, {36, 6}};
    Bytes expected = sound;
    for (const auto& [at, value] : changed) {
        for (std::size_t i = 0; i < 4; ++i) expected[at + i] = 0;
        expected[at] = value;
    }
    EXPECT_EQ(broken, expected);
}

}  // namespace
}  // namespace map::writer

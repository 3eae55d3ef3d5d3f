/*
 * Pins the type classes, road label ranks and point rank table to literal values, so a moved range
 * edge or list position shows up as a failing row. The checks are non-fatal and print the type
 * code, so one run reports each wrong type.
 */
#include "render/draw/ObjectTypeClasses.h"

#include <gtest/gtest.h>

namespace render {

namespace {

TEST(ObjectTypeClasses, BoundariesOfEachClass) {
    struct Case {
        std::int32_t type;
        bool junction, road, simplified, special;
    };
    // Rows sit on both sides of range edges: 271 and 288 are out, 272 and 287 in. Type 6 is road
    // and special at once, so the classes overlap. The -272 row catches a dropped sign.
    const Case cases[] = {
        {-1, false, false, false, false},   {0, false, true, true, false},
        {6, false, true, true, true},       {7, false, false, true, false},
        {8, false, true, true, false},      {12, false, true, true, false},
        {13, false, false, false, false},   {19, false, false, false, true},
        {22, false, false, true, false},    {23, false, false, false, false},
        {26, false, false, true, false},    {27, false, false, true, false},
        {65, false, false, false, false},   {66, false, true, true, false},
        {67, false, true, true, false},     {72, false, false, true, false},
        {73, false, true, true, false},     {107, false, false, false, false},
        {108, false, false, false, true},   {111, false, false, false, true},
        {112, false, false, false, false},  {271, false, false, false, false},
        {272, true, false, false, false},   {287, true, false, false, false},
        {288, false, false, false, false},  {304, true, false, false, false},
        {-272, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isJunctionRoadType(c.type), c.junction) << c.type;
        EXPECT_EQ(isRoadType(c.type), c.road) << c.type;
        EXPECT_EQ(isSimplifiedType(c.type), c.simplified) << c.type;
        EXPECT_EQ(isSpecialType(c.type), c.special) << c.type;
    }
}

TEST(ObjectTypeClasses, RoadRanks) {
    // 7, 22 and 72 have ranks of their own although isRoadType is false for them; the junction
    // type 272 falls to 19.
    const std::int32_t ranks[][2] = {{0, 12},  {1, 1},  {2, 2},   {3, 3},   {4, 5},   {5, 7},   {6, 11},
                                     {7, 14},  {8, 9},  {9, 8},   {10, 16}, {11, 10}, {12, 4},  {22, 17},
                                     {66, 15}, {67, 6}, {72, 18}, {73, 13}, {13, 19}, {-1, 19}, {272, 19}};
    for (const auto& r : ranks) EXPECT_EQ(roadTypeRank(r[0]), r[1]) << r[0];
}

TEST(TypeRankTable, RankIsThePositionInTheList) {
    const TypeRankTable& table = TypeRankTable::instance();
    EXPECT_EQ(&table, &TypeRankTable::instance());
    // Ranks 0 and 220 are the ends of the kCount entries. 0xF005 precedes 0x2F01, so rank does not
    // follow type order and must survive the sort by type.
    const std::uint16_t ranks[][2] = {
        {0x0100, 0},  {0x1100, 16},  {0xF005, 17},  {0x2F01, 18},  {0x4300, 41},
        {0x2A0A, 76}, {0x640F, 132}, {0x3005, 165}, {0xF406, 220}, {0xF404, 218},
    };
    for (const auto& r : ranks) EXPECT_EQ(table.rankOf(r[0]), r[1]) << std::hex << r[0];
    // 0x0101 directly follows the listed 0x0100, so a search returning the nearest entry fails
    // here.
    for (std::uint16_t unlisted : {0x0000, 0x0101, 0x2F18, 0xFFFF})
        EXPECT_EQ(table.rankOf(unlisted), TypeRankTable::kUnlisted) << std::hex << unlisted;
}

}  // namespace

}  // namespace render

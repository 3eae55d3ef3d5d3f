/*
 * Pins the built-in category table from three sides: keys at chosen rows, the full hand-out of
 * assigned keys, and depths in the tree. The expected values are written out here instead of being
 * derived from the table's runs, so a deliberate change to a run has to be repeated in these
 * lists. A category added in the middle moves every assigned key after it up by one. The tests
 * share no state and may run in any order.
 */
#include "map/atlas/PoiCategoryTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace map {

namespace {

// Divides the two kinds of key: the counter hands out 0 to 89, far below this bound, and the fixed
// keys start at it.
constexpr std::uint16_t kFirstFixedKey = 15000;

// Fixed runs do not advance the counter. Rows 3-4, 5, 6 and 7 take keys 0 to 3, so the parkings at
// 8 get 4. Rows 104-105 repeat key 35 of row 103 without using up a number, which leaves 36 for
// row 106.
TEST(PoiCategoryTable, EntriesSharingACategoryShareItsKey) {
    const struct {
        std::uint32_t first, last;
        std::uint16_t key;
    } cases[] = {
        {0, 0, 65535},                      // every type
        {3, 4, 0},                          // the first category starts the count
        {8, 11, 4},                         // parkings
        {77, 89, 31},                       // parks and gardens
        {103, 105, 35},                     // railway terminals and stations: one category
        {369, 372, 15164},                  // states keep their key
        {373, 373, 15166},                  // so do settlements
        {393, 410, 15200}, {506, 538, 89},  // the last category
    };
    for (const auto& c : cases) {
        for (std::uint32_t i = c.first; i <= c.last; ++i)
            EXPECT_EQ(PoiCategoryTable::entry(i).key, c.key) << "entry " << i;
    }
}

// The position in spans is the key itself. The first loop shows that no assigned key turns up
// outside its span, the second that every row inside a span has that key; only together do they
// fix the exact extent.
TEST(PoiCategoryTable, HandsOutKeysZeroToEightyNineOverFourHundredSeventyEntries) {
    // The first and last entry of every assigned key, by key.
    const std::uint16_t spans[90][2] = {
        {3, 4},     {5, 5},     {6, 6},     {7, 7},     {8, 11},    {12, 12},   {13, 13},   {14, 14},
        {15, 15},   {16, 17},   {18, 18},   {20, 23},   {24, 24},   {25, 38},   {39, 39},   {40, 41},
        {43, 44},   {45, 45},   {46, 47},   {48, 49},   {50, 52},   {53, 53},   {54, 64},   {65, 67},
        {69, 69},   {70, 71},   {72, 72},   {73, 73},   {74, 74},   {75, 75},   {76, 76},   {77, 89},
        {92, 98},   {99, 99},   {100, 100}, {103, 105}, {106, 111}, {113, 113}, {114, 118}, {119, 242},
        {243, 261}, {263, 263}, {264, 264}, {265, 268}, {270, 270}, {271, 271}, {272, 273}, {274, 274},
        {275, 276}, {277, 278}, {279, 279}, {280, 280}, {281, 285}, {286, 295}, {297, 298}, {299, 300},
        {302, 302}, {303, 305}, {306, 306}, {307, 307}, {308, 308}, {309, 309}, {310, 310}, {311, 311},
        {312, 313}, {314, 315}, {316, 321}, {323, 324}, {325, 332}, {333, 334}, {335, 336}, {338, 338},
        {339, 341}, {342, 342}, {343, 343}, {344, 344}, {345, 345}, {347, 347}, {348, 349}, {350, 350},
        {351, 351}, {352, 353}, {354, 356}, {358, 362}, {363, 364}, {365, 367}, {417, 437}, {438, 466},
        {468, 505}, {506, 538},
    };
    std::uint32_t assigned = 0;
    std::set<std::uint16_t> fixedKeys;
    for (std::uint32_t i = 0; i < PoiCategoryTable::kEntryCount; ++i) {
        const std::uint16_t key = PoiCategoryTable::entry(i).key;
        if (key >= kFirstFixedKey) {
            fixedKeys.insert(key);
            continue;
        }
        ++assigned;
        // Has to stop the test, since key is the subscript into spans on the next lines and 90 or
        // more would read past its end.
        ASSERT_LT(key, 90u) << "entry " << i;
        EXPECT_GE(i, spans[key][0]) << "entry " << i << " key " << key;
        EXPECT_LE(i, spans[key][1]) << "entry " << i << " key " << key;
    }
    // The 539 rows less the 69 with fixed keys.
    EXPECT_EQ(assigned, PoiCategoryTable::kAssignedKeyCount);
    for (std::uint16_t key = 0; key < 90; ++key) {
        for (std::uint32_t i = spans[key][0]; i <= spans[key][1]; ++i)
            EXPECT_EQ(PoiCategoryTable::entry(i).key, key) << "entry " << i;
    }
    // Every fixed key lies between 15000 and 15200, or is entry 0's.
    for (std::uint16_t key : fixedKeys) {
        if (key == PoiCategoryTable::kAllTypesKey) continue;
        EXPECT_LE(key, 15200u);
    }
}

// The rows sit where the depth changes, such as 7, which returns to 1 after the charging stations
// at 2. Rows 265 and 268 show that an assigned key can also stand at the top level.
TEST(PoiCategoryTable, LevelsFollowTheTree) {
    const struct {
        std::uint32_t entry;
        std::uint16_t level;
    } cases[] = {
        {0, 0},   {1, 0},   {2, 1},   {3, 2},   {7, 1},   {19, 0},  {20, 1},  {91, 1},  {92, 2},
        {101, 1}, {103, 2}, {105, 2}, {119, 2}, {243, 1}, {265, 0}, {268, 0}, {301, 1}, {302, 2},
        {309, 1}, {368, 0}, {369, 1}, {416, 1}, {417, 2}, {467, 1}, {538, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(PoiCategoryTable::entry(c.entry).level, c.level) << c.entry;
}

}  // namespace

}  // namespace map

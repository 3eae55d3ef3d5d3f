/*
 * Checks the built-in category rows against literal values, and then the category tree that is
 * built from them. Small fakes stand in for the atlas's type cursor, its sub-type names and the
 * skin's icon values. Keys pass from a cursor into updateUserCategories or refreshHotelTypeFilter,
 * and the results are read back through names, type sets, ranges and tree walks. The tests that
 * use icons call setIconValues before that update. Each test builds its own PoiCategories, so no
 * state passes from one to the next.
 */
#include "search/poi/PoiCategories.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "map/formats/indexes/ObjectKindIndex.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "search/poi/HotelTypeFilter.h"

namespace search {

namespace {

using map::ObjectKey;
using Keys = std::vector<ObjectKey>;

// Copies into a standard string so that a mismatch compares text with text; the copy ends at the
// first zero character.
std::u16string poiText(const os::String& s) { return std::u16string(s.c_str()); }

// The members of a set, whole codes as subtype 0.
Keys keysOf(map::ObjectTypeSet& set) {
    // The keys come out in the order in which the set walks them, which is why the expected lists
    // are sorted before they are compared.
    Keys out;
    ObjectKey key;
    for (bool more = set.first(key); more; more = set.next(key)) out.push_back(key);
    return out;
}

// Builds keys of kind 0 with subtype 0, so each one stands for the whole point code and not for
// one of its sub-types.
Keys pointKeys(std::initializer_list<std::uint16_t> codes) {
    Keys out;
    for (std::uint16_t c : codes) out.push_back({0, c, 0});
    return out;
}

// Takes the list by value, so a shared constant such as kFoodTypes keeps its row order. Duplicates
// stay in, and a set that holds each key once would then not match.
Keys sortedKeys(Keys keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The atlas's types in ascending order, as its type iterator hands them.
class ListedTypes final : public map::ObjectKindCursor {
public:
    // Sorting here lets a test list its keys in any order and still meet the ascending order that
    // updateUserCategories asks for.
    explicit ListedTypes(Keys keys) : keys_(sortedKeys(std::move(keys))) {}
    // The pointer leads into keys_, which does not change after construction, so it holds as long
    // as the cursor lives. Null marks the end, at once for an empty list.
    const ObjectKey* current() override { return at_ < keys_.size() ? &keys_[at_] : nullptr; }
    const ObjectKey* next() override {
        // The position stops at the size, so further calls at the end go on giving null.
        if (at_ < keys_.size()) ++at_;
        return current();
    }

private:
    Keys keys_;
    std::size_t at_ = 0;
};

std::unique_ptr<map::ObjectKindCursor> atlasTypes(Keys keys) {
    return std::make_unique<ListedTypes>(std::move(keys));
}

// A type table that breaks before its last key, as a damaged index does.
class BrokenTypes final : public map::ObjectKindCursor {
public:
    explicit BrokenTypes(Keys keys) : keys_(sortedKeys(std::move(keys))) {}
    const ObjectKey* current() override { return at_ < keys_.size() ? &keys_[at_] : nullptr; }
    const ObjectKey* next() override {
        // The throw comes on the step that would reach the last key. With three keys, current()
        // gives the first, one next() gives the second, and the following next() moves at_ to 2,
        // where 2 + 1 >= 3 throws. A list of one or two keys throws on the first next().
        if (++at_ + 1 >= keys_.size()) throw os::FormatException(u"damaged type table");
        return current();
    }

private:
    Keys keys_;
    std::size_t at_ = 0;
};

class NamedSubtypes final : public PoiSubtypeSource {
public:
    void name(std::uint16_t subtype, const char16_t* english, const char16_t* key = u"") {
        os::LocalizedNames names;
        // 1033 is the language number for US English. The updates in these tests ask for the same
        // number, so the name is found without any fallback between languages.
        names.add(1033, os::String(english));
        names_[subtype] = names;
        keys_[subtype] = key;
    }
    // A fixed count, whatever number of names was added. It lies above the named sub-types, which
    // run from 2 to 9, and it decides the number that the booking service gets in the hotel test.
    std::uint32_t subtypeCount() const override { return 40; }
    const os::LocalizedNames* subtypeNames(std::uint16_t subtype) const override {
        const auto at = names_.find(subtype);
        // Null tells the caller that the sub-type has no name. The pointer leads into a std::map
        // node, so naming further sub-types does not move it.
        return at != names_.end() ? &at->second : nullptr;
    }
    os::String subtypeKey(std::uint16_t subtype) const override {
        const auto at = keys_.find(subtype);
        return at != keys_.end() ? os::String(at->second.c_str()) : os::String();
    }

private:
    std::map<std::uint16_t, os::LocalizedNames> names_;
    std::map<std::uint16_t, std::u16string> keys_;
};

// The skin's icon values by key: "" the code's own icon.
class KeyedIcons final : public PoiIconValues {
public:
    void iconValues(std::uint16_t code, const os::String& key, std::int32_t& value1,
                    std::int32_t& value2) const override {
        if (key.isEmpty()) {
            // The low byte makes the value differ from code to code: 0x2A01 gives 0x01. The -1
            // beside it lets a test see how a missing value comes back from an unsigned getter.
            value1 = code & 0xFF;
            value2 = -1;
        } else if (poiText(key) == u"hotelbooking") {
            value1 = 7;
            value2 = 8;
        } else {
            // The second value 0 differs from the -1 above; the numbering test shows what
            // skinValue2 answers for a user category in this case.
            value1 = 5;
            value2 = 0;
        }
    }
};

// The point types of the rows of "Food" (rows 20 to 41), from the table as
// the category list gives it.
const Keys kFoodTypes =
    pointKeys({0x2A07, 0x2A0D, 0x2A00, 0x2A12, 0x2A0E, 0x2A01, 0x2A02, 0x2A03, 0x2A04, 0x2A05, 0x2A06,
               0x2A08, 0x2A09, 0x2A0B, 0x2A0C, 0x2A0F, 0x2A10, 0x2A11, 0x4500, 0x2A0A, 0x4600, 0x2C0A});

}  // namespace

// --- The table ---

TEST(PoiCategoryRows, NamesKeepTheirExactText) {
    // The trailing spaces in four of these names belong to the text, so trimming the row source
    // would fail here.
    const struct {
        std::int32_t row;
        const char16_t* name;
    } cases[] = {
        {0, u"All types"},
        {296, u"Public institutions "},
        {348, u"Sport, fitness "},
        {349, u"Sport, fitness "},
        {352, u"Ski stations "},
        {353, u"Ski stations "},
        {104, u"Railway stations"},
        {368, u"Geograph. objects"},
        {538, u"Artificial"},
        {242, u"Lighthouses"},
        {243, u"Transport infrastructure"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::u16string(PoiCategories::rows()[c.row].name), c.name) << c.row;
    for (std::int32_t r = 0; r < PoiCategories::kRowCount; ++r) {
        // The comparison works both ways: row 1 must have a context, and a context on another row
        // fails as well.
        const char16_t* context = PoiCategories::rows()[r].context;
        EXPECT_EQ(context != nullptr, r == 1) << r;
    }
    EXPECT_EQ(std::u16string(PoiCategories::rows()[1].context), u"POI group");
}

// Keys, levels, codes and display levels of the rows the other tables and
// the filter lean on.
TEST(PoiCategoryRows, RowsCarryTheirKeysLevelsAndTypes) {
    // Code 0xFFFF marks the group rows. Rows 101, 372, 378, 402 and 410 hold a type although their
    // keys lie above 15000, so a large key alone does not make a row a group.
    const struct {
        std::int32_t row;
        std::uint8_t level;
        std::uint16_t key;
        std::int32_t kind;
        std::uint16_t code;
        std::uint32_t zoomMax, labelsZoomMax;
    } cases[] = {
        {0, 0, 65535, 0, 0xFFFF, 26, 3},    {1, 0, 15191, 0, 0xFFFF, 11, 3},
        {3, 2, 0, 0, 0x2F01, 11, 3},        {11, 1, 4, 2, 0x5, 7, 3},
        {19, 0, 15037, 0, 0xFFFF, 5, 3},    {91, 1, 15103, 0, 0xFFFF, 12, 3},
        {101, 1, 15100, 0, 0xF005, 11, 11}, {105, 2, 35, 0, 0xF008, 11, 3},
        {119, 2, 39, 0, 0x1300, 5, 3},      {120, 2, 39, 0, 0x1600, 5, 3},
        {143, 2, 39, 0, 0x1700, 5, 3},      {144, 2, 39, 0, 0x1704, 5, 3},
        {242, 2, 39, 0, 0x1B16, 5, 3},      {265, 0, 43, 0, 0x2B04, 5, 3},
        {368, 0, 15195, 0, 0xFFFF, 26, 3},  {372, 1, 15164, 0, 0x1F00, 23, 23},
        {378, 1, 15166, 2, 0x1, 26, 26},    {402, 1, 15200, 1, 0x0, 9, 3},
        {410, 1, 15200, 2, 0x6B, 9, 3},     {437, 2, 86, 1, 0x26, 9, 3},
        {538, 2, 89, 0, 0x640A, 9, 3},
    };
    for (const auto& c : cases) {
        const PoiCategoryRow& row = PoiCategories::rows()[c.row];
        EXPECT_EQ(row.level, c.level) << c.row;
        EXPECT_EQ(row.groupKey, c.key) << c.row;
        EXPECT_EQ(row.kind, c.kind) << c.row;
        EXPECT_EQ(row.code, c.code) << c.row;
        EXPECT_EQ(row.display[0], 0u) << c.row;
        EXPECT_EQ(row.display[1], c.zoomMax) << c.row;
        // The show byte is the low 1 and the labels byte the 1 above it, so objects and names are
        // both drawn by default in these rows.
        EXPECT_EQ(row.display[2], 0x0101u) << c.row;
        EXPECT_EQ(row.display[3], c.labelsZoomMax) << c.row;
        EXPECT_EQ(row.secondCode, c.row == 101 ? 1 : 0) << c.row;
    }
}

// The categories are numbered 0 to 89 in table order over 470 rows; the
// groups and five categories carry fixed keys from 15000 up.
TEST(PoiCategoryRows, HandsOutKeysZeroToEightyNineOverFourHundredSeventyRows) {
    // The first and last row of every assigned key, by key.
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
    for (std::int32_t r = 0; r < PoiCategories::kRowCount; ++r) {
        const PoiCategoryRow& row = PoiCategories::rows()[r];
        if (row.groupKey >= 15000) {
            EXPECT_TRUE(row.groupKey == 65535 || row.groupKey <= 15200) << r;
            // Fixed keys take no part in the count below; that leaves 539 - 470 = 69 rows with
            // such a key.
            continue;
        }
        ++assigned;
        // This has to stop the test, because the key indexes the 90 entries of spans on the next
        // lines.
        ASSERT_LT(row.groupKey, 90u) << r;
        EXPECT_GE(r, spans[row.groupKey][0]) << r;
        EXPECT_LE(r, spans[row.groupKey][1]) << r;
        EXPECT_NE(row.code, PoiCategories::kGroupCode) << r;
    }
    // The spans do not overlap and hold 470 rows in total. As each counted row lies in the span of
    // its own key, reaching 470 also proves that no span has a gap.
    EXPECT_EQ(assigned, 470u);
}

// --- Blocks, ranges and type sets ---

TEST(PoiCategories, BuildsOneBlockPerCategory) {
    PoiCategories categories;
    // 90 blocks come from the assigned keys 0 to 89, and five more from the categories with fixed
    // keys, which start at rows 101, 369, 373, 393 and 411.
    EXPECT_EQ(categories.blockCount(), 95);
    // Rows 103 to 105 share a key: one block under row 103.
    std::vector<std::int32_t> starts;
    for (std::int32_t p = 0; p < categories.blockCount(); ++p) starts.push_back(categories.blockStart(p));
    EXPECT_NE(std::find(starts.begin(), starts.end(), 103), starts.end());
    EXPECT_EQ(std::find(starts.begin(), starts.end(), 104), starts.end());
    // Rows 0 to 2 are groups and start no block, so the first position belongs to row 3. The
    // ascending order checked below is what lets a category be given as a first and a last
    // position.
    EXPECT_EQ(starts.front(), 3);
    EXPECT_EQ(starts.back(), 506);
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
}

TEST(PoiCategories, FillsTypeSetsOfCategoriesAndGroups) {
    PoiCategories categories;
    Keys auto_;
    // Rows 3 to 18 have no group row among them, so each one adds a type and none needs skipping.
    for (std::int32_t r = 3; r <= 18; ++r)
        auto_.push_back({PoiCategories::rows()[r].kind, PoiCategories::rows()[r].code, 0});
    // Rows 104 and 4 hold types themselves but are not the first rows of their blocks, so they
    // cover nothing when asked for as categories. Row 8 gives the types of its whole block, rows 8
    // to 11, one of them an area.
    const struct {
        std::int32_t category;
        bool filled;
        Keys members;
    } cases[] = {
        {19, true, sortedKeys(kFoodTypes)},
        {8, true, sortedKeys({{0, 0x4D00, 0}, {0, 0x2F0B, 0}, {0, 0x2F16, 0}, {2, 0x5, 0}})},
        {1, true, sortedKeys(auto_)},
        {103, true, sortedKeys(pointKeys({0xF007, 0xF006, 0xF008}))},
        // The railway group is its one block.
        {102, true, sortedKeys(pointKeys({0xF007, 0xF006, 0xF008}))},
        {104, false, {}},
        {4, false, {}},
        {101, true, pointKeys({0xF005})},
        {2, true, sortedKeys(pointKeys({0x2F01, 0x4400, 0xF208, 0xF20D}))},
        {600, false, {}},
    };
    for (const auto& c : cases) {
        map::ObjectTypeSet set;
        EXPECT_EQ(categories.fillTypeSet(c.category, set), c.filled) << c.category;
        // Read for the failing cases too: a category that covers nothing must leave the new set
        // empty and not turn it into the set of all types.
        EXPECT_EQ(keysOf(set), c.members) << c.category;
    }
    // A group two levels deep: the rivers and the other water objects.
    map::ObjectTypeSet water;
    EXPECT_TRUE(categories.fillTypeSet(416, water));
    // Rows 417 to 437 are 21 types and rows 438 to 466 are 29; the sum holds only if no type
    // occurs in both blocks.
    EXPECT_EQ(keysOf(water).size(), 21u + 29u);
    map::ObjectTypeSet all;
    EXPECT_TRUE(categories.fillTypeSet(0, all));
    EXPECT_TRUE(all.isAll());

    // What a set held stays; removing takes only the category's types out.
    map::ObjectTypeSet mixed;
    // This line type shares code 0x5 with the area type in category 8. It must outlast the
    // removal, which shows that kind and code are matched together.
    ASSERT_TRUE(mixed.add(1, 0x5, 0));
    categories.fillTypeSet(8, mixed);
    categories.removeTypes(8, mixed);
    EXPECT_EQ(keysOf(mixed), (Keys{{1, 0x5, 0}}));
    categories.removeTypes(0, mixed);
    EXPECT_TRUE(keysOf(mixed).empty());

    map::ObjectTypeSet listed;
    EXPECT_TRUE(categories.fillTypeSetFromList({8, 103}, listed));
    // Four types from category 8 and three from category 103.
    EXPECT_EQ(keysOf(listed).size(), 7u);
    // Category 0 wins wherever it stands in the list, here after another category and on a set
    // that already holds seven types.
    EXPECT_TRUE(categories.fillTypeSetFromList({8, 0}, listed));
    EXPECT_TRUE(listed.isAll());
}

TEST(PoiCategories, RangesFollowTheTree) {
    PoiCategories categories;
    // Turns a start row back into its block position, so the table below can be written in row
    // numbers. A row inside a block gives -1.
    const auto positionOfRow = [&](std::int32_t row) {
        for (std::int32_t p = 0; p < categories.blockCount(); ++p)
            if (categories.blockStart(p) == row) return p;
        return -1;
    };
    // The last column is the start of the last block, not the last row covered: group 19 ends at
    // 40 although that block runs on to row 41. A single block, such as 265, has equal ends.
    const struct {
        std::int32_t category;
        bool ok;
        std::int32_t firstRow, lastRow;  // the block start rows of the ends
    } cases[] = {
        {0, true, 3, 506},     {1, true, 3, 18},      {2, true, 3, 6},       {19, true, 20, 40},
        {90, true, 92, 243},   {91, true, 92, 100},   {102, true, 103, 103}, {262, true, 263, 264},
        {265, true, 265, 265}, {301, true, 302, 308}, {368, true, 369, 506}, {416, true, 417, 438},
        {467, true, 468, 506}, {103, true, 103, 103}, {104, false, 0, 0},    {105, false, 0, 0},
        {539, false, 0, 0},    {-1, false, 0, 0},
    };
    for (const auto& c : cases) {
        std::int32_t first = -1, last = -1;
        ASSERT_EQ(categories.categoryRange(c.category, first, last), c.ok) << c.category;
        // When the range call gives false, the two ends are not looked at.
        if (!c.ok) continue;
        EXPECT_EQ(first, positionOfRow(c.firstRow)) << c.category;
        EXPECT_EQ(last, positionOfRow(c.lastRow)) << c.category;
    }
}

TEST(PoiCategories, FindsTheCategoryOfAType) {
    PoiCategories categories;
    // The answer is the block's start row, not the row that holds the type: 0x1F00 stands in row
    // 372 and gives 369, and 0x1B16 in row 242 gives 119. Code 0x2F01 exists as a point only, so
    // asking for it as a line gives -1.
    const struct {
        std::int32_t kind;
        std::uint16_t code;
        std::int32_t category;
    } cases[] = {
        {1, 0x0, 393},    {0, 0x1400, 369}, {0, 0x1F00, 369}, {0, 0xF006, 103},
        {0, 0xF008, 103}, {0, 0x2A12, 20},  {2, 0x5, 8},      {0, 0x1B16, 119},
        {0, 0x1234, -1},  {0, 0x0, -1},     {1, 0x2F01, -1},  {3, 0x5, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(categories.categoryOfType(c.kind, c.code), c.category)
            << c.kind << ":" << std::hex << c.code;
    EXPECT_EQ(categories.hotelCategory(), 265);
    EXPECT_EQ(categories.parkingCategory(), 8);
    // The street type {1, 0x0} is held by row 402, whose block starts at row 393.
    EXPECT_EQ(categories.streetCategory(), 393);
    EXPECT_EQ(categories.geographicGroup(), 368);
    EXPECT_EQ(PoiCategories::foodGroup(), 19);
    EXPECT_EQ(PoiCategories::passageTypeCode(), 0xF208);
    EXPECT_TRUE(PoiCategories::isFuelTypeCode(0x2F01));
    EXPECT_TRUE(PoiCategories::isFuelTypeCode(0x4400));
    EXPECT_FALSE(PoiCategories::isFuelTypeCode(0xF208));
    // Level-1 categories under the geographic group only; rivers lie deeper.
    EXPECT_TRUE(categories.isGeographicType(1, 0x0));
    EXPECT_TRUE(categories.isGeographicType(0, 0x1400));
    EXPECT_TRUE(categories.isGeographicType(0, 0xFFFF));
    EXPECT_FALSE(categories.isGeographicType(0, 0x6504));
    EXPECT_FALSE(categories.isGeographicType(0, 0x2A00));
    EXPECT_FALSE(categories.isGeographicType(0, 0x1234));
}

// --- Names, levels and the display record ---

TEST(PoiCategories, AnswersNamesLevelsAndDefaultsOfRowsAndUserCategories) {
    PoiCategories categories;
    NamedSubtypes subtypes;
    subtypes.name(3, u"Motel");
    // Sub-type 3 is named, so it becomes category 539 on base row 265. From that row it takes the
    // display values, and its level is 0 + 1.
    categories.updateUserCategories(1033, &subtypes, atlasTypes({{0, 0x2B01, 3}}));
    ASSERT_EQ(categories.userCategoryCount(), 1);
    const struct {
        std::int32_t category;
        const char16_t* name;
        std::int32_t level;
        bool group;
        PoiFilterState display;
    } cases[] = {
        {0, u"All types", 0, true, {0, 26, 1, 1, 3}},
        {1, u"Auto", 0, true, {0, 11, 1, 1, 3}},
        {101, u"Metro stations", 1, false, {0, 11, 1, 1, 11}},
        {265, u"Hotels/Lodgings", 0, false, {0, 5, 1, 1, 3}},
        {369, u"States", 1, false, {0, 23, 1, 1, 23}},
        {374, u"Cities/Settlements", 1, false, {0, 26, 1, 1, 26}},
        {417, u"Rivers/Lakes/Seas", 2, false, {0, 9, 1, 1, 3}},
        {539, u"Motel", 1, false, {0, 5, 1, 1, 3}},
        {540, u"", 0, false, {0, 26, 1, 1, 3}},
        {-1, u"", 0, false, {0, 26, 1, 1, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(poiText(categories.categoryName(c.category)), c.name) << c.category;
        EXPECT_EQ(categories.level(c.category), c.level) << c.category;
        EXPECT_EQ(categories.isGroup(c.category), c.group) << c.category;
        EXPECT_EQ(categories.entry(c.category), c.display) << c.category;
    }
    EXPECT_EQ(categories.count(), 540u);
}

// --- Walking the tree ---

TEST(PoiCategories, WalksSiblingsAndVisibleChildren) {
    PoiCategories categories;
    // Siblings are block starts or groups on one level under one parent. Row 3 goes to 5 because
    // row 4 is in the same block, and 100 gives -1 because row 101 stands a level higher.
    const struct {
        std::int32_t category, sibling;
    } siblings[] = {
        {91, 101},  {101, 102}, {102, 106}, {103, -1}, {3, 5},     {18, -1}, {1, 19},
        {265, 269}, {416, 467}, {467, -1},  {538, -1}, {393, 411}, {92, 99}, {100, -1},
    };
    for (const auto& c : siblings) EXPECT_EQ(categories.nextSibling(c.category), c.sibling) << c.category;
    EXPECT_EQ(categories.firstChild(false, 90), 91);
    EXPECT_EQ(categories.firstChild(true, 8), -1);

    // Without the availability flag only point categories show.
    const auto walk = [&](bool availability, std::int32_t parent) {
        std::vector<std::pair<std::int32_t, std::uint16_t>> out;
        // 99 is a value that no row has, so a walk that found a row without setting the second
        // code would show up in the pairs.
        std::uint16_t second = 99;
        // Each step continues from the category found before and passes the same availability
        // flag; -1 ends the walk, at once for a parent with nothing to show.
        for (std::int32_t c = categories.firstVisibleChild(availability, parent, second); c >= 0;
             c = categories.nextVisible(availability, c, second))
            out.push_back({c, second});
        return out;
    };
    using Walk = std::vector<std::pair<std::int32_t, std::uint16_t>>;
    EXPECT_EQ(walk(false, 90), (Walk{{91, 0}, {101, 1}, {102, 0}, {106, 0}, {112, 0}, {243, 0}}));
    EXPECT_EQ(walk(false, 102), (Walk{{103, 0}}));
    EXPECT_EQ(walk(false, 368), (Walk{{369, 0}, {373, 0}, {411, 0}, {416, 0}, {467, 0}}));
    // Rivers start with a point type, so the row shows; streets are lines.
    EXPECT_EQ(walk(false, 416), (Walk{{417, 0}, {438, 0}}));
    EXPECT_EQ(walk(false, 1),
              (Walk{{2, 0}, {7, 0}, {8, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {18, 0}}));

    // With it, a category none of whose types the atlas holds stays out,
    // and so does the street category, whatever it holds.
    categories.updateUserCategories(1033, nullptr,
                                    atlasTypes(
                                        {{0, 0x2A0E, 0}, {0, 0x4600, 0}, {1, 0x0, 0}, {0, 0x1400, 0}}));
    // 0x2A0E belongs to row 24 and 0x4600 to row 40. The food blocks at 20, 25 and 39 hold no type
    // of this atlas and drop out.
    EXPECT_EQ(walk(true, 19), (Walk{{24, 0}, {40, 0}}));
    EXPECT_EQ(walk(true, 368), (Walk{{369, 0}}));
    EXPECT_EQ(walk(true, 42), Walk{});
}

TEST(PoiCategories, AsksTheAtlasTypeByTypeUntilTheFirstUpdate) {
    PoiCategories categories;
    EXPECT_EQ(categories.presentTypeCount(), -1);
    // With neither an update nor a type query, each type counts as not held.
    EXPECT_FALSE(categories.hasObjects(24));
    std::vector<std::uint16_t> asked;
    // The list records each question, so the test can tell how far the asking went and, later,
    // that it has stopped.
    categories.setTypeQuery([&asked](std::int32_t, std::uint16_t code) {
        asked.push_back(code);
        return code == 0x2A0A;
    });
    EXPECT_TRUE(categories.hasObjects(19));
    // The asking ends at the first type found: 0x2A0A stands in row 39, and the types of rows 40
    // and 41 are no longer asked for.
    EXPECT_EQ(asked.back(), 0x2A0A);
    EXPECT_FALSE(categories.hasObjects(24));
    EXPECT_FALSE(categories.hasObjects(104));

    categories.updateUserCategories(1033, nullptr,
                                    atlasTypes({{0, 0x2A0E, 0}, {0, 0x2A0E, 2}, {0, 0x9999, 0}}));
    // Three keys give a count of one: the second is a sub-type of the same code, and 0x9999 is in
    // no row.
    EXPECT_EQ(categories.presentTypeCount(), 1);
    asked.clear();
    EXPECT_TRUE(categories.hasObjects(24));
    EXPECT_FALSE(categories.hasObjects(39));
    // After an update the answers come from the marks it left. The query is still set but not
    // called, and its yes for 0x2A0A no longer counts.
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(categories.isTypePresent(0, 0x2A0E));
    EXPECT_FALSE(categories.isTypePresent(0, 0x2A0A));
    // Without an iterator every type counts as missing.
    categories.updateUserCategories(1033, nullptr, nullptr);
    // The count is 0 and not -1, because an update without types still counts as an update.
    EXPECT_EQ(categories.presentTypeCount(), 0);
    EXPECT_FALSE(categories.hasObjects(24));
}

// --- User categories ---

TEST(PoiCategories, NumbersUserCategoriesByBaseRowValueAndName) {
    PoiCategories categories;
    KeyedIcons icons;
    categories.setIconValues(&icons);
    NamedSubtypes subtypes;
    subtypes.name(4, u"Sushi", u"sushi");
    subtypes.name(5, u"Grill", u"grill");
    subtypes.name(6, u"Grill", u"grill");  // a second map's grill: one category
    subtypes.name(7, u"Hostel", u"hostel");
    subtypes.name(9, u"grill", u"grill");  // case counts
    categories.updateUserCategories(1033, &subtypes,
                                    atlasTypes({{0, 0x2A01, 4},
                                                {0, 0x2A02, 5},
                                                {0, 0x2A03, 6},
                                                {0, 0x2B02, 7},
                                                {0, 0x2A03, 9},
                                                {0, 0x2A03, 8},
                                                {0, 0x2A03, 0xFFFF}}));
    // The base row decides first, then the name by character code, so capitals come before small
    // letters. Sub-types 5 and 6 merge into one "Grill" that keeps number 5, while 8 and 0xFFFF
    // have no name and add nothing. The second skin values 13 and 43 are the group keys of base
    // rows 25 and 265, as the fake skin gives 0 there.
    const struct {
        std::int32_t category;
        std::int32_t baseRow;
        const char16_t* name;
        std::uint16_t subtype, skin1, skin2;
        std::int32_t level;
    } cases[] = {
        {539, 25, u"Grill", 5, 5, 13, 2},
        {540, 25, u"Sushi", 4, 5, 13, 2},
        {541, 25, u"grill", 9, 5, 13, 2},
        {542, 265, u"Hostel", 7, 5, 43, 1},
    };
    // Has to hold before the loop, which indexes the user categories by category - 539.
    ASSERT_EQ(categories.userCategoryCount(), 4);
    for (const auto& c : cases) {
        const UserPoiCategory& user = categories.userCategories()[static_cast<std::size_t>(c.category - 539)];
        EXPECT_EQ(user.baseRow, c.baseRow) << c.category;
        EXPECT_EQ(poiText(categories.categoryName(c.category)), c.name) << c.category;
        EXPECT_EQ(user.subtype, c.subtype) << c.category;
        EXPECT_EQ(categories.skinValue1(c.category), c.skin1) << c.category;
        EXPECT_EQ(categories.skinValue2(c.category), c.skin2) << c.category;
        EXPECT_EQ(categories.level(c.category), c.level) << c.category;
    }
    EXPECT_EQ(poiText(categories.categoryName(543)), u"");
    EXPECT_EQ(categories.level(543), 0);
    // A row's own values come from the skin, -1 as 65535.
    EXPECT_EQ(categories.skinValue1(25), 0x01);
    EXPECT_EQ(categories.skinValue2(25), 0xFFFF);

    // A user category narrows its base row's types to its sub-type.
    map::ObjectTypeSet grill;
    EXPECT_TRUE(categories.fillTypeSet(539, grill));
    EXPECT_TRUE(grill.containsRange({0, 0x2A01, 5}));
    EXPECT_FALSE(grill.containsRange({0, 0x2A01, 0}));
    // All 14 types of rows 25 to 38 are narrowed to sub-type 5, although the atlas listed that
    // sub-type under 0x2A02 only.
    EXPECT_EQ(keysOf(grill).size(), 14u);

    // Children of a row with user categories, when they are asked for.
    EXPECT_EQ(categories.firstChild(true, 25), 539);
    EXPECT_EQ(categories.firstChild(false, 25), -1);
    EXPECT_EQ(categories.nextSibling(539), 540);
    // Category 542 exists, but its base row is 265, so the children of row 25 end at 541.
    EXPECT_EQ(categories.nextSibling(541), -1);
    EXPECT_EQ(categories.nextSibling(543), -1);
    EXPECT_TRUE(categories.hasUserCategories(265));
    EXPECT_FALSE(categories.hasUserCategories(24));
    EXPECT_TRUE(categories.hasObjects(542));
    EXPECT_FALSE(categories.hasObjects(543));

    // An update starts over.
    categories.updateUserCategories(1033, &subtypes, atlasTypes({}));
    // The names are still on offer, but user categories arise only from types that the atlas
    // lists.
    EXPECT_EQ(categories.userCategoryCount(), 0);

    // A table that breaks keeps what it told before, in order.
    categories.updateUserCategories(1033, &subtypes,
                                    std::make_unique<BrokenTypes>(
                                        Keys{{0, 0x2A02, 5}, {0, 0x2A01, 4}, {0, 0x2B02, 7}}));
    // The cursor gives 0x2A01 and 0x2A02 and then throws before 0x2B02. The exception does not
    // reach the caller, and what was found is still sorted: "Grill" comes first although "Sushi"
    // was read before it.
    ASSERT_EQ(categories.userCategoryCount(), 2);
    EXPECT_EQ(poiText(categories.categoryName(539)), u"Grill");
    EXPECT_EQ(poiText(categories.categoryName(540)), u"Sushi");
    EXPECT_EQ(categories.presentTypeCount(), 2);
    EXPECT_FALSE(categories.isTypePresent(0, 0x2B02));
}

TEST(PoiCategories, PutsAllFirstUnderTheHotelsThenTheBookingServiceThenTheAtlas) {
    PoiCategories categories;
    KeyedIcons icons;
    categories.setIconValues(&icons);
    NamedSubtypes subtypes;
    subtypes.name(2, u"Motel");
    subtypes.name(3, u"Apartments");
    const HotelBookingEntry booking{os::String(u"Hotel booking"), os::String(u"hotelbooking")};
    refreshHotelTypeFilter(categories, 1033, &subtypes, atlasTypes({{0, 0x2B01, 2}, {0, 0x2B00, 3}}),
                           &booking);
    std::vector<std::u16string> names;
    std::vector<std::uint16_t> values;
    for (std::int32_t c = categories.firstChild(true, 265); c >= 0; c = categories.nextSibling(c)) {
        names.push_back(poiText(categories.categoryName(c)));
        // The index is category - 539, which fits because the children of a row with user
        // categories are themselves user categories.
        values.push_back(categories.userCategories()[static_cast<std::size_t>(c - 539)].value);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"All", u"Hotel booking", u"Apartments", u"Motel"}));
    // The value is compared before the name: "Hotel booking" with 1 comes ahead of "Apartments"
    // with 0xFFFF, and only the two atlas entries, equal in value, are ordered by name.
    EXPECT_EQ(values, (std::vector<std::uint16_t>{0, 1, 0xFFFF, 0xFFFF}));
    // The service's entry takes the next sub-type number after the atlas's
    // and its icon by its key; "All" has neither.
    const UserPoiCategory& service = categories.userCategories()[1];
    // The source reports 40 sub-types, so the service gets 41, although only two sub-types were
    // named.
    EXPECT_EQ(service.subtype, 41);
    EXPECT_EQ(service.skinValue1, 7);
    EXPECT_EQ(service.skinValue2, 8);
    EXPECT_EQ(categories.userCategories()[0].subtype, 0);
    EXPECT_EQ(categories.userCategories()[0].skinValue2, 0);

    // Without the service and without hotel sub-types there is no "All".
    refreshHotelTypeFilter(categories, 1033, &subtypes, atlasTypes({{0, 0x2A01, 2}}), nullptr);
    EXPECT_FALSE(categories.hasUserCategories(265));
    refreshHotelTypeFilter(categories, 1033, nullptr, nullptr, &booking);
    // The service alone is enough to bring in "All", even with no sub-types and no type cursor, so
    // there are two entries.
    EXPECT_EQ(categories.userCategoryCount(), 2);
}

// The search over the atlas asks whether a selection meets the
// geographic objects before it reads the group's category index.
TEST(PoiCategories, TellsWhetherASelectionMeetsTheGeographicObjects) {
    PoiCategories categories;
    // True means that the selection and the group share no type, as the empty selection shows. The
    // test reaches deeper than isGeographicType, which answers false for the river code 0x6504.
    const struct {
        Keys selection;
        bool empty;
    } cases[] = {
        {pointKeys({0x2A00, 0x2F01}), true},
        {{{1, 0x0, 0}}, false},
        {pointKeys({0x1400}), false},
        {pointKeys({0x6504}), false},  // rivers lie under the group too
        {{}, true},
    };
    for (const auto& c : cases) {
        map::ObjectTypeSet selection;
        for (const ObjectKey& k : c.selection) ASSERT_TRUE(selection.add(k.kind, k.typeCode, k.subtype));
        EXPECT_EQ(categories.generalTypeSetEmpty(selection), c.empty) << c.selection.size();
    }
    // The seam's own count of categories holding a selection's types.
    map::ObjectTypeSet food;
    categories.fillTypeSet(19, food);
    ASSERT_TRUE(food.add(0, 0x1234, 0));
    // The selection holds 23 types, but 0x1234 is in no row and is not counted. The 22 food types
    // count one by one, although they fall into only five blocks.
    EXPECT_EQ(categories.namedCategories(food), 22u);
}

}  // namespace search

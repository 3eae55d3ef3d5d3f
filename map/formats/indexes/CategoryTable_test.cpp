/*
 * Checks the category table and the address code lists through their public methods, with small
 * tables whose sorted order can be worked out by hand. The table tests build from a short name
 * list, then shrink, grow or add objects by 1-based category and look at the entries or expect
 * MapFormatException. The code list test files lists through storeCodes and compares texts, with
 * two helpers turning literals into lists and back.
 */
#include "map/formats/indexes/CategoryTable.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "map/MapExceptions.h"

namespace map {
namespace {

std::vector<os::String> namesOf(std::initializer_list<const char16_t*> names) {
    std::vector<os::String> out;
    for (const char16_t* n : names) out.emplace_back(n);
    return out;
}

TEST(CategoryTableTest, BuildSortsWithoutCaseAndMapsPositions) {
    CategoryTable table;
    table.build(namesOf({u"shops", u"Banks", u"cafes"}));
    ASSERT_EQ(table.count(), 3u);
    EXPECT_EQ(std::u16string(table.entry(0)->name.c_str()), u"Banks");
    EXPECT_EQ(std::u16string(table.entry(1)->name.c_str()), u"cafes");
    EXPECT_EQ(std::u16string(table.entry(2)->name.c_str()), u"shops");
    EXPECT_EQ(table.entry(0)->position, 2);
    // shops, Banks and cafes hold positions 1, 2 and 3 and sort to indexes 2, 0 and 1, which the
    // map lists in position order.
    EXPECT_EQ(table.positionMap(), (std::vector<std::int32_t>{2, 0, 1}));
    EXPECT_TRUE(table.entry(0)->bounds.isNull());

    CategoryTable one;
    one.build(namesOf({u"only"}));
    EXPECT_EQ(one.positionMap(), (std::vector<std::int32_t>{0}));

    // Equal without case: both kept, in either order, positions consistent.
    CategoryTable twins;
    twins.build(namesOf({u"Bar", u"bar"}));
    ASSERT_EQ(twins.count(), 2u);
    // The sort leaves the order of the two open, so the loop checks that following the map leads
    // back to the same position instead of naming an index.
    for (std::uint32_t p = 0; p < 2; ++p)
        EXPECT_EQ(twins.entry(static_cast<std::uint32_t>(twins.positionMap()[p]))->position,
                  static_cast<std::int32_t>(p + 1));

    twins.resize(1);
    EXPECT_EQ(twins.count(), 1u);
    twins.resize(3);
    EXPECT_EQ(twins.entry(2), nullptr);
}

TEST(CategoryTableTest, AddObjectGathersBoundsReferencesAndCenters) {
    CategoryTable table;
    table.build(namesOf({u"zoo", u"atm"}));
    // Category 1 is "zoo", now at index 1.
    table.addObject(2, 7, os::Rect(0, 0, 10, 20), {1, -1, 5, 9, 0});
    // The sums are -11 + -2 = -13 and 30 + 41 = 71, whose half 35 is the y center; the union with
    // the first rectangle runs from -11, 0 to 10, 41.
    table.addObject(3, 8, os::Rect(-11, 30, -2, 41), {1, 4, 5, 9, 12});
    const CategoryEntry* zoo = table.entry(1);
    EXPECT_EQ(table.entry(0)->objects.size(), 0u);
    ASSERT_EQ(zoo->objects.size(), 2u);
    EXPECT_EQ(zoo->bounds.x0, -11);
    EXPECT_EQ(zoo->bounds.y0, 0);
    EXPECT_EQ(zoo->bounds.x1, 10);
    EXPECT_EQ(zoo->bounds.y1, 41);
    EXPECT_EQ(zoo->objects[0].kind, 2);
    EXPECT_EQ(zoo->objects[0].typeCode, 7);
    EXPECT_EQ(zoo->objects[0].x, 5);
    EXPECT_EQ(zoo->objects[0].y, 10);
    // -13 / 2 truncates toward zero.
    EXPECT_EQ(zoo->objects[1].x, -6);
    EXPECT_EQ(zoo->objects[1].y, 35);
    // The first object's parish -1 is filed as an unsigned key.
    EXPECT_NE(zoo->parishes.find(0xFFFFFFFFu), nullptr);
    EXPECT_NE(zoo->parishes.find(4), nullptr);
    // Both objects name city 5 and district 9, and a set keeps one key for the two.
    EXPECT_EQ(zoo->cities.count(), 1u);
    EXPECT_EQ(zoo->districts.count(), 1u);
    // Street 0 is not filed.
    EXPECT_EQ(zoo->streets.count(), 1u);
    EXPECT_NE(zoo->streets.find(12), nullptr);
}

TEST(CategoryTableTest, CenterSumsWrapIn32Bits) {
    CategoryTable table;
    table.build(namesOf({u"a"}));
    table.addObject(0, 0, os::Rect(0x7FFFFFF0, 0, 0x7FFFFFF2, 2), {1, 0, 0, 0, 0});
    // 0x7FFFFFF0 + 0x7FFFFFF2 wraps to -30, halved to -15.
    EXPECT_EQ(table.entry(0)->objects[0].x, -15);
}

TEST(CategoryTableTest, CategoryOutsideTheTableIsDamage) {
    CategoryTable table;
    table.build(namesOf({u"a", u"b"}));
    // Zero is below the 1-based range, 3 is one past the two names, and the largest number would
    // slip through a comparison done in signed arithmetic.
    for (std::uint32_t category : {0u, 3u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(category);
        EXPECT_THROW(table.addObject(0, 0, os::Rect(0, 0, 1, 1), {category, 0, 0, 0, 0}), MapFormatException);
    }
}

TEST(CategoryTableTest, CategoryOfAnEntryDroppedOrNeverMadeIsDamage) {
    CategoryTable shrunk;
    shrunk.build(namesOf({u"b", u"a"}));
    // Position 1 ("b") sorts to index 1, which the shrink destroys.
    shrunk.resize(1);
    EXPECT_THROW(shrunk.addObject(0, 0, os::Rect(0, 0, 1, 1), {1, 0, 0, 0, 0}), MapFormatException);
    // Category 2 is "a", sorted to index 0, so it survives the shrink and still takes objects.
    shrunk.addObject(0, 0, os::Rect(0, 0, 2, 2), {2, 0, 0, 0, 0});
    EXPECT_EQ(shrunk.entry(0)->objects.size(), 1u);

    // Shrunk and grown again: the slot is back but holds no entry.
    shrunk.resize(2);
    // Index 1 is below the count again, so here the null slot is what must be noticed, not the
    // range.
    EXPECT_THROW(shrunk.addObject(0, 0, os::Rect(0, 0, 1, 1), {1, 0, 0, 0, 0}), MapFormatException);
}

// Code lists of one text each, in language 1033.
AddressCodeLists::Codes codeList(std::initializer_list<const char16_t*> texts) {
    AddressCodeLists::Codes codes;
    for (const char16_t* t : texts) {
        os::LocalizedNames names;
        names.add(1033, os::String(t));
        codes.push_back(std::move(names));
    }
    return codes;
}

std::vector<std::u16string> textsOf(const AddressCodeLists::Codes& codes) {
    std::vector<std::u16string> out;
    for (const auto& names : codes) {
        const os::String text = names.get(1033);
        out.emplace_back(text.c_str(), text.length());
    }
    return out;
}

TEST(AddressCodeListsTest, FirstListPerRecordWinsAndLevelsAreSeparate) {
    AddressCodeLists lists;
    AddressCodeLists::Codes codes = codeList({u"A1", u"B2"});
    auto* stored = lists.storeCodes(4, 10, codes);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(textsOf(*stored), (std::vector<std::u16string>{u"A1", u"B2"}));

    AddressCodeLists::Codes again = codeList({u"C9"});
    // The same pointer shows that the first list stayed in place.
    EXPECT_EQ(lists.storeCodes(4, 10, again), stored);
    EXPECT_EQ(textsOf(again), (std::vector<std::u16string>{u"C9"}));
    EXPECT_EQ(textsOf(*stored), (std::vector<std::u16string>{u"A1", u"B2"}));

    // Level 5 and other levels keep their own maps; levels 1-3 share one.
    EXPECT_EQ(lists.find(5, 10), nullptr);
    EXPECT_EQ(lists.find(1, 10), nullptr);
    AddressCodeLists::Codes low = codeList({u"D3"});
    lists.storeCodes(2, 10, low);
    // 7 is neither 4 nor 5, so it reads the map that level 2 wrote to.
    ASSERT_NE(lists.find(7, 10), nullptr);
    EXPECT_EQ(textsOf(*lists.find(7, 10)), (std::vector<std::u16string>{u"D3"}));
}

}  // namespace
}  // namespace map

#include "map/formats/indexes/AtlasTypeTable.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/system/Exception.h"
#include "map/MapExceptions.h"

namespace map {
namespace {

struct Type {
    const char16_t* name;
    std::uint16_t number;
    std::uint32_t languages = 1;
};

// A map's type table as its reader hands it out: sorted by name.
class FakeTypeTable : public TypeTableReader {
public:
    FakeTypeTable(std::initializer_list<Type> types) {
        for (const Type& t : types) {
            TypeTableEntry e;
            e.name = os::String(t.name);
            e.number = t.number;
            for (std::uint32_t l = 0; l < t.languages; ++l)
                e.names.add(static_cast<std::uint16_t>(1031 + l), e.name);
            entries_.push_back(std::move(e));
        }
    }
    const TypeTableEntry* current() override { return at_ < entries_.size() ? &entries_[at_] : nullptr; }
    const TypeTableEntry* advance() override {
        if (at_ < entries_.size()) ++at_;
        return current();
    }

private:
    std::vector<TypeTableEntry> entries_;
    std::size_t at_ = 0;
};

std::vector<std::pair<std::u16string, std::uint16_t>> listOf(const AtlasTypeTable& table) {
    std::vector<std::pair<std::u16string, std::uint16_t>> out;
    auto cursor = table.entries();
    if (!cursor) return out;
    for (const TypeTableEntry* e = cursor->current(); e; e = cursor->advance())
        out.emplace_back(std::u16string(e->name.c_str()), e->number);
    return out;
}

using List = std::vector<std::pair<std::u16string, std::uint16_t>>;

TEST(AtlasTypeTableTest, MergesMapsIntoOneNumberingAndRenumbersInNameOrder) {
    AtlasTypeTable table(2);
    FakeTypeTable map1{{u"Bank", 1}, {u"Cafe", 2}};
    table.addMap(0, map1);
    EXPECT_EQ(table.renumber(), nullptr);

    FakeTypeTable map2{{u"Bar", 1}, {u"Cafe", 2}};
    table.addMap(1, map2);
    EXPECT_EQ(listOf(table), (List{{u"Bank", 1}, {u"Bar", 3}, {u"Cafe", 2}}));

    auto m = table.renumber();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(*m, (std::vector<std::uint16_t>{0xFFFF, 1, 3, 2}));
    EXPECT_EQ(listOf(table), (List{{u"Bank", 1}, {u"Bar", 2}, {u"Cafe", 3}}));

    auto t1 = table.mapTranslator(0);
    auto t2 = table.mapTranslator(1);
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t1->translate(1), 1);
    EXPECT_EQ(t1->translate(2), 3);
    EXPECT_EQ(t2->translate(1), 2);
    EXPECT_EQ(t2->translate(2), 3);
    EXPECT_EQ(t1->translate(0), 0xFFFF);
    EXPECT_EQ(t1->maxNumber(), 2);
    EXPECT_EQ(t1->reserved(), 0u);
    EXPECT_EQ(t1->entryOf(1), nullptr);
    EXPECT_EQ(table.renumber(), nullptr);
}

TEST(AtlasTypeTableTest, AppendsNamesAfterTheLastAndKeepsMapNumberGaps) {
    AtlasTypeTable table(2);
    FakeTypeTable map1{{u"Bank", 1}};
    table.addMap(0, map1);
    // Sparse numbers: 2 is unused by this map.
    FakeTypeTable map2sorted{{u"Bank", 1}, {u"Zoo", 3}};
    table.addMap(1, map2sorted);
    EXPECT_EQ(listOf(table), (List{{u"Bank", 1}, {u"Zoo", 2}}));
    EXPECT_EQ(table.mapNumberCount(1), 3);
    auto cursor = table.mapEntries(1);
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(cursor->current(), nullptr);
    EXPECT_EQ(std::u16string(cursor->current()->name.c_str()), u"Bank");
    EXPECT_EQ(cursor->advance(), nullptr);  // number 2 is a gap
    ASSERT_NE(cursor->advance(), nullptr);
    EXPECT_EQ(std::u16string(cursor->current()->name.c_str()), u"Zoo");
    EXPECT_EQ(cursor->advance(), nullptr);
    EXPECT_EQ(cursor->advance(), nullptr);
}

TEST(AtlasTypeTableTest, GapsInTheFirstMapNeverRepeatANumber) {
    AtlasTypeTable table(2);
    FakeTypeTable map1{{u"Alpha", 1}, {u"Zulu", 3}};
    FakeTypeTable map2{{u"Bravo", 1}};
    table.addMap(0, map1);
    table.addMap(1, map2);
    // Bravo must not share Zulu's old number 3, or records of Zulu and Bravo
    // could no longer be told apart when renumbered.
    EXPECT_EQ(listOf(table), (List{{u"Alpha", 1}, {u"Bravo", 4}, {u"Zulu", 3}}));
    auto m = table.renumber();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(*m, (std::vector<std::uint16_t>{0xFFFF, 1, 0xFFFF, 3, 2}));
    EXPECT_EQ(table.mapTranslator(0)->translate(3), 3);
    EXPECT_EQ(table.mapTranslator(1)->translate(1), 2);
    EXPECT_EQ(table.renumber(), nullptr);
}

TEST(AtlasTypeTableTest, AFirstMapHolding0xFFFFNeverWrapsNewNumbersTo0) {
    AtlasTypeTable table(2);
    FakeTypeTable map1{{u"Alpha", 1}, {u"Mike", 0xFFFF}};
    FakeTypeTable map2{{u"Bravo", 1}, {u"Zulu", 2}};
    table.addMap(0, map1);
    table.addMap(1, map2);
    // Nothing lies above 0xFFFF: the new entries take the lowest free numbers.
    EXPECT_EQ(listOf(table), (List{{u"Alpha", 1}, {u"Bravo", 2}, {u"Mike", 0xFFFF}, {u"Zulu", 3}}));
    auto m = table.renumber();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ((*m)[1], 1);
    EXPECT_EQ((*m)[2], 2);
    EXPECT_EQ((*m)[3], 4);
    EXPECT_EQ((*m)[0xFFFF], 3);
    EXPECT_EQ(table.mapTranslator(0)->translate(0xFFFF), 3);
    EXPECT_EQ(table.mapTranslator(1)->translate(1), 2);
    EXPECT_EQ(table.mapTranslator(1)->translate(2), 4);
}

TEST(AtlasTypeTableTest, ATypeNumbered0IsDamage) {
    AtlasTypeTable first(1);
    FakeTypeTable zeroFirst{{u"Alpha", 0}};
    EXPECT_THROW(first.addMap(0, zeroFirst), MapFormatException);

    AtlasTypeTable later(2);
    FakeTypeTable map1{{u"Alpha", 1}};
    later.addMap(0, map1);
    for (FakeTypeTable zero :
         {FakeTypeTable{{u"Alpha", 0}}, FakeTypeTable{{u"Bravo", 0}}, FakeTypeTable{{u"Zulu", 0}}}) {
        EXPECT_THROW(later.addMap(1, zero), MapFormatException);
    }
}

TEST(AtlasTypeTableTest, NamesDifferingInCaseAreDistinctTypes) {
    AtlasTypeTable table(2);
    FakeTypeTable map1{{u"bar", 1}};
    FakeTypeTable map2{{u"Bar", 1}};
    table.addMap(0, map1);
    table.addMap(1, map2);
    table.renumber();
    EXPECT_EQ(listOf(table), (List{{u"Bar", 1}, {u"bar", 2}}));
    EXPECT_EQ(table.mapTranslator(0)->translate(1), 2);
    EXPECT_EQ(table.mapTranslator(1)->translate(1), 1);
}

TEST(AtlasTypeTableTest, TakesTheLongerNamesListOnly) {
    AtlasTypeTable table(3);
    FakeTypeTable map1{{u"Cafe", 1, 2}};
    FakeTypeTable same{{u"Cafe", 1, 2}};
    FakeTypeTable longer{{u"Cafe", 1, 3}};
    FakeTypeTable shorter{{u"Cafe", 1, 1}};
    table.addMap(0, map1);
    table.addMap(1, same);
    table.addMap(2, shorter);
    EXPECT_EQ(table.entries()->current()->names.size(), 2u);
    table.addMap(1, longer);
    EXPECT_EQ(table.entries()->current()->names.size(), 3u);
}

TEST(AtlasTypeTableTest, MapsWithoutTypeTablesAndEmptyTables) {
    AtlasTypeTable table(2);
    EXPECT_EQ(table.entries(), nullptr);
    EXPECT_EQ(table.renumber(), nullptr);
    FakeTypeTable none{};
    table.addMap(0, none);
    EXPECT_EQ(table.mapNumberCount(0), 0);
    EXPECT_EQ(table.mapEntries(0), nullptr);
    EXPECT_EQ(table.mapTranslator(0), nullptr);
    EXPECT_EQ(table.mapNumberCount(7), 0);

    OwnedTypeNumbers empty;
    EXPECT_EQ(empty.maxNumber(), 0xFFFF);
    EXPECT_EQ(empty.reserved(), 0u);
    EXPECT_EQ(empty.translate(0), 0xFFFF);
    TypeEntryVector v;
    EXPECT_EQ(MapTypeNumbers(v).maxNumber(), 0xFFFF);
}

// A stored atlas table: its entries with their stored numbers, and per stored
// map the stored numbers of the map's types (0xFFFF for unused ones).
class FakeStoredTable : public StoredTypeTable {
public:
    class Numbers : public TypeNumberMap {
    public:
        Numbers(const FakeStoredTable& owner, std::vector<std::uint16_t> numbers)
            : owner_(&owner), numbers_(std::move(numbers)) {}
        std::uint16_t translate(std::uint16_t local) const override {
            return local == 0 || local > numbers_.size() ? kNone : numbers_[local - 1];
        }
        std::uint16_t maxNumber() const override { return static_cast<std::uint16_t>(numbers_.size()); }
        const TypeTableEntry* entryOf(std::uint16_t number) const override {
            for (const Type& t : owner_->types_)
                if (t.number == number) return owner_->entryFor(t);
            return nullptr;
        }

    private:
        const FakeStoredTable* owner_;
        std::vector<std::uint16_t> numbers_;
    };

    FakeStoredTable(std::vector<Type> types, std::vector<std::vector<std::uint16_t>> maps)
        : types_(std::move(types)), maps_(std::move(maps)) {
        for (const Type& t : types_) {
            TypeTableEntry e;
            e.name = os::String(t.name);
            e.number = t.number;
            stored_.push_back(std::move(e));
        }
    }
    std::unique_ptr<TypeTableReader> entries() override {
        if (types_.empty()) return nullptr;
        return std::make_unique<TypeEntryCursor>(stored_);
    }
    std::unique_ptr<TypeNumberMap> mapNumbers(std::uint32_t i) override {
        if (i >= maps_.size() || maps_[i].empty()) return nullptr;
        return std::make_unique<Numbers>(*this, maps_[i]);
    }

private:
    const TypeTableEntry* entryFor(const Type& t) const {
        for (const TypeTableEntry& e : stored_)
            if (e.number == t.number) return &e;
        return nullptr;
    }

    std::vector<Type> types_;
    std::vector<std::vector<std::uint16_t>> maps_;
    std::vector<TypeTableEntry> stored_;
};

TEST(AtlasTypeTableTest, MergesAStoredTableAndItsMapTranslations) {
    AtlasTypeTable table(4);
    FakeTypeTable fresh{{u"Cafe", 1}, {u"Hotel", 2}};
    table.addMap(0, fresh);
    table.renumber();

    // Stored numbering: Bar 1, Cafe 2; stored map 0 has Cafe (1) and Bar (2),
    // stored map 1 has no table, stored map 2 has Bar at 2 and nothing at 1.
    FakeStoredTable stored({{u"Bar", 1}, {u"Cafe", 2}}, {{2, 1}, {}, {0xFFFF, 1}});
    auto result = table.addStoredTable(3, {1, 2, 3}, stored);
    ASSERT_NE(result, nullptr);
    auto m = table.renumber();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(listOf(table), (List{{u"Bar", 1}, {u"Cafe", 2}, {u"Hotel", 3}}));
    EXPECT_EQ(result->translate(1), 1);  // stored Bar
    EXPECT_EQ(result->translate(2), 2);  // stored Cafe
    EXPECT_EQ(table.mapTranslator(1)->translate(1), 2);
    EXPECT_EQ(table.mapTranslator(1)->translate(2), 1);
    EXPECT_EQ(table.mapTranslator(2), nullptr);
    EXPECT_EQ(table.mapNumberCount(3), 2);
    EXPECT_EQ(table.mapTranslator(3)->translate(2), 1);
    EXPECT_EQ(table.mapTranslator(0)->translate(1), 2);

    FakeStoredTable nothing({}, {});
    EXPECT_EQ(table.addStoredTable(1, {}, nothing), nullptr);
}

TEST(AtlasTypeTableTest, StoredMapsLieAtTheirOwnIndexWithoutAnIndexList) {
    AtlasTypeTable table(3);
    // Stored numbering: Bar 1, Cafe 2; stored map 0 has Cafe (1), stored map
    // 1 has no table, stored map 2 has Bar (1) and Cafe (2).
    FakeStoredTable stored({{u"Bar", 1}, {u"Cafe", 2}}, {{2}, {}, {1, 2}});
    auto result = table.addStoredTable(3, {}, stored);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(table.renumber(), nullptr);
    EXPECT_EQ(listOf(table), (List{{u"Bar", 1}, {u"Cafe", 2}}));
    EXPECT_EQ(result->translate(2), 2);
    EXPECT_EQ(result->reserved(), 0u);
    ASSERT_NE(table.mapTranslator(0), nullptr);
    EXPECT_EQ(table.mapNumberCount(0), 1);
    EXPECT_EQ(table.mapTranslator(0)->translate(1), 2);
    EXPECT_EQ(table.mapTranslator(1), nullptr);
    EXPECT_EQ(table.mapNumberCount(2), 2);
    EXPECT_EQ(table.mapTranslator(2)->translate(1), 1);
    EXPECT_EQ(table.mapTranslator(2)->translate(2), 2);
}

TEST(AtlasTypeTableTest, DamagedStoredTablesAreRejectedAndLeaveTheTableAsItWas) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::uint16_t>> maps;
        std::uint32_t count;
        std::vector<std::uint16_t> indexes;
        std::vector<Type> types = {{u"Bar", 1}};
    };
    const Case cases[] = {
        {"translation to a number without an entry", {{1, 7}}, 1, {}},
        {"map index outside the atlas", {{1}}, 1, {9}},
        {"index list shorter than the map count", {{1}, {1}}, 2, {0}},
        {"more stored maps than the atlas has", {{1}}, 0xFFFFFFFFu, {}},
        {"a later map outside the atlas", {{1}, {1}}, 2, {1, 9}},
        {"a stored entry numbered 0", {{1}}, 1, {}, {{u"Bar", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtlasTypeTable table(2);
        FakeTypeTable fresh{{u"Cafe", 1}};
        table.addMap(0, fresh);
        FakeStoredTable stored(c.types, c.maps);
        EXPECT_THROW(table.addStoredTable(c.count, c.indexes, stored), MapFormatException);
        EXPECT_EQ(listOf(table), (List{{u"Cafe", 1}}));
        EXPECT_EQ(table.mapNumberCount(0), 1);
        EXPECT_EQ(table.mapTranslator(1), nullptr);
    }
}

}  // namespace
}  // namespace map

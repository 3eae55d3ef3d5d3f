// Address records and texts of TINS data, over writer-made directories.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/text/LocalizedNames.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/TinsWriter.h"

namespace map {
namespace {

namespace w = writer;

// Texts by reference; every other reference reads as "#<reference>".
class Texts : public MapNameSource {
public:
    std::map<std::int32_t, std::u16string> texts;
    std::vector<std::int32_t> namesAsked;
    bool readNames(std::int32_t reference, os::LocalizedNames& out) override {
        namesAsked.push_back(reference);
        out.add(1033, os::String(text(reference).c_str()));
        return true;
    }
    void readName(std::int32_t reference, os::String& out, std::uint16_t* language) override {
        out = os::String(text(reference).c_str());
        if (language) *language = 1031;
    }
    std::u16string text(std::int32_t reference) const {
        auto it = texts.find(reference);
        if (it != texts.end()) return it->second;
        std::u16string s = u"#";
        for (char c : std::to_string(reference)) s += static_cast<char16_t>(c);
        return s;
    }
};

enum Table {
    Country = 0,
    Region = 1,
    City = 2,
    SubArea = 3,
    Street = 4,
    Extra = 5,
    Parish = 6,
    District = 7
};

struct Directory {
    explicit Directory(const w::TinsContent& content) {
        file = w::writeTins(content);
        block =
            std::make_unique<TinsDataBlock>(new testing::BorrowedSource(file.bytes.data(), file.bytes.size()),
                                            os::String(u"a.y3d"), 208, nullptr);
        TinsHeaderBlock h;
        if (!block->readHeader(&h, nullptr)) ADD_FAILURE() << "no header";
        block->setTextSource(&texts, content.textWidth);
    }
    std::u16string text(std::uint32_t level, std::int32_t number, std::int32_t* parent = nullptr) {
        os::String out;
        const std::int32_t p = block->addressText(level, number, out, nullptr);
        if (parent) *parent = p;
        return std::u16string(out.c_str());
    }
    std::u16string line(std::int32_t district, bool* has = nullptr) {
        os::String out;
        const bool r = block->addressLine(district, out);
        if (has) *has = r;
        return std::u16string(out.c_str());
    }
    w::TinsFile file;
    Texts texts;
    std::unique_ptr<TinsDataBlock> block;
};

w::TinsContent withTables(std::uint32_t version = 4) {
    w::TinsContent s;
    s.version = version;
    s.levels = {w::TinsLevelContent{}};
    s.extraRecord = std::array<std::uint8_t, 32>{};
    s.textWidth = 10;
    s.address[Country] = {{0, 1}};
    s.address[Region] = {{0, 10}, {0, 11}, {0, 12}};
    s.address[City] = {{2, 20}, {1, 21}, {0, -1}, {2, 23}};
    s.address[District] = {{3, 30}, {0, 31}};
    s.address[Street] = {{1, 40}, {0, 41}};
    s.address[Extra] = {{0, 50}};
    s.address[SubArea] = {{0, 60}, {0, 61}};
    return s;
}

TEST(TinsAddressTest, RecordsNameTheirParentsAndTexts) {
    Directory d(withTables());
    const struct {
        std::uint32_t level;
        std::int32_t number;
        std::int32_t parent, reference;
    } cases[] = {
        {0, 0, -1, 1},
        // One country: regions hold no parent bits.
        {1, 2, 0, 12},
        // No parish table: the number goes through, and cities take their
        // parents' width from the three regions.
        {2, 2, 2, -1},
        {3, 0, 2, 20},
        {3, 3, 2, 23},
        {3, 2, 0, -1},
        // District number 1 is record 0.
        {4, 1, 3, 30},
        {4, 2, 0, 31},
        // A street's parent comes back one higher.
        {5, 0, 2, 40},
        {5, 1, 1, 41},
        {6, 0, -1, 50},
        {8, 1, -1, 61},
        // Outside the tables, and levels without one.
        {3, 4, -1, -1},
        {4, 0, -1, -1},
        {0, -1, -1, -1},
        {7, 5, 5, -1},
        {9, 6, 6, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.number));
        const TinsDataBlock::AddressRecord r = d.block->addressRecord(c.level, c.number);
        EXPECT_EQ(r.parent, c.parent);
        EXPECT_EQ(r.reference, c.reference);
    }
    std::uint16_t language = 0;
    os::String out(u"left over");
    EXPECT_EQ(d.block->addressText(3, 2, out, &language), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(d.text(3, 1), u"#21");
    EXPECT_EQ(d.block->addressText(3, 1, out, &language), 1);
    EXPECT_EQ(language, 1031);
}

TEST(TinsAddressTest, MissingTablesPassTheNumberOn) {
    w::TinsContent s = withTables();
    s.address[District] = {};
    s.address[Parish] = {{1, 70}, {2, 71}};
    Directory d(s);
    // Without districts the street's parent is a city; district number n
    // is city n - 1.
    EXPECT_EQ(d.block->addressRecord(4, 3).parent, 2);
    EXPECT_EQ(d.block->addressRecord(4, 3).reference, -1);
    EXPECT_EQ(d.block->addressRecord(5, 1).parent, 1);
    // With parishes the cities' parents are parishes, one bit wide.
    EXPECT_EQ(d.block->addressRecord(2, 1).parent, 2);
    EXPECT_EQ(d.block->addressRecord(2, 1).reference, 71);
    EXPECT_EQ(d.block->addressRecord(3, 0).parent, 0);
    EXPECT_EQ(d.block->addressRecord(3, 0).reference, 20);
    // The line of district 3 begins at city 2, which has no text.
    EXPECT_EQ(d.line(1), u"#20, #70, #11, #1");
}

// Record numbers are 32-bit values that wrap: the district's number - 1 and
// a street's parent + 1 at the ends of the range.
TEST(TinsAddressTest, NumbersWrapAtTheirWidth) {
    w::TinsContent s = withTables();
    s.address[District] = {};
    s.address[City] = {};
    // Without cities the streets' parent field is 32 bits wide.
    s.address[Street] = {{0x7FFFFFFF, 40}, {0xFFFFFFFF, 41}};
    Directory d(s);
    EXPECT_EQ(d.block->addressRecord(5, 0).parent, INT32_MIN);
    EXPECT_EQ(d.block->addressRecord(5, 0).reference, 40);
    EXPECT_EQ(d.block->addressRecord(5, 1).parent, 0);
    EXPECT_EQ(d.block->addressRecord(4, INT32_MIN).parent, INT32_MAX);
    EXPECT_EQ(d.block->addressRecord(4, INT32_MIN).reference, -1);
}

TEST(TinsAddressTest, AddressLinesLeaveOutRepeatsAndBlanks) {
    w::TinsContent s = withTables();
    Directory d(s);
    d.texts.texts = {{30, u"Altstadt"}, {23, u"ALTSTADT"}, {12, u"Bayern"},
                     {1, u"Land"},      {31, u"   "},      {20, u"Stadt"}};
    bool has = false;
    // District 1 (record 0) in city 3: the city equals the district but
    // for case.
    EXPECT_EQ(d.line(1, &has), u"Altstadt, Bayern, Land");
    EXPECT_TRUE(has);
    // District 2 has the blank text: the line starts at its city.
    EXPECT_EQ(d.line(2, &has), u"Stadt, Bayern, Land");
    EXPECT_FALSE(has);
    EXPECT_EQ(d.line(9, &has), u"");
    EXPECT_FALSE(has);

    // With both address options set the country is never shown.
    s.u1 = 1;
    s.u2 = 2;
    Directory o(s);
    o.texts.texts = d.texts.texts;
    EXPECT_EQ(o.line(1), u"Altstadt, Bayern");
    s.u2 = 0;
    Directory one(s);
    one.texts.texts = d.texts.texts;
    EXPECT_EQ(one.line(1), u"Altstadt, Bayern, Land");

    // Without a text source there is no line.
    d.block->setTextSource(nullptr, 10);
    EXPECT_EQ(d.line(1, &has), u"");
    EXPECT_FALSE(has);
}

TEST(TinsAddressTest, TextListsGiveTheNamesOfTheirValues) {
    w::TinsContent s = withTables();
    // City list (3), district list (2), extra names list (0).
    s.textLists[3] = {{20, {100, 101, 102}}, {23, {7}}};
    s.textLists[2] = {{31, {200}}};
    s.textLists[0] = {{50, {300, 301}}};
    Directory d(s);
    std::vector<os::LocalizedNames> entries;
    // The header gives no list positions: no list, no names.
    EXPECT_FALSE(d.block->hasTextList(3));
    d.block->collectTextRecords(3, 0, entries);
    EXPECT_TRUE(entries.empty());

    d.block->setTextListPositions(
        {static_cast<std::uint32_t>(d.file.textListAt[0]), static_cast<std::uint32_t>(d.file.textListAt[1]),
         static_cast<std::uint32_t>(d.file.textListAt[2]), static_cast<std::uint32_t>(d.file.textListAt[3])});
    EXPECT_TRUE(d.block->hasTextList(3));
    EXPECT_TRUE(d.block->hasTextList(4));
    EXPECT_FALSE(d.block->hasTextList(5));
    EXPECT_FALSE(d.block->hasTextList(2));
    // The extra names have a list, but it is list 0: not offered.
    EXPECT_FALSE(d.block->hasTextList(6));
    d.block->collectTextRecords(3, 0, entries);
    EXPECT_EQ(d.texts.namesAsked, (std::vector<std::int32_t>{100, 101, 102}));
    EXPECT_EQ(entries.size(), 3u);
    d.block->collectTextRecords(4, 2, entries);
    d.block->collectTextRecords(3, 1, entries);  // #21 lists nothing
    d.block->collectTextRecords(3, 2, entries);  // no text
    d.block->collectTextRecords(0, 0, entries);  // no list
    EXPECT_EQ(d.texts.namesAsked, (std::vector<std::int32_t>{100, 101, 102, 200}));
    EXPECT_EQ(entries.size(), 4u);
    // Asked all the same, its list is read.
    d.block->collectTextRecords(6, 0, entries);
    EXPECT_EQ(d.texts.namesAsked, (std::vector<std::int32_t>{100, 101, 102, 200, 300, 301}));
}

}  // namespace
}  // namespace map

#include "mapwriter/ObjectRecordWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "mapwriter/SmallMapWriter.h"
#include "mapwriter/VectorMapWriter.h"

namespace map::writer {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t wordAt(const Bytes& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (std::uint32_t{b.at(at + 3)} << 24);
}

TEST(ObjectTableLayout, OffsetWidthFollowsTheDataSize) {
    const struct {
        std::uint32_t size;
        int width;
    } cases[] = {{0, 0},     {1, 1},     {255, 1},      {256, 2},      {300, 2},
                 {65535, 2}, {65536, 3}, {0xFFFFFF, 3}, {0x1000000, 4}};
    for (const auto& c : cases) EXPECT_EQ(recordOffsetWidth(c.size), c.width) << c.size;

    EXPECT_EQ(writeRecordOffsets({1, 300}, 300), (Bytes{0x01, 0x00, 0x2C, 0x01}));
    EXPECT_EQ(writeRecordOffsets({0, 0}, 0), Bytes{});
    EXPECT_THROW(writeRecordOffsets({256}, 255), std::invalid_argument);

    const Bytes header = writeObjectTableHeader({-2, 0x01020304, 1000, 7}, 300);
    EXPECT_EQ(header, (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xE8, 0x03,
                             0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00}));
}

// Table 5 gives type 7 the code 0 and 0xFFFF the code 1; W = 3; the point
// fields are 3 bits (range 5) and 1 bit (range 1) wide.
ObjectRecordCodes plainCodes() {
    ObjectRecordCodes codes;
    codes.referenceWidth = 3;
    codes.types = PrefixCode::fromLengths({{7, 1}, {kNamedPointType, 1}});
    return codes;
}

constexpr ObjectTableHeader kSmallTable{100, 200, 5, 1};

TEST(ObjectRecordWriter, RecordsAndNamedPointsStartOnWholeBytes) {
    ObjectRecord first{2, 7, 103, 201, {}, {}, {}, {NamedPoint{std::nullopt, 100, 200}}};
    ObjectRecord second{std::nullopt, 7, 105, 200, {}, {}, {}, {}};
    const struct {
        bool referenceFlag;
        Bytes bytes;
        std::vector<std::uint32_t> offsets;
    } cases[] = {
        // name 1|01, type 0, x 011 (low bit first), y 1 = 0xB5; the point:
        // name 0, type 1, x 000, y 0 = 0x02; second: 0, 0, 101, 0 = 0x14.
        {false, {0xB5, 0x02, 0x14}, {0, 2}},
        // The reference flag adds a clear bit after the name's index.
        {true, {0x65, 0x01, 0x02, 0x14}, {0, 3}},
    };
    for (const auto& c : cases) {
        ObjectRecordCodes codes = plainCodes();
        codes.referenceFlag = c.referenceFlag;
        const ObjectRecordsArea area = ObjectRecordWriter(codes, kSmallTable).write({first, second});
        EXPECT_EQ(area.bytes, c.bytes) << c.referenceFlag;
        EXPECT_EQ(area.offsets, c.offsets) << c.referenceFlag;
    }
}

TEST(ObjectRecordWriter, CategoryAddressAndContactFields) {
    ObjectRecordCodes codes = plainCodes();
    codes.categories = PrefixCode::fromLengths({{0, 1}, {4, 1}});
    codes.directory = true;
    codes.extraAddressBit = true;
    codes.addressCodes[0].fixedCount = 3;  // 2 bits
    codes.addressCodes[1].fixedCount = 1;  // 1 bit
    codes.addressCodes[2].code = PrefixCode::fromLengths({{0, 1}, {2, 1}});
    codes.addressCodes[3].fixedCount = 1;
    codes.blockLengths = PrefixCode::fromLengths({{0, 1}, {4, 1}});

    ObjectRecord record{std::nullopt, 7, 100, 200, 4, AddressRefs{3, 1, 2, 0}, {2, std::nullopt}, {}};
    // name 0, type 0, x 000, y 0, category 1, present 1, unused 0,
    // address 11, second 1, third 1, fourth 0, length 1 (4 bits), contact
    // 1|01, contact 0.
    EXPECT_EQ(ObjectRecordWriter(codes, kSmallTable).write({record}).bytes, (Bytes{0xC0, 0xDE, 0x02}));

    // Without the unused bit everything after the presence bit moves down.
    codes.extraAddressBit = false;
    EXPECT_EQ(ObjectRecordWriter(codes, kSmallTable).write({record}).bytes, (Bytes{0xC0, 0x6F, 0x01}));

    // No address: a clear presence bit; no contacts: a block of length 0.
    record.address.reset();
    record.contacts.clear();
    EXPECT_EQ(ObjectRecordWriter(codes, kSmallTable).write({record}).bytes, (Bytes{0x40, 0x00}));
}

TEST(ObjectRecordWriter, RefusesRecordsTheMapCannotCarry) {
    ObjectRecordCodes withCategories = plainCodes();
    withCategories.categories = PrefixCode::fromLengths({{0, 1}, {4, 1}});
    const ObjectRecord plain{1, 7, 100, 200, {}, {}, {}, {}};
    const struct {
        const char* what;
        ObjectRecordCodes codes;
        ObjectRecord record;
    } cases[] = {
        {"type 0xFFFF", plainCodes(), {1, kNamedPointType, 100, 200, {}, {}, {}, {}}},
        {"type without a code", plainCodes(), {1, 8, 100, 200, {}, {}, {}, {}}},
        {"x beyond the range", plainCodes(), {1, 7, 106, 200, {}, {}, {}, {}}},
        {"y below the base", plainCodes(), {1, 7, 100, 199, {}, {}, {}, {}}},
        {"index wider than W - 1", plainCodes(), {4, 7, 100, 200, {}, {}, {}, {}}},
        {"category without table 30", plainCodes(), {1, 7, 100, 200, 4, {}, {}, {}}},
        {"table 30 without category", withCategories, plain},
        {"address without directory", plainCodes(), {1, 7, 100, 200, {}, AddressRefs{}, {}, {}}},
        {"contacts without table 16", plainCodes(), {1, 7, 100, 200, {}, {}, {1}, {}}},
    };
    for (const auto& c : cases)
        // invalid_argument, or out_of_range from the code of a value it lacks.
        EXPECT_THROW(ObjectRecordWriter(c.codes, kSmallTable).write({c.record}), std::logic_error) << c.what;

    ObjectRecordCodes withLengths = plainCodes();
    withLengths.blockLengths = PrefixCode::fromLengths({{0, 1}, {18, 1}});
    ObjectRecord six = plain;
    six.contacts.assign(6, std::nullopt);
    EXPECT_THROW(ObjectRecordWriter(withLengths, kSmallTable).write({six}), std::invalid_argument);
}

TEST(TypeTableSection, CountThenTwoReferencesPerEntry) {
    // Count 2; then 1|10, 1|01, 0, 1|00 with W = 3.
    EXPECT_EQ(writeTypeTableSection({{1, 2}, {std::nullopt, 0}}, 3), (Bytes{0x02, 0x00, 0xAB, 0x00}));
    EXPECT_EQ(writeTypeTableSection({}, 3), (Bytes{0x00, 0x00}));
}

TEST(VectorMapWriterObjects, PlacesTheTableAndPointsTheHeaderAtIt) {
    VectorMapDescription d;
    d.header.flags = kClassicLayoutFlag;
    d.objectTable = kSmallTable;
    d.objectRecords =
        ObjectRecordWriter(plainCodes(), kSmallTable)
            .write({{2, 7, 103, 201, {}, {}, {}, {}}, {std::nullopt, 7, 105, 200, {}, {}, {}, {}}});
    d.typeTable = writeTypeTableSection({{1, 2}}, 3);
    const VectorMapFile file = writeVectorMap(d);
    const Bytes& b = file.bytes;

    ASSERT_NE(file.objectTable, 0u);
    EXPECT_EQ(wordAt(b, 216), file.typeRecords);
    EXPECT_EQ(wordAt(b, 220), 1u);
    EXPECT_EQ(wordAt(b, file.typeRecords + 4), file.objectTable);
    EXPECT_EQ(wordAt(b, file.objectTable), 100u);
    EXPECT_EQ(wordAt(b, file.objectTable + 16), 2u);  // data size
    EXPECT_EQ(file.objectRecords, file.objectTable + 20);
    EXPECT_EQ(wordAt(b, 268), file.objectRecords);
    EXPECT_EQ(b.at(file.objectRecords + 1), 0x14);
    EXPECT_EQ(wordAt(b, 100), file.recordOffsets);
    EXPECT_EQ(b.at(file.recordOffsets), 0);
    EXPECT_EQ(b.at(file.recordOffsets + 1), 1);
    EXPECT_EQ(wordAt(b, 104), file.typeTable);
    EXPECT_EQ(b.at(file.typeTable), 1);
    EXPECT_EQ(wordAt(b, 8), b.size());

    d.objectTable.reset();
    EXPECT_THROW(writeVectorMap(d), std::invalid_argument);
}

TEST(SmallMapWriter, RefusesPlacesThatAreNotThere) {
    SmallMapDescription d;
    d.cities = {u"A"};
    d.streets = {{u"Main", 1, {}}};
    EXPECT_THROW(writeSmallMap(d), std::invalid_argument);
    d.streets[0].city = 0;
    d.pois = {{u"Cafe", u"Food", 0x2A00, 0, 0, 1u, {}, {}}};
    EXPECT_THROW(writeSmallMap(d), std::invalid_argument);
    d.pois[0].street = 0;
    d.pois[0].x = 1 << 30;
    EXPECT_THROW(writeSmallMap(d), std::invalid_argument);
    d.pois[0].x = 0;
    EXPECT_NO_THROW(writeSmallMap(d));
    // Fewer coordinate bits widen the points in map units: 2^23 stored at
    // 24 bits is 2^30 map units, doubled in the header past 32 bits.
    d.coordinateBits = 24;
    d.pois[0].x = 1 << 22;
    EXPECT_NO_THROW(writeSmallMap(d));
    d.pois[0].x = 1 << 23;
    EXPECT_THROW(writeSmallMap(d), std::invalid_argument);
    d.pois[0].x = 0;
    for (std::uint8_t bits : {0, 32}) {
        d.coordinateBits = bits;
        EXPECT_THROW(writeSmallMap(d), std::invalid_argument) << int{bits};
    }
}

}  // namespace
}  // namespace map::writer

namespace map::writer {
namespace {

// A further language makes the language table that lists it; its texts and
// the main ones take one code.  The stamp and date reach the header.
TEST(SmallMapWriter, FurtherLanguagesAreListedInTheLanguageTable) {
    SmallMapDescription d;
    d.language = 1031;
    d.country = u"Deutschland";
    d.cities = {u"Lindenau"};
    d.streets = {{u"Hauptstraße", 0, {{u"1", 10, 20}}}};
    d.stamp = 0x0DE40001;
    d.year = 2026;
    d.month = 1;
    d.day = 2;
    const VectorMapFile plain = writeSmallMap(d).file;
    EXPECT_EQ(wordAt(plain.bytes, 84), 0u);
    EXPECT_EQ(wordAt(plain.bytes, 12), 0x0DE40001u);
    EXPECT_EQ(wordAt(plain.bytes, 40), 2026u | (1u << 16) | (2u << 24));

    d.furtherLanguages = {{1033, {{u"Deutschland", u"Germany"}, {u"Hauptstraße", u"Main Street"}}},
                          {1036, {}}};
    const VectorMapFile both = writeSmallMap(d).file;
    const std::uint32_t table = both.stringSection + both.languageTable;
    ASSERT_NE(both.languageTable, 0u);
    EXPECT_EQ(wordAt(both.bytes, 84), both.languageTable);
    EXPECT_EQ(both.bytes.at(table + 4) | (both.bytes.at(table + 5) << 8), 2);
    EXPECT_EQ(both.bytes.at(table + 6) | (both.bytes.at(table + 7) << 8), 1033);
    EXPECT_EQ(both.bytes.at(table + 16) | (both.bytes.at(table + 17) << 8), 1036);

    d.furtherLanguages = {{1031, {}}};
    EXPECT_THROW(writeSmallMap(d), std::invalid_argument);
}

// The point width of the additional information header: behind "YRAI",
// three 5-bit values (a version below 5), five 16-bit positions and two
// widths.
std::uint32_t rangePointWidth(const SmallMapFile& file) {
    std::uint32_t v = 0;
    const std::size_t at = std::size_t{file.file.additionalInfo} * 8 + 32 + 15 + 80 + 10;
    for (std::size_t i = 0; i < 5; ++i)
        if ((file.file.bytes.at((at + i) / 8) >> ((at + i) % 8)) & 1) v |= 1u << i;
    return v;
}

// Range points take the width asked for; one wider than it is refused.
TEST(SmallMapWriter, RangePointsTakeTheWidthAskedFor) {
    SmallMapDescription d;
    d.cities = {u"A"};
    d.streetData = true;
    StreetRangeGroup group;
    group.points = {0, 0x3F};
    group.ranges = {{0, 1, 1, 9, 0, 0}};
    d.streets = {{u"Main", 0, {{u"1", 10, 20}}, {}, {group}}};
    const struct {
        std::uint8_t asked;
        std::uint32_t written;
    } cases[] = {{0, 6}, {12, 12}};
    for (const auto& c : cases) {
        d.rangePointBits = c.asked;
        const SmallMapFile file = writeSmallMap(d);
        ASSERT_NE(file.file.additionalInfo, 0u);
        EXPECT_EQ(rangePointWidth(file), c.written) << int{c.asked};
    }
    d.rangePointBits = 5;
    EXPECT_THROW(writeSmallMap(d), std::invalid_argument);
}

}  // namespace
}  // namespace map::writer

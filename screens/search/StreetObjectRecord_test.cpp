/*
 * Checks the record's bytes against a layout written out by hand, then what decides its length,
 * how the older version reads, which damaged bytes are refused and how house names become numbers.
 * Most tests start from house(), a valid long record, and change one thing in it, so a failure
 * points at that one rule. recordBytesOf() gives them the written bytes as a vector they can
 * alter.
 */
#include "screens/search/StreetObjectRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace screens {
namespace {

std::vector<std::uint8_t> recordBytesOf(const StreetObjectRecord& r) {
    const os::ByteBuffer b = r.write();
    // Two pointers in the braces pick the vector's range constructor, which copies the bytes
    // before b goes away.
    return {b.data(), b.data() + b.size()};
}

// objectIndex and kind keep their default 0, which together with the type code makes this a
// numbered house. The negative x tests that the sign survives.
StreetObjectRecord house(std::uint32_t number) {
    StreetObjectRecord r;
    r.mapNumber = 3;
    r.typeCode = StreetObjectRecord::kHouseNumberType;
    r.x = -5;
    r.y = 0x01020304;
    r.houseNumber = number;
    return r;
}

TEST(StreetObjectRecord, BytesAreTheFieldsLowBitFirst) {
    StreetObjectRecord r;
    // The four bytes differ from each other, so a wrong byte order cannot pass unnoticed.
    r.mapNumber = 0x11223344;
    r.objectIndex = 0x55;
    r.kind = 1;
    r.typeCode = 0xA0B0;
    r.x = -2;
    r.y = 0x7F000001;
    const std::vector<std::uint8_t> expected = {
        0x49, 0x4F, 0x53, 0x00,  // magic: "IOS" and 0
        0x02,                    // version
        0x44, 0x33, 0x22, 0x11,  // map number
        0x55, 0x00, 0x00, 0x00,  // object index
        0x01, 0x00, 0x00, 0x00,  // kind
        0xB0, 0xA0,              // type code
        0xFE, 0xFF, 0xFF, 0xFF,  // x
        0x01, 0x00, 0x00, 0x7F,  // y
    };
    EXPECT_EQ(recordBytesOf(r), expected);
}

TEST(StreetObjectRecord, LengthAndHouseNumberFollowTheObject) {
    struct Case {
        const char* what;
        std::uint32_t objectIndex;
        std::uint32_t kind;
        std::uint16_t typeCode;
        std::size_t size;
        std::uint32_t tail;  // the last four bytes of a long record
    };
    // Each case after the numbered house breaks one of its three conditions, as the first does
    // with index 7. The struct still holds 1234 every time, so a tail of 0 or a short record shows
    // that write() left the number out.
    const Case cases[] = {
        {"a building of its own", 7, 0, StreetObjectRecord::kHouseNumberType, 27, 0},
        {"a numbered house", 0, 0, StreetObjectRecord::kHouseNumberType, 31, 1234},
        {"index 0 of another type", 0, 0, 19, 31, 0},
        {"index 0 of another kind", 0, 1, StreetObjectRecord::kHouseNumberType, 31, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreetObjectRecord r = house(1234);
        r.objectIndex = c.objectIndex;
        r.kind = c.kind;
        r.typeCode = c.typeCode;
        const std::vector<std::uint8_t> bytes = recordBytesOf(r);
        ASSERT_EQ(bytes.size(), c.size);
        if (c.size == 31) {
            // 1234 is 0x04D2, stored as D2 04 00 00. The last byte is cast because a plain int
            // shifted by 24 could reach the sign bit.
            const std::uint32_t tail =
                bytes[27] | bytes[28] << 8 | bytes[29] << 16 | static_cast<std::uint32_t>(bytes[30]) << 24;
            EXPECT_EQ(tail, c.tail);
        }
        const std::optional<StreetObjectRecord> back = StreetObjectRecord::read(bytes.data(), bytes.size());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->objectIndex, c.objectIndex);
        EXPECT_EQ(back->kind, c.kind);
        EXPECT_EQ(back->typeCode, c.typeCode);
        EXPECT_EQ(back->x, -5);
        EXPECT_EQ(back->y, 0x01020304);
        // A tail other than 0 marks the numbered house here, which works because its number is not
        // 0.
        EXPECT_EQ(back->houseNumber.has_value(), c.tail != 0);
        if (back->houseNumber) {
            EXPECT_EQ(*back->houseNumber, 1234u);
        }
    }
}

TEST(StreetObjectRecord, FirstVersionIsReadWithoutHouseNumber) {
    std::vector<std::uint8_t> bytes = recordBytesOf(house(77));
    ASSERT_EQ(bytes.size(), 31u);
    // Byte 4, right after the magic, is the version. The 77 is still in bytes 27 to 30, but a
    // first-version record does not get it read.
    bytes[4] = 1;
    const std::optional<StreetObjectRecord> back = StreetObjectRecord::read(bytes.data(), bytes.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->version, 1);
    EXPECT_EQ(back->mapNumber, 3u);
    EXPECT_FALSE(back->houseNumber.has_value());
    // Written again, it is of the current version.
    EXPECT_EQ(recordBytesOf(*back)[4], StreetObjectRecord::kVersion);
}

TEST(StreetObjectRecord, BadRecordsAreIgnored) {
    const std::vector<std::uint8_t> good = recordBytesOf(house(5));
    struct Case {
        const char* what;
        std::size_t length;
        std::size_t at;  // the byte changed, or the length when none
        std::uint8_t value;
    };
    const Case cases[] = {
        {"empty", 0, 0, 0},
        {"one byte short of the short form", 26, 26, 0},
        {"between the forms", 28, 28, 0},
        {"one byte short of the long form", 30, 30, 0},
        {"magic", 31, 0, 0x48},
        {"magic's last byte", 31, 3, 0x01},
        {"version 0", 31, 4, 0},
        {"version 3", 31, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        // 32 bytes give every case's length real storage. The added byte is never within the
        // length passed.
        bytes.resize(32, 0);
        // Cases where at equals the length change nothing, so only their length can be the reason
        // for the refusal.
        if (c.at < c.length) bytes[c.at] = c.value;
        EXPECT_FALSE(StreetObjectRecord::read(bytes.data(), c.length).has_value());
    }
    // 27 is an accepted length, so it is the null pointer that is refused here.
    EXPECT_FALSE(StreetObjectRecord::read(nullptr, 27).has_value());
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(StreetObjectRecord::read(longer.data(), longer.size()).has_value());
}

TEST(StreetObjectRecord, HouseNumberIsTheNameReadAsANumber) {
    struct Case {
        const char16_t* name;
        std::optional<std::uint32_t> number;
    };
    // 4294967295 is the largest 32-bit value and one more gives nothing. A minus sign is not a
    // digit, so "-3" gives nothing either, while "12a" stops at the letter with 12.
    const Case cases[] = {
        {u"12", 12u},
        {u"12a", 12u},
        {u" 7", 7u},
        {u"0", 0u},
        {u"4294967295", 4294967295u},
        {u"4294967296", std::nullopt},
        {u"", std::nullopt},
        {u"a12", std::nullopt},
        {u"-3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::u16string(c.name).size());
        EXPECT_EQ(StreetObjectRecord::houseNumberOf(os::String(c.name)), c.number);
    }
}

}  // namespace
}  // namespace screens

/*
 * Checks the conversions against bytes built by hand, so that a mistake shared by writing and
 * reading cannot cancel itself out. The helpers lay out the expected wire form without the message
 * classes, and the tests compare it with what the serializer gives before most of them read the
 * value back. The point and time suites are typed and run once for each schema's class. The time
 * suite also fixes the zone, since local values would otherwise depend on the machine.
 */
#include "proto/convert/ProtoConvert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/datetime/TimeZone.h"
#include "base/streams/ProtobufStreams.h"
#include "platform/TimeZoneProvider.h"

namespace proto::ProtoConvert {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A failed write is recorded but does not stop the test, because a function that returns a value
// cannot use ASSERT_TRUE.
Bytes encoded(const os::protobuf::Message& message) {
    os::ByteBuffer buffer;
    EXPECT_TRUE(os::protobuf::serializeToBuffer(message, buffer));
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// Lowest byte first, as protobuf writes fixed 32-bit fields: 0x01020304 gives 04 03 02 01.
Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// The tags are (field << 3 | wire type 5): 0x0D for field 1 and 0x15 for field 2. Each is followed
// by four bytes, so a point always takes ten, zeros included. A negative value goes as two's
// complement: -1 gives FF FF FF FF.
Bytes pointBytes(std::int32_t x, std::int32_t y) {
    Bytes out{0x0D};
    for (std::uint8_t b : le32(static_cast<std::uint32_t>(x))) out.push_back(b);
    out.push_back(0x15);
    for (std::uint8_t b : le32(static_cast<std::uint32_t>(y))) out.push_back(b);
    return out;
}

template <class M>
class PointConvert : public ::testing::Test {};
using ArcPoints = ::testing::Types<common::ArcPoint, cloud::common::ArcPoint>;
TYPED_TEST_SUITE(PointConvert, ArcPoints);

TYPED_TEST(PointConvert, CopiesTheCoordinatesUnscaledBothWays) {
    // The extremes would not survive any scaling or a detour through a narrower type.
    const os::Point points[] = {{0, 0}, {1, -1}, {-1073741824, 536870912}, {INT_MAX, INT_MIN}, {INT_MIN, 7}};
    for (const os::Point& p : points) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
        TypeParam message;
        pointToProto(p, message);
        EXPECT_TRUE(message.has_x() && message.has_y());
        EXPECT_EQ(encoded(message), pointBytes(p.x, p.y));
        EXPECT_EQ(pointFromProto(message), p);
    }
}

TYPED_TEST(PointConvert, AnAbsentCoordinateReadsAsZero) {
    TypeParam onlyX;
    onlyX.set_x(-12);
    // The parentheses keep the macro from taking the comma inside the braces as an argument
    // separator.
    EXPECT_EQ(pointFromProto(onlyX), (os::Point{-12, 0}));
    TypeParam onlyY;
    onlyY.set_y(34);
    EXPECT_EQ(pointFromProto(onlyY), (os::Point{0, 34}));
    EXPECT_EQ(pointFromProto(TypeParam()), (os::Point{0, 0}));
}

TEST(RectConvert, TheCornersTravelAsMinimumAndMaximumPoint) {
    // The second rectangle's width does not fit in 32 bits, so it passes only while the corners
    // are copied and no extent is computed.
    const os::Rect rects[] = {
        {-10, -20, 30, 40},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {5, 6, -5, -6},  // inverted: sent as it stands
    };
    for (const os::Rect& r : rects) {
        SCOPED_TRACE(::testing::Message() << r.x0 << ", " << r.y0 << ", " << r.x1 << ", " << r.y1);
        common::ArcRect message;
        rectToProto(r, message);
        EXPECT_TRUE(message.has_min_point() && message.has_max_point());
        EXPECT_TRUE(message.IsInitialized());
        // Tag 0x0A is field 1, length-delimited; the second 0x0A is the length, the ten bytes of
        // pointBytes. The maximum follows in the same way under tag 0x12, field 2.
        Bytes expected{0x0A, 0x0A};
        for (std::uint8_t b : pointBytes(r.x0, r.y0)) expected.push_back(b);
        expected.insert(expected.end(), {0x12, 0x0A});
        for (std::uint8_t b : pointBytes(r.x1, r.y1)) expected.push_back(b);
        EXPECT_EQ(encoded(message), expected);
        EXPECT_EQ(rectFromProto(message), r);
    }
}

TEST(RectConvert, AnAbsentCornerReadsAsTheOrigin) {
    common::ArcRect onlyMin;
    onlyMin.mutable_min_point()->set_x(-3);
    onlyMin.mutable_min_point()->set_y(4);
    EXPECT_EQ(rectFromProto(onlyMin), os::Rect(-3, 4, 0, 0));
    common::ArcRect onlyMax;
    // y stays unset inside a corner that is present, so this covers an absent coordinate as well
    // as an absent corner.
    onlyMax.mutable_max_point()->set_x(8);
    EXPECT_EQ(rectFromProto(onlyMax), os::Rect(0, 0, 8, 0));
    EXPECT_EQ(rectFromProto(common::ArcRect()), os::Rect(0, 0, 0, 0));
}

// The 99s stand in one coordinate of each corner beforehand and must be replaced, not merged or
// appended to.
TEST(RectConvert, FillsCornersThatWereThere) {
    common::ArcRect message;
    message.mutable_min_point()->set_x(99);
    message.mutable_max_point()->set_y(99);
    rectToProto(os::Rect(1, 2, 3, 4), message);
    EXPECT_EQ(rectFromProto(message), os::Rect(1, 2, 3, 4));
    // Two corners of 2 + 10 bytes each: a tag, a length and the point.
    EXPECT_EQ(encoded(message).size(), 24u);
}

// 2024-05-07 10:20:30 UTC.
constexpr std::uint32_t kMay7 = 1715077230;

// Puts a fixed zone in place for each test. The refresh stands in the constructor's body because
// it has to come after both members are built, when the provider is already in force.
template <class M>
class TimeConvert : public ::testing::Test {
protected:
    // India's offset, UTC+05:30, without daylight saving.
    TimeConvert() : provider_(zone(), platform::kTimeZoneIdUnknown), scoped_(provider_) {
        os::refreshCurrentTimeZone();
    }
    // Runs once after the suite's last fixture object, and with it scoped_, is gone, so the zone
    // is refreshed without the fixed provider.
    static void TearDownTestSuite() { os::refreshCurrentTimeZone(); }

    static platform::TimeZoneInformation zone() {
        platform::TimeZoneInformation z;
        // In minutes, and added to local time to give UTC, hence negative east of Greenwich: 15:50
        // local - 330 minutes = 10:20 UTC.
        z.bias = -330;
        return z;
    }

    // Declared before scoped_, which is built from it; members are destroyed in reverse, so the
    // provider outlives its use.
    platform::FixedTimeZoneProvider provider_;
    platform::ScopedTimeZoneProvider scoped_;
};
using Times = ::testing::Types<common::Time, cloud::common::Time>;
TYPED_TEST_SUITE(TimeConvert, Times);

TYPED_TEST(TimeConvert, SendsTheUtcSecondOfTheInstant) {
    struct Case {
        const char* name;
        os::DateTime time;
        std::uint32_t seconds;
    };
    // Both local rows subtract 5:30: 15:50:30 becomes 10:20:30, and 05:30 on 1 January 1970
    // becomes second 0. The last row is the largest count that 32 unsigned bits hold.
    const Case cases[] = {
        {"UTC", os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true), kMay7},
        {"milliseconds dropped", os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 999, true), kMay7},
        {"local time", os::DateTime::fromFields(2024, 5, 7, 15, 50, 30, 0, false), kMay7},
        {"local before the UTC day", os::DateTime::fromFields(1970, 1, 1, 5, 30, 0, 0, false), 0},
        {"the last second", os::DateTime::fromFields(2106, 2, 7, 6, 28, 15, 0, true), 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam message;
        timeToProto(c.time, message);
        EXPECT_TRUE(message.has_seconds());
        // Field 1 as a fixed 32-bit value, so a count of 0 still takes five bytes.
        Bytes expected{0x0D};
        for (std::uint8_t b : le32(c.seconds)) expected.push_back(b);
        EXPECT_EQ(encoded(message), expected);
    }
}

TYPED_TEST(TimeConvert, ReadsAUtcValueAndAnAbsentCountAs1970) {
    struct Case {
        const char* name;
        bool present;
        std::uint32_t seconds;
        int year, month, day, hour, minute, second, dayOfWeek;
    };
    // Week days count from Sunday as 0: 1 January 1970 was a Thursday (4) and 7 May 2024 a Tuesday
    // (2). A -1 skips that check.
    const Case cases[] = {
        {"absent", false, 0, 1970, 1, 1, 0, 0, 0, 4},
        {"zero", true, 0, 1970, 1, 1, 0, 0, 0, 4},
        {"May 7", true, kMay7, 2024, 5, 7, 10, 20, 30, 2},
        {"the last second", true, 0xFFFFFFFFu, 2106, 2, 7, 6, 28, 15, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam message;
        if (c.present) message.set_seconds(c.seconds);
        const os::DateTime t = timeFromProto(message);
        EXPECT_TRUE(t.utc);
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
        // The calendar's week days hold up to 2099 only.
        if (c.dayOfWeek >= 0) {
            EXPECT_EQ(t.dayOfWeek, c.dayOfWeek);
        }
        EXPECT_EQ(t.millisecond, 0);
        // Sent again, the same count travels.
        TypeParam again;
        // The fixture's zone must not shift this value, since it is marked as UTC. The absent case
        // sends an explicit 0 here.
        timeToProto(t, again);
        EXPECT_EQ(again.seconds(), c.seconds);
    }
}

TEST(LanguageConvert, SendsTheLocaleTablesCodeFallingBackToThePrimaryLanguage) {
    struct Case {
        std::uint16_t langId;
        const char* code;
    };
    // The low ten bits of an id name the primary language and the bits above them the
    // sub-language: 0x0C16 and 1046 (0x0416) share 0x016, Portuguese, and 0x4009 shares 0x009 with
    // 1033 (0x0409), English.
    const Case cases[] = {
        {1033, "en_US"},
        {3081, "en_AU"},
        {1046, "pt_BR"},
        // Sub-languages the table lacks: the first row of their primary
        // language, which for Portuguese is Portugal's, not Brazil's.
        {0x0C16, "pt_PT"},
        {0x4009, "en_US"},
        {0x7C07, "de_DE"},
        // No row of the primary language either: the first row, whose code
        // is empty but still sent.
        {0x0478, ""},
        {0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.langId);
        common::Language message;
        // A code left from before would show up in the bytes, above all where the new code is
        // empty.
        message.set_code(os::String(u"xx_XX"));
        languageToProto(c.langId, message);
        EXPECT_TRUE(message.has_code());
        const std::string code(c.code);
        // One length byte is enough because these codes are shorter than 128 bytes; the empty code
        // gives 0A 00.
        Bytes expected{0x0A, static_cast<std::uint8_t>(code.size())};
        expected.insert(expected.end(), code.begin(), code.end());
        EXPECT_EQ(encoded(message), expected);
    }
}

}  // namespace
}  // namespace proto::ProtoConvert

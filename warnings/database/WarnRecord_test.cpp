/*
 * Encodes speed-camera warnings by hand as protobuf wire bytes, decodes them through
 * WarnRecord::fromMessage and compares the resulting record field by field. The fixture's helpers
 * form a chain: typesOf wraps a controller with warnWith, decode parses the bytes and fills the
 * record, and the flag it reports tells a delivered record from a rejected one. Vehicle setting
 * and type filter are process-wide state that decoding depends on, so the fixture renews both
 * around its tests. The last two tests go without the fixture and check the code-to-type mapping
 * and the filter's vehicle-class rules directly.
 */
#include "warnings/database/WarnRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/streams/ProtobufStreams.h"
#include "proto/speedcam/SpeedCamV2.pb.h"
#include "settings/Settings.h"
#include "warnings/testing/SpeedcamBytes.h"

namespace warnings {
namespace {

using testing::arcPoint;
using testing::Wire;
using Types = std::vector<std::int32_t>;

class WarnRecordDecoding : public ::testing::Test {
protected:
    // The filter is reset while settings exist: after they are created here, and before they are
    // dropped in TearDown. Keep that order when adding further state.
    void SetUp() override {
        app::testing::freshSettings();
        WarnTypeFilter::instance().reset();
    }
    void TearDown() override {
        WarnTypeFilter::instance().reset();
        app::testing::dropSettings();
    }

    // Writes the process-wide setting, so it affects the decodes that follow it in the same test;
    // SetUp starts the next test with fresh settings.
    static void setVehicle(std::uint32_t kind) { settings::Settings::instance().RoutingVehicle.set(kind); }

    // The record the message's wire bytes decode to; kept tells whether it
    // was delivered.
    static WarnRecord decode(const Wire& warn, bool* kept = nullptr) {
        // Going through real bytes rather than setters lets a test send what a setter would not,
        // such as packed codes, absent fields and oversized values.
        proto::speedcam_v2::Warn message;
        EXPECT_TRUE(os::protobuf::parseFromData(message, warn.bytes().data(), warn.bytes().size()));
        WarnRecord record;
        // Left over from an earlier decode: must be gone.
        record.x = 99;
        // The first test relies on this: its third message has no position and must read (0, 0)
        // without links, not x = 99 and the link {1, 1}.
        record.links.push_back({1, 1});
        const bool delivered = WarnRecord::fromMessage(message, record);
        // The record is returned even when it was not delivered, so a caller that expects a
        // rejection has to pass kept and look at it.
        if (kept) *kept = delivered;
        return record;
    }

    // A warn at (10, 20) with the given controllers.
    static Wire warnWith(const std::vector<Wire>& controllers) {
        Wire warn;
        // Field 1 of the warn holds the start position, whose own field 1 is the point;
        // controllers are the repeated field 3.
        warn.message(1, Wire().message(1, arcPoint(10, 20)));
        for (const Wire& c : controllers) warn.message(3, c);
        return warn;
    }

    // An empty answer means that the record was not delivered. Controllers are touched only after
    // kept is checked, because a rejected record need not have an element 0.
    static Types typesOf(const Wire& controller) {
        bool kept = false;
        const WarnRecord r = decode(warnWith({controller}), &kept);
        return kept ? r.controllers.at(0).types : Types{};
    }
};

TEST_F(WarnRecordDecoding, PositionsKeepOnlyLinksWithIdAndOffset) {
    // Of the four links two survive. 0x12345 is cut to 0x2345, and an offset that is present with
    // value 0 counts as an offset, so the last link stays; its id 0x80000001 turns negative in the
    // signed field.
    const Wire links = Wire()
                           .message(1, arcPoint(-5, 7))
                           .message(2, Wire().varint(1, 100).varint(2, 0x12345))  // low 16 bits kept
                           .message(2, Wire().varint(1, 101))                     // no offset
                           .message(2, Wire().varint(2, 5))                       // no link id
                           .message(2, Wire().varint(1, 0x80000001u).varint(2, 0));
    // The position tests need a controller with a valid type, since a warn without one is not
    // delivered at all. 0x109 becomes type 8, which needs no speed limit.
    const Wire controller = Wire().varint(3, 0x109);
    bool kept = false;
    WarnRecord one = decode(Wire().message(1, links).message(3, controller), &kept);
    ASSERT_TRUE(kept);
    EXPECT_EQ(one.x, -5);
    EXPECT_EQ(one.y, 7);
    EXPECT_EQ(one.links,
              (std::vector<WarnLinkRef>{{100, 0x2345}, {static_cast<std::int32_t>(0x80000001u), 0}}));
    // Without field 2 in the message the second position stays at zero with no links.
    EXPECT_EQ(one.secondX, 0);
    EXPECT_EQ(one.secondY, 0);
    EXPECT_TRUE(one.secondLinks.empty());

    // The end position has the same layout as the start but sits in field 2 of the warn, and its
    // links must not mix with those of the first.
    const Wire end = Wire().message(1, arcPoint(30, 40)).message(2, Wire().varint(1, 7).varint(2, 9));
    WarnRecord two = decode(Wire().message(1, links).message(2, end).message(3, controller), &kept);
    ASSERT_TRUE(kept);
    EXPECT_EQ(two.secondX, 30);
    EXPECT_EQ(two.secondY, 40);
    EXPECT_EQ(two.secondLinks, (std::vector<WarnLinkRef>{{7, 9}}));

    // A message without a position stands at (0, 0).
    WarnRecord three = decode(Wire().message(3, controller), &kept);
    ASSERT_TRUE(kept);
    EXPECT_EQ(three.x, 0);
    EXPECT_EQ(three.y, 0);
    EXPECT_TRUE(three.links.empty());
}

TEST_F(WarnRecordDecoding, TypeCodesOfAController) {
    struct Case {
        const char* what;
        Wire controller;
        Types types;
    };
    // Codes map to types by run: 0x201 is 18, so 0x203 is 20. Codes 0x101 and 0x102 (types 0 and
    // 1) survive only when field 4 is present, even with value 0; the limit in a field 5 entry
    // does not replace it. Type 8 from 0x109 stays without a limit. The expected lists are in
    // ascending type order, whatever the order on the wire.
    const Case cases[] = {
        {"unknown codes are dropped",
         Wire().varint(3, 0x100).varint(3, 0x10A).varint(3, 0x203).varint(3, 0x999),
         {20}},
        {"speed without a limit field", Wire().varint(3, 0x101).varint(3, 0x102).varint(3, 0x109), {8}},
        {"speed with a limit field of 0", Wire().varint(3, 0x101).varint(3, 0x102).varint(4, 0), {0, 1}},
        {"a vehicle limit alone is no limit field",
         Wire().varint(3, 0x101).message(5, Wire().varint(1, 1).varint(2, 50)),
         {}},
        {"sorted",
         Wire().varint(3, 0x308).varint(3, 0x399).varint(3, 0x110).varint(3, 0x201),
         {9, 18, 33, 41}},
        {"packed codes", Wire().packed(3, {0x308, 0x104, 0x215}), {3, 32, 41}},
        {"only unknown codes", Wire().varint(3, 0x400).varint(3, 0x300), {}},
        {"no codes", Wire().varint(4, 50), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(typesOf(c.controller), c.types) << c.what;
}

TEST_F(WarnRecordDecoding, AControllerOrAnObjectWithoutTypesGoes) {
    bool kept = true;
    // The first controller has an unknown code and the third a speed code without a limit, so both
    // lose their last type. The middle one moves up to index 0, which its heading 3 proves.
    const WarnRecord record = decode(warnWith({Wire().varint(3, 0x555), Wire().varint(1, 3).varint(3, 0x203),
                                               Wire().varint(3, 0x101)}),
                                     &kept);
    ASSERT_TRUE(kept);
    ASSERT_EQ(record.controllers.size(), 1u);
    EXPECT_EQ(record.controllers[0].heading, 3);

    // With both controllers gone the whole record is refused, just like a warn that had none to
    // begin with.
    decode(warnWith({Wire().varint(3, 0x555), Wire().varint(3, 0x101)}), &kept);
    EXPECT_FALSE(kept);
    decode(warnWith({}), &kept);
    EXPECT_FALSE(kept);
}

TEST_F(WarnRecordDecoding, TypesSwitchedOffAreDroppedFromLaterRecords) {
    // 0x109 is type 8 and 0x208 is type 25, so switching one off leaves the other visible in the
    // result.
    const Wire controller = Wire().varint(3, 0x109).varint(3, 0x208);
    const WarnRecord before = decode(warnWith({controller}));
    WarnTypeFilter::instance().setEnabled(8, false);
    EXPECT_FALSE(WarnTypeFilter::instance().isEnabled(8));
    EXPECT_EQ(typesOf(controller), (Types{25}));
    // The filter acts at decode time: a record decoded earlier keeps the types it was given, so a
    // change of the filter needs a new decode to take effect.
    EXPECT_EQ(before.controllers.at(0).types, (Types{8, 25}));

    // Types 8 and 25 are now both off, which empties the controller and with it the record.
    WarnTypeFilter::instance().setEnabled(25, false);
    bool kept = true;
    decode(warnWith({controller}), &kept);
    EXPECT_FALSE(kept);

    // Out of range: ignored, and never enabled.
    WarnTypeFilter::instance().setEnabled(43, true);
    WarnTypeFilter::instance().setEnabled(-1, true);
    EXPECT_FALSE(WarnTypeFilter::instance().isEnabled(43));
    // 46 is the value WarnTypeCodes::toType gives for an unknown code; it must read as disabled
    // although listedTypes contains it.
    EXPECT_FALSE(WarnTypeFilter::instance().isEnabled(46));
    // Enabling 8 again does not bring back 25, which was switched off separately.
    WarnTypeFilter::instance().setEnabled(8, true);
    EXPECT_EQ(typesOf(controller), (Types{8}));
}

TEST_F(WarnRecordDecoding, HeadingDirectionsAndScope) {
    struct Direction {
        std::uint32_t bits;
        std::int32_t mode;
    };
    // The mode is the low two bits swapped: 1 becomes 2, 2 becomes 1, while 0 and 3 stay. Higher
    // bits are ignored, so 4 (binary 100) gives 0 and 5 (binary 101) gives 2.
    for (const Direction d : {Direction{0, 0}, Direction{1, 2}, Direction{2, 1}, Direction{3, 3},
                              Direction{4, 0}, Direction{5, 2}}) {
        const WarnRecord r = decode(warnWith({Wire().varint(2, d.bits).varint(3, 0x203)}));
        EXPECT_EQ(r.controllers.at(0).directionMode, d.mode) << d.bits;
    }

    // Field 4 is needed here for type 0 to survive. In the scope entries a missing start reads as
    // 0 and a missing end as 0xFFFF, so the lone id 42 covers {0, 0xFFFF}. The start 0x10010 is
    // cut to 0x10, and the entry without an id is dropped.
    const Wire controller =
        Wire()
            .varint(1, static_cast<std::uint64_t>(std::int64_t{-90}))  // int32 as a sign-extended varint
            .varint(3, 0x101)
            .varint(4, 60)
            .message(6, Wire().varint(1, 42))                                     // a lone link id
            .message(6, Wire().varint(1, 43).varint(2, 0x10010).varint(3, 0x20))  // low 16 bits
            .message(6, Wire().varint(2, 1).varint(3, 2))                         // no link id
            .message(6, Wire().varint(1, 44).varint(3, 0xFFFF));
    const WarnRecord r = decode(warnWith({controller}));
    const WarnController& c = r.controllers.at(0);
    EXPECT_EQ(c.heading, -90);
    EXPECT_EQ(c.speedLimit, 60);
    EXPECT_EQ(c.scopeLinks, (std::vector<WarnScopeLink>{{42, 0, 0xFFFF}, {43, 0x10, 0x20}, {44, 0, 0xFFFF}}));
}

TEST_F(WarnRecordDecoding, TimeSpans) {
    struct Case {
        const char* what;
        Wire span;
        std::uint8_t fromHour, fromMinute, toHour, toMinute, days;
    };
    const Wire eight = Wire().varint(2, 8);
    // Only the low seven bits of the weekday mask count: 0x1C1 & 0x7F is 0x41. A result of 0 is
    // read as 127, which covers a mask of 0, a mask of 128 and a missing mask alike.
    const Case cases[] = {
        {"hour is field 2, minute field 1",
         Wire()
             .message(1, Wire().varint(1, 30).varint(2, 7))
             .message(2, Wire().varint(2, 19).varint(1, 45))
             .varint(3, 0x3E),
         7, 30, 19, 45, 0x3E},
        {"mask 0", Wire().message(1, eight).varint(3, 0), 8, 0, 0, 0, 127},
        {"mask 128", Wire().message(1, eight).varint(3, 128), 8, 0, 0, 0, 127},
        {"high bits dropped", Wire().message(2, eight).varint(3, 0x1C1), 0, 0, 8, 0, 0x41},
        {"no mask", Wire().message(1, eight), 8, 0, 0, 0, 127},
        {"empty span", Wire(), 0, 0, 0, 0, 127},
    };
    for (const Case& c : cases) {
        const WarnRecord r = decode(warnWith({Wire().varint(3, 0x203).message(7, c.span)}));
        const os::TimeRule& t = r.controllers.at(0).timeRule;
        EXPECT_EQ(t.start.hour, c.fromHour) << c.what;
        EXPECT_EQ(t.start.minute, c.fromMinute) << c.what;
        EXPECT_EQ(t.end.hour, c.toHour) << c.what;
        EXPECT_EQ(t.end.minute, c.toMinute) << c.what;
        EXPECT_EQ(t.weekdays, c.days) << c.what;
        // The spans carry no date, so month and day must be 0 at both ends.
        EXPECT_EQ(t.start.month + t.start.day + t.end.month + t.end.day, 0) << c.what;
        EXPECT_EQ(t.lastInGroup, 1) << c.what;
    }
    // Without a span: every day, both ends 00:00.
    const os::TimeRule none = decode(warnWith({Wire().varint(3, 0x203)})).controllers.at(0).timeRule;
    EXPECT_EQ(none.weekdays, 127);
    EXPECT_EQ(none.start.hour + none.start.minute + none.end.hour + none.end.minute, 0);
    EXPECT_EQ(none.lastInGroup, 1);
}

TEST_F(WarnRecordDecoding, SpeedLimitByVehicle) {
    auto limit = [](std::uint32_t code, std::uint32_t speed) {
        return Wire().varint(1, code).varint(2, speed);
    };
    // Codes 1..9 and two outside, each with a limit of its own.
    Wire controller = Wire().varint(3, 0x101).varint(4, 90);
    // The limit is ten times the code, so the speed shows which entry was used: vehicle 7 reads 60
    // and therefore took code 6. Codes 0 and 10 would give 0 and 100, which no case expects.
    for (std::uint32_t code : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 0u, 10u})
        controller.message(5, limit(code, code * 10));
    struct Case {
        std::uint32_t vehicle;
        std::int32_t speed;
    };
    // Pedestrian: class 0 (code 8); bicycle: class 1 (code 9); cars and
    // the kinds without a row: class 2 (code 1); 7 to 10: class 7 (code 6).
    for (const Case c :
         {Case{0, 80}, Case{1, 90}, Case{2, 10}, Case{5, 10}, Case{7, 60}, Case{10, 60}, Case{6, 10}}) {
        // The same bytes are decoded again after each change, so the limit has to follow the
        // vehicle set at the time of the decode.
        setVehicle(c.vehicle);
        EXPECT_EQ(decode(warnWith({controller})).controllers.at(0).speedLimit, c.speed)
            << "vehicle " << c.vehicle;
    }

    setVehicle(2);
    // The last match wins; an entry without both fields is passed over.
    const Wire several = Wire()
                             .varint(3, 0x101)
                             .varint(4, 90)
                             .message(5, limit(1, 70))
                             .message(5, limit(6, 40))
                             .message(5, limit(1, 50))
                             .message(5, Wire().varint(1, 1))
                             .message(5, Wire().varint(2, 30));
    EXPECT_EQ(decode(warnWith({several})).controllers.at(0).speedLimit, 50);
    // Code 7 and codes outside 1 to 9 stand for no vehicle.
    const Wire noVehicle =
        Wire().varint(3, 0x101).varint(4, 90).message(5, limit(7, 20)).message(5, limit(12, 20));
    // No entry matches these vehicles, so the general limit of 90 from field 4 stands.
    for (std::uint32_t vehicle : {0u, 1u, 2u, 8u}) {
        setVehicle(vehicle);
        EXPECT_EQ(decode(warnWith({noVehicle})).controllers.at(0).speedLimit, 90) << vehicle;
    }
}

TEST_F(WarnRecordDecoding, ControllersAreOrderedByTheirFirstType) {
    // The first types after sorting are 34 for heading 1, 8 for heading 3 and 18 for heading 4;
    // heading 2 has no known type and goes. Types must be sorted before controllers are: by its
    // first code on the wire heading 3 would count as 25 and land behind heading 4.
    const WarnRecord r = decode(warnWith(
        {Wire().varint(1, 1).varint(3, 0x301), Wire().varint(1, 2).varint(3, 0x555),
         Wire().varint(1, 3).varint(3, 0x208).varint(3, 0x109), Wire().varint(1, 4).varint(3, 0x201)}));
    std::vector<std::int32_t> headings;
    for (const WarnController& c : r.controllers) headings.push_back(c.heading);
    EXPECT_EQ(headings, (std::vector<std::int32_t>{3, 4, 1}));
}

TEST(WarnTypeCodes, CodesAtTheEdgesOfEachRun) {
    struct Case {
        std::uint32_t code;
        std::int32_t type;
    };
    // The runs are 0x101 to 0x109 (0 to 8), 0x110 to 0x118 (9 to 17), 0x201 to 0x209 (18 to 26),
    // 0x210 to 0x215 (27 to 32) and 0x301 to 0x308 (34 to 41), with 0x399 alone as 33. Their
    // neighbours give 46. 0x10101 shows that the code is compared whole, not by its low 16 bits.
    const Case cases[] = {{0x000, 46},   {0x100, 46},      {0x101, 0},  {0x102, 1},  {0x109, 8},  {0x10A, 46},
                          {0x10F, 46},   {0x110, 9},       {0x118, 17}, {0x119, 46}, {0x200, 46}, {0x201, 18},
                          {0x209, 26},   {0x20A, 46},      {0x210, 27}, {0x215, 32}, {0x216, 46}, {0x300, 46},
                          {0x301, 34},   {0x308, 41},      {0x309, 46}, {0x398, 46}, {0x399, 33}, {0x39A, 46},
                          {0x10101, 46}, {0xFFFFFFFFu, 46}};
    for (const Case& c : cases) EXPECT_EQ(WarnTypeCodes::toType(c.code), c.type) << std::hex << c.code;
}

TEST(WarnTypeFilterRules, ManagedTypesAndTheRowsOfEachClass) {
    const std::vector<std::int32_t> managed = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                               11, 12, 13, 14, 17, 18, 22, 23, 25, 26, 31,
                                               32, 34, 35, 36, 37, 38, 39, 40, 41, 46};
    EXPECT_EQ(WarnTypeFilter::instance().listedTypes(), managed);
    // Both calls must return the same object, not a list built anew per call.
    EXPECT_EQ(&WarnTypeFilter::instance().listedTypes(), &WarnTypeFilter::instance().listedTypes());

    // What each class keeps of the managed types.
    struct Row {
        std::int32_t vehicleClass;
        std::vector<std::int32_t> on;
    };
    // Classes 2 to 4 differ from class 5 by one type: class 2 lacks 32, class 3 lacks 3 and class
    // 4 lacks 2. Class 7 keeps all but the closing 46.
    const Row rows[] = {
        {0, {}},
        {1, {22, 23, 25}},
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 22, 23, 25, 26, 31, 36, 37, 38, 40, 41}},
        {3, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 22, 23, 25, 26, 31, 32, 36, 37, 38, 40, 41}},
        {4, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 22, 23, 25, 26, 31, 32, 36, 37, 38, 40, 41}},
        {5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 22, 23, 25, 26, 31, 32, 36, 37, 38, 40, 41}},
        {7, std::vector<std::int32_t>(managed.begin(), managed.end() - 1)},
    };
    for (const Row& row : rows) {
        std::vector<std::int32_t> on;
        // Stops before the last entry, 46, which is checked by itself below.
        for (std::size_t i = 0; i + 1 < managed.size(); ++i)
            if (!WarnTypeFilter::offForVehicleClass(managed[i], row.vehicleClass)) on.push_back(managed[i]);
        EXPECT_EQ(on, row.on) << "class " << row.vehicleClass;
    }
    EXPECT_TRUE(WarnTypeFilter::offForVehicleClass(46, 7));
    // Types outside the rows, and classes outside 0 to 7.
    for (std::int32_t type : {15, 16, 19, 20, 21, 24, 27, 28, 29, 30, 33, 42})
        for (std::int32_t vehicleClass = 0; vehicleClass < 8; ++vehicleClass)
            EXPECT_FALSE(WarnTypeFilter::offForVehicleClass(type, vehicleClass)) << type;
    // Type 0 is off for class 0, yet not for 8 or -1: a class outside the range switches nothing
    // off.
    EXPECT_FALSE(WarnTypeFilter::offForVehicleClass(0, 8));
    EXPECT_FALSE(WarnTypeFilter::offForVehicleClass(0, -1));
}

}  // namespace
}  // namespace warnings

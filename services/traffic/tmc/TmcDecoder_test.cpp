/*
 * Drives the decoder with groups made by an encoder for the same station and checks the messages
 * that come out. Most tests first call learnService, since the decoder holds user groups back
 * until it has both system group variants; then they feed groups and empty the output with take.
 * The times are fixed points on one evening, so that an expiry at midnight can be told from one
 * counted in minutes or hours. The two time functions are also checked by themselves.
 */
#include "services/traffic/tmc/TmcDecoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/testing/RdsGroupEncoder.h"
#include "services/traffic/tmc/TmcEventTable.h"

namespace services::traffic {
namespace {

using services::testing::RdsGroupEncoder;
using services::testing::TmcField;
using services::testing::TmcUserMessage;

// 2027-01-01 21:30 UTC and the two midnights after it.
constexpr std::uint32_t kEvening = 1798839000;
// 2.5 hours after kEvening, so durations up to two hours end before it and those of three and four
// hours run past it.
constexpr std::uint64_t kMidnight = 1798848000;
constexpr std::uint64_t kNextMidnight = 1798934400;

constexpr std::uint16_t kPi = 0xD123;  // country code 13

class TmcDecoderTest : public ::testing::Test {
protected:
    // The number of groups that reported new output.
    int feed(const std::vector<RdsGroup>& groups, std::uint32_t time = kEvening) {
        // Counts groups, not messages: a group that releases many messages adds 1.
        int changed = 0;
        for (const RdsGroup& g : groups) changed += decoder_.processGroup(time, g) ? 1 : 0;
        return changed;
    }
    int feed(const RdsGroup& group, std::uint32_t time = kEvening) { return feed(std::vector{group}, time); }
    void learnService() { feed(encoder_.service(kTable, kServiceId)); }
    std::vector<TmcMessage> take() {
        // The swap hands the empty vector to the decoder, so each call returns just the messages
        // since the last one.
        std::vector<TmcMessage> out;
        decoder_.swapOutput(out);
        return out;
    }
    static TmcUserMessage message(std::uint32_t event, std::uint32_t location) {
        TmcUserMessage m;
        m.event = event;
        m.location = location;
        return m;
    }

    static constexpr std::uint32_t kTable = 42;
    static constexpr std::uint32_t kServiceId = 17;
    // googletest builds a new fixture for each test, so no station or assembly carries over
    // between tests; the loops inside a test do share it.
    TmcDecoder decoder_;
    RdsGroupEncoder encoder_{kPi};
};

TEST_F(TmcDecoderTest, SystemGroupsNameTheServiceOfEveryMessage) {
    // The group after this has 3 in bits 12-14 of block C, so its low byte 0xE4 must not replace
    // 0xE1.
    feed(encoder_.extendedCountryCode(0xE1));
    // Another 1A variant carries no country code.
    feed(RdsGroup{kPi, 0x1000, 0x30E4, 0});
    learnService();
    ASSERT_TRUE(decoder_.serviceKnown());
    TmcUserMessage m = message(101, 12345);
    m.direction = true;
    m.extent = 3;
    m.diversion = true;
    EXPECT_EQ(feed(encoder_.singleGroup(m)), 1);
    const std::vector<TmcMessage> out = take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].countryCode(), 13u);
    EXPECT_EQ(out[0].tableNumber(), kTable);
    EXPECT_EQ(out[0].serviceId(), kServiceId);
    EXPECT_EQ(out[0].ecc, 0xE1);
    EXPECT_EQ(+out[0].location, 12345);
    EXPECT_EQ(out[0].eventCode(), 101u);
    EXPECT_EQ(out[0].extent(), 3u);
    // The direction is kept, the diversion advice is not.
    EXPECT_EQ(out[0].flags, TmcMessage::kDirection);
    EXPECT_TRUE(out[0].endPoint.isZero());
    EXPECT_TRUE(decoder_.output().empty());
}

TEST_F(TmcDecoderTest, UserGroupsWaitForBothSystemVariantsInEitherOrder) {
    struct Case {
        const char* name;
        std::vector<RdsGroup> system;
        bool decoded;
    };
    // Each case has exactly two system groups, as the loop feeds them by index and expects any
    // output from the second. The cases with decoded false each lack an accepted variant 1.
    const Case cases[] = {
        {"variant 0, then 1", {encoder_.systemGroup(0, kTable), encoder_.systemGroup(1, kServiceId)}, true},
        {"variant 1, then 0", {encoder_.systemGroup(1, kServiceId), encoder_.systemGroup(0, kTable)}, true},
        {"the other application id",
         {encoder_.systemGroup(1, kServiceId), encoder_.systemGroup(0, kTable, 0x0D45)},
         true},
        {"variant 0 alone", {encoder_.systemGroup(0, kTable), encoder_.systemGroup(0, kTable + 1)}, false},
        {"an unknown application id",
         {encoder_.systemGroup(0, kTable), encoder_.systemGroup(1, kServiceId, 0x4BD7)},
         false},
        {"variant 2 (bit 15 set)",
         {encoder_.systemGroup(0, kTable),
          RdsGroup{kPi, encoder_.systemGroup(1, 0).b, std::uint16_t(0x8000 | kServiceId << 6), 0xCD46}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh decoder, or the service learned in the case before would decode the first group
        // at once.
        decoder_ = TmcDecoder();
        // Received 100 seconds before the system groups, so the expiry shows whether the held
        // group kept its own time.
        EXPECT_EQ(feed(encoder_.singleGroup(message(1, 7)), kEvening - 100), 0);
        EXPECT_EQ(decoder_.pendingCount(), 1u);
        EXPECT_EQ(feed(c.system[0]), 0);
        // The second system group itself reports the output, because it completes the service and
        // starts the replay.
        EXPECT_EQ(feed(c.system[1]), c.decoded ? 1 : 0);
        const std::vector<TmcMessage> out = take();
        ASSERT_EQ(out.size(), c.decoded ? 1u : 0u);
        if (!c.decoded) {
            EXPECT_EQ(decoder_.pendingCount(), 1u);
            // What did arrive is not taken as the service.
            EXPECT_NE(decoder_.serviceWord() >> 10, kServiceId);
            continue;
        }
        EXPECT_EQ(decoder_.pendingCount(), 0u);
        // Decoded with its own reception time: duration 0 is 15 minutes.
        EXPECT_EQ(+out[0].expiry, kEvening - 100 + 15 * 60u);
        EXPECT_EQ(out[0].serviceId(), kServiceId);
        EXPECT_EQ(out[0].tableNumber(), kTable);
    }
}

TEST_F(TmcDecoderTest, TheThreeHundredAndFirstHeldGroupReplacesTheFirst) {
    // The locations differ, so no group counts as a repeat, and each has its own time so that
    // location and expiry can be matched.
    for (std::uint32_t i = 1; i <= 301; ++i) feed(encoder_.singleGroup(message(1, i)), kEvening + i);
    EXPECT_EQ(decoder_.pendingCount(), 300u);
    EXPECT_EQ(feed(encoder_.service(kTable, kServiceId)), 1);
    const std::vector<TmcMessage> out = take();
    ASSERT_EQ(out.size(), 300u);
    for (std::uint32_t i = 0; i < 300; ++i) {
        // Group 1 was overwritten by group 301, so the replay must start with location 2 and end
        // with 301.
        ASSERT_EQ(+out[i].location, i + 2) << i;
        ASSERT_EQ(+out[i].expiry, kEvening + i + 2 + 15 * 60u) << i;
    }
    EXPECT_EQ(decoder_.pendingCount(), 0u);
}

TEST_F(TmcDecoderTest, AGroupRepeatedAtOnceIsOneMessage) {
    learnService();
    const RdsGroup a = encoder_.singleGroup(message(1, 10));
    const RdsGroup b = encoder_.singleGroup(message(1, 11));
    const RdsGroup tuning = encoder_.tuningGroup(0x1234, 0x5678);
    struct Case {
        const char* name;
        std::vector<RdsGroup> groups;
        std::vector<std::uint16_t> locations;
    };
    const Case cases[] = {
        {"a a", {a, a}, {10}},
        {"a a a", {a, a, a}, {10}},
        {"a b a", {a, b, a}, {10, 11, 10}},
        // A system group between the repeats is no 8A group.
        {"a 3A a", {a, encoder_.systemGroup(0, kTable), a}, {10}},
        // Tuning groups are no messages, but they are 8A groups.
        {"a tuning a", {a, tuning, a}, {10, 10}},
        {"tuning tuning", {tuning, tuning}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts another user group in front of each case; a case ending in a would otherwise make
        // the first a of the next one a repeat.
        feed(b);
        take();
        feed(c.groups);
        std::vector<std::uint16_t> got;
        for (const TmcMessage& m : take()) got.push_back(std::uint16_t(m.location));
        EXPECT_EQ(got, c.locations);
    }
}

TEST_F(TmcDecoderTest, ANewStationStartsOverAndItsPredecessorsGroupsAreDropped) {
    feed(encoder_.extendedCountryCode(0xE0));
    learnService();
    // PIs whose low byte is 0 are no stations.
    EXPECT_EQ(feed(RdsGroup{0x5600, 0x8408, 1, 2}), 0);
    EXPECT_EQ(decoder_.pi(), kPi);
    EXPECT_TRUE(decoder_.serviceKnown());

    const RdsGroupEncoder other(0x5A01);
    feed(other.singleGroup(message(1, 20)));
    EXPECT_EQ(decoder_.pi(), 0x5A01);
    EXPECT_FALSE(decoder_.serviceKnown());
    // 0x5A01 starts with 5, and that replaces the country code at once.
    EXPECT_EQ(decoder_.serviceWord() & 0x0F, 5);
    // The table and service id stay until the new ones arrive, as does the
    // extended country code.
    EXPECT_EQ((decoder_.serviceWord() >> 4) & 0x3F, kTable);
    EXPECT_EQ(decoder_.extendedCountryCode(), 0xE0);
    // Back to the first station before the second one named its service:
    // the second one's held group goes at the replay.
    feed(encoder_.singleGroup(message(1, 30)));
    EXPECT_EQ(decoder_.pendingCount(), 2u);
    // Location 20 carries the PI 0x5A01 and is left out, which leaves one message from two groups.
    EXPECT_EQ(feed(encoder_.service(7, 8)), 1);
    const std::vector<TmcMessage> out = take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(+out[0].location, 30);
    EXPECT_EQ(out[0].tableNumber(), 7u);
    EXPECT_EQ(out[0].serviceId(), 8u);
}

TEST_F(TmcDecoderTest, DurationCodesEndAtTheirTimeOrAtAMidnight) {
    struct Case {
        std::uint32_t code;
        std::uint64_t dynamic, longLasting;
    };
    // The evening tells the two kinds apart: code 2 is 30 minutes for a dynamic event but the
    // coming midnight for a long-lasting one, and from code 3 on the long-lasting one takes the
    // midnight after.
    const Case cases[] = {
        {0, kEvening + 900, kEvening + 3600}, {1, kEvening + 900, kEvening + 7200},
        {2, kEvening + 1800, kMidnight},      {3, kEvening + 3600, kNextMidnight},
        {4, kEvening + 7200, kNextMidnight},  {5, kEvening + 10800, kNextMidnight},
        {6, kEvening + 14400, kNextMidnight}, {7, kMidnight, kNextMidnight},
    };
    learnService();
    // Event 101 is dynamic, 24 long-lasting.
    ASSERT_FALSE(TmcEventTable::at(101).longLasting());
    ASSERT_TRUE(TmcEventTable::at(24).longLasting());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(tmcPersistenceEnd(kEvening, c.code, false), c.dynamic);
        EXPECT_EQ(tmcPersistenceEnd(kEvening, c.code, true), c.longLasting);
        TmcUserMessage m = message(101, 100 + c.code);
        m.duration = c.code;
        feed(encoder_.singleGroup(m));
        m.event = 24;
        feed(encoder_.singleGroup(m));
        const std::vector<TmcMessage> out = take();
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(+out[0].expiry, c.dynamic);
        EXPECT_EQ(+out[1].expiry, c.longLasting);
    }
    // A message received at midnight lasts to the next one.
    EXPECT_EQ(tmcPersistenceEnd(kMidnight, 7, false), kNextMidnight);
}

TEST(TmcStopTimeTest, StopCodesNameTimesDaysAndMonths) {
    // 2026-12-20 10:00 UTC and 2028-02-10 08:00 UTC.
    constexpr std::uint64_t kDecember = 1797760800;
    constexpr std::uint64_t kLeapFebruary = 1833782400;
    struct Case {
        const char* name;
        std::uint64_t t;
        std::uint32_t stop;
        std::uint64_t expected;
    };
    // Day codes give the start of that day, so code 220 on 20 December lies before t. Code 255 is
    // g = 23, the middle of December: 31 / 2 = 15, which is 15 December of this year although it
    // has passed. Code 233 in February is already next year's 15 January.
    const Case cases[] = {
        {"10:00 today, not earlier than now", kDecember, 40, kDecember},
        {"09:45 is tomorrow's", kDecember, 39, 1797846300},
        {"00:00 is tomorrow's", kDecember, 0, 1797811200},
        {"23:45 today", kDecember, 95, 1797810300},
        {"96: tomorrow 00:00", kDecember, 96, 1797811200},
        {"200: tomorrow + 104 h", kDecember, 200, 1798185600},
        {"day 20 is today", kDecember, 220, 1797724800},
        {"day 19 rolls into January", kDecember, 219, 1800316800},
        {"day 31 of this month", kDecember, 231, 1798675200},
        {"end of January is next year's", kDecember, 232, 1801353600},
        {"mid-December is this year's", kDecember, 255, 1797292800},
        {"end of December", kDecember, 254, 1798675200},
        {"end of a leap February", kLeapFebruary, 234, 1835395200},
        {"mid-February: 29 / 2 days", kLeapFebruary, 235, 1834099200},
        {"mid-January is next year's", kLeapFebruary, 233, 1863129600},
        {"no stop time", kDecember, kTmcNoStopTime, kDecember + 4 * 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Duration code 6 would be four hours; any stop code up to 255 must override it, so only
        // the last case shows it.
        EXPECT_EQ(tmcStopTime(c.t, 6, false, c.stop), c.expected);
    }
}

TEST_F(TmcDecoderTest, OptionalFieldsOfAMultiGroupMessage) {
    learnService();
    // The expected extent starts from the 2 set in the loop; control codes 6 and 7 add 8 and 16 to
    // it. A quantity of 0 means that the value is not compared.
    struct Case {
        const char* name;
        std::uint32_t event;
        std::vector<TmcField> fields;
        std::uint32_t extent;
        std::uint8_t flags;
        std::uint32_t length, quantity;
        std::uint64_t expiry;
    };
    const std::uint8_t kLength = TmcMessage::kHasLength;
    const std::uint8_t kQuantity = TmcMessage::kHasQuantity;
    // The three-group case takes 20 + 20 + 9 + 9 = 58 bits with the four-bit labels, two more than
    // two groups hold. In the stop case the stop code 96 wins over duration 5. The quantity 40 is
    // kept but not flagged, as event 12 takes only values below 32.
    const Case cases[] = {
        {"control 7 and length 31", 101, {{1, 7}, {2, 31}}, 2 + 16, kLength, 31, 0, kEvening + 900},
        {"control 6", 101, {{1, 6}}, 2 + 8, 0, 0, 0, kEvening + 900},
        {"control 2: directionality changed",
         101,
         {{1, 2}},
         2,
         TmcMessage::kDirectionChanged,
         0,
         0,
         kEvening + 900},
        {"duration 3", 101, {{0, 3}}, 2, 0, 0, 0, kEvening + 3600},
        // Control code 3 makes the dynamic event long-lasting.
        {"duration 3 inverted", 101, {{0, 3}, {1, 3}}, 2, 0, 0, 0, kNextMidnight},
        {"stop at 96", 101, {{8, 96}, {0, 5}}, 2, 0, 0, 0, kMidnight},
        {"5-bit quantity", 12, {{4, 2}}, 2, kQuantity, 0, 2, kEvening + 900},
        {"8-bit quantity too wide for a small type", 12, {{5, 40}}, 2, 0, 0, 40, kEvening + 900},
        {"8-bit quantity of the precipitation type", 1101, {{5, 200}}, 2, kQuantity, 0, 200, kEvening + 900},
        // Labels that carry nothing the message keeps are stepped over.
        {"skipped labels",
         101,
         {{3, 9}, {6, 1}, {10, 0xFFFF}, {14, 0}, {2, 4}},
         2,
         kLength,
         4,
         0,
         kEvening + 900},
        // Padding (label 0, value 0) ends the fields.
        {"stops at padding", 101, {{0, 0}, {2, 4}}, 2, 0, 0, 0, kEvening + 900},
        // Three groups' worth of fields; event 101 has no small quantifier.
        {"across three groups",
         101,
         {{10, 1}, {10, 2}, {2, 9}, {4, 5}},
         2,
         kLength | kQuantity,
         9,
         5,
         kEvening + 900},
    };
    std::uint32_t location = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmcUserMessage m = message(c.event, ++location);
        m.extent = 2;
        m.fields = c.fields;
        feed(encoder_.multiGroup(m, 3));
        const std::vector<TmcMessage> out = take();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(+out[0].location, location);
        EXPECT_EQ(out[0].eventCode(), c.event);
        EXPECT_EQ(out[0].extent(), c.extent);
        EXPECT_EQ(out[0].flags, c.flags);
        if (out[0].hasLength()) {
            EXPECT_EQ(out[0].length, c.length);
        }
        if (c.quantity != 0) {
            EXPECT_EQ(out[0].quantity, c.quantity);
        }
        EXPECT_EQ(+out[0].expiry, c.expiry);
    }
}

TEST_F(TmcDecoderTest, AnAdditionalEventSplitsTheMessage) {
    learnService();
    TmcUserMessage m = message(12, 900);
    m.direction = true;
    m.extent = 4;
    // With labels the fields take 7 + 9 + 9 + 7 + 15 + 9 = 56 bits and fill two subsequent groups
    // exactly, so the parse must also end without padding.
    m.fields = {{0, 2}, {2, 5}, {4, 3}, {1, 2}, {9, 204}, {4, 7}};
    const std::vector<RdsGroup> groups = encoder_.multiGroup(m, 5);
    ASSERT_EQ(groups.size(), 3u);
    // Both messages come from the last group, which completes the assembly, so feed counts one.
    EXPECT_EQ(feed(groups), 1);
    const std::vector<TmcMessage> out = take();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].eventCode(), 12u);
    EXPECT_EQ(out[0].flags, TmcMessage::kDirection | TmcMessage::kHasLength | TmcMessage::kHasQuantity |
                                TmcMessage::kDirectionChanged);
    EXPECT_EQ(out[0].length, 5);
    EXPECT_EQ(out[0].quantity, 3);
    EXPECT_EQ(+out[0].expiry, kEvening + 1800u);
    // The second keeps place, direction and extent, and nothing else.
    EXPECT_EQ(out[1].eventCode(), 204u);
    EXPECT_EQ(+out[1].location, 900);
    EXPECT_EQ(out[1].extent(), 4u);
    EXPECT_EQ(out[1].flags, TmcMessage::kDirection | TmcMessage::kHasQuantity);
    EXPECT_EQ(out[1].quantity, 7);
    // The duration code starts over at 0 with the new event, hence 15 minutes instead of 30.
    EXPECT_EQ(+out[1].expiry, kEvening + 900u);
}

TEST_F(TmcDecoderTest, BrokenAssemblies) {
    learnService();
    TmcUserMessage m = message(101, 700);
    // Three subsequent groups: length in the first, quantity in the third.
    m.fields = {{2, 6}, {10, 1}, {10, 2}, {10, 3}, {4, 9}};
    // The fields take 9 + 20 + 20 + 20 + 9 = 78 bits, so three subsequent groups. Bits 69 to 77
    // hold the quantity, in the third.
    const std::vector<RdsGroup> full = encoder_.multiGroup(m, 2);
    ASSERT_EQ(full.size(), 4u);
    const RdsGroup next = encoder_.singleGroup(message(1, 701));
    struct Case {
        const char* name;
        std::vector<RdsGroup> groups;
        std::vector<std::uint16_t> locations;
    };
    // Index 4 instead of 2 makes the decoder drop the assembly, and full[3] cannot revive it
    // because it is no second group.
    RdsGroup otherCi = full[2];
    otherCi.b = std::uint16_t((otherCi.b & ~7) | 4);
    // A first group with index 0 is ignored, so the three after it find no assembly to join.
    RdsGroup ciZero = full[0];
    ciZero.b = std::uint16_t(ciZero.b & ~7);
    // In the case of the lost last group, next finishes the old message before it becomes one
    // itself, so 700 comes before 701. Without the second group the length is unknown, and 700 is
    // dropped.
    const Case cases[] = {
        {"complete", {full[0], full[1], full[2], full[3]}, {700}},
        {"out of order after the second", {full[0], full[1], full[3], full[2]}, {700}},
        {"second group lost", {full[0], full[2], full[3], next}, {701}},
        // The length is known: the message goes out with what came.
        {"last group lost", {full[0], full[1], full[2], next}, {700, 701}},
        {"a subsequent group of another continuity index", {full[0], full[1], otherCi, full[3], next}, {701}},
        {"continuity index 0", {ciZero, full[1], full[2], full[3]}, {}},
        {"no first group", {full[1], full[2], full[3]}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed(c.groups);
        std::vector<std::uint16_t> got;
        std::vector<TmcMessage> out = take();
        for (const TmcMessage& msg : out) got.push_back(std::uint16_t(msg.location));
        EXPECT_EQ(got, c.locations);
        // Two locations and 700 first pick the case of the lost last group. Its third slot stays
        // zero, so the parse keeps the length from the first one and stops before the quantity.
        if (!out.empty() && out[0].location == 700 && c.locations.size() == 2) {
            EXPECT_TRUE(out[0].hasLength());
            EXPECT_FALSE(out[0].hasQuantity());
        } else if (!out.empty() && out[0].location == 700) {
            EXPECT_EQ(out[0].quantity, 9);
            EXPECT_TRUE(out[0].hasQuantity());
        }
        // A stray group of the old message must not start anything.
        feed(encoder_.singleGroup(message(2, 1)));
        // Empties the output for the next case. The single group also leaves no continuity index
        // behind, which the cases without a valid first group rely on.
        take();
    }
}

}  // namespace
}  // namespace services::traffic

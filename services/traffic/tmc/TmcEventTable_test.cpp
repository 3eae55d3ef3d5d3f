/*
 * Checks the event table through TmcEventTable::at, and the layout and accessors of TmcMessage.
 * The table tests go from known events to cancellations to codes without an event, with the
 * expected numbers written out here, so a changed entry or a new cancellation needs the same
 * change in these lists. The message tests pin the bytes in memory, then the splitting of packed
 * words and the sort order.
 */
#include "services/traffic/tmc/TmcEventTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "services/traffic/tmc/TmcMessage.h"

namespace services::traffic {
namespace {

TEST(TmcEventTableTest, NamedEventsCarryTheirAttributes) {
    struct Case {
        std::uint32_t code;
        std::uint32_t trafficClass, updateClass, quantifier;
        bool longLasting, oneDirection;
        std::uint32_t pictogram;
    };
    // The update classes are literals, so they catch a change in the group rule: 1610 gives 17,
    // while 1907 expects 28 and not the 20 of its hundred.
    const Case cases[] = {
        {1, TmcEventEntry::kProblem, 1, 15, false, true, 22},
        {2, TmcEventEntry::kQueuing, 1, 4, false, true, 22},
        {12, TmcEventEntry::kProblem, 1, 0, false, true, 1},
        {24, TmcEventEntry::kClosure, 1, 15, true, true, 24},
        {101, TmcEventEntry::kStationary, 2, 15, false, true, 22},
        {204, TmcEventEntry::kProblem, 3, 0, false, true, 1},
        {1101, TmcEventEntry::kProblem, 12, 10, false, false, 14},
        {1610, TmcEventEntry::kQueuing, 17, 15, false, true, 22},
        {1907, TmcEventEntry::kInformation, 28, 15, false, true, 0},
        {2006, TmcEventEntry::kProblem, 21, 15, true, true, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const TmcEventEntry& e = TmcEventTable::at(c.code);
        EXPECT_EQ(e.trafficClass(), c.trafficClass);
        EXPECT_EQ(e.updateClass(), c.updateClass);
        EXPECT_EQ(e.quantifierType(), c.quantifier);
        EXPECT_EQ(e.longLasting(), c.longLasting);
        EXPECT_EQ(e.oneDirection(), c.oneDirection);
        EXPECT_FALSE(e.cancellation());
        EXPECT_EQ(e.pictogram(), c.pictogram);
        EXPECT_EQ(e.laneMask(), 0);
        // The unused bits stay clear.
        EXPECT_EQ(e.classByte & 0xF8, 0);
        // updateClass() masks with 0x3F, so a stray bit 6 or 7 would pass the accessor checks
        // above and show only here.
        EXPECT_EQ(e.updateByte & 0xC0, 0);
    }
}

TEST(TmcEventTableTest, CancellationsShareTheGroupOfTheEventsTheyClear) {
    const std::uint32_t codes[] = {128,  334,  399,  468,  625,  672,  673,  801,  971,  1025, 1127, 1214,
                                   1314, 1585, 1589, 1620, 1703, 1763, 1837, 1857, 1883, 1909, 1910, 1911,
                                   2028, 2029, 2030, 2033, 2034, 2035, 2038, 2039, 2040, 2041, 2047};
    std::set<std::uint32_t> listed(std::begin(codes), std::end(codes));
    for (std::uint32_t code = 0; code < TmcEventTable::kSize; ++code) {
        SCOPED_TRACE(code);
        const TmcEventEntry& e = TmcEventTable::at(code);
        // Compares both ways over all 2048 codes: a listed code without the bit fails, and so does
        // an unlisted code that has it.
        EXPECT_EQ(e.cancellation(), listed.count(code) == 1);
        if (!e.cancellation()) continue;
        EXPECT_EQ(e.trafficClass(), TmcEventEntry::kCleared);
        EXPECT_EQ(e.pictogram(), 0u);
        EXPECT_EQ(e.updateClass(), code == 2047 ? 28u : code / 100 + 1);
    }
    // Stationary traffic and its cancellation are one group; the accident
    // is not in it.
    EXPECT_EQ(TmcEventTable::at(101).updateClass(), TmcEventTable::at(128).updateClass());
    EXPECT_NE(TmcEventTable::at(204).updateClass(), TmcEventTable::at(128).updateClass());
}

TEST(TmcEventTableTest, CodesWithoutAnEventReadAsTheEmptyEntry) {
    const TmcEventEntry empty{0, 28, 0x2F, 0};
    for (std::uint32_t code : {0u, 3u, 100u, 1000u, 2046u}) {
        SCOPED_TRACE(code);
        // Compares all four bytes; 2046 also shows that the general cancellation leaves its
        // neighbour alone.
        EXPECT_EQ(TmcEventTable::at(code), empty);
    }
    // Bits above the 11 of a code are not part of it.
    EXPECT_EQ(&TmcEventTable::at(24 | 0x800), &TmcEventTable::at(24));
    EXPECT_EQ(TmcEventTable::kNoEvent.quantifierType(), TmcEventEntry::kNoQuantifier);
    EXPECT_TRUE(TmcEventTable::kNoEvent.oneDirection());
}

TEST(TmcMessageTest, FieldsLieLittleEndianInTheirPackedPlaces) {
    TmcMessage m;
    m.expiry = 0x0102030405060708ull;
    m.location = 0x1112;
    m.eventWord = 0x2122;
    m.flags = 0x31;
    m.length = 0x32;
    m.quantity = 0x33;
    // The 15 bytes before it put endPoint at an odd offset, so the expected bytes hold only if the
    // struct has no padding. In two's complement -2 is FE FF FF FF.
    m.endPoint = {0x41424344, -2};
    m.primaryPoint = os::Point{0x51525354, 0x61626364};
    m.service = 0x7172;
    m.ecc = 0xE1;
    unsigned char bytes[34];
    std::memcpy(bytes, &m, sizeof bytes);
    const unsigned char expected[34] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x12,
                                        0x11, 0x22, 0x21, 0x31, 0x32, 0x33, 0x44, 0x43, 0x42,
                                        0x41, 0xFE, 0xFF, 0xFF, 0xFF, 0x54, 0x53, 0x52, 0x51,
                                        0x64, 0x63, 0x62, 0x61, 0x72, 0x71, 0xE1};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    // EXPECT_EQ takes its arguments by reference, so the member at offset 15 is copied to a local
    // of its own first.
    const os::Point end = m.endPoint;
    EXPECT_EQ(end, (os::Point{0x41424344, -2}));
    EXPECT_FALSE(m.primaryPoint.isZero());
    EXPECT_TRUE(TmcMessage().endPoint.isZero());
}

TEST(TmcMessageTest, WordsSplitIntoTheirFields) {
    TmcMessage m;
    // Both fields are at their maximum, 2047 + 63488 = 0xFFFF: the code takes the low 11 bits and
    // the extent the top 5.
    m.eventWord = std::uint16_t(2047 | 31u << 11);
    m.service = tmcServiceWord(9, 63, 21);
    m.flags = TmcMessage::kDirection | TmcMessage::kHasQuantity;
    EXPECT_EQ(m.eventCode(), 2047u);
    EXPECT_EQ(m.extent(), 31u);
    EXPECT_EQ(m.countryCode(), 9u);
    EXPECT_EQ(m.tableNumber(), 63u);
    EXPECT_EQ(m.serviceId(), 21u);
    EXPECT_TRUE(m.direction());
    EXPECT_TRUE(m.hasQuantity());
    EXPECT_FALSE(m.hasLength());
    EXPECT_FALSE(m.directionChanged());

    TmcMessage a, b;
    a.location = 7;
    a.flags = TmcMessage::kDirection;
    b.location = 8;
    EXPECT_TRUE(tmcKeyLess(a, b));
    b.location = 7;
    // At the same location the message without kDirection sorts first, so the direction is part of
    // the key and the two are not equal.
    EXPECT_TRUE(tmcKeyLess(b, a));
    EXPECT_FALSE(tmcKeyLess(a, b));
}

}  // namespace
}  // namespace services::traffic

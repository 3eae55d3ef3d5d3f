/*
 * Checks the reading and writing of positions in message texts, the two text helpers and the flags
 * of a message record. Most tests walk a table of cases, with SCOPED_TRACE naming the row that
 * failed. The parsing table goes through parse rather than the single readers, so it also pins
 * their order and which texts are refused. Foreign tags are assembled with semicircles and hex8,
 * independently of the scanner under test, and the formatting test sends its output back through
 * parse.
 */
#include "tracks/messages/MessageLocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"
#include "tracks/messages/MessageRecord.h"

namespace tracks {
namespace {

// 2^32 units to the turn, as the foreign tags write them.
std::uint32_t semicircles(double degrees) {
    // Going through a signed 64-bit integer matters, since converting a negative double straight
    // to unsigned is undefined. The narrowing then wraps modulo 2^32: 90 degrees gives 0x40000000
    // and -90 gives 0xC0000000.
    return static_cast<std::uint32_t>(
        static_cast<std::int64_t>(std::llround(degrees * 4294967296.0 / 360.0)));
}

// Leading zeros are kept, so the result has eight digits whatever the value. The readers take the
// numbers from fixed indexes, and a shorter one would shift what follows.
std::u16string hex8(std::uint32_t v) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string s;
    for (int shift = 28; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 15];
    return s;
}

// The last two fields count only when hasLocation is true. For a text that is not handled,
// expectedText is the empty text of the new record.
struct ParseCase {
    const char* name;
    std::u16string text;
    bool handled;
    std::u16string expectedText;
    bool hasLocation;
    double latitude;
    double longitude;
};

TEST(MessageLocationTest, ReadsEveryConventionInItsOrder) {
    // Seven filler characters, the "2" at index 7 and two numbers of eight digits make exactly 24,
    // the shortest <G> the Garmin reader accepts.
    const std::u16string gMoscow =
        u"0000000"
        u"2" +
        hex8(semicircles(55.75)) + hex8(semicircles(37.61667));
    // Other filler than above, to show that the first seven characters do not matter.
    const std::u16string gSouthWest =
        u"ABCDEF0"
        u"2" +
        hex8(semicircles(-33.5)) + hex8(semicircles(-70.25));
    // Long enough and with good numbers, but "1" at index 7, so no position may come out of it.
    const std::u16string gWrong =
        u"0000000"
        u"1" +
        hex8(semicircles(55.75)) + hex8(semicircles(37.61667));
    // The 16 characters after the "2" fill indexes 8 to 23, where the Garmin form has its numbers.
    // The position starts at 24, so reading it from 8 would give a wrong place and fail the case.
    const std::u16string peerG =
        u"0000000"
        u"2"
        u"FFFFFFFF00000000" +
        hex8(semicircles(25.03417)) + hex8(semicircles(121.50347));
    // Rows with handled true and hasLocation false cover a marker whose position is absent or
    // unreadable: the text must still be taken. In "too few numbers" it is the missing tenths
    // after "12" that stop the scan. The last row is refused because the markers include their
    // ">".
    const ParseCase cases[] = {
        {"own tag with letters and a name", u"<OrvalisLoc>N55.75000\u00B0 E37.61667\u00B0<N>Meet here", true,
         u"Meet here", true, 55.75, 37.61667},
        {"own tag with bare numbers", u"<OrvalisLoc>55.75 37.61667", true, u"", true, 55.75, 37.61667},
        {"own tag south and west", u"<OrvalisLoc>S33.50000\u00B0 W70.25000\u00B0", true, u"", true, -33.5,
         -70.25},
        {"own tag, then at once a name", u"<OrvalisLoc><N>Cafe", true, u"Cafe", false, 0, 0},
        {"name and description", u"<OrvalisLoc>N1\u00B0 E2\u00B0<N>the name<D>the description", true,
         u"the description\nthe name", true, 1, 2},
        {"description before name", u"<OrvalisLoc>1 2<D>desc<N>name", true, u"desc\nname", true, 1, 2},
        {"route part ignored, bad coordinates", u"<OrvalisLoc>here<R>route<N>n", true, u"n", false, 0, 0},
        {"other letters stay in the value", u"<OrvalisLoc><N>a<b>c<x", true, u"a<b>c<x", false, 0, 0},
        {"own tag after other words", u"Look: <OrvalisLoc>10 20", true, u"", true, 10, 20},
        {"Garmin tag", u"<GarminLoc>Shop<A>Main St 1<T>555 12<C>Moscow<N>ignored<G>" + gMoscow, true,
         u"Shop Main St 1 555 12", true, 55.75, 37.61667},
        {"Garmin tag south west", u"<GarminLoc>X<G>" + gSouthWest, true, u"X", true, -33.5, -70.25},
        {"Garmin tag with a wrong <G>", u"<GarminLoc>Shop<G>" + gWrong, true, u"Shop", false, 0, 0},
        {"Garmin tag with a short <G>", u"<GarminLoc>Shop<G>0000000200000000", true, u"Shop", false, 0, 0},
        {"Garmin <G> that does not scan", u"<GarminLoc>Y<G>00000002zzzzzzzz" + hex8(semicircles(10)), true,
         u"Y", true, 0, 10},
        {"peer tag", u"<PeerPoint>Pier 7<C>ignored<G>" + peerG, true, u"Pier 7", true, 25.03417, 121.50347},
        {"peer tag with a Garmin-length <G>", u"<PeerPoint>P<G>" + gMoscow, true, u"P", false, 0, 0},
        {"Taipei", u"PAPAGO:121,30,12.5;25,2,3.0;Taipei;", true, u"Taipei", true, 25.03417, 121.50347},
        // Minutes and seconds add to the degrees whatever their sign.
        {"MapKing", u"MapKing:-70,15,0.0;-33,30,0.0;Port;more", true, u"Port", true, -32.5, -69.75},
        {"prefix after other words", u"See PAPAGO:121,30,12.5;25,2,3.0;Taipei;", true, u"Taipei", false, 0,
         0},
        {"prefix with too few numbers", u"PAPAGO:121,30,12;25,2,3.0;Taipei;", true, u"Taipei", false, 0, 0},
        {"prefix with fewer than three ';'", u"PAPAGO:121,30,12.5;25,2,3.0;Taipei", true, u"", true, 25.03417,
         121.50347},
        {"own tag wins over the others", u"PAPAGO:1,0,0.0;2,0,0.0;a; <OrvalisLoc>5 6", true, u"", true, 5, 6},
        {"peer tag wins over the prefixes", u"PAPAGO:1,0,0.0;2,0,0.0;a; <PeerPoint>p", true, u"p", false, 0,
         0},
        {"no marker", u"Meet at 55.75 37.61", false, u"", false, 0, 0},
        {"a tag without its '>'", u"<OrvalisLoc <GarminLoc", false, u"", false, 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The 3 goes into flags, and the check below makes sure that parsing does not disturb
        // them. A new record for each row also keeps a location from leaking into the next.
        MessageRecord message(3);
        const bool handled = MessageLocation::parse(os::String(c.text.c_str()), message);
        EXPECT_EQ(c.handled, handled);
        EXPECT_EQ(os::String(c.expectedText.c_str()), message.text);
        EXPECT_EQ(c.hasLocation ? 1 : 0, message.hasLocation);
        EXPECT_EQ(3u, message.flags);
        if (c.hasLocation) {
            // The tolerance has to cover expectations rounded to five decimals and readers that
            // work in float, whose neighbouring values near 121.5 are about 7.6e-6 apart.
            EXPECT_NEAR(c.latitude, os::geo::unitsToDegrees(message.location.y), 1e-5);
            EXPECT_NEAR(c.longitude, os::geo::unitsToDegrees(message.location.x), 1e-5);
        } else {
            // When no position was read, the coordinates must be untouched and not merely
            // unflagged.
            EXPECT_EQ(0, message.location.x);
            EXPECT_EQ(0, message.location.y);
        }
    }
}

TEST(MessageLocationTest, ForeignTagsHalveTheirUnitsExactly) {
    // 0x80000002 is a negative latitude: the halving keeps the sign.
    MessageRecord message;
    ASSERT_TRUE(MessageLocation::parse(os::String(u"<GarminLoc><G>00000002"
                                                  u"80000002"
                                                  u"7FFFFFFF"),
                                       message));
    // 0x80000002 is -2147483646, and half of it, -1073741823, is 0xC0000001; a shift that brought
    // in a zero bit would give 0x40000001. The longitude is odd, so its lowest bit is dropped:
    // 0x7FFFFFFF becomes 0x3FFFFFFF.
    EXPECT_EQ(static_cast<std::int32_t>(0xC0000001u), message.location.y);
    EXPECT_EQ(0x3FFFFFFF, message.location.x);
}

TEST(MessageLocationTest, FormatsTheOwnTagAndReadsItBack) {
    // Point takes x first, so longitude stands before latitude here, the reverse of the written
    // tag.
    const os::Point moscow{os::geo::degreesToUnits(37.61667), os::geo::degreesToUnits(55.75)};
    const os::Point southWest{os::geo::degreesToUnits(-70.25), os::geo::degreesToUnits(-33.5)};
    struct Case {
        const char* name;
        std::u16string text;
        bool hasLocation;
        os::Point point;
        std::u16string expected;
    } const cases[] = {
        {"text and place", u"Meet here", true, moscow,
         u"<OrvalisLoc>N55.75000\u00B0 E37.61667\u00B0<N>Meet here"},
        {"south and west", u"", true, southWest, u"<OrvalisLoc>S33.50000\u00B0 W70.25000\u00B0"},
        {"text only", u"Hi", false, moscow, u"<OrvalisLoc><N>Hi"},
        {"nothing", u"", false, moscow, u"<OrvalisLoc>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const os::String sent = MessageLocation::format(os::String(c.text.c_str()), c.hasLocation, c.point);
        EXPECT_EQ(os::String(c.expected.c_str()), sent);
        MessageRecord back;
        // ASSERT stops the test here, as comparing a record that was not filled would only add
        // noise. Even the bare marker of the last row must be accepted.
        ASSERT_TRUE(MessageLocation::parse(sent, back));
        EXPECT_EQ(os::String(c.text.c_str()), back.text);
        EXPECT_EQ(c.hasLocation ? 1 : 0, back.hasLocation);
        if (c.hasLocation) {
            // Five printed decimals can be off by 5e-6 at most, which leaves room within 1e-5 for
            // the float conversion.
            EXPECT_NEAR(os::geo::unitsToDegrees(c.point.y), os::geo::unitsToDegrees(back.location.y), 1e-5);
            EXPECT_NEAR(os::geo::unitsToDegrees(c.point.x), os::geo::unitsToDegrees(back.location.x), 1e-5);
        }
    }
}

TEST(MessageLocationTest, TagValueStopsAtTerminatorsOrTheEnd) {
    // after is an index into the whole text, not a length: for "<N>abc<D>def" the value covers 3
    // to 5 and after is 6, the next "<". In "xx<N" no ">" follows, so it is the text's length, 4.
    struct Case {
        std::u16string text;
        std::uint32_t position;
        const char16_t* terminators;
        std::u16string value;
        std::uint32_t after;
    } const cases[] = {
        {u"<N>abc<D>def", 0, MessageLocation::kOwnTerminators, u"abc", 6},
        {u"<N>abc<A>def", 0, MessageLocation::kOwnTerminators, u"abc<A>def", 12},
        {u"<N>abc<A>def", 0, MessageLocation::kForeignTerminators, u"abc", 6},
        {u"<N>abc<", 0, MessageLocation::kOwnTerminators, u"abc<", 7},
        {u"xx<N", 2, MessageLocation::kOwnTerminators, u"", 4},
        {u"<N><D>", 0, MessageLocation::kOwnTerminators, u"", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // The old content must be gone even in the rows whose value is empty.
        os::String value(u"stale");
        EXPECT_EQ(c.after,
                  MessageLocation::tagValue(os::String(c.text.c_str()), c.position, c.terminators, value));
        EXPECT_EQ(os::String(c.value.c_str()), value);
    }
}

TEST(MessageTextsTest, JoinsSecondBeforeFirst) {
    EXPECT_EQ(os::String(u"b\na"), joinMessageTexts(os::String(u"a"), os::String(u"b")));
    EXPECT_EQ(os::String(u"a"), joinMessageTexts(os::String(u"a"), os::String()));
    EXPECT_EQ(os::String(u"b"), joinMessageTexts(os::String(), os::String(u"b")));
    EXPECT_TRUE(joinMessageTexts(os::String(), os::String()).isEmpty());
}

TEST(MessageTextsTest, PhoneNumbersMatchAcrossTheTwoPrefixes) {
    // sign is what the comparison of a with b should give. "79161234567" has no recognised prefix,
    // since the plus is missing, so it is compared whole and '7' > '+' decides.
    struct Case {
        std::u16string a;
        std::u16string b;
        int sign;
    } const cases[] = {
        {u"+79161234567", u"89161234567", 0},
        {u"89161234567", u"+79161234567", 0},
        {u"+79161234567", u"+79161234567", 0},
        {u"9161234567", u"89161234567", 1},   // whole texts: '9' > '8'
        {u"9161234567", u"+79161234567", 1},  // '9' > '+'
        {u"79161234567", u"+79161234567", 1},
        {u"+79161234567", u"89161234568", -1},
        {u"+7916", u"8916123", -1},
        {u"+7", u"8", 0},
        {u"", u"", 0},
        {u"", u"8", -1},
        {u"+49301234", u"+49301234", 0},
        {u"+49301234", u"+49301235", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " / " + std::string(c.b.begin(), c.b.end()));
        const int result = comparePhoneNumbers(os::String(c.a.c_str()), os::String(c.b.c_str()));
        // Reduced to -1, 0 or 1, because only the sign of the result is promised. The swapped call
        // below must give the opposite sign, so the rule for leaving out prefixes has to treat
        // both sides alike.
        EXPECT_EQ(c.sign, (result > 0) - (result < 0));
        const int reverse = comparePhoneNumbers(os::String(c.b.c_str()), os::String(c.a.c_str()));
        EXPECT_EQ(-c.sign, (reverse > 0) - (reverse < 0));
    }
}

TEST(MessageRecordTest, NewRecordAndSendState) {
    MessageRecord record;
    EXPECT_EQ(0u, record.flags);
    EXPECT_EQ(0u, record.id);
    EXPECT_EQ(-1, record.requestId);
    EXPECT_EQ(0, record.hasLocation);
    EXPECT_FALSE(record.time.isValid());
    record.flags = MessageRecord::kIncoming | MessageRecord::kEdited;
    // Two states in a row: the second has to replace the first, not be merged into its bits. The
    // expected flags below show the state stored from bit 5 up, with sent as 2, beside the
    // incoming and edited bits.
    record.setSendState(MessageRecord::kStateFailed);
    record.setSendState(MessageRecord::kStateSent);
    EXPECT_EQ(MessageRecord::kStateSent, record.sendState());
    EXPECT_EQ(MessageRecord::kIncoming | MessageRecord::kEdited | (2u << 5), record.flags);
    // Going back to no state must clear those bits and leave the other two flags standing.
    record.setSendState(MessageRecord::kStateNone);
    EXPECT_EQ(MessageRecord::kIncoming | MessageRecord::kEdited, record.flags);
}

}  // namespace
}  // namespace tracks

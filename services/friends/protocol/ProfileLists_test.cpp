/*
 * Compares the readers and writers of profile lists with byte strings written out by hand, so that
 * a change of the wire form shows even when both directions change together. bytesOf collects what
 * a writer puts out, and readAll feeds bytes to a reader through a TalkPacketStream and checks
 * that none are left. The plain and change list tests write once, pin the bytes, then read those
 * same bytes back and apply them to a UserProfile. The last test turns to bodies that end too
 * early, over two kinds of stream, and to counts that hold nothing.
 */
#include "services/friends/protocol/ProfileLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkProtocol.h"

namespace services {
namespace {

using std::string_literals::operator""s;

// Runs write on a fresh DataWriter. The result takes its length from bytes.size() and not from a
// terminator, so zero bytes inside the output survive the comparison.
template <class Write>
std::string bytesOf(Write write) {
    os::CBufferOutputStream out(64);
    os::DataWriter writer(out);
    write(writer);
    const auto& bytes = out.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Read through the talk connection's own body stream, as the dispatcher
// does, and check that the reader took every byte.
template <class Read>
void readAll(const std::string& bytes, Read read) {
    TalkPacketStream body(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                          static_cast<std::uint32_t>(bytes.size()));
    os::DataReader reader(body);
    read(reader);
    EXPECT_EQ(body.remaining(), 0u);
}

ProfileChange entry(std::int32_t index, ProfileValue value, std::uint8_t present = 1) {
    return {index, std::move(value), present};
}

// ASSERT_EQ returns from this helper when the sizes differ, so the loop can index both lists; the
// calling test still goes on.
void expectSame(const std::vector<ProfileChange>& got, const std::vector<ProfileChange>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].index, want[i].index);
        EXPECT_EQ(got[i].present, want[i].present);
        EXPECT_TRUE(valuesEqual(got[i].value, want[i].value));
    }
}

TEST(ProfileListsTest, ValuesAreTypedByTheFieldNumber) {
    struct Case {
        std::uint32_t field;
        std::string wire;
        ProfileValue value;
    };
    // The s suffix keeps the zero bytes in each wire. The literal is split before Ann because A is
    // a hex digit and would otherwise join the escape in front of it. Numbers go low byte first:
    // 1700000000 is 0x6553F100 and becomes 00 f1 53 65. A text's length counts encoded bytes, so
    // the one character of field 40 has length 2.
    const Case cases[] = {
        {5, "\x01"s, {u"", 1, -1}},
        {5, "\x00"s, {u"", 0, -1}},
        {8, "\x2a\x00\x00\x00"s, {u"", 0, 42}},
        {18, "\x00\xf1\x53\x65"s, {u"", 0, 1700000000}},
        {18, "\xff\xff\xff\xff"s, {u"", 0, -1}},
        {0,
         "\x03\x00"
         "Ann"s,
         {u"Ann", 0, -1}},
        {22, "\x00\x00"s, {u"", 0, -1}},
        {40, "\x02\x00\xc3\xa9"s, {u"\u00e9", 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(bytesOf([&](os::DataWriter& w) { writeProfileValue(w, c.field, c.value); }), c.wire);
        readAll(c.wire,
                [&](os::DataReader& r) { EXPECT_TRUE(valuesEqual(readProfileValue(r, c.field), c.value)); });
    }
    // Only 1 is yes.
    readAll("\x02"s, [](os::DataReader& r) { EXPECT_EQ(readProfileValue(r, 5).byteValue, 0); });
    readAll("\xff"s, [](os::DataReader& r) { EXPECT_EQ(readProfileValue(r, 5).byteValue, 0); });
}

TEST(ProfileListsTest, PlainListsRoundTripAndSkipForeignNumbers) {
    // Four of the seven entries reach the wire: 23 and -3 lie outside 0..22, and entry 2 is not
    // present. In the bytes below, 0x12 is field 18 and 0x63 its value 99.
    const std::vector<ProfileChange> entries = {
        entry(0, {u"nick", 0, -1}),     entry(5, {u"", 1, -1}),          entry(8, {u"", 0, 3}),
        entry(23, {u"dropped", 0, -1}), entry(2, {u"absent", 0, -1}, 0), entry(-3, {u"dropped", 0, -1}),
        entry(18, {u"", 0, 99}),
    };
    const std::string wire = bytesOf([&](os::DataWriter& w) { writeProfileList(w, entries); });
    EXPECT_EQ(wire,
              "\x04\x00\x00\x00"
              "\x00\x04\x00nick"
              "\x05\x01"
              "\x08\x03\x00\x00\x00"
              "\x12\x63\x00\x00\x00"s);
    readAll(wire, [&](os::DataReader& r) {
        expectSame(readProfileList(r), {entries[0], entries[1], entries[2], entries[6]});
    });

    // Field 9 is not on the wire, so its text afterwards shows that reading into a profile leaves
    // the fields it does not mention alone.
    UserProfile profile;
    profile.setText(9, u"kept");
    readAll(wire, [&](os::DataReader& r) { readProfileList(r, profile); });
    EXPECT_EQ(profile.field(0).text, os::String(u"nick"));
    EXPECT_EQ(profile.byteOf(5), 1);
    EXPECT_EQ(profile.intOf(18), 99);
    EXPECT_EQ(profile.field(9).text, os::String(u"kept"));
    // Field 9 was set first but comes out between 8 and 18, and the count rises from 4 to 5.
    EXPECT_EQ(bytesOf([&](os::DataWriter& w) { writeProfileList(w, profile); }),
              "\x05\x00\x00\x00"
              "\x00\x04\x00nick"
              "\x05\x01"
              "\x08\x03\x00\x00\x00"
              "\x09\x04\x00kept"
              "\x12\x63\x00\x00\x00"s);

    // A number above 22 from the server is read by its type and kept as it
    // came; the profile leaves it out.
    readAll("\x01\x00\x00\x00\x1e\x01\x00z"s, [](os::DataReader& r) {
        expectSame(readProfileList(r), {entry(30, {u"z", 0, -1})});
    });
}

TEST(ProfileListsTest, ChangeListsCarryClearedEntriesWithoutValues) {
    // Entry 25 is dropped although it is a cleared one, so the count is 4. Fields 3 and 8 take two
    // bytes each, number and mark 1; field 5 takes three, with mark 0 before its value.
    const std::vector<ProfileChange> changes = {
        entry(1, {u"x", 0, -1}),    entry(3, {u"", 0, -1}, 0), entry(5, {u"", 1, -1}),
        entry(25, {u"", 0, -1}, 0), entry(8, {u"", 0, -1}, 0),
    };
    const std::string wire = bytesOf([&](os::DataWriter& w) { writeProfileChanges(w, changes); });
    EXPECT_EQ(wire,
              "\x04\x00\x00\x00"
              "\x01\x00\x01\x00x"
              "\x03\x01"
              "\x05\x00\x01"
              "\x08\x01"s);
    readAll(wire, [&](os::DataReader& r) {
        expectSame(readProfileChanges(r), {changes[0], changes[1], changes[2], changes[4]});
    });

    // Any mark but 1 is followed by a value.
    readAll(
        "\x02\x00\x00\x00"
        "\x05\x02\x01"
        "\x08\x07\x05\x00\x00\x00"s,
        [](os::DataReader& r) {
            // Marks 2 and 7 both leave the entry present: field 5 takes the one byte after its
            // mark, field 8 the four after its own.
            expectSame(readProfileChanges(r), {entry(5, {u"", 1, -1}), entry(8, {u"", 0, 5})});
        });

    // Applied: the cleared field goes, the others are set.
    UserProfile profile;
    // Field 3 needs a value beforehand, or its absence after the changes would prove nothing.
    profile.setText(3, u"http://old");
    readAll(wire, [&](os::DataReader& r) { profile.applyChanges(false, readProfileChanges(r)); });
    EXPECT_EQ(profile.hasField(3), 0);
    EXPECT_EQ(profile.field(1).text, os::String(u"x"));
    EXPECT_EQ(profile.byteOf(5), 1);
}

TEST(ProfileListsTest, ShortBodiesAndImpossibleCountsFail) {
    struct Case {
        const char* what;
        std::string wire;
        bool changeList;
    };
    // The bytes 40 9c 00 00 are 40000 with the low byte first, far more entries than the rest can
    // hold. The cases with counts of 1 or 2 pass such a check more easily and run out inside a
    // value, at a mark or before the next entry.
    const Case cases[] = {
        {"no count", "\x01\x00\x00"s, false},
        {"40000 entries in six bytes", "\x40\x9c\x00\x00\x00\x01\x00"s, false},
        {"40000 changes in six bytes", "\x40\x9c\x00\x00\x05\x01\x05\x01\x05\x01"s, true},
        {"a count of 2^31 - 1", "\xff\xff\xff\x7f\x00\x00"s, true},
        {"entry without its value", "\x01\x00\x00\x00\x05"s, false},
        {"number cut short", "\x01\x00\x00\x00\x08\x01\x00\x00"s, false},
        {"text longer than the body",
         "\x01\x00\x00\x00\x00\x05\x00"
         "ab"s,
         false},
        {"change without its mark", "\x01\x00\x00\x00\x00"s, true},
        {"change without its value", "\x01\x00\x00\x00\x00\x00"s, true},
        {"one entry missing", "\x02\x00\x00\x00\x05\x01"s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool talkStream : {true, false}) {
            // Over a plain memory stream, whose short reads give zeros, the
            // readers still notice the end.
            os::CMemoryInputStream memory(c.wire.data(), static_cast<std::uint32_t>(c.wire.size()));
            TalkPacketStream body(reinterpret_cast<const std::uint8_t*>(c.wire.data()),
                                  static_cast<std::uint32_t>(c.wire.size()));
            // The cast gives both arms the common base type; the two stream classes have no common
            // type of their own for the conditional.
            os::InputStream& stream = talkStream ? static_cast<os::InputStream&>(body) : memory;
            os::DataReader reader(stream);
            if (c.changeList)
                EXPECT_THROW(readProfileChanges(reader), PacketParsingException);
            else
                EXPECT_THROW(readProfileList(reader), PacketParsingException);
        }
    }
    // Counts 0 and below hold nothing.
    for (const std::string& wire : {"\x00\x00\x00\x00"s, "\xff\xff\xff\xff"s}) {
        // The second wire is -1 as an int32. readAll also proves that the four count bytes were
        // taken although no entry follows.
        readAll(wire, [](os::DataReader& r) { EXPECT_TRUE(readProfileList(r).empty()); });
        readAll(wire, [](os::DataReader& r) { EXPECT_TRUE(readProfileChanges(r).empty()); });
    }
}

}  // namespace
}  // namespace services

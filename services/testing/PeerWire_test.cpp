// The peers' own frame and message codec, against bytes written out by
// hand, and the cloud store's rules for what a client's post does.
#include "services/testing/PeerWire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/testing/CloudStore.h"

namespace services::testing {
namespace {

// Each byte gives two upper-case digits, with one space between bytes and none at the ends: the
// bytes 9 and 0xAC read "09 AC". The expected strings below are compared with this as text, so
// they must keep the same layout.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps c >> 4 within 0 to 15. Where char is signed, a byte such as 0xAC
    // would otherwise be negative and index before the digits.
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Zero bytes survive here because push_back adds them like any other, whereas a string built from
// a plain literal would end at the first one.
std::string bytesOf(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// The expected bytes are a four-byte little-endian header length, the header's fields and then the
// body. In the first row the length is 9, AC 02 is the body size 300 (0x2C + 2 * 128) and 20 05 is
// transaction 5. An empty body and an absent transaction write no field. A transaction of -1 is
// extended to 64 bits, so it takes nine FF bytes and a final 01.
TEST(PeerWire, FramesCarryTheHeaderFieldsThatApply) {
    const struct {
        const char* what;
        Frame frame;
        const char* bytes;
    } cases[] = {
        {"request with a body", Frame{8, 0, 5, std::string(300, 'x')},
         "09 00 00 00 08 08 10 00 18 AC 02 20 05"},
        {"notice without body or transaction", Frame{0, 2, std::nullopt, {}}, "04 00 00 00 08 00 10 02"},
        {"negative transaction takes ten bytes", Frame{7, 1, -1, {}},
         "0F 00 00 00 08 07 10 01 20 FF FF FF FF FF FF FF FF FF 01"},
    };
    for (const auto& c : cases) {
        const std::string frame = encodeFrame(c.frame);
        // The first length byte alone is enough because these headers are far shorter than 256
        // bytes. In the first row the body starts at 4 + 9 = 13.
        const std::size_t head = 4 + static_cast<unsigned char>(frame[0]);
        EXPECT_EQ(hex(frame.substr(0, head)), c.bytes) << c.what;
        EXPECT_EQ(frame.substr(head), c.frame.body) << c.what;
    }
    // The id 9 is set but must not appear: with withoutMessageId on, the header is just the two
    // bytes of the service field.
    Frame broken{7, 9, std::nullopt, {}};
    broken.withoutMessageId = true;
    EXPECT_EQ(hex(encodeFrame(broken)), "02 00 00 00 08 07");
}

TEST(PeerWire, ReaderCutsFramesAsBytesComeAndRefusesBadHeaders) {
    // Two frames fed one byte at a time.
    const std::string stream =
        encodeFrame(Frame{7, 0, 3, "abc"}) + encodeFrame(Frame{0, 2, std::nullopt, {}});
    // One reader takes the whole stream, because it has to keep the unfinished frame between two
    // calls of feed.
    FrameReader reader;
    std::vector<Frame> frames;
    std::string why;
    for (char c : stream) {
        // After each byte the reader is emptied until it reports something other than a frame, so
        // a frame comes out with its own last byte and an incomplete one never comes out early.
        reader.feed(&c, 1);
        Frame f;
        while (reader.next(f, why) == FrameReader::Result::kFrame) frames.push_back(f);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].service, 7);
    EXPECT_EQ(frames[0].transaction, 3);
    EXPECT_EQ(frames[0].body, "abc");
    EXPECT_EQ(frames[1].messageId, 2);
    // A missing transaction must stay distinct from transaction 0, so the field is asked for its
    // presence and not for a value.
    EXPECT_FALSE(frames[1].transaction.has_value());
    EXPECT_EQ(reader.buffered(), 0u);

    // Each size is just past its limit: 01 00 01 00 is 1 + 65536 = 65537, and 81 80 80 08 is 1 + 8
    // * 2^21 = 16777217. The first row holds only the length, so it must be refused without
    // waiting for a header. In the last row 0x80 announces another byte, but the header ends
    // there.
    const struct {
        const char* what;
        std::string bytes;
        const char* why;
    } bad[] = {
        {"header length above 64 KiB", bytesOf({0x01, 0x00, 0x01, 0x00}), "header length 65537"},
        {"no message_id", bytesOf({2, 0, 0, 0, 0x08, 0x07}), "a header without message_id"},
        {"service 5 is no service", bytesOf({4, 0, 0, 0, 0x08, 0x05, 0x10, 0x00}),
         "a header without a valid service_id"},
        {"negative body size",
         bytesOf({15, 0, 0, 0, 0x08, 0x07, 0x10, 0x00, 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                  0xFF, 0x01}),
         "body size -1"},
        {"body above 16 MiB", bytesOf({9, 0, 0, 0, 0x08, 0x07, 0x10, 0x00, 0x18, 0x81, 0x80, 0x80, 0x08}),
         "body size 16777217"},
        {"cut varint", bytesOf({2, 0, 0, 0, 0x08, 0x80}), "a header that does not parse"},
    };
    for (const auto& c : bad) {
        // A reader of its own for each row keeps the bytes of a refused header from reaching the
        // next row.
        FrameReader r;
        r.feed(c.bytes.data(), c.bytes.size());
        Frame f;
        std::string reason;
        EXPECT_EQ(r.next(f, reason), FrameReader::Result::kBad) << c.what;
        EXPECT_EQ(reason, c.why) << c.what;
    }
}

TEST(PeerWire, FieldsReadBackWhatTheWriterWrote) {
    WireWriter inner;
    inner.bytes(1, "key").bytes(2, "").bytes(3, "Üd");
    WireWriter outer;
    // Field 3 is written twice to make a repeated field, and -2 is there to show that a negative
    // value comes back through int32 with its sign.
    outer.varint(1, 300).fixed32(2, 0xA1B2C3D4).message(3, inner).message(3, inner).varint(4, -2);
    WireFields fields;
    ASSERT_TRUE(fields.parse(outer.data()));
    EXPECT_EQ(fields.int32(1), 300);
    EXPECT_EQ(fields.uint32(2), 0xA1B2C3D4u);
    EXPECT_EQ(fields.all(3).size(), 2u);
    EXPECT_EQ(fields.int32(4), -2);
    EXPECT_FALSE(fields.has(5));
    WireFields setting;
    // Both occurrences of field 3 hold the same bytes, so the result does not depend on which of
    // them bytes(3) picks.
    ASSERT_TRUE(setting.parse(fields.bytes(3)));
    // An empty value is still written, with length 0, so the field counts as present; bytes(2)
    // alone could not show that.
    EXPECT_TRUE(setting.has(2));
    EXPECT_EQ(setting.bytes(2), "");
    EXPECT_EQ(setting.bytes(3), "Üd");
    // A length beyond the end, a group and field number 0 are refused.
    for (const std::string& broken : {bytesOf({0x0A, 0x05, 'a'}), bytesOf({0x0B}), bytesOf({0x00, 0x01})}) {
        // 0x0A opens field 1 with a length of 5 but one byte follows, 0x0B is field 1 with the
        // wire type of a group start, and 0x00 is a tag with number 0.
        EXPECT_FALSE(fields.parse(broken)) << hex(broken);
    }
}

// A PostClientState with the given kinds: {kind, data, commit id}.
struct Sent {
    CloudKind kind;
    std::string data;
    std::uint32_t commit;
};
// Data goes into the message in field 1 and commit ids into the one in field 3, and the kind picks
// the field number inside each. Every entry therefore adds to both messages.
std::string post(const std::vector<Sent>& kinds) {
    WireWriter data;
    WireWriter commits;
    for (const Sent& s : kinds) {
        data.bytes(syncDataField(s.kind), s.data);
        commits.varint(commitIdField(s.kind), s.commit);
    }
    return WireWriter().message(1, data).message(3, commits).data();
}

// Data is stored only when it rests on the server's present commit and differs from what is held:
// "W2" on commit 4 becomes commit 5, while "W1" on 4 stays at 4. A client on commit 3 is sent "W1"
// and 4 instead, and commit 9, which is ahead of the server, is also reported as a problem.
TEST(CloudStore, StoresOnlyNewDataOnTheServersCommitAndAnswersWithTheServersState) {
    const struct {
        const char* what;
        std::vector<Sent> sent;
        bool stored;
        // The reply's commit ids and data for waypoints and settings.
        std::uint32_t waypointsCommit;
        std::string waypointsData;
        // A kind the client did not send is expected as commit 0 and empty data, which is how an
        // absent field reads.
        std::uint32_t settingsCommit;
        std::vector<std::string> problems;
    } cases[] = {
        // The server holds waypoints "W1" at commit 4 and settings "S" at 2.
        {"new waypoints on the server's commit", {{CloudKind::kWaypoints, "W2", 4}}, true, 5, "W2", 0, {}},
        {"a client behind gets the server's data",
         {{CloudKind::kWaypoints, "old", 3}},
         false,
         4,
         "W1",
         0,
         {}},
        {"the same data makes no new commit",
         {{CloudKind::kWaypoints, "W1", 4}, {CloudKind::kSettings, "S", 2}},
         false,
         4,
         "W1",
         2,
         {}},
        {"a commit the server never gave",
         {{CloudKind::kSettings, "X", 9}},
         false,
         0,
         "",
         2,
         {"settings rests on commit 9 that the server never gave"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A post can change the store, so each row starts from a new one with the same two
        // entries.
        CloudStore store;
        store.put(CloudKind::kWaypoints, "W1", 4);
        store.put(CloudKind::kSettings, "S", 2);
        CloudStore::Outcome outcome;
        ASSERT_TRUE(store.post(post(c.sent), outcome));
        EXPECT_EQ(outcome.stored, c.stored);
        EXPECT_EQ(outcome.problems, c.problems);
        WireFields reply;
        WireFields data;
        WireFields commits;
        ASSERT_TRUE(reply.parse(outcome.reply));
        ASSERT_TRUE(data.parse(reply.bytes(1)));
        ASSERT_TRUE(commits.parse(reply.bytes(3)));
        // An absent field would also read as empty data, so the presence of the data message is
        // checked by itself.
        EXPECT_TRUE(reply.has(1));
        // Only the kinds the client sent come back.
        EXPECT_FALSE(commits.has(commitIdField(CloudKind::kFindHistory)));
        EXPECT_EQ(commits.uint32(commitIdField(CloudKind::kWaypoints)), c.waypointsCommit);
        EXPECT_EQ(data.bytes(syncDataField(CloudKind::kWaypoints)), c.waypointsData);
        EXPECT_EQ(commits.uint32(commitIdField(CloudKind::kSettings)), c.settingsCommit);
    }
    CloudStore store;
    CloudStore::Outcome outcome;
    // The two bytes announce nine bytes of field 1 and then end, so the post cannot be parsed and
    // is refused as a whole.
    EXPECT_FALSE(store.post(bytesOf({0x0A, 0x09}), outcome));
    std::vector<std::string> problems;
    const std::string ack = WireWriter().message(2, WireWriter().varint(1, 1)).data();
    // The acknowledgement is well formed, so the call succeeds; that this empty store never gave
    // commit 1 is reported only through problems.
    ASSERT_TRUE(store.acknowledge(ack, problems));
    EXPECT_EQ(problems,
              std::vector<std::string>{"settings acknowledged at commit 1 that the server never gave"});
}

TEST(CloudStore, DumpListsCommitsAndEverySetting) {
    WireWriter settings;
    settings.message(1, WireWriter().bytes(1, "Units").bytes(2, "1").bytes(3, "Car"));
    settings.message(1, WireWriter().bytes(1, "HomeName").bytes(2, "a\tb\\c\nd").bytes(3, "Car"));
    // Without field 3 the dump has no profile to put first, so this one is listed as an entry with
    // name and value only.
    settings.message(1, WireWriter().bytes(1, "_ActualProfile").bytes(2, "Car"));
    CloudStore store;
    store.put(CloudKind::kSettings, settings.data(), 3);
    EXPECT_EQ(store.dump(),
              "commit waypoints 0\nbytes waypoints 0\n"
              "commit settings 3\nbytes settings " +
                  std::to_string(settings.data().size()) +
                  "\n"
                  "commit find_history 0\nbytes find_history 0\n"
                  "setting Car\tUnits\t1\n"
                  "setting Car\tHomeName\ta\\tb\\\\c\\nd\n"
                  "entry _ActualProfile\tCar\n");
}

}  // namespace
}  // namespace services::testing

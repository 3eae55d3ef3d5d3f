/*
 * Pins the bytes the generated messages write and accept, and how they treat presence, defaults,
 * merging and reused storage. Messages are filled through setters or parsed from bytes written out
 * by hand, serialized again and compared as hex text. In those bytes a tag is the field number
 * times eight plus the wire type, so 0x10 is field 2 as a varint and 0x0A is field 1 with a
 * length. The tests share helpers but no message objects, and those that expect a complaint from
 * the run time capture stderr around the call that makes it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreams.h"
#include "base/text/String.h"
#include "proto/Common.pb.h"
#include "proto/CommonHeader.pb.h"
#include "proto/TransportService.pb.h"
#include "proto/auth/Auth.pb.h"
#include "proto/cloud/Cloud.pb.h"
#include "proto/news/News.pb.h"
#include "proto/online_poi/OnlinePOI.pb.h"
#include "proto/push/PushNotificationAction.pb.h"
#include "proto/speedcam/SpeedCam.pb.h"
#include "proto/speedcam/SpeedCamV2.pb.h"
#include "proto/testing/Chain.pb.h"
#include "proto/testing/Leaf.pb.h"

namespace {

using os::protobuf::Message;

// Takes ints so that hex numbers, characters and computed lengths can stand in one list without
// narrowing errors; each is cut to its low eight bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// A failure is recorded with EXPECT_TRUE because ASSERT_TRUE returns without a value and cannot
// stand in a function that returns one. A message with nothing set gives an empty vector.
std::vector<std::uint8_t> serialize(const Message& m) {
    os::ByteBuffer buffer;
    EXPECT_TRUE(os::protobuf::serializeToBuffer(m, buffer));
    return std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

// The parse starts from an emptied message: fields left from an earlier parse are gone afterwards,
// which the tests that reuse one message rely on.
bool parse(Message& m, const std::vector<std::uint8_t>& data) {
    return os::protobuf::parseFromData(m, data.data(), data.size());
}

// Comparing these texts instead of the vectors makes a failed expectation print both byte rows
// readably.
std::string hex(const std::vector<std::uint8_t>& data) {
    std::string out;
    // Room for two digits, the space and the terminating zero: 0xAC becomes "AC ".
    char digits[4];
    for (std::uint8_t b : data) {
        std::snprintf(digits, sizeof digits, "%02X ", b);
        out += digits;
    }
    return out;
}

// The bytes the services and files expect, and what comes back from them.
TEST(MessageWireTest, MessagesWriteTheBytesPeersExpect) {
    struct Case {
        const char* name;
        // Returns a new object that the caller must own. The std::function lets lambdas returning
        // different message classes share one pointer type.
        std::function<Message*()> make;
        std::vector<std::uint8_t> wire;
    };
    const std::vector<Case> cases = {
        {"header of a request",
         [] {
             // 300 needs two varint bytes: its low seven bits are 0x2C, written as AC with the
             // continuation bit, and 300 >> 7 leaves 02.
             auto* h = new proto::common::MessageHeader;
             h->set_service_id(proto::AUTH);
             h->set_message_id(0);
             h->set_body_size(300);
             h->set_transaction_id(5);
             return h;
         },
         bytes({0x08, 0x08, 0x10, 0x00, 0x18, 0xAC, 0x02, 0x20, 0x05})},
        {"header without a body",
         [] {
             // Both values are zero and are still written, because a field that was set counts as
             // present whatever its value. The two fields never set leave no bytes.
             auto* h = new proto::common::MessageHeader;
             h->set_service_id(proto::TRANSPORT);
             h->set_message_id(0);
             return h;
         },
         bytes({0x08, 0x00, 0x10, 0x00})},
        {"commit ids, settings first",
         [] {
             // 130 is just past what one varint byte holds: the low seven bits are 2, written as
             // 82, followed by 01.
             auto* c = new proto::cloud::CommitId;
             c->set_settings(3);
             c->set_waypoints(0);
             c->set_find_history(130);
             return c;
         },
         bytes({0x08, 0x03, 0x10, 0x00, 0x18, 0x82, 0x01})},
        {"two-byte tags",
         [] {
             // Field numbers from 16 up need a second tag byte. 98 03 decodes to 0x18 + (3 << 7) =
             // 408, which is 51 * 8, so field 51 as a varint.
             auto* m = new proto::online_poi::OnlinePOIMask;
             m->set_name(true);
             m->set_stars(true);
             return m;
         },
         bytes({0x28, 0x01, 0x98, 0x03, 0x01})},
        {"a float",
         [] {
             // A float travels as its four IEEE bytes, lowest first: 4.5 is 0x40900000, so 00 00
             // 90 40 behind the fixed32 tag 0D.
             auto* r = new proto::online_poi::Rating;
             r->set_score(4.5f);
             return r;
         },
         bytes({0x0D, 0x00, 0x00, 0x90, 0x40})},
        {"news action",
         [] {
             auto* a = new proto::push::ShowNewsAction;
             a->set_news_id(300);
             return a;
         },
         bytes({0x08, 0xAC, 0x02})},
        {"push action with empty bytes",
         [] {
             // Asking for the mutable buffer is enough to make the field present, so a tag and a
             // zero length are written although no byte was put in.
             auto* a = new proto::push::PushNotificationAction;
             a->set_type(proto::push::SHOW_NEWS);
             a->mutable_action();
             return a;
         },
         bytes({0x08, 0x00, 0x12, 0x00})},
        {"declared 2 before 1, written in number order",
         [] {
             // The setters run in the opposite order to the field numbers, and the bytes still
             // follow the numbers: 08 09 for the class, then 10 1E for 30.
             auto* v = new proto::speedcam::VehicleSpeedLimit;
             v->set_speed_limit(30);
             v->set_vehicle_class(9);
             return v;
         },
         bytes({0x08, 0x09, 0x10, 0x1E})},
        {"07:30",
         [] {
             // The minute is field 1 and the hour field 2, so 30 (1E) comes before 7 on the wire.
             auto* t = new proto::speedcam_v2::TimeSpan_TimeOfDay;
             t->set_hour(7);
             t->set_minute(30);
             return t;
         },
         bytes({0x08, 0x1E, 0x10, 0x07})},
        {"session field of the transport's first request",
         [] {
             // The tag 15 is 2 * 8 + 5, a fixed32, so the small value 7 still takes four bytes.
             auto* r = new proto::transport::InitRequest;
             r->set_session_id(7);
             return r;
         },
         bytes({0x15, 0x07, 0x00, 0x00, 0x00})},
        {"a present false",
         [] {
             // False differs from not set: it is written as 20 00, where an unset flag would leave
             // nothing.
             auto* r = new proto::auth::CreateAccountRequest;
             r->set_is_male(false);
             return r;
         },
         bytes({0x20, 0x00})},
        {"a present empty text",
         [] {
             auto* l = new proto::common::Language;
             l->set_code(os::String());
             return l;
         },
         bytes({0x0A, 0x00})},
        {"an absent text", [] { return new proto::common::Language; }, bytes({})},
        {"news mask with every flag off",
         [] {
             auto* m = new proto::news::NewsMask;
             m->set_time(false);
             m->set_title(false);
             m->set_body(false);
             return m;
         },
         bytes({0x08, 0x00, 0x10, 0x00, 0x18, 0x00})},
        {"a rectangle",
         [] {
             // Each corner is a sub-message of ten bytes (0A): two coordinates of one tag byte and
             // four value bytes. Negative coordinates stay at four bytes, -4 being FC FF FF FF,
             // unlike the varint -1 in the case below.
             auto* r = new proto::common::ArcRect;
             r->mutable_min_point()->set_x(-1);
             r->mutable_min_point()->set_y(2);
             r->mutable_max_point()->set_x(3);
             r->mutable_max_point()->set_y(-4);
             return r;
         },
         bytes({0x0A, 0x0A, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0x15, 0x02, 0x00, 0x00, 0x00,
                0x12, 0x0A, 0x0D, 0x03, 0x00, 0x00, 0x00, 0x15, 0xFC, 0xFF, 0xFF, 0xFF})},
        {"a negative int32 takes ten bytes",
         [] {
             // An int32 is widened to 64 bits before it is written as a varint. At seven bits a
             // byte, -1 fills nine bytes of FF and leaves one bit for a tenth, 01.
             auto* k = new proto::test::Kinds;
             k->set_signed_value(-1);
             // needed is a required field; without it the bytes would be written, but the parse
             // back in the loop would fail. Its tag is A0 01, field 20.
             k->set_needed(1);
             return k;
         },
         bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xA0, 0x01, 0x01})},
        {"repeated values one tag each, never packed",
         [] {
             // Every element repeats its tag: 20 for the varints 1 and 300, and 3D, field 7 as a
             // fixed32, for the word.
             auto* k = new proto::test::Kinds;
             k->add_numbers(1);
             k->add_numbers(300);
             k->add_words(2);
             k->set_needed(0);
             return k;
         },
         bytes({0x20, 0x01, 0x20, 0xAC, 0x02, 0x3D, 0x02, 0x00, 0x00, 0x00, 0xA0, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Message> m(c.make());
        // The size is worked out separately from the writing, so it is held to the expected length
        // on its own.
        EXPECT_EQ(m->ByteSize(), int(c.wire.size()));
        EXPECT_EQ(hex(serialize(*m)), hex(c.wire));
        // New() gives an empty message of the same class, so the way back is tested without naming
        // the type in the table.
        std::unique_ptr<Message> back(m->New());
        // Parses the expected bytes and not the ones just written, so reading is checked even when
        // writing went wrong. A failure here ends the whole test, not just this case.
        ASSERT_TRUE(parse(*back, c.wire));
        EXPECT_EQ(hex(serialize(*back)), hex(c.wire));
        EXPECT_EQ(back->GetTypeName(), m->GetTypeName());
    }
}

// The C++ class joins nested names with an underscore, while the wire name joins them with a
// point. The names are compared as UTF-16 text.
TEST(MessageWireTest, TypeNamesJoinNestedNamesWithPoints) {
    EXPECT_EQ(proto::speedcam::WarnsHeader().GetTypeName(), os::String(u"proto.speedcam.WarnsHeader"));
    EXPECT_EQ(proto::speedcam_v2::TimeSpan_TimeOfDay().GetTypeName(),
              os::String(u"proto.speedcam_v2.TimeSpan.TimeOfDay"));
    EXPECT_EQ(proto::transport::OpenedSessionsList_SessionInfo().GetTypeName(),
              os::String(u"proto.transport.OpenedSessionsList.SessionInfo"));
    EXPECT_EQ(proto::common::ArcPoint().InitializationErrorString(),
              os::String(u"(cannot determine missing fields for lite message)"));
}

TEST(MessageWireTest, MalformedInputIsRefused) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> wire;
    };
    // Other tests here parse a MessageHeader with only service_id or only message_id set, so a
    // refusal below comes from the bytes and not from a missing field. AC and 98 both carry a
    // continuation bit with nothing after it; 2D promises four bytes and gets two; a 64-bit varint
    // has at most ten bytes; 0C ends a group that was never opened. 7A shows that even a field
    // that would be skipped has its length checked.
    const std::vector<Case> cases = {
        {"truncated varint", bytes({0x10, 0xAC})},
        {"truncated tag", bytes({0x98})},
        {"truncated fixed32", bytes({0x2D, 0x01, 0x02})},
        {"length beyond the input", bytes({0x0A, 0x05, 0x08, 0x01})},
        {"eleven-byte varint",
         bytes({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        {"stray end-group", bytes({0x10, 0x01, 0x0C, 0x18, 0x02})},
        {"zero tag in the middle", bytes({0x10, 0x01, 0x00, 0x18, 0x02})},
        {"unknown field cut short", bytes({0x7A, 0x04, 0x01})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proto::common::MessageHeader h;
        EXPECT_FALSE(parse(h, c.wire));
    }
    // A sub-message must end exactly at its length.
    proto::common::ArcRect rect;
    EXPECT_FALSE(parse(rect, bytes({0x0A, 0x03, 0x0D, 0x01, 0x00})));
}

TEST(MessageWireTest, NestingStopsAfterAHundredLevels) {
    // Gives the bytes of a Chain nested depth times, with the value 7 in the innermost. Depth 1 is
    // 0A 02 10 07.
    const auto chain = [](int depth) {
        // Built from the inside out: each level wraps the one below.
        std::vector<std::uint8_t> inner = bytes({0x10, 0x07});
        for (int i = 0; i < depth; ++i) {
            std::vector<std::uint8_t> outer = bytes({0x0A});
            std::uint32_t n = static_cast<std::uint32_t>(inner.size());
            // The length is a varint of its own. Each level adds two bytes while it fits in seven
            // bits; at level 64 the inner message has reached 128 bytes and its length becomes 80
            // 01, so deeper levels add three.
            while (n >= 0x80) {
                outer.push_back(static_cast<std::uint8_t>(n | 0x80));
                n >>= 7;
            }
            outer.push_back(static_cast<std::uint8_t>(n));
            outer.insert(outer.end(), inner.begin(), inner.end());
            // The message just wrapped becomes the inner one of the next round.
            inner.swap(outer);
        }
        return inner;
    };
    proto::test::Chain top;
    ASSERT_TRUE(parse(top, chain(100)));
    const proto::test::Chain* c = &top;
    int levels = 0;
    // Walks down by has_next, since next() on the last level would still return something, the
    // default instance, and the loop would not end by itself.
    while (c->has_next()) {
        c = &c->next();
        ++levels;
    }
    EXPECT_EQ(levels, 100);
    EXPECT_EQ(c->value(), 7u);
    // c points into top, so the level count and the value are read before this parse empties the
    // message again. One level more than the limit fails the whole parse.
    EXPECT_FALSE(parse(top, chain(101)));
}

TEST(MessageWireTest, UndeclaredEnumValuesAreDroppedAndNotWrittenBack) {
    {
        proto::transport::Error e;
        // 7 is no declared code. The parse still succeeds and goes on to the service id behind it;
        // the code then reads as its default, and writing gives only 10 08.
        ASSERT_TRUE(parse(e, bytes({0x08, 0x07, 0x10, 0x08})));
        EXPECT_FALSE(e.has_code());
        EXPECT_EQ(e.code(), proto::transport::TRANSPORT_SESSION_INVALID);
        EXPECT_TRUE(e.has_service_id());
        EXPECT_EQ(hex(serialize(e)), hex(bytes({0x10, 0x08})));
    }
    {
        proto::auth::LoginRequest r;
        ASSERT_TRUE(parse(r, bytes({0x08, 0x0C})));
        EXPECT_FALSE(r.has_login_type());
        EXPECT_EQ(r.login_type(), proto::auth::LOGIN_TYPE_0);
        // The dropped 12 was the only field, so nothing is left to write.
        EXPECT_TRUE(serialize(r).empty());
    }
    {
        // A declared value read before an undeclared one stays.
        proto::common::MessageHeader h;
        // The field comes twice, first as 8 and then as the undeclared 5. The second is dropped,
        // so it neither replaces nor clears the first.
        ASSERT_TRUE(parse(h, bytes({0x08, 0x08, 0x08, 0x05})));
        EXPECT_TRUE(h.has_service_id());
        EXPECT_EQ(h.service_id(), proto::AUTH);
    }
    {
        proto::cloud::CloudError e;
        // Here the undeclared value comes first, so the field behind it shows that reading resumes
        // at the right byte.
        ASSERT_TRUE(parse(e, bytes({0x18, 0x02, 0x08, 0x02})));
        EXPECT_FALSE(e.has_common_error());
        EXPECT_EQ(e.common_error(), proto::SERVICE_UNAVAILABLE);
        EXPECT_EQ(hex(serialize(e)), hex(bytes({0x08, 0x02})));
    }
    {
        // Negative and repeated: only declared values join the list.
        proto::test::Kinds k;
        // Three values are offered for the list, 1, 3 and 2, and two join it in the order they
        // came. The ten-byte varint is -1 for the single colour, and A0 01 00 sets the required
        // needed, without which the parse would fail.
        ASSERT_TRUE(parse(k, bytes({0x28, 0x01, 0x28, 0x03, 0x28, 0x02, 0x30, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xA0, 0x01, 0x00})));
        ASSERT_EQ(k.colours_size(), 2);
        EXPECT_EQ(k.colours(0), proto::test::Kinds::RED);
        EXPECT_EQ(k.colours(1), proto::test::Kinds::GREEN);
        EXPECT_FALSE(k.has_colour());
        EXPECT_EQ(k.colour(), proto::test::Kinds::GREEN);
    }
}

TEST(MessageWireTest, UnknownFieldsAreSkippedAndLeftOut) {
    // Each wire type under numbers the header lacks, between its own fields.
    const std::vector<std::uint8_t> wire =
        bytes({0x08, 0x07, 0x78, 0x05,                                // 15: varint
               0x7D, 0x01, 0x02, 0x03, 0x04,                          // 15: fixed32
               0x79, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // fixed64
               0x7A, 0x02, 0xAA, 0xBB,                                // 15: bytes
               0x7B, 0x78, 0x01, 0x7C,                                // 15: group
               0x10, 0x09});
    // The group is skipped up to its matching end: 7B opens field 15, 78 01 is a field inside it
    // and 7C (15 * 8 + 4) closes it. If any skip took a byte too many or too few, the 10 09 at the
    // end would not come out as message_id 9.
    proto::common::MessageHeader h;
    ASSERT_TRUE(parse(h, wire));
    EXPECT_EQ(h.service_id(), proto::CLOUD_SYNC);
    EXPECT_EQ(h.message_id(), 9);
    EXPECT_EQ(hex(serialize(h)), hex(bytes({0x08, 0x07, 0x10, 0x09})));
    // A known number with another wire type is unknown too.
    ASSERT_TRUE(parse(h, bytes({0x0D, 0x01, 0x00, 0x00, 0x00, 0x10, 0x02})));
    // 0D is field 1 as a fixed32, where service_id is a varint, so its four bytes are skipped. The
    // 7 from the parse before is gone as well.
    EXPECT_FALSE(h.has_service_id());
    EXPECT_EQ(h.message_id(), 2);
}

TEST(MessageWireTest, RepeatedAndSingularFieldsMergeAsTheyArrive) {
    // A packed block reads like the same values one by one.
    proto::news::PostGetNewsByIds packed, plain;
    // 0A 03 announces three bytes holding two values, 1 and AC 02 = 300. The 5 after it comes with
    // a tag of its own, so both forms may be mixed in one field and their elements line up in
    // order.
    ASSERT_TRUE(parse(packed, bytes({0x0A, 0x03, 0x01, 0xAC, 0x02, 0x08, 0x05})));
    ASSERT_TRUE(parse(plain, bytes({0x08, 0x01, 0x08, 0xAC, 0x02, 0x08, 0x05})));
    ASSERT_EQ(packed.ids_size(), 3);
    EXPECT_EQ(packed.ids(1), 300u);
    EXPECT_EQ(hex(serialize(packed)), hex(serialize(plain)));
    proto::test::Kinds words;
    // The same holds for fixed32 elements: 3A 08 is field 7 with eight bytes, which makes two
    // words of four bytes each.
    ASSERT_TRUE(parse(words, bytes({0x3A, 0x08, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0xA0, 0x01, 0x00})));
    ASSERT_EQ(words.words_size(), 2);
    EXPECT_EQ(words.words(1), 2u);

    // A singular scalar given twice keeps the second; a sub-message given
    // twice merges both.
    proto::online_poi::OnlinePOI poi;
    // The first position carries only x = 10 and the second only y = 20. Neither is complete
    // alone, as a point requires both, so required fields can be judged only after the whole input
    // is merged. The id, given as 1 and then 2, ends as 2.
    ASSERT_TRUE(parse(poi, bytes({0x08, 0x01, 0x22, 0x05, 0x0D, 0x0A, 0x00, 0x00, 0x00, 0x08, 0x02, 0x22,
                                  0x05, 0x15, 0x14, 0x00, 0x00, 0x00})));
    EXPECT_EQ(poi.id(), 2u);
    EXPECT_EQ(poi.position().x(), 10);
    EXPECT_EQ(poi.position().y(), 20);
    EXPECT_TRUE(poi.IsInitialized());
}

TEST(MessageWireTest, RequiredFieldsAreCheckedThroughEverySubMessage) {
    // Only one of the point's two required coordinates is set, and copying the point into the
    // rectangle below carries the gap along.
    proto::common::ArcPoint half;
    half.set_x(1);
    EXPECT_FALSE(half.IsInitialized());
    proto::common::ArcRect rect;
    *rect.mutable_min_point() = half;
    rect.mutable_max_point()->set_x(1);
    rect.mutable_max_point()->set_y(1);
    EXPECT_FALSE(rect.IsInitialized());
    rect.mutable_min_point()->set_y(2);
    EXPECT_TRUE(rect.IsInitialized());
    // The corner is itself required, so clearing it makes the rectangle incomplete even though the
    // other corner is whole.
    rect.clear_max_point();
    EXPECT_FALSE(rect.IsInitialized());

    proto::common::Polygon area;
    // Nothing in a polygon is required by itself, so an empty one is complete and takes no bytes.
    EXPECT_TRUE(area.IsInitialized());
    EXPECT_EQ(area.ByteSize(), 0);
    // The missing y lies two repeated levels down, in a point of a hole, and still makes the
    // polygon incomplete.
    area.add_holes()->add_points()->set_x(5);
    EXPECT_FALSE(area.IsInitialized());

    // A parse keeps what it read but fails, with the run time's line.
    proto::speedcam::WarnsHeader header;
    testing::internal::CaptureStderr();
    // 30 2A is field 6 with the value 42. It is well-formed, so the refusal comes only from the
    // required fields that are absent.
    EXPECT_FALSE(parse(header, bytes({0x30, 0x2A})));
    const std::string logged = testing::internal::GetCapturedStderr();
    // The whole line is compared, including the run time's own source position, so a change to
    // that message or its place has to be followed here.
    EXPECT_EQ(
        logged,
        "[libprotobuf ERROR google/protobuf/message_lite.cc:133] Can't parse message of type "
        "\"proto.speedcam.WarnsHeader\" because it is missing required fields: (cannot determine missing "
        "fields for lite message)\n");
    EXPECT_EQ(header.index_offset(), 42u);
    // Writing does not ask for the required fields.
    EXPECT_EQ(hex(serialize(header)), hex(bytes({0x30, 0x2A})));
}

TEST(MessageWireTest, TextsTravelAsLenientUtf8) {
    const auto withCode = [](const std::vector<std::uint8_t>& utf8) {
        // One byte is written for the length, which is a valid varint only up to 127; the texts in
        // both tables stay far below that.
        std::vector<std::uint8_t> wire = bytes({0x0A, static_cast<int>(utf8.size())});
        wire.insert(wire.end(), utf8.begin(), utf8.end());
        return wire;
    };
    struct Read {
        const char* name;
        std::vector<std::uint8_t> utf8;
        std::u16string text;
    };
    // An ill-formed text does not fail the parse: the field is present and the text empty, even
    // where good characters came first. A zero byte ends the text and keeps what stood before it.
    // The boundary cases sit next to each other: E0 9F BF would be U+07FF, which two bytes can
    // hold, so it is refused, while E0 A0 80 is U+0800; ED 9F BF is U+D7FF, and ED A0 80 would be
    // the surrogate U+D800.
    const std::vector<Read> reads = {
        {"ends at a zero byte", bytes({'a', 'b', 0x00, 'c', 'd'}), u"ab"},
        {"cut sequence", bytes({'a', 0xE2, 0x82}), u""},
        {"ill-formed", bytes({'a', 0xFF, 'b'}), u""},
        {"beyond the basic plane", bytes({0xF0, 0x9F, 0x98, 0x80, 'x'}), u"\U0001F600x"},
        {"umlaut", bytes({0xC3, 0xBC}), u"\u00FC"},
        {"two- and three-byte after ASCII", bytes({'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 'z'}),
         u"a\u00E9\u20ACz"},
        {"zero byte after a longer sequence", bytes({0xC3, 0xA9, 0x00, 'x'}), u"\u00E9"},
        {"ill-formed after a longer sequence", bytes({0xC3, 0xA9, 0xFF}), u""},
        {"lead without its trail", bytes({0xC3, 'A'}), u""},
        {"cut after a longer sequence", bytes({0xC3, 0xA9, 0xE2, 0x82}), u""},
        {"overlong three-byte form", bytes({0xE0, 0x9F, 0xBF}), u""},
        {"lowest three-byte form", bytes({0xE0, 0xA0, 0x80}), u"\u0800"},
        {"encoded surrogate", bytes({0xC3, 0xA9, 0xED, 0xA0, 0x80}), u""},
        {"highest below the surrogates", bytes({0xED, 0x9F, 0xBF}), u"\uD7FF"},
        {"pair after a longer sequence", bytes({0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9}),
         u"\u00E9\U0001F600\u00E9"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.name);
        proto::common::Language l;
        ASSERT_TRUE(parse(l, withCode(r.utf8)));
        EXPECT_TRUE(l.has_code());
        // The length is passed along with the pointer; for U+1F600 and x it is 3, because the
        // first takes two UTF-16 units.
        EXPECT_EQ(l.code(), os::String(r.text.c_str(), static_cast<std::uint32_t>(r.text.size())));
    }

    struct Write {
        const char* name;
        std::u16string text;
        std::vector<std::uint8_t> utf8;
        bool logged;
    };
    // Writing is more lenient than reading: a lone surrogate such as DC00 goes out as the three
    // bytes ED B0 80, a form the reading table above turns into an empty text for D800. Only a
    // text that ends in a high surrogate is given up altogether: it is written with zero length,
    // and the run time logs a failed check.
    const std::vector<Write> writes = {
        {"pair", u"\U0001F600", bytes({0xF0, 0x9F, 0x98, 0x80}), false},
        {"lone low surrogate", std::u16string(1, char16_t(0xDC00)) + u"a", bytes({0xED, 0xB0, 0x80, 'a'}),
         false},
        {"high surrogate before another character", std::u16string(1, char16_t(0xD800)) + u"a",
         bytes({0xED, 0xA0, 0x80, 'a'}), false},
        {"zero character", std::u16string(1, char16_t(0)) + u"a", bytes({0x00, 'a'}), false},
        {"ends in a high surrogate", u"ab" + std::u16string(1, char16_t(0xD801)), bytes({}), true},
        {"ASCII, two and three bytes", u"a\u00E9\u20AC\uFFFF",
         bytes({'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xEF, 0xBF, 0xBF}), false},
        {"pair after a longer character", u"\u07FF\U0001F600", bytes({0xDF, 0xBF, 0xF0, 0x9F, 0x98, 0x80}),
         false},
        {"lone surrogate after a longer character", u"\u00E9" + std::u16string(1, char16_t(0xDC00)),
         bytes({0xC3, 0xA9, 0xED, 0xB0, 0x80}), false},
        {"ends in a high surrogate after a longer character", u"\u00E9" + std::u16string(1, char16_t(0xD801)),
         bytes({}), true},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        proto::common::Language l;
        // Built with an explicit length, since the text that begins with a zero character would
        // otherwise end before its first unit.
        l.set_code(os::String(w.text.data(), static_cast<std::uint32_t>(w.text.size())));
        testing::internal::CaptureStderr();
        // Both the size and the writing are inside the capture, so the complaint is caught
        // whichever of them makes it.
        const int size = l.ByteSize();
        const std::vector<std::uint8_t> written = serialize(l);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(size, int(written.size()));
        EXPECT_EQ(hex(written), hex(withCode(w.utf8)));
        // Checked in both directions: the complaint must be there for the given-up texts and must
        // not appear for the others.
        EXPECT_EQ(log.find("CHECK failed: cUTFLen <= kint32max: ") != std::string::npos, w.logged) << log;
    }
}

// A parse reads each text into the storage the message kept from the last
// one: a shorter, a longer and an ill-formed text must each come out whole.
TEST(MessageWireTest, ATextReadIntoAReusedMessageHasOnlyItsOwnUnits) {
    const auto withCode = [](const std::string& utf8) {
        std::vector<std::uint8_t> wire = bytes({0x0A});
        // A single length byte is enough, as the longest text here has 100 bytes (0x64).
        wire.push_back(static_cast<std::uint8_t>(utf8.size()));
        wire.insert(wire.end(), utf8.begin(), utf8.end());
        return wire;
    };
    const std::string longer(100, 'x');
    struct Step {
        std::string utf8;
        std::u16string text;
    };
    // The order matters, because each text meets what the one before left behind: 15 units, then
    // 2, then 1, then 100, then an ill-formed one that must come out empty, then a short one
    // again.
    const std::vector<Step> steps = {
        {"\xC3\xA9t\xC3\xA9 long enough", u"\u00E9t\u00E9 long enough"},
        {"ab", u"ab"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {longer, std::u16string(100, u'x')},
        {"a\xFF", u""},
        {"cd", u"cd"},
    };
    // Declared outside the loop on purpose; a fresh message in each round would have no storage
    // left over to test.
    proto::common::Language l;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.utf8);
        ASSERT_TRUE(parse(l, withCode(step.utf8)));
        EXPECT_EQ(l.code(), os::String(step.text.c_str(), static_cast<std::uint32_t>(step.text.size())));
        // The terminator must stand right behind the text's own last unit. For "ab" read after the
        // longer text that is index 2, where an old unit would show up if only the length had been
        // changed.
        EXPECT_EQ(l.code().c_str()[l.code().length()], u'\0');
    }
}

TEST(MessageWireTest, BytesAndRepeatedTextsKeepTheirContent) {
    proto::test::Kinds k;
    k.add_texts(os::String(u"\u00E9t\u00E9"));
    // An empty text in a repeated field keeps its place, so two texts come back and not one.
    k.add_texts(os::String());
    // Zero bytes at both ends show that bytes fields go by their length, unlike a text, which ends
    // at a zero byte.
    const std::uint8_t raw[] = {0x00, 0xFF, 0x00};
    k.add_blobs()->assign(3, raw);
    k.set_needed(4);
    proto::test::Kinds back;
    ASSERT_TRUE(parse(back, serialize(k)));
    ASSERT_EQ(back.texts_size(), 2);
    EXPECT_EQ(back.texts(0), os::String(u"\u00E9t\u00E9"));
    EXPECT_TRUE(back.texts(1).isEmpty());
    ASSERT_EQ(back.blobs_size(), 1);
    EXPECT_TRUE(back.blobs(0) == os::ByteBuffer(3, raw));

    proto::transport::ClientInfo info;
    info.mutable_client_id()->assign(3, raw);
    proto::transport::ClientInfo infoBack;
    ASSERT_TRUE(parse(infoBack, serialize(info)));
    EXPECT_TRUE(infoBack.client_id() == os::ByteBuffer(3, raw));
}

TEST(MessageWireTest, AbsentPartsReadAsDefaultsAndClearKeepsStorage) {
    proto::speedcam_v2::Warn warn;
    // An absent chain of sub-messages reads through the default instances.
    EXPECT_EQ(&warn.position().point(), &proto::common::ArcPoint::default_instance());
    EXPECT_EQ(&proto::speedcam_v2::Controller::default_instance().time_span().begin(),
              &proto::speedcam_v2::TimeSpan_TimeOfDay::default_instance());
    EXPECT_EQ(proto::cloud::CloudError::default_instance().common_error(), proto::SERVICE_UNAVAILABLE);
    EXPECT_FALSE(warn.has_position());

    proto::online_poi::OnlinePOI poi;
    poi.set_name(os::String(u"Inn"));
    poi.mutable_position()->set_x(4);
    poi.mutable_rating()->set_votes(2);
    // Taken before Clear, so that the comparison further down can tell whether the objects were
    // kept or made anew.
    const os::String* name = &poi.name();
    const proto::common::ArcPoint* position = &poi.position();
    poi.Clear();
    EXPECT_FALSE(poi.has_name());
    EXPECT_FALSE(poi.has_position());
    EXPECT_TRUE(poi.name().isEmpty());
    EXPECT_EQ(poi.ByteSize(), 0);
    // Filled again, the same objects are used.
    poi.set_name(os::String(u"Inn 2"));
    poi.mutable_position()->set_y(1);
    EXPECT_EQ(&poi.name(), name);
    EXPECT_EQ(&poi.position(), position);
    // Only y was set after Clear, so x shows that the kept point was emptied and did not bring
    // back its old 4.
    EXPECT_EQ(poi.position().x(), 0);

    proto::news::PushListNews list;
    proto::news::News* first = list.add_news();
    first->set_title(os::String(u"t"));
    list.clear_news();
    EXPECT_EQ(list.news_size(), 0);
    // The cleared element is handed out again, so a pointer to a list element held across
    // clear_news may later show another entry's content.
    EXPECT_EQ(list.add_news(), first);
    EXPECT_FALSE(first->has_title());
}

TEST(MessageWireTest, MergeCopiesPresentFieldsAndAppendsRepeatedOnes) {
    proto::speedcam_v2::Controller a, b;
    a.set_speed_limit(50);
    a.add_warning_types(1);
    b.set_directions(2);
    b.add_warning_types(7);
    b.mutable_time_span()->set_week_days(0x41);
    b.add_vehicle_limits()->set_speed_limit(30);
    // Only what b has set is taken over: a keeps its speed limit of 50, which b lacks, and gains
    // the directions. The repeated warning types are appended, giving 1 and then 7, and the
    // sub-messages arrive with their content.
    a.MergeFrom(b);
    EXPECT_EQ(a.speed_limit(), 50u);
    EXPECT_EQ(a.directions(), 2u);
    ASSERT_EQ(a.warning_types_size(), 2);
    EXPECT_EQ(a.warning_types(1), 7u);
    EXPECT_EQ(a.time_span().week_days(), 0x41u);
    ASSERT_EQ(a.vehicle_limits_size(), 1);
    EXPECT_EQ(a.vehicle_limits(0).speed_limit(), 30u);
    const proto::speedcam_v2::Controller copy(a);
    EXPECT_EQ(hex(serialize(copy)), hex(serialize(a)));

    // Into itself: reported as fatal, and the program goes on whole.
    testing::internal::CaptureStderr();
    // After the report the merge still runs: the warning types go from two to four and the vehicle
    // limits from one to two, while single values stay as they are.
    a.MergeFrom(a);
    const std::string log = testing::internal::GetCapturedStderr();
    // The pattern stops at the colon and the next one starts at the bracket, so the line number
    // between them may change freely.
    EXPECT_NE(log.find("[libprotobuf FATAL proto/speedcam/SpeedCamV2.pb.cpp:"), std::string::npos) << log;
    EXPECT_NE(log.find("] CHECK failed: (&from) != (this): \n"), std::string::npos) << log;
    EXPECT_EQ(a.warning_types_size(), 4);
    EXPECT_EQ(a.speed_limit(), 50u);
    proto::speedcam_v2::Controller back;
    ASSERT_TRUE(parse(back, serialize(a)));
    EXPECT_EQ(back.vehicle_limits_size(), 2);
}

TEST(MessageWireTest, AStreamParseMustReachTheStreamsEnd) {
    proto::common::MessageHeader h;
    h.set_message_id(3);
    os::CBufferOutputStream out(16);
    ASSERT_TRUE(os::protobuf::serializeToStream(h, out));
    const std::vector<std::uint8_t> written(out.bytes().begin(), out.bytes().end());
    EXPECT_EQ(hex(written), hex(bytes({0x10, 0x03})));
    proto::common::MessageHeader back;
    os::CMemoryInputStream in(written.data(), std::uint32_t(written.size()));
    EXPECT_TRUE(os::protobuf::parseFromStream(back, in));
    EXPECT_EQ(back.message_id(), 3);
    std::vector<std::uint8_t> longer = written;
    // A zero byte reads as a tag of zero, which ends the message. The stream then still has input
    // that was not taken as a field, so the parse fails although the message itself was complete.
    longer.push_back(0x00);
    os::CMemoryInputStream withZero(longer.data(), std::uint32_t(longer.size()));
    EXPECT_FALSE(os::protobuf::parseFromStream(back, withZero));
}

TEST(MessageWireTest, FirstUseRegistersAFileAndItsImports) {
    // The test files have no start-up registration: their first default
    // instance makes the file, and the file it imports, ready.
    const proto::test::Kinds& kinds = proto::test::Kinds::default_instance();
    EXPECT_EQ(&kinds.leaf(), &proto::test::leaf::Leaf::default_instance());
    EXPECT_EQ(kinds.colour(), proto::test::Kinds::GREEN);
    EXPECT_EQ(&proto::test::Kinds::default_instance(), &kinds);
    proto::test::Kinds k;
    // An absent leaf is not asked for its required fields, so needed alone completes the message.
    // Once mutable_leaf makes it present, its own unset required field counts and the whole is
    // incomplete again.
    k.set_needed(1);
    EXPECT_TRUE(k.IsInitialized());
    k.mutable_leaf();
    EXPECT_FALSE(k.IsInitialized());
}

}  // namespace

// Wire cases the outside judge (testing/protoc_judge.py) found our classes
// getting wrong, kept here where a failure names the case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufStreams.h"
#include "proto/CommonHeader.pb.h"
#include "proto/TransportService.pb.h"
#include "proto/push/PushNotificationAction.pb.h"
#include "proto/testing/Chain.pb.h"

namespace {

std::string hex(const std::uint8_t* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (i) out.push_back(' ');
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// The message written to a buffer and to a stream: both must give the bytes.
void expectWritten(const os::protobuf::Message& message, const std::string& expected) {
    os::ByteBuffer buffer;
    ASSERT_TRUE(os::protobuf::serializeToBuffer(message, buffer));
    EXPECT_EQ(hex(buffer.data(), buffer.size()), expected) << "buffer";
    os::CBufferOutputStream stream(16);
    ASSERT_TRUE(os::protobuf::serializeToStream(message, stream));
    EXPECT_EQ(hex(stream.bytes().data(), stream.bytes().size()), expected) << "stream";
}

TEST(WireEdgesTest, PresentEmptyBytesAreWrittenAsTagAndZeroLength) {
    // An empty buffer holds no data pointer at all; writing it must not
    // hand that on as the source of a copy.
    proto::push::PushNotificationAction action;
    action.set_type(proto::push::SHOW_NEWS);
    action.mutable_action();
    expectWritten(action, "08 00 12 00");

    proto::transport::ClientInfo info;
    info.set_client_id(os::ByteBuffer());
    expectWritten(info, "0a 00");

    proto::test::Kinds kinds;
    kinds.add_blobs(os::ByteBuffer());
    kinds.add_blobs(os::ByteBuffer(1, "\0"));
    kinds.set_needed(1);
    expectWritten(kinds, "1a 00 1a 01 00 a0 01 01");
}

}  // namespace

namespace {

// A 32-bit field keeps the low 32 bits of a varint of up to ten bytes.  The
// short ones are decoded inline when five bytes are at hand, so each case
// is read once at the end of the input and once followed by more fields.
TEST(WireEdgesTest, A32BitFieldKeepsTheLow32BitsOfEveryVarintLength) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> varint;
        std::int32_t value;
        bool parses;
    };
    const std::vector<Case> cases = {
        {"one byte", {0x7F}, 127, true},
        {"two bytes", {0x80, 0x01}, 128, true},
        {"three bytes", {0xFF, 0xFF, 0x7F}, 0x1FFFFF, true},
        {"four bytes", {0x81, 0x80, 0x80, 0x01}, 0x200001, true},
        {"five bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0x07}, 0x7FFFFFFF, true},
        {"five bytes, bits above 32 dropped",
         {0x80, 0x80, 0x80, 0x80, 0x7F},
         std::int32_t(0xF0000000u),
         true},
        {"ten bytes, negative", {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, -2, true},
        {"seven bytes", {0x85, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 5, true},
        {"eleven bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 0, false},
        {"cut", {0xFF, 0xFF}, 0, false},
    };
    for (const Case& c : cases) {
        for (const bool followed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (followed ? ", followed" : ", at the end"));
            std::vector<std::uint8_t> wire = {0x10};
            wire.insert(wire.end(), c.varint.begin(), c.varint.end());
            // Field 4 twice and field 3 once: six more bytes behind the value.
            if (followed && c.name != std::string("cut"))
                wire.insert(wire.end(), {0x20, 0x01, 0x18, 0x02, 0x20, 0x03});
            proto::common::MessageHeader header;
            ASSERT_EQ(os::protobuf::parseFromData(header, wire.data(), wire.size()), c.parses);
            if (!c.parses) continue;
            EXPECT_EQ(header.message_id(), c.value);
            if (followed) {
                EXPECT_EQ(header.transaction_id(), 3);
                EXPECT_EQ(header.body_size(), 2);
            }
        }
    }
}

}  // namespace

// Wire cases the outside judge (testing/protoc_judge.py) found our classes
// getting wrong, kept here where a failure names the case.
#include <gtest/gtest.h>

#include <string>

#include "base/collections/ByteBuffer.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufStreams.h"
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

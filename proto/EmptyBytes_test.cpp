// A bytes field set to an empty buffer is written as its tag and a zero
// length, by the array writer and by the stream writer alike; the empty
// buffer holds no storage, which neither may copy from.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufStreams.h"
#include "proto/push/PushNotificationAction.pb.h"

namespace proto {
namespace {

TEST(EmptyBytes, AnEmptyBytesFieldIsWrittenAsTagAndZeroLength) {
    const std::vector<std::uint8_t> golden{0x08, 0x00, 0x12, 0x00};
    push::PushNotificationAction action;
    ASSERT_TRUE(os::protobuf::parseFromData(action, golden.data(), golden.size()));
    ASSERT_TRUE(action.has_action());
    EXPECT_EQ(action.action().size(), 0u);

    os::ByteBuffer buffer;
    ASSERT_TRUE(os::protobuf::serializeToBuffer(action, buffer));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.size()), golden);
    os::CBufferOutputStream stream(0);
    ASSERT_TRUE(os::protobuf::serializeToStream(action, stream));
    EXPECT_EQ(std::vector<std::uint8_t>(stream.bytes().begin(), stream.bytes().end()), golden);
}

}  // namespace
}  // namespace proto

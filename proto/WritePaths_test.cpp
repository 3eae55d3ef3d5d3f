#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreams.h"
#include "proto/testing/MessageTypes.h"
#include "proto/testing/Randomize.h"

namespace {

// Every class writes its fields twice over: straight into an array (buffers)
// and through a coded stream (streams, and the fallback of the array
// writer).  Both must give the same bytes, of the size ByteSize gave, for
// every type and a spread of random contents.
TEST(WritePaths, TheArrayAndTheStreamWriterGiveTheSameBytes) {
    proto::testing::Random random(2026);
    for (const proto::testing::MessageType& type : proto::testing::messageTypes()) {
        std::string name;
        for (const char16_t* c = type.name; *c != 0; ++c) name += static_cast<char>(*c);
        SCOPED_TRACE(name);
        for (int round = 0; round < 8; ++round) {
            std::unique_ptr<os::protobuf::Message> message(type.make());
            ASSERT_TRUE(proto::testing::randomize(*message, random));
            os::ByteBuffer buffer;
            ASSERT_TRUE(os::protobuf::serializeToBuffer(*message, buffer));
            EXPECT_EQ(int(buffer.size()), message->ByteSize());

            // The base's writer goes through a coded stream over the array.
            std::vector<std::uint8_t> coded(buffer.size() + 1, 0xEE);
            std::uint8_t* end = message->os::protobuf::Message::SerializeWithCachedSizesToArray(coded.data());
            EXPECT_EQ(end, coded.data() + buffer.size());
            EXPECT_EQ(coded.back(), 0xEE);
            coded.pop_back();

            os::CBufferOutputStream stream(16);
            ASSERT_TRUE(os::protobuf::serializeToStream(*message, stream));
            const std::vector<std::uint8_t> fromBuffer(buffer.data(), buffer.data() + buffer.size());
            const std::vector<std::uint8_t> fromStream(stream.bytes().data(),
                                                       stream.bytes().data() + stream.bytes().size());
            EXPECT_EQ(coded, fromBuffer);
            EXPECT_EQ(fromStream, fromBuffer);
        }
    }
}

}  // namespace

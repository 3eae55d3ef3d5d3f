// An embedded message's length is kept to as strictly as a text's: the
// coded stream alone would end a sub-message quietly at the end of the input
// or of an enclosing message, and so take a cut record for a whole one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufStreams.h"
#include "proto/testing/Chain.pb.h"

namespace proto::test {
namespace {

TEST(EmbeddedLength, ASubMessageMustEndExactlyAtItsLength) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool parses;
    };
    const Case cases[] = {
        {"exact", {0x0A, 0x02, 0x10, 0x01}, true},
        {"empty", {0x0A, 0x00, 0x10, 0x02}, true},
        {"nested, exact", {0x0A, 0x04, 0x0A, 0x02, 0x10, 0x01}, true},
        {"a length with nothing behind it", {0x0A, 0x05}, false},
        {"one byte short", {0x0A, 0x03, 0x10, 0x01}, false},
        {"past the enclosing message", {0x0A, 0x04, 0x0A, 0x05, 0x10, 0x01, 0x10, 0x01}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain fromData;
        EXPECT_EQ(os::protobuf::parseFromData(fromData, c.bytes.data(), c.bytes.size()), c.parses);
        // A stream has no length of its own to hold the sub-message to.
        Chain fromStream;
        os::CMemoryInputStream stream(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        EXPECT_EQ(os::protobuf::parseFromStream(fromStream, stream), c.parses);
        if (c.parses) {
            EXPECT_TRUE(fromData.has_next() && fromStream.has_next());
        }
    }
}

}  // namespace
}  // namespace proto::test

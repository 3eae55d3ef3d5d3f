// A length-delimited field must lie within the input that holds it.  Over a
// buffer, a limit pushed past the buffer's end (or past the enclosing
// message's end) stops where the input does, so a cut field would read as
// one that ended cleanly unless its length is held to what is left.  Each
// case is parsed from the bytes and from a stream of them, which must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreams.h"
#include "proto/testing/MessageTypes.h"

namespace proto {
namespace {

std::unique_ptr<os::protobuf::Message> make(std::u16string_view type) {
    for (const testing::MessageType& t : testing::messageTypes())
        if (type == t.name) return std::unique_ptr<os::protobuf::Message>(t.make());
    return nullptr;
}

struct LengthCase {
    const char* what;
    const char16_t* type;
    std::vector<std::uint8_t> bytes;
    bool parses;
};

TEST(LengthLimits, AFieldLongerThanWhatHoldsItFailsTheParse) {
    const LengthCase cases[] = {
        {"embedded message that fits", u"proto.speedcam_v2.Warn", {0x1A, 0x02, 0x08, 0x01}, true},
        {"embedded message past the end", u"proto.speedcam_v2.Warn", {0x1A, 0x04, 0x08, 0x01}, false},
        {"embedded message past its parent's end",
         u"proto.speedcam_v2.Warn",
         {0x1A, 0x04, 0x3A, 0x05, 0x08, 0x01, 0x10, 0x02},
         false},
        {"text past the end", u"proto.common.Language", {0x0A, 0x05, 0x41}, false},
        {"bytes past the end", u"proto.push.PushNotificationAction", {0x12, 0x03, 0x41}, false},
        {"packed block that fits", u"proto.speedcam_v2.Controller", {0x1A, 0x02, 0x81, 0x02}, true},
        {"packed block past the end", u"proto.speedcam_v2.Controller", {0x1A, 0x08}, false},
        {"packed block past its parent's end",
         u"proto.speedcam_v2.Warn",
         {0x1A, 0x03, 0x1A, 0x04, 0x01, 0x02, 0x03},
         false},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<os::protobuf::Message> fromData = make(c.type);
        ASSERT_TRUE(fromData);
        EXPECT_EQ(os::protobuf::parseFromData(*fromData, c.bytes.data(), c.bytes.size()), c.parses);
        std::unique_ptr<os::protobuf::Message> fromStream = make(c.type);
        os::CMemoryInputStream stream(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        EXPECT_EQ(os::protobuf::parseFromStream(*fromStream, stream), c.parses);
    }
}

}  // namespace
}  // namespace proto

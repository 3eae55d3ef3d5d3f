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
#include "proto/testing/Chain.pb.h"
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

namespace proto {
namespace {

// A parse reads 64 MiB at most: a message whose last field ends exactly
// there parses, one more field behind it fails the parse (and the run time
// says why), though everything before the limit was well-formed.
TEST(LengthLimits, AParseStopsAt64MiB) {
    constexpr std::size_t kLimit = 64u << 20;
    // needed = 1, then one blob up to the limit: tag, four length bytes.
    std::vector<std::uint8_t> bytes = {0xA0, 0x01, 0x01, 0x1A};
    const std::uint32_t blob = static_cast<std::uint32_t>(kLimit - bytes.size() - 4);
    for (std::uint32_t v = blob, i = 0; i < 4; ++i, v >>= 7)
        bytes.push_back(static_cast<std::uint8_t>((v & 0x7F) | (i < 3 ? 0x80 : 0)));
    bytes.resize(kLimit, 0x5A);
    test::Kinds kinds;
    EXPECT_TRUE(os::protobuf::parseFromData(kinds, bytes.data(), bytes.size()));
    ASSERT_EQ(kinds.blobs_size(), 1);
    EXPECT_EQ(kinds.blobs(0).size(), blob);

    bytes.insert(bytes.end(), {0x40, 0x01});
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(os::protobuf::parseFromData(kinds, bytes.data(), bytes.size()));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("too big"), std::string::npos) << log;
}

}  // namespace
}  // namespace proto

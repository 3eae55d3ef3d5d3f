// The decoder judges the client, so it must refuse what the client must
// not write.
#include "services/friends/testing/FriendsPacketDecoder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "services/testing/TalkPeer.h"

namespace services::testing {
namespace {

using std::string_literals::operator""s;

TEST(FriendsPacketDecoderTest, ReadsTheFieldsOfARequest) {
    // Request id 9, conversation kind 1, page parameters 2, page size 0x32 = 50 and page 1, then
    // two filters of five bytes: tag 1 with 7 and tag 3 with 16.
    const FriendsRequest history = decodeFriendsRequest(
        28, 2,
        "\x09\x00\x00\x00\x01\x02\x32\x00\x00\x00\x01\x00\x00\x00\x02\x01\x07\x00\x00\x00\x03\x10\x00\x00\x00"s);
    EXPECT_EQ(history.requestId, 9u);
    const auto& body = std::get<GetHistoryRequest>(history.body);
    EXPECT_EQ(body.conversationKind, 1);
    EXPECT_EQ(body.pageSize, 50u);
    EXPECT_EQ(body.page, 1u);
    // ASSERT stops the test here, since filters[1] below would otherwise be read out of range.
    ASSERT_EQ(body.filters.size(), 2u);
    EXPECT_EQ(body.filters[1].tag, 3);
    EXPECT_EQ(body.filters[1].value, 16u);

    // Mask 4 names the description alone, so the text goes there and not to the name.
    const FriendsRequest edit =
        decodeFriendsRequest(69, 1, "\x01\x00\x00\x00\x07\x00\x00\x00\x04\x02\x00hi"s);
    const auto& group = std::get<EditGroupRequest>(edit.body);
    EXPECT_FALSE(group.name);
    EXPECT_EQ(group.description, "hi");

    const PresenceRequest presence = decodePresence(9, 1, "\x02\x00\x01\x00\x00\x00\x02\x00\x00\x00"s);
    EXPECT_EQ(presence.gpsPosition, 0);
    EXPECT_EQ(presence.x, 1u);
    EXPECT_EQ(presence.y, 2u);
}

TEST(FriendsPacketDecoderTest, RefusesWhatTheClientMustNotWrite) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t version;
        std::string body;
    };
    // Each body has one thing wrong. The login is complete, 41 bytes with empty texts, so only its
    // version can be refused. The join ends after its request id, and the text claims 5 bytes
    // where 2 follow.
    const Case cases[] = {
        {"a login written with version 1", 0, 1, std::string(4 + 32, '\0') + "\x00\x00\x00\x00\x00"s},
        {"a byte left over after a logout", 20, 1, "\x00"s},
        {"a join without its group id", 45, 1, "\x01\x00\x00\x00"s},
        {"a text longer than the body", 5, 1, "\x01\x00\x00\x00\x02\x00\x00\x00\x05\x00hi"s},
        {"a read-marks count beyond the body", 25, 2, "\x00\xff\xff\xff\xff"s},
        {"an incoming type", 1, 1, "\x01\x00\x00\x00"s},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_THROW(decodeFriendsRequest(row.type, row.version, row.body), std::runtime_error);
    }
    TalkPeerPacket presence;
    // The body is a whole presence record, mask 1 with interval 10, so the service number is the
    // only reason to throw.
    presence.service = 2;
    presence.type = 9;
    presence.version = 1;
    presence.body = "\x01\x0a\x00\x00\x00"s;
    EXPECT_THROW(decodePresence(presence), std::runtime_error) << "presence on the friends service";
    // The interval has two of its four bytes.
    EXPECT_THROW(decodePresence(9, 1, "\x01\x0a\x00"s), std::runtime_error);
}

}  // namespace
}  // namespace services::testing

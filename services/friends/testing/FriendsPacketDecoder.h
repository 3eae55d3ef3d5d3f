// Reads back what the friends client writes: every request of talk service 2
// and the presence record of service 5, into plain structs, for the friends
// peer and for tests.  Written from the wire tables alone, sharing no code
// with the sender, so that it judges the sender instead of repeating its
// mistakes.  Texts come out as their UTF-8 bytes.  Every decode is strict:
// a wrong version, a short body or bytes left over throw
// std::runtime_error naming what was wrong.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace services::testing {

struct TalkPeerPacket;

// 20: no body.
struct LogoutRequest {};

// 25.
struct MessagesReadRequest {
    struct Entry {
        std::uint64_t messageId = 0;
        std::uint8_t mark = 0;
    };
    std::uint8_t conversationKind = 0;
    std::vector<Entry> entries;
};

// 0.
struct LoginRequest {
    std::array<std::uint8_t, 32> identifier{};
    std::string login;
    std::uint8_t loginKind = 0;
    std::string secret;
};

// 4 and 52: the same own device id in every entry, then a user or a group.
struct PrivacyRequest {
    struct Entry {
        std::uint64_t ownDeviceId = 0;
        std::uint32_t id = 0;
        std::uint8_t privacy = 0;
    };
    std::vector<Entry> entries;
};

// 5.
struct FriendshipRequestRequest {
    std::uint32_t userId = 0;
    std::string text;
};

// 6: 1 accepts, 0 rejects.
struct FriendshipAnswerRequest {
    std::uint32_t userId = 0;
    std::uint8_t accepted = 0;
};

// 22.
struct SendMessageRequest {
    std::uint8_t conversationKind = 0;
    std::uint32_t peerId = 0;
    std::string subject;
    std::string text;
    std::uint8_t hasLocation = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// 28.
struct GetHistoryRequest {
    struct Filter {
        std::uint8_t tag = 0;
        std::uint32_t value = 0;
    };
    std::uint8_t conversationKind = 0;
    std::uint8_t pageParameters = 0;
    std::uint32_t pageSize = 0;
    std::uint32_t page = 0;
    std::vector<Filter> filters;
};

// 30 (limit, offset) and 47 (page size, page number).
struct FindRequest {
    std::uint8_t searchMode = 0;
    std::string query;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// 35, 36 (a user) and 45, 46, 61 (a group).
struct IdRequest {
    std::uint32_t id = 0;
};

// 39.
struct RenameFriendRequest {
    std::uint32_t userId = 0;
    std::string name;
};

// 40.
struct RenameDeviceRequest {
    std::uint64_t deviceId = 0;
    std::string name;
};

// 42: fields 5 (one byte), 8 and 18 (four bytes), the rest texts.
struct ProfileChangesRequest {
    struct Entry {
        std::uint8_t field = 0;
        std::uint8_t cleared = 0;
        std::string text;
        std::uint8_t byteValue = 0;
        std::uint32_t intValue = 0;
    };
    std::vector<Entry> entries;
};

// 43.
struct GetDeviceOwnersRequest {
    std::vector<std::uint64_t> deviceIds;
};

// 53.
struct InviteToGroupRequest {
    std::uint32_t groupId = 0;
    std::vector<std::uint32_t> userIds;
};

// 55.
struct EditMessageRequest {
    std::uint8_t conversationKind = 0;
    std::uint64_t messageId = 0;
    std::string subject;
    std::string text;
    std::uint8_t hasLocation = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// 56.
struct DeleteMessageRequest {
    std::uint8_t conversationKind = 0;
    std::uint64_t messageId = 0;
};

// 57 and 77.
struct GroupPageRequest {
    std::uint32_t groupId = 0;
    std::uint32_t pageSize = 0;
    std::uint32_t pageNumber = 0;
};

// 58.
struct GroupNoticeRequest {
    std::uint16_t count = 0;
    std::uint64_t ownDeviceId = 0;
    std::uint32_t groupId = 0;
    std::uint8_t notice = 0;
};

// 59.
struct CreateGroupRequest {
    std::string name;
    std::uint8_t groupType = 0;
    std::string description;
    std::string thirdText;
};

// 69: what the mask names.
struct EditGroupRequest {
    std::uint32_t groupId = 0;
    std::uint8_t mask = 0;
    std::optional<std::uint8_t> groupType;
    std::optional<std::string> name;
    std::optional<std::string> description;
};

// 71.
struct GetUsersInfoRequest {
    std::vector<std::uint32_t> userIds;
};

// 78.
struct BanUserRequest {
    std::uint32_t groupId = 0;
    std::uint32_t userId = 0;
    std::uint16_t days = 0;
    std::uint8_t removeFromGroup = 0;
};

// 79 and 80.
struct GroupUserRequest {
    std::uint32_t groupId = 0;
    std::uint32_t userId = 0;
};

// 82 (no group) and 83.
struct AvatarRequest {
    std::optional<std::uint32_t> groupId;
    std::uint32_t size = 0;
    std::string bytes;
};

using FriendsRequestBody =
    std::variant<LogoutRequest, MessagesReadRequest, LoginRequest, PrivacyRequest, FriendshipRequestRequest,
                 FriendshipAnswerRequest, SendMessageRequest, GetHistoryRequest, FindRequest, IdRequest,
                 RenameFriendRequest, RenameDeviceRequest, ProfileChangesRequest, GetDeviceOwnersRequest,
                 InviteToGroupRequest, EditMessageRequest, DeleteMessageRequest, GroupPageRequest,
                 GroupNoticeRequest, CreateGroupRequest, EditGroupRequest, GetUsersInfoRequest,
                 BanUserRequest, GroupUserRequest, AvatarRequest>;

struct FriendsRequest {
    std::uint8_t type = 0;
    std::uint8_t version = 0;
    // Absent for types 20 and 25.
    std::optional<std::uint32_t> requestId;
    FriendsRequestBody body;
};

// The version each request type is written with; 0 for a type the client
// never sends.
std::uint8_t friendsRequestVersion(std::uint8_t type);

FriendsRequest decodeFriendsRequest(std::uint8_t type, std::uint8_t version, const std::string& body);
// The header's service must be 2.
FriendsRequest decodeFriendsRequest(const TalkPeerPacket& packet);

// Service 5, type 9, version 1.
struct PresenceRequest {
    std::uint8_t mask = 0;
    std::optional<std::uint32_t> interval;
    // Present when mask bit 1 is set.
    std::optional<std::uint8_t> gpsPosition;
    // Present when gpsPosition is 0.
    std::optional<std::uint32_t> x;
    std::optional<std::uint32_t> y;
};

PresenceRequest decodePresence(std::uint8_t type, std::uint8_t version, const std::string& body);
// The header's service must be 5.
PresenceRequest decodePresence(const TalkPeerPacket& packet);

}  // namespace services::testing

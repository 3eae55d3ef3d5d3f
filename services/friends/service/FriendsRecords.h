// The records that the friends packets about requests, searches, messages
// and groups are read into.  They are plain values: listeners copy what
// they keep.
#pragma once

#include <array>
#include <cstdint>

#include "base/datetime/DateTime.h"
#include "base/text/String.h"
#include "tracks/messages/MessageRecord.h"

namespace services {

// A friendship request, received or sent.
struct FriendshipRequest {
    std::int32_t direction = 0;  // 0 came to the user, 1 the user sent it
    std::int32_t status = 0;     // 0 waiting, 1 accepted, 2 rejected
    std::int32_t userId = 0;
    os::String name;
    os::String text;
    std::int32_t requestId = -1;  // the user's own request; -1 from the server
};

// One user of a search page.  The first text is the title the finder
// shows and sorts by; the second is kept.
struct FoundUser {
    std::uint32_t userId = 0;
    os::String firstText;
    os::String secondText;
};

// The chat keeps the messages of the friends packets in the record of the
// text message store, so that one record travels from the wire to the file.
using MessageRecord = tracks::MessageRecord;
inline constexpr std::uint32_t kMessageIncoming = MessageRecord::kIncoming;
inline constexpr std::uint32_t kMessageUnread = MessageRecord::kUnread;
inline constexpr std::uint32_t kMessageDeleted = MessageRecord::kDeleted;
inline constexpr std::uint32_t kMessageEdited = MessageRecord::kEdited;

// A message as the server delivers it: for a user conversation the user id
// is the other user; for a group conversation the user id is the sender and
// the group id the group.  The conversation kind is kept as it came (0 user,
// 1 group), since a history page may carry any value.
struct IncomingMessage {
    MessageRecord message;
    std::int32_t userId = -1;
    std::int32_t groupId = -1;
    std::int32_t conversationKind = 0;
};

// The fields of a group record, by the bit of the server's presence mask.
inline constexpr std::uint32_t kGroupName = 0;
inline constexpr std::uint32_t kGroupDescription = 1;
inline constexpr std::uint32_t kGroupAvatarKey = 2;
inline constexpr std::uint32_t kGroupPrivacy = 3;
inline constexpr std::uint32_t kGroupType = 4;
inline constexpr std::uint32_t kGroupMembership = 5;
inline constexpr std::uint32_t kGroupInviter = 6;
inline constexpr std::uint32_t kGroupOwner = 7;
inline constexpr std::uint32_t kGroupUnusedFlag = 8;
inline constexpr std::uint32_t kGroupNotice = 9;
inline constexpr std::uint32_t kGroupFieldCount = 10;

// A group as the server describes it (group lists, a created group, a
// search page); present[bit] is 1 for each field the record carries.
struct GroupRecord {
    std::array<std::uint8_t, kGroupFieldCount> present{};
    std::int32_t groupId = 0;
    std::int32_t ownerId = -1;
    os::String name;
    os::String description;
    os::String avatarKey;
    std::int32_t privacy = 2;      // 0 hidden, 1 exact, 2 not defined yet, 3 rough
    std::int32_t type = 0;         // 0 closed, 1 open, 2 hidden
    std::int32_t membership = -1;  // -1 none, 0 member, 1 invited, 2 join requested, 3 moderator
    std::int32_t inviter = -1;
    std::uint8_t unusedFlag = 0;
    std::uint8_t notice = 0;  // 1: the user wants notices of new messages

    bool has(std::uint32_t field) const { return field < kGroupFieldCount && present[field] != 0; }
};

// One entry of a member or ban page.  A ban end of 1970-01-01 00:00:00 UTC
// means a ban without end; not banned leaves it cleared.
struct GroupMember {
    std::int32_t userId = 0;
    std::uint8_t memberValue = 0;
    bool banned = false;
    os::DateTime banEnd;
};

}  // namespace services

// The incoming group packets: groups found (48), the group list (51), a
// created group (60), a member or ban page (70) and the ban flag (81).
#include <utility>

#include "base/datetime/DateTime.h"
#include "services/friends/protocol/FriendsIncoming.h"
#include "services/friends/protocol/FriendsPacketListener.h"

namespace services {

namespace {

// Group record kinds; any other kind ends the list.
constexpr std::uint8_t kGroupNews = 0;
constexpr std::uint8_t kGroupCurrent = 1;
constexpr std::uint8_t kGroupRemoved = 2;

// id, three empty texts, type.
constexpr std::uint32_t kFoundGroupBytes = 11;
// user id, member value, banned.
constexpr std::uint32_t kMemberBytes = 6;

bool maskHas(std::uint16_t mask, std::uint32_t field) { return (mask >> field) & 1u; }

// The fields of a news or current record, in the order of their mask bits;
// bits 10 to 15 mean nothing.
GroupRecord readGroupFields(FriendsBody& body, std::int32_t groupId) {
    GroupRecord group;
    group.groupId = groupId;
    const std::uint16_t mask = body.u16();
    for (std::uint32_t field = 0; field < kGroupFieldCount; ++field)
        group.present[field] = maskHas(mask, field) ? 1 : 0;
    if (group.has(kGroupName)) group.name = body.text();
    if (group.has(kGroupDescription)) group.description = body.text();
    if (group.has(kGroupAvatarKey)) group.avatarKey = body.text();
    if (group.has(kGroupPrivacy)) group.privacy = body.u8();
    if (group.has(kGroupType)) group.type = body.u8();
    if (group.has(kGroupMembership)) group.membership = body.u8();
    if (group.has(kGroupInviter)) group.inviter = body.s32();
    if (group.has(kGroupOwner)) group.ownerId = body.s32();
    if (group.has(kGroupUnusedFlag)) group.unusedFlag = body.nonZero() ? 1 : 0;
    if (group.has(kGroupNotice)) group.notice = body.nonZero() ? 1 : 0;
    return group;
}

struct GroupLists {
    std::vector<GroupRecord> news;
    std::vector<GroupRecord> current;
    std::vector<std::int32_t> removed;
};

// One record into its list; false for a kind that ends the list.
bool readGroupRecord(FriendsBody& body, GroupLists& lists) {
    const std::int32_t groupId = body.s32();
    const std::uint8_t kind = body.u8();
    if (kind == kGroupRemoved) {
        lists.removed.push_back(groupId);
    } else if (kind == kGroupNews) {
        lists.news.push_back(readGroupFields(body, groupId));
    } else if (kind == kGroupCurrent) {
        lists.current.push_back(readGroupFields(body, groupId));
    } else {
        return false;
    }
    return true;
}

}  // namespace

void parseGroupsFound(FriendsBody& body, const FriendsListeners& listeners) {
    const std::uint32_t requestId = body.u32();
    const std::uint32_t count = body.entries(body.s32(), kFoundGroupBytes);
    std::vector<GroupRecord> groups;
    groups.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        GroupRecord group;
        group.groupId = body.s32();
        group.name = body.text();
        group.description = body.text();
        group.avatarKey = body.text();
        group.type = body.u8();
        for (const std::uint32_t field : {kGroupName, kGroupDescription, kGroupAvatarKey, kGroupType})
            group.present[field] = 1;
        groups.push_back(std::move(group));
    }
    listeners.each([&](FriendsPacketListener& listener) { listener.onGroupsFound(requestId, groups); });
}

void parseGroupList(FriendsBody& body, const FriendsListeners& listeners) {
    const bool complete = body.exactlyOne();
    // Up to this many: a kind the list does not know ends it.
    const std::uint16_t count = body.u16();
    GroupLists lists;
    for (std::uint32_t i = 0; i < count; ++i)
        if (!readGroupRecord(body, lists)) break;
    listeners.each([&](FriendsPacketListener& listener) {
        listener.onGroups(complete, lists.news, lists.current, lists.removed);
    });
}

void parseGroupCreated(FriendsBody& body, const FriendsListeners& listeners) {
    const std::int32_t requestId = body.s32();
    GroupLists lists;
    readGroupRecord(body, lists);
    listeners.each([&](FriendsPacketListener& listener) {
        listener.onGroups(false, lists.news, lists.current, lists.removed);
    });
    const GroupRecord* created = lists.current.empty() ? nullptr : &lists.current.front();
    listeners.each([&](FriendsPacketListener& listener) { listener.onGroupCreated(requestId, created); });
}

void parseGroupMembers(FriendsBody& body, const FriendsListeners& listeners) {
    const std::int32_t requestId = body.s32();
    const std::uint32_t count = body.entries(body.s32(), kMemberBytes);
    std::vector<GroupMember> members;
    members.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        GroupMember member;
        member.userId = body.s32();
        member.memberValue = body.u8();
        member.banned = body.exactlyOne();
        // 0 is a ban without end: the epoch, as the member screens read it.
        if (member.banned) member.banEnd = os::DateTime::fromUnixTime(static_cast<std::uint32_t>(body.s32()));
        members.push_back(std::move(member));
    }
    listeners.each([&](FriendsPacketListener& listener) { listener.onGroupMembers(requestId, members); });
}

void parseGroupFlag(FriendsBody& body, const FriendsListeners& listeners) {
    const std::int32_t requestId = body.s32();
    const bool flag = body.exactlyOne();
    listeners.each([&](FriendsPacketListener& listener) { listener.onGroupFlag(requestId, flag); });
}

}  // namespace services

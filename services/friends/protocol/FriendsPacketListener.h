// What the friends service and its managers implement to hear the server:
// one operation per incoming friends packet (or per step of the packets
// delivered in steps).  Every operation does nothing unless overridden.
//
// Calls come on the talk connection's thread, after the packet's body (or,
// for the positions packet, its section) was read whole; the lists live only
// for the call, so a listener copies what it keeps and hands work to the
// application thread itself.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "services/friends/service/FriendsRecords.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/UserProfile.h"

namespace services {

class FriendsPacketListener {
public:
    virtual ~FriendsPacketListener() = default;

    // Type 23: the server took a sent message, gave it an id and a time.
    virtual void onMessageAccepted(std::int32_t requestId, std::uint64_t messageId, std::int32_t time) {
        (void)requestId, (void)messageId, (void)time;
    }
    // Type 24, once per conversation kind (0 user, 1 group), kind 0 first.
    virtual void onMessagesReceived(std::int32_t conversationKind,
                                    const std::vector<IncomingMessage>& messages) {
        (void)conversationKind, (void)messages;
    }
    // Type 29: a history page, in the order the server sent it.
    virtual void onMessageHistory(std::int32_t requestId, const std::vector<IncomingMessage>& messages) {
        (void)requestId, (void)messages;
    }
    // Type 12, second section: the friends' devices.
    virtual void onFriendPositions(const std::vector<PositionReport>& positions) { (void)positions; }
    // Type 8.
    virtual void onPresence(const std::vector<std::uint64_t>& devicesOffline,
                            const std::vector<std::uint64_t>& devicesOnline,
                            const std::vector<std::int32_t>& usersOffline,
                            const std::vector<std::int32_t>& usersOnline) {
        (void)devicesOffline, (void)devicesOnline, (void)usersOffline, (void)usersOnline;
    }
    // Type 1.  ownDeviceName is the name listed for ownDeviceId (the last
    // one when listed twice), empty when it is not listed.
    virtual void onLoginAccepted(std::uint32_t requestId, const UserRecord& ownUser,
                                 std::uint64_t ownDeviceId, const os::String& ownDeviceName,
                                 const os::String& sessionKey) {
        (void)requestId, (void)ownUser, (void)ownDeviceId, (void)ownDeviceName, (void)sessionKey;
    }
    // Type 31.
    virtual void onUsersFound(std::int32_t requestId, const std::vector<FoundUser>& users) {
        (void)requestId, (void)users;
    }
    // Type 72: profiles[i] is the profile of userIds[i].
    virtual void onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                             const std::vector<UserProfile>& profiles) {
        (void)requestId, (void)userIds, (void)profiles;
    }
    // Type 34.
    virtual void onFriendshipRequests(const std::vector<FriendshipRequest>& current,
                                      const std::vector<FriendshipRequest>& added,
                                      const std::vector<std::int32_t>& removedUserIds) {
        (void)current, (void)added, (void)removedUserIds;
    }
    // Type 3.  complete: the users replace the whole friend list.
    virtual void onFriends(bool complete, const std::vector<UserRecord>& users,
                           const std::vector<std::int32_t>& removedUserIds) {
        (void)complete, (void)users, (void)removedUserIds;
    }
    // Type 12, third section: other devices, and those that lost their
    // position in that section.
    virtual void onOtherPositions(const std::vector<PositionReport>& positions,
                                  const std::vector<std::uint64_t>& removedDeviceIds) {
        (void)positions, (void)removedDeviceIds;
    }
    // Type 44: the owners of devices, each with its listed devices.
    virtual void onUserDevices(std::int32_t requestId, const std::vector<UserRecord>& users) {
        (void)requestId, (void)users;
    }
    // Type 12, first section: the own devices.
    virtual void onOwnDevicePositions(const std::vector<PositionReport>& positions) { (void)positions; }
    // Type 54.
    virtual void onOwnDeviceStates(const std::vector<std::uint64_t>& offline,
                                   const std::vector<std::uint64_t>& online) {
        (void)offline, (void)online;
    }
    // Types 51 and 60: news are records of kind 0, current of kind 1.
    virtual void onGroups(bool complete, const std::vector<GroupRecord>& news,
                          const std::vector<GroupRecord>& current,
                          const std::vector<std::int32_t>& removedGroupIds) {
        (void)complete, (void)news, (void)current, (void)removedGroupIds;
    }
    // Type 60, after onGroups: the created group, null when the reply
    // carried no current record.
    virtual void onGroupCreated(std::int32_t requestId, const GroupRecord* group) {
        (void)requestId, (void)group;
    }
    // Type 48: each record carries name, description, avatar key and type.
    virtual void onGroupsFound(std::uint32_t requestId, const std::vector<GroupRecord>& groups) {
        (void)requestId, (void)groups;
    }
    // Type 70: a member or ban page.
    virtual void onGroupMembers(std::int32_t requestId, const std::vector<GroupMember>& members) {
        (void)requestId, (void)members;
    }
    // Type 81: whether the user asked about is banned in the group.
    virtual void onGroupFlag(std::int32_t requestId, bool flag) { (void)requestId, (void)flag; }
    // Type 84.  complete: the changes replace the whole own profile.
    virtual void onOwnProfile(bool complete, const std::vector<ProfileChange>& changes) {
        (void)complete, (void)changes;
    }
    // Type 2: the answer to any request that carried an id.
    virtual void onRequestResult(std::int32_t requestId, std::uint8_t code) { (void)requestId, (void)code; }
    // Type 21: the server ended the session.
    virtual void onSessionClosed() {}
};

}  // namespace services

// The friends service's eight managers (friends list, private messages,
// friendship requests, devices around, own account, user directory, groups,
// group messages) and the device place names, made through one factory so
// that the service builds and runs before they exist: a service given no
// factory has none, answers null for each and counts no notifications.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"

namespace services {

class DevicePlaceNames;
class DevicesAroundDirectory;
class FriendsListManager;
class FriendsPacketDispatcher;
class FriendsPacketSender;
class FriendshipRequestsManager;
class GroupMessagesChannel;
class GroupsManager;
class OwnAccountManager;
class PendingRequestTable;
class PrivateMessagesChannel;
class UserDirectory;
struct UserRecord;

// The managers of one service.  Its destructor takes each manager off the
// dispatcher and destroys them in the service's order.
class FriendsManagers {
public:
    virtual ~FriendsManagers() = default;

    virtual FriendsListManager* friendsList() = 0;
    virtual FriendshipRequestsManager* requests() = 0;
    virtual PrivateMessagesChannel* privateMessages() = 0;
    virtual UserDirectory* userDirectory() = 0;
    virtual DevicesAroundDirectory* devicesAround() = 0;
    virtual OwnAccountManager* ownAccount() = 0;
    virtual GroupsManager* groups() = 0;
    virtual GroupMessagesChannel* groupMessages() = 0;
    virtual DevicePlaceNames* placeNames() = 0;

    // A session ends: the friends list, requests, devices around, own
    // account and groups forget it, and the place names are emptied.
    virtual void resetSession() = 0;
    // A login was accepted: the friends list and the groups learn the own
    // device, the own account the own user and the device's name.  Talk
    // thread.
    virtual void loginAccepted(const UserRecord& ownUser, std::uint64_t ownDeviceId,
                               const os::String& ownDeviceName) = 0;
    // New friends, unanswered requests, groups to define and invitations.
    virtual std::int32_t notificationCount() = 0;
    // The request of that user is forgotten, the friend removed on the
    // server and from the list.
    virtual void removeFriend(std::int32_t userId) = 0;
};

class FriendsManagerFactory {
public:
    virtual ~FriendsManagerFactory() = default;
    // Makes the managers over the service's sender and pending table and
    // adds each to the dispatcher right after making it, in the order
    // friends list, private messages, requests, devices around, own
    // account, user directory, groups, group messages (the service itself
    // is the dispatcher's first listener); then the place names.
    virtual std::unique_ptr<FriendsManagers> makeManagers(FriendsPacketSender& sender,
                                                          PendingRequestTable& pending,
                                                          FriendsPacketDispatcher& dispatcher) = 0;
};

}  // namespace services

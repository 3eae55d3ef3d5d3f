/*
 * Answers the chat's questions straight from the friends service and keeps no state beyond a
 * reference to it. Each call fetches the manager or channel it needs again, because the service
 * may have none. Lookups then return false, and requests and registrations are skipped. connect
 * and disconnect mirror each other over the same set of parts.
 */
#include "services/friends/chat/ChatFriendsLink.h"

#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/GroupsManager.h"
#include "services/friends/service/MessageChannels.h"
#include "services/friends/service/UserDirectory.h"

namespace services {

std::int32_t FriendsServiceChat::state() { return service_.state(); }

bool FriendsServiceChat::friendName(std::int32_t userId, os::String& name) {
    FriendsListManager* friends = service_.friendsList();
    if (friends == nullptr) return false;
    // The user pointer comes through the cursor, so the cursor stays in scope until the name has
    // been copied out.
    std::unique_ptr<FriendsListCursor> cursor = friends->createCursor();
    const FriendUser* user = cursor->findFriend(static_cast<std::uint32_t>(userId));
    // name is left as it was on every false return.
    if (user == nullptr) return false;
    name = user->displayName();
    return true;
}

bool FriendsServiceChat::groupFacts(std::int32_t groupId, ChatGroupFacts& facts) {
    GroupsManager* groups = service_.groups();
    if (groups == nullptr) return false;
    std::unique_ptr<GroupsCursor> cursor = groups->createCursor();
    const Group* group = cursor->findGroup(groupId);
    if (group == nullptr) return false;
    facts.name = group->name();
    // Any notice value other than 0 counts as switched on.
    facts.notice = group->notice() != 0;
    facts.membership = group->membership();
    return true;
}

// Without a groups manager the switch is dropped silently; the caller gets no sign of it.
void FriendsServiceChat::setMessageNotice(std::int32_t groupId, bool on) {
    if (GroupsManager* groups = service_.groups()) groups->setMessageNotice(groupId, on);
}

void FriendsServiceChat::requestUsersInfo(const std::vector<std::int32_t>& userIds) {
    if (UserDirectory* directory = service_.userDirectory()) directory->requestUsersInfo(userIds);
}

PrivateMessagesChannel* FriendsServiceChat::privateMessages() { return service_.privateMessages(); }

GroupMessagesChannel* FriendsServiceChat::groupMessages() { return service_.groupMessages(); }

// A part is registered only if its manager exists when this runs. The service's own listener has
// no such condition and joins last.
void FriendsServiceChat::connect(const ChatFriendsListeners& parts) {
    if (UserDirectory* directory = service_.userDirectory()) directory->addListener(parts.directory);
    if (PrivateMessagesChannel* messages = service_.privateMessages())
        messages->addListener(parts.privateMessages);
    if (GroupMessagesChannel* messages = service_.groupMessages()) messages->addListener(parts.groupMessages);
    if (FriendsListManager* friends = service_.friendsList()) friends->addListener(parts.friendsList);
    if (GroupsManager* groups = service_.groups()) groups->addListener(parts.groups);
    service_.addListener(parts.service);
}

// Needs the same pointers that connect received, since each manager is asked to remove exactly
// that listener.
void FriendsServiceChat::disconnect(const ChatFriendsListeners& parts) {
    service_.removeListener(parts.service);
    if (GroupsManager* groups = service_.groups()) groups->removeListener(parts.groups);
    if (FriendsListManager* friends = service_.friendsList()) friends->removeListener(parts.friendsList);
    if (GroupMessagesChannel* messages = service_.groupMessages())
        messages->removeListener(parts.groupMessages);
    if (PrivateMessagesChannel* messages = service_.privateMessages())
        messages->removeListener(parts.privateMessages);
    if (UserDirectory* directory = service_.userDirectory()) directory->removeListener(parts.directory);
}

}  // namespace services

// The way between the groups screens: each screen opens the others through
// this object, never by building their dialogs itself, so that a test can
// stand in for the screens it does not look at.  The program's one is
// GroupsScreens, which runs the real dialogs.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "screens/friends/people/FriendsUi.h"

namespace services {
class ChatService;
}

namespace screens {

class GroupsUi {
public:
    // friends and chat outlive this object; without a chat service the
    // group info screen's "Chat" opens nothing.
    explicit GroupsUi(FriendsUi& friends, services::ChatService* chat = nullptr)
        : friends_(friends), chat_(chat) {}
    virtual ~GroupsUi() = default;
    GroupsUi(const GroupsUi&) = delete;
    GroupsUi& operator=(const GroupsUi&) = delete;

    FriendsUi& friends() const { return friends_; }
    // The chat given here, else the one the friends screens open
    // conversations in.
    services::ChatService* chat() const { return chat_ != nullptr ? chat_ : friends_.chat(); }

    // The groups list ("Orvalis.Groups").
    virtual FriendsClose showGroups() = 0;
    // The groups list in selection mode: true with the group's current name
    // and id when one of the user's groups was chosen and still exists;
    // otherwise false and the outputs untouched.
    virtual bool selectGroup(os::String& name, std::int32_t& groupId) = 0;
    // The group info screen of a group known only by its id.
    virtual FriendsClose showGroupInfo(std::int32_t groupId) = 0;
    // The group search screen.
    virtual FriendsClose showGroupSearch() = 0;
    // The create dialog; after a creation the new group's info screen.
    virtual FriendsClose createGroupScreen() = 0;
    // The edit dialog of one of the user's own groups; nothing for a group
    // the groups part does not know.
    virtual FriendsClose editGroupScreen(std::int32_t groupId) = 0;
    // The members of the group, with the ban menu when ownerMode.
    virtual FriendsClose showGroupmates(std::int32_t groupId, const os::String& groupName,
                                        bool ownerMode) = 0;
    // The users banned from the group.
    virtual FriendsClose showBannedUsers(std::int32_t groupId, const os::String& groupName) = 0;
    // The avatar upload of one of the user's own groups.
    virtual void uploadGroupAvatar(std::int32_t groupId) = 0;

private:
    FriendsUi& friends_;
    services::ChatService* chat_;
};

}  // namespace screens

// The screens of the friends service the map screen opens: from the main
// menu's friend selection and from the friends button's menu.  While the
// friends screens are not installed none opens.
#pragma once

#include "screens/mapscreen/services/Installed.h"

namespace screens {

class FriendScreens : public Installed<FriendScreens> {
public:
    virtual ~FriendScreens() = default;
    // The friend selection; whether the user chose a friend.
    virtual bool selectFriend() { return false; }
    // The friends list.
    virtual void showFriends() {}
    // The search for users by login.
    virtual void findFriends() {}
    virtual void showFriendshipRequests() {}
    // The groups list.
    virtual void showGroups() {}
};

}  // namespace screens

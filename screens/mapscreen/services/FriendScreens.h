// The screens of the friends service.  Until they are built none opens.
#pragma once

#include "screens/mapscreen/services/Installed.h"

namespace screens {

class FriendScreens : public Installed<FriendScreens> {
public:
    virtual ~FriendScreens() = default;
    // The friend selection; whether the user chose a friend.
    virtual bool selectFriend() { return false; }
};

}  // namespace screens

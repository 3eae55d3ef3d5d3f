// The chat's screens as the map screen opens them: the chats screen
// ("Orvalis.Talks") of the chat button.  Until the chat installs its own,
// nothing opens.
#pragma once

#include "screens/mapscreen/services/Installed.h"

namespace screens {

class ChatScreens : public Installed<ChatScreens> {
public:
    virtual ~ChatScreens() = default;
    // Runs the chats screen modally.
    virtual void openChats() {}
};

}  // namespace screens

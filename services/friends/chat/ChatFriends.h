// What the chat takes from the friends service, as narrow as the chat uses
// it: the session state, the names of friends and groups, the group notice
// switch, the profile question and the two message channels, and the
// places where the chat service's listener parts are registered.  The
// program's side over the real service is FriendsServiceChat
// (ChatFriendsLink.h); tests give their own.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/text/String.h"

namespace app {
class SoundModuleSeam;
}

namespace services {

class FriendsListListener;
class FriendsServiceListener;
class GroupMessagesChannel;
class GroupMessagesListener;
class GroupsListener;
class PrivateMessagesChannel;
class PrivateMessagesListener;
class UserDirectoryListener;

// What the chat knows of one group.
struct ChatGroupFacts {
    os::String name;
    bool notice = false;
    std::int32_t membership = -1;  // 3: the user moderates the group
};

// The chat service's listener parts, registered with their managers for
// the service's whole life.
struct ChatFriendsListeners {
    UserDirectoryListener* directory = nullptr;
    FriendsServiceListener* service = nullptr;
    PrivateMessagesListener* privateMessages = nullptr;
    FriendsListListener* friendsList = nullptr;
    GroupMessagesListener* groupMessages = nullptr;
    GroupsListener* groups = nullptr;
};

class ChatFriends {
public:
    virtual ~ChatFriends() = default;
    // FriendsService::kStarting, kAuthorized or kTurnedOff.
    virtual std::int32_t state() = 0;
    bool isAuthorized() { return state() == 1; }
    // False when the friends list does not know the user.
    virtual bool friendName(std::int32_t userId, os::String& name) = 0;
    // False when the groups manager does not know the group.
    virtual bool groupFacts(std::int32_t groupId, ChatGroupFacts& facts) = 0;
    virtual void setMessageNotice(std::int32_t groupId, bool on) = 0;
    // The profiles come back through the directory listener.
    virtual void requestUsersInfo(const std::vector<std::int32_t>& userIds) = 0;
    // Null while the service has no managers.
    virtual PrivateMessagesChannel* privateMessages() = 0;
    virtual GroupMessagesChannel* groupMessages() = 0;
    virtual void connect(const ChatFriendsListeners& parts) = 0;
    // In the reverse order of connect.
    virtual void disconnect(const ChatFriendsListeners& parts) = 0;
};

// What the chat takes from the rest of the program; every empty hook has
// the program's own behaviour.
struct ChatHooks {
    // The current UTC time; empty: the system's.
    std::function<os::DateTime()> clock;
    // The new-message sounds; null: none.
    app::SoundModuleSeam* sound = nullptr;
    // Application messages 51 and 58; empty: the application's queue.
    std::function<void(std::int32_t message, std::intptr_t parameter)> post;
    // Hands an SMS to the radio; true when it went.  Empty: this device's
    // radio offers no SMS and refuses every one.
    std::function<bool(const os::String& number, const os::String& text)> sendSms;
    // Whether the radio can send SMS now; empty: never.
    std::function<bool()> smsAvailable;
};

}  // namespace services

// The chat's side of the program's friends service: answers from its
// managers under their cursors, listeners registered on each manager.
#pragma once

#include "services/friends/chat/ChatFriends.h"

namespace services {

class FriendsService;

class FriendsServiceChat final : public ChatFriends {
public:
    // service outlives this object.
    explicit FriendsServiceChat(FriendsService& service) : service_(service) {}

    std::int32_t state() override;
    bool friendName(std::int32_t userId, os::String& name) override;
    bool groupFacts(std::int32_t groupId, ChatGroupFacts& facts) override;
    void setMessageNotice(std::int32_t groupId, bool on) override;
    void requestUsersInfo(const std::vector<std::int32_t>& userIds) override;
    PrivateMessagesChannel* privateMessages() override;
    GroupMessagesChannel* groupMessages() override;
    void connect(const ChatFriendsListeners& parts) override;
    void disconnect(const ChatFriendsListeners& parts) override;

private:
    FriendsService& service_;
};

}  // namespace services

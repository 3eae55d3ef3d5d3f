// The friends side of the chat for tests: a state that the test sets,
// friends and groups by id, the notice switches and profile questions as
// lines, and real message channels over a recording sender, so that what
// the chat sends reads as the sender's lines ("message 0 7 hi - 3/180").
// The chat's listener parts are kept for the test to call as the managers
// would.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "services/friends/chat/ChatFriends.h"
#include "services/friends/service/MessageChannels.h"
#include "services/friends/service/PendingRequest.h"
#include "services/friends/testing/RecordingFriendsSender.h"

namespace services::testing {

class FakeChatFriends final : public ChatFriends {
public:
    std::int32_t state() override { return currentState; }
    bool friendName(std::int32_t userId, os::String& name) override {
        const auto found = friends.find(userId);
        if (found == friends.end()) return false;
        name = found->second;
        return true;
    }
    bool groupFacts(std::int32_t groupId, ChatGroupFacts& facts) override {
        const auto found = groups.find(groupId);
        if (found == groups.end()) return false;
        facts = found->second;
        return true;
    }
    void setMessageNotice(std::int32_t groupId, bool on) override {
        lines.push_back("notice " + std::to_string(groupId) + " " + (on ? "1" : "0"));
    }
    void requestUsersInfo(const std::vector<std::int32_t>& userIds) override {
        std::string line = "profiles";
        for (std::int32_t id : userIds) line += " " + std::to_string(id);
        lines.push_back(line);
    }
    PrivateMessagesChannel* privateMessages() override { return &privateChannel; }
    GroupMessagesChannel* groupMessages() override { return &groupChannel; }
    void connect(const ChatFriendsListeners& parts) override {
        listeners = parts;
        privateChannel.addListener(parts.privateMessages);
        groupChannel.addListener(parts.groupMessages);
        ++connects;
    }
    void disconnect(const ChatFriendsListeners& parts) override {
        groupChannel.removeListener(parts.groupMessages);
        privateChannel.removeListener(parts.privateMessages);
        listeners = ChatFriendsListeners();
        ++disconnects;
    }

    std::int32_t currentState = 1;
    std::map<std::int32_t, os::String> friends;
    std::map<std::int32_t, ChatGroupFacts> groups;
    std::vector<std::string> lines;
    ChatFriendsListeners listeners;
    int connects = 0;
    int disconnects = 0;

    // Takes every code no channel request takes.
    class AnyHandler final : public PendingRequestHandler {
    public:
        bool onResult(PendingRequest&, std::int32_t) override { return true; }
    } service;
    PendingRequestTable table{&service};
    RecordingFriendsSender sender{table};
    PrivateMessagesChannel privateChannel{sender, table};
    GroupMessagesChannel groupChannel{sender, table};
};

}  // namespace services::testing

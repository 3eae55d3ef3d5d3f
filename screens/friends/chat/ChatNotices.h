// The chat's part of the map screen's notices: the newest unread message
// that the chat button's balloon shows (message 58), its "Open" into the
// sender's conversation, and forgetting them when the balloon is
// dismissed.  Everything else is still answered by the
// notices installed before it (the friends' part), which it puts back when
// it goes.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "screens/mapscreen/balloons/ServiceNotices.h"

namespace services {
class ChatService;
}

namespace screens {

class FriendsUi;

class ChatNotices final : public NoticeServices {
public:
    // Installed until destroyed; chat, friends (when given: without it no
    // conversation opens) and the notices installed now outlive it.
    explicit ChatNotices(services::ChatService& chat, FriendsUi* friends = nullptr);
    ~ChatNotices() override;
    ChatNotices(const ChatNotices&) = delete;
    ChatNotices& operator=(const ChatNotices&) = delete;

    // --- the chat's ---
    os::RefPtr<ChatMessage> newestUnreadMessage() override;
    void forgetUnreadMessages() override;
    // The sender's conversation, titled with the name.
    void talkWith(const os::String& name, const ChatMessage& sender) override;

    // --- the others', passed on ---
    bool friendPosition(std::int32_t userId, FriendDevicePosition& out) override;
    bool nextFriendshipEvent(FriendshipEvent& out) override;
    void dropFriendshipNotices() override;
    std::unique_ptr<GroupEvent> nextGroupEvent() override;
    void dropGroupNotices() override;
    os::String knownUserNick(std::int32_t userId) override;
    void showUserInfo(const os::String& nickName, std::int32_t userId) override;
    void showGroupInfo(std::int32_t groupId) override;
    void showNewsList() override;
    void showNewsMessage(const NewsMessageId& id) override;
    void showPointWithMessage(std::int32_t x, std::int32_t y, const os::String& name, std::int32_t info1,
                              std::int32_t info2) override;
    void showReceivedMessage(const os::String& name, const os::String& text, std::int32_t x, std::int32_t y,
                             const os::DateTime& received, std::int32_t flags) override;
    std::int32_t phoneSupportLevel() override;
    void prepareCall(const os::String& normalisedNumber) override;

private:
    services::ChatService& chat_;
    FriendsUi* friends_;
    NoticeServices* previous_;
};

}  // namespace screens

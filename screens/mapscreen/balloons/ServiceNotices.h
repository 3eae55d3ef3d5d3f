// The balloons of the online services at their on-map buttons: a new news
// message, a new chat message, an answer to or a request for friendship, a
// group invitation or joining.  The map screen calls the show functions when
// it learns of the event; the services and screens behind the balloons'
// buttons come through NoticeServices, which each service fills in once it
// exists.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/datetime/DateTime.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "screens/mapscreen/balloons/NotificationBalloon.h"
#include "screens/mapscreen/services/Installed.h"

namespace screens {

// A chat message as the chat service keeps it.
struct ChatMessage : os::RefObject {
    static constexpr std::int32_t kFromPhone = 0;
    static constexpr std::int32_t kFromFriend = 2;

    std::int32_t senderKind = -1;
    std::int32_t senderId = 0;
    os::String senderPhone;
    os::String senderName;
    os::String text;
    os::DateTime received;
    std::uint8_t hasLocation = 0;
    std::int32_t locationX = 0;
    std::int32_t locationY = 0;
};

// Where a friend's device is, as the friends service knows it.
struct FriendDevicePosition {
    bool valid = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t info1 = 0;
    std::int32_t info2 = 0;
};

struct FriendshipEvent {
    // 0 a request from the user, 1 the user's answer.
    std::int32_t kind = 0;
    // 1 agreed, 2 disagreed.
    std::int32_t answer = 0;
    std::int32_t userId = 0;
    os::String nickName;
};

struct GroupEvent {
    static constexpr std::int32_t kJoined = 0;
    static constexpr std::int32_t kInvited = 1;
    std::int32_t groupId = 0;
    std::int32_t kind = 0;
    // -1 when nobody invited.
    std::int32_t inviterId = -1;
    os::String groupName;
};

struct NewsMessageId {
    std::uint32_t words[3] = {0, 0, 0};
    friend bool operator==(const NewsMessageId&, const NewsMessageId&) = default;
};

struct NewsEvent {
    bool hasMessage = false;
    os::String title;
    NewsMessageId id;
};

// The services and screens behind the balloons.  The plain object has no
// services: no messages, no events, nothing opens.
class NoticeServices : public Installed<NoticeServices> {
public:
    virtual ~NoticeServices() = default;

    // --- Chat ------------------------------------------------------------------------------
    virtual os::RefPtr<ChatMessage> newestUnreadMessage() { return nullptr; }
    virtual void forgetUnreadMessages() {}
    // The conversation with the sender, run until it closes.
    virtual void talkWith(const os::String& /*name*/, const ChatMessage& /*sender*/) {}

    // --- Friends ---------------------------------------------------------------------------
    virtual bool friendPosition(std::int32_t /*userId*/, FriendDevicePosition& /*out*/) { return false; }
    virtual bool nextFriendshipEvent(FriendshipEvent& /*out*/) { return false; }
    virtual void dropFriendshipNotices() {}
    virtual std::unique_ptr<GroupEvent> nextGroupEvent() { return nullptr; }
    virtual void dropGroupNotices() {}
    // The nick name of a known user; empty for one not known.
    virtual os::String knownUserNick(std::int32_t /*userId*/) { return os::String(); }
    virtual void showUserInfo(const os::String& /*nickName*/, std::int32_t /*userId*/) {}
    virtual void showGroupInfo(std::int32_t /*groupId*/) {}

    // --- News -------------------------------------------------------------------------------
    virtual void showNewsList() {}
    virtual void showNewsMessage(const NewsMessageId& /*id*/) {}

    // --- The map -----------------------------------------------------------------------------
    virtual void showPointWithMessage(std::int32_t /*x*/, std::int32_t /*y*/, const os::String& /*name*/,
                                      std::int32_t /*info1*/, std::int32_t /*info2*/) {}
    // The received-message card at the message's place.
    virtual void showReceivedMessage(const os::String& /*name*/, const os::String& /*text*/,
                                     std::int32_t /*x*/, std::int32_t /*y*/, const os::DateTime& /*received*/,
                                     std::int32_t /*flags*/) {}

    // --- Telephony ---------------------------------------------------------------------------
    // 0 when the device can place calls.
    virtual std::int32_t phoneSupportLevel();
    // Obtains the radio interface for a call to the number; dials nothing.
    virtual void prepareCall(const os::String& normalisedNumber);
};

class NewsBalloon final : public NotificationBalloon {
public:
    NewsBalloon(ui::Widget* parent, const NewsMessageId& id, const os::String& text,
                std::int32_t unreadCount);

    // The spacer first takes twice the wider button caption, then the base's.
    void setSize(const ui::Size& size) override;
    void addButtons() override;

    bool severalUnread() const { return severalUnread_ != 0; }
    const NewsMessageId& messageId() const { return messageId_; }
    ui::Widget* spacer() const { return spacer_; }

protected:
    void onPressed(ui::Widget* pressed) override;

private:
    std::uint8_t severalUnread_;
    NewsMessageId messageId_;
    ui::Widget* spacer_ = nullptr;
};

class MessageBalloon final : public NotificationBalloon {
public:
    MessageBalloon(ui::Widget* parent, os::RefPtr<ChatMessage> message);

    const ChatMessage& message() const { return *message_; }
    std::int32_t targetX() const { return targetX_; }
    std::int32_t targetY() const { return targetY_; }

protected:
    void onPressed(ui::Widget* pressed) override;

private:
    os::RefPtr<ChatMessage> message_;
    std::int32_t targetX_ = 0;
    std::int32_t targetY_ = 0;
    std::int32_t targetInfo1_ = 0;
    std::int32_t targetInfo2_ = 0;
};

class FriendshipBalloon final : public NotificationBalloon {
public:
    FriendshipBalloon(ui::Widget* parent, const os::String& text, std::int32_t userId,
                      const os::String& nickName);

protected:
    void onPressed(ui::Widget* pressed) override;

private:
    std::int32_t userId_;
    os::String nickName_;
};

class GroupBalloon final : public NotificationBalloon {
public:
    GroupBalloon(ui::Widget* parent, const os::String& text, std::int32_t groupId);

protected:
    void onPressed(ui::Widget* pressed) override;

private:
    std::int32_t groupId_;
};

// The text of a friendship event; empty when its kind and answer say nothing.
os::String friendshipText(const FriendshipEvent& event);
// The text of a group event; empty for a kind that says nothing.
os::String groupText(const GroupEvent& event, const os::String& inviterNick);

// unreadCount: the news button's.  Nothing while the user turned news
// notifications off.
void showNewsNotice(NoticeAnchor& newsButton, const NewsEvent& event, std::int32_t unreadCount);
// The newest unread chat message, if there is one.
void showMessageNotice(NoticeAnchor& messagesButton);
// At most one balloon: the friendship notice, else the group notice.
void showFriendsNotice(NoticeAnchor& friendsButton);
// Whether a balloon was raised.  The event is used up either way.
bool showFriendshipNotice(NoticeAnchor& friendsButton);
bool showGroupNotice(NoticeAnchor& friendsButton);

}  // namespace screens

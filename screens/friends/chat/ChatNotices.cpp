/*
 * Answers three of the map screen's notice calls from the chat service and hands the others
 * unchanged to the notices that were current before it. The constructor keeps those in previous_
 * and installs itself, and the destructor puts them back. The newest notification becomes a
 * ChatMessage, and talkWith later turns the same kind, id and phone back into a chat key to open
 * the conversation, so the two conversions have to agree.
 */
#include "screens/friends/chat/ChatNotices.h"

#include <memory>

#include "screens/friends/chat/TalkWithDlg.h"
#include "services/friends/chat/ChatKey.h"
#include "services/friends/chat/ChatService.h"

namespace screens {

// previous_ is read in the initialiser list, before the body installs this object. Read
// afterwards, it would be this object itself, and every passed-on call would call itself without
// end.
ChatNotices::ChatNotices(services::ChatService& chat, FriendsUi* friends)
    : chat_(chat), friends_(friends), previous_(&NoticeServices::current()) {
    NoticeServices::install(this);
}

ChatNotices::~ChatNotices() {
    // Notices installed later by someone else are not displaced.
    if (&NoticeServices::current() == this) NoticeServices::install(previous_);
}

// Null when the chat has no notification. The local shared pointer keeps the notification alive
// until its fields have been read.
os::RefPtr<ChatMessage> ChatNotices::newestUnreadMessage() {
    const std::shared_ptr<const services::ChatNotification> newest = chat_.latestNotification();
    if (!newest) return nullptr;
    auto message = os::RefPtr<ChatMessage>::adopt(new ChatMessage);
    // The chat's kinds are the balloon's: 0 a phone, 2 a friend, 3 a group.
    message->senderKind = static_cast<std::int32_t>(newest->key.kind);
    message->senderId = newest->key.id;
    message->senderPhone = newest->key.phone;
    message->senderName = newest->title;
    message->text = newest->text;
    message->received = newest->time;
    message->hasLocation = newest->hasLocation ? 1 : 0;
    // Filled in even without a location, so hasLocation has to be looked at before the point is
    // used.
    message->locationX = newest->point.x;
    message->locationY = newest->point.y;
    return message;
}

void ChatNotices::forgetUnreadMessages() { chat_.clearNotifications(); }

// Does nothing without friends_, or for a kind that is not listed: a senderKind of 1 opens no
// conversation. A phone is looked up by senderPhone, a friend or a group by senderId.
void ChatNotices::talkWith(const os::String& name, const ChatMessage& sender) {
    if (friends_ == nullptr) return;
    // The balloon's kinds are the chat's: 0 a phone, 2 a friend, 3 a group.
    services::ChatKey key;
    switch (sender.senderKind) {
    case ChatMessage::kFromPhone:
        key = services::ChatKey::sms(sender.senderPhone);
        break;
    case ChatMessage::kFromFriend:
        key = services::ChatKey::user(sender.senderId);
        break;
    // newestUnreadMessage stores the key's kind as a plain number, so a group comes back as the
    // number of kGroup.
    case static_cast<std::int32_t>(services::ChatKey::kGroup):
        key = services::ChatKey::group(sender.senderId);
        break;
    default:
        return;
    }
    TalkWithDlg::show(chat_, *friends_, key, name);
}

bool ChatNotices::friendPosition(std::int32_t userId, FriendDevicePosition& out) {
    return previous_->friendPosition(userId, out);
}

bool ChatNotices::nextFriendshipEvent(FriendshipEvent& out) { return previous_->nextFriendshipEvent(out); }

void ChatNotices::dropFriendshipNotices() { previous_->dropFriendshipNotices(); }

std::unique_ptr<GroupEvent> ChatNotices::nextGroupEvent() { return previous_->nextGroupEvent(); }

void ChatNotices::dropGroupNotices() { previous_->dropGroupNotices(); }

os::String ChatNotices::knownUserNick(std::int32_t userId) { return previous_->knownUserNick(userId); }

void ChatNotices::showUserInfo(const os::String& nickName, std::int32_t userId) {
    previous_->showUserInfo(nickName, userId);
}

void ChatNotices::showGroupInfo(std::int32_t groupId) { previous_->showGroupInfo(groupId); }

void ChatNotices::showNewsList() { previous_->showNewsList(); }

void ChatNotices::showNewsMessage(const NewsMessageId& id) { previous_->showNewsMessage(id); }

void ChatNotices::showPointWithMessage(std::int32_t x, std::int32_t y, const os::String& name,
                                       std::int32_t info1, std::int32_t info2) {
    previous_->showPointWithMessage(x, y, name, info1, info2);
}

void ChatNotices::showReceivedMessage(const os::String& name, const os::String& text, std::int32_t x,
                                      std::int32_t y, const os::DateTime& received, std::int32_t flags) {
    previous_->showReceivedMessage(name, text, x, y, received, flags);
}

std::int32_t ChatNotices::phoneSupportLevel() { return previous_->phoneSupportLevel(); }

void ChatNotices::prepareCall(const os::String& normalisedNumber) {
    previous_->prepareCall(normalisedNumber);
}

}  // namespace screens

// The chat ("Orvalis.Talks"): every SMS, user and group conversation, kept
// in key order, fed by the friends service's message channels and by the
// received-message sink, its titles kept in step with the friends list and
// the groups, stored in "OrvalisTalks.bin" in the content root when the
// service ends and read back when it is built.
//
// Application thread only: the friends service's events arrive there
// through their notifiers.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "services/friends/chat/ChatFriends.h"
#include "services/friends/chat/ChatKey.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/GroupsManager.h"
#include "services/friends/service/MessageChannels.h"
#include "services/friends/service/UserDirectory.h"
#include "tracks/messages/ReceivedMessages.h"

namespace services {

// One new incoming message, as the map screen's balloon shows it.
struct ChatNotification {
    ChatKey key;
    os::String title;
    os::String text;
    os::DateTime time;
    bool hasLocation = false;
    os::Point point;
};

class ChatListener {
public:
    virtual ~ChatListener() = default;
    virtual void onMessageSent(bool ok, std::int32_t requestId, const MessageRecord& message) = 0;
    virtual void onGroupMessageDeleted(bool ok, std::int32_t groupId, std::uint32_t idLow,
                                       std::uint32_t idHigh) = 0;
    virtual void onGroupMessageEdited(bool ok, std::int32_t groupId, std::uint32_t idLow,
                                      std::uint32_t idHigh) = 0;
    virtual void onGroupUnavailable() = 0;
    virtual void onBannedFromGroup() = 0;
};

class FriendsServiceChat;

// The received-message sink is where the text messages of the device come in.
class ChatService final : public UserDirectoryListener,
                          public FriendsServiceListener,
                          public tracks::ReceivedMessageSink {
public:
    // Application messages.
    static constexpr std::int32_t kConversationsChanged = 51;
    static constexpr std::int32_t kNewIncomingMessage = 58;
    // Friends server codes of group sends.
    static constexpr std::int32_t kGroupUnavailable = 62;
    static constexpr std::int32_t kBannedFromGroup = 64;

    // The program's service: reads contentRoot's "OrvalisTalks.bin" and
    // listens to friends (which outlives the service) until destroyed.
    ChatService(FriendsService& friends, const os::String& contentRoot, ChatHooks hooks);
    // Over any friends side; friends outlives the service.  An empty
    // contentRoot keeps no file.
    ChatService(ChatFriends& friends, const os::String& contentRoot, ChatHooks hooks);
    // Stops listening, then writes the file.
    ~ChatService() override;
    ChatService(const ChatService&) = delete;
    ChatService& operator=(const ChatService&) = delete;

    // Key order; null past the end.
    Conversation* conversationAt(std::size_t index);
    Conversation* find(const ChatKey& key);
    // The existing conversation (its title left alone) or a new one; null
    // for a key of kind none.
    Conversation* getOrCreate(const ChatKey& key, const os::String& title);
    void remove(const ChatKey& key);
    void removeAll();
    // False when there is no such conversation.
    bool getSummary(const ChatKey& key, os::DateTime& time, os::String& text, std::int32_t& unread);
    std::size_t count() const { return all_.size(); }
    void markRead(const ChatKey& key, const std::vector<std::uint64_t>& messageIds);
    // Null is not added; a listener may be added twice.
    void addListener(ChatListener* listener);
    void removeListener(ChatListener* listener);
    // One received SMS.
    void addSmsMessage(const os::String& phone, const os::String& contactName, const MessageRecord& message);
    void onMessageReceived(const os::String& address, const os::String& name,
                           const MessageRecord& message) override {
        addSmsMessage(address, name, message);
    }
    std::int32_t totalUnread() const { return totalUnread_; }
    // The newest notification, or null.
    std::shared_ptr<const ChatNotification> latestNotification() const;
    void clearNotifications() { notifications_.clear(); }
    void removeNotificationsOf(const ChatKey& key);
    bool canSendAny() { return canSend(-1); }
    bool canSend(std::int32_t kind);
    bool isAnyChannelSupported() const { return true; }
    bool isChannelSupported(std::int32_t kind);
    bool isChatAvailable() { return canSendAny() || isAnyChannelSupported(); }

    // The friends service's events, on the application thread.
    void onUsersFound(const std::vector<FoundUser>&) override {}
    void onSearchFailed(const os::String&) override {}
    void onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                     const std::vector<UserProfile>& profiles) override;
    void onUsersInfoFailed(std::int32_t, const os::String&) override {}
    void onUsersChanged();
    void onGroupsChanged();
    void onStateChanged(std::int32_t state) override;

    void receiveUserMessages(const std::vector<IncomingMessage>& entries);
    void receiveGroupMessages(const std::vector<IncomingMessage>& entries);
    void userSendResult(std::int32_t userId, std::uint32_t requestId, std::int32_t code,
                        std::uint64_t messageId, std::int32_t time);
    void groupSendResult(std::int32_t groupId, std::uint32_t requestId, std::int32_t code,
                         std::uint64_t messageId, std::int32_t time);
    void groupDeleteResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId);
    void groupEditResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId,
                         const os::String& text);

    // Writes "OrvalisTalks.bin" now; false when it could not.
    bool save();

private:
    class MessageForwarder;
    class GroupForwarder;

    void start();
    void load();
    void recount();
    void post(std::int32_t message);
    bool notify(Conversation& conversation, const std::vector<MessageRecord>& messages);
    void applyTitle(Conversation& conversation);
    template <class Visit>
    void forEachListener(Visit visit);

    std::unique_ptr<FriendsServiceChat> ownLink_;
    ChatFriends& friends_;
    os::String path_;
    ChatContext context_;
    std::vector<Conversation*> sms_;
    std::unique_ptr<MessageForwarder> messageForwarder_;
    std::vector<Conversation*> users_;
    std::unique_ptr<GroupForwarder> groupForwarder_;
    std::vector<Conversation*> groups_;
    std::vector<std::unique_ptr<Conversation>> all_;
    std::int32_t totalUnread_ = 0;
    std::vector<ChatListener*> listeners_;
    std::list<std::shared_ptr<const ChatNotification>> notifications_;
    ChatFriendsListeners parts_;
};

}  // namespace services

// One conversation of the chat and its three kinds: SMS with a phone number,
// a user of the friends service, a group.  The chat service owns them; the
// chat screens read and drive them on the application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "services/friends/chat/ChatFriends.h"
#include "services/friends/chat/ChatKey.h"
#include "tracks/messages/MessageRecord.h"

namespace os {
class DataWriter;
}

namespace services {

using tracks::MessageRecord;

class ChatFileReader;

inline std::uint32_t idLow(std::uint64_t id) { return static_cast<std::uint32_t>(id); }
inline std::uint32_t idHigh(std::uint64_t id) { return static_cast<std::uint32_t>(id >> 32); }
inline std::uint64_t joinId(std::uint32_t low, std::uint32_t high) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// What every conversation of one service shares: the friends service, the
// program's hooks and the request ids of SMS in the outbox.
class ChatContext {
public:
    ChatContext(ChatFriends& friends, ChatHooks hooks) : friends_(friends), hooks_(std::move(hooks)) {}

    ChatFriends& friends() { return friends_; }
    const ChatHooks& hooks() const { return hooks_; }
    os::DateTime nowUtc() const;
    bool sendSms(const os::String& number, const os::String& text) const;
    bool canSendSms() const;
    // The request id of the next SMS that enters an outbox: -2, -3, ...,
    // never one the friends sender hands out, so that a screen waiting for
    // one send never takes the result of another conversation's.
    std::int32_t takeLocalRequestId();

private:
    ChatFriends& friends_;
    ChatHooks hooks_;
    std::int32_t nextLocal_ = -2;
};

class ConversationListener {
public:
    virtual ~ConversationListener() = default;
    virtual void onMessages(const std::vector<MessageRecord>& messages) = 0;
};

class Conversation {
public:
    static constexpr std::int32_t kSmsLimit = 70;
    static constexpr std::int32_t kMessageLimit = 1000;

    virtual ~Conversation() = default;
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // What may still be typed: SMS count the whole text the radio is given.
    virtual std::int32_t charsLeft(const MessageRecord& message) const = 0;
    // Null is not added; a listener may be added twice.
    virtual void addListener(ConversationListener* listener);
    // Its first occurrence.
    virtual void removeListener(ConversationListener* listener);
    const ChatKey& key() const { return key_; }

    // message becomes the record the conversation keeps (state, time and,
    // while it waits, its request id).
    virtual void send(MessageRecord& message) = 0;
    // Sends the failed message of requestId again; message receives it.
    // False when there is none.
    virtual bool resend(std::int32_t requestId, MessageRecord& message) = 0;
    void discard(std::int32_t requestId) { removePending(requestId); }

    void setDraftText(const os::String& text) { draft_ = text; }
    const os::String& draftText() const { return draft_; }
    void setDraftLocation(const os::Point& point, const os::String& name);
    void clearDraftLocation() { draftLocationSet_ = false; }
    // False when none is set; point is filled either way.
    bool draftLocation(os::Point& point) const;
    const os::String& draftLocationName() const { return draftLocationName_; }

    // The text to show; a conversation whose title is not known yet shows
    // its number, "[user#%d]" or "[group#%d]".
    virtual os::String title() const = 0;
    const os::String& storedTitle() const { return title_; }
    void setTitle(const os::String& text) { title_ = text; }
    virtual bool hasUnread() = 0;
    virtual std::int32_t unreadCount() = 0;

    // The summary: the newest message the conversation has seen.
    const os::DateTime& lastMessageDate() const { return lastTime_; }
    const os::String& lastMessageText() const { return lastText_; }
    std::uint64_t lastMessageId() const { return lastId_; }
    void editLastText(std::uint64_t id, const os::String& text);
    void updateLast(const MessageRecord& message);
    void clearLastIf(std::uint64_t id);
    void clearLast();

    virtual bool canModerate() { return false; }
    // Group only; the request id, 0 when nothing was sent.
    virtual std::uint32_t editMessage(std::uint64_t id, const os::String& text, bool hasLocation,
                                      const os::Point& point);
    virtual std::uint32_t deleteMessage(std::uint64_t id);

    virtual void addMessages(const std::vector<MessageRecord>& messages) = 0;
    // The conversation's record of "OrvalisTalks.bin".
    virtual void write(os::DataWriter& writer) const = 0;

    // Messages sent and not yet answered, or failed (user and group).
    virtual std::vector<MessageRecord> pendingMessages() const { return {}; }
    virtual bool findPending(std::int32_t requestId, MessageRecord& out) const;
    virtual void addPending(const MessageRecord& message);
    // From the outbox (SMS) or the pending messages.
    virtual void removePending(std::int32_t requestId) = 0;
    // The server's answer to a send (user and group): false when no
    // pending message has the request id; out receives the message as it
    // now stands.
    virtual bool completeSend(bool ok, std::int32_t requestId, std::uint64_t messageId,
                              std::uint32_t unixTime, MessageRecord& out);
    virtual void markRead(const std::vector<std::uint64_t>& messageIds) = 0;

    // The record of one kind from "OrvalisTalks.bin"; old is true for
    // versions 5 and 6, whose records end in four fields more.  Null for an
    // unknown kind (nothing is read).  Throws ChatFileEnd when the data
    // ends inside the record.
    static std::unique_ptr<Conversation> read(std::uint32_t kind, ChatFileReader& reader, bool old,
                                              ChatContext& context);

protected:
    static constexpr std::uint64_t kNoId = ~std::uint64_t{0};

    Conversation(const ChatKey& key, ChatContext& context) : key_(key), context_(context) {}

    void tellListeners(const std::vector<MessageRecord>& messages);
    void writeSummary(os::DataWriter& writer) const;
    void readSummary(ChatFileReader& reader);
    static void writeMessage(os::DataWriter& writer, const MessageRecord& message);
    static MessageRecord readMessage(ChatFileReader& reader);
    static void skipOldFields(ChatFileReader& reader);

    ChatKey key_;
    ChatContext& context_;
    os::String title_;
    std::int32_t unread_ = 0;
    std::uint64_t lastId_ = kNoId;
    os::DateTime lastTime_;
    os::String lastText_;
    os::String draft_;
    os::Point draftPoint_;
    os::String draftLocationName_;
    bool draftLocationSet_ = false;
    std::vector<ConversationListener*> listeners_;
};

class SmsConversation final : public Conversation {
public:
    SmsConversation(const ChatKey& key, ChatContext& context) : Conversation(key, context) {}

    std::int32_t charsLeft(const MessageRecord& message) const override;
    void send(MessageRecord& message) override;
    bool resend(std::int32_t requestId, MessageRecord& message) override;
    os::String title() const override;
    bool hasUnread() override { return unread_ != 0; }
    std::int32_t unreadCount() override { return unread_; }
    void addMessages(const std::vector<MessageRecord>& messages) override;
    void write(os::DataWriter& writer) const override;
    void removePending(std::int32_t requestId) override;
    void markRead(const std::vector<std::uint64_t>& messageIds) override;

    // The text the radio is given for message.
    static os::String smsText(const MessageRecord& message);

    // Oldest first; the failed sends wait in the outbox.
    const std::vector<MessageRecord>& history() const { return history_; }
    const std::vector<MessageRecord>& outbox() const { return outbox_; }

    static std::unique_ptr<SmsConversation> read(ChatFileReader& reader, bool old, ChatContext& context);

private:
    const MessageRecord& appendToHistory(const MessageRecord& message);
    const MessageRecord& appendToOutbox(const MessageRecord& message);

    std::vector<MessageRecord> history_;
    std::vector<MessageRecord> outbox_;
    std::uint64_t nextNumber_ = 1;
};

class UserConversation final : public Conversation {
public:
    // The most messages the file keeps of one user.
    static constexpr std::size_t kStoredMessages = 50;

    UserConversation(const ChatKey& key, ChatContext& context) : Conversation(key, context) {}

    std::int32_t charsLeft(const MessageRecord& message) const override;
    void send(MessageRecord& message) override;
    bool resend(std::int32_t requestId, MessageRecord& message) override;
    os::String title() const override;
    bool hasUnread() override;
    std::int32_t unreadCount() override;
    void addMessages(const std::vector<MessageRecord>& messages) override;
    void write(os::DataWriter& writer) const override;
    std::vector<MessageRecord> pendingMessages() const override { return pending_; }
    bool findPending(std::int32_t requestId, MessageRecord& out) const override;
    void addPending(const MessageRecord& message) override { pending_.push_back(message); }
    void removePending(std::int32_t requestId) override;
    bool completeSend(bool ok, std::int32_t requestId, std::uint64_t messageId, std::uint32_t unixTime,
                      MessageRecord& out) override;
    void markRead(const std::vector<std::uint64_t>& messageIds) override;

    std::int32_t userId() const { return key_.id; }
    // Ascending by id; null before the first message.
    const std::vector<MessageRecord>* cache() const { return cache_.get(); }
    // Takes message into the cache and returns the record kept there: a
    // known id updates the known message instead of adding a copy.
    MessageRecord mergeIntoCache(const MessageRecord& message);
    void replaceCache(std::vector<MessageRecord> messages);
    bool firstPageLoaded() const { return firstPageLoaded_; }
    void setFirstPageLoaded(bool loaded) { firstPageLoaded_ = loaded; }
    bool historyExhausted() const { return historyExhausted_; }
    void setHistoryExhausted(bool exhausted) { historyExhausted_ = exhausted; }
    void clearHistoryFlags() { firstPageLoaded_ = historyExhausted_ = false; }
    PrivateMessagesChannel* channel() { return context_.friends().privateMessages(); }

    static std::unique_ptr<UserConversation> read(ChatFileReader& reader, bool old, ChatContext& context);

private:
    bool firstPageLoaded_ = false;
    bool historyExhausted_ = false;
    std::unique_ptr<std::vector<MessageRecord>> cache_;
    std::vector<MessageRecord> pending_;
};

class GroupConversation final : public Conversation {
public:
    static constexpr std::int32_t kModerator = 3;

    GroupConversation(const ChatKey& key, ChatContext& context) : Conversation(key, context) {}

    std::int32_t charsLeft(const MessageRecord& message) const override;
    // Each registration asks the server for new-message notices again; the
    // group's own setting comes back when the last listener leaves.
    void addListener(ConversationListener* listener) override;
    void removeListener(ConversationListener* listener) override;
    void send(MessageRecord& message) override;
    bool resend(std::int32_t requestId, MessageRecord& message) override;
    os::String title() const override;
    bool hasUnread() override;
    std::int32_t unreadCount() override;
    bool canModerate() override;
    std::uint32_t editMessage(std::uint64_t id, const os::String& text, bool hasLocation,
                              const os::Point& point) override;
    std::uint32_t deleteMessage(std::uint64_t id) override;
    void addMessages(const std::vector<MessageRecord>& messages) override;
    void write(os::DataWriter& writer) const override;
    std::vector<MessageRecord> pendingMessages() const override { return pending_; }
    bool findPending(std::int32_t requestId, MessageRecord& out) const override;
    void addPending(const MessageRecord& message) override { pending_.push_back(message); }
    void removePending(std::int32_t requestId) override;
    bool completeSend(bool ok, std::int32_t requestId, std::uint64_t messageId, std::uint32_t unixTime,
                      MessageRecord& out) override;
    void markRead(const std::vector<std::uint64_t>& messageIds) override;

    std::int32_t groupId() const { return key_.id; }
    // Only while a screen shows the group.
    void rememberSender(std::uint32_t messageIdLow, std::int32_t senderId);
    // -1 when not known.
    std::int32_t senderOf(std::uint32_t messageIdLow) const;
    bool isSubscribed() const { return subscribed_; }
    // A history page's messages: the summary and the unread set follow
    // them, the listeners are not told.
    void takeQuietly(const std::vector<MessageRecord>& messages);
    GroupMessagesChannel* channel() { return context_.friends().groupMessages(); }

    static std::unique_ptr<GroupConversation> read(ChatFileReader& reader, bool old, ChatContext& context);

private:
    void take(const MessageRecord& message);

    std::vector<MessageRecord> pending_;
    std::unordered_set<std::uint64_t> unreadIds_;
    bool savedNotice_ = false;
    bool subscribed_ = false;
    std::unordered_map<std::uint32_t, std::int32_t> senders_;
};

}  // namespace services

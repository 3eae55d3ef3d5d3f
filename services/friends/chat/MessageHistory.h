// A conversation's older messages, fetched a page at a time when a chat
// screen scrolls back.  SMS histories page through what the conversation
// keeps; user and group histories ask the server through their message
// channel and merge what arrives into the conversation.  Pages reach the
// screen through its MessageHistoryListener, newest page first.
//
// Application thread only: the channels deliver pages and failures there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "services/friends/service/MessageChannels.h"
#include "tracks/messages/MessageRecord.h"

namespace services {

using tracks::MessageRecord;

class Conversation;
class GroupConversation;
class SmsConversation;
class UserConversation;

// What the chat screen implements.
class MessageHistoryListener {
public:
    virtual ~MessageHistoryListener() = default;
    // firstPage: these are the messages of the server's first page.
    virtual void onHistoryMessages(bool firstPage, const std::vector<MessageRecord>& messages) = 0;
    virtual void onHistoryError(const os::String& text) = 0;
};

// Held through os::RefPtr by whoever shows the messages.
class MessageHistory : public os::RefObject {
public:
    // Both the count asked of the server and the size below which a page is the last.
    static constexpr std::size_t kPageSize = 50;

    virtual void fetchMore() = 0;
    virtual bool isFirstPageLoaded() const = 0;
    // Starts over from the newest messages.
    virtual void reset() = 0;
};

// The history of the conversation's kind for owner; both outlive it.
os::RefPtr<MessageHistory> openHistory(Conversation& conversation, MessageHistoryListener& owner);

// The text a failed group page is reported with, by the server's code.
os::String groupHistoryErrorText(std::int32_t code);

// Pages through the stored messages: first the failed sends of the outbox,
// then the history newest page first, each page in history order.
class SmsMessageHistory final : public MessageHistory {
public:
    SmsMessageHistory(const SmsConversation& conversation, MessageHistoryListener& owner);

    void fetchMore() override;
    bool isFirstPageLoaded() const override { return true; }
    void reset() override;

private:
    const std::vector<MessageRecord>& history_;
    const std::vector<MessageRecord>& outbox_;
    MessageHistoryListener& owner_;
    bool outboxDelivered_ = false;
    // The newest history message not yet delivered; -1 when none is left.
    std::int64_t index_ = -1;
};

// The flags of the first page and of the end live in the conversation, so
// that the next history of the same user starts where this one stopped.
class UserMessageHistory final : public MessageHistory, private PrivateMessagesListener {
public:
    UserMessageHistory(UserConversation& conversation, MessageHistoryListener& owner);
    ~UserMessageHistory() override;

    void fetchMore() override;
    bool isFirstPageLoaded() const override;
    void reset() override;

private:
    void onMessages(const std::vector<IncomingMessage>& entries) override;
    void onHistory(std::uint32_t requestId, const std::vector<IncomingMessage>& entries) override;
    void onHistoryFailed(std::uint32_t requestId, const os::String& message) override;
    void onSendResult(std::int32_t userId, std::uint32_t requestId, std::int32_t code,
                      std::uint32_t messageIdLow, std::uint32_t messageIdHigh, std::int32_t time) override;

    UserConversation& conversation_;
    MessageHistoryListener& owner_;
    // Null while the friends service has no managers: nothing is asked then.
    PrivateMessagesChannel* channel_;
    bool busy_ = false;
    std::int32_t page_ = -1;
    std::vector<std::uint32_t> outstanding_;
};

// Keeps its own flags: every group history starts from the first page.
class GroupMessageHistory final : public MessageHistory, private GroupMessagesListener {
public:
    GroupMessageHistory(GroupConversation& conversation, MessageHistoryListener& owner);
    ~GroupMessageHistory() override;

    void fetchMore() override;
    bool isFirstPageLoaded() const override { return firstPageLoaded_; }
    void reset() override;

private:
    void onMessages(const std::vector<IncomingMessage>& entries) override;
    void onHistory(std::uint32_t requestId, const std::vector<IncomingMessage>& entries) override;
    void onHistoryFailed(std::int32_t code, std::uint32_t requestId) override;
    void onSendResult(std::int32_t groupId, std::uint32_t requestId, std::int32_t code,
                      std::uint32_t messageIdLow, std::uint32_t messageIdHigh, std::int32_t time) override;
    void onDeleteResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId) override;
    void onEditResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId,
                      const os::String& text) override;

    GroupConversation& conversation_;
    MessageHistoryListener& owner_;
    GroupMessagesChannel* channel_;
    bool busy_ = false;
    std::int32_t page_ = -1;
    std::vector<std::uint32_t> outstanding_;
    bool firstPageLoaded_ = false;
    bool exhausted_ = false;
};

}  // namespace services

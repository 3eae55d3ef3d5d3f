#include "services/friends/chat/MessageHistory.h"

#include <algorithm>

#include "base/datetime/DateTime.h"
#include "base/text/Translate.h"
#include "services/friends/chat/Conversation.h"

namespace services {

namespace {

// Takes id out of ids; false when it was not there.
bool takeOutstanding(std::vector<std::uint32_t>& ids, std::uint32_t id) {
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end()) return false;
    ids.erase(found);
    return true;
}

std::vector<MessageRecord> messagesOf(const std::vector<IncomingMessage>& entries) {
    std::vector<MessageRecord> messages;
    messages.reserve(entries.size());
    for (const IncomingMessage& entry : entries) messages.push_back(entry.message);
    return messages;
}

}  // namespace

os::RefPtr<MessageHistory> openHistory(Conversation& conversation, MessageHistoryListener& owner) {
    MessageHistory* made = nullptr;
    switch (conversation.key().kind) {
    case ChatKey::kSms:
        made = new SmsMessageHistory(static_cast<SmsConversation&>(conversation), owner);
        break;
    case ChatKey::kUser:
        made = new UserMessageHistory(static_cast<UserConversation&>(conversation), owner);
        break;
    case ChatKey::kGroup:
        made = new GroupMessageHistory(static_cast<GroupConversation&>(conversation), owner);
        break;
    default:
        return nullptr;
    }
    return os::RefPtr<MessageHistory>::adopt(made);
}

os::String groupHistoryErrorText(std::int32_t code) {
    switch (code) {
    case 62:
        return os::tr(u"Group doesn't exist or you're not a member of this group.");
    case 64:
        return os::tr(u"You're banned from this group.");
    default:
        return os::String::format(os::tr(u"Server returns error code %hu").c_str(), code);
    }
}

// ---- SMS ----

SmsMessageHistory::SmsMessageHistory(const SmsConversation& conversation, MessageHistoryListener& owner)
    : history_(conversation.history()), outbox_(conversation.outbox()), owner_(owner) {
    reset();
}

void SmsMessageHistory::reset() {
    outboxDelivered_ = false;
    index_ = static_cast<std::int64_t>(history_.size()) - 1;
}

void SmsMessageHistory::fetchMore() {
    if (!outboxDelivered_ && !outbox_.empty()) {
        outboxDelivered_ = true;
        owner_.onHistoryMessages(false, outbox_);
    }
    // Messages may have left the history since the last page.
    index_ = std::min(index_, static_cast<std::int64_t>(history_.size()) - 1);
    if (index_ < 0) return;
    const std::int64_t count = std::min<std::int64_t>(index_ + 1, kPageSize);
    const auto end = history_.begin() + static_cast<std::ptrdiff_t>(index_ + 1);
    const std::vector<MessageRecord> page(end - static_cast<std::ptrdiff_t>(count), end);
    index_ -= count;
    owner_.onHistoryMessages(false, page);
}

// ---- users ----

UserMessageHistory::UserMessageHistory(UserConversation& conversation, MessageHistoryListener& owner)
    : conversation_(conversation), owner_(owner), channel_(conversation.channel()) {
    if (channel_) channel_->addListener(static_cast<PrivateMessagesListener*>(this));
}

UserMessageHistory::~UserMessageHistory() {
    if (channel_) channel_->removeListener(static_cast<PrivateMessagesListener*>(this));
}

bool UserMessageHistory::isFirstPageLoaded() const { return conversation_.firstPageLoaded(); }

void UserMessageHistory::reset() {
    busy_ = false;
    page_ = -1;
    outstanding_.clear();
}

void UserMessageHistory::fetchMore() {
    if (busy_) return;
    if (page_ < 0) {
        if (const std::vector<MessageRecord>* cache = conversation_.cache())
            owner_.onHistoryMessages(false, *cache);
        owner_.onHistoryMessages(false, conversation_.pendingMessages());
        if (conversation_.firstPageLoaded()) {
            page_ = 0;
            return;
        }
    } else if (!conversation_.firstPageLoaded()) {
        return;
    }
    if (conversation_.historyExhausted() || !channel_) return;
    busy_ = true;
    ++page_;
    const std::uint32_t id =
        channel_->requestHistory(conversation_.userId(), os::DateTime(),
                                 static_cast<std::uint32_t>(kPageSize), static_cast<std::uint8_t>(page_));
    outstanding_.push_back(id);
}

void UserMessageHistory::onHistory(std::uint32_t requestId, const std::vector<IncomingMessage>& entries) {
    if (!takeOutstanding(outstanding_, requestId)) return;
    // The owner may let its history go while it hears of the page.
    const os::RefPtr<MessageHistory> keep(this);
    if (entries.size() < kPageSize) conversation_.setHistoryExhausted(true);
    std::vector<MessageRecord> merged;
    merged.reserve(entries.size());
    for (const IncomingMessage& entry : entries)
        merged.push_back(conversation_.mergeIntoCache(entry.message));
    if (conversation_.firstPageLoaded()) {
        owner_.onHistoryMessages(false, merged);
    } else {
        owner_.onHistoryMessages(true, merged);
        conversation_.setFirstPageLoaded(true);
        owner_.onHistoryMessages(false, conversation_.pendingMessages());
        const std::size_t kept = std::min(merged.size(), kPageSize);
        conversation_.replaceCache(std::vector<MessageRecord>(merged.begin(), merged.begin() + kept));
    }
    busy_ = false;
}

void UserMessageHistory::onHistoryFailed(std::uint32_t requestId, const os::String& message) {
    if (!takeOutstanding(outstanding_, requestId)) return;
    busy_ = false;
    owner_.onHistoryError(message);
}

// New messages and send results reach the screen through the conversation.
void UserMessageHistory::onMessages(const std::vector<IncomingMessage>&) {}
void UserMessageHistory::onSendResult(std::int32_t, std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t,
                                      std::int32_t) {}

// ---- groups ----

GroupMessageHistory::GroupMessageHistory(GroupConversation& conversation, MessageHistoryListener& owner)
    : conversation_(conversation), owner_(owner), channel_(conversation.channel()) {
    if (channel_) channel_->addListener(static_cast<GroupMessagesListener*>(this));
}

GroupMessageHistory::~GroupMessageHistory() {
    if (channel_) channel_->removeListener(static_cast<GroupMessagesListener*>(this));
}

void GroupMessageHistory::reset() {
    busy_ = false;
    page_ = -1;
    firstPageLoaded_ = false;
    exhausted_ = false;
    outstanding_.clear();
}

void GroupMessageHistory::fetchMore() {
    if (busy_) return;
    if (page_ < 0) {
        owner_.onHistoryMessages(false, conversation_.pendingMessages());
        if (firstPageLoaded_) {
            page_ = 0;
            return;
        }
    } else if (!firstPageLoaded_) {
        return;
    }
    if (exhausted_ || !channel_) return;
    busy_ = true;
    ++page_;
    const std::uint32_t id =
        channel_->requestHistory(conversation_.groupId(), os::DateTime(),
                                 static_cast<std::uint32_t>(kPageSize), static_cast<std::uint8_t>(page_));
    outstanding_.push_back(id);
}

void GroupMessageHistory::onHistory(std::uint32_t requestId, const std::vector<IncomingMessage>& entries) {
    // The senders are worth knowing from any page while the group is shown.
    if (conversation_.isSubscribed()) {
        for (const IncomingMessage& entry : entries)
            conversation_.rememberSender(idLow(entry.message.id), entry.userId);
    }
    if (!takeOutstanding(outstanding_, requestId)) return;
    const os::RefPtr<MessageHistory> keep(this);
    if (entries.size() < kPageSize) exhausted_ = true;
    const std::vector<MessageRecord> messages = messagesOf(entries);
    conversation_.takeQuietly(messages);
    if (firstPageLoaded_) {
        owner_.onHistoryMessages(false, messages);
    } else {
        owner_.onHistoryMessages(true, messages);
        firstPageLoaded_ = true;
        owner_.onHistoryMessages(false, conversation_.pendingMessages());
    }
    busy_ = false;
}

void GroupMessageHistory::onHistoryFailed(std::int32_t code, std::uint32_t requestId) {
    if (!takeOutstanding(outstanding_, requestId)) return;
    busy_ = false;
    owner_.onHistoryError(groupHistoryErrorText(code));
}

void GroupMessageHistory::onMessages(const std::vector<IncomingMessage>&) {}
void GroupMessageHistory::onSendResult(std::int32_t, std::uint32_t, std::int32_t, std::uint32_t,
                                       std::uint32_t, std::int32_t) {}
void GroupMessageHistory::onDeleteResult(std::int32_t, std::int32_t, std::uint64_t) {}
void GroupMessageHistory::onEditResult(std::int32_t, std::int32_t, std::uint64_t, const os::String&) {}

}  // namespace services

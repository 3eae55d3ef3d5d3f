/*
 * Keeps the conversations with a phone number, a user and a group, and moves their messages
 * between the sending services, the listeners and the chat file. An SMS is finished within send,
 * which puts it in the history or the outbox; user and group messages are handed to addPending and
 * found again in pending_ by request id when completeSend reports the result. Received messages
 * pass through addMessages, which updates the last-message summary and the unread state before the
 * listeners are told. Each read must take the fields in the order its write puts them, and then
 * skip those that older payloads carry.
 */
#include "services/friends/chat/Conversation.h"

#include <algorithm>

#include "base/streams/DataWriter.h"
#include "base/text/Translate.h"
#include "device/radio/RadioInterface.h"
#include "services/friends/chat/ChatFile.h"
#include "services/friends/service/MessageChannels.h"
#include "tracks/messages/MessageLocation.h"

namespace services {

namespace {

// Both bits must be set for a message to count as unread, so comparisons are made with the whole
// mask. A test for non-zero would also count read incoming messages.
constexpr std::uint32_t kIncomingUnread = MessageRecord::kIncoming | MessageRecord::kUnread;
// flags, id, time, two empty strings and the location byte.
constexpr std::size_t kSmallestMessage = 4 + 8 + 4 + 4 + 4 + 1;

bool isIncomingUnread(const MessageRecord& message) {
    return (message.flags & kIncomingUnread) == kIncomingUnread;
}

bool listed(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A missing time is stored as 0 and timeOf turns 0 back into a missing time, so the two must
// change together.
std::uint32_t unixTime(const os::DateTime& time) { return time.isValid() ? time.toUnixTime() : 0; }

os::DateTime timeOf(std::uint32_t seconds) {
    return seconds == 0 ? os::DateTime() : os::DateTime::fromUnixTime(seconds);
}

template <class Vector>
typename Vector::iterator findRequest(Vector& messages, std::int32_t requestId) {
    return std::find_if(messages.begin(), messages.end(),
                        [requestId](const MessageRecord& message) { return message.requestId == requestId; });
}

// A count the remaining data cannot hold ends the read.
void checkCount(const ChatFileReader& reader, std::uint32_t count) {
    // A message takes at least 25 bytes, so 100 remaining bytes allow a count of 4 and refuse 5.
    // Dividing the remaining size, rather than multiplying the count, cannot overflow.
    if (count > reader.remaining() / kSmallestMessage) throw ChatFileEnd();
}

}  // namespace

// ---- context ----

os::DateTime ChatContext::nowUtc() const { return hooks_.clock ? hooks_.clock() : os::DateTime(true); }

// Without a hook the result is false, the same as a failed send, so SmsConversation::send puts the
// message in the outbox.
bool ChatContext::sendSms(const os::String& number, const os::String& text) const {
    return hooks_.sendSms ? hooks_.sendSms(number, text) : false;
}

bool ChatContext::canSendSms() const { return hooks_.smsAvailable ? hooks_.smsAvailable() : false; }

// Gives ids to messages that no channel has numbered. The value -1 is left out because finished
// messages carry it as their request id, and stepping below INT32_MIN would overflow.
std::int32_t ChatContext::takeLocalRequestId() {
    const std::int32_t id = nextLocal_;
    // After the most negative number the count starts again below -1.
    nextLocal_ = nextLocal_ == INT32_MIN ? -2 : nextLocal_ - 1;
    return id;
}

// ---- shared ----

void Conversation::addListener(ConversationListener* listener) {
    if (listener != nullptr) listeners_.push_back(listener);
}

// Removes one entry only. addListener does not look for duplicates, so a listener added twice must
// be removed twice.
void Conversation::removeListener(ConversationListener* listener) {
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end()) listeners_.erase(found);
}

void Conversation::setDraftLocation(const os::Point& point, const os::String& name) {
    draftPoint_ = point;
    draftLocationName_ = name;
    draftLocationSet_ = true;
}

// The point is written even when no location was set, so the caller has to look at the result
// before using it.
bool Conversation::draftLocation(os::Point& point) const {
    point = draftPoint_;
    return draftLocationSet_;
}

void Conversation::editLastText(std::uint64_t id, const os::String& text) {
    if (id == lastId_) lastText_ = text;
}

// Keeps the summary at the newest message. Deletions and edits are handled first because they
// concern a message already seen: they act only if its id is the last one, and an edit leaves the
// time as it is.
void Conversation::updateLast(const MessageRecord& message) {
    if ((message.flags & MessageRecord::kDeleted) != 0) {
        clearLastIf(message.id);
        return;
    }
    if ((message.flags & MessageRecord::kEdited) != 0) {
        editLastText(message.id, message.text);
        return;
    }
    // An equal time does not replace the summary: with the last message at 20, another at 20 is
    // passed over and one at 21 is taken. With no valid last time, any message is taken.
    if (lastTime_.isValid() && os::DateTime::compare(lastTime_, message.time) >= 0) return;
    lastId_ = message.id;
    lastText_ = message.text;
    lastTime_ = message.time;
}

void Conversation::clearLastIf(std::uint64_t id) {
    if (id == lastId_) clearLast();
}

// The time is cleared too, otherwise updateLast would go on refusing messages older than the one
// that was removed.
void Conversation::clearLast() {
    lastId_ = kNoId;
    lastText_ = os::String();
    lastTime_.clear();
}

// The default for kinds without editing. GroupConversation returns the same 0 when it has no
// channel, so 0 means that no request was made.
std::uint32_t Conversation::editMessage(std::uint64_t, const os::String&, bool, const os::Point&) {
    return 0;
}

std::uint32_t Conversation::deleteMessage(std::uint64_t) { return 0; }

bool Conversation::findPending(std::int32_t, MessageRecord&) const { return false; }

void Conversation::addPending(const MessageRecord&) {}

// The default for a conversation that has no pending messages to match; false tells the caller
// that the request is not its own.
bool Conversation::completeSend(bool, std::int32_t, std::uint64_t, std::uint32_t, MessageRecord&) {
    return false;
}

void Conversation::tellListeners(const std::vector<MessageRecord>& messages) {
    // A listener may leave while it is told.
    const std::vector<ConversationListener*> listeners = listeners_;
    // Goes through the copy but checks the live list before each call, so a listener removed by an
    // earlier one is not called. A listener added meanwhile is first told of the next messages.
    for (ConversationListener* listener : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->onMessages(messages);
    }
}

void Conversation::writeSummary(os::DataWriter& writer) const {
    writer.writeString(lastText_, true);
    writer.writeU32(unixTime(lastTime_));
}

void Conversation::readSummary(ChatFileReader& reader) {
    lastText_ = reader.string();
    lastTime_ = timeOf(reader.u32());
}

// The request id is not stored. Any change to the order or size of the fields must be made in
// readMessage as well, and kSmallestMessage must remain the size of a message with empty strings
// and no location.
void Conversation::writeMessage(os::DataWriter& writer, const MessageRecord& message) {
    writer.writeU32(message.flags);
    writer.writeU64(message.id);
    writer.writeU32(unixTime(message.time));
    writer.writeString(message.subject, true);
    writer.writeString(message.text, true);
    const bool located = message.hasLocation == 1;
    writer.writeRepeated(located ? 1 : 0, 1);
    if (located) {
        writer.writeU32(static_cast<std::uint32_t>(message.location.x));
        writer.writeU32(static_cast<std::uint32_t>(message.location.y));
    }
}

MessageRecord Conversation::readMessage(ChatFileReader& reader) {
    MessageRecord message;
    message.flags = reader.u32();
    message.id = reader.u64();
    message.time = timeOf(reader.u32());
    message.subject = reader.string();
    message.text = reader.string();
    // Coordinates are present only after a 1. Any other value reads as no location and nothing
    // more is taken from the data.
    if (reader.u8() == 1) {
        message.hasLocation = 1;
        message.location.x = static_cast<std::int32_t>(reader.u32());
        message.location.y = static_cast<std::int32_t>(reader.u32());
    }
    return message;
}

// The values are dropped, but they have to be read so that the reader stands at the start of the
// next conversation.
void Conversation::skipOldFields(ChatFileReader& reader) {
    reader.string();
    reader.u8();
    reader.u32();
    reader.u32();
}

std::unique_ptr<Conversation> Conversation::read(std::uint32_t kind, ChatFileReader& reader, bool old,
                                                 ChatContext& context) {
    switch (kind) {
    case ChatKey::kSms:
        return SmsConversation::read(reader, old, context);
    case ChatKey::kUser:
        return UserConversation::read(reader, old, context);
    case ChatKey::kGroup:
        return GroupConversation::read(reader, old, context);
    default:
        // Nothing is taken from the reader for an unknown kind, so the caller goes on from
        // directly behind the kind number.
        return nullptr;
    }
}

// ---- SMS ----

os::String SmsConversation::smsText(const MessageRecord& message) {
    return tracks::MessageLocation::format(message.text, message.hasLocation == 1, message.location);
}

std::int32_t SmsConversation::charsLeft(const MessageRecord& message) const {
    return kSmsLimit - static_cast<std::int32_t>(smsText(message).length());
}

os::String SmsConversation::title() const { return title_.isEmpty() ? key_.phone : title_; }

// Numbers the message locally, since an SMS has no server id, and sets the request id to -1 to
// show that no send is open. The returned reference points into history_ and holds only until the
// next message is added.
const MessageRecord& SmsConversation::appendToHistory(const MessageRecord& message) {
    updateLast(message);
    history_.push_back(message);
    MessageRecord& stored = history_.back();
    stored.requestId = -1;
    stored.id = nextNumber_++;
    if ((stored.flags & MessageRecord::kIncoming) != 0 && (stored.flags & MessageRecord::kUnread) != 0)
        ++unread_;
    return stored;
}

// Only failed messages come here. The fresh request id is what resend and removePending find the
// message by.
const MessageRecord& SmsConversation::appendToOutbox(const MessageRecord& message) {
    outbox_.push_back(message);
    MessageRecord& stored = outbox_.back();
    stored.requestId = context_.takeLocalRequestId();
    ++nextNumber_;
    return stored;
}

// The result is known at once, so no completeSend follows. State and time are set before the
// message is stored because the stored copy and the summary take them over. The caller's message
// is then replaced by the stored one and so carries its new id or request id.
void SmsConversation::send(MessageRecord& message) {
    const os::String number = device::normalizePhoneNumber(key_.phone);
    const bool sent = context_.sendSms(number, smsText(message));
    message.setSendState(sent ? MessageRecord::kStateSent : MessageRecord::kStateFailed);
    message.time = context_.nowUtc();
    message = sent ? appendToHistory(message) : appendToOutbox(message);
}

bool SmsConversation::resend(std::int32_t requestId, MessageRecord& message) {
    const auto found = findRequest(outbox_, requestId);
    if (found == outbox_.end()) return false;
    // Copied before the erase, which makes found invalid. If sending fails again, the message
    // returns to the outbox under a new request id, so the old one must not be used any more.
    message = *found;
    outbox_.erase(found);
    message.setSendState(MessageRecord::kStateSending);
    send(message);
    return true;
}

// Listeners get the stored copies, which carry the local ids that markRead expects, not the ids
// that came in. They are copied one by one because the next append may move history_.
void SmsConversation::addMessages(const std::vector<MessageRecord>& messages) {
    std::vector<MessageRecord> stored;
    stored.reserve(messages.size());
    for (const MessageRecord& message : messages) stored.push_back(appendToHistory(message));
    tellListeners(stored);
}

void SmsConversation::removePending(std::int32_t requestId) {
    const auto found = findRequest(outbox_, requestId);
    if (found != outbox_.end()) outbox_.erase(found);
}

void SmsConversation::markRead(const std::vector<std::uint64_t>& messageIds) {
    for (MessageRecord& message : history_) {
        if (!listed(messageIds, message.id)) continue;
        // Counted before the flag is cleared, as the test depends on it. Marking the same message
        // again then changes nothing.
        if (isIncomingUnread(message)) --unread_;
        message.flags &= ~MessageRecord::kUnread;
    }
}

void SmsConversation::write(os::DataWriter& writer) const {
    writer.writeString(key_.phone, true);
    writer.writeString(title_, true);
    writer.writeU32(static_cast<std::uint32_t>(history_.size()));
    // An empty history has no summary in the file, and read leaves it out on the same condition.
    // Messages in the outbox are not written.
    if (history_.empty()) return;
    writeSummary(writer);
    for (const MessageRecord& message : history_) writeMessage(writer, message);
}

std::unique_ptr<SmsConversation> SmsConversation::read(ChatFileReader& reader, bool old,
                                                       ChatContext& context) {
    const os::String phone = reader.string();
    auto conversation = std::make_unique<SmsConversation>(ChatKey::sms(phone), context);
    conversation->title_ = reader.string();
    const std::uint32_t count = reader.u32();
    if (count != 0) {
        conversation->readSummary(reader);
        // Checked after the summary, when the remaining bytes begin with the messages themselves.
        checkCount(reader, count);
        std::uint64_t largest = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            MessageRecord message = readMessage(reader);
            largest = std::max(largest, message.id);
            if (isIncomingUnread(message)) ++conversation->unread_;
            conversation->history_.push_back(std::move(message));
        }
        // Numbering goes on above the largest id read, wherever it stands: ids 1 and 2 make the
        // next one 3.
        conversation->nextNumber_ = largest + 1;
    }
    if (old) skipOldFields(reader);
    return conversation;
}

// ---- user ----

std::int32_t UserConversation::charsLeft(const MessageRecord& message) const {
    return kMessageLimit - static_cast<std::int32_t>(message.text.length());
}

// Without a title the id stands in for it: user 7 is shown as [user#7] when the pattern is not
// translated.
os::String UserConversation::title() const {
    if (!title_.isEmpty()) return title_;
    return os::String::format(os::tr(u"[user#%d]").c_str(), key_.id);
}

// The count is kept while the user is not authorized and only hidden, so it shows again after
// signing in.
bool UserConversation::hasUnread() { return context_.friends().isAuthorized() && unread_ != 0; }

std::int32_t UserConversation::unreadCount() { return context_.friends().isAuthorized() ? unread_ : 0; }

// The message waits as pending in both cases. Its request id is the channel's number, which
// completeSend is later called with, or a local one when there is no channel. The id is set before
// addPending because the pending copy is found by it.
void UserConversation::send(MessageRecord& message) {
    PrivateMessagesChannel* messages = channel();
    message.setSendState(MessageRecord::kStateSending);
    message.time = context_.nowUtc();
    if (messages != nullptr) {
        message.requestId = static_cast<std::int32_t>(
            messages->sendMessage(key_.id, message.text, message.hasLocation == 1, message.location));
    } else {
        // No session to send through: the message waits failed for a resend.
        message.requestId = context_.takeLocalRequestId();
        message.setSendState(MessageRecord::kStateFailed);
    }
    addPending(message);
}

// Only a failed message is sent again; one still on its way is refused, so it does not go out
// twice. The old entry is removed first because send adds a new one under another request id.
bool UserConversation::resend(std::int32_t requestId, MessageRecord& message) {
    MessageRecord failed;
    if (!findPending(requestId, failed) || failed.sendState() != MessageRecord::kStateFailed) return false;
    removePending(requestId);
    message = failed;
    send(message);
    return true;
}

bool UserConversation::findPending(std::int32_t requestId, MessageRecord& out) const {
    // findRequest returns a mutable iterator, which a const pending_ cannot give, so the search is
    // written out here.
    const auto found =
        std::find_if(pending_.begin(), pending_.end(),
                     [requestId](const MessageRecord& message) { return message.requestId == requestId; });
    if (found == pending_.end()) return false;
    out = *found;
    return true;
}

void UserConversation::removePending(std::int32_t requestId) {
    const auto found = findRequest(pending_, requestId);
    if (found != pending_.end()) pending_.erase(found);
}

// False means that the request does not belong to this conversation. After a failure the message
// stays pending under its id, ready for resend. After success it leaves pending_, takes the
// server's id and time, and moves into the cache.
bool UserConversation::completeSend(bool ok, std::int32_t requestId, std::uint64_t messageId,
                                    std::uint32_t seconds, MessageRecord& out) {
    const auto found = findRequest(pending_, requestId);
    if (found == pending_.end()) return false;
    if (!ok) {
        found->setSendState(MessageRecord::kStateFailed);
        out = *found;
        return true;
    }
    MessageRecord done = *found;
    pending_.erase(found);
    done.id = messageId;
    done.requestId = -1;
    done.time = os::DateTime::fromUnixTime(seconds);
    done.setSendState(MessageRecord::kStateSent);
    // The same message may already have arrived from the server. The merge then returns the cached
    // record instead of adding a second one.
    out = mergeIntoCache(done);
    return true;
}

// Needs the cache sorted by id and keeps it so. With ids 3 and 5 cached, a message 4 is appended
// and sorted in between, while another 5 only updates the time of the cached one. Messages with id
// 0 are not compared, so several can stand side by side. The result is the record as it is now
// cached.
MessageRecord UserConversation::mergeIntoCache(const MessageRecord& message) {
    updateLast(message);
    if (!cache_) cache_ = std::make_unique<std::vector<MessageRecord>>();
    std::vector<MessageRecord>& cache = *cache_;
    if (message.id != 0) {
        const auto found =
            std::lower_bound(cache.begin(), cache.end(), message.id,
                             [](const MessageRecord& cached, std::uint64_t id) { return cached.id < id; });
        if (found != cache.end() && found->id == message.id) {
            found->time = message.time;
            if ((message.flags & kIncomingUnread) == 0) found->flags &= ~MessageRecord::kUnread;
            return *found;
        }
    }
    cache.push_back(message);
    std::stable_sort(cache.begin(), cache.end(),
                     [](const MessageRecord& a, const MessageRecord& b) { return a.id < b.id; });
    if (isIncomingUnread(message)) ++unread_;
    return message;
}

// Sorts because mergeIntoCache searches by halves and would miss ids in an unsorted cache. The
// unread count is not touched; the caller has to keep it, as read does.
void UserConversation::replaceCache(std::vector<MessageRecord> messages) {
    std::stable_sort(messages.begin(), messages.end(),
                     [](const MessageRecord& a, const MessageRecord& b) { return a.id < b.id; });
    cache_ = std::make_unique<std::vector<MessageRecord>>(std::move(messages));
}

void UserConversation::addMessages(const std::vector<MessageRecord>& messages) {
    std::vector<MessageRecord> merged;
    std::vector<std::uint64_t> readAgain;
    merged.reserve(messages.size());
    for (const MessageRecord& message : messages) {
        // The cached state wins over the received one, so a message already read here is passed to
        // the listeners as read even if the server still sends it as unread.
        MessageRecord kept = mergeIntoCache(message);
        // The user read it here before: the server is told again.
        if ((kept.flags & MessageRecord::kIncoming) != 0 && (kept.flags & MessageRecord::kUnread) == 0 &&
            (message.flags & MessageRecord::kUnread) != 0)
            readAgain.push_back(kept.id);
        merged.push_back(std::move(kept));
    }
    tellListeners(merged);
    PrivateMessagesChannel* messagesChannel = channel();
    if (!readAgain.empty() && messagesChannel != nullptr) messagesChannel->confirmMessages(readAgain);
}

void UserConversation::markRead(const std::vector<std::uint64_t>& messageIds) {
    // The server is told of all the ids, even when no cache is loaded or some of them are not in
    // it.
    if (PrivateMessagesChannel* messages = channel()) messages->confirmMessages(messageIds);
    if (!cache_) return;
    for (MessageRecord& message : *cache_) {
        if (!listed(messageIds, message.id)) continue;
        if (isIncomingUnread(message)) --unread_;
        message.flags &= ~MessageRecord::kUnread;
    }
}

void UserConversation::write(os::DataWriter& writer) const {
    writer.writeU32(static_cast<std::uint32_t>(key_.id));
    writer.writeString(title_, true);
    // A missing cache and an empty one are written alike: a count of 0 with no summary, which is
    // what read expects.
    const std::size_t count = cache_ ? std::min(cache_->size(), kStoredMessages) : 0;
    writer.writeU32(static_cast<std::uint32_t>(count));
    if (count == 0) return;
    writeSummary(writer);
    for (std::size_t i = 0; i < count; ++i) writeMessage(writer, (*cache_)[i]);
}

std::unique_ptr<UserConversation> UserConversation::read(ChatFileReader& reader, bool old,
                                                         ChatContext& context) {
    const auto userId = static_cast<std::int32_t>(reader.u32());
    auto conversation = std::make_unique<UserConversation>(ChatKey::user(userId), context);
    conversation->title_ = reader.string();
    const std::uint32_t count = reader.u32();
    if (count != 0) {
        conversation->readSummary(reader);
        // Must come before the reserve: a damaged count of a million would otherwise claim memory
        // for messages that are not there.
        checkCount(reader, count);
        std::vector<MessageRecord> cache;
        cache.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            cache.push_back(readMessage(reader));
            if (isIncomingUnread(cache.back())) ++conversation->unread_;
        }
        conversation->replaceCache(std::move(cache));
    }
    if (old) skipOldFields(reader);
    return conversation;
}

// ---- group ----

std::int32_t GroupConversation::charsLeft(const MessageRecord& message) const {
    return kMessageLimit - static_cast<std::int32_t>(message.text.length());
}

os::String GroupConversation::title() const {
    if (!title_.isEmpty()) return title_;
    return os::String::format(os::tr(u"[group#%d]").c_str(), key_.id);
}

bool GroupConversation::hasUnread() { return context_.friends().isAuthorized() && !unreadIds_.empty(); }

// Groups keep the ids of unread messages instead of a number, as there is no message cache here
// whose flags could be looked at.
std::int32_t GroupConversation::unreadCount() {
    return context_.friends().isAuthorized() ? static_cast<std::int32_t>(unreadIds_.size()) : 0;
}

void GroupConversation::addListener(ConversationListener* listener) {
    // The group's own notice setting is saved only before the first listener. Later it would read
    // back the true set below, and removeListener would restore that instead of the user's choice.
    if (listeners_.empty()) {
        ChatGroupFacts facts;
        if (context_.friends().groupFacts(key_.id, facts)) savedNotice_ = facts.notice;
    }
    Conversation::addListener(listener);
    // Still empty if the listener was null, and then no subscription is made.
    if (!listeners_.empty()) {
        context_.friends().setMessageNotice(key_.id, true);
        subscribed_ = true;
    }
}

void GroupConversation::removeListener(ConversationListener* listener) {
    const std::size_t before = listeners_.size();
    Conversation::removeListener(listener);
    // Goes on only when this call removed the last listener. An unknown listener, or one of
    // several, leaves the notice setting and the remembered senders alone.
    if (listeners_.size() == before || !listeners_.empty()) return;
    context_.friends().setMessageNotice(key_.id, savedNotice_);
    subscribed_ = false;
    senders_.clear();
}

// Works as for a user: the channel's request id or a local one, and pending in both cases.
void GroupConversation::send(MessageRecord& message) {
    GroupMessagesChannel* messages = channel();
    message.setSendState(MessageRecord::kStateSending);
    message.time = context_.nowUtc();
    if (messages != nullptr) {
        message.requestId = static_cast<std::int32_t>(
            messages->sendMessage(key_.id, message.text, message.hasLocation == 1, message.location));
    } else {
        message.requestId = context_.takeLocalRequestId();
        message.setSendState(MessageRecord::kStateFailed);
    }
    addPending(message);
}

bool GroupConversation::resend(std::int32_t requestId, MessageRecord& message) {
    MessageRecord failed;
    if (!findPending(requestId, failed) || failed.sendState() != MessageRecord::kStateFailed) return false;
    removePending(requestId);
    message = failed;
    send(message);
    return true;
}

bool GroupConversation::findPending(std::int32_t requestId, MessageRecord& out) const {
    const auto found =
        std::find_if(pending_.begin(), pending_.end(),
                     [requestId](const MessageRecord& message) { return message.requestId == requestId; });
    if (found == pending_.end()) return false;
    out = *found;
    return true;
}

void GroupConversation::removePending(std::int32_t requestId) {
    const auto found = findRequest(pending_, requestId);
    if (found != pending_.end()) pending_.erase(found);
}

// Differs from the user's version only after success: the message updates the summary and is
// returned, but is not kept, so the caller holds the only full copy.
bool GroupConversation::completeSend(bool ok, std::int32_t requestId, std::uint64_t messageId,
                                     std::uint32_t seconds, MessageRecord& out) {
    const auto found = findRequest(pending_, requestId);
    if (found == pending_.end()) return false;
    if (!ok) {
        found->setSendState(MessageRecord::kStateFailed);
        out = *found;
        return true;
    }
    MessageRecord done = *found;
    pending_.erase(found);
    done.id = messageId;
    done.requestId = -1;
    done.time = os::DateTime::fromUnixTime(seconds);
    done.setSendState(MessageRecord::kStateSent);
    updateLast(done);
    out = done;
    return true;
}

// False also when the facts of the group cannot be had, so moderation is offered only on a known
// membership.
bool GroupConversation::canModerate() {
    ChatGroupFacts facts;
    return context_.friends().groupFacts(key_.id, facts) && facts.membership == kModerator;
}

std::uint32_t GroupConversation::editMessage(std::uint64_t id, const os::String& text, bool hasLocation,
                                             const os::Point& point) {
    GroupMessagesChannel* messages = channel();
    return messages != nullptr ? messages->editMessage(key_.id, id, text, hasLocation, point) : 0;
}

std::uint32_t GroupConversation::deleteMessage(std::uint64_t id) {
    GroupMessagesChannel* messages = channel();
    return messages != nullptr ? messages->deleteMessage(key_.id, id) : 0;
}

// The one place where received messages change the state of a group; addMessages and takeQuietly
// differ only in whether listeners are told afterwards.
void GroupConversation::take(const MessageRecord& message) {
    updateLast(message);
    if (isIncomingUnread(message)) unreadIds_.insert(message.id);
}

void GroupConversation::addMessages(const std::vector<MessageRecord>& messages) {
    for (const MessageRecord& message : messages) take(message);
    tellListeners(messages);
}

void GroupConversation::takeQuietly(const std::vector<MessageRecord>& messages) {
    for (const MessageRecord& message : messages) take(message);
}

void GroupConversation::markRead(const std::vector<std::uint64_t>& messageIds) {
    if (GroupMessagesChannel* messages = channel()) messages->confirmMessages(messageIds);
    // Ids that are not held as unread are ignored, so a repeated call does no harm to the count.
    for (std::uint64_t id : messageIds) unreadIds_.erase(id);
}

// Senders are kept only while someone listens, and the last removeListener drops them. senderOf
// then answers -1, as for any unknown message.
void GroupConversation::rememberSender(std::uint32_t messageIdLow, std::int32_t senderId) {
    if (subscribed_) senders_[messageIdLow] = senderId;
}

std::int32_t GroupConversation::senderOf(std::uint32_t messageIdLow) const {
    const auto found = senders_.find(messageIdLow);
    return found != senders_.end() ? found->second : -1;
}

void GroupConversation::write(os::DataWriter& writer) const {
    writer.writeU32(static_cast<std::uint32_t>(key_.id));
    writer.writeString(title_, true);
    // Unlike the other kinds, the summary is always written, even when it is empty, because the
    // count behind it is always 0 and says nothing about it.
    writeSummary(writer);
    writer.writeU32(0);
}

std::unique_ptr<GroupConversation> GroupConversation::read(ChatFileReader& reader, bool old,
                                                           ChatContext& context) {
    const auto groupId = static_cast<std::int32_t>(reader.u32());
    auto conversation = std::make_unique<GroupConversation>(ChatKey::group(groupId), context);
    conversation->title_ = reader.string();
    conversation->readSummary(reader);
    // Takes the place of the message count. The value is not used, but it must be read to reach
    // the old fields or the next conversation.
    reader.u32();
    if (old) skipOldFields(reader);
    return conversation;
}

}  // namespace services

/*
 * Keeps the chat conversations in memory, feeds them from the friends service's events and writes
 * them to a file on destruction. all_ owns every conversation, while sms_, users_ and groups_ hold
 * plain pointers to the same objects; the vectors are kept in key order because lookup and
 * insertion search by halves. Incoming friends messages arrive through two forwarders, are added
 * to a conversation and announced by notifications, application messages and sounds. Answers to
 * sends, edits and deletes go to the registered listeners instead. Start-up loads before it
 * connects, and the destructor disconnects before it saves.
 */
#include "services/friends/chat/ChatService.h"

#include <algorithm>

#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/files/Path.h"
#include "base/system/ApplicationBaseSeam.h"
#include "services/friends/chat/ChatFile.h"
#include "services/friends/chat/ChatFriendsLink.h"
#include "services/friends/service/UserProfile.h"

namespace services {

namespace {

// Must be the same order that lowerBound searches by; with another one the search would miss
// entries.
bool byKey(const Conversation* a, const Conversation* b) { return a->key() < b->key(); }

// Finds the first conversation whose key is not below the wanted one, or the end. That is both
// where a match would stand and where a new key must go in to keep the order. The generic lambda
// serves the owning vector and the plain-pointer vectors alike.
template <class Vector>
auto lowerBound(Vector& conversations, const ChatKey& key) {
    return std::lower_bound(conversations.begin(), conversations.end(), key,
                            [](const auto& conversation, const ChatKey& wanted) {
                                return conversation->key() < wanted;
                            });
}

constexpr std::uint32_t kIncomingUnread = MessageRecord::kIncoming | MessageRecord::kUnread;

}  // namespace

// The private channel's events and the friends list's change notice.
class ChatService::MessageForwarder final : public PrivateMessagesListener, public FriendsListListener {
public:
    // Two forwarder classes are needed because both channel listeners declare onMessages with the
    // same parameters, and both change listeners declare onChanged: a single class could give each
    // only one body. One forwarder object stands for two listener bases and is registered once for
    // each.
    explicit MessageForwarder(ChatService& service) : service_(service) {}
    void onMessages(const std::vector<IncomingMessage>& entries) override {
        service_.receiveUserMessages(entries);
    }
    void onHistory(std::uint32_t, const std::vector<IncomingMessage>&) override {}
    void onHistoryFailed(std::uint32_t, const os::String&) override {}
    void onSendResult(std::int32_t userId, std::uint32_t requestId, std::int32_t code, std::uint32_t idLow,
                      std::uint32_t idHigh, std::int32_t time) override {
        // The id arrives as two 32-bit halves and is joined here into the 64-bit form that
        // completeSend takes.
        service_.userSendResult(userId, requestId, code, joinId(idLow, idHigh), time);
    }
    void onChanged() override { service_.onUsersChanged(); }
    void onPositionsChanged() override {}

private:
    ChatService& service_;
};

// The group channel's events and the groups manager's change notice.
class ChatService::GroupForwarder final : public GroupMessagesListener, public GroupsListener {
public:
    explicit GroupForwarder(ChatService& service) : service_(service) {}
    void onMessages(const std::vector<IncomingMessage>& entries) override {
        service_.receiveGroupMessages(entries);
    }
    void onHistory(std::uint32_t, const std::vector<IncomingMessage>&) override {}
    void onHistoryFailed(std::int32_t, std::uint32_t) override {}
    void onSendResult(std::int32_t groupId, std::uint32_t requestId, std::int32_t code, std::uint32_t idLow,
                      std::uint32_t idHigh, std::int32_t time) override {
        service_.groupSendResult(groupId, requestId, code, joinId(idLow, idHigh), time);
    }
    void onDeleteResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId) override {
        service_.groupDeleteResult(code, groupId, messageId);
    }
    void onEditResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId,
                      const os::String& text) override {
        service_.groupEditResult(code, groupId, messageId, text);
    }
    void onChanged() override { service_.onGroupsChanged(); }

private:
    ChatService& service_;
};

// ownLink_ must be initialized before friends_, which binds to the object it owns; members are
// initialized in the order of their declaration, not of this list. An empty contentRoot leaves
// path_ empty, and load and save then touch no file.
ChatService::ChatService(FriendsService& friends, const os::String& contentRoot, ChatHooks hooks)
    : ownLink_(std::make_unique<FriendsServiceChat>(friends)),
      friends_(*ownLink_),
      path_(contentRoot.isEmpty() ? os::String()
                                  : os::Path(contentRoot).join(os::String(chatfile::kFileName)).text()),
      context_(friends_, std::move(hooks)) {
    start();
}

// The caller keeps ownership of friends, which must outlive this object because the destructor
// still calls disconnect on it.
ChatService::ChatService(ChatFriends& friends, const os::String& contentRoot, ChatHooks hooks)
    : friends_(friends),
      path_(contentRoot.isEmpty() ? os::String()
                                  : os::Path(contentRoot).join(os::String(chatfile::kFileName)).text()),
      context_(friends_, std::move(hooks)) {
    start();
}

// Runs at the end of both constructors, when context_ exists, since load needs it. connect comes
// last: events may arrive from then on and must find the stored conversations and the forwarders
// in place. parts_ is a member so that disconnect gets the same pointers.
void ChatService::start() {
    load();
    messageForwarder_ = std::make_unique<MessageForwarder>(*this);
    groupForwarder_ = std::make_unique<GroupForwarder>(*this);
    parts_.directory = this;
    parts_.service = this;
    parts_.privateMessages = messageForwarder_.get();
    parts_.friendsList = messageForwarder_.get();
    parts_.groupMessages = groupForwarder_.get();
    parts_.groups = groupForwarder_.get();
    friends_.connect(parts_);
}

// The order matters. disconnect comes before the forwarders go, so that the managers are not left
// with pointers to destroyed listeners, and save runs while all_ is still full. The plain-pointer
// vectors are emptied before all_ destroys the objects they point to.
ChatService::~ChatService() {
    friends_.disconnect(parts_);
    messageForwarder_.reset();
    groupForwarder_.reset();
    save();
    sms_.clear();
    users_.clear();
    groups_.clear();
    all_.clear();
    notifications_.clear();
}

// Passes plain pointers, in the order of all_, that are needed only during the call. False also
// means that there is no path to write to.
bool ChatService::save() {
    if (path_.isEmpty()) return false;
    std::vector<const Conversation*> conversations;
    conversations.reserve(all_.size());
    for (const auto& conversation : all_) conversations.push_back(conversation.get());
    return chatfile::save(path_, conversations);
}

void ChatService::load() {
    if (path_.isEmpty()) return;
    for (std::unique_ptr<Conversation>& conversation : chatfile::load(path_, context_)) {
        // The kind vectors take the plain pointer before the move at the end of the loop body
        // empties conversation. The object itself stays where it is, so the pointer remains good.
        switch (conversation->key().kind) {
        case ChatKey::kSms:
            sms_.push_back(conversation.get());
            std::sort(sms_.begin(), sms_.end(), byKey);
            break;
        case ChatKey::kUser:
            users_.push_back(conversation.get());
            std::sort(users_.begin(), users_.end(), byKey);
            break;
        default:
            groups_.push_back(conversation.get());
            std::sort(groups_.begin(), groups_.end(), byKey);
            break;
        }
        all_.push_back(std::move(conversation));
    }
    // find relies on this order from the first call on. Being stable, the sort keeps the file's
    // order among equal keys.
    std::stable_sort(all_.begin(), all_.end(),
                     [](const auto& a, const auto& b) { return a->key() < b->key(); });
    recount();
}

// ---- the conversations ----

Conversation* ChatService::conversationAt(std::size_t index) {
    return index < all_.size() ? all_[index].get() : nullptr;
}

// lowerBound gives only the place where the key would stand, so equality is checked as well. Phone
// numbers compare by the "+7" and "8" rule: a conversation stored under "+7916" is also found by
// "8916". A key of kind kNone equals nothing and gives null.
Conversation* ChatService::find(const ChatKey& key) {
    const auto found = lowerBound(all_, key);
    return found != all_.end() && (*found)->key() == key ? found->get() : nullptr;
}

// An existing conversation comes back with its title unchanged, so title matters only for a new
// one. A kind other than SMS, user or group gives null before anything is inserted.
Conversation* ChatService::getOrCreate(const ChatKey& key, const os::String& title) {
    if (Conversation* existing = find(key)) return existing;
    std::unique_ptr<Conversation> made;
    std::vector<Conversation*>* kindVector = nullptr;
    switch (key.kind) {
    case ChatKey::kSms:
        made = std::make_unique<SmsConversation>(key, context_);
        kindVector = &sms_;
        break;
    case ChatKey::kUser:
        made = std::make_unique<UserConversation>(key, context_);
        kindVector = &users_;
        break;
    case ChatKey::kGroup:
        made = std::make_unique<GroupConversation>(key, context_);
        kindVector = &groups_;
        break;
    default:
        return nullptr;
    }
    // made hands its ownership to all_ further down, so the plain pointer is kept for the kind
    // vector and the return value.
    Conversation* conversation = made.get();
    kindVector->insert(lowerBound(*kindVector, key), conversation);
    if (!title.isEmpty()) {
        conversation->setTitle(title);
    } else if (key.kind == ChatKey::kUser) {
        os::String name;
        if (friends_.friendName(key.id, name)) {
            conversation->setTitle(name);
        } else {
            // The conversation stays untitled for now; onUsersInfo sets the title when the profile
            // comes back.
            friends_.requestUsersInfo({key.id});
        }
    } else if (key.kind == ChatKey::kGroup) {
        ChatGroupFacts facts;
        if (friends_.groupFacts(key.id, facts)) conversation->setTitle(facts.name);
    }
    all_.insert(lowerBound(all_, key), std::move(made));
    return conversation;
}

// Takes the pointer out of the kind vectors, then lets all_ destroy the object. key is not read
// after the lookup, so the caller may pass the conversation's own key.
void ChatService::remove(const ChatKey& key) {
    Conversation* conversation = find(key);
    if (conversation == nullptr) return;
    for (std::vector<Conversation*>* kind : {&sms_, &users_, &groups_})
        kind->erase(std::remove(kind->begin(), kind->end(), conversation), kind->end());
    all_.erase(std::find_if(all_.begin(), all_.end(),
                            [conversation](const auto& held) { return held.get() == conversation; }));
    recount();
}

void ChatService::removeAll() {
    sms_.clear();
    users_.clear();
    groups_.clear();
    all_.clear();
    recount();
}

// The outputs are left untouched when the conversation is not found.
bool ChatService::getSummary(const ChatKey& key, os::DateTime& time, os::String& text, std::int32_t& unread) {
    Conversation* conversation = find(key);
    if (conversation == nullptr) return false;
    time = conversation->lastMessageDate();
    text = conversation->lastMessageText();
    unread = conversation->unreadCount();
    return true;
}

void ChatService::markRead(const ChatKey& key, const std::vector<std::uint64_t>& messageIds) {
    Conversation* conversation = find(key);
    if (conversation == nullptr) return;
    conversation->markRead(messageIds);
    recount();
}

// Null is ignored. A listener added twice is told twice, and each removeListener call takes out
// one entry.
void ChatService::addListener(ChatListener* listener) {
    if (listener != nullptr) listeners_.push_back(listener);
}

void ChatService::removeListener(ChatListener* listener) {
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end()) listeners_.erase(found);
}

template <class Visit>
void ChatService::forEachListener(Visit visit) {
    // A screen may close (and leave) while it is told.
    const std::vector<ChatListener*> listeners = listeners_;
    // The loop walks a copy, so visit may change listeners_ without breaking the iteration.
    // Looking each one up in the live list skips those removed earlier in the round: with A, B and
    // C registered, if A removes B, only A and C are told. One added during the round waits for
    // the next event.
    for (ChatListener* listener : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) visit(*listener);
    }
}

// ---- notifications, counts, application messages ----

std::shared_ptr<const ChatNotification> ChatService::latestNotification() const {
    // Notifications are appended, so the last one is the newest. The shared pointer keeps it alive
    // for the caller even after removeNotificationsOf drops it from the list.
    return notifications_.empty() ? nullptr : notifications_.back();
}

void ChatService::removeNotificationsOf(const ChatKey& key) {
    notifications_.remove_if([&key](const auto& notification) { return notification->key == key; });
}

// totalUnread_ is a stored sum that does not follow the conversations by itself; it is right as of
// the last recount. Adding up afresh means no caller has to work out a difference.
void ChatService::recount() {
    std::int32_t total = 0;
    for (const auto& conversation : all_) total += conversation->unreadCount();
    totalUnread_ = total;
}

// The hook takes precedence over the application's queue; with neither present the message is
// dropped.
void ChatService::post(std::int32_t message) {
    if (context_.hooks().post) {
        context_.hooks().post(message, 0);
    } else if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance()) {
        application->postMessage(message, 0);
    }
}

bool ChatService::notify(Conversation& conversation, const std::vector<MessageRecord>& messages) {
    bool made = false;
    for (const MessageRecord& message : messages) {
        // Both bits must be set: an incoming message already read, or an outgoing one, makes no
        // notification.
        if ((message.flags & kIncomingUnread) != kIncomingUnread) continue;
        auto notification = std::make_shared<ChatNotification>();
        notification->key = conversation.key();
        notification->title = conversation.title();
        notification->text = message.text;
        notification->time = message.time;
        notification->hasLocation = message.hasLocation == 1;
        notification->point = message.location;
        notifications_.push_back(std::move(notification));
        made = true;
    }
    return made;
}

// ---- incoming messages ----

void ChatService::receiveUserMessages(const std::vector<IncomingMessage>& entries) {
    if (entries.empty()) return;
    bool notified = false;
    // Cuts the batch into runs of neighbouring entries from one user, keeping their order. Entries
    // from users 5, 5, 7, 5 make three runs, of 2, 1 and 1 messages; the third goes to the
    // conversation that the first one found or made.
    for (std::size_t start = 0; start < entries.size();) {
        const std::int32_t peer = entries[start].userId;
        std::vector<MessageRecord> run;
        std::size_t end = start;
        for (; end < entries.size() && entries[end].userId == peer; ++end)
            run.push_back(entries[end].message);
        Conversation* conversation = getOrCreate(ChatKey::user(peer), os::String());
        conversation->addMessages(run);
        // notify stands first so that it runs for every run; the other way round, || would skip it
        // once notified is true.
        notified = notify(*conversation, run) || notified;
        start = end;
    }
    // The whole batch gets one recount and one change message, however many conversations it
    // touched. The new-message signal and the sound follow only if at least one notification was
    // made.
    recount();
    post(kConversationsChanged);
    if (!notified) return;
    post(kNewIncomingMessage);
    if (app::SoundModuleSeam* sound = context_.hooks().sound)
        sound->enqueue(new app::FriendsSoundItem(1), false);
}

void ChatService::receiveGroupMessages(const std::vector<IncomingMessage>& entries) {
    if (entries.empty()) return;
    bool notified = false;
    for (std::size_t start = 0; start < entries.size();) {
        const std::int32_t group = entries[start].groupId;
        std::vector<MessageRecord> run;
        std::size_t end = start;
        for (; end < entries.size() && entries[end].groupId == group; ++end)
            run.push_back(entries[end].message);
        // The cast relies on a group key always naming a GroupConversation, which getOrCreate
        // keeps to when it makes one.
        auto* conversation =
            static_cast<GroupConversation*>(getOrCreate(ChatKey::group(group), os::String()));
        // Senders are recorded before the messages go in, under the low half of the message id,
        // because a group's messages come from different users.
        for (std::size_t i = start; i < end; ++i)
            conversation->rememberSender(idLow(entries[i].message.id), entries[i].userId);
        conversation->addMessages(run);
        notified = notify(*conversation, run) || notified;
        start = end;
    }
    recount();
    post(kConversationsChanged);
    if (!notified) return;
    post(kNewIncomingMessage);
    if (app::SoundModuleSeam* sound = context_.hooks().sound)
        sound->enqueue(new app::FriendsSoundItem(1), false);
}

void ChatService::addSmsMessage(const os::String& phone, const os::String& contactName,
                                const MessageRecord& message) {
    // contactName titles only a conversation made by this call; an existing one keeps its title.
    Conversation* conversation = getOrCreate(ChatKey::sms(phone), contactName);
    const std::vector<MessageRecord> one{message};
    conversation->addMessages(one);
    recount();
    post(kConversationsChanged);
    if (!notify(*conversation, one)) return;
    post(kNewIncomingMessage);
    if (app::SoundModuleSeam* sound = context_.hooks().sound) sound->enqueue(new app::SmsSoundItem(), false);
}

// ---- answers ----

void ChatService::userSendResult(std::int32_t userId, std::uint32_t requestId, std::int32_t code,
                                 std::uint64_t messageId, std::int32_t time) {
    // Uses find, not getOrCreate, so a late answer does not bring back a conversation that was
    // removed.
    Conversation* conversation = find(ChatKey::user(userId));
    if (conversation == nullptr) return;
    MessageRecord completed;
    const auto request = static_cast<std::int32_t>(requestId);
    // When completeSend reports false there is no completed record to show, and the listeners are
    // not told. A failed send still goes through it, with false as its first argument.
    if (!conversation->completeSend(code == 0, request, messageId, static_cast<std::uint32_t>(time),
                                    completed))
        return;
    recount();
    forEachListener([&](ChatListener& listener) { listener.onMessageSent(code == 0, request, completed); });
}

void ChatService::groupSendResult(std::int32_t groupId, std::uint32_t requestId, std::int32_t code,
                                  std::uint64_t messageId, std::int32_t time) {
    Conversation* conversation = find(ChatKey::group(groupId));
    if (conversation == nullptr) return;
    const auto request = static_cast<std::int32_t>(requestId);
    // These two codes concern the group as a whole, so the pending message is removed rather than
    // completed, and listeners hear about the group instead of getting onMessageSent. Other
    // failures take the path below.
    if (code == kGroupUnavailable || code == kBannedFromGroup) {
        conversation->removePending(request);
        forEachListener([code](ChatListener& listener) {
            if (code == kGroupUnavailable) {
                listener.onGroupUnavailable();
            } else {
                listener.onBannedFromGroup();
            }
        });
        return;
    }
    MessageRecord completed;
    if (!conversation->completeSend(code == 0, request, messageId, static_cast<std::uint32_t>(time),
                                    completed))
        return;
    forEachListener([&](ChatListener& listener) { listener.onMessageSent(code == 0, request, completed); });
}

void ChatService::groupDeleteResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId) {
    if (code == 0) {
        // Only the conversation's last message is kept in step here, and only if it is the deleted
        // one. The listeners below are told even when no such conversation is held.
        if (Conversation* conversation = find(ChatKey::group(groupId))) conversation->clearLastIf(messageId);
    }
    forEachListener([&](ChatListener& listener) {
        if (code == kGroupUnavailable) {
            listener.onGroupUnavailable();
        } else if (code == kBannedFromGroup) {
            listener.onBannedFromGroup();
        } else {
            listener.onGroupMessageDeleted(code == 0, groupId, idLow(messageId), idHigh(messageId));
        }
    });
}

void ChatService::groupEditResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId,
                                  const os::String& text) {
    if (code == 0) {
        if (Conversation* conversation = find(ChatKey::group(groupId)))
            conversation->editLastText(messageId, text);
    }
    // Listeners get the id in halves and the outcome, but not the new text.
    forEachListener([&](ChatListener& listener) {
        if (code == kGroupUnavailable) {
            listener.onGroupUnavailable();
        } else if (code == kBannedFromGroup) {
            listener.onBannedFromGroup();
        } else {
            listener.onGroupMessageEdited(code == 0, groupId, idLow(messageId), idHigh(messageId));
        }
    });
}

// ---- titles and state ----

void ChatService::onUsersInfo(std::int32_t, const std::vector<std::int32_t>& userIds,
                              const std::vector<UserProfile>& profiles) {
    // The lists are matched by position, so the shorter one sets the limit: 3 ids with 2 profiles
    // handle the first 2.
    const std::size_t count = std::min(userIds.size(), profiles.size());
    for (std::size_t i = 0; i < count; ++i) {
        Conversation* conversation = find(ChatKey::user(userIds[i]));
        if (conversation == nullptr) continue;
        conversation->setTitle(profiles[i].field(0).text);
        // Posted once for each conversation that gets a title; profiles of users without a
        // conversation post nothing.
        post(kConversationsChanged);
    }
}

void ChatService::onUsersChanged() {
    for (Conversation* conversation : users_) {
        os::String name;
        // A user the friends list does not know keeps the present title, which may have come from
        // a profile.
        if (friends_.friendName(conversation->key().id, name)) conversation->setTitle(name);
    }
}

void ChatService::onGroupsChanged() {
    for (Conversation* conversation : groups_) {
        ChatGroupFacts facts;
        if (friends_.groupFacts(conversation->key().id, facts)) conversation->setTitle(facts.name);
    }
}

void ChatService::onStateChanged(std::int32_t state) {
    if (state == FriendsService::kTurnedOff) {
        // users_ holds only conversations of kind kUser, which the cast relies on. Other states
        // leave the history flags alone.
        for (Conversation* conversation : users_)
            static_cast<UserConversation*>(conversation)->clearHistoryFlags();
    }
    recount();
}

// ---- sending ----

bool ChatService::canSend(std::int32_t kind) {
    // -1 asks whether any channel can send, so either SMS or an authorized session is enough. The
    // key kinds are unsigned and are cast to share the switch with it. kNone falls to the default
    // and gives false.
    switch (kind) {
    case -1:
        return context_.canSendSms() || friends_.isAuthorized();
    case static_cast<std::int32_t>(ChatKey::kSms):
        return context_.canSendSms();
    case static_cast<std::int32_t>(ChatKey::kUser):
    case static_cast<std::int32_t>(ChatKey::kGroup):
        return friends_.isAuthorized();
    default:
        return false;
    }
}

// Differs from canSend for -1 and kNone, which are supported whatever the radio and the session
// say. For SMS, user and group the two answer alike.
bool ChatService::isChannelSupported(std::int32_t kind) {
    switch (kind) {
    case -1:
    case static_cast<std::int32_t>(ChatKey::kNone):
        return true;
    case static_cast<std::int32_t>(ChatKey::kSms):
        return context_.canSendSms();
    case static_cast<std::int32_t>(ChatKey::kUser):
    case static_cast<std::int32_t>(ChatKey::kGroup):
        return friends_.isAuthorized();
    default:
        return false;
    }
}

}  // namespace services

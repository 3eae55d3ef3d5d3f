/*
 * Keeps one friendship request record per user and changes it from two sides: operations send a
 * packet and then edit the table, while server updates and results arrive through
 * onFriendshipRequests and onResult. Whatever can alter the number of waiting incoming requests
 * refreshes the cached count under the same table lock. New records worth telling the user about
 * also enter a separate queue, announced by an application message and drained with
 * takeNotification. Change events and error texts are posted, not delivered in place, so listeners
 * and the error box run later on the application thread.
 */
#include "services/friends/service/FriendshipRequestsManager.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Functor.h"
#include "base/text/Translate.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/FriendsServiceUi.h"

namespace services {
namespace {

// Why the server refused a new request, one row per code it explains.
struct Refusal {
    std::int32_t code;
    const char16_t* text;
};

// Code 32 has no row because onResult returns before the lookup for it. A code without a row, such
// as 40, yields null, and onResult then reports the result as not handled.
constexpr Refusal kRefusals[] = {
    {30, u"The user is already your friend."},
    {31, u"The user has already sent you a friendship request."},
    {33, u"The user has already rejected your request."},
    {34, u"You have been sending too much requests lately. Please wait a little before sending more."},
    {35, u"You have too many friends. Please upgrade your Orvalis.Friends account."},
};

const char16_t* refusalText(std::int32_t code) {
    for (const Refusal& row : kRefusals)
        if (row.code == code) return row.text;
    return nullptr;
}

class ChangedEvent final : public ListenerEvent<FriendshipRequestsListener> {
protected:
    void deliver(FriendshipRequestsListener& listener) override { listener.onChanged(); }
};

// Carries its own copy of the text, because it is invoked after onResult has returned.
class ShowError final : public os::Functor {
public:
    ShowError(FriendsServiceUi& ui, os::String text) : ui_(ui), text_(std::move(text)) {}
    void invoke(std::int32_t, std::intptr_t) override { ui_.showError(text_); }

private:
    FriendsServiceUi& ui_;
    os::String text_;
};

// News is an incoming request that still waits (0/0) or an outgoing one that is no longer waiting
// (1/1, 1/2). An outgoing request that still waits tells the user nothing new.
bool notifies(const FriendshipRequest& record) {
    return (record.direction == 0 && record.status == 0) || (record.direction == 1 && record.status != 0);
}

}  // namespace

class FriendshipRequestsManager::Iterator final : public FriendshipRequestIterator {
public:
    Iterator(os::Mutex& lock, Table& table) : lock_(lock), table_(table) {
        lock_.lock();
        // The walk is optional so that it can start after the lock is taken; a plain member would
        // be built before the constructor body runs.
        walk_.emplace(table_);
    }
    ~Iterator() override {
        // The walk must end before the unlock, or it would still refer to the table while another
        // thread changes it.
        walk_.reset();
        lock_.unlock();
    }
    const FriendshipRequest* next() override { return walk_->next(); }
    const FriendshipRequest* find(std::int32_t userId) override {
        return table_.find(static_cast<std::uint32_t>(userId));
    }

private:
    os::Mutex& lock_;
    Table& table_;
    std::optional<Table::Iterator> walk_;
};

FriendshipRequestsManager::FriendshipRequestsManager(FriendsPacketSender& sender,
                                                     PendingRequestTable& pending, FriendsServiceUi& ui)
    : sender_(sender), pending_(pending), ui_(ui) {}

FriendshipRequestsManager::~FriendshipRequestsManager() = default;

std::unique_ptr<FriendshipRequestIterator> FriendshipRequestsManager::createIterator() {
    return std::make_unique<Iterator>(tableLock_, requests_);
}

// Waits for as long as another thread keeps an iterator alive, since both take the table lock.
std::int32_t FriendshipRequestsManager::unansweredCount() {
    os::MutexLock held(tableLock_);
    return unansweredCount_;
}

void FriendshipRequestsManager::sendRequest(std::int32_t userId, const os::String& name,
                                            const os::String& text) {
    {
        os::MutexLock held(tableLock_);
        // Raised before the packet goes out, so that onResult knows a record may still be on its
        // way when it finds none for a refused id.
        ++sending_;
    }
    // Sent without the table's lock: the sender takes the pending table's
    // lock, which a session reset holds while it resolves into onResult.
    const std::uint32_t requestId =
        sender_.sendFriendshipRequest(userId, text, PendingTerms{kRequestKind, kRequestTimeoutSeconds, this});
    FriendshipRequest record;
    record.direction = 1;
    record.status = 0;
    record.userId = userId;
    record.name = name;
    record.text = text;
    record.requestId = static_cast<std::int32_t>(requestId);
    os::MutexLock held(tableLock_);
    --sending_;
    // If the refusal of id 100 arrived during the send, onResult found no record and noted 100
    // here. The id is then taken out and the record dropped; any earlier record of that user stays
    // as it was.
    const auto early = std::find(refusedEarly_.begin(), refusedEarly_.end(), requestId);
    const bool refused = early != refusedEarly_.end();
    if (refused) refusedEarly_.erase(early);
    // With no send in progress, leftover ids belong to requests whose records were already gone,
    // and nothing will come to claim them.
    if (sending_ == 0) refusedEarly_.clear();
    if (!refused) store(record);
    recount();
}

void FriendshipRequestsManager::withdraw(std::int32_t userId) {
    // The null handler keeps the result away from onResult; withdrawing does not wait for the
    // server before the record goes.
    sender_.sendCancelFriendshipRequest(userId, PendingTerms{kWithdrawKind, kRequestTimeoutSeconds, nullptr});
    os::MutexLock held(tableLock_);
    requests_.erase(static_cast<std::uint32_t>(userId));
    recount();
}

void FriendshipRequestsManager::answer(std::int32_t userId, bool accept) {
    // On the wire 0 accepts and 1 rejects, the reverse of the bool.
    sender_.sendFriendshipAnswer(userId, accept ? 0 : 1,
                                 PendingTerms{kAnswerKind, kAnswerTimeoutSeconds, nullptr});
    os::MutexLock held(tableLock_);
    if (accept) {
        // Accepting a user without a record still sends the answer but creates no record.
        if (FriendshipRequest* record = requests_.find(static_cast<std::uint32_t>(userId)))
            record->status = 1;
    } else {
        requests_.erase(static_cast<std::uint32_t>(userId));
    }
    recount();
}

bool FriendshipRequestsManager::takeNotification(FriendshipRequest& record) {
    os::MutexLock held(notificationLock_);
    // On an empty queue the caller's record is left untouched.
    if (notifications_.empty()) return false;
    record = std::move(notifications_.front());
    notifications_.pop_front();
    return true;
}

void FriendshipRequestsManager::clearNotifications() {
    os::MutexLock held(notificationLock_);
    notifications_.clear();
}

void FriendshipRequestsManager::addListener(FriendshipRequestsListener* listener) {
    notifier_.addListener(listener);
}

void FriendshipRequestsManager::removeListener(FriendshipRequestsListener* listener) {
    notifier_.removeListener(listener);
}

void FriendshipRequestsManager::forgetUser(std::int32_t userId) {
    os::MutexLock held(tableLock_);
    requests_.erase(static_cast<std::uint32_t>(userId));
    recount();
}

void FriendshipRequestsManager::reset() {
    os::MutexLock held(tableLock_);
    requests_.clear(false);
    // sending_ is left alone, because a sendRequest in progress will still lower it.
    unansweredCount_ = 0;
}

void FriendshipRequestsManager::onFriendshipRequests(const std::vector<FriendshipRequest>& current,
                                                     const std::vector<FriendshipRequest>& added,
                                                     const std::vector<std::int32_t>& removedUserIds) {
    {
        os::MutexLock held(tableLock_);
        // The order decides when a user appears twice: added overrides current, and a removed id
        // overrides both.
        for (const FriendshipRequest& record : current) {
            store(record);
            recount();
        }
        for (const FriendshipRequest& record : added) {
            store(record);
            recount();
        }
        for (std::int32_t userId : removedUserIds) {
            requests_.erase(static_cast<std::uint32_t>(userId));
            recount();
        }
    }
    // Posted after the table lock is released, so a listener that opens an iterator need not wait
    // for this update.
    postChanged();
    bool waiting = false;
    {
        os::MutexLock held(notificationLock_);
        for (const FriendshipRequest& record : added)
            if (notifies(record)) notifications_.push_back(record);
        // Looks at the whole queue, so entries left from earlier updates cause a new message too.
        waiting = !notifications_.empty();
    }
    if (waiting) {
        if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
            application->postMessage(kNotificationMessage, 0);
    }
}

bool FriendshipRequestsManager::onResult(PendingRequest& request, std::int32_t code) {
    if (request.kind() != kRequestKind) return false;
    // Code 0 and the quiet refusal keep the record; any other code, including a timeout, removes
    // it.
    if (code != 0 && code != kQuietRefusal) {
        // Refused, timed out or dropped: the sent request is no longer the
        // server's.  The count holds incoming requests only and stays.
        const auto requestId = static_cast<std::int32_t>(request.requestId());
        os::MutexLock held(tableLock_);
        bool found = false;
        Table::Iterator walk(requests_);
        while (FriendshipRequest* record = walk.next()) {
            if (record->requestId != requestId) continue;
            const std::uint32_t userId = walk.key();
            // The walk stops right after the erase, so it never steps on from a removed entry.
            requests_.erase(userId);
            found = true;
            break;
        }
        // Nothing matched while a send is under way: this may be the refusal of a record not yet
        // stored, so the id is left for sendRequest to find.
        if (!found && sending_ > 0) refusedEarly_.push_back(request.requestId());
    }
    if (code == kQuietRefusal) return true;
    const char16_t* text = refusalText(code);
    if (text == nullptr) return false;
    mainQueue_.post(new ShowError(ui_, os::tr(text)));
    postChanged();
    return true;
}

void FriendshipRequestsManager::store(const FriendshipRequest& record) {
    requests_.insert(static_cast<std::uint32_t>(record.userId), record);
}

void FriendshipRequestsManager::recount() {
    // Counted afresh because a replaced record can move the count either way: an outgoing request
    // stored over a waiting incoming one takes it from 1 to 0.
    std::int32_t count = 0;
    Table::Iterator walk(requests_);
    while (const FriendshipRequest* record = walk.next())
        if (record->direction == 0 && record->status == 0) ++count;
    unansweredCount_ = count;
}

void FriendshipRequestsManager::postChanged() { notifier_.post(new ChangedEvent); }

}  // namespace services

// The friendship requests of the signed-in user: those others sent to the
// user and those the user sent, one record per user, as the server's
// request updates (type 34) describe them.  The manager sends new requests,
// answers and withdrawals, keeps a queue of notifications for the map
// window (application message 45) and tells the user why the server refused
// a new request.
//
// Threads: the operations and the iterators run on the application thread;
// the request updates and the results arrive on the talk connection's
// thread.  The table lock guards the records and the count, the
// notification lock the notifications; the two are never held together.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/text/String.h"
#include "base/threads/MainThreadQueue.h"
#include "base/threads/Mutex.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/service/FriendsRecords.h"
#include "services/friends/service/PendingRequest.h"
#include "services/notify/AsyncNotifier.h"

namespace services {

class FriendsPacketSender;
class FriendsServiceUi;

class FriendshipRequestsListener {
public:
    virtual ~FriendshipRequestsListener() = default;
    virtual void onChanged() = 0;
};

// Holds the manager's table lock from its creation until it is destroyed:
// destroy it before anything that must change the table on another thread
// is waited for.
class FriendshipRequestIterator {
public:
    virtual ~FriendshipRequestIterator() = default;
    // The next record in table order, null at the end; the first call gives
    // the first record.
    virtual const FriendshipRequest* next() = 0;
    // The user's record, null when there is none.
    virtual const FriendshipRequest* find(std::int32_t userId) = 0;
};

class FriendshipRequestsManager final : public FriendsPacketListener, public PendingRequestHandler {
public:
    static constexpr std::int32_t kAnswerKind = 4;
    static constexpr std::int32_t kRequestKind = 5;
    static constexpr std::int32_t kWithdrawKind = 6;
    static constexpr std::uint32_t kAnswerTimeoutSeconds = 15;
    static constexpr std::uint32_t kRequestTimeoutSeconds = 180;
    // Application message: notifications wait in the queue.
    static constexpr std::int32_t kNotificationMessage = 45;
    // The refusal that keeps the sent request and tells nothing.
    static constexpr std::int32_t kQuietRefusal = 32;

    // Nothing is owned; all of it outlives the manager.  The error texts of
    // refused requests are shown in ui's error box.
    FriendshipRequestsManager(FriendsPacketSender& sender, PendingRequestTable& pending,
                              FriendsServiceUi& ui);
    ~FriendshipRequestsManager() override;
    FriendshipRequestsManager(const FriendshipRequestsManager&) = delete;
    FriendshipRequestsManager& operator=(const FriendshipRequestsManager&) = delete;

    std::unique_ptr<FriendshipRequestIterator> createIterator();
    // Requests to the user that wait for the user's answer.
    std::int32_t unansweredCount();
    // The user's record becomes this outgoing, waiting request.
    void sendRequest(std::int32_t userId, const os::String& name, const os::String& text);
    void withdraw(std::int32_t userId);
    // Accepting keeps the record as accepted; rejecting removes it.
    void answer(std::int32_t userId, bool accept);
    // The oldest notification, which leaves the queue; false when it is
    // empty.
    bool takeNotification(FriendshipRequest& record);
    void clearNotifications();
    void addListener(FriendshipRequestsListener* listener);
    void removeListener(FriendshipRequestsListener* listener);

    // The service's: a friend removed takes the user's record with it; a
    // session reset empties the table but keeps the notifications.
    void forgetUser(std::int32_t userId);
    void reset();

    // --- FriendsPacketListener (talk thread) ---
    void onFriendshipRequests(const std::vector<FriendshipRequest>& current,
                              const std::vector<FriendshipRequest>& added,
                              const std::vector<std::int32_t>& removedUserIds) override;

    // --- PendingRequestHandler: the refusals of new requests ---
    bool onResult(PendingRequest& request, std::int32_t code) override;

private:
    class Iterator;
    using Table = os::HashMap<std::uint32_t, FriendshipRequest>;

    // Under tableLock_.
    void store(const FriendshipRequest& record);
    void recount();
    void postChanged();

    FriendsPacketSender& sender_;
    PendingRequestTable& pending_;
    FriendsServiceUi& ui_;
    os::MainThreadQueue mainQueue_;
    AsyncNotifier notifier_;
    os::Mutex notificationLock_;
    std::deque<FriendshipRequest> notifications_;
    os::Mutex tableLock_;
    Table requests_{16};
    std::int32_t unansweredCount_ = 0;
    // A refusal can come back before sendRequest has stored the record it
    // refuses: while a request is being sent, the ids of refusals that found
    // no record are kept, so that the record is not stored after them.
    std::int32_t sending_ = 0;
    std::vector<std::uint32_t> refusedEarly_;
};

}  // namespace services

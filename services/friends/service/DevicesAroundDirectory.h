// The devices of people who are not the user's friends but whom the server
// reports near the user, and those people as plain users.  Positions come
// from the devices-around section of the position packets (type 12); the
// owners of devices not known yet are asked for, at most ten devices at a
// time (type 43, answered by type 44); whatever the friends list takes
// over leaves the directory.  Between session resets it only grows.
//
// Threads: the packets arrive on the talk connection's thread, the owner
// queries and the cursors run on the application thread.  The data lock
// guards the users and devices and is held by a cursor for its whole life;
// among the managers' locks it comes after the own account's and before
// the friends list's.  The request lock guards only the owner queue and is
// never held together with the data lock, nor while a request is sent (the
// pending table may resolve into this directory while it holds its own
// lock).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/threads/MainThreadQueue.h"
#include "base/threads/Mutex.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/PendingRequest.h"
#include "services/friends/service/UserLookup.h"
#include "services/notify/AsyncNotifier.h"

namespace services {

class FriendsPacketSender;

class DevicesAroundListener {
public:
    virtual ~DevicesAroundListener() = default;
    // Positions of devices around were updated or cleared.
    virtual void onChanged() = 0;
    // An owners answer added users and linked devices.
    virtual void onOwnersKnown() = 0;
};

// The devices around by their 64-bit ids (low half, high half), and their
// owners by user id.  Both own what they point at.
using AroundDeviceMap = os::HashMap<os::PairKey, Device*>;
using AroundUserMap = os::HashMap<std::uint32_t, User*>;

// Holds the directory's data lock from its creation until it is destroyed;
// the devices-around source of a UserLookup.
class DevicesAroundCursor final : public UserSourceCursor {
public:
    ~DevicesAroundCursor() override;
    DevicesAroundCursor(const DevicesAroundCursor&) = delete;
    DevicesAroundCursor& operator=(const DevicesAroundCursor&) = delete;

    // The next device around, owned or not; null after the last.
    Device* nextDevice() override;
    Device* findDevice(std::uint32_t idLow, std::uint32_t idHigh) override;
    User* findUser(std::uint32_t userId) override;

private:
    friend class DevicesAroundDirectory;
    DevicesAroundCursor(os::Mutex& lock, AroundDeviceMap& devices, AroundUserMap& users);

    os::Mutex& lock_;
    AroundDeviceMap& devices_;
    AroundUserMap& users_;
    AroundDeviceMap::Iterator walk_;
};

class DevicesAroundDirectory final : public FriendsPacketListener, public PendingRequestHandler {
public:
    static constexpr std::int32_t kOwnersKind = 14;
    static constexpr std::uint32_t kOwnersTimeoutSeconds = 180;
    // Devices asked for in one owners request, at most.
    static constexpr std::size_t kBatchSize = 10;

    // Asked on the application thread after every event.  Empty: the
    // application's map window is marked dirty when it exists.
    using MapRedraw = std::function<void()>;

    // Nothing is owned; all of it outlives the directory.  The directory
    // listens to the friends list from its construction to its
    // destruction.  avatars (may be null) registers the owners' avatar URLs.
    DevicesAroundDirectory(FriendsPacketSender& sender, PendingRequestTable& pending,
                           FriendsListManager& friendsList, AvatarUrlRegistry* avatars = nullptr,
                           MapRedraw redraw = {});
    ~DevicesAroundDirectory() override;
    DevicesAroundDirectory(const DevicesAroundDirectory&) = delete;
    DevicesAroundDirectory& operator=(const DevicesAroundDirectory&) = delete;

    std::unique_ptr<DevicesAroundCursor> createCursor();
    // Asks for the owners of those devices that are known here and have no
    // owner yet, in place of the devices still waiting to be asked for;
    // the devices of the batch that is out are not asked again.
    void requestOwners(const std::vector<std::uint64_t>& deviceIds);
    void addListener(DevicesAroundListener* listener) { notifier_.addListener(listener); }
    void removeListener(DevicesAroundListener* listener) { notifier_.removeListener(listener); }

    // The service's, at a session reset: every user, device and waiting
    // query goes; nobody is told.
    void reset();

    // --- FriendsPacketListener (talk thread) ---
    void onOtherPositions(const std::vector<PositionReport>& positions,
                          const std::vector<std::uint64_t>& removedDeviceIds) override;
    void onUserDevices(std::int32_t requestId, const std::vector<UserRecord>& users) override;

    // --- PendingRequestHandler: the results of owners requests ---
    bool onResult(PendingRequest& request, std::int32_t code) override;

private:
    // Hears the friends list (application thread): whoever became a friend
    // leaves the directory with the devices the friends list now lists.
    class FriendsWatch final : public FriendsListListener {
    public:
        explicit FriendsWatch(DevicesAroundDirectory& owner) : owner_(owner) {}
        void onChanged() override { owner_.dropFriends(); }
        void onPositionsChanged() override {}

    private:
        DevicesAroundDirectory& owner_;
    };

    // Under lock_.
    Device* findDevice(std::uint64_t deviceId);
    void dropDevice(Device* device);
    void dropUser(User* user);
    void dropAll();
    void dropFriends();

    // Under requestLock_: the next keys become the batch that is out, which
    // the caller sends after the lock; empty when nothing is left to ask.
    std::vector<std::uint64_t> takeNextBatch();
    void sendBatch(const std::vector<std::uint64_t>& batch);

    void post(void (DevicesAroundListener::*operation)());

    FriendsPacketSender& sender_;
    PendingRequestTable& pending_;
    FriendsListManager& friendsList_;
    AvatarUrlRegistry* avatars_;
    MapRedraw redraw_;
    FriendsWatch friendsWatch_{*this};
    AsyncNotifier notifier_;
    os::MainThreadQueue mainQueue_;
    os::Mutex lock_;
    AroundUserMap users_{16};
    AroundDeviceMap devices_{16};
    os::Mutex requestLock_;
    bool inFlight_ = false;
    // Sorted ascending as unsigned 64-bit numbers, no duplicates.
    std::vector<std::uint64_t> keysToAsk_;
    std::vector<std::uint64_t> currentBatch_;
};

}  // namespace services

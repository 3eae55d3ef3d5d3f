/*
 * Holds the devices and users around that are not on the friends list, and finds out who owns the
 * devices. Position reports create devices without owners; requestOwners queues their ids, and one
 * batch at a time goes to the server. The answer (onUserDevices) or another result (onResult) ends
 * the batch and starts the next. lock_ guards the two maps, which own their objects through raw
 * pointers, and requestLock_ guards the queue; neither is taken while the other is held. Where
 * lock_ and a friends list cursor are both needed, lock_ comes first.
 */
#include "services/friends/service/DevicesAroundDirectory.h"

#include <algorithm>
#include <utility>

#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/ManagerEvents.h"

namespace services {

namespace {

// Low half first, the order the cursor's findDevice uses too: id 0x0000000300000004 becomes {4,
// 3}.
os::PairKey aroundKeyOf(std::uint64_t deviceId) {
    return os::PairKey{static_cast<std::uint32_t>(deviceId), static_cast<std::uint32_t>(deviceId >> 32)};
}

using AroundEvent = ListenerCallEvent<DevicesAroundListener>;

}  // namespace

// --- DevicesAroundCursor -----------------------------------------------------------

DevicesAroundCursor::DevicesAroundCursor(os::Mutex& lock, AroundDeviceMap& devices, AroundUserMap& users)
    : lock_(lock), devices_(devices), users_(users), walk_(devices) {}

// Releases the lock that createCursor took. Devices and users are deleted under that lock, so
// pointers got from the cursor are good only while it lives.
DevicesAroundCursor::~DevicesAroundCursor() { lock_.unlock(); }

Device* DevicesAroundCursor::nextDevice() {
    Device** next = walk_.next();
    return next != nullptr ? *next : nullptr;
}

Device* DevicesAroundCursor::findDevice(std::uint32_t idLow, std::uint32_t idHigh) {
    Device** found = devices_.find(os::PairKey{idLow, idHigh});
    return found != nullptr ? *found : nullptr;
}

User* DevicesAroundCursor::findUser(std::uint32_t userId) {
    User** found = users_.find(userId);
    return found != nullptr ? *found : nullptr;
}

// --- DevicesAroundDirectory --------------------------------------------------------

DevicesAroundDirectory::DevicesAroundDirectory(FriendsPacketSender& sender, PendingRequestTable& pending,
                                               FriendsListManager& friendsList, AvatarUrlRegistry* avatars,
                                               MapRedraw redraw)
    : sender_(sender),
      pending_(pending),
      friendsList_(friendsList),
      avatars_(avatars),
      redraw_(std::move(redraw)) {
    friendsList_.addListener(&friendsWatch_);
}

DevicesAroundDirectory::~DevicesAroundDirectory() {
    friendsList_.removeListener(&friendsWatch_);
    reset();
}

std::unique_ptr<DevicesAroundCursor> DevicesAroundDirectory::createCursor() {
    // The cursor takes the lock over and releases it when it goes.
    lock_.lock();
    // If making the cursor throws, there is no destructor to release the lock, so it is released
    // here; otherwise it would stay held.
    try {
        return std::unique_ptr<DevicesAroundCursor>(new DevicesAroundCursor(lock_, devices_, users_));
    } catch (...) {
        lock_.unlock();
        throw;
    }
}

void DevicesAroundDirectory::requestOwners(const std::vector<std::uint64_t>& deviceIds) {
    std::vector<std::uint64_t> unowned;
    {
        os::MutexLock held(lock_);
        for (std::uint64_t id : deviceIds) {
            Device* device = findDevice(id);
            // Ids not in the map, or with an owner already, are not worth a question.
            if (device != nullptr && device->owner() == nullptr) unowned.push_back(id);
        }
    }
    std::vector<std::uint64_t> batch;
    {
        os::MutexLock held(requestLock_);
        // Ids in the batch now waiting for its answer are not queued a second time.
        std::erase_if(unowned, [this](std::uint64_t id) {
            return std::find(currentBatch_.begin(), currentBatch_.end(), id) != currentBatch_.end();
        });
        if (unowned.empty()) return;
        std::sort(unowned.begin(), unowned.end());
        unowned.erase(std::unique(unowned.begin(), unowned.end()), unowned.end());
        // The new list replaces the queue instead of joining it: with 5 and 6 waiting, a call for
        // 6 and 7 leaves 6 and 7. While a batch is in flight nothing is sent here; the end of that
        // batch takes the next one from the queue.
        keysToAsk_ = std::move(unowned);
        if (!inFlight_) batch = takeNextBatch();
    }
    sendBatch(batch);
}

void DevicesAroundDirectory::reset() {
    {
        os::MutexLock held(lock_);
        dropAll();
    }
    os::MutexLock held(requestLock_);
    inFlight_ = false;
    keysToAsk_.clear();
    currentBatch_.clear();
}

void DevicesAroundDirectory::onOtherPositions(const std::vector<PositionReport>& positions,
                                              const std::vector<std::uint64_t>& removedDeviceIds) {
    // The friends list is asked alone and let go before the data lock: a
    // friend's device in this section is the friends list's, not ours.
    std::vector<std::uint8_t> ofFriend(positions.size(), 0);
    {
        std::unique_ptr<FriendsListCursor> friends = friendsList_.createCursor();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const std::uint64_t id = positions[i].deviceId;
            ofFriend[i] = friends->findDevice(static_cast<std::uint32_t>(id),
                                              static_cast<std::uint32_t>(id >> 32)) != nullptr;
        }
    }
    {
        os::MutexLock held(lock_);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (ofFriend[i] != 0) continue;
            const PositionReport& report = positions[i];
            Device* device = findDevice(report.deviceId);
            if (device == nullptr) {
                auto made = std::make_unique<AnonymousDevice>(report.deviceId);
                // The map takes ownership only once the insert has worked; on failure the
                // unique_ptr frees the device and the report is skipped.
                if (devices_.insert(aroundKeyOf(report.deviceId), made.get()) == nullptr) continue;
                device = made.release();
            }
            device->position().setPosition(report.point, static_cast<std::uint32_t>(report.time),
                                           report.flag != 0, report.speed != -1, report.speed);
            // The owner's choice of newest device rests on the positions, so it is worked out
            // again after each change to one.
            if (User* owner = device->owner()) owner->recomputeNewestDevice();
        }
        // A removed device loses only its position. The object and its owner stay, so when it
        // shows up again requestOwners need not ask for it.
        for (std::uint64_t id : removedDeviceIds) {
            Device* device = findDevice(id);
            if (device == nullptr) continue;
            device->position().clear();
            if (User* owner = device->owner()) owner->recomputeNewestDevice();
        }
    }
    post(&DevicesAroundListener::onChanged);
}

void DevicesAroundDirectory::onUserDevices(std::int32_t requestId, const std::vector<UserRecord>& users) {
    // An answer that matches no pending owners request is dropped here, before it can clear
    // inFlight_ for a batch still under way.
    if (!pending_.take(static_cast<std::uint32_t>(requestId), kOwnersKind)) return;
    std::vector<std::uint64_t> batch;
    {
        os::MutexLock held(requestLock_);
        inFlight_ = false;
        // The next batch is taken and sent before the records are stored, so the questions go on
        // while this answer is worked in, and the send holds neither lock.
        batch = takeNextBatch();
    }
    sendBatch(batch);
    {
        // The data lock before the friends list's, as everywhere.
        os::MutexLock held(lock_);
        std::unique_ptr<FriendsListCursor> friends = friendsList_.createCursor();
        for (const UserRecord& record : users) {
            const auto userId = static_cast<std::uint32_t>(record.id);
            if (friends->findFriend(userId) != nullptr) continue;
            User* user = nullptr;
            // A user already held is kept as it is; the record's profile is applied only to a
            // newly made one.
            if (User** stored = users_.find(userId)) {
                user = *stored;
            } else {
                auto made = std::make_unique<User>(userId);
                if (record.hasProfile != 0)
                    made->applyChanges(record.replaceProfile != 0, record.profile, avatars_);
                if (users_.insert(userId, made.get()) == nullptr) continue;
                user = made.release();
            }
            for (const DeviceRecord& deviceRecord : record.devices) {
                Device* device = findDevice(deviceRecord.id);
                if (device == nullptr) {
                    auto made = std::make_unique<AnonymousDevice>(deviceRecord.id);
                    if (devices_.insert(aroundKeyOf(deviceRecord.id), made.get()) == nullptr) continue;
                    device = made.release();
                }
                // The first owner stays. This also keeps a device named twice in the answer from
                // being added twice to its user.
                if (device->owner() != nullptr) continue;
                // Both directions of the link are set together, since dropDevice goes from the
                // device to its owner to take it off the user's list.
                device->setOwner(user);
                user->addDevice(device);
            }
        }
    }
    post(&DevicesAroundListener::onOwnersKnown);
}

bool DevicesAroundDirectory::onResult(PendingRequest& request, std::int32_t code) {
    if (request.kind() != kOwnersKind) return false;
    std::vector<std::uint64_t> batch;
    {
        os::MutexLock held(requestLock_);
        inFlight_ = false;
        // A session reset empties the queue right after: a batch sent now
        // would go out into the next session with nobody waiting for it.
        if (code == PendingRequestTable::kSessionReset)
            currentBatch_.clear();
        else
            batch = takeNextBatch();
    }
    sendBatch(batch);
    return true;
}

Device* DevicesAroundDirectory::findDevice(std::uint64_t deviceId) {
    Device** found = devices_.find(aroundKeyOf(deviceId));
    return found != nullptr ? *found : nullptr;
}

// Needs lock_ held. The owner's list and the map let go of the pointer before the delete, and the
// id is read while the device still exists.
void DevicesAroundDirectory::dropDevice(Device* device) {
    if (User* owner = device->owner()) owner->removeDevice(device);
    devices_.erase(aroundKeyOf(device->id()));
    delete device;
}

void DevicesAroundDirectory::dropUser(User* user) {
    // Copied: dropping a device takes it off the user's list.
    const std::vector<Device*> owned = user->devices();
    for (Device* device : owned) dropDevice(device);
    users_.erase(user->id());
    delete user;
}

// Needs lock_ held. Links between devices and users are not undone one by one, because both sides
// go; each map is cleared right after its objects are deleted, so no dead pointer stays in it.
void DevicesAroundDirectory::dropAll() {
    AroundDeviceMap::Iterator devices(devices_);
    while (Device** device = devices.next()) delete *device;
    devices_.clear(false);
    AroundUserMap::Iterator users(users_);
    while (User** user = users.next()) delete *user;
    users_.clear(false);
}

void DevicesAroundDirectory::dropFriends() {
    os::MutexLock held(lock_);
    std::unique_ptr<FriendsListCursor> friends = friendsList_.createCursor();
    // Collected first, because dropUser erases from the map being walked.
    std::vector<User*> befriended;
    AroundUserMap::Iterator users(users_);
    while (User** user = users.next())
        if (friends->findFriend((*user)->id()) != nullptr) befriended.push_back(*user);
    for (User* user : befriended) dropUser(user);
    // A second pass for friends' devices still held here, such as those whose owner was not yet
    // known and so did not go with a user.
    while (Device* listed = friends->nextDevice())
        if (Device* device = findDevice(listed->id())) dropDevice(device);
}

// Needs requestLock_ held and no batch in flight. Moves up to kBatchSize ids from the front of the
// queue into currentBatch_: were the size 50, 120 queued ids would go as 50, 50 and 20. With an
// empty queue inFlight_ stays false, so the next requestOwners can send at once.
std::vector<std::uint64_t> DevicesAroundDirectory::takeNextBatch() {
    currentBatch_.clear();
    const std::size_t n = std::min(keysToAsk_.size(), kBatchSize);
    if (n == 0) return {};
    const auto end = keysToAsk_.begin() + static_cast<std::ptrdiff_t>(n);
    currentBatch_.assign(keysToAsk_.begin(), end);
    keysToAsk_.erase(keysToAsk_.begin(), end);
    inFlight_ = true;
    // The caller gets a copy to send after unlocking; currentBatch_ stays behind for requestOwners
    // to compare with.
    return currentBatch_;
}

void DevicesAroundDirectory::sendBatch(const std::vector<std::uint64_t>& batch) {
    // An empty batch means there is nothing to ask, so callers pass on whatever takeNextBatch gave
    // them.
    if (batch.empty()) return;
    sender_.sendGetDeviceOwners(batch, PendingTerms{kOwnersKind, kOwnersTimeoutSeconds, this});
}

// Called after the locks are released. Each change goes out twice: as an event for the listeners
// and as redraw work for the map.
void DevicesAroundDirectory::post(void (DevicesAroundListener::*operation)()) {
    notifier_.post(new AroundEvent(operation));
    mainQueue_.post(new MapRedrawWork(redraw_));
}

}  // namespace services

/*
 * Keeps the friends and their devices in two hash maps that own the objects, one keyed by user id
 * and one by 64-bit device id, and answers queries through a cursor that holds the data lock.
 * Packet handlers and user actions change the maps under that lock; where listeners are to be
 * told, the event and a map redraw are queued once it is released. Requests are sent with the lock
 * free too. The private find, store, drop and recount helpers take no lock and rely on their
 * caller holding it. The count of new friends is stored, so a change to the friends, their privacy
 * or their new-friend flags must be followed by a recount.
 */
#include "services/friends/service/FriendsListManager.h"

#include <utility>

#include "services/friends/service/ManagerEvents.h"
#include "settings/Settings.h"

namespace services {

namespace {

// Splits an id into its low and high halves, low first: 0x0000000100000002 becomes {2, 1}. The
// cursor builds its keys in the same order, so both reach the same entry.
os::PairKey keyOf(std::uint64_t deviceId) {
    return os::PairKey{static_cast<std::uint32_t>(deviceId), static_cast<std::uint32_t>(deviceId >> 32)};
}

std::uint64_t idOf(std::uint32_t idLow, std::uint32_t idHigh) {
    return (static_cast<std::uint64_t>(idHigh) << 32) | idLow;
}

using FriendsListEvent = ListenerCallEvent<FriendsListListener>;

}  // namespace

// --- FriendsListCursor ---------------------------------------------------------------

FriendsListCursor::FriendsListCursor(os::Mutex& lock, FriendDeviceMap& devices, FriendMap& friends)
    : lock_(lock), devices_(devices), friends_(friends), deviceWalk_(devices), friendWalk_(friends) {}

// Releases the lock that createCursor took. Devices and friends obtained from the cursor may be
// deleted by another thread from here on, so their pointers must not outlive it.
FriendsListCursor::~FriendsListCursor() { lock_.unlock(); }

// Skips devices whose listed flag is zero: they stay in the map with their owner but are hidden
// from cursor users. findDevice below hides them in the same way.
Device* FriendsListCursor::nextDevice() {
    while (Device** device = deviceWalk_.next())
        if ((*device)->listed() != 0) return *device;
    return nullptr;
}

FriendUser* FriendsListCursor::nextFriend() {
    FriendUser** next = friendWalk_.next();
    return next != nullptr ? *next : nullptr;
}

Device* FriendsListCursor::findDevice(std::uint32_t idLow, std::uint32_t idHigh) {
    Device** found = devices_.find(os::PairKey{idLow, idHigh});
    return found != nullptr && (*found)->listed() != 0 ? *found : nullptr;
}

FriendUser* FriendsListCursor::findFriend(std::uint32_t userId) {
    FriendUser** found = friends_.find(userId);
    return found != nullptr ? *found : nullptr;
}

// --- FriendsListManager --------------------------------------------------------------

FriendsListManager::FriendsListManager(FriendsPacketSender& sender, PendingRequestTable& /*pending*/,
                                       settings::Settings& settings, AvatarUrlRegistry* avatars,
                                       MapRedraw redraw)
    : sender_(sender), settings_(settings), avatars_(avatars), redraw_(std::move(redraw)) {}

FriendsListManager::~FriendsListManager() {
    os::MutexLock guard(lock_);
    dropAll();
}

std::unique_ptr<FriendsListCursor> FriendsListManager::createCursor() {
    // The cursor takes the lock over and releases it when it goes.
    lock_.lock();
    // The cursor's destructor does the unlocking, and it does not run if the allocation or the
    // constructor throws. Without this handler the lock would then stay held for good.
    try {
        return std::unique_ptr<FriendsListCursor>(new FriendsListCursor(lock_, devices_, friends_));
    } catch (...) {
        lock_.unlock();
        throw;
    }
}

// Sends the privacy and applies it locally at once, without waiting for an answer. Ids that are no
// friends are still sent but change nothing here.
void FriendsListManager::setPrivacy(const std::vector<PrivacyEntry>& pairs) {
    std::uint64_t ownDevice = kNoDevice;
    {
        // The own id is copied out under a short lock, so that the lock is free while the request
        // is sent.
        os::MutexLock guard(lock_);
        ownDevice = ownDeviceId_;
    }
    sender_.sendUserPrivacy(ownDevice, pairs, PendingTerms{kPrivacyKind, kPrivacyTimeoutSeconds, nullptr});
    os::MutexLock guard(lock_);
    for (const PrivacyEntry& pair : pairs)
        if (FriendUser* friendUser = findFriend(pair.id)) friendUser->setPrivacy(pair.privacy);
    // A friend who has just been given a defined privacy no longer counts as new.
    recount();
}

std::int32_t FriendsListManager::newFriendsCount() {
    os::MutexLock guard(lock_);
    return newFriendsCount_;
}

// The alias changes as soon as the request is handed over. For an unknown user the request and the
// change event still go out.
void FriendsListManager::renameFriend(std::int32_t userId, const os::String& name) {
    sender_.sendRenameFriend(userId, name, PendingTerms{kRenameFriendKind, kRenameTimeoutSeconds, nullptr});
    {
        os::MutexLock guard(lock_);
        if (FriendUser* friendUser = findFriend(userId)) friendUser->setAlias(name);
    }
    postChanged();
}

void FriendsListManager::renameDevice(std::uint32_t idLow, std::uint32_t idHigh, const os::String& name) {
    const std::uint64_t deviceId = idOf(idLow, idHigh);
    sender_.sendRenameDevice(deviceId, name, PendingTerms{kRenameDeviceKind, kRenameTimeoutSeconds, nullptr});
    {
        os::MutexLock guard(lock_);
        if (Device* device = findDevice(deviceId)) device->setCustomName(name);
    }
    postChanged();
}

void FriendsListManager::setOwnDeviceId(std::uint64_t deviceId) {
    os::MutexLock guard(lock_);
    ownDeviceId_ = deviceId;
}

void FriendsListManager::removeFriend(std::int32_t userId) {
    sender_.sendRemoveFriend(userId, PendingTerms{kRemoveKind, kRemoveTimeoutSeconds, nullptr});
    {
        os::MutexLock guard(lock_);
        dropFriend(userId);
        recount();
    }
    postChanged();
}

// Empties the maps and zeroes the count but keeps the own device id, and posts no event.
void FriendsListManager::reset() {
    os::MutexLock guard(lock_);
    dropAll();
}

// Applies a complete friend list, which replaces everything held, or a partial one, which updates
// the named users. While the own device is unknown the packet is dropped without an event.
void FriendsListManager::onFriends(bool complete, const std::vector<UserRecord>& users,
                                   const std::vector<std::int32_t>& removedUserIds) {
    std::vector<PrivacyEntry> pairs;
    {
        os::MutexLock guard(lock_);
        if (!knowsOwnDevice()) return;
        if (complete) dropAll();
        const std::int32_t granted = settings_.FriendsNewFriendsPrivacy.get();
        for (std::int32_t userId : removedUserIds) dropFriend(userId);
        for (const UserRecord& record : users) {
            // Collects friends whose privacy the server reports as undefined, provided the
            // settings hold a defined default. If that default is itself undefined, nothing is
            // collected and such friends can go on counting as new.
            if (record.hasPrivacy != 0 && record.privacy == kLocationUndefined &&
                granted != kLocationUndefined)
                pairs.push_back(PrivacyEntry{record.id, static_cast<std::uint8_t>(granted)});
            storeFriend(record);
            recount();
        }
        // Covers a packet that only removes friends, for which the loop above never runs.
        if (!removedUserIds.empty()) recount();
    }
    // Done after the block because setPrivacy takes the lock itself and sends a request. It comes
    // before postChanged, so the event is queued with the granted privacy already in place.
    if (!pairs.empty()) setPrivacy(pairs);
    postChanged();
}

void FriendsListManager::onPresence(const std::vector<std::uint64_t>& devicesOffline,
                                    const std::vector<std::uint64_t>& devicesOnline,
                                    const std::vector<std::int32_t>& usersOffline,
                                    const std::vector<std::int32_t>& usersOnline) {
    {
        os::MutexLock guard(lock_);
        if (!knowsOwnDevice()) return;
        // Offline lists are applied before online ones, so an id found in both ends up online.
        // Unknown ids are skipped.
        for (std::uint64_t id : devicesOffline)
            if (Device* device = findDevice(id)) device->setOnline(false);
        for (std::uint64_t id : devicesOnline)
            if (Device* device = findDevice(id)) device->setOnline(true);
        for (std::int32_t id : usersOffline)
            if (FriendUser* friendUser = findFriend(id)) friendUser->setOnline(false);
        for (std::int32_t id : usersOnline)
            if (FriendUser* friendUser = findFriend(id)) friendUser->setOnline(true);
    }
    postChanged();
}

void FriendsListManager::onFriendPositions(const std::vector<PositionReport>& positions) {
    {
        os::MutexLock guard(lock_);
        if (!knowsOwnDevice()) return;
        for (const PositionReport& report : positions) {
            Device* device = findDevice(report.deviceId);
            if (device == nullptr) continue;
            // A speed of -1 means that none was reported, while 0 is a real speed of a device
            // standing still.
            device->position().setPosition(report.point, static_cast<std::uint32_t>(report.time),
                                           report.flag != 0, report.speed != -1, report.speed);
            // The new time may make another of the owner's devices the newest, so the choice is
            // made again after each report.
            if (User* owner = device->owner()) owner->recomputeNewestDevice();
        }
    }
    postPositionsChanged();
}

void FriendsListManager::onFriendshipRequests(const std::vector<FriendshipRequest>& current,
                                              const std::vector<FriendshipRequest>& added,
                                              const std::vector<std::int32_t>& /*removedUserIds*/) {
    os::MutexLock guard(lock_);
    if (!knowsOwnDevice()) return;
    // Both lists are treated alike: a request with status 1 flags its user as a new friend, if
    // that user is in the map. The flag alone does not count; recount also wants an undefined
    // privacy.
    for (const std::vector<FriendshipRequest>* list : {&current, &added})
        for (const FriendshipRequest& request : *list)
            if (request.status == 1)
                if (FriendUser* friendUser = findFriend(request.userId)) friendUser->setNewFriendFlag(1);
    recount();
}

// Unlike the cursor's lookup this one also returns unlisted devices, so presence, names and
// positions still reach them.
Device* FriendsListManager::findDevice(std::uint64_t deviceId) {
    Device** found = devices_.find(keyOf(deviceId));
    return found != nullptr ? *found : nullptr;
}

FriendUser* FriendsListManager::findFriend(std::int32_t userId) {
    FriendUser** found = friends_.find(static_cast<std::uint32_t>(userId));
    return found != nullptr ? *found : nullptr;
}

void FriendsListManager::storeFriend(const UserRecord& record) {
    FriendUser* friendUser = findFriend(record.id);
    // A known friend is updated in place, which keeps the pointers its devices hold to their owner
    // valid.
    if (friendUser != nullptr) {
        friendUser->update(record, avatars_);
    } else {
        auto made = std::make_unique<FriendUser>(record, avatars_);
        // If the insert fails, the unique_ptr still owns the new friend and frees it. Ownership
        // passes to the map only with the release below.
        if (friends_.insert(static_cast<std::uint32_t>(record.id), made.get()) == nullptr) return;
        friendUser = made.release();
    }
    if (record.hasDevices == 0) return;
    if (record.replaceDevices == 1) {
        // A copy is walked because dropDevice takes each device out of the owner's own list.
        const std::vector<Device*> listed = friendUser->devices();
        for (Device* device : listed) dropDevice(device);
    }
    // Removals come before additions, so a device named in both is deleted and then made anew.
    for (std::uint64_t id : record.removedDevices)
        if (Device* device = findDevice(id)) dropDevice(device);
    for (const DeviceRecord& deviceRecord : record.devices) storeDevice(*friendUser, deviceRecord);
}

void FriendsListManager::storeDevice(FriendUser& owner, const DeviceRecord& record) {
    Device* device = findDevice(record.id);
    // A device the server now lists under another friend is made anew for
    // this one: the old owner's list must not keep it.
    if (device != nullptr && device->owner() != &owner) {
        dropDevice(device);
        device = nullptr;
    }
    if (device != nullptr) {
        // Compares the record with the device's present state, so it must run before update. Going
        // from unlisted to listed clears the old position and adds the device to its owner's list;
        // going the other way only takes it off that list, and the device stays in the map. A
        // record without the listed field changes neither.
        if (record.hasListed != 0) {
            if (record.listed != 0 && device->listed() == 0) {
                device->position().clear();
                owner.addDevice(device);
            } else if (record.listed == 0 && device->listed() != 0) {
                owner.removeDevice(device);
            }
        }
        device->update(record);
        return;
    }
    auto made = std::make_unique<Device>(&owner, record);
    if (devices_.insert(keyOf(record.id), made.get()) == nullptr) return;
    device = made.release();
    // A new device enters its owner's list only if the record says it is listed; otherwise it is
    // held in the map alone.
    if (record.hasListed != 0 && record.listed != 0) owner.addDevice(device);
}

// The order matters: the owner's list and the map must let go of the device before it is deleted,
// and its id is still needed for the erase.
void FriendsListManager::dropDevice(Device* device) {
    if (User* owner = device->owner()) owner->removeDevice(device);
    devices_.erase(keyOf(device->id()));
    delete device;
}

void FriendsListManager::dropFriend(std::int32_t userId) {
    FriendUser* friendUser = findFriend(userId);
    if (friendUser == nullptr) return;
    // Every device the friend owns goes with it, the unlisted ones too,
    // which its list no longer holds.
    std::vector<Device*> owned;
    // Devices are gathered first and dropped afterwards, since dropDevice erases from the map this
    // iterator walks.
    FriendDeviceMap::Iterator walk(devices_);
    while (Device** device = walk.next())
        if ((*device)->owner() == friendUser) owned.push_back(*device);
    for (Device* device : owned) dropDevice(device);
    friends_.erase(static_cast<std::uint32_t>(userId));
    delete friendUser;
}

// Devices are deleted without being taken off their owners' lists, because the owners go right
// after them. Each map is cleared once its walk is over, so no deleted pointer stays in it.
void FriendsListManager::dropAll() {
    FriendDeviceMap::Iterator devices(devices_);
    while (Device** device = devices.next()) delete *device;
    devices_.clear(false);
    FriendMap::Iterator friends(friends_);
    while (FriendUser** friendUser = friends.next()) delete *friendUser;
    friends_.clear(false);
    newFriendsCount_ = 0;
}

// Counts friends that have both an undefined privacy and the new-friend flag. Of three friends,
// one undefined and flagged, one undefined only and one flagged with a defined privacy, the result
// is 1.
void FriendsListManager::recount() {
    std::int32_t count = 0;
    FriendMap::Iterator walk(friends_);
    while (FriendUser** friendUser = walk.next())
        if ((*friendUser)->privacy() == kLocationUndefined && (*friendUser)->newFriendFlag() != 0) ++count;
    newFriendsCount_ = count;
}

// Queues the event and the redraw instead of calling listeners directly, so they run later,
// outside the call that made the change.
void FriendsListManager::postChanged() {
    notifier_.post(new FriendsListEvent(&FriendsListListener::onChanged));
    requestRedraw();
}

void FriendsListManager::postPositionsChanged() {
    notifier_.post(new FriendsListEvent(&FriendsListListener::onPositionsChanged));
    requestRedraw();
}

void FriendsListManager::requestRedraw() { mainQueue_.post(new MapRedrawWork(redraw_)); }

}  // namespace services

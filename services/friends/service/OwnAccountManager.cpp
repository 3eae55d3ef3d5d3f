/*
 * Keeps the own user with its devices and profile, and runs the uploads of its avatar. One lock
 * guards this state: setOwnUser() builds it, reset() takes it down, and an iterator holds the lock
 * for as long as it lives. Packets about the own devices or profile change the state under the
 * lock, then post an event for the listeners and a redraw of the map once it is released; they are
 * ignored while knowsOwnDevice() is false. An upload waits in the pending table with the manager
 * as handler, and onResult() turns its code into an outcome.
 */
#include "services/friends/service/OwnAccountManager.h"

#include <utility>
#include <vector>

#include "base/text/Translate.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/ManagerEvents.h"

namespace services {

namespace {

// Low half first: 0x0000000500000009 becomes {9, 5}. Inserting and finding both go through here,
// so the order cannot differ between them.
os::PairKey keyOf(std::uint64_t deviceId) {
    return os::PairKey{static_cast<std::uint32_t>(deviceId), static_cast<std::uint32_t>(deviceId >> 32)};
}

// What an answer to an upload does: the picture taken, a failure the
// screens explain, a code left to the service (which takes the session as
// broken), or an end without any event.
enum class UploadOutcome { Accepted, Failed, NotHandled, Silent };

// The text is read only for Failed, so each row with that outcome needs one; the others leave it
// null.
struct UploadResultRow {
    std::int32_t code;
    UploadOutcome outcome;
    const char16_t* text;
};

constexpr UploadResultRow kUploadResults[] = {
    {0, UploadOutcome::Accepted, nullptr},
    {1, UploadOutcome::Failed, u"Failed to set up user avatar. Try again later."},
    {10, UploadOutcome::NotHandled, nullptr},
    {11, UploadOutcome::Failed,
     u"Failed to set up user avatar. Server cannot recognize uploaded file format."},
    {PendingRequestTable::kTimedOut, UploadOutcome::NotHandled, nullptr},
};

// A code without a row, such as 42, gets the Silent row. That row is static because the caller
// receives a reference to it.
const UploadResultRow& uploadResultOf(std::int32_t code) {
    static constexpr UploadResultRow kOther{-1, UploadOutcome::Silent, nullptr};
    for (const UploadResultRow& row : kUploadResults)
        if (row.code == code) return row;
    return kOther;
}

using AccountEvent = ListenerCallEvent<OwnAccountListener>;

}  // namespace

// --- OwnDeviceIterator -------------------------------------------------------------

OwnDeviceIterator::OwnDeviceIterator(os::Mutex& lock, OwnDeviceMap& devices, User* ownUser)
    : lock_(lock), devices_(devices), walk_(devices), ownUser_(ownUser) {}

// Releases the lock that createIterator() took. Until then other threads wait in each manager
// method that locks, so an iterator should be kept only briefly.
OwnDeviceIterator::~OwnDeviceIterator() { lock_.unlock(); }

// Null for an unknown id. The device still belongs to the manager, which may delete it once the
// lock is free, so the pointer must not outlive the iterator.
Device* OwnDeviceIterator::find(std::uint64_t deviceId) {
    Device** found = devices_.find(keyOf(deviceId));
    return found != nullptr ? *found : nullptr;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined. Low
// 9 and high 5 give 0x500000009.
Device* OwnDeviceIterator::findDevice(std::uint32_t idLow, std::uint32_t idHigh) {
    return find((static_cast<std::uint64_t>(idHigh) << 32) | idLow);
}

User* OwnDeviceIterator::findUser(std::uint32_t userId) {
    return ownUser_ != nullptr && ownUser_->id() == userId ? ownUser_ : nullptr;
}

// --- OwnAccountManager -------------------------------------------------------------

OwnAccountManager::OwnAccountManager(FriendsPacketSender& sender, PendingRequestTable& pending,
                                     AvatarUrlRegistry* avatars, MapRedraw redraw)
    : pending_(pending), sender_(sender), avatars_(avatars), redraw_(std::move(redraw)) {}

OwnAccountManager::~OwnAccountManager() { reset(); }

std::unique_ptr<OwnDeviceIterator> OwnAccountManager::createIterator() {
    // The iterator takes the lock over and releases it when it goes.
    lock_.lock();
    // If building the iterator throws, no destructor will run to release the lock, so it is
    // released here.
    try {
        return std::unique_ptr<OwnDeviceIterator>(new OwnDeviceIterator(lock_, devices_, ownUser_.get()));
    } catch (...) {
        lock_.unlock();
        throw;
    }
}

std::int32_t OwnAccountManager::ownUserId() {
    os::MutexLock guard(lock_);
    return ownUserId_;
}

std::uint64_t OwnAccountManager::ownDeviceId() {
    os::MutexLock guard(lock_);
    return ownDeviceId_;
}

os::String OwnAccountManager::deviceName() {
    os::MutexLock guard(lock_);
    return deviceName_;
}

// Without an own user the stored profile is returned instead.
void OwnAccountManager::getProfile(UserProfile& profile) {
    os::MutexLock guard(lock_);
    profile = ownUser_ != nullptr ? ownUser_->profile() : storedProfile_;
}

void OwnAccountManager::saveProfile(const UserProfile& profile) {
    os::MutexLock guard(lock_);
    // This may refer to the very profile that is overwritten below, so all fields have to be
    // compared before that assignment.
    const UserProfile& current = ownUser_ != nullptr ? ownUser_->profile() : storedProfile_;
    std::vector<ProfileChange> changes;
    for (std::uint32_t index = 0; index < kProfileFieldCount; ++index) {
        // The avatar travels as an upload of its own.
        if (index == kAvatarUrlField) continue;
        const ProfileField& wanted = profile.field(index);
        if (fieldsEqual(wanted, current.field(index))) continue;
        ProfileChange change;
        change.index = static_cast<std::int32_t>(index);
        change.value = wanted;
        // A field that is absent in the new profile but set in the current one is sent too, marked
        // as not present.
        change.present = wanted.present;
        changes.push_back(std::move(change));
    }
    if (changes.empty()) return;
    if (ownUser_ != nullptr) ownUser_->profile() = profile;
    // No handler is given, so the answer does not come to onResult(). The own user's profile has
    // already been changed by then, without waiting for the server.
    sender_.sendProfileChanges(changes, PendingTerms{kProfileKind, kProfileTimeoutSeconds, nullptr});
}

std::int32_t OwnAccountManager::uploadAvatar(const os::String& path, bool deleteAfter) {
    os::MutexLock guard(lock_);
    // The sender enters the pending entry before the packet can be written,
    // so that neither the writer nor the answer can come before it.
    const std::uint32_t id = sender_.sendAvatar(path, deleteAfter, &uploads_,
                                                PendingTerms{kUploadKind, kUploadTimeoutSeconds, this});
    return static_cast<std::int32_t>(id);
}

void OwnAccountManager::cancelUpload(std::int32_t requestId) {
    os::MutexLock guard(lock_);
    const auto id = static_cast<std::uint32_t>(requestId);
    // The entry is found only while the upload still waits, and only if the id is that of an
    // upload. Once it is taken, a later answer finds no request; after an answer or a time-out
    // nothing is marked.
    if (pending_.take(id, kUploadKind)) uploads_.markCancelled(id);
}

void OwnAccountManager::setOwnUser(const UserRecord& record, std::uint64_t deviceId,
                                   const os::String& deviceName) {
    os::MutexLock guard(lock_);
    ownUserId_ = record.id;
    ownDeviceId_ = deviceId;
    // The devices of the previous own user go with it: none may keep
    // pointing at the user that is destroyed here.
    dropDevices();
    ownUser_ = std::make_unique<FriendUser>(record, avatars_);
    ownUser_->setOnline(true);
    for (const DeviceRecord& deviceRecord : record.devices) {
        const os::PairKey key = keyOf(deviceRecord.id);
        // A record may list a device id twice, in which case the later entry wins. The user must
        // let go of the earlier device before it is deleted.
        if (Device** stored = devices_.find(key)) {
            ownUser_->removeDevice(*stored);
            delete *stored;
        }
        auto device = std::make_unique<Device>(ownUser_.get(), deviceRecord);
        // Ownership passes on only after the insert succeeded; otherwise the unique_ptr deletes
        // the device and the user never sees it.
        if (devices_.insert(key, device.get()) == nullptr) continue;
        ownUser_->addDevice(device.release());
    }
    deviceName_ = deviceName;
}

// The devices go first, because dropDevices() still needs the user to clear its list. The ids and
// the device name keep their values.
void OwnAccountManager::reset() {
    os::MutexLock guard(lock_);
    if (ownUser_ == nullptr) return;
    dropDevices();
    ownUser_.reset();
}

void OwnAccountManager::onOwnDevicePositions(const std::vector<PositionReport>& positions) {
    {
        os::MutexLock guard(lock_);
        if (!knowsOwnDevice()) return;
        for (const PositionReport& report : positions) {
            Device* device = findDevice(report.deviceId);
            if (device == nullptr) continue;
            // A speed of -1 means that the report has none, so the fourth argument becomes false.
            // Any flag other than 0 counts as set.
            device->position().setPosition(report.point, static_cast<std::uint32_t>(report.time),
                                           report.flag != 0, report.speed != -1, report.speed);
            if (User* owner = device->owner()) owner->recomputeNewestDevice();
        }
    }
    // Posted even when no report matched a known device.
    notifier_.post(new AccountEvent(&OwnAccountListener::onChanged));
    requestRedraw();
}

void OwnAccountManager::onOwnDeviceStates(const std::vector<std::uint64_t>& offline,
                                          const std::vector<std::uint64_t>& online) {
    {
        os::MutexLock guard(lock_);
        if (!knowsOwnDevice()) return;
        for (std::uint64_t id : offline)
            if (Device* device = findDevice(id)) device->setOnline(false);
        // Runs after the offline list, so a device named in both ends up online.
        for (std::uint64_t id : online)
            if (Device* device = findDevice(id)) device->setOnline(true);
    }
    notifier_.post(new AccountEvent(&OwnAccountListener::onOnlineChanged));
    requestRedraw();
}

void OwnAccountManager::onOwnProfile(bool complete, const std::vector<ProfileChange>& changes) {
    {
        // Under the lock, so that getProfile and saveProfile never see a
        // profile half changed.
        os::MutexLock guard(lock_);
        if (!knowsOwnDevice()) return;
        // Without an own user the changes are dropped, yet the event and the redraw still follow.
        if (ownUser_ != nullptr) ownUser_->applyChanges(complete, changes, avatars_);
    }
    notifier_.post(new AccountEvent(&OwnAccountListener::onProfileChanged));
    requestRedraw();
}

// False hands the result back as not handled. Code 11 reports a failure with its text and returns
// true, code 10 returns false, and an unlisted code returns true without telling anyone.
bool OwnAccountManager::onResult(PendingRequest& request, std::int32_t code) {
    if (request.kind() != kUploadKind) return false;
    const UploadResultRow& row = uploadResultOf(code);
    switch (row.outcome) {
    case UploadOutcome::Accepted:
        uploads_.onUploadAccepted(request.requestId());
        return true;
    case UploadOutcome::Failed:
        uploads_.onUploadFailed(request.requestId(), os::tr(row.text));
        return true;
    case UploadOutcome::NotHandled:
        return false;
    case UploadOutcome::Silent:
        break;
    }
    return true;
}

// The caller holds lock_, and the pointer is good only until it is released.
Device* OwnAccountManager::findDevice(std::uint64_t deviceId) {
    Device** found = devices_.find(keyOf(deviceId));
    return found != nullptr ? *found : nullptr;
}

// The caller holds lock_. Between the deletes and the last line the map and the user still contain
// dead pointers, which the lock keeps from everyone else.
void OwnAccountManager::dropDevices() {
    OwnDeviceMap::Iterator walk(devices_);
    while (Device** device = walk.next()) delete *device;
    devices_.clear(false);
    if (ownUser_ != nullptr) ownUser_->clearDevices();
}

// Goes through the main queue, so redraw_ is not called directly on the thread that brought the
// packet.
void OwnAccountManager::requestRedraw() { mainQueue_.post(new MapRedrawWork(redraw_)); }

}  // namespace services

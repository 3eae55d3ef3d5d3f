// What belongs to the signed-in user: the own user with its profile, the
// user's own devices with their positions and online states, the ids of the
// own user and of the device the program runs on, and the avatar uploads.
// The friends service hands it the own user at every accepted login and
// resets it with the session; the profile page and the device screens read
// and edit through it.
//
// Threads: the operations run on the application thread, the packets and
// the upload results arrive on the talk connection's thread.  One lock
// guards the state; an iterator holds it for its whole life.  Among the
// managers' locks this one comes first.  The upload results touch only the
// upload state, which guards itself, so that the pending table may resolve
// them while it holds its own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/collections/HashMap.h"
#include "base/text/String.h"
#include "base/threads/MainThreadQueue.h"
#include "base/threads/Mutex.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/service/AvatarUploadState.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/PendingRequest.h"
#include "services/friends/service/UserLookup.h"
#include "services/friends/service/UserProfile.h"
#include "services/notify/AsyncNotifier.h"

namespace services {

class FriendsPacketSender;

class OwnAccountListener {
public:
    virtual ~OwnAccountListener() = default;
    // The own devices or their positions changed.
    virtual void onChanged() = 0;
    virtual void onOnlineChanged() = 0;
    virtual void onProfileChanged() = 0;
};

// The own devices by their 64-bit ids (low half, high half).
using OwnDeviceMap = os::HashMap<os::PairKey, Device*>;

// Holds the manager's lock from its creation until it is destroyed; as the
// own source of a UserLookup it answers only for the own user.
class OwnDeviceIterator final : public UserSourceCursor {
public:
    ~OwnDeviceIterator() override;
    OwnDeviceIterator(const OwnDeviceIterator&) = delete;
    OwnDeviceIterator& operator=(const OwnDeviceIterator&) = delete;

    // The next own device, null after the last.
    Device* next() { return walk_.next() != nullptr ? *walk_.value() : nullptr; }
    Device* find(std::uint64_t deviceId);
    OwnDeviceMap& devices() { return devices_; }

    Device* nextDevice() override { return next(); }
    Device* findDevice(std::uint32_t idLow, std::uint32_t idHigh) override;
    User* findUser(std::uint32_t userId) override;

private:
    friend class OwnAccountManager;
    OwnDeviceIterator(os::Mutex& lock, OwnDeviceMap& devices, User* ownUser);

    os::Mutex& lock_;
    OwnDeviceMap& devices_;
    OwnDeviceMap::Iterator walk_;
    User* ownUser_;
};

class OwnAccountManager final : public FriendsPacketListener, public PendingRequestHandler {
public:
    static constexpr std::int32_t kProfileKind = 13;
    static constexpr std::int32_t kUploadKind = 33;
    static constexpr std::uint32_t kProfileTimeoutSeconds = 180;
    static constexpr std::uint32_t kUploadTimeoutSeconds = 180;
    static constexpr std::int32_t kNoUser = -1;

    // Asked on the application thread after the own devices, their states
    // or the profile changed.  Empty: the application's map window is
    // marked dirty when it exists.
    using MapRedraw = std::function<void()>;

    // Nothing is owned; all of it outlives the manager.  avatars (may be
    // null) registers the own user's avatar URL.
    OwnAccountManager(FriendsPacketSender& sender, PendingRequestTable& pending,
                      AvatarUrlRegistry* avatars = nullptr, MapRedraw redraw = {});
    ~OwnAccountManager() override;
    OwnAccountManager(const OwnAccountManager&) = delete;
    OwnAccountManager& operator=(const OwnAccountManager&) = delete;

    std::unique_ptr<OwnDeviceIterator> createIterator();
    // The last known ids; they outlive a session reset.
    std::int32_t ownUserId();
    std::uint64_t ownDeviceId();
    // The own user's profile, or the stored one while there is no own user.
    void getProfile(UserProfile& profile);
    // Sends the fields that differ from the current profile, the avatar URL
    // excepted, in field order; an unchanged profile sends nothing.
    void saveProfile(const UserProfile& profile);
    void addUploadListener(AvatarUploadListener* listener) { uploads_.addListener(listener); }
    void removeUploadListener(AvatarUploadListener* listener) { uploads_.removeListener(listener); }
    // Starts the upload of the picture file (an empty path: back to the
    // standard avatar), deleted afterwards when asked; returns its id.
    std::int32_t uploadAvatar(const os::String& path, bool deleteAfter);
    // Nothing when the upload has been answered already.
    void cancelUpload(std::int32_t requestId);
    void addListener(OwnAccountListener* listener) { notifier_.addListener(listener); }
    void removeListener(OwnAccountListener* listener) { notifier_.removeListener(listener); }

    // The service's: at every accepted login (talk thread), and at every
    // session reset, which keeps the ids, the device name and the stored
    // profile.
    void setOwnUser(const UserRecord& record, std::uint64_t deviceId, const os::String& deviceName);
    void reset();
    // The name the server gave this device at the last login.
    os::String deviceName();

    // --- FriendsPacketListener (talk thread) ---
    void onOwnDevicePositions(const std::vector<PositionReport>& positions) override;
    void onOwnDeviceStates(const std::vector<std::uint64_t>& offline,
                           const std::vector<std::uint64_t>& online) override;
    void onOwnProfile(bool complete, const std::vector<ProfileChange>& changes) override;

    // --- PendingRequestHandler: the answers to uploads ---
    bool onResult(PendingRequest& request, std::int32_t code) override;

private:
    // Under lock_.
    bool knowsOwnDevice() const { return ownDeviceId_ != kNoDevice; }
    Device* findDevice(std::uint64_t deviceId);
    void dropDevices();
    void requestRedraw();

    PendingRequestTable& pending_;
    FriendsPacketSender& sender_;
    AvatarUrlRegistry* avatars_;
    MapRedraw redraw_;
    os::MainThreadQueue mainQueue_;
    AsyncNotifier notifier_;
    os::Mutex lock_;
    OwnDeviceMap devices_{16};
    std::int32_t ownUserId_ = kNoUser;
    std::uint64_t ownDeviceId_ = kNoDevice;
    std::unique_ptr<FriendUser> ownUser_;
    UserProfile storedProfile_;
    os::String deviceName_;
    AvatarUploadState uploads_;
};

}  // namespace services

// The user's friends and their devices: who is online, where each device
// was last seen, the privacy the user grants each friend and the names the
// user gave them.  The friend lists (type 3), presence (type 8), the
// friends' positions (type 12) and the request updates (type 34) keep it in
// step with the server; the screens change privacy, aliases and device
// names through it.
//
// Every friend's device list holds its listed devices; the devices map
// holds all of them, listed or not.  A device never outlives its owner:
// removing a friend or resetting the list drops every device the friend
// owns, listed or not.
//
// Threads: the packets arrive on the talk connection's thread, the
// operations run on the application thread.  One lock guards the friends,
// the devices and the count; a cursor holds it for its whole life.  Among
// the managers' locks this one comes last (own account, devices around,
// friends list).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/text/String.h"
#include "base/threads/MainThreadQueue.h"
#include "base/threads/Mutex.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/UserLookup.h"
#include "services/notify/AsyncNotifier.h"

namespace settings {
class Settings;
}

namespace services {

class PendingRequestTable;

class FriendsListListener {
public:
    virtual ~FriendsListListener() = default;
    // The friend list, presence, an alias or a device name changed.
    virtual void onChanged() = 0;
    // Friends' devices have new positions.
    virtual void onPositionsChanged() = 0;
};

// All friends' devices by their 64-bit ids (low half, high half), and the
// friends by user id.  Both own what they point at.
using FriendDeviceMap = os::HashMap<os::PairKey, Device*>;
using FriendMap = os::HashMap<std::uint32_t, FriendUser*>;

// Holds the manager's lock from its creation until it is destroyed; as the
// friends source of a UserLookup it answers for the friends and their
// listed devices.
class FriendsListCursor final : public UserSourceCursor {
public:
    ~FriendsListCursor() override;
    FriendsListCursor(const FriendsListCursor&) = delete;
    FriendsListCursor& operator=(const FriendsListCursor&) = delete;

    // The next listed device, null after the last.
    Device* nextDevice() override;
    // The next friend, null after the last.
    FriendUser* nextFriend();
    // Null when the device is unknown or not listed.
    Device* findDevice(std::uint32_t idLow, std::uint32_t idHigh) override;
    FriendUser* findFriend(std::uint32_t userId);
    User* findUser(std::uint32_t userId) override { return findFriend(userId); }

private:
    friend class FriendsListManager;
    FriendsListCursor(os::Mutex& lock, FriendDeviceMap& devices, FriendMap& friends);

    os::Mutex& lock_;
    FriendDeviceMap& devices_;
    FriendMap& friends_;
    FriendDeviceMap::Iterator deviceWalk_;
    FriendMap::Iterator friendWalk_;
};

class FriendsListManager final : public FriendsPacketListener {
public:
    static constexpr std::int32_t kPrivacyKind = 9;
    static constexpr std::int32_t kRemoveKind = 10;
    static constexpr std::int32_t kRenameFriendKind = 11;
    static constexpr std::int32_t kRenameDeviceKind = 12;
    static constexpr std::uint32_t kPrivacyTimeoutSeconds = 15;
    static constexpr std::uint32_t kRemoveTimeoutSeconds = 15;
    static constexpr std::uint32_t kRenameTimeoutSeconds = 180;

    // Asked on the application thread after every event.  Empty: the
    // application's map window is marked dirty when it exists.
    using MapRedraw = std::function<void()>;

    // Nothing is owned; all of it outlives the manager.  The requests'
    // pending entries enter the table through the sender.  settings gives
    // the privacy granted to new friends; avatars (may be null) registers
    // the friends' avatar URLs.
    FriendsListManager(FriendsPacketSender& sender, PendingRequestTable& pending,
                       settings::Settings& settings, AvatarUrlRegistry* avatars = nullptr,
                       MapRedraw redraw = {});
    ~FriendsListManager() override;
    FriendsListManager(const FriendsListManager&) = delete;
    FriendsListManager& operator=(const FriendsListManager&) = delete;

    std::unique_ptr<FriendsListCursor> createCursor();
    // Sends the pairs (user id, privacy) and sets the privacy of each known
    // friend at once; no event.  The change stays when the request fails.
    void setPrivacy(const std::vector<PrivacyEntry>& pairs);
    // Friends whose privacy is not defined yet and who are new.
    std::int32_t newFriendsCount();
    // An empty name shows the friend's nickname again.
    void renameFriend(std::int32_t userId, const os::String& name);
    void renameDevice(std::uint32_t idLow, std::uint32_t idHigh, const os::String& name);
    void addListener(FriendsListListener* listener) { notifier_.addListener(listener); }
    void removeListener(FriendsListListener* listener) { notifier_.removeListener(listener); }

    // The service's: at every accepted login (talk thread), which lets the
    // packets in; the friend's removal on the server and from the list; a
    // session reset drops every friend and device and tells nobody.
    void setOwnDeviceId(std::uint64_t deviceId);
    void removeFriend(std::int32_t userId);
    void reset();

    // --- FriendsPacketListener (talk thread) ---
    void onFriends(bool complete, const std::vector<UserRecord>& users,
                   const std::vector<std::int32_t>& removedUserIds) override;
    void onPresence(const std::vector<std::uint64_t>& devicesOffline,
                    const std::vector<std::uint64_t>& devicesOnline,
                    const std::vector<std::int32_t>& usersOffline,
                    const std::vector<std::int32_t>& usersOnline) override;
    void onFriendPositions(const std::vector<PositionReport>& positions) override;
    void onFriendshipRequests(const std::vector<FriendshipRequest>& current,
                              const std::vector<FriendshipRequest>& added,
                              const std::vector<std::int32_t>& removedUserIds) override;

private:
    // Under lock_.
    bool knowsOwnDevice() const { return ownDeviceId_ != kNoDevice; }
    Device* findDevice(std::uint64_t deviceId);
    FriendUser* findFriend(std::int32_t userId);
    void storeFriend(const UserRecord& record);
    void storeDevice(FriendUser& owner, const DeviceRecord& record);
    void dropDevice(Device* device);
    void dropFriend(std::int32_t userId);
    void dropAll();
    void recount();

    void postChanged();
    void postPositionsChanged();
    void requestRedraw();

    FriendsPacketSender& sender_;
    settings::Settings& settings_;
    AvatarUrlRegistry* avatars_;
    MapRedraw redraw_;
    os::MainThreadQueue mainQueue_;
    AsyncNotifier notifier_;
    os::Mutex lock_;
    FriendDeviceMap devices_{16};
    FriendMap friends_{16};
    std::uint64_t ownDeviceId_ = kNoDevice;
    std::int32_t newFriendsCount_ = 0;
};

}  // namespace services

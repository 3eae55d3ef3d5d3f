// Where the screens find people and load their profiles, and look up any
// user or device the friends service knows, whichever manager holds it.
// The directory keeps no data of its own: the search and the profile
// requests end as events on the application thread, and a lookup is a view
// over the friends list, the devices around and the own account.
//
// Threads: requests and lookups on the application thread; replies and
// results on the talk connection's thread (time-outs on the application
// thread).  A lookup takes the three managers' locks in the service's order
// (own account, devices around, friends list) and holds them until its
// last holder lets it go.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/service/FriendsRecords.h"
#include "services/friends/service/PendingRequest.h"
#include "services/friends/service/UserLookup.h"
#include "services/friends/service/UserProfile.h"
#include "services/notify/AsyncNotifier.h"

namespace services {

class DevicesAroundDirectory;
class FriendsListManager;
class FriendsPacketSender;
class OwnAccountManager;

class UserDirectoryListener {
public:
    virtual ~UserDirectoryListener() = default;
    virtual void onUsersFound(const std::vector<FoundUser>& users) = 0;
    virtual void onSearchFailed(const os::String& message) = 0;
    // profiles[i] belongs to userIds[i], in the reply's order.
    virtual void onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                             const std::vector<UserProfile>& profiles) = 0;
    virtual void onUsersInfoFailed(std::int32_t requestId, const os::String& message) = 0;
};

class UserDirectory final : public FriendsPacketListener, public PendingRequestHandler {
public:
    static constexpr std::int32_t kProfilesKind = 1;
    static constexpr std::int32_t kSearchKind = 2;
    static constexpr std::uint32_t kTimeoutSeconds = 180;

    // Nothing is owned; all of it outlives the directory.
    UserDirectory(FriendsPacketSender& sender, PendingRequestTable& pending, FriendsListManager& friendsList,
                  DevicesAroundDirectory& devicesAround, OwnAccountManager& ownAccount);
    ~UserDirectory() override;
    UserDirectory(const UserDirectory&) = delete;
    UserDirectory& operator=(const UserDirectory&) = delete;

    // The server reads mode, limit and offset; the directory only forwards
    // them.  The answer comes as onUsersFound or onSearchFailed.
    void searchUsers(std::uint8_t mode, const os::String& text, std::int32_t limit, std::uint8_t offset);
    // The profiles of those users; the id returned comes back with the
    // answer, so that the caller knows its own.
    std::int32_t requestUsersInfo(const std::vector<std::int32_t>& userIds);
    // Holds the three managers' locks until the last holder lets go.
    std::shared_ptr<UserLookup> createLookup();
    void addListener(UserDirectoryListener* listener) { notifier_.addListener(listener); }
    void removeListener(UserDirectoryListener* listener) { notifier_.removeListener(listener); }

    // --- FriendsPacketListener (talk thread) ---
    void onUsersFound(std::int32_t requestId, const std::vector<FoundUser>& users) override;
    void onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                     const std::vector<UserProfile>& profiles) override;

    // --- PendingRequestHandler: failed and timed-out searches and profiles ---
    bool onResult(PendingRequest& request, std::int32_t code) override;

private:
    FriendsPacketSender& sender_;
    PendingRequestTable& pending_;
    AsyncNotifier notifier_;
    FriendsListManager& friendsList_;
    DevicesAroundDirectory& devicesAround_;
    OwnAccountManager& ownAccount_;
};

}  // namespace services

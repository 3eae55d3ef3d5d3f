#include "services/friends/service/UserDirectory.h"

#include <utility>

#include "base/text/Translate.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/OwnAccountManager.h"

namespace services {

namespace {

constexpr const char16_t* kUnavailable = u"Data is unavailable, please try again later.";

class UsersFoundEvent final : public ListenerEvent<UserDirectoryListener> {
public:
    explicit UsersFoundEvent(std::vector<FoundUser> users) : users_(std::move(users)) {}

protected:
    void deliver(UserDirectoryListener& listener) override { listener.onUsersFound(users_); }

private:
    std::vector<FoundUser> users_;
};

class SearchFailedEvent final : public ListenerEvent<UserDirectoryListener> {
public:
    explicit SearchFailedEvent(os::String message) : message_(std::move(message)) {}

protected:
    void deliver(UserDirectoryListener& listener) override { listener.onSearchFailed(message_); }

private:
    os::String message_;
};

class UsersInfoEvent final : public ListenerEvent<UserDirectoryListener> {
public:
    UsersInfoEvent(std::int32_t requestId, std::vector<std::int32_t> userIds,
                   std::vector<UserProfile> profiles)
        : requestId_(requestId), userIds_(std::move(userIds)), profiles_(std::move(profiles)) {}

protected:
    void deliver(UserDirectoryListener& listener) override {
        listener.onUsersInfo(requestId_, userIds_, profiles_);
    }

private:
    std::int32_t requestId_;
    std::vector<std::int32_t> userIds_;
    std::vector<UserProfile> profiles_;
};

class UsersInfoFailedEvent final : public ListenerEvent<UserDirectoryListener> {
public:
    UsersInfoFailedEvent(std::int32_t requestId, os::String message)
        : requestId_(requestId), message_(std::move(message)) {}

protected:
    void deliver(UserDirectoryListener& listener) override {
        listener.onUsersInfoFailed(requestId_, message_);
    }

private:
    std::int32_t requestId_;
    os::String message_;
};

}  // namespace

UserDirectory::UserDirectory(FriendsPacketSender& sender, PendingRequestTable& pending,
                             FriendsListManager& friendsList, DevicesAroundDirectory& devicesAround,
                             OwnAccountManager& ownAccount)
    : sender_(sender),
      pending_(pending),
      friendsList_(friendsList),
      devicesAround_(devicesAround),
      ownAccount_(ownAccount) {}

UserDirectory::~UserDirectory() = default;

void UserDirectory::searchUsers(std::uint8_t mode, const os::String& text, std::int32_t limit,
                                std::uint8_t offset) {
    // The sender wakes the talk thread, so the search leaves at once.
    sender_.sendFindUsers(mode, text, static_cast<std::uint32_t>(limit), offset,
                          PendingTerms{kSearchKind, kTimeoutSeconds, this});
}

std::int32_t UserDirectory::requestUsersInfo(const std::vector<std::int32_t>& userIds) {
    return static_cast<std::int32_t>(
        sender_.sendGetUsersInfo(userIds, PendingTerms{kProfilesKind, kTimeoutSeconds, this}));
}

std::shared_ptr<UserLookup> UserDirectory::createLookup() {
    // The service's lock order: own account, devices around, friends list.
    std::unique_ptr<UserSourceCursor> own = ownAccount_.createIterator();
    std::unique_ptr<UserSourceCursor> around = devicesAround_.createCursor();
    std::unique_ptr<UserSourceCursor> friends = friendsList_.createCursor();
    return std::make_shared<UserLookup>(std::move(friends), std::move(around), std::move(own));
}

void UserDirectory::onUsersFound(std::int32_t requestId, const std::vector<FoundUser>& users) {
    // A reply to a search that timed out or was never sent is dropped.
    if (!pending_.take(static_cast<std::uint32_t>(requestId), kSearchKind)) return;
    notifier_.post(new UsersFoundEvent(users));
}

void UserDirectory::onUsersInfo(std::int32_t requestId, const std::vector<std::int32_t>& userIds,
                                const std::vector<UserProfile>& profiles) {
    if (!pending_.take(static_cast<std::uint32_t>(requestId), kProfilesKind)) return;
    notifier_.post(new UsersInfoEvent(requestId, userIds, profiles));
}

bool UserDirectory::onResult(PendingRequest& request, std::int32_t code) {
    const std::int32_t kind = request.kind();
    if (kind != kProfilesKind && kind != kSearchKind) return false;
    if (code == 0) return true;
    if (kind == kProfilesKind)
        notifier_.post(
            new UsersInfoFailedEvent(static_cast<std::int32_t>(request.requestId()), os::tr(kUnavailable)));
    else
        notifier_.post(new SearchFailedEvent(os::tr(kUnavailable)));
    return true;
}

}  // namespace services

// The way into the friends screens: the operations through which the map
// screen, the settings pages, the chat screens and the groups screens open
// them.  Each builds its dialog on the stack, runs it modally and destroys
// it.  A friends screen ends with an answer and a close code; a child that
// went back to the map (answer 1, code -2) closes its parent the same way,
// so the whole chain closes down to the map.
//
// The user details, the friendship requests, finding users and loading a
// user's profile, the device lists, the friends-in-place list and the
// register dialog are screens of their own.  The operations that open them
// are virtual so that the screens reach one another through this object
// only.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/friends/account/RegisterClient.h"
#include "screens/mapscreen/services/FriendScreens.h"

namespace services {
class AvatarStore;
class ChatService;
class FriendsService;
class UserProfile;
struct AccountCredentials;
}  // namespace services

namespace screens {

class GroupsUi;

// How a friends screen ended: its answer (1 accepted, 0 cancelled) and its
// close code (0 accepted, -1 ordinary, -2 back to the map).
struct FriendsClose {
    std::int32_t answer = 0;
    std::int32_t code = 0;

    bool toMap() const { return answer == 1 && code == -2; }
};

class FriendsUi {
public:
    // The map screen's card of a friend's device: the device id, the
    // caption (the user's display name) and the device's map position.
    using DeviceCard =
        std::function<void(std::uint64_t deviceId, const os::String& caption, const os::Point& at)>;

    // service outlives this object; avatars may be null (default pictures
    // only); an empty card shows no device card.
    FriendsUi(services::FriendsService& service, services::AvatarStore* avatars, DeviceCard deviceCard = {});
    virtual ~FriendsUi() = default;
    FriendsUi(const FriendsUi&) = delete;
    FriendsUi& operator=(const FriendsUi&) = delete;

    // The friends screen in browse mode; toMap (when given) becomes true
    // when it closed with a non-zero close code.
    FriendsClose showFriends(bool* toMap = nullptr);
    // The friends screen in pick mode: true with the friend's display name
    // and user id when a row was chosen and the friend is still a friend.
    bool pickFriend(os::String& name, std::int32_t& userId);
    // The friend locator; toMap as for showFriends.
    FriendsClose locateFriend(bool* toMap = nullptr);
    // "Select friends": true with the checked friends' user ids on Ok;
    // otherwise the ids are emptied and the answer is false.
    bool selectFriends(std::vector<std::int32_t>& userIds);

    // The user's details when the friends service knows the user, else the
    // loading of the user's profile first.
    virtual FriendsClose showUserInfo(const os::String& caption, std::int32_t userId);
    // The user details screen, opened with its "Map" button.
    virtual FriendsClose showUserDetails(std::int32_t userId);
    // The same for a user the friends service does not hold, over the
    // profile just loaded from the server.
    virtual FriendsClose showLoadedUserDetails(std::int32_t userId, const services::UserProfile& profile);
    FriendsClose showOwnInfo();
    // The own devices, titled with the own nickname.
    virtual FriendsClose showOwnDevices();
    virtual FriendsClose showFriendshipRequests();
    // Asks for a login and shows the users the server finds for it; nothing
    // while the friends service is switched off.
    virtual FriendsClose findFriendByLogin();
    // The friends' devices under one map marker.
    FriendsClose showFriendsInPlace(const std::vector<std::uint64_t>& deviceIds);
    // The details of the device's owner as the devices around know it;
    // false when they know no owner.
    bool showDeviceOwner(std::uint64_t deviceId);
    // The register dialog for the login dialog: true with the login and
    // password entered when the registration succeeded.
    virtual bool registerAccount(const services::AccountCredentials& credentials, os::String& login,
                                 os::String& password, bool newDevice);
    // What the register dialog registers through; without it every
    // registration finds the server unavailable.
    void setRegistrationClients(RegistrationClients clients) { registrationClients_ = std::move(clients); }

    services::FriendsService& service() const { return service_; }
    services::AvatarStore* avatars() const { return avatars_; }
    // The chat of the user details' "Messages"; null (the default) leaves
    // the button without a conversation.  The chat outlives this object or
    // is taken away first.
    void setChat(services::ChatService* chat) { chat_ = chat; }
    services::ChatService* chat() const { return chat_; }
    // The groups screens, which the friends button's menu and the chat's
    // group selection open; null (nothing opens) until they are given.
    void setGroups(GroupsUi* groups) { groups_ = groups; }
    GroupsUi* groups() const { return groups_; }
    // The device card for the locator; nothing without a card.
    void showDeviceCard(std::uint64_t deviceId, const os::String& caption, const os::Point& at) const;

protected:
    // The screens reached from the operations above: the loading of an
    // unknown user's profile, one user's devices and the people under one
    // map marker.
    virtual FriendsClose loadUserInfo(const os::String& caption, std::int32_t userId);
    virtual FriendsClose showDevices(std::int32_t userId, const os::String& caption, bool own);
    virtual FriendsClose showFriendsInPlaceList(const std::vector<std::uint64_t>& deviceIds);

private:
    friend class FriendsListDlg;
    friend class UserDetailsDlg;

    services::FriendsService& service_;
    services::AvatarStore* avatars_;
    DeviceCard deviceCard_;
    RegistrationClients registrationClients_;
    services::ChatService* chat_ = nullptr;
    GroupsUi* groups_ = nullptr;
    // The last login asked for, offered again the next time.
    os::String lastQuery_;
};

// The map screen's friend selection (the main menu's "Friends") through
// the friends screens' pick mode, and the friends button menu's lists,
// installed while it lives.
class FriendsUiScreens final : public FriendScreens {
public:
    explicit FriendsUiScreens(FriendsUi& friends);
    ~FriendsUiScreens() override;
    FriendsUiScreens(const FriendsUiScreens&) = delete;
    FriendsUiScreens& operator=(const FriendsUiScreens&) = delete;

    bool selectFriend() override;
    void showFriends() override;
    void findFriends() override;
    void showFriendshipRequests() override;
    void showGroups() override;

private:
    FriendsUi& friends_;
};

}  // namespace screens

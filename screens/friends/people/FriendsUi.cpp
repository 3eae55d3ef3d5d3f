/*
 * Runs the friends dialogs and turns the way each one ended into a FriendsClose, which a parent
 * screen can act on after its child returns. Operations that start from a user or device id first
 * ask the service's directories what they know, let go of the lookup, and only then open a screen.
 * The screens call one another through virtual operations, so a derived class can replace a single
 * screen and keep the decisions around it. FriendsUiScreens forwards the map screen's calls to the
 * same object while it is installed.
 */
#include "screens/friends/people/FriendsUi.h"

#include <memory>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "screens/friends/account/RegisterDlg.h"
#include "screens/friends/groups/GroupsUi.h"
#include "screens/friends/people/DevicesDlg.h"
#include "screens/friends/people/FindUsersDlg.h"
#include "screens/friends/people/FriendsInPlaceDlg.h"
#include "screens/friends/people/FriendsLists.h"
#include "screens/friends/people/FriendshipRequestsDlg.h"
#include "screens/friends/people/UserDetailsDlg.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/service/UserDirectory.h"
#include "services/friends/service/UserLookup.h"
#include "settings/Settings.h"
#include "ui/dialogs/KeyboardEntryDlg.h"

namespace screens {

namespace {

// Logins are 2 to 256 characters long.
constexpr std::int32_t kLoginMinLength = 2;
constexpr std::int32_t kLoginMaxLength = 256;

// Without an application instance nothing runs and the dialog keeps the state it was built with.
// Callers therefore read their result from the dialog afterwards, never from this call.
void runModal(app::Window& window) {
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&window);
}

// The caller owns the dialog, so it still exists when the modal run returns. The answer and code
// are copied here because the dialog goes with the caller's scope.
FriendsClose runFriendsDlg(FriendsDlg& dialog) {
    runModal(dialog);
    return {dialog.answer, dialog.closeCode()};
}

}  // namespace

FriendsUi::FriendsUi(services::FriendsService& service, services::AvatarStore* avatars, DeviceCard deviceCard)
    : service_(service), avatars_(avatars), deviceCard_(std::move(deviceCard)) {}

FriendsClose FriendsUi::showFriends(bool* toMap) {
    FriendsListDlg dialog(*this, FriendsListDlg::Mode::kBrowse);
    const FriendsClose closed = runFriendsDlg(dialog);
    // Any non-zero code sets the flag, so an ordinary accepted close {1, -1} counts as well as {1,
    // -2}. The flag is never cleared here; the caller sets it to false beforehand.
    if (toMap != nullptr && closed.code != 0) *toMap = true;
    return closed;
}

// Writes name and userId only after the friend has been found again, so on each false return both
// keep the caller's values.
bool FriendsUi::pickFriend(os::String& name, std::int32_t& userId) {
    std::int32_t chosen = 0;
    {
        // The block destroys the dialog before the friends list is searched again; only the chosen
        // id leaves it.
        FriendsListDlg dialog(*this, FriendsListDlg::Mode::kPick);
        runFriendsDlg(dialog);
        // An accepted answer alone does not prove that a row was chosen, so both conditions are
        // tested.
        if (dialog.answer != 1 || dialog.nothingChosen()) return false;
        chosen = dialog.chosenUserId();
    }
    // The friend may have left the list while the screen was open.
    services::FriendsListManager* list = service_.friendsList();
    if (list == nullptr) return false;
    std::unique_ptr<services::FriendsListCursor> cursor = list->createCursor();
    const services::FriendUser* user = cursor->findFriend(static_cast<std::uint32_t>(chosen));
    if (user == nullptr) return false;
    // The user was reached through the cursor, so the name is taken while the cursor is still in
    // scope.
    name = user->displayName();
    userId = chosen;
    return true;
}

FriendsClose FriendsUi::locateFriend(bool* toMap) {
    FriendsListDlg dialog(*this, FriendsListDlg::Mode::kLocate);
    const FriendsClose closed = runFriendsDlg(dialog);
    if (toMap != nullptr && closed.code != 0) *toMap = true;
    return closed;
}

bool FriendsUi::selectFriends(std::vector<std::int32_t>& userIds) {
    // Emptied before the dialog runs, so ids from an earlier call cannot pass for a selection
    // after Back: {99} comes back as {}.
    userIds.clear();
    FriendsListDlg dialog(*this, FriendsListDlg::Mode::kSelect);
    runFriendsDlg(dialog);
    if (dialog.answer != 1) return false;
    userIds = dialog.adapter().checkedUsers();
    return true;
}

FriendsClose FriendsUi::showUserInfo(const os::String& caption, std::int32_t userId) {
    bool known = false;
    if (services::UserDirectory* directory = service_.userDirectory()) {
        // The lookup holds the sources' locks: it goes before a screen runs.
        const std::shared_ptr<services::UserLookup> lookup = directory->createLookup();
        // Only the fact that the user was found is kept, not the pointer, because the lookup ends
        // with this block.
        known = lookup->findUser(static_cast<std::uint32_t>(userId)) != nullptr;
    }
    if (known) return showUserDetails(userId);
    return loadUserInfo(caption, userId);
}

FriendsClose FriendsUi::showUserDetails(std::int32_t userId) {
    UserDetailsDlg dialog(*this, userId, true);
    return runFriendsDlg(dialog);
}

FriendsClose FriendsUi::showOwnInfo() {
    services::OwnAccountManager* own = service_.ownAccount();
    // Without an own account no screen opens, and the caller gets {0, 0}, the same as from a
    // cancelled screen.
    if (own == nullptr) return {};
    return showUserDetails(own->ownUserId());
}

FriendsClose FriendsUi::showOwnDevices() {
    services::OwnAccountManager* own = service_.ownAccount();
    if (own == nullptr) return {};
    services::UserProfile profile;
    own->getProfile(profile);
    return showDevices(own->ownUserId(), profile.field(services::kNicknameField).text, true);
}

FriendsClose FriendsUi::showFriendshipRequests() {
    FriendshipRequestsDlg dialog(*this);
    return runFriendsDlg(dialog);
}

// Alternates between the login entry and the list of found users until one of them ends the loop.
// Cancelling the entry returns {0, 0}; accepting a found user or going to the map returns that
// close; Back in the list starts another round.
FriendsClose FriendsUi::findFriendByLogin() {
    if (!settings::Settings::instance().FriendsServiceEnabled.get()) return {};
    for (;;) {
        os::String query;
        {
            // A fresh entry dialog opens its keyboard on the first layout.
            ui::TextEntryDlg entry(os::TrText{u"Find friend by login", nullptr}, lastQuery_, kLoginMaxLength,
                                   0, false);
            entry.setMinLength(kLoginMinLength);
            runModal(entry);
            if (entry.answer != ui::StdDlg::kAccepted) return {};
            query = entry.text();
        }
        // Stored before the search runs, so that the next round and the next call both start from
        // this login. A cancelled entry returns earlier and leaves the previous login in place.
        lastQuery_ = query;
        FindUsersDlg found(*this, query, true);
        const FriendsClose closed = runFriendsDlg(found);
        // Only "Back" asks for the login again.
        if (closed.code == FriendsDlg::kCloseToMap || closed.answer == FriendsDlg::kAccepted) return closed;
    }
}

// No ids open nothing, several open the list, and a single id goes straight to its owner's details
// when an owner is known.
FriendsClose FriendsUi::showFriendsInPlace(const std::vector<std::uint64_t>& deviceIds) {
    if (deviceIds.empty()) return {};
    if (deviceIds.size() > 1) return showFriendsInPlaceList(deviceIds);
    const std::uint64_t deviceId = deviceIds.front();
    std::int32_t owner = -1;
    if (services::UserDirectory* directory = service_.userDirectory()) {
        const std::shared_ptr<services::UserLookup> lookup = directory->createLookup();
        std::int32_t source = -1;
        // Lookups take the 64-bit id as its low and high 32-bit words: 0x0000000900000004 is
        // passed as 4, then 9.
        const services::Device* device =
            lookup->findDevice(static_cast<std::uint32_t>(deviceId),
                               static_cast<std::uint32_t>(deviceId >> 32), &source);
        // An owner reported by the around source is not taken here. The owner stays -1 and
        // showDeviceOwner asks the devices around directly.
        if (device != nullptr && device->owner() != nullptr && source != services::UserLookup::kAroundSource)
            owner = static_cast<std::int32_t>(device->owner()->id());
    }
    if (owner < 0) {
        showDeviceOwner(deviceId);
        return {};
    }
    return showUserDetails(owner);
}

// The result tells whether an owner was found and the details were opened, not how the details
// screen closed.
bool FriendsUi::showDeviceOwner(std::uint64_t deviceId) {
    services::DevicesAroundDirectory* around = service_.devicesAround();
    if (around == nullptr) return false;
    std::int32_t owner = -1;
    {
        // The cursor and the device pointer end with this block, before the details screen runs;
        // only the owner's id is carried out.
        std::unique_ptr<services::DevicesAroundCursor> cursor = around->createCursor();
        const services::Device* device = cursor->findDevice(static_cast<std::uint32_t>(deviceId),
                                                            static_cast<std::uint32_t>(deviceId >> 32));
        if (device != nullptr && device->owner() != nullptr)
            owner = static_cast<std::int32_t>(device->owner()->id());
    }
    if (owner < 0) return false;
    showUserDetails(owner);
    return true;
}

bool FriendsUi::registerAccount(const services::AccountCredentials& credentials, os::String& login,
                                os::String& password, bool newDevice) {
    RegisterDlg dialog(credentials, newDevice, registrationClients_);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dialog);
    // Both fields are copied out whether or not the registration succeeded, so the caller must
    // check the return value before using them.
    login = dialog.login();
    password = dialog.password();
    return dialog.answer == ui::StdDlg::kAccepted;
}

void FriendsUi::showDeviceCard(std::uint64_t deviceId, const os::String& caption, const os::Point& at) const {
    // Calling an empty std::function throws, and the card is optional.
    if (deviceCard_) deviceCard_(deviceId, caption, at);
}

FriendsClose FriendsUi::showLoadedUserDetails(std::int32_t userId, const services::UserProfile& profile) {
    UserDetailsDlg dialog(*this, userId, true, profile);
    return runFriendsDlg(dialog);
}

FriendsClose FriendsUi::loadUserInfo(const os::String& caption, std::int32_t userId) {
    UserInfoLoadDlg dialog(*this, caption, userId, true);
    return runFriendsDlg(dialog);
}

FriendsClose FriendsUi::showDevices(std::int32_t userId, const os::String& caption, bool own) {
    DevicesDlg dialog(*this, userId, caption, own);
    return runFriendsDlg(dialog);
}

FriendsClose FriendsUi::showFriendsInPlaceList(const std::vector<std::uint64_t>& deviceIds) {
    FriendsInPlaceDlg dialog(*this, deviceIds);
    return runFriendsDlg(dialog);
}

FriendsUiScreens::FriendsUiScreens(FriendsUi& friends) : friends_(friends) { FriendScreens::install(this); }

FriendsUiScreens::~FriendsUiScreens() {
    // Uninstalls only itself: if other screens were installed in the meantime, they stay current.
    if (&FriendScreens::current() == this) FriendScreens::install(nullptr);
}

bool FriendsUiScreens::selectFriend() {
    os::String name;
    std::int32_t userId = 0;
    // The picked name and id end here; the caller learns only whether a friend was picked.
    return friends_.pickFriend(name, userId);
}

void FriendsUiScreens::showFriends() { friends_.showFriends(); }

void FriendsUiScreens::findFriends() { friends_.findFriendByLogin(); }

void FriendsUiScreens::showFriendshipRequests() { friends_.showFriendshipRequests(); }

void FriendsUiScreens::showGroups() {
    if (GroupsUi* groups = friends_.groups()) groups->showGroups();
}

}  // namespace screens

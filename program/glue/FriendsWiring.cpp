/*
 * Builds the friends service and, over it, the friends shown on the map, and answers the map
 * screen's questions about them. makeFriendsService gathers the service's parts from the
 * navigator; makeFriendsOnMap then needs that holder and its friends list, so the service comes
 * first. Both holders own objects that refer to one another by reference or raw pointer, which is
 * why their destructors spell out the order of release. The current... functions start from the
 * running navigator at each call and give a neutral answer when something is absent.
 */
#include "program/glue/FriendsWiring.h"

#include "app/host/ApplicationHost.h"
#include "program/glue/OnlineServices.h"
#include "program/glue/PositionSharingHolder.h"
#include "program/root/Navigator.h"
#include "screens/friends/FriendsMapAccess.h"
#include "screens/friends/FriendsServiceScreens.h"
#include "screens/friends/FriendsStatus.h"
#include "screens/friends/MapPlaceNames.h"
#include "screens/friends/account/FriendsSettingsDlg.h"
#include "screens/friends/account/RegisterClient.h"
#include "screens/friends/account/RegisterDlg.h"
#include "screens/friends/groups/GroupsScreens.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWindow.h"
#include "services/account/AccountSession.h"
#include "services/friends/avatars/AvatarStoreService.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsManagerSet.h"
#include "services/friends/service/FriendsOnMap.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/FriendshipRequestsManager.h"
#include "services/friends/service/GroupsManager.h"
#include "services/transport/TalkConnection.h"
#include "settings/Settings.h"

namespace program {

// The status is built from *service_, so service_ has to be declared before status_. The managers
// are moved in first and, as the first member, are destroyed last.
FriendsServiceHolder::FriendsServiceHolder(Managers managers,
                                           std::unique_ptr<services::FriendsService> service)
    : managers_(std::move(managers)),
      service_(std::move(service)),
      status_(std::make_unique<screens::FriendsStatus>(*service_)) {}

FriendsServiceHolder::~FriendsServiceHolder() {
    // The status refers to the service and goes before it. managers_ is left to the member
    // destruction after this body, so the factory and the place names still exist while the
    // service turns off and is destroyed.
    status_.reset();
    service_->turnOff();
    service_.reset();
}

std::unique_ptr<FriendsServiceHolder> makeFriendsService(Navigator& navigator) {
    auto* talk = dynamic_cast<services::TalkConnection*>(navigator.talkConnection());
    auto* account = dynamic_cast<services::AccountSession*>(navigator.accountSession());
    if (talk == nullptr || account == nullptr) return nullptr;
    settings::Settings& settings = settings::Settings::instance();
    FriendsServiceHolder::Managers managers;
    // The place names must exist before the needs are put together, because the needs are given
    // the object itself. Moving the Managers struct into the holder later moves only the owning
    // pointers; the objects keep their addresses, so what the factory and the service were given
    // stays valid.
    managers.places = std::make_unique<screens::MapPlaceNames>();
    services::FriendsManagerNeeds needs(screens::FriendsServiceScreens::instance(), settings,
                                        *managers.places);
    auto* avatars = dynamic_cast<services::AvatarStoreService*>(navigator.avatarStore());
    // Without an avatar store the service is still built; the needs and the cancel callback below
    // just keep their defaults.
    if (avatars != nullptr) needs.avatars = &avatars->store();
    managers.factory = std::make_unique<services::StandardFriendsManagers>(std::move(needs));
    services::FriendsServiceParts parts(*talk, *account, settings, navigator.host(),
                                        screens::FriendsServiceScreens::instance());
    parts.managers = managers.factory.get();
    // The stream and the sound module are built before the service and go
    // after it.
    if (PositionSharingHolder* sharing = positionSharingOf(navigator)) parts.sharing = &sharing->stream();
    parts.sound = navigator.soundModule();
    // The avatar store is built before the service and goes after it.
    if (avatars != nullptr)
        parts.cancelAvatarDownloads = [&store = avatars->store()] { store.cancelDownloads(); };
    auto service = std::make_unique<services::FriendsService>(parts);
    return std::make_unique<FriendsServiceHolder>(std::move(managers), std::move(service));
}

// The friends list, devices around, own account and user directory are dereferenced here, so the
// service must already have them. The friends screens come before the groups, the installed
// screens and the registration, which are each built on them; avatars may be null.
FriendsOnMapHolder::FriendsOnMapHolder(services::FriendsService& service, services::AvatarStore* avatars)
    : onMap_(std::make_unique<services::FriendsOnMap>(*service.friendsList(), *service.devicesAround(),
                                                      *service.ownAccount(), *service.userDirectory())),
      access_(std::make_unique<screens::FriendsMapAccess>(service, *onMap_, avatars)),
      friendsUi_(
          std::make_unique<screens::FriendsUi>(service, avatars, &screens::MapWindow::showPointWithMessage)),
      groups_(std::make_unique<screens::GroupsScreens>(*friendsUi_)),
      screens_(std::make_unique<screens::FriendsUiScreens>(*friendsUi_)),
      registration_(std::make_unique<screens::FriendsRegistration>(*friendsUi_)) {
    // The groups are constructed from the friends screens, so the link back can be set only once
    // both exist. The same holds for the map access, which is built before the screens it is
    // pointed at.
    friendsUi_->setGroups(groups_.get());
    access_->setScreens(friendsUi_.get());
}

FriendsOnMapHolder::~FriendsOnMapHolder() {
    // The links are cut before either end is destroyed: the map access forgets the screens first,
    // and the friends screens forget the groups before these go. The registration, groups and
    // installed screens go before friendsUi_, on which they were built, and the access goes before
    // onMap_, which it was given.
    access_->setScreens(nullptr);
    registration_.reset();
    friendsUi_->setGroups(nullptr);
    groups_.reset();
    screens_.reset();
    friendsUi_.reset();
    access_.reset();
    onMap_.reset();
}

std::unique_ptr<FriendsOnMapHolder> makeFriendsOnMap(Navigator& navigator) {
    auto* holder = dynamic_cast<FriendsServiceHolder*>(navigator.friendsService());
    // A service that has no friends list yet counts as no service, since the holder's constructor
    // dereferences the list.
    if (holder == nullptr || holder->service().friendsList() == nullptr) return nullptr;
    auto* avatars = dynamic_cast<services::AvatarStoreService*>(navigator.avatarStore());
    auto onMap = std::make_unique<FriendsOnMapHolder>(holder->service(),
                                                      avatars != nullptr ? &avatars->store() : nullptr);
    // Registrations go over the navigator's transport, which outlives the
    // friends screens.
    onMap->friendsUi().setRegistrationClients(
        [&navigator] { return screens::transportRegistrationClient(netServiceOf(navigator)); });
    return onMap;
}

bool openFriendsSettings() {
    Navigator* navigator = Navigator::instance();
    if (navigator == nullptr) return false;
    auto* onMap = dynamic_cast<FriendsOnMapHolder*>(navigator->friendsOnMap());
    auto* account = dynamic_cast<services::AccountSession*>(navigator->accountSession());
    if (onMap == nullptr || account == nullptr) return false;
    screens::FriendsSettingsDlg::run(onMap->friendsUi(), *account);
    return true;
}

services::FriendsService* currentFriendsService() {
    Navigator* navigator = Navigator::instance();
    auto* holder =
        navigator != nullptr ? dynamic_cast<FriendsServiceHolder*>(navigator->friendsService()) : nullptr;
    return holder != nullptr ? &holder->service() : nullptr;
}

os::String currentFriendsStateText() {
    services::FriendsService* service = currentFriendsService();
    os::String text;
    // Reading can change the answer: after a login time-out the first call gives "Authentication
    // timed out" and the next one "Starting". A caller that needs the text twice has to keep it.
    if (service != nullptr) service->stateText(text);
    return text;
}

std::int32_t currentPendingFriendshipRequests() {
    services::FriendsService* service = currentFriendsService();
    // Both managers are needed: if one is absent the result is 0, even when the other has
    // something to count. With 2 new friends and 1 unanswered request the result is 3.
    if (service == nullptr || service->friendsList() == nullptr || service->requests() == nullptr) return 0;
    return service->friendsList()->newFriendsCount() + service->requests()->unansweredCount();
}

std::int32_t currentPendingGroupCount() {
    services::FriendsService* service = currentFriendsService();
    if (service == nullptr || service->groups() == nullptr) return 0;
    // One group to define and 2 invitations give 3.
    return service->groups()->groupsToDefine() + service->groups()->invitations();
}

std::int32_t currentFriendsState() {
    Navigator* navigator = Navigator::instance();
    auto* holder =
        navigator != nullptr ? dynamic_cast<FriendsServiceHolder*>(navigator->friendsService()) : nullptr;
    // The state comes from the holder's status object, which gives it in the map screen's values,
    // and not from the service's own state().
    return holder != nullptr ? holder->status().state() : screens::MapServices::kFriendsOff;
}

}  // namespace program

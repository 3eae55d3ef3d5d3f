// The friends service as the program builds it: over the talk connection,
// the navigator's account session and the position sharing stream, logging
// in with the installation's identifier, its timers on the application
// host, and showing its boxes through the friends screens.  The map
// screen's friends state follows it while it lives.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/Services.h"
#include "base/text/String.h"

namespace services {
class AvatarStore;
class FriendsManagerFactory;
class FriendsOnMap;
class FriendsService;
class PlaceNamesSeam;
}  // namespace services
namespace screens {
class FriendsMapAccess;
class FriendsRegistration;
class GroupsScreens;
class FriendsStatus;
class FriendsUi;
class FriendsUiScreens;
}  // namespace screens

namespace program {

class Navigator;

class FriendsServiceHolder final : public app::Service {
public:
    // What the service's managers use: the map's place names and the
    // factory that made them, both kept until the service has gone.
    struct Managers {
        std::unique_ptr<services::PlaceNamesSeam> places;
        std::unique_ptr<services::FriendsManagerFactory> factory;
    };

    FriendsServiceHolder(Managers managers, std::unique_ptr<services::FriendsService> service);
    // Turned off before it goes.
    ~FriendsServiceHolder() override;

    services::FriendsService& service() { return *service_; }
    const screens::FriendsStatus& status() const { return *status_; }

private:
    Managers managers_;
    std::unique_ptr<services::FriendsService> service_;
    std::unique_ptr<screens::FriendsStatus> status_;
};

// The friends on the map over the service's managers, what the map screen
// reads of them and its friends' markers, and the friends and groups
// screens the map screen opens (with the login dialog's registration and a
// friend's device card on the map), installed while it lives.
class FriendsOnMapHolder final : public app::Service {
public:
    FriendsOnMapHolder(services::FriendsService& service, services::AvatarStore* avatars);
    ~FriendsOnMapHolder() override;

    services::FriendsOnMap& onMap() { return *onMap_; }
    screens::FriendsMapAccess& access() { return *access_; }
    screens::FriendsUi& friendsUi() { return *friendsUi_; }

private:
    std::unique_ptr<services::FriendsOnMap> onMap_;
    std::unique_ptr<screens::FriendsMapAccess> access_;
    std::unique_ptr<screens::FriendsUi> friendsUi_;
    std::unique_ptr<screens::GroupsScreens> groups_;
    std::unique_ptr<screens::FriendsUiScreens> screens_;
    std::unique_ptr<screens::FriendsRegistration> registration_;
};

// The friends service over the navigator's talk connection and account
// session; null while either is missing.
std::unique_ptr<FriendsServiceHolder> makeFriendsService(Navigator& navigator);

// The friends on the map over the navigator's friends service; null while
// there is none.
std::unique_ptr<FriendsOnMapHolder> makeFriendsOnMap(Navigator& navigator);

// The running navigator's friends service; null while there is none.
services::FriendsService* currentFriendsService();
// Its state as the map screen reads it (MapServices::kFriends...): off while
// there is none.
std::int32_t currentFriendsState();
// The service's state text, its last failure first (taken); empty while
// there is none.
os::String currentFriendsStateText();
// The friends button's and menu's counts (new friends and unanswered
// requests; groups to define and invitations); 0 while there is no service.
std::int32_t currentPendingFriendshipRequests();
std::int32_t currentPendingGroupCount();

// The friends settings page over the running navigator's friends screens
// and account session; false, and nothing shown, while either is missing.
bool openFriendsSettings();

}  // namespace program

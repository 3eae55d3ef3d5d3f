// The friends service's managers as the program makes them: the friends
// list, the message channels, the requests, the devices around, the own
// account, the user directory, the groups and the device place names, over
// what the program gives them (its settings, the error boxes, the avatar
// store, the map's place names and its redraw).
#pragma once

#include <functional>
#include <memory>

#include "services/friends/service/FriendsManagers.h"

namespace settings {
class Settings;
}

namespace services {

class AvatarUrlRegistry;
class FriendsServiceUi;
class PlaceNamesSeam;

struct FriendsManagerNeeds {
    FriendsManagerNeeds(FriendsServiceUi& userInterface, settings::Settings& settingsObject,
                        PlaceNamesSeam& placeNames)
        : ui(userInterface), settings(settingsObject), places(placeNames) {}

    FriendsServiceUi& ui;
    settings::Settings& settings;
    PlaceNamesSeam& places;
    // Null: the avatar URLs are keyed but no picture is fetched.
    AvatarUrlRegistry* avatars = nullptr;
    // Empty: each manager marks the application's map window dirty.
    std::function<void()> redrawMap;
};

// Everything in needs outlives the factory and every set it makes.
class StandardFriendsManagers final : public FriendsManagerFactory {
public:
    explicit StandardFriendsManagers(FriendsManagerNeeds needs) : needs_(std::move(needs)) {}

    std::unique_ptr<FriendsManagers> makeManagers(FriendsPacketSender& sender, PendingRequestTable& pending,
                                                  FriendsPacketDispatcher& dispatcher) override;

private:
    FriendsManagerNeeds needs_;
};

}  // namespace services

// The friends service's state as the map screen shows it: the friends
// button's picture and the main menu's "Friends" entry, which is enabled
// only while the service is online.  The state follows the service's state
// events; each change is logged and redraws the map's controls.
//
// Application thread only (the events arrive there).
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "services/friends/service/FriendsService.h"

namespace screens {

class FriendsStatus final : public services::FriendsServiceListener {
public:
    // Listens to the service until destroyed; the service outlives it.
    explicit FriendsStatus(services::FriendsService& service);
    ~FriendsStatus() override;
    FriendsStatus(const FriendsStatus&) = delete;
    FriendsStatus& operator=(const FriendsStatus&) = delete;

    // MapServices::kFriendsConnecting, kFriendsOnline or kFriendsOff.
    std::int32_t state() const { return state_; }
    // The plain text of a state: "Starting", "Authorized", "Turned off".
    static os::String stateName(std::int32_t state);

    void onStateChanged(std::int32_t state) override;

private:
    services::FriendsService& service_;
    std::int32_t state_;
};

}  // namespace screens

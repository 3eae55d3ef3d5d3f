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
class FriendsService;
}
namespace screens {
class FriendsStatus;
}

namespace program {

class Navigator;

class FriendsServiceHolder final : public app::Service {
public:
    explicit FriendsServiceHolder(std::unique_ptr<services::FriendsService> service);
    // Turned off before it goes.
    ~FriendsServiceHolder() override;

    services::FriendsService& service() { return *service_; }
    const screens::FriendsStatus& status() const { return *status_; }

private:
    std::unique_ptr<services::FriendsService> service_;
    std::unique_ptr<screens::FriendsStatus> status_;
};

// The friends service over the navigator's talk connection and account
// session; null while either is missing.
std::unique_ptr<FriendsServiceHolder> makeFriendsService(Navigator& navigator);

// The running navigator's friends service; null while there is none.
services::FriendsService* currentFriendsService();
// Its state as the map screen reads it (MapServices::kFriends...): off while
// there is none.
std::int32_t currentFriendsState();
// The service's state text, its last failure first (taken); empty while
// there is none.
os::String currentFriendsStateText();

}  // namespace program

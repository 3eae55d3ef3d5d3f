#include "screens/friends/FriendsStatus.h"

#include "app/base/ApplicationBase.h"
#include "base/log/Log.h"
#include "base/text/Translate.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapServices.h"
#include "services/friends/service/FriendsService.h"

namespace screens {

FriendsStatus::FriendsStatus(services::FriendsService& service) : service_(service), state_(service.state()) {
    service_.addListener(this);
}

FriendsStatus::~FriendsStatus() { service_.removeListener(this); }

os::String FriendsStatus::stateName(std::int32_t state) {
    switch (state) {
    case MapServices::kFriendsConnecting:
        return os::tr(u"Starting");
    case MapServices::kFriendsOnline:
        return os::tr(u"Authorized");
    default:
        return os::tr(u"Turned off");
    }
}

void FriendsStatus::onStateChanged(std::int32_t state) {
    if (state < MapServices::kFriendsConnecting || state > MapServices::kFriendsOff) return;
    if (state == state_) return;
    state_ = state;
    os::Log::printf(u"friends: state \"%ls\"", stateName(state));
    // The friends button and the menus read the state when they are drawn.
    if (app::ApplicationBase* application = app::ApplicationBase::instance())
        application->postMessage(UiCommand::kRefresh, 0);
}

}  // namespace screens

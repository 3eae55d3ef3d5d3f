#include "program/glue/FriendsWiring.h"

#include "app/host/ApplicationHost.h"
#include "program/glue/PositionSharingHolder.h"
#include "program/root/Navigator.h"
#include "screens/friends/FriendsServiceScreens.h"
#include "screens/friends/FriendsStatus.h"
#include "screens/mapscreen/MapServices.h"
#include "services/account/AccountSession.h"
#include "services/friends/avatars/AvatarStoreService.h"
#include "services/friends/service/FriendsService.h"
#include "services/transport/TalkConnection.h"
#include "settings/Settings.h"

namespace program {

FriendsServiceHolder::FriendsServiceHolder(std::unique_ptr<services::FriendsService> service)
    : service_(std::move(service)), status_(std::make_unique<screens::FriendsStatus>(*service_)) {}

FriendsServiceHolder::~FriendsServiceHolder() {
    status_.reset();
    service_->turnOff();
    service_.reset();
}

std::unique_ptr<FriendsServiceHolder> makeFriendsService(Navigator& navigator) {
    auto* talk = dynamic_cast<services::TalkConnection*>(navigator.talkConnection());
    auto* account = dynamic_cast<services::AccountSession*>(navigator.accountSession());
    if (talk == nullptr || account == nullptr) return nullptr;
    services::FriendsServiceParts parts(*talk, *account, settings::Settings::instance(), navigator.host(),
                                        screens::FriendsServiceScreens::instance());
    // The stream and the sound module are built before the service and go
    // after it.
    if (PositionSharingHolder* sharing = positionSharingOf(navigator)) parts.sharing = &sharing->stream();
    parts.sound = navigator.soundModule();
    // The avatar store is built before the service and goes after it.
    if (auto* avatars = dynamic_cast<services::AvatarStoreService*>(navigator.avatarStore()))
        parts.cancelAvatarDownloads = [&store = avatars->store()] { store.cancelDownloads(); };
    return std::make_unique<FriendsServiceHolder>(std::make_unique<services::FriendsService>(parts));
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
    if (service != nullptr) service->stateText(text);
    return text;
}

std::int32_t currentFriendsState() {
    Navigator* navigator = Navigator::instance();
    auto* holder =
        navigator != nullptr ? dynamic_cast<FriendsServiceHolder*>(navigator->friendsService()) : nullptr;
    return holder != nullptr ? holder->status().state() : screens::MapServices::kFriendsOff;
}

}  // namespace program

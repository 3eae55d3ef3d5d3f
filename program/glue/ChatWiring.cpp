#include "program/glue/ChatWiring.h"

#include "app/content/ContentFolders.h"
#include "program/glue/FriendsWiring.h"
#include "program/glue/ProfileHost.h"
#include "program/root/Navigator.h"
#include "screens/friends/chat/ChatNotices.h"
#include "services/friends/chat/ChatService.h"

namespace program {

ChatServiceHolder::ChatServiceHolder(std::unique_ptr<services::ChatService> service)
    : service_(std::move(service)), notices_(std::make_unique<screens::ChatNotices>(*service_)) {
    NavigatorSettingsReset::setChatDrop([this] { service_->removeAll(); });
}

ChatServiceHolder::~ChatServiceHolder() {
    NavigatorSettingsReset::setChatDrop({});
    notices_.reset();
    service_.reset();
}

std::unique_ptr<ChatServiceHolder> makeChatService(Navigator& navigator) {
    auto* friends = dynamic_cast<FriendsServiceHolder*>(navigator.friendsService());
    if (friends == nullptr) return nullptr;
    services::ChatHooks hooks;
    hooks.sound = navigator.soundModule();
    // The radio stand-in offers no SMS: the hooks stay empty, and an SMS
    // waits failed in its conversation's outbox.
    return std::make_unique<ChatServiceHolder>(
        std::make_unique<services::ChatService>(friends->service(), app::ContentFolders::root().text(),
                                                std::move(hooks)));
}

services::ChatService* currentChatService() {
    Navigator* navigator = Navigator::instance();
    auto* holder =
        navigator != nullptr ? dynamic_cast<ChatServiceHolder*>(navigator->chatService()) : nullptr;
    return holder != nullptr ? &holder->service() : nullptr;
}

}  // namespace program

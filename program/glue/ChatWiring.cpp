/*
 * Ties the chat service to the screens that show it and to the settings reset. makeChatService
 * builds the service over the friends service, and the holder then registers it in three places:
 * the installed chat screens, the reset's drop callback and the friends screens. The holder's
 * destructor takes these registrations back before the service goes. The free functions look
 * everything up from the running navigator at each call, so they keep no pointers of their own.
 */
#include "program/glue/ChatWiring.h"

#include "app/content/ContentFolders.h"
#include "program/glue/FriendsWiring.h"
#include "program/glue/ProfileHost.h"
#include "program/root/Navigator.h"
#include "screens/friends/chat/ChatListDlg.h"
#include "screens/friends/chat/ChatNotices.h"
#include "screens/friends/chat/TalkWithDlg.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/mapscreen/services/ChatScreens.h"
#include "services/friends/chat/ChatService.h"

namespace program {

namespace {

// The friends screens of the friends on the map; null while there are none.
screens::FriendsUi* friendsUiOf(Navigator& navigator) {
    // The cast also gives null when the navigator has no friends on the map, so one test covers
    // both cases.
    auto* onMap = dynamic_cast<FriendsOnMapHolder*>(navigator.friendsOnMap());
    return onMap != nullptr ? &onMap->friendsUi() : nullptr;
}

// The chats screen of the chat button, its conversations opened in the
// conversation dialog.
class ProgramChatScreens final : public screens::ChatScreens {
public:
    ProgramChatScreens(Navigator& navigator, services::ChatService& chat)
        : navigator_(navigator), chat_(chat) {
        ChatScreens::install(this);
    }
    ~ProgramChatScreens() override {
        // Screens installed after these stay in place; only this object's own registration is
        // taken back.
        if (&ChatScreens::current() == this) ChatScreens::install(nullptr);
    }

    void openChats() override {
        screens::FriendsUi* friends = friendsUiOf(navigator_);
        if (friends == nullptr) return;
        const screens::ChatListContext context{*friends, chat_,
                                               [this, friends](services::Conversation& chosen) {
                                                   screens::TalkWithDlg::showChat(chat_, *friends, chosen);
                                                   return screens::FriendsClose{};
                                               }};
        screens::ChatListDlg::open(context);
    }

private:
    Navigator& navigator_;
    services::ChatService& chat_;
};

}  // namespace

// The members are built in their declared order, service_ first, because the notices and the
// screens take a reference to it. The service parameter is already moved from by then, so only
// service_ may be used. The notices get a null pointer when there are no friends screens.
ChatServiceHolder::ChatServiceHolder(Navigator& navigator, std::unique_ptr<services::ChatService> service)
    : navigator_(navigator),
      service_(std::move(service)),
      notices_(std::make_unique<screens::ChatNotices>(*service_, friendsUiOf(navigator))),
      screens_(std::make_unique<ProgramChatScreens>(navigator, *service_)) {
    NavigatorSettingsReset::setChatDrop([this] { service_->removeAll(); });
    // The friends screens, built before the chat, open conversations in it.
    if (screens::FriendsUi* friends = friendsUiOf(navigator_)) friends->setChat(service_.get());
}

ChatServiceHolder::~ChatServiceHolder() {
    // The friends screens are looked up again instead of being remembered, since they may have
    // gone in the meantime. They and the reset callback let go of the service first, then the
    // screens and notices that refer to it are destroyed, and the service goes last.
    if (screens::FriendsUi* friends = friendsUiOf(navigator_)) friends->setChat(nullptr);
    NavigatorSettingsReset::setChatDrop({});
    screens_.reset();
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
        navigator,
        std::make_unique<services::ChatService>(friends->service(), app::ContentFolders::root().text(),
                                                std::move(hooks)));
}

services::ChatService* currentChatService() {
    Navigator* navigator = Navigator::instance();
    auto* holder =
        navigator != nullptr ? dynamic_cast<ChatServiceHolder*>(navigator->chatService()) : nullptr;
    return holder != nullptr ? &holder->service() : nullptr;
}

void showChatConversation(services::Conversation* conversation) {
    Navigator* navigator = Navigator::instance();
    services::ChatService* chat = currentChatService();
    screens::FriendsUi* friends = navigator != nullptr ? friendsUiOf(*navigator) : nullptr;
    // A null conversation, as from a command that found none, shows nothing.
    if (conversation == nullptr || chat == nullptr || friends == nullptr) return;
    screens::TalkWithDlg::showChat(*chat, *friends, *conversation);
}

}  // namespace program

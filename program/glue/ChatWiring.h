// The chat service as the program builds it: over the navigator's friends
// service, its conversations kept in the content root's "OrvalisTalks.bin",
// its new-message sounds on the navigator's sound module.  The settings
// reset drops its conversations while it lives, and the map screen's chat
// button counts its unread messages, shows the newest in its balloon and
// opens the chats screen.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/Services.h"

namespace services {
class ChatService;
class Conversation;
}  // namespace services
namespace screens {
class ChatNotices;
class ChatScreens;
}  // namespace screens

namespace program {

class Navigator;

class ChatServiceHolder final : public app::Service {
public:
    ChatServiceHolder(Navigator& navigator, std::unique_ptr<services::ChatService> service);
    // Writes the conversations as the service goes.
    ~ChatServiceHolder() override;

    services::ChatService& service() { return *service_; }

private:
    Navigator& navigator_;
    std::unique_ptr<services::ChatService> service_;
    std::unique_ptr<screens::ChatNotices> notices_;
    std::unique_ptr<screens::ChatScreens> screens_;
};

// Over the navigator's friends service, which is built before it and goes
// after it; null while there is none.
std::unique_ptr<ChatServiceHolder> makeChatService(Navigator& navigator);

// The running navigator's chat service; null while there is none.
services::ChatService* currentChatService();
// The conversation dialog for a conversation (command 59's), when the chat
// and the friends screens are there.
void showChatConversation(services::Conversation* conversation);

}  // namespace program

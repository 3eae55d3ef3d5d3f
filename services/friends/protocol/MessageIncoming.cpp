// The incoming chat packets: message accepted (23), messages (24) and a
// history page (29).
#include <utility>

#include "base/datetime/DateTime.h"
#include "services/friends/protocol/FriendsIncoming.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/transport/TalkExceptions.h"

namespace services {

namespace {

constexpr std::uint8_t kUserConversation = 0;
constexpr std::uint8_t kGroupConversation = 1;
constexpr std::uint8_t kDirectionIncoming = 0;
constexpr std::uint8_t kHasLocation = 1;
// id, time, status, direction, kind, user id, two empty texts, location.
constexpr std::uint32_t kMessageBytes = 24;

std::uint32_t messageFlags(std::uint8_t status) {
    switch (status) {
    case 0:
        return kMessageUnread;
    case 2:
        return kMessageDeleted;
    case 3:
        return kMessageEdited;
    default:
        // 1 (read) and whatever the program does not know.
        return 0;
    }
}

// kind receives the conversation kind as it came.
IncomingMessage readMessage(FriendsBody& body, std::uint8_t& kind) {
    IncomingMessage incoming;
    MessageRecord& message = incoming.message;
    message.id = body.u64();
    message.time = os::DateTime::fromUnixTime(static_cast<std::uint32_t>(body.s32()));
    message.flags = messageFlags(body.u8());
    if (body.u8() == kDirectionIncoming) message.flags |= kMessageIncoming;
    kind = body.u8();
    incoming.conversationKind = kind;
    if (kind == kGroupConversation) incoming.groupId = body.s32();
    incoming.userId = body.s32();
    message.subject = body.text();
    message.text = body.text();
    if (body.u8() == kHasLocation) {
        message.hasLocation = 1;
        message.location.x = static_cast<std::int32_t>(body.u32());
        message.location.y = static_cast<std::int32_t>(body.u32());
    }
    return incoming;
}

}  // namespace

void parseMessageAccepted(FriendsBody& body, const FriendsListeners& listeners) {
    const std::int32_t requestId = body.s32();
    const std::uint64_t messageId = body.u64();
    const std::int32_t time = body.s32();
    listeners.each(
        [&](FriendsPacketListener& listener) { listener.onMessageAccepted(requestId, messageId, time); });
}

void parseMessages(FriendsBody& body, const FriendsListeners& listeners) {
    const std::uint32_t count = body.entries(body.s32(), kMessageBytes);
    std::vector<IncomingMessage> users;
    std::vector<IncomingMessage> groups;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        IncomingMessage message = readMessage(body, kind);
        if (kind == kUserConversation)
            users.push_back(std::move(message));
        else if (kind == kGroupConversation)
            groups.push_back(std::move(message));
        else
            throw PacketParsingException();
    }
    listeners.each(
        [&](FriendsPacketListener& listener) { listener.onMessagesReceived(kUserConversation, users); });
    listeners.each(
        [&](FriendsPacketListener& listener) { listener.onMessagesReceived(kGroupConversation, groups); });
}

void parseMessageHistory(FriendsBody& body, const FriendsListeners& listeners) {
    const std::int32_t requestId = body.s32();
    const std::uint32_t count = body.entries(body.s32(), kMessageBytes);
    std::vector<IncomingMessage> messages;
    messages.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // A page keeps each message's kind as it came, known or not.
        std::uint8_t kind = 0;
        messages.push_back(readMessage(body, kind));
    }
    listeners.each([&](FriendsPacketListener& listener) { listener.onMessageHistory(requestId, messages); });
}

}  // namespace services

#include "services/friends/service/MessageChannels.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "services/friends/protocol/FriendsPacketSender.h"

namespace services {
namespace {

// One listener call, with copies of what it carries.
template <class Listener>
class CallEvent final : public ListenerEvent<Listener> {
public:
    explicit CallEvent(std::function<void(Listener&)> call) : call_(std::move(call)) {}

protected:
    void deliver(Listener& listener) override { call_(listener); }

private:
    std::function<void(Listener&)> call_;
};

template <class Listener>
void post(AsyncNotifier& notifier, std::function<void(Listener&)> call) {
    notifier.post(new CallEvent<Listener>(std::move(call)));
}

std::uint32_t low(std::uint64_t id) { return static_cast<std::uint32_t>(id); }
std::uint32_t high(std::uint64_t id) { return static_cast<std::uint32_t>(id >> 32); }

// Codes after which the service's default handler is told as well: a
// time-out and an expired session break the session, and a send also
// leaves code 1 to it.
bool leftToService(std::int32_t code, bool isSend) {
    return code == PendingRequestTable::kTimedOut || code == 10 || (isSend && code == 1);
}

}  // namespace

// ---- tickets ----

MessageChannelTickets::MessageChannelTickets(PendingRequestHandler& channel) : channel_(channel) {}

MessageChannelTickets::~MessageChannelTickets() = default;

MessageChannelTickets::Ticket* MessageChannelTickets::make() {
    auto ticket = std::make_unique<Ticket>(channel_);
    Ticket* made = ticket.get();
    os::MutexLock held(lock_);
    tickets_.push_back(std::move(ticket));
    return made;
}

std::unique_ptr<MessageChannelTickets::Ticket> MessageChannelTickets::take(const PendingRequest& request) {
    const PendingRequestHandler* handler = request.handler();
    os::MutexLock held(lock_);
    auto found =
        std::find_if(tickets_.begin(), tickets_.end(),
                     [handler](const std::unique_ptr<Ticket>& ticket) { return ticket.get() == handler; });
    if (found == tickets_.end()) return nullptr;
    std::unique_ptr<Ticket> taken = std::move(*found);
    tickets_.erase(found);
    return taken;
}

// ---- private messages ----

PrivateMessagesChannel::PrivateMessagesChannel(FriendsPacketSender& sender, PendingRequestTable& pending)
    : sender_(sender), pending_(pending) {}

PrivateMessagesChannel::~PrivateMessagesChannel() = default;

std::uint32_t PrivateMessagesChannel::sendMessage(std::int32_t userId, const os::String& text,
                                                  bool hasLocation, const os::Point& point) {
    MessageChannelTickets::Ticket* ticket = tickets_.make();
    ticket->peerId = userId;
    return sender_.sendMessage(kConversationKind, userId, text, hasLocation, point,
                               PendingTerms{kSendKind, kTimeoutSeconds, ticket});
}

std::uint32_t PrivateMessagesChannel::requestHistory(std::int32_t userId, const os::DateTime& before,
                                                     std::uint32_t count, std::uint32_t page) {
    MessageChannelTickets::Ticket* ticket = tickets_.make();
    ticket->peerId = userId;
    return sender_.sendGetHistory(kConversationKind, userId, before, count, page,
                                  PendingTerms{kHistoryKind, kTimeoutSeconds, ticket});
}

void PrivateMessagesChannel::confirmMessages(const std::vector<std::uint64_t>& messageIds) {
    sender_.sendMessagesRead(kConversationKind, messageIds);
}

void PrivateMessagesChannel::addListener(PrivateMessagesListener* listener) {
    notifier_.addListener(listener);
}

void PrivateMessagesChannel::removeListener(PrivateMessagesListener* listener) {
    notifier_.removeListener(listener);
}

void PrivateMessagesChannel::onMessageAccepted(std::int32_t requestId, std::uint64_t messageId,
                                               std::int32_t time) {
    const PendingRequestRef request = pending_.take(static_cast<std::uint32_t>(requestId), kSendKind);
    if (!request) return;
    const std::unique_ptr<MessageChannelTickets::Ticket> ticket = tickets_.take(*request);
    if (!ticket) return;
    const std::int32_t userId = ticket->peerId;
    const std::uint32_t id = request->requestId();
    post<PrivateMessagesListener>(notifier_, [=](PrivateMessagesListener& listener) {
        listener.onSendResult(userId, id, 0, low(messageId), high(messageId), time);
    });
}

void PrivateMessagesChannel::onMessagesReceived(std::int32_t conversationKind,
                                                const std::vector<IncomingMessage>& messages) {
    if (conversationKind != kConversationKind) return;
    post<PrivateMessagesListener>(notifier_, [messages](PrivateMessagesListener& listener) {
        listener.onMessages(messages);
    });
}

void PrivateMessagesChannel::onMessageHistory(std::int32_t requestId,
                                              const std::vector<IncomingMessage>& messages) {
    const PendingRequestRef request = pending_.take(static_cast<std::uint32_t>(requestId), kHistoryKind);
    if (!request) return;
    tickets_.take(*request);
    const std::uint32_t id = request->requestId();
    post<PrivateMessagesListener>(notifier_, [id, messages](PrivateMessagesListener& listener) {
        listener.onHistory(id, messages);
    });
}

bool PrivateMessagesChannel::onResult(PendingRequest& request, std::int32_t code) {
    const std::int32_t kind = request.kind();
    if (kind != kSendKind && kind != kHistoryKind) return false;
    const std::unique_ptr<MessageChannelTickets::Ticket> ticket = tickets_.take(request);
    if (!ticket) return false;
    const std::uint32_t id = request.requestId();
    if (kind == kSendKind) {
        const std::int32_t userId = ticket->peerId;
        post<PrivateMessagesListener>(notifier_, [=](PrivateMessagesListener& listener) {
            listener.onSendResult(userId, id, code, 0, 0, 0);
        });
        return !leftToService(code, true);
    }
    // Told as the server's code, untranslated.
    const os::String message = os::String::format(u"Server returns error code %hu", code);
    post<PrivateMessagesListener>(notifier_, [id, message](PrivateMessagesListener& listener) {
        listener.onHistoryFailed(id, message);
    });
    return !leftToService(code, false);
}

// ---- group messages ----

GroupMessagesChannel::GroupMessagesChannel(FriendsPacketSender& sender, PendingRequestTable& pending)
    : sender_(sender), pending_(pending) {}

GroupMessagesChannel::~GroupMessagesChannel() = default;

std::uint32_t GroupMessagesChannel::sendMessage(std::int32_t groupId, const os::String& text,
                                                bool hasLocation, const os::Point& point) {
    MessageChannelTickets::Ticket* ticket = tickets_.make();
    ticket->peerId = groupId;
    return sender_.sendMessage(kConversationKind, groupId, text, hasLocation, point,
                               PendingTerms{kSendKind, kTimeoutSeconds, ticket});
}

std::uint32_t GroupMessagesChannel::deleteMessage(std::int32_t groupId, std::uint64_t messageId) {
    MessageChannelTickets::Ticket* ticket = tickets_.make();
    ticket->peerId = groupId;
    ticket->messageId = messageId;
    return sender_.sendDeleteMessage(kConversationKind, messageId,
                                     PendingTerms{kDeleteKind, kTimeoutSeconds, ticket});
}

std::uint32_t GroupMessagesChannel::editMessage(std::int32_t groupId, std::uint64_t messageId,
                                                const os::String& text, bool hasLocation,
                                                const os::Point& point) {
    MessageChannelTickets::Ticket* ticket = tickets_.make();
    ticket->peerId = groupId;
    ticket->messageId = messageId;
    ticket->text = text;
    ticket->hasLocation = hasLocation;
    ticket->point = point;
    return sender_.sendEditMessage(kConversationKind, messageId, text, hasLocation, point,
                                   PendingTerms{kEditKind, kTimeoutSeconds, ticket});
}

std::uint32_t GroupMessagesChannel::requestHistory(std::int32_t groupId, const os::DateTime& before,
                                                   std::uint32_t count, std::uint32_t page) {
    MessageChannelTickets::Ticket* ticket = tickets_.make();
    ticket->peerId = groupId;
    return sender_.sendGetHistory(kConversationKind, groupId, before, count, page,
                                  PendingTerms{kHistoryKind, kTimeoutSeconds, ticket});
}

void GroupMessagesChannel::confirmMessages(const std::vector<std::uint64_t>& messageIds) {
    sender_.sendMessagesRead(kConversationKind, messageIds);
}

void GroupMessagesChannel::addListener(GroupMessagesListener* listener) { notifier_.addListener(listener); }

void GroupMessagesChannel::removeListener(GroupMessagesListener* listener) {
    notifier_.removeListener(listener);
}

void GroupMessagesChannel::onMessageAccepted(std::int32_t requestId, std::uint64_t messageId,
                                             std::int32_t time) {
    const PendingRequestRef request = pending_.take(static_cast<std::uint32_t>(requestId), kSendKind);
    if (!request) return;
    const std::unique_ptr<MessageChannelTickets::Ticket> ticket = tickets_.take(*request);
    if (!ticket) return;
    const std::int32_t groupId = ticket->peerId;
    const std::uint32_t id = request->requestId();
    post<GroupMessagesListener>(notifier_, [=](GroupMessagesListener& listener) {
        listener.onSendResult(groupId, id, 0, low(messageId), high(messageId), time);
    });
}

void GroupMessagesChannel::onMessagesReceived(std::int32_t conversationKind,
                                              const std::vector<IncomingMessage>& messages) {
    if (conversationKind != kConversationKind) return;
    post<GroupMessagesListener>(notifier_, [messages](GroupMessagesListener& listener) {
        listener.onMessages(messages);
    });
}

void GroupMessagesChannel::onMessageHistory(std::int32_t requestId,
                                            const std::vector<IncomingMessage>& messages) {
    const PendingRequestRef request = pending_.take(static_cast<std::uint32_t>(requestId), kHistoryKind);
    if (!request) return;
    tickets_.take(*request);
    const std::uint32_t id = request->requestId();
    post<GroupMessagesListener>(notifier_, [id, messages](GroupMessagesListener& listener) {
        listener.onHistory(id, messages);
    });
}

bool GroupMessagesChannel::onResult(PendingRequest& request, std::int32_t code) {
    const std::int32_t kind = request.kind();
    if (kind != kSendKind && kind != kHistoryKind && kind != kDeleteKind && kind != kEditKind) return false;
    const std::unique_ptr<MessageChannelTickets::Ticket> ticket = tickets_.take(request);
    if (!ticket) return false;
    const std::uint32_t id = request.requestId();
    const std::int32_t groupId = ticket->peerId;
    const std::uint64_t messageId = ticket->messageId;
    switch (kind) {
    case kSendKind:
        post<GroupMessagesListener>(notifier_, [=](GroupMessagesListener& listener) {
            listener.onSendResult(groupId, id, code, 0, 0, 0);
        });
        return !leftToService(code, true);
    case kHistoryKind:
        post<GroupMessagesListener>(notifier_, [=](GroupMessagesListener& listener) {
            listener.onHistoryFailed(code, id);
        });
        break;
    case kDeleteKind:
        post<GroupMessagesListener>(notifier_, [=](GroupMessagesListener& listener) {
            listener.onDeleteResult(code, groupId, messageId);
        });
        break;
    default: {
        const os::String text = ticket->text;
        post<GroupMessagesListener>(notifier_, [=](GroupMessagesListener& listener) {
            listener.onEditResult(code, groupId, messageId, text);
        });
        break;
    }
    }
    return !leftToService(code, false);
}

}  // namespace services

// The two message channels of the friends service: private messages
// between two users (conversation kind 0 on the wire) and messages in groups
// (kind 1).  Each sends the requests of its kind, matches the server's
// replies and results to them through the pending table and turns all of it
// into events for its listener, the chat service, on the application
// thread.  They keep no messages.
//
// Threads: requests come from the application thread; replies and results
// on the talk connection's thread, time-outs from the service's sweep.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "services/friends/protocol/FriendsPacketListener.h"
#include "services/friends/service/FriendsRecords.h"
#include "services/friends/service/PendingRequest.h"
#include "services/notify/AsyncNotifier.h"

namespace services {

class FriendsPacketSender;

// Message ids travel to the listeners in halves, low first.
class PrivateMessagesListener {
public:
    virtual ~PrivateMessagesListener() = default;
    virtual void onMessages(const std::vector<IncomingMessage>& entries) = 0;
    virtual void onHistory(std::uint32_t requestId, const std::vector<IncomingMessage>& entries) = 0;
    virtual void onHistoryFailed(std::uint32_t requestId, const os::String& message) = 0;
    // code 0: the server took the message with this id at this time
    // (seconds since 1970); otherwise the request's result code.
    virtual void onSendResult(std::int32_t userId, std::uint32_t requestId, std::int32_t code,
                              std::uint32_t messageIdLow, std::uint32_t messageIdHigh, std::int32_t time) = 0;
};

class GroupMessagesListener {
public:
    virtual ~GroupMessagesListener() = default;
    virtual void onMessages(const std::vector<IncomingMessage>& entries) = 0;
    virtual void onHistory(std::uint32_t requestId, const std::vector<IncomingMessage>& entries) = 0;
    virtual void onHistoryFailed(std::int32_t code, std::uint32_t requestId) = 0;
    virtual void onSendResult(std::int32_t groupId, std::uint32_t requestId, std::int32_t code,
                              std::uint32_t messageIdLow, std::uint32_t messageIdHigh, std::int32_t time) = 0;
    virtual void onDeleteResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId) = 0;
    virtual void onEditResult(std::int32_t code, std::int32_t groupId, std::uint64_t messageId,
                              const os::String& text) = 0;
};

// What one channel request keeps while it waits: the values its answer is
// reported with.  Each request's pending entry carries its own ticket as
// handler, made before the request is sent, so that no answer can come
// before its values are there; the ticket hands the result to the channel.
class MessageChannelTickets {
public:
    struct Ticket;

    explicit MessageChannelTickets(PendingRequestHandler& channel);
    ~MessageChannelTickets();
    MessageChannelTickets(const MessageChannelTickets&) = delete;
    MessageChannelTickets& operator=(const MessageChannelTickets&) = delete;

    // A new ticket, owned here until take() hands it out.
    Ticket* make();
    // The ticket behind a request of this channel, which then leaves;
    // null when the request's handler is no ticket of this channel.
    std::unique_ptr<Ticket> take(const PendingRequest& request);

private:
    PendingRequestHandler& channel_;
    os::Mutex lock_;
    std::vector<std::unique_ptr<Ticket>> tickets_;
};

struct MessageChannelTickets::Ticket final : PendingRequestHandler {
    explicit Ticket(PendingRequestHandler& channel) : channel_(channel) {}
    // The channel takes the ticket and deletes it before this returns;
    // nothing here touches it after the call.
    bool onResult(PendingRequest& request, std::int32_t code) override {
        return channel_.onResult(request, code);
    }

    std::int32_t peerId = -1;  // the user or the group
    std::uint64_t messageId = 0;
    os::String text;
    bool hasLocation = false;
    os::Point point;

private:
    PendingRequestHandler& channel_;
};

class PrivateMessagesChannel final : public FriendsPacketListener, public PendingRequestHandler {
public:
    static constexpr std::uint8_t kConversationKind = 0;
    static constexpr std::int32_t kSendKind = 3;
    static constexpr std::int32_t kHistoryKind = 7;
    static constexpr std::uint32_t kTimeoutSeconds = 180;

    // Neither is owned; both outlive the channel.
    PrivateMessagesChannel(FriendsPacketSender& sender, PendingRequestTable& pending);
    ~PrivateMessagesChannel() override;
    PrivateMessagesChannel(const PrivateMessagesChannel&) = delete;
    PrivateMessagesChannel& operator=(const PrivateMessagesChannel&) = delete;

    std::uint32_t sendMessage(std::int32_t userId, const os::String& text, bool hasLocation,
                              const os::Point& point);
    // An invalid before time asks for the newest page.
    std::uint32_t requestHistory(std::int32_t userId, const os::DateTime& before, std::uint32_t count,
                                 std::uint32_t page);
    // Expects no answer.
    void confirmMessages(const std::vector<std::uint64_t>& messageIds);
    void addListener(PrivateMessagesListener* listener);
    void removeListener(PrivateMessagesListener* listener);

    // --- FriendsPacketListener (talk thread) ---
    void onMessageAccepted(std::int32_t requestId, std::uint64_t messageId, std::int32_t time) override;
    void onMessagesReceived(std::int32_t conversationKind,
                            const std::vector<IncomingMessage>& messages) override;
    void onMessageHistory(std::int32_t requestId, const std::vector<IncomingMessage>& messages) override;

    // --- PendingRequestHandler ---
    bool onResult(PendingRequest& request, std::int32_t code) override;

private:
    FriendsPacketSender& sender_;
    PendingRequestTable& pending_;
    AsyncNotifier notifier_;
    MessageChannelTickets tickets_{*this};
};

class GroupMessagesChannel final : public FriendsPacketListener, public PendingRequestHandler {
public:
    static constexpr std::uint8_t kConversationKind = 1;
    static constexpr std::int32_t kSendKind = 24;
    static constexpr std::int32_t kHistoryKind = 25;
    static constexpr std::int32_t kDeleteKind = 27;
    static constexpr std::int32_t kEditKind = 28;
    static constexpr std::uint32_t kTimeoutSeconds = 180;

    // Neither is owned; both outlive the channel.
    GroupMessagesChannel(FriendsPacketSender& sender, PendingRequestTable& pending);
    ~GroupMessagesChannel() override;
    GroupMessagesChannel(const GroupMessagesChannel&) = delete;
    GroupMessagesChannel& operator=(const GroupMessagesChannel&) = delete;

    std::uint32_t sendMessage(std::int32_t groupId, const os::String& text, bool hasLocation,
                              const os::Point& point);
    // The group id goes into no packet: the message id names the message.
    std::uint32_t deleteMessage(std::int32_t groupId, std::uint64_t messageId);
    std::uint32_t editMessage(std::int32_t groupId, std::uint64_t messageId, const os::String& text,
                              bool hasLocation, const os::Point& point);
    std::uint32_t requestHistory(std::int32_t groupId, const os::DateTime& before, std::uint32_t count,
                                 std::uint32_t page);
    void confirmMessages(const std::vector<std::uint64_t>& messageIds);
    void addListener(GroupMessagesListener* listener);
    void removeListener(GroupMessagesListener* listener);

    // --- FriendsPacketListener (talk thread) ---
    void onMessageAccepted(std::int32_t requestId, std::uint64_t messageId, std::int32_t time) override;
    void onMessagesReceived(std::int32_t conversationKind,
                            const std::vector<IncomingMessage>& messages) override;
    void onMessageHistory(std::int32_t requestId, const std::vector<IncomingMessage>& messages) override;

    // --- PendingRequestHandler ---
    bool onResult(PendingRequest& request, std::int32_t code) override;

private:
    FriendsPacketSender& sender_;
    PendingRequestTable& pending_;
    AsyncNotifier notifier_;
    MessageChannelTickets tickets_{*this};
};

}  // namespace services

// A friends packet sender for manager tests: it queues nothing, writes one
// line per request the manager sends ("name arguments ... kind/timeout"),
// hands out request ids counting up from 100 and, as the real sender does,
// enters the pending entry in the table before it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/PendingRequest.h"

namespace services::testing {

class RecordingFriendsSender final : public FriendsPacketSender {
public:
    static constexpr std::uint32_t kFirstId = 100;

    explicit RecordingFriendsSender(PendingRequestTable& pending)
        : FriendsPacketSender(nullptr), table_(pending) {}

    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.clear();
    }
    // Runs after the pending entry of each request was made, before the
    // sending operation returns: a server that answers at once.
    std::function<void(std::uint32_t requestId)> answered;

    // The handler of the pending entry of each request, in sending order.
    std::vector<PendingRequestHandler*> handlers() {
        std::lock_guard<std::mutex> guard(lock_);
        return handlers_;
    }

    std::uint32_t sendFriendshipAnswer(std::int32_t userId, std::int32_t answer,
                                       const PendingTerms& pending) override {
        return note("answer " + std::to_string(userId) + " " + std::to_string(answer), pending);
    }
    std::uint32_t sendFriendshipRequest(std::int32_t userId, const os::String& text,
                                        const PendingTerms& pending) override {
        return note("request " + std::to_string(userId) + " " + os::toUtf8String(text), pending);
    }
    std::uint32_t sendCancelFriendshipRequest(std::int32_t userId, const PendingTerms& pending) override {
        return note("cancel " + std::to_string(userId), pending);
    }
    std::uint32_t sendMessage(std::uint8_t conversationKind, std::int32_t peerId, const os::String& text,
                              bool hasLocation, const os::Point& location,
                              const PendingTerms& pending) override {
        return note("message " + std::to_string(conversationKind) + " " + std::to_string(peerId) + " " +
                        os::toUtf8String(text) + " " + where(hasLocation, location),
                    pending);
    }
    std::uint32_t sendGetHistory(std::uint8_t conversationKind, std::int32_t peerId,
                                 const os::DateTime& before, std::uint32_t pageSize, std::uint32_t page,
                                 const PendingTerms& pending) override {
        const std::string when = before.isValid() ? std::to_string(before.toUnixTime()) : "newest";
        return note("history " + std::to_string(conversationKind) + " " + std::to_string(peerId) + " " +
                        when + " " + std::to_string(pageSize) + " " + std::to_string(page),
                    pending);
    }
    void sendMessagesRead(std::uint8_t conversationKind,
                          const std::vector<std::uint64_t>& messageIds) override {
        std::string line = "read " + std::to_string(conversationKind);
        for (std::uint64_t id : messageIds) line += " " + std::to_string(id);
        std::lock_guard<std::mutex> guard(lock_);
        lines_.push_back(line);
    }
    std::uint32_t sendDeleteMessage(std::uint8_t conversationKind, std::uint64_t messageId,
                                    const PendingTerms& pending) override {
        return note("delete " + std::to_string(conversationKind) + " " + std::to_string(messageId), pending);
    }
    std::uint32_t sendEditMessage(std::uint8_t conversationKind, std::uint64_t messageId,
                                  const os::String& text, bool hasLocation, const os::Point& location,
                                  const PendingTerms& pending) override {
        return note("edit " + std::to_string(conversationKind) + " " + std::to_string(messageId) + " " +
                        os::toUtf8String(text) + " " + where(hasLocation, location),
                    pending);
    }

    std::uint32_t sendGetDeviceOwners(const std::vector<std::uint64_t>& deviceIds,
                                      const PendingTerms& pending) override {
        std::string line = "owners";
        for (std::uint64_t id : deviceIds) line += " " + std::to_string(id);
        return note(line, pending);
    }
    std::uint32_t sendFindUsers(std::uint8_t searchMode, const os::String& query, std::uint32_t limit,
                                std::uint32_t offset, const PendingTerms& pending) override {
        return note("find " + std::to_string(searchMode) + " " + os::toUtf8String(query) + " " +
                        std::to_string(limit) + " " + std::to_string(offset),
                    pending);
    }
    std::uint32_t sendGetUsersInfo(const std::vector<std::int32_t>& userIds,
                                   const PendingTerms& pending) override {
        std::string line = "profiles";
        for (std::int32_t id : userIds) line += " " + std::to_string(id);
        return note(line, pending);
    }

private:
    static std::string where(bool hasLocation, const os::Point& location) {
        if (!hasLocation) return "-";
        return "@" + std::to_string(location.x) + "," + std::to_string(location.y);
    }

    std::uint32_t note(const std::string& line, const PendingTerms& pending) {
        std::uint32_t id = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            id = next_++;
            lines_.push_back(line + " " + std::to_string(pending.kind) + "/" +
                             std::to_string(pending.timeoutSeconds));
            handlers_.push_back(pending.handler);
        }
        if (pending.kind >= 0) table_.addPending(id, pending);
        if (answered) answered(id);
        return id;
    }

    PendingRequestTable& table_;
    std::mutex lock_;
    std::uint32_t next_ = kFirstId;
    std::vector<std::string> lines_;
    std::vector<PendingRequestHandler*> handlers_;
};

}  // namespace services::testing

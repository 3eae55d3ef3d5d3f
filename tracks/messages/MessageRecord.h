// One text message as the chat conversations keep it: received SMS, messages
// of the friends service and those taken over from the old message stores.
#pragma once

#include <cstdint>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace tracks {

struct MessageRecord {
    static constexpr std::uint32_t kIncoming = 1u << 0;
    // For an outgoing message: not yet read by the peer.
    static constexpr std::uint32_t kUnread = 1u << 1;
    static constexpr std::uint32_t kDeleted = 1u << 2;
    static constexpr std::uint32_t kEdited = 1u << 3;
    // The send state lives in bits 5 to 7.
    static constexpr std::uint32_t kSendStateShift = 5;
    static constexpr std::uint32_t kSendStateMask = 7u << kSendStateShift;
    static constexpr std::uint32_t kStateNone = 0;
    static constexpr std::uint32_t kStateSending = 1;
    static constexpr std::uint32_t kStateSent = 2;
    static constexpr std::uint32_t kStateFailed = 4;

    MessageRecord() = default;
    explicit MessageRecord(std::uint32_t initialFlags) : flags(initialFlags) {}

    // One of the kState values; the previous state is cleared first.
    void setSendState(std::uint32_t state) {
        flags = (flags & ~kSendStateMask) | ((state << kSendStateShift) & kSendStateMask);
    }
    std::uint32_t sendState() const { return (flags & kSendStateMask) >> kSendStateShift; }

    std::uint32_t flags = 0;
    // The server's message id; a local number in SMS conversations; 0 when none.
    std::uint64_t id = 0;
    // UTC; cleared when unknown.
    os::DateTime time;
    // Travels before the text in the friends packets; SMS leave it empty.
    os::String subject;
    os::String text;
    // 1 when location holds the message's position.
    std::uint8_t hasLocation = 0;
    // Map units.
    os::Point location;
    // The send request the message waits on (for SMS in the outbox its local
    // number); -1 otherwise.
    std::int32_t requestId = -1;
};

}  // namespace tracks

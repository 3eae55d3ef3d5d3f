// Talk service 5: tells the server the position exchange interval and
// whether the own position is the GPS position or a point of the user's
// choice.  Outgoing only: no request ids, no replies.
#pragma once

#include <cstdint>

#include "services/friends/protocol/TalkPacketSourceBase.h"

namespace services {

struct PresenceRecord {
    bool hasInterval = false;
    // Seconds.
    std::uint32_t interval = 10;
    bool hasPosition = false;
    // True: the own position is the GPS position and no point is sent.
    bool gpsPosition = true;
    // Program map coordinates, sent only when gpsPosition is false.
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

class PresenceConnection : public TalkPacketSourceBase {
public:
    static constexpr std::uint32_t kService = 5;
    static constexpr std::uint8_t kPresenceType = 9;

    explicit PresenceConnection(TalkConnection* connection) : TalkPacketSourceBase(connection) {}

    TalkPacketSource* asPacketSource() { return this; }
    // Queues a copy of the record.
    virtual void sendPresence(const PresenceRecord& record);
};

}  // namespace services

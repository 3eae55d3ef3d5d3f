// The road events service's packet source on talk service 4 (version 1).
// One packet per call, in this order: the pending user action (type 3), the
// oldest queued acknowledgement of a received list (type 2), an update
// request (type 0).  Actions and update requests share one sequence counter.
#pragma once

#include <cstdint>
#include <deque>

#include "base/threads/Mutex.h"
#include "services/traffic/roadevents/RoadEventsService.h"
#include "services/transport/TalkListeners.h"

namespace services::traffic {

class RoadEventsSender final : public TalkPacketSource {
public:
    static constexpr std::uint8_t kVersion = 1;
    static constexpr std::uint8_t kUpdateRequest = 0;
    static constexpr std::uint8_t kAcknowledgement = 2;
    static constexpr std::uint8_t kUserAction = 3;
    // The description's n is 16 bits and counts the zero byte after the
    // text's bytes.
    static constexpr std::uint32_t kMaxDescriptionBytes = 0xFFFF - 1;

    // fullListWanted: the first update request asks for every event (the
    // store holds none).  An update request is pending from the start.
    RoadEventsSender(RoadEventsHost& host, bool fullListWanted);

    // Any thread: they take the lock.
    // The action replaces one not yet sent, and an update request follows.
    void setAction(const RoadEventAction& action);
    void setUpdatePending();
    void queueAcknowledgement(std::uint32_t listId, std::uint8_t flag);

    bool hasPackets() override;
    bool nextPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) override;
    bool finalPacket(os::OutputStream&, std::uint8_t&, std::uint8_t&) override { return false; }
    void lock() override { lock_.lock(); }
    void unlock() override { lock_.unlock(); }

    // For tests and the service.
    bool fullListWanted();
    bool updatePending();
    RoadEventAction pendingAction();

private:
    struct Acknowledgement {
        std::uint32_t listId;
        std::uint8_t flag;
    };

    void writeAction(os::OutputStream& body);

    RoadEventsHost& host_;
    std::deque<Acknowledgement> acknowledgements_;
    RoadEventAction action_;
    os::Mutex lock_;
    bool fullListWanted_;
    bool updatePending_ = true;
    std::uint32_t sequence_ = 0;
};

}  // namespace services::traffic

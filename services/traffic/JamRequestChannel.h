// The source of talk service 1's outgoing packets, in this priority: the
// acknowledgement of an ended transfer (type 10), the list of the maps' layer
// headers the server asked for (11), and the armed request (0, version 2)
// unless the server still has to report ready after an entry list.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/threads/Mutex.h"
#include "services/transport/TalkListeners.h"

namespace services::traffic {

class JamDataSet;
struct JamLayerHeader;

// The routing settings a request names, so that the server can fit the jams
// to the routes the device computes.
struct JamRoutingProfile {
    // routingClassOfVehicle of RoutingVehicle: 0, 1, 2 or 7.
    std::int32_t routingClass = 2;
    // RoutingOptimization & 1.
    bool optimisation = false;
    bool avoidTollRoads = false;
    bool avoidHighways = false;
    bool avoidUnpavedRoads = false;
    bool useJams = false;
};

// Bits 0-2 the class, 3 the optimisation, 4 toll roads, 6 set for classes 0
// and 1 and for class 2 avoiding highways, 7 unpaved roads, 8 UseJams.
std::uint32_t jamRoutingProfileWord(const JamRoutingProfile& profile);

// What a request carries besides its id, asked as it is written.
class JamRequestSource {
public:
    virtual ~JamRequestSource() = default;
    virtual std::uint32_t routingProfile() = 0;
    virtual os::Point requestPosition() = 0;
};

class JamRequestChannel final : public TalkPacketSource {
public:
    enum Type : std::uint8_t { kRequest = 0, kAcknowledgement = 10, kEntryList = 11 };
    // Entries of the list the server asked for, as it reads them.
    static constexpr std::uint32_t kEntrySize = 8;

    // The source must outlive the channel.
    explicit JamRequestChannel(JamRequestSource& source);

    bool hasPackets() override;
    bool nextPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) override;
    bool finalPacket(os::OutputStream&, std::uint8_t&, std::uint8_t&) override { return false; }
    void lock() override { lock_.lock(); }
    void unlock() override { lock_.unlock(); }

    // Whether the next request asks for everything (set at construction).
    void setFullData(bool full);
    bool fullData();
    void queueAcknowledgement(std::uint32_t requestId, std::uint8_t endCode);
    std::uint32_t pendingAcknowledgements();
    // Arms the next request under the next id, which it returns.
    std::uint32_t armRequest();
    bool isArmed();
    std::uint32_t requestId();
    // The stamp, code and the two bytes of every header, in order; at most
    // 65535 of them.
    void setEntryList(const std::vector<JamLayerHeader>& headers);
    // The same from the set's header entries.
    void setEntryList(const JamDataSet& set);
    bool hasEntryList();
    // Sends the entry list next, and no request until the server is ready
    // again.
    void sendEntryList();
    void setServerReady();
    bool isServerReady();

private:
    JamRequestSource& source_;
    bool fullData_ = true;
    std::deque<std::pair<std::uint32_t, std::uint8_t>> acknowledgements_;
    os::Mutex lock_;
    std::uint32_t requestId_ = 0;
    bool armed_ = false;
    std::vector<std::uint8_t> entries_;
    std::uint16_t entryCount_ = 0;
    bool hasEntryList_ = false;
    bool entryListPending_ = false;
    // A new channel may send at once: the server reports its state only at
    // session start (before a client that starts later listens, and under a
    // request id that client does not know yet) and after an entry list, so
    // waiting for it first would hold the first request for ever.
    bool ready_ = true;
};

}  // namespace services::traffic

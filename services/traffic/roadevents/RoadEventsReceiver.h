// The road events service's packet handler on talk service 4 (version 1):
// event lists (type 1) go into the store, notices (type 4) to the
// application.  A list is read whole before anything of it is applied, so a
// packet that does not read (a type outside 1 to 25, a count beyond its
// bytes) changes nothing and is not acknowledged.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/modules/StatusText.h"
#include "base/geometry/Geometry.h"
#include "services/transport/TalkListeners.h"

namespace services::traffic {

class RoadEventsHost;
class RoadEventsStore;

// One received list as it came, each position decoded.
struct RoadEventList {
    struct Added {
        os::Point position;
        app::StatusText description;
    };

    std::uint32_t id = 0;
    // The list holds every event: the stored ones go first.
    bool replace = false;
    std::vector<Added> added;
    std::vector<os::Point> removed;
};

class RoadEventsReceiver final : public TalkPacketHandler {
public:
    static constexpr std::uint8_t kVersion = 1;
    static constexpr std::uint8_t kEventList = 1;
    static constexpr std::uint8_t kNotice = 4;
    // The notice status that says the user sent too often.
    static constexpr std::uint8_t kTooOften = 21;
    static constexpr std::int32_t kMaxEventType = 25;

    // Told (list id, flag) after each list is stored.
    using ListCallback = std::function<void(std::uint32_t listId, std::uint8_t flag)>;

    RoadEventsReceiver(RoadEventsStore& store, RoadEventsHost& host, ListCallback onList);

    // An empty body is ignored; a version other than 1 throws
    // WrongPacketVersionException, an unknown type, a body that does not
    // read or a store that cannot take the list PacketParsingException (the
    // packet is dropped, the connection stays).
    void handlePacket(os::InputStream& packet, std::uint8_t version, std::uint8_t type,
                      std::int32_t length) override;

    // Reads an event list body; PacketParsingException when it does not
    // read.  An event added twice keeps its last description, and a
    // position among the removed is not added.
    static RoadEventList parseEventList(os::InputStream& packet);

private:
    void applyList(const RoadEventList& list);

    RoadEventsStore& store_;
    RoadEventsHost& host_;
    ListCallback onList_;
};

}  // namespace services::traffic

// What the map and the road event screens are handed of a road event or of a
// traffic message: its description, and the sink that takes one description
// per position.  The road events service fills it with the users' events, a
// traffic source of messages (TrafficSource's event enumeration) with its
// own items, marked read-only.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace app {

struct StatusText {
    // A road event's type (1 to 25), or a traffic message's pictogram kind.
    std::int32_t type = 1;
    // The blocked lanes: bit 2 the left, bit 1 the middle, bit 0 the right.
    std::uint8_t lanes = 0;
    // Not a user road event: it shows no age and takes no votes.
    std::uint8_t readOnly = 0;
    os::String description;
    // Seconds since 1970 (UTC).
    std::uint32_t timeAdded = 0;

    friend bool operator==(const StatusText& a, const StatusText& b) {
        return a.type == b.type && a.lanes == b.lanes && a.readOnly == b.readOnly &&
               a.description == b.description && a.timeAdded == b.timeAdded;
    }
};

class RoadEventSink {
public:
    virtual ~RoadEventSink() = default;
    // One event at a map point.  An os::IOException thrown here ends the
    // enumeration that called it.
    virtual void add(const os::Point& position, const StatusText& description) = 0;
};

}  // namespace app

// The jam information that the traffic part hands to routes, route requests
// and the path search.
#pragma once

#include <cstdint>

namespace os {
struct Rect;
}

namespace app {

// A map's table of traffic locations as the map layer wraps it; the traffic
// part reads it through the map layer's own type.
class LocationIndex {
public:
    virtual ~LocationIndex() = default;
};

class JamSource {
public:
    // Values of status; every other value is a jam.
    static constexpr std::int32_t kNoInfo = 5;
    static constexpr std::int32_t kClosed = 4;
    static constexpr std::int32_t kFree = 3;
    // What isActive is asked with: routing on this map.
    static constexpr std::int32_t kRouting = 63;

    virtual ~JamSource() = default;

    // The status of a directed element reference (element id times 2, plus 1
    // against its stored direction).  a and b are the ratio by which a base
    // time is scaled; both 1 unless the source sets them.
    virtual std::int32_t status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) = 0;
    virtual bool hasInfo(std::uint32_t ref) = 0;
    // The status of a cost raised by a delay.
    virtual std::int32_t statusForDelay(std::uint32_t delayedCost, std::uint32_t baseCost) = 0;
    // Binds the source to a map's location table for that area before
    // statuses are asked.
    virtual void attach(LocationIndex* index, const os::Rect& area) = 0;
    // The area the source covers; false when it has no bounded area.
    virtual bool coverage(os::Rect& out) = 0;
    // Grows whenever the jam data change.
    virtual std::uint32_t stamp() = 0;
    virtual bool isActive(std::int32_t what) = 0;
};

}  // namespace app

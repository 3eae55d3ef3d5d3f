// Jam data work that the traffic part hands to the route calculation
// service, so that it runs on the service's worker thread between route
// builds rather than while one reads the jam data.
#pragma once

#include <cstdint>

namespace app {

class TrafficWorkItem {
public:
    virtual ~TrafficWorkItem() = default;
    // Runs on the route calculation worker.  Non-zero when the jam data
    // changed.  An os::Exception ends the item without effect.
    virtual std::int32_t run() = 0;
};

}  // namespace app

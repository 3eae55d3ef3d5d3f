// The order of device entries in the device lists, the friends lists and the
// choice of a user's primary device.  An entry is a name, a position and an
// online flag.  Online entries come first; among them the nearer one to the
// own position (both positions current), in nearest-first mode one with a
// current position before one without, then the name ignoring case.  Among
// offline entries the newer position first, one with a position before one
// without, then the name.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace services {
class Device;
struct DevicePosition;
}  // namespace services

namespace screens {

struct DeviceOrderEntry {
    os::String name;
    const services::DevicePosition* position = nullptr;  // null: none
    bool online = false;
};

class DeviceOrder {
public:
    static constexpr std::int32_t kByName = 0;
    static constexpr std::int32_t kNearestFirst = 1;

    // The reference is the own last known position.
    explicit DeviceOrder(std::int32_t mode);
    // The reference is here; only nearest-first mode keeps one, and (0, 0)
    // is none.
    DeviceOrder(std::int32_t mode, const os::Point& here);

    // Negative when a goes before b, positive when after, 0 when the order
    // does not tell them apart.
    std::int32_t compare(const DeviceOrderEntry& a, const DeviceOrderEntry& b) const;
    bool before(const DeviceOrderEntry& a, const DeviceOrderEntry& b) const { return compare(a, b) < 0; }
    bool operator()(const DeviceOrderEntry& a, const DeviceOrderEntry& b) const { return before(a, b); }

    // A device's entry: its display name, position and online flag.
    static DeviceOrderEntry entryOf(const services::Device& device);

    bool hasReference() const { return hasReference_; }
    std::int32_t mode() const { return mode_; }

private:
    std::int32_t mode_;
    os::Point reference_;
    bool hasReference_;
};

}  // namespace screens

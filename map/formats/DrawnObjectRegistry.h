// Which objects a frame has drawn already.  An object stored in several
// sections of a map (a long road, a large area cut at section borders)
// would otherwise be drawn once per section.  The map draw state keeps the
// registry; the section walk asks it through DrawnObjectBinding.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace map {

class DrawnObjectRegistry {
public:
    virtual ~DrawnObjectRegistry();

    // The object key was registered this frame at the point (snapped to
    // the registry's grid).
    virtual bool isDrawn(std::uint32_t key, const os::Point3& at) = 0;
    // Registers the key at the point and makes it the current key; what the
    // registry answers is handed back to the caller.
    virtual std::int32_t registerObject(std::uint32_t key, const os::Point3& at) = 0;
    // The current key is no longer current; erase also drops its record.
    virtual void forgetCurrent(bool erase) = 0;
    // Points are snapped to cells of 2^gridShift() map units.
    virtual std::uint32_t gridShift() const = 0;

protected:
    DrawnObjectRegistry() = default;
    DrawnObjectRegistry(const DrawnObjectRegistry&) = default;
    DrawnObjectRegistry& operator=(const DrawnObjectRegistry&) = default;
};

}  // namespace map

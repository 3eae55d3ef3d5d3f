// A list of objects a map found, decoded on demand: what findObjectsNear and
// the address part collections hand out.  Owned by the caller.
#pragma once

#include <cstdint>

#include "base/collections/StringMap.h"
#include "base/geometry/Geometry.h"

namespace map {

struct ObjectInfo;

class MapObjectList {
public:
    virtual ~MapObjectList();
    MapObjectList(const MapObjectList&) = delete;
    MapObjectList& operator=(const MapObjectList&) = delete;

    virtual std::uint32_t count() = 0;
    // Decodes object index into out with the map's decode flags; false past
    // the end or when the object cannot be decoded.
    virtual bool get(std::uint32_t index, ObjectInfo& out, std::uint32_t flags) = 0;
    // The point distances are measured from, with the Q15 cosine of its
    // latitude.
    virtual void setReference(const os::Point& point);
    // The contact strings of a decoded object; null when it has none.
    // Owned by the caller.
    virtual os::StringMap* readContacts(const ObjectInfo& item);
    // At most maximum points of a decoded object's shape into out; the
    // number written.
    virtual std::uint32_t readPoints(const ObjectInfo& item, os::Point* out, std::uint32_t maximum);

    const os::Point& reference() const { return reference_; }
    std::int32_t referenceCosine() const { return referenceCosine_; }

protected:
    MapObjectList() = default;

private:
    os::Point reference_{0, 0};
    // 1.0 in Q16 until a reference is set.
    std::int32_t referenceCosine_ = 0x10000;
};

}  // namespace map

#include "routing/multimap/adapters/AtlasLaneQueries.h"

#include "base/system/Exception.h"
#include "map/formats/RoadPoint.h"
#include "routing/multimap/data/AtlasRouting.h"

namespace routing::multimap {

guidance::JunctionLanes AtlasLaneQueries::readJunction(std::int32_t element) {
    // Lane count 0 is the record of a road without lane data: the search
    // stops there without reading the links.
    guidance::JunctionLanes junction;
    junction.element = element;
    return junction;
}

bool AtlasLaneQueries::elementShape(std::int32_t element, os::Vector<os::Point>& out) {
    if (element == -1) return false;
    map::RoadPoint shape;
    try {
        if (!routing_.loadElementParts(static_cast<std::uint32_t>(element), shape, map::RoadPoint::kPolyline,
                                       nullptr))
            return false;
    } catch (const os::Exception&) {
        return false;
    }
    if (shape.pointCount > 0 && shape.polyline == nullptr) return false;
    out.resize(0);
    for (std::uint32_t i = 0; i < shape.pointCount; ++i)
        if (!out.pushBack(shape.polyline[i])) return false;
    return true;
}

}  // namespace routing::multimap

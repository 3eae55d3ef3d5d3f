// The record with which points are handed to the label layout (map points,
// online points of interest and waypoints), and the source that ties an
// online point of interest to the map objects it stands for.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/indexes/ObjectTypeSet.h"

namespace render {

class PoiLabelSource;

// The label request of map::MapRenderContextSeam, built with every field named:
// text is the first text (the icon key of map points), nameText the name
// under the icon, shift the level shift of the object's map.
struct PointLabel : map::PointLabelRequest {
    PointLabel(std::uint16_t code, const os::String& text, const os::Point& point, const os::String& nameText,
               std::int32_t nameId, std::uint8_t shift, bool nameAllowed, std::uint8_t pinFlags, bool online,
               std::uint8_t labelPriority, const PoiLabelSource* source, bool pendingLayout);

    const PoiLabelSource* source() const { return static_cast<const PoiLabelSource*>(extraObject); }
};

// Answers for a map object whether it is the place of one online point: the
// object lies within 50 metres, its type is one of the online types, and the
// online service matches the two.
class PoiLabelSource {
public:
    static constexpr float kReachMetres = 50.0f;

    // record: the online service's record (not owned).
    PoiLabelSource(const void* record, const os::Point& point);
    PoiLabelSource(const PoiLabelSource&) = delete;
    PoiLabelSource& operator=(const PoiLabelSource&) = delete;

    bool operator()(const os::Point& point, const void* object, std::uint16_t code) const;

    const void* record() const { return record_; }
    const os::Rect& reach() const { return reach_; }

private:
    const void* record_;
    map::ObjectTypeSet types_;
    os::Rect reach_;
};

}  // namespace render

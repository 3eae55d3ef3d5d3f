// What a search near a point over a map's drawing data accepts: object types,
// an optional name, and a circle around the point.  The tree leaves and the
// group section readers test every object they would collect against it.
//
// The circle is measured in true length: longitude differences are scaled by
// the cosine of the center's latitude, so the search rectangle is wider in x
// than in y by 1 / cosine.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/formats/indexes/ObjectTypeSet.h"

namespace map {

class MapSearchFilter {
public:
    // radiusMetres around center; types is copied (std::bad_alloc when that
    // fails); an empty name accepts every name.
    MapSearchFilter(const os::Point& center, float radiusMetres, const ObjectTypeSet& types,
                    const os::String& name);

    // Inside the rectangle and within the radius.
    bool containsPoint(const os::Point& point) const;
    // The bounds overlap the rectangle and some segment of the polyline comes
    // within the radius.  A polyline without a segment touches nothing.
    bool touchesLine(const os::Point* points, std::uint32_t count, const os::Rect& bounds) const;
    // The bounds overlap the rectangle and some triangle holds the center or
    // comes within the radius.
    bool touchesArea(const os::Point* points, std::uint32_t count, const std::uint16_t* indices,
                     std::uint32_t indexCount, const os::Rect& bounds) const;
    bool nameMatches(const os::String& text) const;
    bool hasKind(std::int32_t kind) const { return types_.hasKind(kind); }
    bool containsType(std::int32_t kind, std::uint16_t code) const { return types_.contains(kind, code); }

    const ObjectTypeSet& types() const { return types_; }
    const os::String& name() const { return name_; }
    const os::Point& point() const { return center_; }
    // Q15 cosine of the center's latitude.
    std::int32_t cosine() const { return cosine_; }
    const os::Rect& box() const { return rect_; }
    // The radius in map units of latitude, and its square.
    std::int32_t radius() const { return radius_; }
    std::int64_t distanceLimit() const { return radiusSquared_; }

    // 0 with the point itself when it lies within bounds and in a triangle;
    // else the smallest squared distance to a triangle's edges and its point;
    // -1 when there is no triangle.
    static std::int64_t nearestTriangleDistance(const os::Point* points, std::uint32_t count,
                                                const std::uint16_t* indices, std::uint32_t indexCount,
                                                const os::Rect& bounds, const os::Point& point,
                                                std::int32_t cosine, os::Point& nearest);

private:
    ObjectTypeSet types_;
    os::String name_;
    os::Point center_;
    std::int32_t cosine_ = 0x8000;
    // Q30.
    std::int64_t cosineSquared_ = std::int64_t{1} << 30;
    os::Rect rect_;
    std::int32_t radius_ = 0;
    std::int64_t radiusSquared_ = 0;
};

}  // namespace map

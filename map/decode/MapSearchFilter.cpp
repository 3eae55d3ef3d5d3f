#include "map/decode/MapSearchFilter.h"

#include <cmath>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/geometry/PolygonGeometry.h"

namespace map {

MapSearchFilter::MapSearchFilter(const os::Point& center, float radiusMetres, const ObjectTypeSet& types,
                                 const os::String& name)
    : types_(types), name_(name), center_(center), cosine_(os::fixedCos(center.y)) {
    cosineSquared_ = os::fixedCosSquared(center.y);
    rect_.setAround(center, radiusMetres);
    // The comparisons below measure longitude differences at the center's
    // latitude, so the limit is the radius along a meridian, half the
    // rectangle's height; half its width would widen the circle by
    // 1 / cosine toward the poles.
    radius_ = os::geo::metresToUnits(radiusMetres);
    radiusSquared_ = static_cast<std::int64_t>(radius_) * radius_;
}

bool MapSearchFilter::containsPoint(const os::Point& point) const {
    if (!rect_.containsPoint(point)) return false;
    const std::int64_t dx = static_cast<std::int64_t>(point.x) - center_.x;
    const std::int64_t dy = static_cast<std::int64_t>(point.y) - center_.y;
    // dx may take 33 bits near the poles; its square times a Q30 factor
    // needs 128.
    const __int128 scaled = (static_cast<__int128>(dx * dx) * cosineSquared_) >> 30;
    return scaled + static_cast<__int128>(dy * dy) <= radiusSquared_;
}

bool MapSearchFilter::touchesLine(const os::Point* points, std::uint32_t count,
                                  const os::Rect& bounds) const {
    if (!rect_.overlaps(bounds)) return false;
    os::Point nearest;
    std::uint32_t segment = 0;
    const float squared =
        os::geom::distanceToPolyline(points, count, center_, cosine_, false, nearest, segment);
    if (squared < 0.0f) return false;
    return std::sqrt(squared) <= static_cast<float>(radius_);
}

bool MapSearchFilter::touchesArea(const os::Point* points, std::uint32_t count, const std::uint16_t* indices,
                                  std::uint32_t indexCount, const os::Rect& bounds) const {
    if (!rect_.overlaps(bounds)) return false;
    os::Point nearest;
    const std::int64_t squared =
        nearestTriangleDistance(points, count, indices, indexCount, bounds, center_, cosine_, nearest);
    return squared >= 0 && squared <= radiusSquared_;
}

bool MapSearchFilter::nameMatches(const os::String& text) const { return name_.isEmpty() || name_ == text; }

}  // namespace map

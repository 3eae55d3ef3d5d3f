// The road elements nearest to a position, and the elements in an area,
// through a road graph's spatial index: before a route can be searched its
// start and target must be tied to the graph.  The index hands out element
// ids nearest box first; each is projected onto by the route searcher's
// projection and the closest one is kept.
//
// The index works in coordinates shifted right by s = 31 - p bits, p being
// the graph's coordinate precision (s = 31 when p is above 31); positions
// are snapped to that grid before they are projected.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace os {
class StreamSource;
}

namespace routing {

class SpatialQuery;

// The route searcher's side of the nearest search: its candidate list, the
// projection of a position onto an element and the active strategy's
// weight adjuster.
class NearestElementCandidates {
public:
    virtual ~NearestElementCandidates();
    // Projects position onto element into a fresh candidate; false when the
    // projection rejects the element (for instance when it lies wholly
    // outside a non-empty search box).  distance: the candidate's off-road
    // distance in map units.
    virtual bool project(std::uint32_t element, const os::Point& position, const os::Rect& searchBox,
                         std::uint32_t& distance) = 0;
    // Empties the list and appends the candidate projected last.
    virtual void keepProjected() = 0;
    virtual std::int32_t count() const = 0;
    // The weight adjuster of the current strategy: the distance it makes of
    // metres for element, taken in direction.  False without an adjuster.
    virtual bool adjustDistance(std::uint32_t element, float metres, std::uint8_t direction, float& adjusted);
};

// Widens a list of element ids into the graph's element lists.
class ElementListExpansion {
public:
    virtual ~ElementListExpansion();
    virtual void expand(std::vector<std::uint32_t>& elements) = 0;
};

class NearestRoadElements {
public:
    // The index lies at [offset, offset + length) of source (length 0: to
    // its end); source must outlive this object.  precision: the graph's
    // coordinate precision p.
    NearestRoadElements(os::StreamSource& source, std::uint64_t offset, std::uint32_t length,
                        std::uint8_t precision);

    // The nearest element to (x, y) (map units) into candidates: the number
    // of candidates then in the list (0 or 1 for an empty list).  direction
    // goes to the weight adjuster.  A damaged index throws
    // MapFormatException.
    std::int32_t findNearestElement(std::int32_t x, std::int32_t y, std::uint8_t direction,
                                    NearestElementCandidates& candidates);
    // Every element id whose index boxes meet the query (index units),
    // appended to elements; the count the query reports.
    std::int32_t elementsInArea(SpatialQuery& query, std::vector<std::uint32_t>& elements);
    // elementsInArea over rect {minX, minY, maxX, maxY} in map units.
    std::int32_t elementsInRect(const os::Rect& rect, std::vector<std::uint32_t>& elements);
    // elementsInRect, then the list replaced by its expansion: the count
    // after it.
    std::int32_t expandedElementsInRect(const os::Rect& rect, std::vector<std::uint32_t>& elements,
                                        ElementListExpansion& expansion);

    std::uint32_t shift() const { return shift_; }

    // Metres per map unit: 20037508 x 2^-30.
    static constexpr float kMetresPerUnit = 20037508.0f / 1073741824.0f;

private:
    os::StreamSource& source_;
    std::uint64_t offset_;
    std::uint32_t length_;
    std::uint32_t shift_;
};

}  // namespace routing

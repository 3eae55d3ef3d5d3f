// The atlas's road queries as the road matcher asks them: the elements near
// a point, the links leaving a node and an element's summary.  The atlas
// answers them in the program; tests answer them from a small network.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace app {
class RouteOptions;
}
namespace map {
struct RoadPoint;
}

namespace guidance {

// A road element near a point.
struct RoadHit {
    std::uint32_t element = 0;
    // The shape segment that holds the closest point.
    std::uint32_t segment = 0;
    os::Point segmentStart;
    os::Point segmentEnd;
    os::Point closest;
    // Metres from the point to closest.
    float distance = 0.0f;
    bool oneWay = false;
    // The same road in the other direction.
    std::uint32_t oppositeId = 0;
};

// A link from an element at a node onto the next element.
struct RoadLink {
    std::uint32_t element = 0;
    // The node at the far end of the next element.
    std::uint32_t farNode = 0;
    // The next element's length in metres in bits 11 and above.
    std::uint32_t packedLength = 0;

    static constexpr std::uint32_t kLengthShift = 11;
    std::uint32_t length() const { return packedLength >> kLengthShift; }
};

class RoadQueries {
public:
    virtual ~RoadQueries() = default;
    // Appends the elements within radius metres of point usable with the
    // options.  May throw os::Exception.
    virtual void findRoadElements(const os::Point& point, float radius, const app::RouteOptions& options,
                                  std::vector<RoadHit>& out) = 0;
    // Replaces out with the links leaving node from element; returns their
    // number.  May throw os::Exception.
    virtual std::uint32_t elementLinks(std::uint32_t element, std::uint32_t node,
                                       const app::RouteOptions& options, std::vector<RoadLink>& out) = 0;
    // The element's summary (its start and end node as global ids, its
    // kind, length and speed); false when it cannot be had.
    virtual bool elementInfo(std::uint32_t element, map::RoadPoint& out) = 0;
    // The most links a node can have.
    virtual std::uint32_t maxLinksPerNode() = 0;
};

}  // namespace guidance

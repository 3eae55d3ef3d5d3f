// Where the roads and side lines the map decoding queues go: the road
// layers that the road drawing draws by z-row after the map's areas.  The
// road drawing installs one in the render context; a frame without one
// drops what is queued (its points stay in the frame's road point pool
// until the frame ends).
#pragma once

#include "base/geometry/Geometry.h"

namespace map {
struct QueuedLine;
}

namespace render {

class RoadQueue {
public:
    virtual ~RoadQueue() = default;
    // points: the line's run in the frame's road point pool (null when the
    // run is not the pool's).
    virtual void queueRoadLine(const map::QueuedLine& line, const os::Point* points) = 0;
    // A side line piece with the road's first and last points as anchors
    // ((0, 0): none).
    virtual void queueSideLine(const map::QueuedLine& line, const os::Point* points,
                               const os::Point& firstAnchor, const os::Point& lastAnchor) = 0;
};

}  // namespace render

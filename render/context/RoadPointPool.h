// The frame's road point pool: the points of the roads and side lines the
// map decoding queues, in runs that stay where they are until the frame
// ends (the line code keeps pointers into a run while it takes the next
// one).  Its storage is taken once, on first use, and kept; a run that does
// not fit is refused rather than moving the others.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"

namespace render {

class RoadPointPool {
public:
    // Points per frame; a town at street level needs a few thousand.
    static constexpr std::uint32_t kCapacity = 1u << 16;

    // The first point of a run of count points, or -1 when it does not fit
    // (or no storage could be had).
    std::int32_t allocate(std::uint32_t count);
    // The run at first; null for an index the pool did not give.
    os::Point* points(std::int32_t first);
    // The run at first of count points keeps kept; the room behind it is
    // given back when it is the last run.
    void shrink(std::int32_t first, std::uint32_t count, std::uint32_t kept);
    // Every run is given back; the storage stays.
    void reset() { used_ = 0; }
    std::uint32_t used() const { return used_; }

private:
    os::Vector<os::Point> storage_;
    std::uint32_t used_ = 0;
};

}  // namespace render

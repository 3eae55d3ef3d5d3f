// The polyline store of a map frame: every line a frame draws (roads and
// other map lines, the route, direct lines, tracks) is a record in one pool
// whose points lie in one of two shared point buffers, the flat one ({x, y})
// or the one with a third value ({x, y, z}: a height, or a depth once
// projected).  The frame fills them while it draws and empties them at its
// end; their capacity stays, so a frame in steady state allocates nothing.
// Only memory pressure takes the record pool's capacity back, and never
// while a frame holds the pool's lock.
//
// A run of points — first flat index, first index with a third value, count —
// is the first three fields of a record; the view's polyline projection reads
// and splits such runs.
//
// All of it belongs to the thread that draws the map.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/memory/MemoryPressure.h"

namespace render {

struct PolylineRecord {
    // Bits of flags.
    // A direct line of the kind that ends at the vehicle position.
    static constexpr std::uint8_t kDirectToVehicle = 0x80;
    // The line has been prepared for drawing.
    static constexpr std::uint8_t kPrepared = 0x40;

    // Bits of drawFlags, the road drawing's own.
    static constexpr std::uint8_t kDrawnReversed = 0x80;
    static constexpr std::uint8_t kOneWayMarks = 0x40;
    // The coordinate shift of the points.
    static constexpr std::uint8_t kShiftMask = 0x3F;

    // Bit of secondFlags: keep the end caps in the tilted view.
    static constexpr std::uint8_t kKeepEndCaps = 0x01;

    // Bit of state set when the record is made.
    static constexpr std::uint8_t kFresh = 0x01;

    // Traffic level of a line without traffic information.
    static constexpr std::uint8_t kNoTraffic = 5;

    // First point in the flat buffer; -1 when the points are in the other.
    std::int32_t points2d = -1;
    // First point in the buffer with a third value; -1 when not there.
    std::int32_t points3d = -1;
    std::int32_t count = 0;
    std::int16_t group = -1;
    // The skin's line style type the line is drawn with.
    std::int16_t style = -1;
    std::uint8_t mark1 = 0;
    std::uint8_t mark2 = 0;
    std::uint8_t flags = 0;
    // 0 to 4 along a route; kNoTraffic without information.
    std::uint8_t trafficLevel = kNoTraffic;
    std::uint8_t state = kFresh;

    // What the road drawing reads besides.  Low 12 bits: the type code.
    std::uint16_t roadType = 0;
    std::uint8_t widthFactor = 0;
    // Height row of the tilted view, 1 to 13; 0 for none.
    std::uint8_t row = 0;
    std::uint8_t drawFlags = 0;
    std::uint8_t secondFlags = 0;

    bool hasPoints() const { return points2d != -1 || points3d != -1; }
};

class PolylineRecordPool {
public:
    // Records are added this many at a time.
    static constexpr std::uint32_t kGrowth = 128;

    // Made on first use, destroyed at exit.
    static PolylineRecordPool& instance();

    ~PolylineRecordPool();
    PolylineRecordPool(const PolylineRecordPool&) = delete;
    PolylineRecordPool& operator=(const PolylineRecordPool&) = delete;

    // Index of a new record with the defaults; -1 when no storage could be
    // had.
    std::int32_t allocate();
    // No bounds check: index < count().
    PolylineRecord& record(std::int32_t index) { return records_[static_cast<std::uint32_t>(index)]; }
    const PolylineRecord& record(std::int32_t index) const {
        return records_[static_cast<std::uint32_t>(index)];
    }
    std::uint32_t count() const { return records_.size(); }
    std::uint32_t capacity() const { return records_.capacity(); }

    // The frame's lock: while held (recursively, by the drawing thread) a
    // memory release passes the pool over.
    void lock();
    void unlock();
    bool isLocked() const;

    // A frame takes the lock at its start; at its end the records and both
    // point buffers are emptied, keeping their capacity, and the lock is
    // left.
    void beginFrame() { lock(); }
    void endFrame();

    // The memory release: the record storage shrinks to the records in use
    // (freed when none are); answers the bytes given back.
    std::uint32_t release(std::uint32_t bytes);

private:
    PolylineRecordPool();
    os::CacheBase& holder() const;

    os::Vector<PolylineRecord> records_;
    os::MemoryPressure::Handle registration_ = nullptr;
};

// Growth of a point buffer that could not grow ends what is being written
// there: append then answers -1 and the buffer is unchanged.
class PointBuffer {
public:
    // The least room made at a time.
    static constexpr std::uint32_t kGrowth = 256;

    static os::Vector<os::Point3>& points();
    static os::Point3* data() { return points().data(); }
    static std::uint32_t size() { return points().size(); }

    // Appends n zeroed points; the index of the first, or -1 (nothing
    // appended) when the room could not be had.
    static std::int32_t append(std::uint32_t n);
    // Drops the last n points (all of them when there are fewer).
    static void shrinkBy(std::uint32_t n);
    // Empties the buffer, keeping its capacity.
    static void clear() { points().resize(0); }
};

// The flat points {x, y}, grown at least 128 at a time.
class FlatPointBuffer {
public:
    static constexpr std::uint32_t kGrowth = 128;

    static os::Vector<os::Point>& points();
    static os::Point* data() { return points().data(); }
    static std::uint32_t size() { return points().size(); }

    static std::int32_t append(std::uint32_t n);
    static void shrinkBy(std::uint32_t n);
    static void clear() { points().resize(0); }
};

// Point i of a record: from the flat buffer when it has flat points (z 0),
// else from the other.  No bounds check; a record without points gives 0s.
os::Point3 pointAt(const PolylineRecord& record, std::int32_t i);
// Point count - 1 - i.
os::Point3 pointAtReversed(const PolylineRecord& record, std::int32_t i);
// Stores x and y in the flat buffer when the record has no points in the
// other (nothing when it has none at all), else x, y and z there.
void setPoint(const PolylineRecord& record, std::int32_t i, const os::Point3& point);

// A record of the pool with the order its points are read in.
struct PolylineHandle {
    using Accessor = os::Point3 (*)(const PolylineRecord&, std::int32_t);

    std::int32_t record = -1;
    Accessor accessor = &pointAt;

    os::Point3 point(std::int32_t i) const {
        return accessor(PolylineRecordPool::instance().record(record), i);
    }
};

// New handles (resize, pushBack) read forward.
using PolylineHandleList = os::Vector<PolylineHandle>;

}  // namespace render

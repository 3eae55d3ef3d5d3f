/*
 * Keeps a frame's line records in one pool and their points in two static buffers, all addressed
 * by index, since an append may move the storage and leave a pointer stale. A caller allocates a
 * record, appends points and enters the first index it gets back in the record; pointAt and
 * setPoint then add an offset to that index. The frame's lock spans this work, and endFrame
 * empties the three arrays before leaving it.
 */
#include "render/view/PolylineStore.h"

namespace render {

namespace {

// Room for n more points: the count plus n, or plus the least growth when n
// is smaller; when that cannot be had, twice the count (unless n is at least
// the count) and then exactly the count plus n.
template <class P>
std::int32_t appendPoints(os::Vector<P>& points, std::uint32_t n, std::uint32_t growth) {
    const std::uint32_t count = points.size();
    // The sum is taken in 64 bits so that it cannot wrap; first indexes are signed and -1 means
    // failure.
    if (static_cast<std::uint64_t>(count) + n > INT32_MAX) return -1;
    if (points.capacity() - count < n) {
        // With growth 256, count 10 and n 300 ask for 310, while count 310 and n 1 ask for 566.
        const std::uint32_t wanted = count + (n <= growth ? growth : n);
        if (!points.reserve(wanted <= INT32_MAX ? wanted : count + n)) {
            bool grown = false;
            // n below the count makes twice the count enough, and the halved limit keeps the
            // product in range.
            if (n < count && count <= INT32_MAX / 2) grown = points.reserve(2 * count);
            if (!grown && !points.reserve(count + n)) return -1;
        }
    }
    if (!points.resize(count + n)) return -1;
    return static_cast<std::int32_t>(count);
}

template <class P>
void dropPoints(os::Vector<P>& points, std::uint32_t n) {
    // The subtraction is unsigned and would wrap if n exceeded the size.
    points.resize(n < points.size() ? points.size() - n : 0);
}

}  // namespace

PolylineRecordPool& PolylineRecordPool::instance() {
    static PolylineRecordPool pool;
    return pool;
}

PolylineRecordPool::PolylineRecordPool() {
    registration_ = os::MemoryPressure::instance().add(this, &PolylineRecordPool::release, 1);
}

PolylineRecordPool::~PolylineRecordPool() { os::MemoryPressure::instance().remove(registration_); }

os::CacheBase& PolylineRecordPool::holder() const { return *os::MemoryPressure::holderOf(registration_); }

void PolylineRecordPool::lock() {
    // The busy count changes only with the mutex held, so unlock lowers it before letting the
    // mutex go.
    os::CacheBase& h = holder();
    h.mutex().lock();
    h.raiseBusy();
}

void PolylineRecordPool::unlock() {
    os::CacheBase& h = holder();
    h.lowerBusy();
    h.mutex().unlock();
}

bool PolylineRecordPool::isLocked() const { return holder().busyCount() > 0; }

std::int32_t PolylineRecordPool::allocate() {
    // Growing may ask the memory holders for room; the pool must not be one
    // of them while its own storage moves.
    os::CacheWork work(holder());
    const std::uint32_t count = records_.size();
    if (count >= static_cast<std::uint32_t>(INT32_MAX)) return -1;
    if (count == records_.capacity() && !records_.reserve(count + kGrowth)) return -1;
    if (!records_.pushBack()) return -1;
    return static_cast<std::int32_t>(count);
}

void PolylineRecordPool::endFrame() {
    // Emptying comes before the unlock, so a release let in afterwards finds no records in use.
    records_.resize(0);
    PointBuffer::clear();
    FlatPointBuffer::clear();
    unlock();
}

std::uint32_t PolylineRecordPool::release(std::uint32_t) {
    // Taken before the shrink changes the capacity: 128 slots with 2 in use count as 126 records.
    const std::uint32_t freed = (records_.capacity() - records_.size()) * sizeof(PolylineRecord);
    if (!records_.shrinkToFit()) return 0;
    return freed;
}

os::Vector<os::Point3>& PointBuffer::points() {
    static os::Vector<os::Point3> buffer;
    return buffer;
}

std::int32_t PointBuffer::append(std::uint32_t n) { return appendPoints(points(), n, kGrowth); }

void PointBuffer::shrinkBy(std::uint32_t n) { dropPoints(points(), n); }

os::Vector<os::Point>& FlatPointBuffer::points() {
    static os::Vector<os::Point> buffer;
    return buffer;
}

std::int32_t FlatPointBuffer::append(std::uint32_t n) { return appendPoints(points(), n, kGrowth); }

void FlatPointBuffer::shrinkBy(std::uint32_t n) { dropPoints(points(), n); }

os::Point3 pointAt(const PolylineRecord& record, std::int32_t i) {
    // -1 marks an unused index, because 0 is a valid first point.
    if (record.points2d != -1) {
        const os::Point& p = FlatPointBuffer::data()[record.points2d + i];
        return os::Point3{p.x, p.y, 0};
    }
    if (record.points3d != -1) return PointBuffer::data()[record.points3d + i];
    return os::Point3{};
}

os::Point3 pointAtReversed(const PolylineRecord& record, std::int32_t i) {
    return pointAt(record, record.count - 1 - i);
}

void setPoint(const PolylineRecord& record, std::int32_t i, const os::Point3& point) {
    if (record.points3d == -1) {
        if (record.points2d == -1) return;
        FlatPointBuffer::data()[record.points2d + i] = point.xy();
        return;
    }
    PointBuffer::data()[record.points3d + i] = point;
}

}  // namespace render

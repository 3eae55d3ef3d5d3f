/*
 * Turns the first index and count a record holds into a clamped pointer and length, and reads and
 * writes points only through that pair. Runs are looked up afresh in each call, because the shared
 * buffers can move when they grow. A record may name a flat run, a height run or both, and which
 * one is asked first differs between methods. A run grows through runAppendPoint, which takes its
 * slots from framePool2DAppend; framePool2DTrim gives back those left over.
 */
#include "render/draw/PooledPolyline.h"

#include <algorithm>

#include "base/geometry/PolygonGeometry.h"
#include "render/draw/OneWayArrows.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// Records name their runs with values read from map data: only the part of
// a run that lies inside its buffer is ever touched.
std::uint32_t pooledRunLength(std::int32_t first, std::int32_t count, std::uint32_t bufferSize) {
    // The sign tests come before the casts, as a negative value would turn into a huge unsigned
    // one. first = 90 and count = 20 in a buffer of 100 give 10; a first beyond the end gives 0
    // instead of a wrapped difference.
    if (first < 0 || count <= 0 || static_cast<std::uint32_t>(first) >= bufferSize) return 0;
    return std::min(static_cast<std::uint32_t>(count), bufferSize - static_cast<std::uint32_t>(first));
}

os::Point* pooledFlatRun(const PolylineRecord& line, std::uint32_t& n) {
    // n is written even when the result is null, as 0. The pointer holds only until the buffer
    // next grows.
    n = pooledRunLength(line.points2d, line.count, FlatPointBuffer::size());
    return n == 0 ? nullptr : FlatPointBuffer::data() + line.points2d;
}

os::Point3* pooledHeightRun(const PolylineRecord& line, std::uint32_t& n) {
    n = pooledRunLength(line.points3d, line.count, PointBuffer::size());
    return n == 0 ? nullptr : PointBuffer::data() + line.points3d;
}

// Point i of the run in use (the one with heights first, as the drawing
// reads it); null past the run.
os::Point3* pooledHeightPoint(const PolylineRecord& line, std::int32_t i) {
    std::uint32_t n = 0;
    os::Point3* run = pooledHeightRun(line, n);
    return run != nullptr && i >= 0 && static_cast<std::uint32_t>(i) < n ? run + i : nullptr;
}

os::Point* pooledFlatPoint(const PolylineRecord& line, std::int32_t i) {
    std::uint32_t n = 0;
    os::Point* run = pooledFlatRun(line, n);
    return run != nullptr && i >= 0 && static_cast<std::uint32_t>(i) < n ? run + i : nullptr;
}

// The end heights of a run with heights; false when it has none.
bool pooledEndHeights(const PolylineRecord& line, std::int32_t& first, std::int32_t& last) {
    std::uint32_t n = 0;
    const os::Point3* run = pooledHeightRun(line, n);
    if (run == nullptr) return false;
    first = run[0].z;
    // n is at least 1 here. For a run cut short by the buffer's end this is the last point inside
    // the buffer, not the last one the record names.
    last = run[n - 1].z;
    return true;
}

// Map coordinates wrap around the date line.
std::int32_t pooledWrappingAdd(std::int32_t a, std::int32_t b) {
    // Signed overflow is undefined, so the sum is made in unsigned arithmetic: 2147483647 + 1
    // becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

PolylineRecord* pooledRecord(std::int32_t index) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    if (index < 0 || static_cast<std::uint32_t>(index) >= pool.count()) return nullptr;
    return &pool.record(index);
}

}  // namespace

// Both runs are projected when a record names both. The results overwrite the input, so a second
// call on the same points would project them twice.
void PooledPolyline::projectPoints(PolylineRecord& line, const MapViewport& view) {
    if (view.isGlobe()) return;
    std::uint32_t n = 0;
    if (os::Point3* run = pooledHeightRun(line, n)) {
        for (std::uint32_t i = 0; i < n; ++i) run[i] = view.projectPoint3(run[i]);
    }
    if (os::Point* run = pooledFlatRun(line, n)) {
        for (std::uint32_t i = 0; i < n; ++i) run[i] = view.projectPoint(run[i]);
    }
}

void PooledPolyline::drawOneWayArrows(const PolylineRecord& line, const MapViewport& view,
                                      graphics::Painter& painter, graphics::Color fill,
                                      graphics::Color outline, std::uint32_t halfWidth, std::int32_t factor) {
    std::uint32_t n = 0;
    // The record's index decides, not whether the run is usable: a record that names heights
    // outside the buffer draws nothing and does not fall back on its flat points.
    if (line.points3d != -1) {
        if (const os::Point3* run = pooledHeightRun(line, n))
            OneWayArrows::drawWithHeight(view, painter, run, n, fill, outline, halfWidth, factor);
        return;
    }
    if (const os::Point* run = pooledFlatRun(line, n))
        OneWayArrows::draw(view, painter, run, n, fill, outline, halfWidth, factor);
}

void PooledPolyline::offsetPoint(const PolylineRecord& line, std::int32_t i, std::int32_t dx,
                                 std::int32_t dy) {
    // Only one run is moved: the point with height if there is one at i, otherwise the flat one.
    // An i outside both changes nothing.
    if (os::Point3* p = pooledHeightPoint(line, i)) {
        p->x = pooledWrappingAdd(p->x, dx);
        p->y = pooledWrappingAdd(p->y, dy);
    } else if (os::Point* q = pooledFlatPoint(line, i)) {
        q->x = pooledWrappingAdd(q->x, dx);
        q->y = pooledWrappingAdd(q->y, dy);
    }
}

// Both runs are turned round, so that in a record with two equally long runs index i still means
// the same place in each.
void PooledPolyline::reverse(const PolylineRecord& line) {
    std::uint32_t n = 0;
    if (os::Point3* run = pooledHeightRun(line, n)) os::geom::reversePoints3(run, n);
    if (os::Point* run = pooledFlatRun(line, n)) os::geom::reversePoints(run, n);
}

void PooledPolyline::spreadHeights(const PolylineRecord& line) {
    std::uint32_t n = 0;
    if (os::Point3* run = pooledHeightRun(line, n)) os::geom::interpolateZByDistance(run, n);
}

// Flat points are asked first here, unlike in offsetPoint, and heights only when there is no flat
// point at i.
std::int32_t PooledPolyline::pointX(const PolylineRecord& line, std::int32_t i) {
    if (const os::Point* q = pooledFlatPoint(line, i)) return q->x;
    if (const os::Point3* p = pooledHeightPoint(line, i)) return p->x;
    return 0;
}

std::int32_t PooledPolyline::pointY(const PolylineRecord& line, std::int32_t i) {
    if (const os::Point* q = pooledFlatPoint(line, i)) return q->y;
    if (const os::Point3* p = pooledHeightPoint(line, i)) return p->y;
    return 0;
}

// Judges by the two ends only: heights 0, 5, 0 count as ground level.
bool PooledPolyline::isGroundLevel(const PolylineRecord& line) {
    std::int32_t first = 0, last = 0;
    return !pooledEndHeights(line, first, last) || (first == 0 && last == 0);
}

bool PooledPolyline::endsAtSameHeight(const PolylineRecord& line) {
    std::int32_t first = 0, last = 0;
    return !pooledEndHeights(line, first, last) || first == last;
}

// Points between the ends are not looked at, and a record without heights answers false, where the
// two tests above answer true.
bool PooledPolyline::goesBelowGround(const PolylineRecord& line) {
    std::int32_t first = 0, last = 0;
    return pooledEndHeights(line, first, last) && (first < 0 || last < 0);
}

void PooledPolyline::copyStyleFrom(PolylineRecord& to, const PolylineRecord& from) {
    // The whole record is assigned and these fields are put back afterwards, so a field added to
    // PolylineRecord is copied unless it is saved here too.
    const std::int32_t points2d = to.points2d, points3d = to.points3d, count = to.count;
    const std::uint8_t secondFlags = to.secondFlags;
    to = from;
    to.points2d = points2d;
    to.points3d = points3d;
    to.count = count;
    // The end-cap bit is cleared before the other record's is put in, so it can be switched off as
    // well as on.
    to.secondFlags = static_cast<std::uint8_t>((secondFlags & ~PolylineRecord::kKeepEndCaps) |
                                               (from.secondFlags & PolylineRecord::kKeepEndCaps));
}

std::int32_t PooledPolyline::framePool2DAppend(std::uint32_t n) {
    os::Vector<os::Point>& pool = FlatPointBuffer::points();
    // With capacity 1000, size 950 and n = 128, the 50 free slots are too few and 1000 + 256 =
    // 1256 are asked for. The sum is made in 64 bits so that it cannot wrap.
    if (pool.capacity() - pool.size() < n) {
        // Room for this run and the next few; when that much cannot be had
        // the buffer's own growth tries for less.
        const std::uint64_t wanted = std::uint64_t{pool.capacity()} + std::max<std::uint64_t>(n, 256);
        if (wanted <= INT32_MAX) pool.reserve(static_cast<std::uint32_t>(wanted));
    }
    return FlatPointBuffer::append(n);
}

void PooledPolyline::framePool2DTrim(std::int32_t record, std::uint32_t n) {
    PolylineRecord* line = pooledRecord(record);
    if (line == nullptr) return;
    // A negative count is taken as 0 before the cast. With count 256 and n = 126 the record ends
    // at 130. The slots go from the end of the buffer, so the record's run has to be the last one
    // in it.
    const std::uint32_t dropped = std::min(n, static_cast<std::uint32_t>(std::max(line->count, 0)));
    FlatPointBuffer::shrinkBy(dropped);
    line->count -= static_cast<std::int32_t>(dropped);
}

bool PooledPolyline::runAppendPoint(const os::Point& point, std::int32_t record, std::int32_t& write,
                                    std::int32_t& capacity) {
    PolylineRecord* line = pooledRecord(record);
    // A negative capacity fails here too, because write is at least 0 by then, so the cast below
    // keeps its value.
    if (line == nullptr || line->points2d < 0 || write < 0 || write > capacity) return false;
    if (write == capacity) {
        // The run grows in place only while it is the last thing in the
        // buffer; anything appended behind it would be overwritten.
        if (static_cast<std::uint64_t>(line->points2d) + static_cast<std::uint32_t>(capacity) !=
            FlatPointBuffer::size())
            return false;
        if (framePool2DAppend(kRunGrowth) < 0) return false;
        // count rises by the slots reserved, not the points written, and has to do so before the
        // lookup below, which refuses an index at or past count. A full run of 128 goes to 256,
        // and write then moves on to 129.
        line->count += static_cast<std::int32_t>(kRunGrowth);
        capacity += static_cast<std::int32_t>(kRunGrowth);
    }
    os::Point* slot = pooledFlatPoint(*line, write);
    if (slot == nullptr) return false;
    *slot = point;
    // Moves on only once the point is stored, so after a failure write still names the slot to
    // fill next.
    ++write;
    return true;
}

}  // namespace render

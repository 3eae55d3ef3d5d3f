// The first pass of whole-pixel polygons: the outline walked point by point
// into per-row lists of passages.
#include "graphics/raster/polygons/ScanEdges.h"

#include <algorithm>
#include <cstring>

#include "base/geometry/LineStepper.h"
#include "base/memory/Memory.h"
#include "graphics/raster/core/Clippers.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/polygons/ScanRows.h"

namespace graphics {

namespace {

// Longest edge the Bresenham walk takes: its error terms stay in 32 bits.
constexpr std::int64_t kMaxEdgeDelta = 0x3FFFFFFF;

// Clipped polygons of every painter, kept for the next one.
os::Vector<Point>& clipScratch() {
    static os::Vector<Point> scratch;
    return scratch;
}

struct Bounds {
    std::int64_t x0, y0, x1, y1;
};

// Steps 1 to 3 of the bounds: the extremes of the points, starting from the
// inverted clip, and the first point of least y (ties to the smaller x).
// -1 when the bounds do not overlap the clip.
std::int32_t boundsAndTop(const Point* points, std::uint32_t count, const Rect& clip, Bounds& b) {
    // The true extremes: starting from the inverted clip would hold the
    // maxima at the clip's start, so that a polygon wholly left of or above
    // the clip would seem to overlap it.  For a polygon that does overlap
    // the clip both starts give the same bounds and the same top point.
    b = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    std::int64_t top = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Point& p = points[i];
        if (p.y <= b.y0) {
            if (p.y < b.y0 || top < 0 || p.x < points[top].x) top = i;
            b.y0 = p.y;
        }
        b.y1 = std::max<std::int64_t>(b.y1, p.y);
        b.x0 = std::min<std::int64_t>(b.x0, p.x);
        b.x1 = std::max<std::int64_t>(b.x1, p.x);
    }
    const bool overlaps = b.x0 < clip.x1 && clip.x0 < b.x1 + 1 && b.y0 < clip.y1 && clip.y0 < b.y1 + 1;
    if (!overlaps || top < 0) return -1;
    return static_cast<std::int32_t>(top);
}

void storeBounds(const Bounds& b, Rect& out) {
    // Only called for bounds that overlap the clip, so the minima are at most
    // the clip's ends and the maxima at least its starts; the values are the
    // points' own and fit.
    out = Rect(static_cast<std::int32_t>(b.x0), static_cast<std::int32_t>(b.y0),
               static_cast<std::int32_t>(b.x1), static_cast<std::int32_t>(b.y1));
}

std::int64_t nonNegative(std::int64_t v) { return v < 0 ? 0 : v; }

// Feeds the Bresenham points of from -> to, both ends included.
void walkEdgePoints(Painter& painter, const Point& from, const Point& to) {
    const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
    const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
    if (dx < -kMaxEdgeDelta || dx > kMaxEdgeDelta || dy < -kMaxEdgeDelta || dy > kMaxEdgeDelta) return;
    std::int32_t x = from.x;
    std::int32_t y = from.y;
    os::LineStepper walk;
    walk.init(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), &x, &y);
    do {
        painter.addEdgePoint(x, y);
    } while (walk.step());
}

// The list of row y, or null for a row the lists do not hold.
ScanEdgeList* listOf(Painter& p, std::int32_t y) {
    if (y < p.clip.y0 || y >= p.clip.y1) return nullptr;
    if (y < 0 || static_cast<std::uint32_t>(y) >= p.scanEdges.size()) return nullptr;
    return &p.scanEdges[static_cast<std::uint32_t>(y)];
}

// Room for the entry at index count, moving to or growing the heap array as
// needed; false when the row is full or memory ran out (the passage is then
// not recorded).
bool makeRoom(ScanEdgeList& list) {
    if (list.count >= ScanEdgeList::kMaxCount) return false;
    if (!list.onHeap) {
        if (list.count < ScanEdgeList::kInline) return true;
        auto* block =
            static_cast<EdgeCrossing*>(os::Memory::reallocate(nullptr, 8 * sizeof(EdgeCrossing), true));
        if (!block) return false;
        std::memcpy(block, list.inlined, sizeof(list.inlined));
        list.heap.entries = block;
        list.heap.capacity = 8;
        list.onHeap = 1;
        return true;
    }
    if (!list.heap.entries) return false;  // released by a walk: one walk only
    if (list.count < list.heap.capacity) return true;
    const std::uint32_t capacity = list.heap.capacity * 2;
    auto* block = static_cast<EdgeCrossing*>(
        os::Memory::reallocate(list.heap.entries, capacity * sizeof(EdgeCrossing), true));
    if (!block) return false;
    list.heap.entries = block;
    list.heap.capacity = capacity;
    return true;
}

// Whether the entry at index count exists (an open passage may have been
// refused room).
bool hasRoom(const ScanEdgeList& list) {
    if (list.count >= ScanEdgeList::kMaxCount) return false;
    if (!list.onHeap) return list.count < ScanEdgeList::kInline;
    return list.heap.entries != nullptr && list.count < list.heap.capacity;
}

void freeSpilled(ScanEdgeList& list) {
    if (!list.onHeap) return;
    os::Memory::free(list.heap.entries);
    list.heap.entries = nullptr;
}

// Guarded insertion: safe whatever the comparison answers.
void insertionSort(EdgeCrossing* e, std::uint32_t n) {
    for (std::uint32_t i = 1; i < n; ++i) {
        const EdgeCrossing v = e[i];
        std::uint32_t j = i;
        while (j > 0 && compareCrossings(&v, &e[j - 1]) < 0) {
            e[j] = e[j - 1];
            --j;
        }
        e[j] = v;
    }
}

void mergeSort(EdgeCrossing* e, EdgeCrossing* tmp, std::uint32_t n) {
    if (n <= 16) {
        insertionSort(e, n);
        return;
    }
    const std::uint32_t half = n / 2;
    mergeSort(e, tmp, half);
    mergeSort(e + half, tmp, n - half);
    std::uint32_t i = 0, j = half, k = 0;
    while (i < half && j < n) tmp[k++] = compareCrossings(&e[j], &e[i]) < 0 ? e[j++] : e[i++];
    while (i < half) tmp[k++] = e[i++];
    while (j < n) tmp[k++] = e[j++];
    std::memcpy(e, tmp, n * sizeof(EdgeCrossing));
}

}  // namespace

int compareCrossings(const EdgeCrossing* p, const EdgeCrossing* q) {
    const int pLeft = std::min(p->enterX, p->leaveX), pRight = std::max(p->enterX, p->leaveX);
    const int qLeft = std::min(q->enterX, q->leaveX), qRight = std::max(q->enterX, q->leaveX);
    if (pRight < qLeft || qRight < pLeft) return pRight - qRight;
    return (p->enterDir != 0 ? 1 : -1) - (q->enterDir != 0 ? 1 : -1);
}

void sortCrossings(EdgeCrossing* entries, std::uint32_t count) {
    // The order is not a strict weak one (overlap is not transitive), so the
    // sort must stay inside the array whatever the comparisons say: a merge
    // sort, or insertions when no scratch can be had.
    if (count <= 16) {
        insertionSort(entries, count);
        return;
    }
    auto* tmp =
        static_cast<EdgeCrossing*>(os::Memory::reallocate(nullptr, count * sizeof(EdgeCrossing), true));
    if (!tmp) {
        insertionSort(entries, count);
        return;
    }
    mergeSort(entries, tmp, count);
    os::Memory::free(tmp);
}

void releaseRowEntries(ScanEdgeList& list) { freeSpilled(list); }

// --- Painter -----------------------------------------------------------------

void Painter::releaseScanEdges() {
    for (ScanEdgeList& list : scanEdges) freeSpilled(list);
    scanEdges.freeStorage();
}

std::int32_t Painter::polygonBounds(const Point*& points, std::uint32_t& count, Rect& bounds) {
    if (!points || count == 0) return -1;
    Bounds b;
    std::int32_t top = boundsAndTop(points, count, rasterClip, b);
    if (top < 0) return -1;
    storeBounds(b, bounds);
    const std::int64_t clipWidth = static_cast<std::int64_t>(rasterClip.x1) - rasterClip.x0;
    const std::int64_t clipHeight = static_cast<std::int64_t>(rasterClip.y1) - rasterClip.y0;
    if (nonNegative(b.x1 - b.x0) <= nonNegative(clipWidth) &&
        nonNegative(b.y1 - b.y0) <= nonNegative(clipHeight))
        return top;

    // Larger than the clip: cut to the clip grown by a pixel, so that the
    // cut edges lie outside the drawn rows and columns.
    if (count > static_cast<std::uint32_t>(INT32_MAX)) return -1;
    const Rect grown(clip.x0 - 1, clip.y0 - 1, clip.x1 + 1, clip.y1 + 1);
    os::Vector<Point>& scratch = clipScratch();
    const std::int32_t n = clipPolygonToRect(points, static_cast<std::int32_t>(count), grown, scratch);
    if (n <= 2 || static_cast<std::uint32_t>(n) > scratch.size()) return -1;
    points = scratch.data();
    count = static_cast<std::uint32_t>(n);
    top = boundsAndTop(points, count, rasterClip, b);
    if (top < 0) return -1;
    storeBounds(b, bounds);
    return top;
}

void Painter::fillPolygonSpans(const Point* points, std::uint32_t count, std::uint32_t start,
                               EdgeCallback callback, void* user) {
    if (!points || count == 0 || !callback) return;
    if (start >= count) start = 0;
    if (fillRule == 0 || scanEdges.isEmpty()) {
        // Arrays that no walk released (lists built but not walked) go first.
        for (ScanEdgeList& list : scanEdges) freeSpilled(list);
        const std::uint32_t rows = target->height > 0 ? static_cast<std::uint32_t>(target->height) : 0;
        if (!scanEdges.resize(rows)) scanEdges.freeStorage();  // no lists: nothing recorded
        if (!scanEdges.isEmpty())
            std::memset(static_cast<void*>(scanEdges.data()), 0, scanEdges.size() * sizeof(ScanEdgeList));
    }
    edgeOpen = 0;
    if (fillRule == 0) edgeDown = geom::signedArea2(points, count) < 0 ? 1 : 0;
    edgeSkip = 0;

    const std::int64_t above = static_cast<std::int64_t>(rasterClip.y0) - 1;
    const std::int64_t below = rasterClip.y1;
    for (std::uint64_t k = 0; k < count; ++k) {
        const Point& from = points[(start + k) % count];
        const Point& to = points[(start + k + 1) % count];
        if (from.x == to.x && from.y == to.y) continue;
        if (from.y < above && to.y < above) continue;
        if (from.y > below && to.y > below) continue;
        callback(this, &from, &to, user);
    }
    edgeSkip = 1;
    addEdgePoint(points[start].x, points[start].y);
}

void Painter::addEdgePoint(std::int32_t x, std::int32_t y) {
    x = std::clamp<std::int32_t>(x, -32768, 32767);
    if (!edgeSkip && edgeOpen && y == edgeY) {
        edgeX = x;  // the passage goes on in the same row
        return;
    }
    const std::int64_t wideY = y;
    if (wideY >= static_cast<std::int64_t>(clip.y0) - 1 && wideY <= clip.y1) {
        if (edgeOpen) {
            std::uint8_t dir;
            if (y > edgeY)
                dir = edgeDown ? 1 : 0;
            else if (y < edgeY)
                dir = edgeDown ? 0 : 1;
            else
                dir = 1;
            closeCrossing(edgeX, edgeY, dir);
            if (!edgeSkip) openCrossing(x, y, dir);
        } else {
            openCrossing(x, y, edgeDown ? 0 : 1);
        }
    }
    edgeOpen = 1;
    edgeY = y;
    edgeX = x;
}

void Painter::openCrossing(std::int32_t x, std::int32_t y, std::uint8_t dir) {
    ScanEdgeList* list = listOf(*this, y);
    if (!list || !makeRoom(*list)) return;
    EdgeCrossing& e = list->entries()[list->count];
    e.enterX = static_cast<std::int16_t>(std::clamp<std::int32_t>(x, -32768, 32767));
    e.enterDir = dir;
}

void Painter::closeCrossing(std::int32_t x, std::int32_t y, std::uint8_t dir) {
    ScanEdgeList* list = listOf(*this, y);
    if (!list || !hasRoom(*list)) return;
    EdgeCrossing& e = list->entries()[list->count];
    e.leaveX = static_cast<std::int16_t>(std::clamp<std::int32_t>(x, -32768, 32767));
    e.leaveDir = dir;
    if (e.leaveDir == e.enterDir) {
        e.crossingIndex = list->crossingCount;
        ++list->crossingCount;
    } else {
        e.crossingIndex = 0;
    }
    ++list->count;
}

int Painter::walkEdge(Painter*, const Point* from, const Point* to, void* user) {
    auto* data = static_cast<EdgeWalkData*>(user);
    if (!data || !data->painter || !from || !to) return 0;
    walkEdgePoints(*data->painter, *from, *to);
    return 0;
}

}  // namespace graphics

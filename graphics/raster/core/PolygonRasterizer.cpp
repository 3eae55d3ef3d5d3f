// The edge-flag rasterizer: contours are cut to the clip and stored as edge
// records in 16.16 sub-scanlines; rows are then toggled one at a time.
#include "graphics/raster/core/PolygonRasterizer.h"

#include <cstring>
#include <utility>

#include "base/memory/Memory.h"
#include "base/system/Random.h"

namespace graphics {

namespace {

// x in 16.16 must fit int32 for every pixel of the row, and row * 8 + 7 too.
constexpr std::int32_t kMaxWidth = 32767;
// The largest size keeps sub-scanline numbers well inside int32: setClip's bottom is at most (2^27
// - 1) * 8 = 1073741816.
constexpr std::int32_t kMaxHeight = (1 << 27) - 1;

// Records hold x and dx in 32 bits while the geometry is worked out in 64, so values out of range
// stop at the nearest limit instead of changing sign.
std::int32_t saturate32(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

std::int64_t clamp64(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// (a * 65536) / b truncating toward zero, as the 128-bit quotient cast to
// 64 bits; in 64 bits when the product fits there (any point near the
// surface), where the quotient is the same and no library division runs.
std::int64_t edgeQuotient(std::int64_t a, std::int64_t b) {
    // Below 2^46 the product with 2^16 stays under 2^62. The divisor must not be zero; callers
    // pass a positive height or a slope already tested.
    constexpr std::int64_t kFits = std::int64_t{1} << 46;
    if (a > -kFits && a < kFits) return a * 65536 / b;
    return static_cast<std::int64_t>(static_cast<__int128>(a) * 65536 / b);
}

// Halves away from zero.
std::int32_t roundToPixel(std::int32_t v) {
    // Widened first so that negating INT32_MIN cannot overflow. In 24.8, 384 (1.5) gives 512 >> 8
    // = 2, and -384 gives -2.
    const std::int64_t a = v;
    return static_cast<std::int32_t>(a >= 0 ? (a + 128) >> 8 : -((-a + 128) >> 8));
}

template <class T>
T* allocateZeroed(std::size_t count) {
    // A failed allocation comes back as null, and setSize tests for it. The count is in elements,
    // and T must be a type whose all-zero bytes mean zero.
    void* p = os::Memory::allocate(count * sizeof(T), true);
    if (p) std::memset(p, 0, count * sizeof(T));
    return static_cast<T*>(p);
}

}  // namespace

// A contour point in rasterizer terms.
struct PolygonRasterizer::PointClass {
    // X and Y keep the full unclipped position, so slopes are exact even for points far outside;
    // only index is held to the clip.
    std::int64_t X;      // 16.16 pixels
    std::int64_t Y;      // 16.16 sub-scanlines
    std::int32_t index;  // sub-scanline, held to [top, bottom - 1]
    std::uint32_t code;  // 1 left of x0, 2 right of x1, 4 above, 8 below
};

// Only the capacity is noted here. Until setSize succeeds store_ stays null, and the methods that
// need storage return without doing anything.
PolygonRasterizer::PolygonRasterizer(std::uint32_t capacity) : capacity_(capacity) {}

PolygonRasterizer::~PolygonRasterizer() { freeAll(); }

void PolygonRasterizer::freeAll() {
    delete store_;
    store_ = nullptr;
    os::Memory::free(flags_);
    os::Memory::free(markers_);
    os::Memory::free(edgeBuckets_);
    os::Memory::free(valueBuckets_);
    os::Memory::free(vertexBuckets_);
    flags_ = markers_ = nullptr;
    edgeBuckets_ = valueBuckets_ = vertexBuckets_ = nullptr;
    // A zero size makes the next setSize allocate again, even for the size that has just failed.
    // The bucket range is emptied too, since clearBuckets must not write through the freed arrays.
    width_ = height_ = 0;
    firstRow_ = INT_MAX;
    lastRow_ = INT_MIN;
    bucketLow_ = INT_MAX;
    bucketHigh_ = INT_MIN;
}

// An unchanged size keeps the edges and the clip; any other size drops both, so setClip has to be
// called again afterwards. A size out of range leaves the object without storage.
void PolygonRasterizer::setSize(std::int32_t width, std::int32_t height) {
    if (width == width_ && height == height_) return;
    freeAll();
    if (width <= 0 || height <= 0 || width > kMaxWidth || height > kMaxHeight) return;
    // The row buffers are longer than the width because toggles and marks may land on index width
    // itself, where those beyond the right side are held.
    const std::size_t length = static_cast<std::size_t>(width) + 3;
    const std::size_t rows = static_cast<std::size_t>(height);
    flags_ = allocateZeroed<std::uint8_t>(length);
    markers_ = allocateZeroed<std::uint8_t>(length);
    edgeBuckets_ = allocateZeroed<std::int32_t>(rows);
    valueBuckets_ = allocateZeroed<std::int32_t>(rows);
    vertexBuckets_ = allocateZeroed<std::int32_t>(rows);
    EdgeStore* s = nullptr;
    try {
        s = new EdgeStore;
    } catch (...) {
        s = nullptr;
    }
    // All or nothing: if one buffer or reservation fails, everything is released and the size
    // stays 0. The new store is not yet in store_, so freeAll would not delete it.
    if (!flags_ || !markers_ || !edgeBuckets_ || !valueBuckets_ || !vertexBuckets_ || !s ||
        !s->edges.reserve(capacity_) || !s->valueEdges.reserve(capacity_) ||
        !s->vertices.reserve(capacity_)) {
        delete s;
        freeAll();
        return;
    }
    store_ = s;
    width_ = width;
    height_ = height;
}

// Applies to contours added later; records already stored keep the clip they were cut to. Returns
// false when there is no storage.
bool PolygonRasterizer::setClip(const Rect& r) {
    if (!store_) return false;
    EdgeStore& s = *store_;
    // Each side is held to the size as well, so that a clip far outside
    // stays empty without overflowing the sub-scanline numbers.
    auto hold = [](std::int32_t v, std::int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    s.x0 = hold(r.x0, width_);
    s.x1 = hold(r.x1, width_);
    const std::int32_t y0 = hold(r.y0, height_);
    const std::int32_t y1 = hold(r.y1, height_);
    // Top is one sub-scanline above the clip because an edge covers the indices after its upper
    // end up to its lower one. For rows 2 to 5, top is 15 and bottom 40, so edges cover at most 16
    // to 39.
    s.top = y0 * 8 - 1;
    s.bottom = y1 * 8;
    s.x0Fixed = static_cast<std::int64_t>(s.x0) << 16;
    s.x1Fixed = static_cast<std::int64_t>(s.x1) << 16;
    s.topFixed = static_cast<std::int64_t>(s.top) << 16;
    s.bottomFixed = static_cast<std::int64_t>(s.bottom) << 16;
    return true;
}

// --- 16.16 arithmetic ------------------------------------------------------
// Products are taken in 128 bits: points far outside the surface (up to the
// whole 24.8 range) would overflow 64.

std::int64_t PolygonRasterizer::fixedMulAdd(std::int64_t a, std::int32_t b, std::int64_t c, std::int64_t e) {
    // In 64 bits while nothing overflows there: the same truncated quotient
    // and the same saturated sum.
    std::int64_t product = 0;
    std::int64_t sum = 0;
    // The result is a moved from position c (16.16) to the whole sub-scanline b at e per
    // sub-scanline. Here t is that distance in 16.16.
    const std::int64_t t = static_cast<std::int64_t>(b) * 65536 - c;
    if (c > -(std::int64_t{1} << 61) && c < (std::int64_t{1} << 61) &&
        !__builtin_mul_overflow(t, e, &product) && !__builtin_add_overflow(a, product / 65536, &sum))
        return sum;
    // The slow path divides rather than shifts, so that it truncates toward zero just like the
    // fast one.
    const __int128 d = (static_cast<__int128>(b) * 65536 - c) * e / 65536;
    const __int128 v = a + d;
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

std::int64_t PolygonRasterizer::fixedDiv(std::int64_t a, std::int64_t b) {
    // A zero divisor yields 0 rather than a trap. Unlike edgeQuotient, the quotient saturates to
    // the 64-bit range.
    if (b == 0) return 0;
    const __int128 v = static_cast<__int128>(a) * 65536 / b;
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

// The mask keeps the low 15 bits, so the result is 0 to 32767 whatever the sign of the source.
std::int32_t PolygonRasterizer::randomWord() { return os::randomInt() & 0x7FFF; }

// --- Adding contours ---------------------------------------------------------

void PolygonRasterizer::pushEdge(std::int32_t first, std::int32_t last, std::int64_t x, std::int64_t dx,
                                 std::uint8_t soft, std::uint8_t markerOnly) {
    // Both ends are inclusive, and an empty range is dropped silently, so callers may pass
    // stretches that clipping has reduced to nothing. Once the store is full nothing more is
    // taken.
    if (first > last || store_->full) return;
    EdgeRecord e;
    e.last = last;
    e.first = first;
    e.x = saturate32(x);
    e.dx = saturate32(dx);
    // Links are set only by prepare; 0 means the end of a list.
    e.next = 0;
    e.soft = soft;
    e.markerOnly = markerOnly;
    // The flag makes the later pushes of this contour do nothing and tells addClosed to take the
    // contour back.
    if (!store_->edges.pushBack(e)) store_->full = true;
}

void PolygonRasterizer::pushVertex(const Point& p) {
    if (store_->full) return;
    VertexRecord v{roundToPixel(p.x), roundToPixel(p.y), 0};
    if (!store_->vertices.pushBack(v)) store_->full = true;
}

// Cuts an edge that leaves the clip at the left or right into up to three stretches. The outer
// parts become vertical edges on the boundary instead of vanishing, so each sub-scanline still
// gets its toggle and the parity to the right holds. The caller ensures that u.index < l.index and
// that the ends are not both beyond the same side.
void PolygonRasterizer::addClippedEdge(const PointClass& u, const PointClass& l, std::uint8_t soft) {
    const EdgeStore& s = *store_;
    const std::int64_t spanX = l.X - u.X;
    const std::int64_t spanY = l.Y - u.Y;  // > 0
    const std::int64_t dx64 = edgeQuotient(spanX, spanY);

    // The boundaries an end lies beyond, in the order the edge meets them
    // going down.
    struct Crossing {
        std::int64_t boundary;
        std::int32_t k;
        bool byUpper;
    };
    Crossing crossing[2];
    int n = 0;
    // With x0 = 10, x1 = 20 and an edge from (0, 0) to (30, 30) in pixels and sub-scanlines, the
    // crossings fall at k = 10 and 20. The stretches are 1..10 on x0, 11..20 sloped and 21..30 on
    // x1.
    const bool toRight = spanX > 0;
    if (toRight) {
        if (u.code & 1) crossing[n++] = {s.x0Fixed, 0, true};
        if (l.code & 2) crossing[n++] = {s.x1Fixed, 0, false};
    } else {
        if (u.code & 2) crossing[n++] = {s.x1Fixed, 0, true};
        if (l.code & 1) crossing[n++] = {s.x0Fixed, 0, false};
    }
    // Without a crossing, crossing[n - 1] below would read before the array.
    if (n == 0) return;
    for (int i = 0; i < n; ++i) {
        std::int64_t y;
        // A slope that truncates to zero in 16.16 cannot be divided by. The edge then moves so
        // little per sub-scanline that the middle of its height serves as the crossing.
        if (dx64 == 0)
            y = u.Y + spanY / 2;
        else
            y = u.Y + edgeQuotient(crossing[i].boundary - u.X, dx64);
        // The comparisons with top and bottom come before the narrowing cast. Holding k between
        // the two end indices makes the stretches join end to end, so no sub-scanline is lost or
        // toggled twice.
        std::int64_t k = fixedFloor(y);
        if (y < s.topFixed) k = s.top;
        if (y >= s.bottomFixed) k = s.bottom - 1;
        crossing[i].k = static_cast<std::int32_t>(clamp64(k, u.index, l.index));
    }

    // A record's dx has 32 bits, so about 32767 pixels per sub-scanline is the steepest step it
    // can hold; beyond that the step would be saturated and x would drift.
    const bool fits = dx64 >= INT32_MIN && dx64 <= INT32_MAX;
    const double slope = static_cast<double>(spanX) / static_cast<double>(spanY);
    auto xAt = [&](std::int32_t k) {
        double v =
            static_cast<double>(u.X) + (static_cast<double>(k) * 65536.0 - static_cast<double>(u.Y)) * slope;
        // Converting an out-of-range double to an integer is undefined. The limit of 4.0e18 also
        // keeps the difference of two results, at most 8.0e18, inside 64 bits.
        if (v < -4.0e18) v = -4.0e18;
        if (v > 4.0e18) v = 4.0e18;
        return static_cast<std::int64_t>(v);
    };
    auto sloped = [&](std::int32_t first, std::int32_t last, bool middle) {
        if (first > last) return;
        if (fits) {
            // The start is held to the clip because a truncated slope can put it slightly past a
            // boundary.
            const std::int64_t x = clamp64(fixedMulAdd(u.X, first, u.Y, dx64), s.x0Fixed, s.x1Fixed);
            pushEdge(first, last, x, dx64, soft, 0);
            return;
        }
        // Nearly horizontal: 16.16 steps from the edge's far end would be
        // off by whole pixels, so both ends are found in double precision.
        const std::int32_t start = middle ? first - 1 : first;
        const std::int64_t x = clamp64(xAt(first), s.x0Fixed, s.x1Fixed);
        std::int64_t dx = 0;
        // A stretch of one sub-scanline has no second point to step to and keeps dx at 0, which
        // also avoids dividing by zero.
        if (last > start) dx = (xAt(last) - xAt(start)) / (last - start);
        pushEdge(first, last, x, dx, soft, 0);
    };
    auto vertical = [&](std::int32_t first, std::int32_t last, std::int64_t boundary) {
        pushEdge(first, last, boundary, 0, soft, 0);
    };

    // With a single crossing a and b are the same one: the first branch emits the part above it
    // and the last branch the part below.
    const Crossing& a = crossing[0];
    const Crossing& b = crossing[n - 1];
    if (a.byUpper)
        vertical(u.index + 1, a.k, a.boundary);
    else
        sloped(u.index + 1, a.k, false);
    if (n == 2) sloped(a.k + 1, b.k, true);
    if (!b.byUpper)
        vertical(b.k + 1, l.index, b.boundary);
    else
        sloped(b.k + 1, l.index, false);
}

// Turns one contour side into toggling records, a marker record, or both. Direction is dropped by
// sorting the ends, so only parity matters, not winding.
void PolygonRasterizer::addEdge(const PointClass& p, const PointClass& q, std::uint8_t soft) {
    const EdgeStore& s = *store_;
    if ((p.code & q.code) & 12) return;  // both above or both below
    // The upper end is left out and the lower one included, so a corner shared by two edges is
    // toggled once. From index 5 to 9 the edge covers 6 to 9, and one going on from 9 to 12 starts
    // at 10.
    if (p.index != q.index) {
        const PointClass& u = p.index < q.index ? p : q;
        const PointClass& l = p.index < q.index ? q : p;
        // Wholly to the right of the clip: the edge still toggles, but at the right boundary. The
        // next branch does the same on the left, where the toggle decides whether the row begins
        // inside.
        if (u.code & l.code & 2) {
            pushEdge(u.index + 1, l.index, s.x1Fixed, 0, soft, 0);
        } else if (u.code & l.code & 1) {
            pushEdge(u.index + 1, l.index, s.x0Fixed, 0, soft, 0);
        } else if ((u.code | l.code) & 3) {
            addClippedEdge(u, l, soft);
        } else {
            const std::int64_t dx = edgeQuotient(l.X - u.X, l.Y - u.Y);
            // X is taken at the first whole sub-scanline below the upper end, not at the end
            // itself.
            const std::int64_t x = clamp64(fixedMulAdd(u.X, u.index + 1, u.Y, dx), s.x0Fixed, s.x1Fixed);
            pushEdge(u.index + 1, l.index, x, dx, soft, 0);
        }
    }
    // Nearly horizontal edges toggle little or nothing; the marker record
    // still marks their pixels.
    if (((p.code | q.code) & 3) == 0 && (p.index >> 3) == (q.index >> 3)) {
        const std::int32_t row = p.index >> 3;
        // An index held to top belongs to the row above the clip and fails this test: top 15 gives
        // row 1, and 8 is not above 15.
        if (row * 8 > s.top && row * 8 < s.bottom) {
            const std::int64_t lo = p.X < q.X ? p.X : q.X;
            const std::int64_t hi = p.X < q.X ? q.X : p.X;
            // In a marker record x and dx are not a start and a step but the left and right ends
            // of the pixels to mark. stepRow reads them that way when markerOnly is set.
            pushEdge(row * 8, row * 8, lo, hi, soft, 1);
        }
    }
}

// Stores an edge with two values interpolated along it. X is not cut to the clip, only the
// sub-scanline range is. The indices must differ, which makes spanY positive.
void PolygonRasterizer::pushValueEdge(const PointClass& p, const PointClass& q, const std::int32_t* vp,
                                      const std::int32_t* vq) {
    if (store_->full) return;
    const bool pUpper = p.index < q.index;
    const PointClass& u = pUpper ? p : q;
    const PointClass& l = pUpper ? q : p;
    const std::int32_t* vu = pUpper ? vp : vq;
    const std::int32_t* vl = pUpper ? vq : vp;
    const std::int64_t spanY = l.Y - u.Y;
    const std::int32_t first = u.index + 1;
    ValueEdgeRecord r;
    r.first = first;
    r.last = l.index;
    const std::int64_t dx = edgeQuotient(l.X - u.X, spanY);
    r.x = saturate32(fixedMulAdd(u.X, first, u.Y, dx));
    r.dx = saturate32(dx);
    for (int j = 0; j < 2; ++j) {
        // The height is in 16.16, so the factor 65536 gives a step per whole sub-scanline. From 0
        // to 1000 over 4 sub-scanlines it is 1000 * 65536 / 262144 = 250.
        const std::int64_t step =
            (static_cast<std::int64_t>(vl[j]) - static_cast<std::int64_t>(vu[j])) * 65536 / spanY;
        r.step[j] = static_cast<std::int32_t>(step);
        r.value[j] = static_cast<std::int32_t>(fixedMulAdd(vu[j], first, u.Y, step));
    }
    r.next = 0;
    if (!store_->valueEdges.pushBack(r)) store_->full = true;
}

void PolygonRasterizer::addContour(const Point* points, std::uint16_t count, const std::int32_t* values,
                                   std::uint16_t softMask) {
    addClosed(points, count, values, softMask);
}

// Values, if given, holds two numbers per point. Bit i of softMask belongs to the side that starts
// at point i. After a contour has failed to fit, further ones are refused until reset or a new
// size.
void PolygonRasterizer::addClosed(const Point* points, std::uint32_t count, const std::int32_t* values,
                                  std::uint16_t softMask) {
    if (!store_ || store_->full || !points || count == 0) return;
    const EdgeStore& s = *store_;
    // Top + 1 is the first sub-scanline of the clip, so this catches a clip without rows as well
    // as one without columns.
    if (s.x0 >= s.x1 || s.top + 1 >= s.bottom) return;

    auto classify = [&](const Point& pt) {
        PointClass c;
        // Adding 128 shifts by half a pixel, so whole coordinates fall on pixel centres. A
        // coordinate of 256 (1.0) becomes 98304, or 1.5 pixels, in X, and 786432, or 12
        // sub-scanlines, in Y.
        c.X = (static_cast<std::int64_t>(pt.x) + 128) * 256;
        c.Y = (static_cast<std::int64_t>(pt.y) + 128) * 2048;
        c.code = 0;
        if (c.X < s.x0Fixed) c.code |= 1;
        if (c.X >= s.x1Fixed) c.code |= 2;
        if (c.Y < s.topFixed) c.code |= 4;
        if (c.Y >= s.bottomFixed) c.code |= 8;
        if (c.code & 4)
            c.index = s.top;
        else if (c.code & 8)
            c.index = s.bottom - 1;
        else
            c.index = static_cast<std::int32_t>(fixedFloor(c.Y));
        return c;
    };

    // A contour that does not fit is taken back whole: a part of one would
    // fill the rest of its rows.
    const std::uint32_t edgesBefore = store_->edges.size();
    const std::uint32_t valuesBefore = store_->valueEdges.size();
    const std::uint32_t verticesBefore = store_->vertices.size();
    struct Rollback {
        PolygonRasterizer::EdgeStore& s;
        std::uint32_t e, v, n;
        ~Rollback() {
            if (!s.full) return;
            s.edges.resize(e);
            s.valueEdges.resize(v);
            s.vertices.resize(n);
        }
    } rollback{*store_, edgesBefore, valuesBefore, verticesBefore};

    PointClass first = classify(points[0]);
    PointClass p = first;
    // The last point is joined to the first, so callers need not repeat it. A single point toggles
    // nothing, but inside the clip it leaves a marker on its pixel.
    for (std::uint32_t i = 0; i < count; ++i) {
        const PointClass q = i + 1 < count ? classify(points[i + 1]) : first;
        if (values && p.code == 0) pushVertex(points[i]);
        // The mask has 16 bits, so later sides are never soft; the test on i also keeps the shift
        // count valid.
        const std::uint8_t soft = (i < 16 && ((softMask >> i) & 1)) ? 1 : 0;
        addEdge(p, q, soft);
        p = q;
    }
    if (!values) return;
    p = first;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t j = i + 1 < count ? i + 1 : 0;
        const PointClass q = classify(points[j]);
        // Sides with equal indices cross no sub-scanline and could have zero height, by which
        // pushValueEdge would divide.
        if (p.index != q.index) pushValueEdge(p, q, values + 2 * i, values + 2 * j);
        p = q;
    }
}

void PolygonRasterizer::addPolygon(const Point* points, std::int32_t count) {
    // Not limited to the 16-bit counts of contour lists: a long outline is
    // added whole.
    if (count <= 0) return;
    addClosed(points, static_cast<std::uint32_t>(count), nullptr, 0);
}

// The points of all contours lie one after another and a count of 0 ends the list. With counts 4,
// 3, 0 the contours use points 0 to 3 and 4 to 6.
void PolygonRasterizer::addContours(const Point* points, const std::uint16_t* counts) {
    if (!points || !counts) return;
    for (; *counts != 0; ++counts) {
        addContour(points, *counts, nullptr, 0);
        points += *counts;
    }
}

// --- Rows ----------------------------------------------------------------------

void PolygonRasterizer::clearBuckets() {
    // One range covers all three arrays and spans every row that prepare linked to, so clearing it
    // costs only the used rows. Entries outside it are already zero.
    if (bucketLow_ <= bucketHigh_) {
        const std::size_t n = static_cast<std::size_t>(bucketHigh_ - bucketLow_ + 1);
        std::memset(edgeBuckets_ + bucketLow_, 0, n * sizeof(std::int32_t));
        std::memset(valueBuckets_ + bucketLow_, 0, n * sizeof(std::int32_t));
        std::memset(vertexBuckets_ + bucketLow_, 0, n * sizeof(std::int32_t));
    }
    bucketLow_ = INT_MAX;
    bucketHigh_ = INT_MIN;
}

// Sorts the records into lists by starting row and finds the rows to walk. Call it after the last
// contour and before the first stepRow. Without edges firstRow_ stays above lastRow_, which means
// there is nothing to walk.
void PolygonRasterizer::prepare() {
    firstRow_ = INT_MAX;
    lastRow_ = INT_MIN;
    if (!store_) return;
    // A second prepare without reset must not link records twice.
    clearBuckets();
    auto useRow = [&](std::int32_t row) {
        if (row < bucketLow_) bucketLow_ = row;
        if (row > bucketHigh_) bucketHigh_ = row;
    };

    EdgeRecord* edges = store_->edges.data();
    const std::uint32_t edgeCount = store_->edges.size();
    for (std::uint32_t i = 0; i < edgeCount; ++i) {
        EdgeRecord& e = edges[i];
        const std::int32_t row = e.first >> 3;
        if (row < 0 || row >= height_ || e.last < e.first) continue;
        // Links are record numbers plus one, so that zeroed buckets mean empty lists. Each record
        // goes in at the head: record 0 with first = 21 lands in row 2 as link 1.
        e.next = edgeBuckets_[row];
        edgeBuckets_[row] = static_cast<std::int32_t>(i + 1);
        useRow(row);
        if (row < firstRow_) firstRow_ = row;
        const std::int32_t lastRow = e.last >> 3;
        if (lastRow > lastRow_) lastRow_ = lastRow < height_ ? lastRow : height_ - 1;
    }

    ValueEdgeRecord* values = store_->valueEdges.data();
    const std::uint32_t valueCount = store_->valueEdges.size();
    for (std::uint32_t i = 0; i < valueCount && firstRow_ <= lastRow_; ++i) {
        ValueEdgeRecord& v = values[i];
        std::int32_t row = v.first >> 3;
        if ((v.last >> 3) < firstRow_ || row > lastRow_ || v.last < v.first) continue;
        if (row < firstRow_) {
            // A value edge starting above the first used row would sit in a bucket that a walk
            // from firstRow_ never visits, so it is moved down. With firstRow_ = 4 and first = 29,
            // it advances 32 - 29 = 3 steps.
            const std::int64_t missing = static_cast<std::int64_t>(firstRow_) * 8 - v.first;
            v.x = static_cast<std::int32_t>(v.x + missing * v.dx);
            for (int j = 0; j < 2; ++j)
                v.value[j] = static_cast<std::int32_t>(v.value[j] + missing * v.step[j]);
            v.first = firstRow_ * 8;
            row = firstRow_;
        }
        v.next = valueBuckets_[row];
        valueBuckets_[row] = static_cast<std::int32_t>(i + 1);
        useRow(row);
    }

    VertexRecord* vertices = store_->vertices.data();
    const std::uint32_t vertexCount = store_->vertices.size();
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        VertexRecord& v = vertices[i];
        // A point inside the clip by its code can still round to a row outside: with the clip at
        // row 0, y = -160 lies exactly on top and rounds to row -1.
        if (v.y < 0 || v.y >= height_) continue;
        v.next = vertexBuckets_[v.y];
        vertexBuckets_[v.y] = static_cast<std::int32_t>(i + 1);
        useRow(v.y);
    }
}

namespace {

// Toggles sub-scanlines s0..s1 of one edge starting from x (at s0); returns
// the pixels of x at s0 and s1, held to [0, width].
struct Toggled {
    std::int32_t a;
    std::int32_t b;
};

inline std::int32_t holdPixel(std::int64_t v, std::int32_t width) {
    return v < 0 ? 0 : (v > width ? width : static_cast<std::int32_t>(v));
}

// Bit s of a flag byte stands for sub-scanline s. Exclusive-or makes two edges that meet on the
// same pixel and sub-scanline cancel out.
inline Toggled toggle(std::uint8_t* flags, std::int32_t width, std::int64_t x, std::int64_t dx,
                      std::int32_t s0, std::int32_t s1) {
    const std::int64_t xa = x;
    // x is linear in s, so its ends bound it: an edge whose toggles all
    // fall inside the row (nearly every one) needs no holding, and one that
    // crosses the whole row takes its eight toggles without the loop's tests.
    const std::int64_t xe = x + static_cast<std::int64_t>(s1 - s0) * dx;
    const std::int64_t lo = xa < xe ? xa : xe;
    const std::int64_t hi = xa < xe ? xe : xa;
    constexpr std::int64_t kLastOffset = 57344;
    // The 57344 added to hi is 7/8 of a pixel, taken as the largest sub-scanline offset, so the
    // unchecked writes below stay left of index width.
    if (lo >= 0 && hi + kLastOffset < (static_cast<std::int64_t>(width) << 16)) {
        constexpr const std::int32_t* off = PolygonRasterizer::kSubScanlineOffset;
        const std::int64_t pixel = lo >> 16;
        // The mask selects bits s0 to s1: for 2 and 5 it is 0xFC & 0x3F = 0x3C.
        if (pixel == (hi + kLastOffset) >> 16) {
            // A steep edge: its toggles all land in one byte, each on a bit
            // of its own, so one exclusive-or does them all instead of a
            // chain of them on one address.
            flags[pixel] ^= static_cast<std::uint8_t>((0xFFu << s0) & (0xFFu >> (7 - s1)));
        } else if (pixel + 1 == (hi + kLastOffset) >> 16) {
            // Two bytes: the bits are sorted between them in registers.
            std::uint32_t right = 0;
            // Each position is in pixel or pixel + 1, so the difference is 0 or 1 and becomes bit
            // s of right.
            for (std::int32_t s = s0; s <= s1; ++s, x += dx)
                right |= static_cast<std::uint32_t>(((x + off[s]) >> 16) - pixel) << s;
            const std::uint32_t all = (0xFFu << s0) & (0xFFu >> (7 - s1));
            flags[pixel] ^= static_cast<std::uint8_t>(all & ~right);
            flags[pixel + 1] ^= static_cast<std::uint8_t>(right);
        } else if (s0 == 0 && s1 == 7) {
            flags[(x + off[0]) >> 16] ^= 1u;
            flags[(x + dx + off[1]) >> 16] ^= 2u;
            flags[(x + 2 * dx + off[2]) >> 16] ^= 4u;
            flags[(x + 3 * dx + off[3]) >> 16] ^= 8u;
            flags[(x + 4 * dx + off[4]) >> 16] ^= 16u;
            flags[(x + 5 * dx + off[5]) >> 16] ^= 32u;
            flags[(x + 6 * dx + off[6]) >> 16] ^= 64u;
            flags[(x + 7 * dx + off[7]) >> 16] ^= 128u;
        } else {
            for (std::int32_t s = s0; s <= s1; ++s, x += dx)
                flags[(x + off[s]) >> 16] ^= static_cast<std::uint8_t>(1u << s);
        }
        return {static_cast<std::int32_t>(xa >> 16), static_cast<std::int32_t>(xe >> 16)};
    }
    for (std::int32_t s = s0;; ++s) {
        // A toggle that rounding carries past the row is held at its end, so
        // the parity of the row stays right.
        const std::int32_t px = holdPixel((x + PolygonRasterizer::kSubScanlineOffset[s]) >> 16, width);
        flags[px] ^= static_cast<std::uint8_t>(1u << s);
        // Leaving before the step keeps x at sub-scanline s1, which the return value needs.
        if (s == s1) break;
        x += dx;
    }
    return {holdPixel(xa >> 16, width), holdPixel(x >> 16, width)};
}

// The range only grows here and both its ends are inclusive, so the caller has to start it empty,
// with min above max.
inline void widen(PolygonRasterizer::XRange& range, std::int32_t a, std::int32_t b) {
    const std::int32_t lo = a < b ? a : b;
    const std::int32_t hi = a < b ? b : a;
    if (lo < range.min) range.min = lo;
    if (hi > range.max) range.max = hi;
}

// Marker 2 is soft and 1 is not. Soft overwrites, while the other fills only zero bytes, so soft
// wins in whatever order edges come.
inline void mark(std::uint8_t* markers, std::int32_t a, std::int32_t b, std::uint8_t soft) {
    if (a > b) std::swap(a, b);
    if (soft) {
        std::memset(markers + a, 2, static_cast<std::size_t>(b - a + 1));
    } else {
        for (std::int32_t i = a; i <= b; ++i)
            if (markers[i] == 0) markers[i] = 1;
    }
}

}  // namespace

// Rows must be stepped in ascending order with the same active lists, since each call leaves the
// edges positioned for the next row. Flags are only toggled here, never cleared, so the row buffer
// has to be zero beforehand.
void PolygonRasterizer::stepRow(std::int32_t row, ActiveEdges& active, ActiveEdges& activeValues,
                                XRange& range, SpanEnds* spanEnds, bool withMarkers) {
    if (!store_ || row < 0 || row >= height_) return;
    EdgeRecord* edges = store_->edges.data();
    const std::int32_t w = width_;
    std::uint8_t* flags = flags_;

    // Edges from earlier rows.
    std::int32_t prev = 0;
    // Carried-over edges go first: edges starting in this row are appended to the same list below
    // and would otherwise be toggled twice.
    for (std::int32_t link = active.head; link != 0;) {
        EdgeRecord& e = edges[link - 1];
        const std::int32_t next = e.next;
        const bool ends = (e.last >> 3) <= row;
        // An edge with last = 21 ends in row 2 at sub-scanline 5, so only bits 0 to 5 are toggled
        // there.
        const std::int32_t s1 = ends ? (e.last & 7) : 7;
        const Toggled t = toggle(flags, w, e.x, e.dx, 0, s1);
        widen(range, t.a, t.b);
        if (withMarkers) mark(markers_, t.a, t.b, e.soft);
        if (ends) {
            // Finished edges are unlinked through prev. When the only edge ends, head and tail
            // both become 0.
            if (prev)
                edges[prev - 1].next = next;
            else
                active.head = next;
            if (active.tail == link) active.tail = prev;
        } else {
            // Moves x to sub-scanline 0 of the next row. The record itself changes, so a prepared
            // set serves one walk. Unsigned arithmetic is used because signed overflow would be
            // undefined.
            e.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(e.x) +
                                            8u * static_cast<std::uint32_t>(e.dx));
            prev = link;
        }
        link = next;
    }

    // Edges that start in this row.
    std::int32_t link = edgeBuckets_[row];
    // The bucket is emptied as it is taken, so its edges cannot be started a second time.
    edgeBuckets_[row] = 0;
    while (link != 0) {
        EdgeRecord& e = edges[link - 1];
        const std::int32_t next = e.next;
        // Marker records live in one row only: they toggle nothing and never join the active list.
        if (e.markerOnly) {
            if (withMarkers) {
                const std::int32_t a = holdPixel(e.x >> 16, w);
                const std::int32_t b = holdPixel(e.dx >> 16, w);
                mark(markers_, a, b, e.soft);
                // Walked with the row, so that its marker bytes are cleared.
                widen(range, a, b);
            }
            link = next;
            continue;
        }
        const std::int32_t s0 = e.first & 7;
        const bool ends = (e.last >> 3) <= row;
        const std::int32_t s1 = ends ? (e.last & 7) : 7;
        const Toggled t = toggle(flags, w, e.x, e.dx, s0, s1);
        widen(range, t.a, t.b);
        if (withMarkers) mark(markers_, t.a, t.b, e.soft);
        if (!ends) {
            // An edge starting inside the row has fewer steps to the next one: first = 21 gives s0
            // = 5, and 3 steps lead to 24, the start of row 3.
            e.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(e.x) +
                                            static_cast<std::uint32_t>(8 - s0) *
                                                static_cast<std::uint32_t>(e.dx));
            // The old link led to the rest of the bucket; left in place, it would pull those edges
            // into the active list.
            e.next = 0;
            if (active.tail)
                edges[active.tail - 1].next = link;
            else
                active.head = link;
            active.tail = link;
        }
        link = next;
    }

    // Value edges: the middle of each one's stretch in this row is a span
    // end candidate.
    ValueEdgeRecord* values = store_->valueEdges.data();
    auto offer = [&](ValueEdgeRecord& v, std::int32_t s0, std::int32_t s1) {
        if (!spanEnds) return;
        const std::int64_t n = s1 - s0;
        SpanEnd mid;
        // Doubling before the halving keeps the half step of an odd n: from x = 0 with dx = 100
        // over sub-scanlines 0 to 7 the middle is 700 / 2 = 350.
        mid.x = static_cast<std::int32_t>((2 * static_cast<std::int64_t>(v.x) + n * v.dx) / 2);
        for (int j = 0; j < 2; ++j)
            mid.value[j] =
                static_cast<std::int32_t>((2 * static_cast<std::int64_t>(v.value[j]) + n * v.step[j]) / 2);
        // The outermost candidates win and bring their values with them; on a tie the earlier one
        // stays.
        if (mid.x < spanEnds->left.x) spanEnds->left = mid;
        if (mid.x > spanEnds->right.x) spanEnds->right = mid;
    };
    auto advance = [](ValueEdgeRecord& v, std::int32_t steps) {
        v.x = static_cast<std::int32_t>(v.x + static_cast<std::int64_t>(steps) * v.dx);
        for (int j = 0; j < 2; ++j)
            v.value[j] = static_cast<std::int32_t>(v.value[j] + static_cast<std::int64_t>(steps) * v.step[j]);
    };
    prev = 0;
    for (std::int32_t l = activeValues.head; l != 0;) {
        ValueEdgeRecord& v = values[l - 1];
        const std::int32_t next = v.next;
        const bool ends = (v.last >> 3) <= row;
        // Without spanEnds nothing is offered, but the edges still advance, so a later row that
        // asks for span ends finds them in place.
        offer(v, 0, ends ? (v.last & 7) : 7);
        if (ends) {
            if (prev)
                values[prev - 1].next = next;
            else
                activeValues.head = next;
            if (activeValues.tail == l) activeValues.tail = prev;
        } else {
            advance(v, 8);
            prev = l;
        }
        l = next;
    }
    link = valueBuckets_[row];
    valueBuckets_[row] = 0;
    while (link != 0) {
        ValueEdgeRecord& v = values[link - 1];
        const std::int32_t next = v.next;
        const std::int32_t s0 = v.first & 7;
        const bool ends = (v.last >> 3) <= row;
        offer(v, s0, ends ? (v.last & 7) : 7);
        if (!ends) {
            advance(v, 8 - s0);
            v.next = 0;
            if (activeValues.tail)
                values[activeValues.tail - 1].next = link;
            else
                activeValues.head = link;
            activeValues.tail = link;
        }
        link = next;
    }
}

// Zeroes the markers on the pixels of this row's contour corners. It has to follow stepRow for the
// same row, which would otherwise set them again, and it works once per prepare because it empties
// the bucket.
void PolygonRasterizer::clearVertexMarkers(std::int32_t row) {
    if (!store_ || row < 0 || row >= height_) return;
    const VertexRecord* vertices = store_->vertices.data();
    const std::int32_t length = bufferLength();
    std::int32_t link = vertexBuckets_[row];
    vertexBuckets_[row] = 0;
    while (link != 0) {
        const VertexRecord& v = vertices[link - 1];
        // X can be -1 for a point inside the clip: x = -128 classifies as exactly 0, but rounding
        // halves away from zero gives pixel -1.
        if (v.x >= 0 && v.x < length) markers_[v.x] = 0;
        link = v.next;
    }
}

// Makes the object ready for a new set of contours, with size and clip kept. The buckets are
// cleared along with the records, since leftover links would point at records that no longer
// exist.
void PolygonRasterizer::reset() {
    firstRow_ = INT_MAX;
    lastRow_ = INT_MIN;
    if (!store_) return;
    clearBuckets();
    store_->edges.resize(0);
    store_->valueEdges.resize(0);
    store_->vertices.resize(0);
    // Only here and through a new store is the flag lifted, so contours refused after an overflow
    // are accepted again.
    store_->full = false;
}

}  // namespace graphics

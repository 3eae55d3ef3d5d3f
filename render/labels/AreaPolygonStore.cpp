#include "render/labels/AreaPolygonStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace render {

namespace {

using Wide = __int128;

// Room for at least n elements without changing the contents; grows by half
// again so that a ring glued piece after piece is not copied every time.
template <class T>
bool ensureCapacity(os::Vector<T>& v, std::uint32_t n) {
    if (v.capacity() >= n) return true;
    const std::uint64_t grown = std::uint64_t{v.capacity()} + v.capacity() / 2;
    if (grown > n && grown <= UINT32_MAX && v.reserve(static_cast<std::uint32_t>(grown))) return true;
    return v.reserve(n);
}

template <class T>
std::uint32_t capacityBytes(const os::Vector<T>& v) {
    return static_cast<std::uint32_t>(std::uint64_t{v.capacity()} * sizeof(T)) & ~3u;
}

std::int64_t span(std::int32_t from, std::int32_t to) { return std::int64_t{to} - from; }

}  // namespace

AreaRing::AreaRing(const os::Point* points, std::uint32_t count, std::int32_t objectKey,
                   const os::String& name)
    : objectKey_(objectKey), name_(name) {
    if (!points) count = 0;
    // A closing point equal to the first adds nothing, and left in place it
    // would make the first corner look like a repeat and be dropped.
    while (count > 1 && points[count - 1] == points[0]) --count;
    if (count < 3) return;
    if (!points_.reserve(count) || !verticalEdges_.reserve(count) || !horizontalEdges_.reserve(count)) {
        makeEmpty();
        return;
    }

    // Every ring runs the same way round, so that the shared borders of two
    // pieces run in opposite directions.  Wide: a term can pass 64 bits.
    Wide orientation = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const os::Point& p = points[i];
        const os::Point& q = points[i + 1 == count ? 0 : i + 1];
        orientation += static_cast<Wide>(span(p.x, q.x)) * (std::int64_t{q.y} + p.y);
    }
    const bool reversed = orientation > 0;
    auto source = [&](std::uint32_t j) -> const os::Point& { return points[reversed ? count - 1 - j : j]; };

    // Q: the last point taken, or before any, the point before the first.
    os::Point last = source(count - 1);
    for (std::uint32_t j = 0; j < count; ++j) {
        const os::Point& p = source(j);
        const os::Point& next = source(j + 1 == count ? 0 : j + 1);
        if (p == next || p == last || (p.x == next.x && p.x == last.x) || (p.y == next.y && p.y == last.y))
            continue;
        points_.pushBack(p);
        last = p;
    }
    // The rebuild also indexes the edge from the last point back to the
    // first, which a border between two pieces may just as well be.
    if (points_.size() >= 3) rebuildEdges();
    if (points_.size() < 3) makeEmpty();
}

void AreaRing::makeEmpty() {
    points_.resize(0);
    verticalEdges_.resize(0);
    horizontalEdges_.resize(0);
    bounds_ = os::Rect();
    center_ = kNoAreaCenter;
}

void AreaRing::rebuildEdges() {
    verticalEdges_.resize(0);
    horizontalEdges_.resize(0);
    bounds_ = os::Rect();
    std::uint32_t k = 0;
    while (k < points_.size()) {
        const os::Point p = points_[k];
        const os::Point q = at(k + 1);
        if (p == q) {
            points_.eraseAt(k);
            continue;
        }
        // Never more edges than points, and the capacity was made for them.
        if (p.x == q.x) verticalEdges_.pushBack(k);
        if (p.y == q.y) horizontalEdges_.pushBack(k);
        bounds_.extendByPoint(p);
        ++k;
    }
}

void AreaRing::removeSpikes() {
    std::uint32_t k = 0;
    while (points_.size() >= 3 && k <= points_.size()) {
        const std::uint32_t n = points_.size();
        const os::Point a = at(k);
        const os::Point b = at(k + 1);
        const os::Point c = at(k + 2);
        if ((a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y)) {
            // Where a is, followed as points before it go: near the end of
            // the ring its successors are the first points.
            std::uint32_t ai = k % n;
            const std::uint32_t bi = (ai + 1) % n;
            points_.eraseAt(bi);
            if (bi < ai) --ai;
            if (a == c) {
                // Back along the same line to where it came from: the point
                // after the turn goes too.  It now sits where b was, or at
                // the start when b was the last point.
                const std::uint32_t ci = bi % (n - 1);
                points_.eraseAt(ci);
                if (ci < ai) --ai;
            }
            // On from the point before a, whose two following triples have
            // changed.
            if (ai > 0)
                k = ai - 1;
            else if (k > 0)
                k = points_.size() - 1;
        } else {
            ++k;
        }
    }
    if (points_.size() >= 3) rebuildEdges();
    if (points_.size() < 3) makeEmpty();
}

std::int64_t AreaRing::boundsArea() const {
    if (points_.isEmpty()) return 0;
    const Wide area = static_cast<Wide>(span(bounds_.x0, bounds_.x1)) * span(bounds_.y0, bounds_.y1);
    return area > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(area);
}

os::Point AreaRing::areaCenter() {
    if (!(center_ == kNoAreaCenter)) return center_;
    const std::uint32_t n = points_.size();
    if (n < 2) return kNoAreaCenter;

    // Large rings are summed in coarser units; the products are still taken
    // wide, since a ring may span the whole coordinate range.
    const std::int64_t size = std::max(span(bounds_.x0, bounds_.x1), span(bounds_.y0, bounds_.y1));
    const std::int64_t f = size < 65535 ? 1 : size < 16777215 ? 256 : 1024;
    const os::Point p0 = points_[0];
    Wide a = 0, sx = 0, sy = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const os::Point& pi = points_[i];
        const os::Point& pj = points_[i == 0 ? n - 1 : i - 1];
        const std::int64_t xi = span(p0.x, pi.x), yi = span(p0.y, pi.y);
        const std::int64_t xj = span(p0.x, pj.x), yj = span(p0.y, pj.y);
        const Wide c = (static_cast<Wide>(xj) * yi - static_cast<Wide>(xi) * yj) / (f * f);
        a += c;
        sx += static_cast<Wide>((xi + xj) / f) * c;
        sy += static_cast<Wide>((yi + yj) / f) * c;
    }
    if (a == 0) return kNoAreaCenter;
    const Wide cx = p0.x + f * (sx / (3 * a));
    const Wide cy = p0.y + f * (sy / (3 * a));
    // A ring that crosses itself can put its centroid anywhere.
    if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX) return kNoAreaCenter;
    center_ = os::Point{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
    return center_;
}

bool AreaRing::mergeWith(AreaRing& other) {
    if (&other == this || !bounds_.overlaps(other.bounds_)) return false;
    return mergeAlong(other, false) || mergeAlong(other, true);
}

bool AreaRing::mergeAlong(AreaRing& other, bool vertical) {
    const os::Vector<std::uint32_t>& mine = vertical ? verticalEdges_ : horizontalEdges_;
    const os::Vector<std::uint32_t>& theirs = vertical ? other.verticalEdges_ : other.horizontalEdges_;
    // along: the coordinate the edge runs in; across: the one it keeps.
    auto along = [vertical](const os::Point& p) { return vertical ? p.y : p.x; };
    auto across = [vertical](const os::Point& p) { return vertical ? p.x : p.y; };
    for (std::uint32_t i1 : mine) {
        const os::Point& s1 = at(i1);
        const std::int64_t a1 = along(s1), b1 = along(at(i1 + 1));
        for (std::uint32_t i2 : theirs) {
            const os::Point& s2 = other.at(i2);
            if (across(s1) != across(s2)) continue;
            const std::int64_t a2 = along(s2), b2 = along(other.at(i2 + 1));
            const std::int64_t lo = std::min(std::min(a1, b1), std::min(a2, b2));
            const std::int64_t hi = std::max(std::max(a1, b1), std::max(a2, b2));
            if (hi - lo < std::abs(b1 - a1) + std::abs(b2 - a2)) return insertRing(other, i1, i2);
        }
    }
    return false;
}

bool AreaRing::insertRing(AreaRing& other, std::uint32_t i1, std::uint32_t i2) {
    const std::uint32_t n = points_.size();
    const std::uint32_t m = other.pointCount();
    // other[i2 + 1], ..., other[i2]: the shared edge's end comes first and
    // its start last, and each is dropped where it repeats this ring's point.
    std::uint32_t from = 0, to = m;
    if (other.at(i2 + 1) == at(i1)) from = 1;
    if (other.at(i2 + m) == at(i1 + 1)) --to;
    const std::uint32_t added = to - from;
    const std::uint64_t total = std::uint64_t{n} + added;
    if (total > UINT32_MAX) return false;
    const std::uint32_t size = static_cast<std::uint32_t>(total);
    if (!ensureCapacity(points_, size) || !ensureCapacity(verticalEdges_, size) ||
        !ensureCapacity(horizontalEdges_, size))
        return false;

    const std::uint32_t pos = (i1 + 1) % n;
    points_.resizeNoInit(size);
    for (std::uint32_t i = n; i-- > pos;) points_[i + added] = points_[i];
    for (std::uint32_t t = 0; t < added; ++t) points_[pos + t] = other.at(i2 + 1 + from + t);

    other.makeEmpty();
    // The glued ring has another centroid.
    center_ = kNoAreaCenter;
    removeSpikes();
    return true;
}

AreaPolygonStore::~AreaPolygonStore() { clear(true); }

bool AreaPolygonStore::addPiece(const os::Point* points, std::uint32_t count, std::int32_t objectKey,
                                const os::String& name) {
    AreaRing* piece = new (std::nothrow) AreaRing(points, count, objectKey, name);
    if (!piece) return false;
    if (piece->pointCount() < 3) {
        delete piece;
        return false;
    }
    for (AreaRing* stored : rings_) {
        if (stored->objectKey() == objectKey && stored->name().equals(name) && stored->mergeWith(*piece)) {
            delete piece;
            return false;
        }
    }
    // A piece of a known area under another name is kept, but makes no
    // second label.
    std::uint32_t index = 0;
    const bool known = keys_.indexOf(objectKey, index);
    if (!rings_.pushBack(piece)) {
        delete piece;
        return false;
    }
    if (!known && !keys_.pushBack(objectKey)) {
        rings_.popBack();
        delete piece;
        return false;
    }
    return !known;
}

void AreaPolygonStore::mergePieces() {
    for (std::int32_t key : keys_) {
        scratch_.resize(0);
        for (AreaRing* ring : rings_) {
            // Short of memory the rings collected so far are still glued.
            if (ring->objectKey() == key && !scratch_.pushBack(ring)) break;
        }
        for (std::uint32_t k = 0; k + 1 < scratch_.size(); ++k) {
            AreaRing* r = scratch_[k];
            for (std::uint32_t l = k + 1; l < scratch_.size();) {
                AreaRing* s = scratch_[l];
                if (r->bounds().overlaps(s->bounds()) && r->mergeWith(*s))
                    scratch_.eraseAt(l);
                else
                    ++l;
            }
        }
    }
    scratch_.resize(0);

    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < rings_.size(); ++i) {
        AreaRing* ring = rings_[i];
        if (ring->pointCount() == 0)
            delete ring;
        else
            rings_[kept++] = ring;
    }
    rings_.resize(kept);
}

bool AreaPolygonStore::ringsOf(std::int32_t objectKey, os::Vector<AreaRing*>& list) const {
    list.resize(0);
    std::uint32_t count = 0;
    for (const AreaRing* ring : rings_) count += ring->objectKey() == objectKey;
    if (!list.reserve(count)) return false;
    for (AreaRing* ring : rings_) {
        if (ring->objectKey() == objectKey) list.pushBack(ring);
    }
    std::sort(list.begin(), list.end(),
              [](const AreaRing* a, const AreaRing* b) { return a->boundsArea() < b->boundsArea(); });
    return true;
}

std::uint32_t AreaPolygonStore::arrayBytes() const {
    return capacityBytes(rings_) + capacityBytes(keys_) + capacityBytes(scratch_);
}

std::uint32_t AreaPolygonStore::memoryUsed() const { return rings_.size() * kRingBytes + arrayBytes(); }

std::uint32_t AreaPolygonStore::clear(bool releaseCapacity) {
    std::uint32_t released = rings_.size() * kRingBytes;
    for (AreaRing* ring : rings_) delete ring;
    rings_.resize(0);
    keys_.resize(0);
    scratch_.resize(0);
    if (releaseCapacity) {
        released += arrayBytes();
        rings_.clearAndFree();
        keys_.clearAndFree();
        scratch_.clearAndFree();
    }
    return released;
}

}  // namespace render

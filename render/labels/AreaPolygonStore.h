// The outlines of a label tile's named areas.  A lake or a park arrives cut
// into pieces at the borders of the map sections that hold it; the store
// glues the pieces of one area back together along the straight borders they
// share, so that the area gets one label, placed at the area center of the
// largest ring where the text fits.
//
// Outlines are map data and therefore untrusted: every index wraps around its
// ring, sums that could pass 64 bits are taken wider, and running out of
// memory drops a piece or leaves rings unglued rather than failing.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace render {

// One closed outline, without a repeated closing point.  Every edge that
// runs straight along x or y is indexed by the point it starts from (the last
// point's edge ends at the first), since only such edges can be the border
// between two pieces.
class AreaRing {
public:
    // The value of a missing area center.
    static constexpr os::Point kNoAreaCenter = {268435455, 268435455};

    // Drops repeated points, points lying on a straight border between their
    // neighbours, and a closing point equal to the first.  Orders the points
    // so that the orientation sum of the result is not positive.  Keeps at
    // least 3 points or none.
    AreaRing(const os::Point* points, std::uint32_t count, std::int32_t objectKey, const os::String& name);
    AreaRing(const AreaRing&) = delete;
    AreaRing& operator=(const AreaRing&) = delete;

    std::uint32_t pointCount() const { return points_.size(); }
    // i at or beyond the count wraps; the ring must not be empty.
    const os::Point& at(std::uint32_t i) const { return points_[i % points_.size()]; }
    const os::Vector<os::Point>& points() const { return points_; }
    const os::Vector<std::uint32_t>& verticalEdges() const { return verticalEdges_; }
    const os::Vector<std::uint32_t>& horizontalEdges() const { return horizontalEdges_; }
    std::int32_t objectKey() const { return objectKey_; }
    const os::String& name() const { return name_; }
    // Inclusive minima and maxima of the points; the empty rectangle for no
    // points.
    const os::Rect& bounds() const { return bounds_; }

    // Width times height of the bounds; 0 for an empty ring.
    std::int64_t boundsArea() const;

    // The centroid, summed in units of 256 or 1024 when the ring spans 65535
    // or 16777215 and more, so exact only to those units.  kNoAreaCenter for
    // fewer than 2 points, for no area, or for a centroid outside the map's
    // coordinate range.
    os::Point areaCenter();

    // Glues other into this ring along the first horizontal, else vertical,
    // edge pair that shares a stretch (edges touching end to end do not).
    // On success other is left empty and true is returned; otherwise, also
    // when memory runs out, both rings are unchanged.
    bool mergeWith(AreaRing& other);

private:
    // Drops points equal to their successor and indexes the straight edges
    // and bounds afresh.
    void rebuildEdges();
    // Drops the middle of every three points along one straight line, and
    // one of two points meeting again after such a spike; then rebuilds.
    void removeSpikes();
    // The shared stretch search along one axis; vertical exchanges x and y.
    bool mergeAlong(AreaRing& other, bool vertical);
    // Inserts other's points, starting after its edge i2, before this ring's
    // point (i1 + 1) wrapped.
    bool insertRing(AreaRing& other, std::uint32_t i1, std::uint32_t i2);
    void makeEmpty();

    os::Vector<os::Point> points_;
    std::int32_t objectKey_;
    os::String name_;
    os::Vector<std::uint32_t> verticalEdges_;
    os::Vector<std::uint32_t> horizontalEdges_;
    os::Point center_ = kNoAreaCenter;
    os::Rect bounds_;
};

// One per label tile.  Rings are added while the tile's objects are drawn,
// glued by one merge pass before the area labels are placed, and cleared
// with the tile.
class AreaPolygonStore {
public:
    // What the memory estimate counts for each ring, whatever its points.
    static constexpr std::uint32_t kRingBytes = 68;

    AreaPolygonStore() = default;
    ~AreaPolygonStore();
    AreaPolygonStore(const AreaPolygonStore&) = delete;
    AreaPolygonStore& operator=(const AreaPolygonStore&) = delete;

    // True only when the piece brought an object key the store had not seen:
    // the caller then makes the area's label.  A piece of an area already
    // held is glued into a ring of the same key and name when they share a
    // border, else kept as a ring of its own; a piece with fewer than 3
    // usable points, or one that finds no memory, is dropped.
    bool addPiece(const os::Point* points, std::uint32_t count, std::int32_t objectKey,
                  const os::String& name);

    // Glues the rings of each key among themselves, names not compared, and
    // deletes the rings emptied by gluing.
    void mergePieces();

    // Fills list with the rings of the key, smallest bounds area first (equal
    // areas in no fixed order).  False, with the list empty, when it could not
    // grow.
    bool ringsOf(std::int32_t objectKey, os::Vector<AreaRing*>& list) const;

    // Deletes every ring and empties the arrays, giving their storage back
    // too when asked.  Answers the bytes released by the estimate of
    // memoryUsed.
    std::uint32_t clear(bool releaseCapacity);

    // kRingBytes per ring plus the capacity in bytes of the store's arrays.
    std::uint32_t memoryUsed() const;

    std::uint32_t ringCount() const { return rings_.size(); }
    const AreaRing& ring(std::uint32_t i) const { return *rings_[i]; }
    // The distinct keys in order of first arrival.
    const os::Vector<std::int32_t>& keys() const { return keys_; }

private:
    std::uint32_t arrayBytes() const;

    os::Vector<AreaRing*> rings_;
    os::Vector<std::int32_t> keys_;
    os::Vector<AreaRing*> scratch_;
};

}  // namespace render

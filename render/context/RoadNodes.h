// Where the road pieces of a frame meet: the groups of polylines that end at
// one map point (to find mixed-height joints in the tilted view), and maps
// from a piece's start or end point to its position in a list (to join
// pieces into chains).  Both keep their storage between frames, so a frame
// in steady state allocates nothing.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "render/view/PolylineStore.h"

namespace render {

class PointHashMap;
class RoadMesh;
struct RoadPieceRef;

// Whether a line going in direction u goes on in direction w: the angle
// between them is below about 45.6 degrees (10 u.w > 7 |u| |w|).  A zero
// direction never goes on.
bool directionsContinue(const os::Point& u, const os::Point& w);
// Whether piece b of the mesh carries piece a on: the same road type and
// a's last segment continued by b's first (forward), or a's first segment
// by b's last (backward).  Pieces of fewer than two points never do.
bool roadPiecesContinue(const RoadPieceRef& a, const RoadPieceRef& b, const RoadMesh& mesh, bool forward);
// The same test for two lines of the polyline pool.
bool pooledPolylinesContinue(const PolylineRecord& a, const PolylineRecord& b, bool forward);

// The road pieces of a list joined into chains: from each piece not yet in
// a chain, in list order, backwards through the pieces that end where the
// chain starts (ends: end point to list position) and forwards through the
// pieces that start where it ends (starts), as long as each carries the
// chain on.  Chain k is pieces[chainStarts[k]] up to the next start, in
// drawing order.  taken is scratch.  False when the vectors could not grow
// (the chains found so far stay).
bool findRoadChains(const RoadMesh& mesh, const os::Vector<RoadPieceRef>& list, const PointHashMap& starts,
                    const PointHashMap& ends, os::Vector<std::uint8_t>& taken,
                    os::Vector<std::int32_t>& pieces, os::Vector<std::uint32_t>& chainStarts);
// The points of a chain of pieces (list positions) end to end.  At each
// joint the chain's last point moves to where its last segment crosses the
// next piece's first segment, or else halfway to the next piece's first
// point (its height kept); that first point is then left out.  False when
// out could not grow.
bool joinRoadPieces(const RoadMesh& mesh, const os::Vector<RoadPieceRef>& list, const std::int32_t* chain,
                    std::uint32_t count, os::Vector<os::Point3>& out);

// Polylines grouped by an end point: 1000 buckets by x modulo 1000 (made
// non-negative), each searched linearly.  Groups are visited in the order
// their buckets were first used, and within a bucket in insertion order.
class EndPointGroups {
public:
    static constexpr std::int32_t kBuckets = 1000;

    EndPointGroups();

    // The group of exactly that point, made when missing; -1 when no room.
    std::int32_t findOrAdd(const os::Point& p);
    // False when no room.
    bool addRef(std::int32_t group, const PolylineHandle& ref);
    std::uint32_t refCount(std::int32_t group) const {
        return groups_[static_cast<std::uint32_t>(group)].count;
    }
    os::Point groupPoint(std::int32_t group) const {
        return groups_[static_cast<std::uint32_t>(group)].point;
    }

    // f(group) for every group in the visiting order.
    template <class F>
    void forEachGroup(F&& f) const {
        for (const std::int32_t bucket : usedBuckets_)
            for (std::int32_t g = heads_[bucket]; g >= 0; g = groups_[static_cast<std::uint32_t>(g)].next)
                f(g);
    }
    // f(ref) for the group's references in insertion order; f may change
    // the referenced records but not the groups.
    template <class F>
    void forEachRef(std::int32_t group, F&& f) const {
        for (std::int32_t r = groups_[static_cast<std::uint32_t>(group)].firstRef; r >= 0;
             r = refs_[static_cast<std::uint32_t>(r)].next)
            f(refs_[static_cast<std::uint32_t>(r)].ref);
    }

    void clear();
    std::uint32_t groupCount() const { return groups_.size(); }

private:
    struct Group {
        os::Point point;
        std::int32_t next = -1;
        std::int32_t firstRef = -1;
        std::int32_t lastRef = -1;
        std::uint32_t count = 0;
    };
    struct RefNode {
        PolylineHandle ref;
        std::int32_t next = -1;
    };

    std::int32_t heads_[kBuckets];
    std::int32_t tails_[kBuckets];
    os::Vector<std::int32_t> usedBuckets_;
    os::Vector<Group> groups_;
    os::Vector<RefNode> refs_;
};

// Map points to a value (a position in a list), one value per point.
class PointHashMap {
public:
    // False when no room (the map is unchanged).
    bool insert(const os::Point& p, std::int32_t value);
    bool contains(const os::Point& p) const { return find(p) >= 0; }
    // The value, or -1 when absent.
    std::int32_t find(const os::Point& p) const;
    void clear();
    std::uint32_t size() const { return nodes_.size(); }

private:
    struct Node {
        os::Point point;
        std::int32_t value = -1;
        std::int32_t next = -1;
    };
    std::uint32_t bucketOf(const os::Point& p) const;
    bool grow();

    os::Vector<std::int32_t> buckets_;
    os::Vector<Node> nodes_;
};

}  // namespace render

/*
 * Decides whether one road line goes on in another, links pieces that do into chains, and merges a
 * chain into one run of points. findRoadChains looks up neighbours by end point in two
 * PointHashMap indexes that its caller fills beforehand, and confirms each with
 * roadPiecesContinue; joinRoadPieces then takes one chain's slice. EndPointGroups and PointHashMap
 * link their entries by vector index, with -1 ending a list, so the links hold when a vector
 * grows.
 */
#include "render/context/RoadNodes.h"

#include "base/geometry/PolygonGeometry.h"
#include "base/system/IntMath.h"
#include "render/context/RoadFrameState.h"
#include "render/context/RoadMesh.h"

namespace render {

namespace {

os::Point nodesDirection(const os::Point3& from, const os::Point3& to) {
    return os::Point{to.x - from.x, to.y - from.y};
}

// The two directions the continuation compares: the end of a and the start
// of b going forward, the start of a and the end of b going backward.
template <class PointsA, class PointsB>
bool nodesLinesContinue(PointsA a, std::int32_t aCount, PointsB b, std::int32_t bCount, bool forward) {
    if (aCount < 2 || bCount < 2) return false;
    // Both directions follow their own line's point order in either mode, so going backward needs
    // no change of sign.
    const os::Point u = forward ? nodesDirection(a(aCount - 2), a(aCount - 1)) : nodesDirection(a(0), a(1));
    const os::Point w = forward ? nodesDirection(b(0), b(1)) : nodesDirection(b(bCount - 2), b(bCount - 1));
    return directionsContinue(u, w);
}

}  // namespace

bool directionsContinue(const os::Point& u, const os::Point& w) {
    const std::int64_t dot = std::int64_t{u.x} * w.x + std::int64_t{u.y} * w.y;
    // Right angles, turns back and zero directions all stop here. (1000, 0) with (643, 766) gets
    // past, but 6,430,000 is below about 7,000,000, so that pair does not go on.
    if (dot <= 0) return false;
    const std::uint32_t lu = os::hypot(u.x, u.y);
    const std::uint32_t lw = os::hypot(w.x, w.y);
    if (lu == 0 || lw == 0) return false;
    // Wide enough that long directions cannot overflow the products.
    return static_cast<__int128>(dot) * 10 > static_cast<__int128>(lu) * lw * 7;
}

bool roadPiecesContinue(const RoadPieceRef& a, const RoadPieceRef& b, const RoadMesh& mesh, bool forward) {
    const RoadPiece& pa = mesh.row(a.row)[static_cast<std::uint32_t>(a.index)];
    const RoadPiece& pb = mesh.row(b.row)[static_cast<std::uint32_t>(b.index)];
    if (pa.type != pb.type) return false;
    const os::Point3* pointsA = mesh.piecePoints(a.row, a.index);
    const os::Point3* pointsB = mesh.piecePoints(b.row, b.index);
    return nodesLinesContinue([pointsA](std::int32_t i) { return pointsA[i]; }, pa.pointCount,
                              [pointsB](std::int32_t i) { return pointsB[i]; }, pb.pointCount, forward);
}

bool findRoadChains(const RoadMesh& mesh, const os::Vector<RoadPieceRef>& list, const PointHashMap& starts,
                    const PointHashMap& ends, os::Vector<std::uint8_t>& taken,
                    os::Vector<std::int32_t>& pieces, os::Vector<std::uint32_t>& chainStarts) {
    pieces.resize(0);
    chainStarts.resize(0);
    const std::uint32_t count = list.size();
    // Every flag has to start at 0, so those of the last call are dropped before the list's size
    // is set.
    if (!taken.resize(0) || !taken.resize(count)) return false;
    const auto pieceOf = [&](std::int32_t at) -> const RoadPiece& {
        const RoadPieceRef& ref = list[static_cast<std::uint32_t>(at)];
        return mesh.row(ref.row)[static_cast<std::uint32_t>(ref.index)];
    };
    // The free piece the index holds at the point, when that piece really
    // ends (or starts) there; -1 else.  The indexes also hold the frame's
    // queued segments, so the answer is checked against the list.  A point
    // {0, 0} is none.
    const auto freePieceAt = [&](const PointHashMap& index, const os::Point& at, bool byEnd) {
        if (at.x == 0 && at.y == 0) return -1;
        const std::int32_t found = index.find(at);
        // A taken piece counts as absent, which also ends the walk round a closed ring of pieces.
        if (found < 0 || static_cast<std::uint32_t>(found) >= count ||
            taken[static_cast<std::uint32_t>(found)] != 0)
            return -1;
        const RoadPiece& piece = pieceOf(found);
        const os::Point& end = byEnd ? piece.end : piece.start;
        return end.x == at.x && end.y == at.y ? found : -1;
    };
    const auto follows = [&](std::int32_t from, std::int32_t to, bool forward) {
        return roadPiecesContinue(list[static_cast<std::uint32_t>(from)],
                                  list[static_cast<std::uint32_t>(to)], mesh, forward);
    };

    for (std::uint32_t first = 0; first < count; ++first) {
        if (taken[first] != 0) continue;
        const std::uint32_t chainStart = pieces.size();
        if (!chainStarts.pushBack(chainStart) || !pieces.pushBack(static_cast<std::int32_t>(first)))
            return false;
        // Marked before the walks, so a piece whose start equals its end cannot be linked to
        // itself.
        taken[first] = 1;
        // The backward walk appends, so the newest entry is the chain's head and the order is
        // reversed for now. A neighbour that fails the test stays free for a later chain.
        for (;;) {
            const std::int32_t head = pieces.back();
            const std::int32_t before = freePieceAt(ends, pieceOf(head).start, true);
            if (before < 0 || !follows(head, before, false)) break;
            if (!pieces.pushBack(before)) return false;
            taken[static_cast<std::uint32_t>(before)] = 1;
        }
        // With piece 0 as the seed and piece 1 before it, this turns 0, 1 into 1, 0. The seed ends
        // up last, where the forward walk picks it up.
        for (std::uint32_t a = chainStart, b = pieces.size() - 1; a < b; ++a, --b) {
            const std::int32_t swap = pieces[a];
            pieces[a] = pieces[b];
            pieces[b] = swap;
        }
        for (;;) {
            const std::int32_t tail = pieces.back();
            const std::int32_t after = freePieceAt(starts, pieceOf(tail).end, false);
            if (after < 0 || !follows(tail, after, true)) break;
            if (!pieces.pushBack(after)) return false;
            taken[static_cast<std::uint32_t>(after)] = 1;
        }
    }
    return true;
}

bool joinRoadPieces(const RoadMesh& mesh, const os::Vector<RoadPieceRef>& list, const std::int32_t* chain,
                    std::uint32_t count, os::Vector<os::Point3>& out) {
    out.resize(0);
    for (std::uint32_t k = 0; k < count; ++k) {
        const RoadPieceRef& ref = list[static_cast<std::uint32_t>(chain[k])];
        const RoadPiece& piece = mesh.row(ref.row)[static_cast<std::uint32_t>(ref.index)];
        if (piece.pointCount <= 0) continue;
        const os::Point3* points = mesh.piecePoints(ref.row, ref.index);
        const std::uint32_t n = static_cast<std::uint32_t>(piece.pointCount);
        std::uint32_t from = 0;
        if (!out.isEmpty()) {
            os::Point3& joint = out.back();
            os::Point3 crossing;
            // A crossing needs a whole segment on both sides, so a run of one point falls to the
            // halfway rule.
            if (out.size() >= 2 && n >= 2 &&
                os::geom::segmentsIntersect3(out[out.size() - 2], joint, points[0].xy(), points[1].xy(),
                                             crossing)) {
                joint = crossing;
            } else {
                // The sum is taken in 64 bits because two large 32-bit coordinates could overflow;
                // 1000 and 1100 give 1050.
                joint.x = static_cast<std::int32_t>((std::int64_t{joint.x} + points[0].x) / 2);
                joint.y = static_cast<std::int32_t>((std::int64_t{joint.y} + points[0].y) / 2);
            }
            from = 1;
        }
        // This may move out's storage, so it comes after the last use of joint. A later piece of
        // one point adds nothing here but has still moved the joint.
        if (!out.reserveMore(n - from)) return false;
        for (std::uint32_t j = from; j < n; ++j) out.pushBack(points[j]);
    }
    return true;
}

bool pooledPolylinesContinue(const PolylineRecord& a, const PolylineRecord& b, bool forward) {
    if (a.roadType != b.roadType || !a.hasPoints() || !b.hasPoints()) return false;
    return nodesLinesContinue([&a](std::int32_t i) { return pointAt(a, i); }, a.count,
                              [&b](std::int32_t i) { return pointAt(b, i); }, b.count, forward);
}

EndPointGroups::EndPointGroups() {
    for (std::int32_t i = 0; i < kBuckets; ++i) heads_[i] = tails_[i] = -1;
}

std::int32_t EndPointGroups::findOrAdd(const os::Point& p) {
    // The remainder keeps the sign of x: -1 gives -1 and then bucket 999.
    std::int32_t bucket = p.x % kBuckets;
    if (bucket < 0) bucket += kBuckets;
    for (std::int32_t g = heads_[bucket]; g >= 0; g = groups_[static_cast<std::uint32_t>(g)].next) {
        const os::Point& q = groups_[static_cast<std::uint32_t>(g)].point;
        if (q.x == p.x && q.y == p.y) return g;
    }
    // An empty bucket is noted before it gets its first group, since clear and forEachGroup reach
    // only noted buckets.
    if (heads_[bucket] < 0 && !usedBuckets_.pushBack(bucket)) return -1;
    Group group;
    group.point = p;
    if (!groups_.pushBack(group)) {
        // Without this the bucket would be noted again on the next try and its groups visited
        // twice.
        if (heads_[bucket] < 0) usedBuckets_.resize(usedBuckets_.size() - 1);
        return -1;
    }
    const std::int32_t index = static_cast<std::int32_t>(groups_.size() - 1);
    if (heads_[bucket] < 0)
        heads_[bucket] = index;
    else
        groups_[static_cast<std::uint32_t>(tails_[bucket])].next = index;
    tails_[bucket] = index;
    return index;
}

bool EndPointGroups::addRef(std::int32_t group, const PolylineHandle& ref) {
    RefNode node;
    node.ref = ref;
    // The node is stored before any link changes, so a failure leaves the group as it was. group
    // is not checked: a -1 from findOrAdd must not come here.
    if (!refs_.pushBack(node)) return false;
    const std::int32_t index = static_cast<std::int32_t>(refs_.size() - 1);
    Group& g = groups_[static_cast<std::uint32_t>(group)];
    if (g.firstRef < 0)
        g.firstRef = index;
    else
        refs_[static_cast<std::uint32_t>(g.lastRef)].next = index;
    g.lastRef = index;
    ++g.count;
    return true;
}

void EndPointGroups::clear() {
    // Only the buckets in use are reset, not all kBuckets, so this has to run before usedBuckets_
    // is emptied.
    for (const std::int32_t bucket : usedBuckets_) heads_[bucket] = tails_[bucket] = -1;
    usedBuckets_.resize(0);
    groups_.resize(0);
    refs_.resize(0);
}

std::uint32_t PointHashMap::bucketOf(const os::Point& p) const {
    const std::uint32_t h =
        static_cast<std::uint32_t>(p.x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(p.y) * 0x85EBCA77u;
    // The mask works as a modulo only because the bucket count is a power of two, and it needs a
    // table that is not empty.
    return (h ^ (h >> 15)) & (buckets_.size() - 1);
}

bool PointHashMap::grow() {
    const std::uint32_t count = buckets_.size() == 0 ? 256 : buckets_.size() * 2;
    if (!buckets_.resize(count)) return false;
    for (std::int32_t& head : buckets_) head = -1;
    // A doubled table changes the mask, so every node is linked anew; the nodes themselves stay in
    // place.
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        const std::uint32_t b = bucketOf(nodes_[i].point);
        nodes_[i].next = buckets_[b];
        buckets_[b] = static_cast<std::int32_t>(i);
    }
    return true;
}

bool PointHashMap::insert(const os::Point& p, std::int32_t value) {
    // Also true for the first insert, 0 >= 0, which makes the 256 buckets that bucketOf needs.
    if (nodes_.size() >= buckets_.size() && !grow()) return false;
    const std::uint32_t b = bucketOf(p);
    for (std::int32_t n = buckets_[b]; n >= 0; n = nodes_[static_cast<std::uint32_t>(n)].next) {
        Node& node = nodes_[static_cast<std::uint32_t>(n)];
        if (node.point.x == p.x && node.point.y == p.y) {
            // The latest value wins, so of two pieces that start at one point only the later one
            // can be found.
            node.value = value;
            return true;
        }
    }
    Node node;
    node.point = p;
    node.value = value;
    node.next = buckets_[b];
    if (!nodes_.pushBack(node)) return false;
    buckets_[b] = static_cast<std::int32_t>(nodes_.size() - 1);
    return true;
}

std::int32_t PointHashMap::find(const os::Point& p) const {
    // With no buckets the mask would wrap to all ones and index outside the table.
    if (buckets_.size() == 0) return -1;
    for (std::int32_t n = buckets_[bucketOf(p)]; n >= 0; n = nodes_[static_cast<std::uint32_t>(n)].next) {
        const Node& node = nodes_[static_cast<std::uint32_t>(n)];
        if (node.point.x == p.x && node.point.y == p.y) return node.value;
    }
    return -1;
}

void PointHashMap::clear() {
    for (std::int32_t& head : buckets_) head = -1;
    nodes_.resize(0);
}

}  // namespace render

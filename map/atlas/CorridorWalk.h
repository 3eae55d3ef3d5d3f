// A walk over the roads outward from a start, nearest first: a shortest-path
// search over the directed road elements that reports every element it
// settles, piece by piece, with the metres walked to its start and end, and
// keeps how it reached each element so that a caller can follow the roads
// back to the start.  Elements off the caller's route are walked only while
// they stay within the caller's width of it, so the walk is a corridor
// around the route rather than a flood of the whole atlas.
#pragma once

#include <cstdint>
#include <queue>
#include <unordered_map>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/geometry/Geometry.h"

namespace map {

// A directed road element as the walk reads it: its shape in the way it is
// travelled, its length and the node it ends at.
struct CorridorRoad {
    std::vector<os::Point> shape;
    std::uint32_t length = 0;
    std::uint32_t classWord = 0;
    std::uint32_t endNode = 0;
};

// The element nearest a point, with the same road the other way when it
// may be driven both ways (kNoRoad otherwise).
struct CorridorRoadHit {
    std::uint32_t element = 0;
    std::uint32_t opposite = 0;
    os::Point foot;
    float metres = 0.0f;
};

// Where the walk may go from the end of an element.
struct CorridorNext {
    std::uint32_t element = 0;
    std::uint32_t farNode = 0;
};

// The roads of the atlas as the walk asks them; the atlas answers them in
// the program, tests from a small network.
class CorridorRoadNetwork {
public:
    static constexpr std::uint32_t kNoRoad = 0xFFFFFFFFu;

    virtual ~CorridorRoadNetwork() = default;
    // The usable element nearest point within radius metres; false when
    // there is none.
    virtual bool nearestRoad(const os::Point& point, float radius, const app::RouteOptions& options,
                             CorridorRoadHit& out) = 0;
    // False when the element cannot be read.
    virtual bool road(std::uint32_t element, CorridorRoad& out) = 0;
    // The elements usable with the options that leave node, the end of
    // element; out is replaced.
    virtual void next(std::uint32_t element, std::uint32_t node, const app::RouteOptions& options,
                      std::vector<CorridorNext>& out) = 0;
};

// One piece of a walked element.  a: metres walked at the element's end;
// b: the metres of the element that the walk covers (a - b is where the
// element starts); c: the route distance, which this walk takes to be a.
struct CorridorStep {
    std::int32_t link = -1;
    std::uint32_t element = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    os::Point end1;
    os::Point end2;
};

// How the walk reached an element: the link of the element before it (-1
// at the start) and the last piece of the element.
struct CorridorLinkRecord {
    std::int32_t previous = -1;
    std::uint32_t element = 0;
    bool continues = true;
    os::Point from;
    os::Point to;
};

class CorridorWalkListener {
public:
    virtual ~CorridorWalkListener() = default;
    // True asks the walk to stop after this piece until more is called.
    virtual bool onStep(const CorridorStep& step) = 0;
    virtual bool onRoute(std::uint32_t element) = 0;
    // Metres the walk may stray from the route.
    virtual std::int32_t width() = 0;
};

class CorridorWalk {
public:
    // The start element of a walk from a point is cut at the point's foot:
    // the walk reports the cut element, and the same road the other way,
    // under pieceId and pieceId + 1, and answers them in piece.  Ids from
    // kFirstPieceId on name no road of an atlas (they would be map 159's,
    // and no routing map has that number).
    static constexpr std::uint32_t kFirstPieceId = 0xFF000000u;
    static constexpr std::uint32_t kLastPieceId = 0xFFFFFFFCu;
    // How far from the start the nearest road is looked for.
    static constexpr float kSnapRadius = 1000.0f;

    // Whole metres of a shape as map units scale them (each piece cut to
    // whole metres): the measure the corridor's distances along and beside
    // a road are taken in, so a road's length must be taken in it too.
    static std::uint32_t shapeMetres(const std::vector<os::Point>& shape);

    CorridorWalk(CorridorRoadNetwork& roads, const app::RouteOptions& options, CorridorWalkListener& listener,
                 std::int32_t walked, std::uint32_t pieceId = kFirstPieceId);

    // From the road nearest point; false when no usable road is near.
    bool startAt(const os::Point& point);
    // From the start of element; false when it cannot be read.
    bool startOn(std::uint32_t element);

    // Walks the next element, every piece of it; false when nothing is
    // left.  Each call ends after one element, so a listener that asks for
    // a pause gets it there.
    bool more();
    // Null for an index the walk does not hold.
    const CorridorLinkRecord* link(std::int32_t index) const;
    // The cut start element under a start piece id; false for other ids.
    bool piece(std::uint32_t id, CorridorRoad& out) const;
    // The element a start piece is cut from; the id itself for others.
    std::uint32_t roadOf(std::uint32_t id) const;

private:
    struct Open {
        std::int64_t distance = 0;
        std::uint64_t order = 0;
        std::uint32_t element = 0;
        std::int32_t previous = -1;
        // Metres off the route where the element starts.
        std::int32_t off = 0;
        bool operator>(const Open& o) const {
            return distance != o.distance ? distance > o.distance : order > o.order;
        }
    };
    struct Piece {
        std::uint32_t element = CorridorRoadNetwork::kNoRoad;
        CorridorRoad road;
    };

    void push(std::int64_t distance, std::uint32_t element, std::int32_t previous, std::int32_t off);
    bool readRoad(std::uint32_t element, CorridorRoad& out);
    void cutStart(const CorridorRoadHit& hit, std::uint32_t element, std::size_t which);
    bool isPiece(std::uint32_t id) const { return id - pieceId_ < 2; }

    CorridorRoadNetwork& roads_;
    app::RouteOptions options_;
    CorridorWalkListener& listener_;
    std::int32_t walked_;
    std::uint32_t pieceId_;
    std::priority_queue<Open, std::vector<Open>, std::greater<>> open_;
    std::unordered_map<std::uint32_t, std::int64_t> best_;
    std::unordered_map<std::uint32_t, bool> settled_;
    std::vector<CorridorLinkRecord> links_;
    std::vector<CorridorNext> next_;
    Piece pieces_[2];
    std::uint64_t order_ = 0;
};

}  // namespace map

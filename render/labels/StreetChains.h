// The pieces of one street name gathered into long, smooth stretches, so
// that the name can be written along the street rather than along each
// short piece the map data cuts it into.  Pieces are split at sharp turns,
// registered by their end points, joined where exactly two of them meet
// without a sharp turn, and a label path is followed from the longest
// visible piece through the best continuations.
//
// Lengths are measured on the ground: x differences are scaled by the cosine
// of the view's latitude (cosLat, Q15) or by its square (cosSquared, 256 being
// 1.0).
#pragma once

#include <cstdint>

#include "base/collections/PtrArray.h"
#include "base/collections/StringMap.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "render/labels/PathCorners.h"

namespace render {

class MapViewport;

// A Q15 unit vector, y first.
struct UnitDirection {
    std::int32_t y = 0;
    std::int32_t x = 0;

    friend bool operator==(const UnitDirection& a, const UnitDirection& b) {
        return a.y == b.y && a.x == b.x;
    }
};

// The ground length of (dx, dy): sqrt(dy^2 + dx^2 cosSquared / 256), at most
// INT32_MAX.
std::int32_t scaledLength(std::int64_t dx, std::int64_t dy, std::int32_t cosSquared);

// (dy 2^15 / length, dx' 2^15 / length) with dx' = dx cosLat / 2^15, length
// being the segment's scaled length.  A zero length gives (0, 0).
UnitDirection unitDirection(std::int64_t dx, std::int64_t dy, std::int32_t cosLat, std::int32_t length);

// One piece of a street.
struct StreetPolyline {
    os::Vector<os::Point> points;
    // One per point, or none.
    os::Vector<std::int16_t> heights;
    // The sum of the segments' scaled lengths.
    std::int32_t length = 0;
    std::uint8_t visited = 0;
    // The source piece: the same two keys are never stored twice.
    std::int32_t pieceKey = 0;
    std::int32_t elementKey = 0;
    // The first segment's direction, and the last segment's negated: both
    // point from their end into the line.
    UnitDirection startDir;
    UnitDirection endDir;

    std::uint32_t count() const { return points.size(); }
    const os::Point& first() const { return points[0]; }
    const os::Point& last() const { return points[points.size() - 1]; }
    bool hasHeights() const { return !heights.isEmpty(); }
    // The end that is not p (the last point when p is the first).
    const os::Point& farEnd(const os::Point& p) const { return first() == p ? last() : first(); }
    // The direction at the end p.
    const UnitDirection& directionAt(const os::Point& p) const { return first() == p ? startDir : endDir; }
};

// A point where pieces start or end.
struct ChainNode {
    os::Point point;
    os::Vector<StreetPolyline*> lines;
};

// The label tile a path is built for: whether the path must keep inside the
// tile's square, and the tile's pixel frame.
class StreetPathTile {
public:
    virtual ~StreetPathTile() = default;
    virtual bool confined() const = 0;
    // A map point, its height times 65536 in z, into tile pixels; z kept.
    virtual PathPoint mapToPixelZ(const os::Point3& p) const = 0;
};

// The pieces of one name.
class StreetChainSet {
public:
    StreetChainSet(std::int32_t id, const os::String& name) : id_(id), name_(name) {}
    ~StreetChainSet() { clear(); }
    StreetChainSet(const StreetChainSet&) = delete;
    StreetChainSet& operator=(const StreetChainSet&) = delete;

    // Adds a piece of count points (heights: one per point, or null).
    // Consecutive equal points count once.  Ignored, with false, when fewer
    // than two points remain, when the piece is closed on itself or when a
    // piece with the same keys is held; false also when memory ran out.
    bool addPolyline(const os::Point* points, std::uint32_t count, std::int32_t cosLat,
                     std::int32_t cosSquared, std::int32_t pieceKey, std::int32_t elementKey,
                     const std::int16_t* heights);

    // Joins the pieces at nodes where exactly two meet straight enough, and
    // removes two pieces that close a loop.  Runs once until a piece is
    // added.
    void joinPieces();

    // The label path through tileRect into outPath, in the tile's pixels;
    // list is scratch space and ends up holding the pieces used, in path
    // order.  False, with outPath empty, when no piece is visible.
    bool buildPath(const os::Rect& tileRect, std::int32_t cosSquared, std::int32_t wantedLength,
                   const StreetPathTile& tile, os::Vector<StreetPolyline*>& list, Path& outPath);

    // Deletes every piece and node.
    void clear();
    // The estimate the label layout weighs when it clears the registry.
    std::uint32_t byteSize() const;

    // Whether a and b, both at node, may be joined there; straightness
    // (Q15, 32768 straight on) is set either way.
    static bool canJoin(const StreetPolyline& a, const ChainNode& node, const StreetPolyline& b,
                        std::int32_t& straightness);
    // The longest stretch of the piece inside the rectangle (bounds
    // included), in scaled length.
    static std::int32_t visibleLength(const StreetPolyline& line, const os::Rect& rect,
                                      std::int32_t cosSquared);

    std::int32_t id() const { return id_; }
    const os::String& name() const { return name_; }
    bool joined() const { return joined_ != 0; }
    std::int32_t wantedLength() const { return wantedLength_; }
    std::uint32_t pieceCount() const { return pieces_.count(); }
    const StreetPolyline& piece(std::uint32_t i) const { return *pieces_[i]; }
    std::uint32_t nodeCount() const { return nodes_.count(); }
    const ChainNode& node(std::uint32_t i) const { return *nodes_[i]; }
    // The node at p, or null.
    ChainNode* nodeAt(const os::Point& p) const;

    // How many extensions one path search may try: the search follows every
    // branch, which a braid of many pieces would make take forever.
    static constexpr std::int32_t kExtendBudget = 2048;

private:
    bool addPiece(const os::Point* points, const std::int16_t* heights, std::uint32_t count,
                  std::int32_t cosLat, std::int32_t cosSquared, std::int32_t pieceKey,
                  std::int32_t elementKey);
    bool enterAtNode(StreetPolyline* line, const os::Point& p);
    void removePiece(StreetPolyline* line);
    std::int32_t extend(StreetPolyline* piece, ChainNode* node, os::Vector<StreetPolyline*>& list,
                        const os::Rect* rect);

    std::int32_t joined_ = 0;
    std::int32_t id_;
    os::String name_;
    os::PtrArray<StreetPolyline> pieces_{true};
    os::PtrArray<ChainNode> nodes_{true};
    std::int32_t wantedLength_ = 0;
    std::int32_t extendBudget_ = 0;
    // The path being put together by buildPath.
    StreetPolyline assembled_;
};

// Appends b to a through the point at, which is an end of both: one of them
// reversed as needed so that they meet there, the shared point once; a keeps
// its direction.  Heights follow the points (zeros for a piece without,
// none when neither had any).  False, with a unchanged, when they do not
// meet at `at` or memory ran out.
bool appendThrough(StreetPolyline& a, const StreetPolyline& b, const os::Point& at);

// The street chain sets of a label layout, one per name, kept for a frame.
class StreetRegistry {
public:
    StreetRegistry() = default;
    ~StreetRegistry() { clear(); }
    StreetRegistry(const StreetRegistry&) = delete;
    StreetRegistry& operator=(const StreetRegistry&) = delete;

    // For a frame: the simplification tolerance is the map length of 10 x
    // scaleFactor pixels (none in the Mercator projection), cosLat the cosine
    // of the view center's latitude.
    void prepare(const MapViewport& view, std::int32_t scaleFactor);
    void setFrame(std::int32_t tolerance, std::int32_t cosLat);

    // Adds a piece of the name: simplified, then entered in the name's set
    // (created with the given id when the name is new).  Null when the piece
    // has fewer than 2 points or memory ran out; otherwise the set, whose id
    // is the caller's for the name.
    StreetChainSet* addPiece(const os::Point* points, std::uint32_t count, std::int32_t id,
                             const os::String& name, std::int32_t pieceKey, std::int32_t elementKey);
    // The same with a height per point.
    StreetChainSet* addPieceWithHeights(const os::Point3* points, std::uint32_t count, std::int32_t id,
                                        const os::String& name, std::int32_t pieceKey,
                                        std::int32_t elementKey);

    // outPath emptied, then the label path of the set (when one is given)
    // through tileRect.
    bool pathFor(const os::Rect& tileRect, StreetChainSet* set, std::int32_t wantedLength, Path& outPath,
                 const StreetPathTile& tile);

    StreetChainSet* find(const os::String& name) const;
    std::uint32_t setCount() const { return sets_.count(); }
    // Deletes every set.
    void clear();
    std::uint32_t byteSize() const;

    std::int32_t tolerance() const { return tolerance_; }
    std::int32_t cosLat() const { return cosLat_; }
    std::int32_t cosSquared() const { return cosSquared_; }

private:
    StreetChainSet* setFor(std::int32_t id, const os::String& name);

    // Name to index in sets_.
    os::StringUIntMap names_;
    os::PtrArray<StreetChainSet> sets_{true};
    os::Vector<os::Point> points_;
    os::Vector<os::Point3> points3_;
    os::Vector<std::int16_t> heights_;
    os::Vector<StreetPolyline*> list_;
    std::int32_t tolerance_ = 0;
    std::int32_t cosSquared_ = 256;
    std::int32_t cosLat_ = 0x8000;
};

}  // namespace render

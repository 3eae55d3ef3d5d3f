// Maneuvers: what the driver is told to do at a route point.  A Maneuver is a
// small counted record hung off the RoutePoint where it happens and shared by
// every copy of that point; its turn code is the vocabulary guidance, voice,
// the gauges, the lane pictures and the map's arrows share.
//
// Also here: the merging of the turn angles of consecutive route points into
// one maneuver, and the grouping of close maneuvers into one drawn shape.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"

namespace render {
class MapViewport;
}  // namespace render

namespace guidance {

// Turn codes.
enum TurnCode : std::int32_t {
    kNoTurn = 0,
    kKeepLeft = 1,
    kKeepRight = 2,
    kTurnLeft = 3,
    kTurnRight = 4,
    kSharpLeft = 5,
    kSharpRight = 6,
    kRoundaboutTurn = 7,
    kStraightOn = 8,
    kUTurnRight = 9,
    kUTurnLeft = 10,
    kLabelOnly = 11,
    kMarkedRoadAhead = 12,
};

// The code of an angle (whole degrees, positive to the right).
std::int32_t plainTurnCode(std::int32_t angle);
// The code of an angle at a fork; branchType 0 left, 1 right, 2 middle.
std::int32_t forkTurnCode(std::int32_t branchType, std::int32_t angle);

class Maneuver : public os::RefObject {
public:
    // Kinds.
    static constexpr std::uint8_t kTurn = 0;
    static constexpr std::uint8_t kFork = 1;
    static constexpr std::uint8_t kRoundabout = 2;
    static constexpr std::uint8_t kMarker = 4;

    // Branch types of a fork.
    static constexpr std::int32_t kLeftBranch = 0;
    static constexpr std::int32_t kRightBranch = 1;
    static constexpr std::int32_t kMiddleBranch = 2;

    static constexpr std::uint8_t kNoVignette = 0xFF;

    // Bits of cacheFlags.
    static constexpr std::uint32_t kNameCached = 0x2;
    static constexpr std::uint32_t kBoundsCached = 0x4;

    // Each makes a record with count 1 that takes over the given iterators;
    // null when memory runs out.
    static Maneuver* turn(std::int32_t angle, std::int32_t value, RouteIteratorHolder shape,
                          RouteIteratorHolder tail);
    static Maneuver* fork(std::int32_t branchType, std::int32_t branchCount, std::int32_t angle,
                          std::int32_t value, RouteIteratorHolder shape, RouteIteratorHolder tail);
    static Maneuver* roundabout(std::int32_t exitNumber, std::int32_t value, RouteIteratorHolder shape,
                                RouteIteratorHolder tail);
    static Maneuver* marker(RouteIteratorHolder shape, RouteIteratorHolder tail);
    static Maneuver* label(const os::String& text, RouteIteratorHolder shape, RouteIteratorHolder tail);
    // Kind, value, branch and code of the other, its iterators cloned.
    static Maneuver* copy(const Maneuver& other);
    static Maneuver* copyWithIterators(const Maneuver& other, RouteIteratorHolder shape,
                                       RouteIteratorHolder tail);
    // The code from a route maneuver type; type 8 is a U-turn to the right
    // when uTurnRight is set.
    static Maneuver* copyWithType(const Maneuver& other, std::int32_t type, bool uTurnRight);
    // On a marked road; a code-0 maneuver becomes kMarkedRoadAhead.
    static Maneuver* copyWithVignette(const Maneuver& other, std::uint8_t vignette);

    Maneuver(const Maneuver&) = delete;
    Maneuver& operator=(const Maneuver&) = delete;

    void addReference() { ++os::RefCounting<Maneuver>::count(this); }
    // Drops a reference; the last one deletes the record.
    void release();

    std::uint8_t kind() const { return kind_; }
    bool isRoundabout() const { return (kind_ & kRoundabout) != 0; }
    bool isMarker() const { return (kind_ & kMarker) != 0; }
    bool isFork() const { return (kind_ & kFork) != 0; }
    // Fork: the type in bits 0-1 and the count in bits 2-5; roundabout: the
    // exit number.
    std::uint8_t branch() const { return branch_; }
    std::int32_t branchType() const { return branch_ & 0x3; }
    std::int32_t branchCount() const { return (branch_ >> 2) & 0xF; }
    std::uint8_t vignette() const { return vignette_; }
    std::int32_t turnCode() const { return turnCode_; }
    // The junction's direction word; -1 for markers and labels.
    std::int32_t value() const { return value_; }
    const os::String& label() const { return label_; }
    std::uint32_t cacheFlags() const { return cacheFlags_; }

    const RouteIteratorHolder& shape() const { return shape_; }
    const RouteIteratorHolder& tail() const { return tail_; }
    // A fresh iterator over the shape (empty when there is none).
    RouteIteratorHolder shapeIterator() const { return shape_; }

    // Of the shape's points; computed on first use.
    const os::Rect& bounds();
    // The name of the shape's last point; computed on first use.
    const os::String& name();
    void resetCaches();

private:
    // os::RefPtr<Maneuver> deletes through it.
    friend struct os::RefCounting<Maneuver>;

    Maneuver(std::uint8_t kind, std::uint8_t branch, std::int32_t value, std::int32_t turnCode,
             RouteIteratorHolder shape, RouteIteratorHolder tail);
    ~Maneuver() override;
    static Maneuver* make(std::uint8_t kind, std::uint8_t branch, std::int32_t value, std::int32_t turnCode,
                          RouteIteratorHolder shape, RouteIteratorHolder tail);

    std::uint32_t cacheFlags_ = 0;
    RouteIteratorHolder shape_;
    RouteIteratorHolder tail_;
    os::String name_;
    os::String label_;
    os::Rect bounds_;
    std::int32_t value_;
    std::uint8_t kind_;
    std::uint8_t branch_;
    std::uint8_t vignette_ = kNoVignette;
    std::int32_t turnCode_;
};

// What mergeManeuver found besides the record.
struct MergedManeuver {
    os::String name;
    std::int32_t angle = 0;
    // Points after the maneuver point taken into it.
    std::uint32_t taken = 0;
};

// The maneuver at the current point of a point iterator: the turn angles of
// the built points that follow within 40 m (300 m from a point flagged
// RoutePoint::kFarLookAhead) merged into one turn or fork; a roundabout runs
// to its exit.  Moves the iterator past what it took.  Answers a new record
// (the caller's reference), or null for none: no maneuver at the point, a
// marker, a straight result without keepStraight, or no memory.
Maneuver* mergeManeuver(RouteIterator& points, bool keepStraight, MergedManeuver& out);

// The maneuver points of a route for drawing: close maneuvers are grouped
// into one point whose maneuver shape joins theirs.  The underlying iterator
// walks from the route end backwards.  The joined shapes live in one buffer
// that every such iterator shares: a shape is valid until the next step of
// any of them.  Drawing thread only.
class ManeuverShapeIterator : public RouteIterator {
public:
    // The merge limit from the view's scale.
    ManeuverShapeIterator(RouteIteratorHolder maneuvers, const render::MapViewport& view);
    // The merge limit in metres.
    ManeuverShapeIterator(RouteIteratorHolder maneuvers, float mergeLimit);

    // 2 x the larger of 40 m and the length 25 pixels cover in the view.
    static float mergeLimitFor(const render::MapViewport& view);

    RoutePoint& current() override { return current_; }
    const RoutePoint& currentConst() const override { return current_; }
    bool next() override;
    bool isValid() const override { return current_.maneuver() != nullptr; }
    RouteIterator* clone() const override;

    float mergeLimit() const { return mergeLimit_; }

private:
    ManeuverShapeIterator(const ManeuverShapeIterator& other, RouteIteratorHolder maneuvers);
    void step();

    RouteIteratorHolder maneuvers_;
    float mergeLimit_;
    RoutePoint current_;
};

// Point vectors with RoutePoint assignment semantics.  Erases the element at
// index (those after it move down).
void erasePoint(os::Vector<RoutePoint>& points, std::uint32_t index);
// Inserts count points from run at index (the tail moves up); false, with
// the vector unchanged, when it cannot grow.  run must not lie in points.
bool insertPoints(os::Vector<RoutePoint>& points, std::uint32_t index, const RoutePoint* run,
                  std::uint32_t count);

}  // namespace guidance

/*
 * Builds maneuver records, merges route points that belong to one maneuver, and joins the shapes
 * of neighbouring maneuvers. Angles become turn codes through plainTurnCode(), or forkTurnCode()
 * for forks, and nearly all records are created through make(), which gives null when memory runs
 * out. mergeManeuver() consumes points from the iterator it is given and reports how many.
 * ManeuverShapeIterator reads a sequence of maneuvers and offers each group that lies close
 * together as one point with a joined shape, built in buffers that all its instances share.
 */
#include "guidance/route/Maneuver.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/collections/Vector.h"
#include "base/system/Geo.h"
#include "render/view/MapViewport.h"

namespace guidance {

// The widest limits must be tested first, since each later test relies on the earlier ones having
// failed. Limits belong to the milder class: 5 is no turn and 6 a keep-right, 45 is still a keep
// and 46 a turn, 150 is sharp and 151 a U-turn. Angles beyond 180 are not wrapped.
std::int32_t plainTurnCode(std::int32_t angle) {
    if (angle > 150) return kUTurnRight;
    if (angle < -150) return kUTurnLeft;
    if (angle > 110) return kSharpRight;
    if (angle < -110) return kSharpLeft;
    if (angle > 45) return kTurnRight;
    if (angle < -45) return kTurnLeft;
    if (angle > 5) return kKeepRight;
    if (angle < -5) return kKeepLeft;
    return kNoTurn;
}

// The branch decides only where the angle says little: a middle branch within 59 degrees is no
// turn, and an outer branch within 5 degrees becomes a keep to its side. Otherwise the angle wins,
// so a right branch at -20 is a keep-left.
std::int32_t forkTurnCode(std::int32_t branchType, std::int32_t angle) {
    if (branchType == Maneuver::kMiddleBranch && angle > -60 && angle < 60) return kNoTurn;
    if (angle >= -5 && angle <= 5) {
        if (branchType == Maneuver::kRightBranch) return kKeepRight;
        if (branchType == Maneuver::kLeftBranch) return kKeepLeft;
        return kNoTurn;
    }
    return plainTurnCode(angle);
}

// --- Maneuver --------------------------------------------------------------------------

Maneuver::Maneuver(std::uint8_t kind, std::uint8_t branch, std::int32_t value, std::int32_t turnCode,
                   RouteIteratorHolder shape, RouteIteratorHolder tail)
    : shape_(std::move(shape)),
      tail_(std::move(tail)),
      value_(value),
      kind_(kind),
      branch_(branch),
      turnCode_(turnCode) {}

Maneuver::~Maneuver() = default;

// Gives null when the allocation fails, so every caller has to check before touching the result.
Maneuver* Maneuver::make(std::uint8_t kind, std::uint8_t branch, std::int32_t value, std::int32_t turnCode,
                         RouteIteratorHolder shape, RouteIteratorHolder tail) {
    return new (std::nothrow) Maneuver(kind, branch, value, turnCode, std::move(shape), std::move(tail));
}

Maneuver* Maneuver::turn(std::int32_t angle, std::int32_t value, RouteIteratorHolder shape,
                         RouteIteratorHolder tail) {
    return make(kTurn, 0, value, plainTurnCode(angle), std::move(shape), std::move(tail));
}

Maneuver* Maneuver::fork(std::int32_t branchType, std::int32_t branchCount, std::int32_t angle,
                         std::int32_t value, RouteIteratorHolder shape, RouteIteratorHolder tail) {
    // The type takes bits 0 and 1 and the count bits 2 to 5: type 2 of 3 branches is 2 | 12 = 14.
    // A count above 15 loses its high bits.
    const auto branch = static_cast<std::uint8_t>((branchType & 0x3) | ((branchCount & 0xF) << 2));
    return make(kFork, branch, value, forkTurnCode(branchType & 0x3, angle), std::move(shape),
                std::move(tail));
}

// Here the branch byte holds the whole exit number, not the type and count packed by fork().
Maneuver* Maneuver::roundabout(std::int32_t exitNumber, std::int32_t value, RouteIteratorHolder shape,
                               RouteIteratorHolder tail) {
    return make(kRoundabout, static_cast<std::uint8_t>(exitNumber), value, kRoundaboutTurn, std::move(shape),
                std::move(tail));
}

Maneuver* Maneuver::marker(RouteIteratorHolder shape, RouteIteratorHolder tail) {
    return make(kMarker, 0, -1, kNoTurn, std::move(shape), std::move(tail));
}

Maneuver* Maneuver::label(const os::String& text, RouteIteratorHolder shape, RouteIteratorHolder tail) {
    Maneuver* made = make(kTurn, 0, -1, kLabelOnly, std::move(shape), std::move(tail));
    if (made) made->label_ = text;
    return made;
}

Maneuver* Maneuver::copy(const Maneuver& other) {
    return copyWithIterators(other, other.shape_, other.tail_);
}

// Only the kind, branch, value and turn code come from other; the caller supplies the shape and
// tail.
Maneuver* Maneuver::copyWithIterators(const Maneuver& other, RouteIteratorHolder shape,
                                      RouteIteratorHolder tail) {
    return make(other.kind_, other.branch_, other.value_, other.turnCode_, std::move(shape), std::move(tail));
}

// Replaces the turn code alone; kind and branch stay as they were. Types outside 2 to 8 give
// kNoTurn, whatever turn other had, and uTurnRight matters only for type 8.
Maneuver* Maneuver::copyWithType(const Maneuver& other, std::int32_t type, bool uTurnRight) {
    Maneuver* made = copy(other);
    if (!made) return nullptr;
    switch (type) {
    case 2:
        made->turnCode_ = kTurnLeft;
        break;
    case 3:
        made->turnCode_ = kTurnRight;
        break;
    case 4:
        made->turnCode_ = kKeepLeft;
        break;
    case 5:
        made->turnCode_ = kKeepRight;
        break;
    case 6:
        made->turnCode_ = kSharpLeft;
        break;
    case 7:
        made->turnCode_ = kSharpRight;
        break;
    case 8:
        made->turnCode_ = uTurnRight ? kUTurnRight : kUTurnLeft;
        break;
    default:
        made->turnCode_ = kNoTurn;
        break;
    }
    return made;
}

Maneuver* Maneuver::copyWithVignette(const Maneuver& other, std::uint8_t vignette) {
    Maneuver* made = copy(other);
    if (!made) return nullptr;
    made->vignette_ = vignette;
    // A real turn keeps its code; only a maneuver without one is changed to announce the marked
    // road.
    if (made->turnCode_ == kNoTurn) made->turnCode_ = kMarkedRoadAhead;
    return made;
}

void Maneuver::release() {
    // The count is a plain integer, so references to one maneuver must not be dropped from two
    // threads at once.
    std::int32_t& count = os::RefCounting<Maneuver>::count(this);
    if (--count == 0) delete this;
}

// Computed on first use and kept until resetCaches(). An empty shape leaves a default rectangle,
// which is cached as well.
const os::Rect& Maneuver::bounds() {
    if (!(cacheFlags_ & kBoundsCached)) {
        bounds_ = os::Rect();
        for (RouteIteratorHolder points = shapeIterator(); points.isValid(); points->next())
            bounds_.add(points->currentConst().position.xy());
        cacheFlags_ |= kBoundsCached;
    }
    return bounds_;
}

// Each point overwrites the name before it, so the last point's name wins even when it is empty.
const os::String& Maneuver::name() {
    if (!(cacheFlags_ & kNameCached)) {
        name_ = os::String();
        for (RouteIteratorHolder points = shapeIterator(); points.isValid(); points->next())
            name_ = points->currentConst().name;
        cacheFlags_ |= kNameCached;
    }
    return name_;
}

// Needed after a change to the shape, as bounds() and name() would otherwise go on returning the
// old results. References they returned earlier now show the emptied values.
void Maneuver::resetCaches() {
    bounds_ = os::Rect();
    name_ = os::String();
    cacheFlags_ = 0;
}

// --- Merging ---------------------------------------------------------------------------

namespace {

constexpr float kNearLookAhead = 40.0f;
constexpr float kFarLookAhead = 300.0f;
// Below this a full reversal is not a U-turn.
constexpr std::int32_t kUTurnAngle = 140;

std::int32_t magnitude(std::int32_t a) { return a < 0 ? -a : a; }

// Zero counts as not positive, so 0 and 20 are opposite; the merge rules out such small angles
// before it asks.
bool oppositeSides(std::int32_t a, std::int32_t b) { return (a > 0) != (b > 0); }

float lookAhead(const RoutePoint& point) {
    return point.hasFlags(RoutePoint::kFarLookAhead) ? kFarLookAhead : kNearLookAhead;
}

bool builtPointFollows(const RouteIterator& points) {
    return points.isValid() && points.currentConst().hasFlags(RoutePoint::kBuilt);
}

}  // namespace

// Null can mean no maneuver at this point, a marker, a maneuver that goes straight on, or no
// memory. In the first two cases points has not moved, while in the straight case the merged
// points are already consumed. out.taken leaves out the first point.
Maneuver* mergeManeuver(RouteIterator& points, bool keepStraight, MergedManeuver& out) {
    out.taken = 0;
    if (!points.isValid() || !points.currentConst().maneuver()) return nullptr;
    // A copy, because points moves on below while first is still read.
    const RoutePoint first = points.currentConst();
    Maneuver& record = *first.maneuver();
    out.name = first.name;
    out.angle = first.turnAngle();

    if (record.isRoundabout()) {
        points.next();
        // Everything up to the next point with a maneuver lies on the roundabout; that point is
        // the exit. If the route ends first, the points passed still count as taken.
        while (points.isValid() && !points.currentConst().maneuver()) {
            ++out.taken;
            points.next();
        }
        if (points.isValid()) {
            const RoutePoint& exit = points.currentConst();
            if (out.name.isEmpty()) out.name = exit.name;
            float running = static_cast<float>(exit.value32);
            // Read before points moves on, since exit refers to the iterator's current point.
            const float limit = lookAhead(exit);
            ++out.taken;
            points.next();
            // The length is tested before a point is added, so the last one may overshoot: with a
            // limit of 40 and an exit of 30, a following 25 is still taken, and then the loop ends
            // at 55.
            while (builtPointFollows(points) && running <= limit) {
                running += static_cast<float>(points.currentConst().value32);
                ++out.taken;
                points.next();
            }
        }
        return Maneuver::copy(record);
    }
    if (record.isMarker()) return nullptr;

    float running = static_cast<float>(first.value32);
    const float limit = lookAhead(first);
    bool isFork = record.isFork();
    bool recordTaken = false;
    std::int32_t angle = first.turnAngle();
    points.next();
    while (builtPointFollows(points) && running <= limit) {
        const RoutePoint& point = points.currentConst();
        // For example, after a 90 degree turn and a length of 20, a point of length 15 turning -60
        // ends the merge. At a length of 3 it would be added instead and leave a sum of 30.
        const std::int32_t a = point.turnAngle();
        // A turn the other way once the maneuver has left its junction is
        // the next maneuver, not part of this one.
        if (point.value32 > 2 && running >= 5.0f && magnitude(angle) >= 10 && magnitude(a) >= 10 &&
            oppositeSides(angle, a))
            break;
        if (Maneuver* other = point.maneuver()) {
            // One further record may be absorbed, which makes a fork a plain turn and can supply
            // the name. A third record or a roundabout stays unconsumed and starts the next
            // maneuver.
            if (recordTaken || other->isRoundabout()) break;
            isFork = false;
            recordTaken = true;
            if (!point.name.isEmpty()) out.name = point.name;
        }
        ++out.taken;
        angle += a;
        running += static_cast<float>(point.value32);
        points.next();
    }

    const std::int32_t own = first.turnAngle();
    if (out.taken == 0 && magnitude(angle) >= kUTurnAngle) {
        // With nothing merged in, 140 degrees is already a U-turn, and the flag picks the side,
        // not the sign of the angle: -145 with kReverseRight becomes 180. plainTurnCode() would
        // have called it a sharp left.
        angle = first.hasFlags(RoutePoint::kReverseRight) ? 180 : -180;
    } else if (magnitude(angle) < magnitude(own) || static_cast<std::int64_t>(angle) * own < 0) {
        // Merged points may strengthen the first turn but not weaken or reverse it: 60 followed by
        // -20 stays 60, while 30 followed by 40 gives 70.
        angle = own;
    }

    Maneuver* result;
    if (isFork) {
        const std::int32_t type = record.branchType();
        // Outer branches are held to at least 30 degrees on their own side, so -10 on a left
        // branch becomes -30, a keep-left, and -50 stays.
        if (type == Maneuver::kLeftBranch && angle > -30) angle = -30;
        if (type == Maneuver::kRightBranch && angle < 30) angle = 30;
        // A middle branch is cut to 1 degree either way, which forkTurnCode() makes kNoTurn, so it
        // is dropped below unless keepStraight is set.
        if (type == Maneuver::kMiddleBranch) angle = angle < 1 ? -1 : 1;
        result =
            Maneuver::fork(type, record.branchCount(), angle, record.value(), record.shape(), record.tail());
    } else {
        result = Maneuver::turn(angle, record.value(), record.shape(), record.tail());
    }
    out.angle = angle;
    if (result && result->turnCode() == kNoTurn && !keepStraight) {
        result->release();
        return nullptr;
    }
    return result;
}

// --- ManeuverShapeIterator -------------------------------------------------------------

namespace {

constexpr float kLeastMergeLength = 40.0f;
constexpr std::int32_t kMergePixels = 25;

// The joined shapes of the latest step of any ManeuverShapeIterator, and
// that step's work list; kept between steps so that drawing in steady state
// allocates nothing.
os::Vector<RoutePoint>& sharedShapes() {
    // One buffer serves all iterators, so two of them must not step at the same time on different
    // threads.
    static os::Vector<RoutePoint> shapes;
    return shapes;
}

os::Vector<RoutePoint>& workList() {
    // Separate from the joined shapes, because a step compares the two lists before inserting one
    // into the other.
    static os::Vector<RoutePoint> work;
    return work;
}

float segmentLength(const RoutePoint& a, const RoutePoint& b) {
    return os::geo::distance(a.position.xy(), b.position.xy());
}

}  // namespace

ManeuverShapeIterator::ManeuverShapeIterator(RouteIteratorHolder maneuvers, const render::MapViewport& view)
    : ManeuverShapeIterator(std::move(maneuvers), mergeLimitFor(view)) {}

ManeuverShapeIterator::ManeuverShapeIterator(RouteIteratorHolder maneuvers, float mergeLimit)
    : maneuvers_(std::move(maneuvers)), mergeLimit_(mergeLimit) {
    // Steps at once, so the first joined maneuver is current as soon as the iterator exists.
    step();
}

float ManeuverShapeIterator::mergeLimitFor(const render::MapViewport& view) {
    // The limit is at least 80 and grows as the view zooms out: if 25 pixels cover 100 metres, it
    // is 200.
    return 2.0f * std::max(kLeastMergeLength, view.pixelsToMetres(kMergePixels));
}

// Tells whether there was a current maneuver before the move, so it is still true for the step
// that reaches the end; use isValid() to test the new position.
bool ManeuverShapeIterator::next() {
    const bool wasValid = isValid();
    step();
    return wasValid;
}

RouteIterator* ManeuverShapeIterator::clone() const {
    RouteIteratorHolder maneuvers(maneuvers_);
    // A failed copy of the inner iterator would pass for the end of the route, so no clone is
    // returned at all.
    if (maneuvers_ && !maneuvers) return nullptr;
    auto* copy = new (std::nothrow) ManeuverShapeIterator(*this, std::move(maneuvers));
    return copy;
}

// Takes over the current point and does not call step(), which would move the clone one group
// ahead.
ManeuverShapeIterator::ManeuverShapeIterator(const ManeuverShapeIterator& other,
                                             RouteIteratorHolder maneuvers)
    : maneuvers_(std::move(maneuvers)), mergeLimit_(other.mergeLimit_), current_(other.current_) {}

// Takes maneuvers until one is too far from the last taken, placing each shape in front of those
// already joined. The first has a gap of 0 and is always taken, so each step makes progress. The
// result carries the data of the last maneuver taken.
void ManeuverShapeIterator::step() {
    os::Vector<RoutePoint>& shapes = sharedShapes();
    os::Vector<RoutePoint>& work = workList();
    shapes.resize(0);
    current_ = RoutePoint();
    bool taken = false;
    RoutePoint last;
    while (maneuvers_.isValid()) {
        const RoutePoint& m = maneuvers_->currentConst();
        Maneuver* maneuver = m.maneuver();
        if (!maneuver) {
            maneuvers_->next();
            continue;
        }
        work.resize(0);
        for (RouteIteratorHolder points = maneuver->shapeIterator(); points.isValid(); points->next())
            if (!work.pushBack(points->currentConst())) break;

        float gap = 0.0f;
        if (taken) {
            gap = static_cast<float>(m.distance - last.distance);
            // The gap is shortened by the leading segments of the new shape, all but its last two,
            // and only until it falls below the limit. A shape of 6 points can contribute 3
            // segments.
            for (std::uint32_t i = 1; gap >= mergeLimit_ && i + 2 < work.size(); ++i)
                gap -= segmentLength(work[i - 1], work[i]);
            // Too far from the maneuver taken before: the next step starts here.
            if (gap >= mergeLimit_) break;
        }

        // Removed before the overlap is sought, so shapes[0] below is the former second point.
        if (!shapes.isEmpty()) erasePoint(shapes, 0);
        // With a negative gap neither the overlap nor the tail is used; the shapes are placed end
        // to end as they are.
        if (gap >= 0.0f) {
            bool joined = false;
            if (!shapes.isEmpty() && !work.isEmpty()) {
                const std::uint32_t n = work.size();
                for (std::uint32_t j = n; j-- > 0;) {
                    if (!RoutePoint::sameForShapeJoin(work[j], shapes[0])) continue;
                    // Finds where the new shape already runs into the joined one. With A B C D E
                    // against D E F, j is 3 and overlapEnd is 1; E matches E, so the new shape is
                    // cut to A B C. Only the two ends of the overlap are compared.
                    const std::uint32_t overlapEnd = n - 1 - j;
                    if (overlapEnd < shapes.size() &&
                        RoutePoint::sameForShapeJoin(work[n - 1], shapes[overlapEnd])) {
                        work.resize(j);
                        joined = true;
                        break;
                    }
                }
            }
            if (!joined) {
                for (RouteIteratorHolder points = maneuver->tail(); points.isValid(); points->next()) {
                    const RoutePoint& point = points->currentConst();
                    // The tail bridges the space up to the joined shape and stops before the
                    // shared point, which would otherwise appear twice. The first maneuver of a
                    // step has nothing to meet and takes its whole tail.
                    if (!shapes.isEmpty() && RoutePoint::sameForShapeJoin(point, shapes[0])) break;
                    if (!work.pushBack(point)) break;
                }
            }
        }
        insertPoints(shapes, 0, work.data(), work.size());
        // Copied before the iterator moves on, because m refers to its current point.
        last = m;
        taken = true;
        maneuvers_->next();
    }
    // current_ is still the empty point set at the start of the step.
    if (!taken) return;

    Maneuver* own = last.maneuver();
    Maneuver* joined =
        Maneuver::copyWithIterators(*own,
                                    RouteIteratorHolder(new (std::nothrow) RoutePointVectorIterator(shapes)),
                                    RouteIteratorHolder());
    if (!joined) return;
    current_.setWithManeuver(last.position, last.elementId, last.flags(), last.name, last.kind(),
                             last.attrByte(), last.tagByte(), last.turnAngle(), joined, last.value32,
                             last.distance, last.value24());
}

// --- Point vectors ---------------------------------------------------------------------

void erasePoint(os::Vector<RoutePoint>& points, std::uint32_t index) {
    // An index past the end is ignored.
    if (index < points.size()) points.eraseAt(index);
}

// An index past the end appends. The run must not lie inside points, since resizing and shifting
// would disturb it before it is copied.
bool insertPoints(os::Vector<RoutePoint>& points, std::uint32_t index, const RoutePoint* run,
                  std::uint32_t count) {
    if (count == 0) return true;
    const std::uint32_t size = points.size();
    if (index > size) index = size;
    if (!points.resize(size + count)) return false;
    // Runs from the back so that no point is overwritten before it has moved: with 3 points, index
    // 1 and a run of 2, point 2 goes to 4 and then point 1 to 3.
    for (std::uint32_t i = size; i-- > index;) points[i + count] = points[i];
    for (std::uint32_t i = 0; i < count; ++i) points[index + i] = run[i];
    return true;
}

}  // namespace guidance

/*
 * Keeps a two-point route as its fixed ends plus a count of ends passed, and walks those ends with
 * a small iterator. After construction only advance changes the state: it raises the passed count
 * and clears the length. Iterators start at the passed count and read ends and length through a
 * pointer to the route, so the route must outlive them.
 */
#include "guidance/route/StraightRoute.h"

#include <algorithm>
#include <new>

#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "guidance/route/RoutePoint.h"
#include "render/view/PolylineStore.h"

namespace guidance {

namespace {

// The plan point of a target at that position, as a route point: flagged as a
// target, not tied to an element, everything else cleared.
void assignTarget(RoutePoint& out, const os::Point3& position) {
    out = PlanRoutePoint(app::RoutePlanPoint::fromWords(position));
}

}  // namespace

// --- StraightRoute ---------------------------------------------------------------------

StraightRoute::StraightRoute(const app::RoutePlanPoint& from, const app::RoutePlanPoint& to)
    : start_(from.words()), end_(to.words()) {
    bounds_.extendByPoint(start_.xy());
    bounds_.extendByPoint(end_.xy());
    const float d = os::geo::distance(start_.xy(), end_.xy());
    // Adding 0.5 before the conversion turns dropping the fraction into rounding: 999.6 m becomes
    // 1000.1 and is stored as 1000.
    length_ = os::floatToInt(static_cast<float>(static_cast<double>(d) + 0.5));
}

// Serves clone, which must carry the length as it stands; recomputing it from the ends would bring
// back a length that advance has cleared.
StraightRoute::StraightRoute(const os::Rect& bounds, const os::Point3& start, const os::Point3& end,
                             std::int32_t length, std::int32_t passed)
    : bounds_(bounds), passed_(passed), start_(start), end_(end), length_(length) {}

StraightRoute::~StraightRoute() = default;

RouteIteratorHolder StraightRoute::createManeuverIterator(const render::MapViewport&) { return {}; }

RouteIteratorHolder StraightRoute::createTurnIterator(std::int32_t) { return {}; }

RouteIteratorHolder StraightRoute::createPointIterator(std::int32_t) {
    return RouteIteratorHolder(new (std::nothrow) StraightRouteIterator(*this));
}

RouteIteratorHolder StraightRoute::createShapeIterator(std::int32_t) {
    return RouteIteratorHolder(new (std::nothrow) StraightRouteIterator(*this));
}

RouteIteratorHolder StraightRoute::createMarkIterator(std::int32_t) { return {}; }

RouteIteratorHolder StraightRoute::createElementIterator(std::int32_t) { return {}; }

RouteIteratorHolder StraightRoute::createContinuationIterator(bool) { return {}; }

TravelTime StraightRoute::travelTime(app::JamSource*, float speedKmh) {
    // Written so that a NaN speed gives no time either.
    if (!(speedKmh >= 0.5f)) return TravelTime{-1, 0};
    // Metres times 3.6 over km/h gives seconds: 1000 m at 50 km/h is 72. An advanced route has
    // length 0 and so takes 0 seconds.
    const double seconds = static_cast<double>(length_) * 3.6 / static_cast<double>(speedKmh);
    return TravelTime{os::floatToInt(static_cast<float>(seconds)), 0};
}

std::int32_t StraightRoute::remainingPart(const render::MapViewport&, os::Point& from, os::Point& to,
                                          os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                                          app::JamSource*) {
    pieces.resize(0);
    from = end_.xy();
    to = end_.xy();
    status = JamRun::kNoJamInformation;
    return 0;
}

std::int32_t StraightRoute::passedPart(const render::MapViewport&, os::Point& from, os::Point& to,
                                       os::Vector<render::PolylineHandle>& pieces) {
    pieces.resize(0);
    from = start_.xy();
    to = start_.xy();
    return 0;
}

bool StraightRoute::advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) {
    if (n == 0) {
        passed = 0;
        if (out) assignTarget(*out, start_);
        return true;
    }
    length_ = 0;
    // The count stays within 0 to 2, so the subtraction cannot go negative before the cast. With
    // one end passed, n = 5 is cut to 1.
    const std::uint32_t k = std::min(n, static_cast<std::uint32_t>(2 - passed_));
    passed = k;
    passed_ += static_cast<std::int32_t>(k);
    // Gives the last end passed, not the next one: from a fresh route n = 1 yields the start and
    // returns true, n = 5 yields the end and returns false.
    if (out) assignTarget(*out, passed_ < 2 ? start_ : end_);
    return passed_ < 2;
}

std::unique_ptr<Route> StraightRoute::clone() const {
    return std::unique_ptr<Route>(new (std::nothrow) StraightRoute(bounds_, start_, end_, length_, passed_));
}

// --- StraightRouteIterator -------------------------------------------------------------

StraightRouteIterator::StraightRouteIterator(StraightRoute& route) : index_(route.passed()), route_(&route) {}

RoutePoint& StraightRouteIterator::current() {
    // Refills the shared member first, so a reference from an earlier read shows the new values
    // and edits made through it are lost.
    currentConst();
    return current_;
}

// Does not check validity: index 2 yields the end point just as index 1 does.
const RoutePoint& StraightRouteIterator::currentConst() const {
    const bool atStart = index_ == 0;
    const std::int32_t toEnd = atStart ? route_->length() : 0;
    current_.set(atStart ? route_->start() : route_->end(), -1, RoutePoint::kPlanTarget, os::String(), 0, 0,
                 0, 0, toEnd, toEnd, 1);
    return current_;
}

// Tells whether the index moved, not whether a point is there: the step from 1 to 2 returns true,
// so callers check isValid afterwards.
bool StraightRouteIterator::next() {
    if (!isValid()) return false;
    ++index_;
    return true;
}

RouteIterator* StraightRouteIterator::clone() const {
    // The caller owns the result, which is null when the allocation fails.
    return new (std::nothrow) StraightRouteIterator(*route_);
}

}  // namespace guidance

/*
 * Keeps track of the path in front of the vehicle and reports movement along it. The module holds
 * a provider over the active route or, without a route, one over the traced road, and the provider
 * turns progress and fixes into cursor and movement events. A provider that no longer fits is
 * invalidated, not repaired: its change event makes the module queue a rebuild, which replaces it
 * later from the main-thread queue. Code that holds a provider must therefore expect it to turn
 * invalid and ask the module for the current one.
 */
#include "guidance/ahead/PathAhead.h"

#include <new>
#include <utility>

#include "base/system/Exception.h"
#include "base/threads/MainThreadQueue.h"
#include "guidance/ahead/RoadTracing.h"
#include "guidance/matching/RoadMatcher.h"
#include "guidance/route/RoutePoint.h"
#include "map/formats/RoadPoint.h"

namespace guidance {

namespace {

// A rebuild waiting on the module's queue, which deletes it with the
// module.
class RebuildTask final : public os::Functor {
public:
    // Keeps a plain reference, so a waiting task must not run once the module is gone.
    explicit RebuildTask(PathAheadModule& module) : module_(module) {}
    void invoke(std::int32_t, std::intptr_t) override { module_.rebuild(); }

private:
    PathAheadModule& module_;
};

}  // namespace

// --- PathProvider ----------------------------------------------------------------------------

PathProvider::~PathProvider() = default;

// The flag falls before the event goes out, so a listener that looks back sees an invalid
// provider, and a nested call returns at once.
void PathProvider::invalidate() {
    if (!valid_) return;
    valid_ = false;
    PathChangedEvent changed;
    events_.dispatch(changed);
}

// Movement is the drop in distance to the first item: from 120 m to 90 m gives 30, and a growing
// distance gives a negative value. Without items the old distance is used again, which gives 0 and
// keeps the base for the next update.
void PathProvider::sendUpdate(RouteIteratorHolder items) {
    PathCursorEvent cursor;
    createCursor(cursor.cursor);
    events_.dispatch(cursor);
    PathMovedEvent moved;
    try {
        os::Point here;
        position(here);
        const float d = items.isValid() ? distanceVia(here, items->currentConst()) : lastDistance_;
        moved.metres = lastDistance_ - d;
        lastDistance_ = d;
    } catch (const os::IOException&) {
        moved.metres = 0.0f;
    }
    events_.dispatch(moved);
}

// Adding 0.5 before the cast rounds to the nearest metre, so 12.6 becomes 13. Without a first item
// there is no element to measure on, and the offset is 0.
std::int32_t PathProvider::startOffset(const RouteIteratorHolder& items) {
    if (!items.isValid()) return 0;
    os::Point here;
    position(here);
    return static_cast<std::int32_t>(0.5f +
                                     distanceAlongRoad(host_.atlas(), items->currentConst().elementId, here));
}

// --- RoutePathProvider -----------------------------------------------------------------------

RoutePathProvider::RoutePathProvider(PathAheadHost& host) : PathProvider(host), connections_(this) {
    RouteIteratorHolder shape;
    host_.routeShapeIterator(shape, 0);
    valid_ = shape.isValid();
    // Without geometry the provider stays invalid and unsubscribed; subscribed_ keeps the
    // destructor from undoing a subscription that was never made.
    if (!valid_) return;
    startDistance_ = shape->currentConst().distance;
    RouteIteratorHolder elements;
    host_.routeElementIterator(elements, 0);
    // Sets the base for the first update, which would otherwise measure its movement from 0.
    if (elements.isValid()) {
        os::Point here;
        position(here);
        lastDistance_ = distanceVia(here, elements->currentConst());
    }
    host_.subscribeFixes(this, kFixPriority);
    subscribed_ = true;
    connections_.add(host_.routeEvents(), &RoutePathProvider::onProgress);
}

RoutePathProvider::~RoutePathProvider() {
    connections_.clear();
    if (subscribed_) host_.unsubscribeFixes(this);
}

void RoutePathProvider::onProgress(RouteProgressEvent&) { update(); }

// Movement along the route normally arrives through onProgress. Only an empty fix while the GPS is
// off leads to an update from here.
void RoutePathProvider::onFix(const app::GpsFix& fix) {
    if (fix.isEmpty() && !host_.gpsOn()) update();
}

void RoutePathProvider::update() {
    RouteIteratorHolder elements;
    try {
        host_.routeElementIterator(elements, 0);
    } catch (const os::IOException&) {
        // A failed read may leave the holder partly set; emptied, it makes sendUpdate report 0
        // metres.
        elements.reset();
    }
    sendUpdate(std::move(elements));
}

void RoutePathProvider::createCursor(PathPointCursor& out) {
    out.clear();
    if (!valid_) return;
    try {
        RouteIteratorHolder shape;
        host_.routeShapeIterator(shape, 0);
        RouteIteratorHolder elements;
        host_.routeElementIterator(elements, 0);
        out = PathPointCursor(startDistance_, shape, startOffset(elements));
    } catch (const os::IOException&) {
        out.clear();
    }
}

// Prefers the matched point on the route, then the first geometry point from the route's iterator.
// No fallback candidate is asked for, because that one need not lie on the route.
void RoutePathProvider::position(os::Point& out) {
    out = os::Point();
    try {
        if (const RoadCandidate* candidate = host_.findRouteCandidate(false)) {
            out = candidate->projected;
            return;
        }
        RouteIteratorHolder shape;
        host_.routeShapeIterator(shape, 0);
        if (shape.isValid()) out = shape->currentConst().position.xy();
    } catch (const os::IOException&) {
        out = os::Point();
    }
}

bool RoutePathProvider::bounds(os::Rect& out) { return valid_ && host_.routeBounds(out); }

// Nothing is caught here, so an exception from the host reaches the caller, unlike in
// createCursor.
void RoutePathProvider::createElementIterator(RouteIteratorHolder& out) {
    out.reset();
    if (valid_) host_.routeElementIterator(out, 0);
}

void RoutePathProvider::createContinuationIterator(RouteIteratorHolder& out) {
    out.reset();
    if (valid_) host_.routeContinuationIterator(out, true);
}

// --- RoadPathProvider ------------------------------------------------------------------------

RoadPathProvider::RoadPathProvider(PathAheadHost& host) : PathProvider(host) {
    // The fallback is wanted here: without a route, only the tracker's first candidate tells which
    // road the vehicle is on.
    const RoadCandidate* start = host_.findRouteCandidate(true);
    if (start != nullptr) {
        tracingEnd_ = static_cast<std::int32_t>(start->element.element);
        path_.clear();
        traceRoadAhead(host_.atlas(), tracingEnd_, path_, kRoadAheadLimit);
        startDistance_ = path_.length();
        // A trace of no length leaves the provider invalid, and the module then posts another
        // rebuild at the next fix.
        valid_ = startDistance_ > 0;
        RouteIteratorHolder shape = path_.createShapeIterator(0);
        if (shape.isValid()) {
            os::Point here;
            position(here);
            lastDistance_ = distanceVia(here, shape->currentConst());
        }
        // Brings passedPoints_ and lastDistance_ up to date without waiting for the next fix. The
        // events sent on the way reach nobody, as no listener can be attached during construction.
        if (const app::GpsFix* fix = host_.currentFix()) onFix(*fix);
    }
    host_.subscribeFixes(this, kFixPriority);
}

RoadPathProvider::~RoadPathProvider() { host_.unsubscribeFixes(this); }

// The fix serves only as a signal; the position comes from the tracker's candidate. If advance
// invalidates the path, the update still follows, with an empty cursor.
void RoadPathProvider::onFix(const app::GpsFix&) {
    if (!valid_) return;
    try {
        advance();
    } catch (const os::Exception&) {
        // The update below still tells where the vehicle is.
    }
    sendUpdate(path_.createShapeIterator(passedPoints_));
}

// Walks the points from the path's cursor and compares coordinates exactly, without tolerance. A
// point that matches but belongs to another element is passed over and the search goes on. A match
// at index 3 gives a count of 4, so success always means at least 1.
bool RoadPathProvider::locate(const RoadCandidate& candidate, std::uint32_t& count) {
    count = 0;
    const auto element = static_cast<std::int32_t>(candidate.element.element);
    RouteIteratorHolder it = path_.createShapeIterator(0);
    for (std::uint32_t i = 0; it.isValid(); ++i, it->next()) {
        const RoutePoint& p = it->currentConst();
        if (p.position.xy() != candidate.segmentStart) continue;
        // The joint of two elements carries the later one.
        RouteIteratorHolder after(it);
        after->next();
        const bool onElement =
            p.elementId == element || (after.isValid() && after->currentConst().elementId == element);
        if (!onElement) continue;
        count = i + 1;
        return true;
    }
    return false;
}

void RoadPathProvider::advance() {
    const RoadCandidate* candidate = host_.findRouteCandidate(true);
    if (candidate == nullptr) return;
    std::uint32_t count = 0;
    if (!locate(*candidate, count)) {
        // The vehicle is on a segment that the path does not hold, so only a new trace can help.
        invalidate();
        return;
    }
    const auto n = static_cast<std::int32_t>(count);
    if (n == passedPoints_) return;
    // Here n can only be 1: the vehicle is on the first segment, and there is no point to drop
    // from the path.
    if (n < 2) {
        passedPoints_ = n;
        return;
    }
    std::uint32_t legs = 0;
    CompositeRoute::LegList passed;
    // With a count of 5 the segment starts at index 4, so the path moves on by 4 points and the
    // segment's start is kept.
    path_.advance(count - 1, legs, passed, nullptr);
    RouteIteratorHolder at = path_.createShapeIterator(passedPoints_);
    const std::int32_t left = at.isValid() ? at->currentConst().distance : 0;
    map::RoadPoint record;
    std::int32_t next = -1;
    // The map is asked for a following element only when less than kRetraceBelow is left. A road
    // that ends there is not traced again, which would gain nothing, and the path is driven to its
    // end.
    if (tracingEnd_ != -1 && left < kRetraceBelow &&
        nextRoadElement(host_.atlas(), tracingEnd_, record, next)) {
        // Traced again from the vehicle's element by the next rebuild.
        invalidate();
        return;
    }
    // The path's own cursor now counts the passed points.
    passedPoints_ = 1;
}

void RoadPathProvider::createCursor(PathPointCursor& out) {
    out.clear();
    if (!valid_) return;
    try {
        // One iterator gives both the geometry and the element for the offset, since the traced
        // points carry their element ids.
        RouteIteratorHolder shape = path_.createShapeIterator(passedPoints_);
        out = PathPointCursor(startDistance_, shape, startOffset(shape));
    } catch (const os::IOException&) {
        out.clear();
    }
}

void RoadPathProvider::position(os::Point& out) {
    out = os::Point();
    try {
        const RoadCandidate* candidate = host_.findRouteCandidate(true);
        std::uint32_t count = 0;
        // The candidate may be on another road, so its projected point counts only when locate
        // finds its segment on this path.
        if (candidate != nullptr && locate(*candidate, count)) {
            out = candidate->projected;
            return;
        }
        RouteIteratorHolder shape = path_.createShapeIterator(passedPoints_);
        if (shape.isValid()) out = shape->currentConst().position.xy();
    } catch (const os::IOException&) {
        out = os::Point();
    }
}

bool RoadPathProvider::bounds(os::Rect& out) { return valid_ && path_.getBounds(out); }

void RoadPathProvider::createElementIterator(RouteIteratorHolder& out) {
    out.reset();
    if (valid_) out = path_.createElementIterator(0);
}

void RoadPathProvider::createContinuationIterator(RouteIteratorHolder& out) {
    out.reset();
    if (valid_) out = path_.createContinuationIterator(true);
}

// --- PathAheadModule -------------------------------------------------------------------------

PathAheadModule::PathAheadModule(PathAheadHost& host) : host_(host) {
    // The queue and the connections must exist before rebuild runs, and the queue before any fix
    // or route call can post to it.
    mainThread_ = std::make_unique<os::MainThreadQueue>();
    host_.subscribeFixes(this, kFixPriority);
    host_.addRouteListener(this);
    connections_ = std::make_unique<os::EventConnections>(this);
    rebuild();
}

PathAheadModule::PathAheadModule(std::unique_ptr<PathAheadHost> host) : PathAheadModule(*host) {
    // Moving the pointer leaves the host object where it is, so the reference bound by the other
    // constructor stays good.
    ownedHost_ = std::move(host);
}

PathAheadModule::~PathAheadModule() {
    // The handlers are detached while the providers' dispatchers still exist. The providers go
    // next, as their destructors unsubscribe through host_, and the queue goes last with any
    // rebuild still waiting in it.
    connections_->clear();
    host_.removeRouteListener(this);
    host_.unsubscribeFixes(this);
    routeProvider_ = nullptr;
    roadProvider_ = nullptr;
    connections_.reset();
    mainThread_.reset();
}

// An invalidated provider stays in its member until the next rebuild but is no longer handed out.
os::RefPtr<PathProvider> PathAheadModule::currentProvider() const {
    if (routeProvider_ && routeProvider_->isValid()) return os::RefPtr<PathProvider>(routeProvider_.get());
    if (roadProvider_ && roadProvider_->isValid()) return os::RefPtr<PathProvider>(roadProvider_.get());
    return nullptr;
}

// Rebuilding is put off because it drops the providers, and the call often comes from inside one
// of them, through invalidate. Each call queues its own task; a repeated rebuild simply starts
// afresh.
void PathAheadModule::postRebuild() { mainThread_->post(new (std::nothrow) RebuildTask(*this)); }

void PathAheadModule::onPathChanged(PathChangedEvent&) { postRebuild(); }

void PathAheadModule::rebuild() {
    try {
        connections_->clear();
        routeProvider_ = nullptr;
        roadProvider_ = nullptr;
        // A route always wins over the road. With neither a route nor a candidate under running
        // GPS, both members stay null.
        if (host_.hasRoute()) {
            routeProvider_ = os::RefPtr<RoutePathProvider>::adopt(new RoutePathProvider(host_));
            connections_->add(routeProvider_->events(), &PathAheadModule::onPathChanged);
        } else if (host_.gpsOn() && host_.findRouteCandidate(true) != nullptr) {
            roadProvider_ = os::RefPtr<RoadPathProvider>::adopt(new RoadPathProvider(host_));
            connections_->add(roadProvider_->events(), &PathAheadModule::onPathChanged);
        }
    } catch (const os::Exception&) {
        // Whatever was made stands; the next change rebuilds again.
    }
    // Listeners hear only of a rebuild that ended with a valid provider; one that found none is
    // silent here.
    if (currentProvider()) {
        PathProviderChangedEvent changed;
        events_.dispatch(changed);
    }
}

// Invalidating a valid provider tells its own listeners and also queues the rebuild, through
// onPathChanged. An invalid one would send nothing, so the rebuild is then posted directly.
void PathAheadModule::onRouteChanged() {
    if (roadProvider_ && roadProvider_->isValid()) {
        roadProvider_->invalidate();
    } else if (routeProvider_ && routeProvider_->isValid()) {
        routeProvider_->invalidate();
    } else {
        postRebuild();
    }
}

void PathAheadModule::onRouteCleared(bool) {
    if (routeProvider_ && routeProvider_->isValid()) {
        routeProvider_->invalidate();
    } else {
        // A valid road provider is left as it is until the queued rebuild replaces it.
        postRebuild();
    }
}

// An empty fix makes the traced road stale, while a valid route provider is left alone. With no
// valid provider, any fix is a reason to try again.
void PathAheadModule::onFix(const app::GpsFix& fix) {
    if (fix.isEmpty() && roadProvider_ && roadProvider_->isValid()) {
        roadProvider_->invalidate();
    } else if (!currentProvider()) {
        postRebuild();
    }
}

}  // namespace guidance

// The route interface: whatever built a route (the routing engine, the
// straight-line builder, a list of points), map layers, gauges and guidance
// see it through RouteBase and Route, and walk its point sequences through
// counted RouteIterators held in RouteIteratorHolders.
//
// Route objects and their iterators belong to one thread at a time; their
// reference counts are not locked.  An iterator does not own its route: the
// route outlives its iterators.
#pragma once

#include <cstdint>
#include <memory>

#include "app/route/RouteResult.h"
#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"

namespace os {
class OutputStream;
template <class T>
class Vector;
}  // namespace os

namespace app {
class JamSource;
}  // namespace app

namespace render {
class MapViewport;
struct PolylineHandle;
}  // namespace render

namespace guidance {

class Route;
class RoutePoint;
class RouteIteratorHolder;

// A sequence of route items.  Point sequences yield RoutePoints; element
// sequences yield RoutePoints whose elementId is the item's element.
class RouteIterator : public os::RefObject {
public:
    ~RouteIterator() override;

    // Only while valid.
    virtual RoutePoint& current() = 0;
    virtual const RoutePoint& currentConst() const = 0;
    // Moves on; answers whether the iterator was valid before the move.
    virtual bool next() = 0;
    virtual bool isValid() const = 0;
    // A new iterator at the same position over the same route, count 1;
    // null when memory runs out.
    virtual RouteIterator* clone() const = 0;
    // The current leg of a sequence of legs (a route's plan, its driven
    // legs); null for sequences of points and elements.
    virtual Route* currentLeg() const;

    // to receives a clone of from's iterator; an empty from (or a clone that
    // could not be made) leaves to empty.
    static void clone(RouteIteratorHolder& to, const RouteIteratorHolder& from);
};

// Holds one reference to an iterator, or nothing; an empty holder is an
// iterator that is not valid.  Copies clone the iterator, so two holders
// never advance the same one.
class RouteIteratorHolder {
public:
    RouteIteratorHolder() = default;
    // Takes over the creator's reference of a new iterator (null: empty).
    explicit RouteIteratorHolder(RouteIterator* made) noexcept : p_(os::RefPtr<RouteIterator>::adopt(made)) {}
    RouteIteratorHolder(const RouteIteratorHolder& other) { RouteIterator::clone(*this, other); }
    RouteIteratorHolder(RouteIteratorHolder&& other) noexcept = default;
    RouteIteratorHolder& operator=(const RouteIteratorHolder& other) {
        if (this != &other) RouteIterator::clone(*this, other);
        return *this;
    }
    RouteIteratorHolder& operator=(RouteIteratorHolder&& other) noexcept = default;
    ~RouteIteratorHolder() = default;

    // Drops the held reference (the last one deletes the iterator).
    void reset() noexcept { p_.release(); }
    // Takes over the creator's reference of a new iterator.
    void reset(RouteIterator* made) noexcept { p_ = os::RefPtr<RouteIterator>::adopt(made); }

    RouteIterator* get() const noexcept { return p_.get(); }
    RouteIterator* operator->() const noexcept { return p_.get(); }
    RouteIterator& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return static_cast<bool>(p_); }
    // Holds an iterator and that iterator is valid.
    bool isValid() const { return p_ && p_->isValid(); }

private:
    os::RefPtr<RouteIterator> p_;
};

// {seconds, seconds of jam delay}; seconds negative when no time can be
// given.
struct TravelTime {
    std::int32_t seconds = 0;
    std::int32_t delay = 0;

    friend constexpr bool operator==(const TravelTime& a, const TravelTime& b) {
        return a.seconds == b.seconds && a.delay == b.delay;
    }
};

// A run of equal jam status along the route.
struct JamRun {
    // No jam information.
    static constexpr std::int32_t kNoJamInformation = 5;

    std::int32_t status = kNoJamInformation;
    std::uint32_t length = 0;
    // Jam-adjusted travel time of the run.
    std::int32_t seconds = 0;
};

// What a single route and a route of legs have in common.  The virtual
// operations are in the order the routes implement them.
class RouteBase : public app::RouteObject {
public:
    ~RouteBase() override;

    // --- Point sequences; empty holders when there is nothing (or no memory) -------------
    // The points that carry a maneuver record, for drawing in that view.
    virtual RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) = 0;
    // The turn list of gauges and route dialogs, next turn first.
    virtual RouteIteratorHolder createTurnIterator(std::int32_t offset) = 0;
    // Targets and shape points from the current position on.
    virtual RouteIteratorHolder createPointIterator(std::int32_t offset) = 0;
    // Geometry points from the current position on.
    virtual RouteIteratorHolder createShapeIterator(std::int32_t offset) = 0;
    // The points that mark the route (RoutePoint::isMarked).
    virtual RouteIteratorHolder createMarkIterator(std::int32_t offset) = 0;
    // Element items from the current position on, after skipping that many.
    virtual RouteIteratorHolder createElementIterator(std::int32_t skip) = 0;
    // Element items backwards along the route: from its last element, whose
    // first item a continuation must start from; from the current position
    // when fromCurrent is set.
    virtual RouteIteratorHolder createContinuationIterator(bool fromCurrent) = 0;

    // --- Measures ----------------------------------------------------------------------------
    // Map units; may be computed on first request and cached.
    virtual const os::Rect& bounds() = 0;
    // Metres of the part not yet passed.
    virtual std::int32_t length() = 0;
    // 1/16 s without jams.
    virtual std::int32_t pathCost() = 0;
    // jams may be null; speed in km/h, which an implementation may ignore.
    virtual TravelTime travelTime(app::JamSource* jams, float speedKmh) = 0;
    // Cost of the remaining elements weighted by the jam ratios; -1 when one
    // of them is closed.
    virtual std::int32_t jamTime(app::JamSource* jams) = 0;
    // Releases what can be rebuilt, under memory pressure.
    virtual void trimCaches() {}
};

// One route between two targets.
class Route : public RouteBase {
public:
    // Features of features().
    static constexpr std::uint32_t kTollRoad = 0x1;
    static constexpr std::uint32_t kFerry = 0x2;
    static constexpr std::uint32_t kUnpavedRoad = 0x4;
    static constexpr std::uint32_t kMarkedPoint = 0x8;

    ~Route() override;

    // The route carries element costs (built on the road graph).
    virtual bool hasPathCost() const = 0;
    // The element lies on the route ahead of the current position.
    virtual bool coversElement(std::int32_t elementKey) = 0;
    // Which of the requested features the route has.
    virtual std::uint32_t features(std::uint32_t mask) const;
    // Every point has been passed.
    virtual bool atEnd() const = 0;
    virtual bool hasPassedPoints() const = 0;
    // The geometry still to drive, cut to the view, as pieces with a jam
    // status; status receives the jam status at the current position
    // (JamRun::kNoJamInformation when there is none).  Answers the number of
    // pieces.
    virtual std::int32_t remainingPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                                       os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                                       app::JamSource* jams) = 0;
    // The geometry already driven.
    virtual std::int32_t passedPart(const render::MapViewport& view, os::Point& from, os::Point& to,
                                    os::Vector<render::PolylineHandle>& pieces) = 0;
    // Appends the runs of equal jam status along the remaining route and
    // answers their total length.  lengthLimit: the element length above
    // which an implementation unpacks combined elements.  By default one run
    // without jam information over the whole length.
    virtual std::int32_t jamRuns(std::int32_t lengthLimit, os::Vector<JamRun>& runs, app::JamSource* jams);
    // Marks up to n further points passed; passed receives how many were,
    // out (when given) the last passed point.  Answers whether points remain.
    virtual bool advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) = 0;
    // The same class in the same state; null when memory runs out.
    virtual std::unique_ptr<Route> clone() const = 0;
    // The route's own data; nothing by default.
    virtual void save(os::OutputStream& out);
};

// The items of a first iterator, then those of a second.  An invalid (or
// empty) first starts on the second.
class ChainedRouteIterator : public RouteIterator {
public:
    ChainedRouteIterator(RouteIteratorHolder first, RouteIteratorHolder second);

    RoutePoint& current() override;
    const RoutePoint& currentConst() const override;
    bool next() override;
    bool isValid() const override;
    RouteIterator* clone() const override;
    Route* currentLeg() const override;

private:
    RouteIteratorHolder first_;
    RouteIteratorHolder second_;
    bool onSecond_ = false;
};

// The points of a vector by index; the vector is referenced, not owned.
class RoutePointVectorIterator : public RouteIterator {
public:
    explicit RoutePointVectorIterator(os::Vector<RoutePoint>& points, std::uint32_t index = 0)
        : points_(points), index_(index) {}

    RoutePoint& current() override;
    const RoutePoint& currentConst() const override;
    bool next() override;
    bool isValid() const override;
    RouteIterator* clone() const override;

    std::uint32_t index() const { return index_; }

private:
    os::Vector<RoutePoint>& points_;
    std::uint32_t index_;
};

}  // namespace guidance

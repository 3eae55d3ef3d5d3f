// The engine route's own iterators over its element store: its plain
// elements forwards and backwards, its shape points, its maneuvers (from the
// current position on, or backwards from the end for the elements a map
// view shows), and shape points and maneuvers merged in route order.
//
// An iterator reads its route, which outlives it; it keeps cursors that are
// registered with the route's store, and, like the route, belongs to one
// thread at a time.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "routing/route/RouteElementStore.h"

namespace routing {

class EngineRoute;

// Element items: elementId is the directed element reference, position.x
// the node the element is travelled from, position.y the node it leads to.
class EngineRouteElementIterator final : public guidance::RouteIterator {
public:
    // From the plain element under the cursor's point.
    EngineRouteElementIterator(const RouteShapeCursor& at, bool backwards);
    // From the plain element the cursor stands on (its last half when
    // walking backwards).
    EngineRouteElementIterator(const RouteElementCursor& at, bool backwards);

    guidance::RoutePoint& current() override { return item_; }
    const guidance::RoutePoint& currentConst() const override { return item_; }
    bool next() override;
    bool isValid() const override { return !cursor_.onEmpty(); }
    guidance::RouteIterator* clone() const override;

    static std::int32_t fromNodeOf(const guidance::RoutePoint& item) { return item.position.x; }
    static std::int32_t toNodeOf(const guidance::RoutePoint& item) { return item.position.y; }

private:
    void build();

    RouteElementCursor cursor_;
    bool backwards_;
    guidance::RoutePoint item_;
};

class EngineRouteShapeIterator final : public guidance::RouteIterator {
public:
    static constexpr std::int32_t kUnlimited = 0x7FFFFFFF;

    // distance: metres from the cursor's point to the route end; count: the
    // points after the first that are yielded.
    EngineRouteShapeIterator(EngineRoute& route, const RouteShapeCursor& at, std::int32_t distance,
                             bool modeFlag, std::int32_t count);

    guidance::RoutePoint& current() override { return point_; }
    const guidance::RoutePoint& currentConst() const override { return point_; }
    bool next() override;
    bool isValid() const override { return cursor_.hasShape() && count_ >= 0; }
    guidance::RouteIterator* clone() const override;

    const RouteShapeCursor& cursor() const { return cursor_; }
    std::int32_t distance() const { return distance_; }

private:
    void build();

    EngineRoute* route_;
    RouteShapeCursor cursor_;
    guidance::RoutePoint point_;
    std::int32_t distance_;
    bool modeFlag_;
    std::int32_t count_;
};

// Stops at the junctions the driver is told about (EngineRouteManeuvers).
class EngineRouteManeuverIterator : public guidance::RouteIterator {
public:
    // The merge distance of the points around a maneuver.
    static constexpr std::uint32_t kMergeDistance = 40;

    struct Options {
        bool backwards = false;
        // Start at the element after the one the cursor stands inside.
        bool align = false;
        // Gather the points within the merge distance around a maneuver.
        bool merge = false;
    };

    // distance: metres from the start of the cursor's element (forwards),
    // or from its end (backwards), to the route end.
    EngineRouteManeuverIterator(EngineRoute& route, const RouteShapeCursor& at, std::int32_t distance,
                                bool modeFlag, Options options);

    guidance::RoutePoint& current() override { return point_; }
    const guidance::RoutePoint& currentConst() const override { return point_; }
    bool next() override;
    bool isValid() const override { return !cursor_.onEmpty(); }
    guidance::RouteIterator* clone() const override;

    EngineRoute& route() const { return *route_; }
    const RouteElementCursor& cursor() const { return cursor_; }
    bool backwards() const { return options_.backwards; }
    bool mergeFlag() const { return options_.merge; }
    bool modeFlag() const { return modeFlag_; }
    // Metres from the junction under the cursor to the route end.
    std::int32_t junctionDistance();

protected:
    // Walks to the first maneuver from the cursor on.
    void findFirst();
    // One element on; answers whether that element is a maneuver.
    bool step();
    // Whether the element under the cursor is a maneuver; builds the point.
    bool check();

    EngineRoute* route_;
    RouteElementCursor cursor_;
    guidance::RoutePoint point_;
    std::int32_t distance_;
    bool modeFlag_;
    Options options_;
};

// Backwards from the route end over the elements a view shows; maneuvers
// behind the current position are not yielded.
class EngineRouteViewportManeuverIterator final : public EngineRouteManeuverIterator {
public:
    EngineRouteViewportManeuverIterator(const os::Rect& viewport, EngineRoute& route,
                                        const RouteShapeCursor& at, std::int32_t distanceLimit,
                                        bool modeFlag);

    const guidance::RoutePoint& currentConst() const override { return point_; }
    bool next() override;
    bool isValid() const override;
    guidance::RouteIterator* clone() const override;

private:
    bool overlapsView();
    void skipToViewport();

    os::Rect viewport_;
    std::int32_t distanceLimit_;
};

// Shape points and maneuvers in route order, farthest from the end first; a
// maneuver takes the place of the shape point it lies on.
class EngineRouteMergedIterator final : public guidance::RouteIterator {
public:
    EngineRouteMergedIterator(const EngineRouteShapeIterator& shape,
                              const EngineRouteManeuverIterator& maneuvers);

    guidance::RoutePoint& current() override { return onManeuver_ ? merged_ : shape_.current(); }
    const guidance::RoutePoint& currentConst() const override {
        return onManeuver_ ? merged_ : shape_.currentConst();
    }
    bool next() override;
    bool isValid() const override { return shape_.isValid(); }
    guidance::RouteIterator* clone() const override;

private:
    void settle();

    EngineRouteShapeIterator shape_;
    EngineRouteManeuverIterator maneuvers_;
    guidance::RoutePoint merged_;
    bool onManeuver_ = false;
};

}  // namespace routing

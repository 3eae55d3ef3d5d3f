/*
 * Turns a record into a new-event action for the service, and finds the event nearest to a point.
 * Both searches end in nearestIn, which queries a square of the map and lets a NearestEvent sink
 * keep the closest event reported. The caller's position and description serve as input until then
 * and are overwritten just once, from the sink, when an event was found.
 */
#include "screens/traffic/RoadEventActions.h"

#include <limits>

#include "app/modules/TrafficSource.h"
#include "base/geometry/FixedTrig.h"
#include "render/view/MapViewport.h"
#include "services/traffic/roadevents/RoadEventsService.h"

namespace screens {

using services::traffic::RoadEventAction;
using services::traffic::RoadEventsControl;

namespace {

// The squared distance on the ground: the x difference shrinks with the
// cosine of the latitude.
double groundSquare(const os::Point& a, const os::Point& b) {
    // The latitude of a sets the scale, so callers pass the fixed centre first and measure each
    // candidate alike. The factor is the squared cosine because the differences are squared too:
    // at 60 degrees it is 0.25, so an x difference of 4 counts as 4 * 4 * 0.25 = 4, the same as a
    // y difference of 2.
    return os::geom::squaredDistanceAsDouble(a, b, static_cast<std::uint32_t>(os::fixedCosSquared(a.y)));
}

// Keeps the event nearest to a point.
class NearestEvent final : public app::TrafficEventSink {
public:
    explicit NearestEvent(const os::Point& around) : around_(around) {}

    void add(const os::Point& position, const app::StatusText& description) override {
        const double d = groundSquare(around_, position);
        // On a tie the event reported first stays.
        if (d >= best_) return;
        best_ = d;
        position_ = position;
        description_ = description;
        found_ = true;
    }

    bool take(os::Point& position, app::StatusText& description) const {
        if (!found_) return false;
        position = position_;
        description = description_;
        return true;
    }

private:
    os::Point around_;
    double best_ = std::numeric_limits<float>::max();
    bool found_ = false;
    os::Point position_{0, 0};
    app::StatusText description_;
};

// around may be the same object as position, as in roadEventFindNear: the sink holds its own copy
// of the centre, and position is written only after the query.
bool nearestIn(RoadEventsControl& events, const os::Point& around, float metres, os::Point& position,
               app::StatusText& description) {
    os::Rect square;
    square.setAround(around, metres);
    NearestEvent nearest(around);
    events.queryEvents(square, nearest);
    return nearest.take(position, description);
}

}  // namespace

void roadEventSendNew(RoadEventsControl& events, const os::Point& position,
                      const app::StatusText& description) {
    RoadEventAction action;
    action.position = position;
    action.action = RoadEventAction::kNewEvent;
    action.description.kind = description.kind;
    action.description.lanes = description.lanes;
    action.description.text = description.text;
    events.submitAction(action);
}

bool roadEventFindNear(RoadEventsControl& events, const render::MapViewport& view, os::Point& position,
                       app::StatusText& description) {
    return nearestIn(events, position, view.tapRadiusAtMapPoint(position), position, description);
}

bool roadEventFindAtPoints(RoadEventsControl& events, const render::MapViewport& view,
                           std::span<const os::Point> points, os::Point& position,
                           app::StatusText& description) {
    os::Rect tolerance;
    tolerance.setAround(position, view.tapRadiusAtMapPoint(position));
    const os::Point* nearest = nullptr;
    double best = std::numeric_limits<float>::max();
    for (const os::Point& point : points) {
        if (!tolerance.containsPoint(point)) continue;
        const double d = groundSquare(position, point);
        if (d >= best) continue;
        best = d;
        nearest = &point;
    }
    if (nearest == nullptr) return false;
    // Only the nearest point is looked up; when no event is found around it, the other points are
    // not tried.
    return nearestIn(events, *nearest, 1.0f, position, description);
}

}  // namespace screens

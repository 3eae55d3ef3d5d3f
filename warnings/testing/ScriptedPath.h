// A path ahead the tests write themselves: road elements one after the
// other along the equator, eastward from kOrigin, so that a metre along the
// path is a metre of map distance.  The test drives the vehicle to a path
// distance and the path sends what a real one sends on a fix: the position
// event with the cursor at the vehicle, then the advanced event.
//
// Path distances are metres from the path's start and stay put while the
// vehicle moves, as the warning objects expect: a cursor's distanceAhead()
// is the path distance of its point, and elementStart() the path distance
// where the point's element begins, on the first element too.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "guidance/route/RoutePoint.h"
#include "warnings/engine/WarningSource.h"

namespace warnings::testing {

struct ScriptedElement {
    // A routing element id (map bits included), -1 for a stretch off the
    // road network.
    std::int32_t elementId = -1;
    // Whole metres.
    std::int32_t length = 0;
    // Points between its start and its end, evenly spaced.
    std::int32_t innerPoints = 0;
};

class ScriptedPath final : public PathContext {
public:
    // Where the path starts, on the equator.
    static constexpr os::Point kOrigin{0x01000000, 0};

    static os::RefPtr<ScriptedPath> make(const std::vector<ScriptedElement>& elements);
    ~ScriptedPath() override;

    // The element id of a link of routing map mapNumber.
    static std::int32_t elementOf(std::int32_t linkId, std::int32_t mapNumber = 1);
    // The map point at a path distance (metres); off the path by north
    // metres to the north.
    static os::Point pointAt(double metres, double north = 0.0);

    // Appends an element at the path's end.
    void add(const ScriptedElement& element);

    // The vehicle at a path distance: moves it there and sends the position
    // event, then the advanced event with the metres moved.  Nothing is sent
    // once the path is no longer valid.
    void driveTo(float metres);
    // Moves the vehicle without telling anyone.
    void placeAt(float metres) { vehicle_ = metres; }
    float vehicle() const { return vehicle_; }
    std::int32_t length() const;

    // At the first point at or beyond the vehicle; empty beyond the end.
    void createCursor(PathIterator& out) override;
    void position(os::Point& out) override;
    bool bounds(os::Rect& out) override;
    // The first point of every element from the vehicle's on.
    void createElementIterator(guidance::RouteIteratorHolder& out) override;
    // A scripted path ends where it ends: nothing continues it.
    void createContinuationIterator(guidance::RouteIteratorHolder& out) override;

private:
    class IdleHost;
    explicit ScriptedPath(std::unique_ptr<IdleHost> host);

    // Index of the first point at or beyond metres; size() beyond the end.
    std::uint32_t firstPointFrom(float metres) const;

    std::unique_ptr<IdleHost> host_;
    os::Vector<guidance::RoutePoint> points_;
    // Path distance of each point, whole metres.
    std::vector<std::int32_t> distances_;
    os::Vector<guidance::RoutePoint> elementStarts_;
    float vehicle_ = 0.0f;
};

}  // namespace warnings::testing

// A route built point by point along map object shapes.  Its points are
// appended from the route's end back to its start and put in driving order
// by finish, which also merges the turn angles after each point that carries
// a maneuver into that maneuver.  The points of one road element form a
// stretch: cost and time count each stretch once.
#pragma once

#include <cstdint>
#include <memory>

#include "guidance/route/PointRouteBase.h"

namespace guidance {

class ShapeRoute : public PointRouteBase {
public:
    ShapeRoute() = default;
    ~ShapeRoute() override;

    // --- Building, from the route's end back to its start ---------------------------------
    // Measures the point against the one appended before and appends it as a
    // built point: flags 0x001 with 0x020, 0x008 and 0x004 for flagA, flagB
    // and flagC; flagByte goes to both the attribute and the tag byte.  A
    // point at the position of the one before replaces it and takes over the
    // length of its stretch.  Answers what appendPoint answers.
    std::int32_t appendPointMeasured(const os::Point3& position, std::uint8_t flagByte, std::uint32_t kind,
                                     std::int32_t elementId, const os::String& name, bool flagA, bool flagB,
                                     bool flagC, std::uint32_t weight);
    // 1 when appended; 0 when the point had the position (all three words)
    // of the last one, which it then replaces unless it is covered by a
    // maneuver (RoutePoint::kHasManeuver), or when memory ran out.
    std::int32_t appendPoint(const RoutePoint& point);
    // Driving order, turn angles, and the maneuvers merged; nothing without
    // points.
    void finish();

    // --- Route ----------------------------------------------------------------------------
    // The maneuvers ahead whose shapes meet the view, from the last back.
    RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) override;
    // The maneuvers ahead from the offset-th on, each with the distance to
    // the next one as its value32.
    RouteIteratorHolder createTurnIterator(std::int32_t offset) override;
    RouteIteratorHolder createPointIterator(std::int32_t offset) override;
    RouteIteratorHolder createShapeIterator(std::int32_t offset) override;
    RouteIteratorHolder createMarkIterator(std::int32_t offset) override;
    RouteIteratorHolder createElementIterator(std::int32_t skip) override;
    RouteIteratorHolder createContinuationIterator(bool fromCurrent) override;

    std::int32_t length() override { return remainingLength_; }
    std::int32_t pathCost() override;
    // Cached; a jam source with a newer stamp computes it again.  The speed
    // is not used.
    TravelTime travelTime(app::JamSource* jams, float speedKmh) override;
    std::int32_t jamTime(app::JamSource* jams) override;

    bool hasPathCost() const override { return false; }
    // Any point, passed ones included.
    bool coversElement(std::int32_t elementId) override;
    bool advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) override;
    // The copy's maneuvers walk its own points.
    std::unique_ptr<Route> clone() const override;

    // Indexes of the points that carry a maneuver, increasing.
    const os::Vector<std::uint32_t>& maneuverIndex() const { return maneuverIndex_; }
    // The first entry of maneuverIndex not yet passed.
    std::uint32_t maneuverPos() const { return maneuverPos_; }

private:
    os::Vector<std::uint32_t> maneuverIndex_;
    std::uint32_t maneuverPos_ = 0;
    // -1 until computed.
    std::int32_t weightTotal_ = -1;
    std::uint32_t jamStamp_ = 0;
    // Seconds, -1 until computed, and the jam delay in them.
    std::int32_t travelTime_ = -1;
    std::int32_t jamDelay_ = 0;
    // Metres from the cursor on.
    std::int32_t remainingLength_ = 0;
};

}  // namespace guidance

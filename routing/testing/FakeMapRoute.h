// The route a map of the fake atlas builds: the map's elements in travel
// order, each with the cost and length of the way it is travelled, and a
// point per element where the route enters it plus one at the route's end.
// It answers the route interface as the engine's routes do for what the
// multi-map route code reads (elements, points, length, path cost, travel
// time, bounds, advance, clone) and writes itself to a stream that
// FakeMapRoute::read checks element by element against the map.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "guidance/route/PointRouteBase.h"

namespace os {
class InputStream;
class OutputStream;
}  // namespace os

namespace routing::testing {

// One element of a fake route as the map travels it.
struct FakeRouteStep {
    // Map-local id.
    std::uint32_t element = 0xFFFFFFFFu;
    // 1 along the element's own direction, 0 against it.
    std::uint8_t direction = 1;
    // 1/16 s.
    std::uint32_t cost = 0;
    // Metres.
    std::uint32_t length = 0;
    os::Point from{0, 0};
    os::Point to{0, 0};

    bool operator==(const FakeRouteStep& other) const {
        return element == other.element && direction == other.direction && cost == other.cost &&
               length == other.length && from == other.from && to == other.to;
    }
};

class FakeMapRoute final : public guidance::PointRouteBase {
public:
    // The stream form: this tag, the step count, then per step its element,
    // direction, cost, length and both points (little-endian words).
    static constexpr std::uint32_t kStreamTag = 0x4D524654u;  // "TFRM"
    // A stream claiming more steps than this is damaged.
    static constexpr std::uint32_t kMaxSteps = 1u << 16;

    // At least one step.
    explicit FakeMapRoute(std::vector<FakeRouteStep> steps);
    ~FakeMapRoute() override;

    const std::vector<FakeRouteStep>& steps() const { return steps_; }
    // The elements in travel order.
    std::vector<std::uint32_t> elements() const;

    // Every sequence walks the points; the maneuver, turn and mark
    // sequences are empty (a fake route has no maneuvers).
    guidance::RouteIteratorHolder createManeuverIterator(const render::MapViewport& view) override;
    guidance::RouteIteratorHolder createTurnIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createPointIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createShapeIterator(std::int32_t offset) override;
    guidance::RouteIteratorHolder createMarkIterator(std::int32_t offset) override;
    // One item per element not yet passed (the end point is no element).
    guidance::RouteIteratorHolder createElementIterator(std::int32_t skip) override;
    // The elements from the last one back to the first (or to the cursor).
    guidance::RouteIteratorHolder createContinuationIterator(bool fromCurrent) override;

    // Of the elements not yet passed.
    std::int32_t length() override;
    std::int32_t pathCost() override;
    guidance::TravelTime travelTime(app::JamSource* jams, float speedKmh) override;
    std::int32_t jamTime(app::JamSource* jams) override;

    bool hasPathCost() const override { return true; }
    // elementKey: the element's local id.
    bool coversElement(std::int32_t elementKey) override;
    bool advance(std::uint32_t n, std::uint32_t& passed, guidance::RoutePoint* out) override;
    std::unique_ptr<guidance::Route> clone() const override;
    void save(os::OutputStream& out) override;

    // What save wrote; accept answers whether a step names an element of the
    // reading map travelled as it can be.  Throws os::FormatException on a
    // short stream, a wrong tag, a count of 0 or above kMaxSteps, a
    // direction other than 0 or 1, or a step accept refuses.
    static std::unique_ptr<FakeMapRoute> read(os::InputStream& in,
                                              const std::function<bool(const FakeRouteStep&)>& accept);

private:
    std::vector<FakeRouteStep> steps_;
    // The reversed element points of the continuation sequence.
    os::Vector<guidance::RoutePoint> reversed_;
    std::uint32_t jamStamp_ = 0;
    std::int32_t travelSeconds_ = -1;
    std::int32_t jamDelay_ = 0;
};

}  // namespace routing::testing

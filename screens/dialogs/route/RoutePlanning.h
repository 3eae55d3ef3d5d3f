// What the route alternatives screen and the widgets it holds (the list of
// alternatives, their map, the border crossings) read of the route planner:
// in the program the route calculation module, in tests a scripted double.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace app {
struct RoutePlanPoint;
}
namespace os {
class EventDispatcher;
}
namespace guidance {
class RouteBase;
class RouteCalcModule;
}  // namespace guidance

namespace screens {

// What the screen (and the widgets it holds) read of the route planner: in
// the program the route calculation module, in tests a scripted double.
// Indexes past alternativeCount() answer nothing (null, 0, empty).
class RoutePlanning {
public:
    // planningState() values.
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kCalculating = 1;
    static constexpr std::int32_t kReady = 2;
    static constexpr std::int32_t kFailed = 3;
    // Route feature bits of alternativeFeatures().
    static constexpr std::uint32_t kTollRoad = 1u << 0;
    static constexpr std::uint32_t kFerry = 1u << 1;
    static constexpr std::uint32_t kUnpavedRoad = 1u << 2;
    static constexpr std::uint32_t kVignette = 1u << 3;

    virtual ~RoutePlanning() = default;

    virtual std::int32_t planningState() = 0;
    // How many alternatives a calculation gives at most: 3 when the atlas
    // routes along roads and the routing style allows it, else 1.
    virtual std::int32_t alternativeLimit() = 0;
    virtual std::uint32_t alternativeCount() = 0;
    // The alternative's route object.
    virtual guidance::RouteBase* alternativeRoute(std::uint32_t index) = 0;
    // Metres, computed once; 0 when the route cannot tell.
    virtual std::int32_t alternativeLength(std::uint32_t index) = 0;
    // Seconds with traffic, computed once; negative when unknown.
    virtual std::int32_t alternativeSeconds(std::uint32_t index) = 0;
    // The route parts' feature bits (kTollRoad ...).
    virtual std::uint32_t alternativeFeatures(std::uint32_t index) = 0;
    // The positions of the route's nodes, in route order.
    virtual void alternativeNodes(std::uint32_t index, std::vector<os::Point>& out) = 0;
    // The route's bounds in map units; false for none.
    virtual bool alternativeBounds(std::uint32_t index, os::Rect& out) = 0;
    // The plan's points: start, via points, target.
    virtual void planPoints(std::vector<os::Point>& out) = 0;
    // The start the plan begins at when it is not the current position;
    // false for none.
    virtual bool pendingStart(app::RoutePlanPoint& out) = 0;
    // Carries guidance::RouteCalcStateEvent with the new planning state.
    virtual os::EventDispatcher& events() = 0;
    // The open screen (null: none), the source of the route-calculated
    // sound.
    virtual void setScreen(const void* screen) = 0;
    // Capability bit 0x40 of the atlas for the current routing parameters:
    // it can route around highways.
    virtual bool canAvoidHighways() = 0;
};

// The route calculation module as the screen reads it.
class RouteCalcModulePlanning final : public RoutePlanning {
public:
    // The module must outlive this object.
    explicit RouteCalcModulePlanning(guidance::RouteCalcModule& module) : module_(module) {}

    std::int32_t planningState() override;
    std::int32_t alternativeLimit() override;
    std::uint32_t alternativeCount() override;
    guidance::RouteBase* alternativeRoute(std::uint32_t index) override;
    std::int32_t alternativeLength(std::uint32_t index) override;
    std::int32_t alternativeSeconds(std::uint32_t index) override;
    std::uint32_t alternativeFeatures(std::uint32_t index) override;
    void alternativeNodes(std::uint32_t index, std::vector<os::Point>& out) override;
    bool alternativeBounds(std::uint32_t index, os::Rect& out) override;
    void planPoints(std::vector<os::Point>& out) override;
    bool pendingStart(app::RoutePlanPoint& out) override;
    os::EventDispatcher& events() override;
    void setScreen(const void* screen) override;
    bool canAvoidHighways() override;

    guidance::RouteCalcModule& module() { return module_; }

private:
    guidance::RouteCalcModule& module_;
};

}  // namespace screens

// The route planning calculation module.  The map screen hands it a
// destination (and perhaps a start); the module completes the plan with the
// current position, snapshots the routing settings and has its variants
// calculator queue the plan on the route calculation service.  The route
// planning screen follows the module's state and reads the variants; the
// map screen gives the chosen one to the route manager and resets the
// module.  A change of any routing setting calculates the plan again.  The
// application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/modules/Module.h"
#include "app/route/RouteDescription.h"
#include "base/settingsfile/Setting.h"
#include "base/system/Clock.h"
#include "base/threads/EventDispatcher.h"
#include "guidance/planning/RouteVariantsCalculator.h"

namespace app {
class Application;
struct RoutePlanPoint;
}  // namespace app
namespace os {
class EventConnections;
class SettingsRegistry;
}  // namespace os

namespace guidance {

class RoadMatcher;
class RouteCalcService;

// The module's state changed.
struct RouteCalcStateEvent : os::TypedEvent<RouteCalcStateEvent> {
    explicit RouteCalcStateEvent(std::int32_t s) : state(s) {}
    std::int32_t state;
};

class RouteCalcModule final : public app::ModuleOf<RouteCalcModule>, private os::SettingListener {
public:
    // Values of state().
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kCalculating = 1;
    static constexpr std::int32_t kCalculated = 2;
    static constexpr std::int32_t kFailed = 3;

    // Values of startMode().
    static constexpr std::int32_t kNoStart = 0;
    static constexpr std::int32_t kExplicitStart = 1;
    static constexpr std::int32_t kStartAtPosition = 2;

    // The capability bits of the open atlas that the module reads: routing
    // along roads with alternatives, and routing around vignette roads.
    static constexpr std::uint32_t kAlternativesCapability = 0x08;
    static constexpr std::uint32_t kVignetteCapability = 0x80;

    // The application must outlive the module, and so must the service,
    // which may be null (every calculation then fails).
    RouteCalcModule(app::Application& application, RouteCalcService* service);
    ~RouteCalcModule() override;
    RouteCalcModule(const RouteCalcModule&) = delete;
    RouteCalcModule& operator=(const RouteCalcModule&) = delete;

    static std::uint32_t classId() { return moduleId(); }

    // --- For the map screen and the route planning screen ------------------------------------
    // A plan of exactly two points to the destination, from the explicit
    // start when there is one, else from the current position; the per-route
    // country avoidances start from the permanent ones.
    void routeTo(const app::RoutePlanPoint& destination);
    // The explicit start; calculates when a destination is there.
    void setStartPoint(const app::RoutePlanPoint& start);
    // The start mode; out receives the start point unless the mode is
    // kNoStart or the plan is empty.
    std::int32_t getStartPoint(app::RoutePlanPoint& out) const;
    // The plan calculated again from the current position.
    void recalculateFromPosition();
    // Cancels and drops the variants, state kIdle, an empty plan; an
    // explicit start point survives.
    void reset();
    // The number of route variants to offer: 3 (a main route and two
    // alternatives) when the open atlas routes along roads with
    // alternatives, else 1.
    std::int32_t getCommandState() const;
    // Calculates again, unless the vehicle is a pedestrian or a bicycle.
    // Also the application's answer to processed jam data.
    void onRoutingSettingsChanged();

    std::int32_t state() const { return state_; }
    std::int32_t startMode() const { return startMode_; }
    const app::RouteDescription& plan() const { return plan_; }
    RouteVariantsCalculator& calculator() { return calculator_; }
    // Who answers when a plan is too long for its vehicle (the screens);
    // without one such a plan is refused.
    void setVehicleQuestion(VehicleQuestion* question) { calculator_.setVehicleQuestion(question); }
    // The position tracker whose candidates start a plan from the current
    // position; without one the start is the matched or the last known
    // position.  It must outlive its installation.
    void setRoadMatcher(RoadMatcher* matcher) { roadMatcher_ = matcher; }
    // Carries RouteCalcStateEvent.
    os::EventDispatcher& events() { return events_; }
    // The open route alternatives screen (null: none): the source the
    // route-calculated sound names, so that it plays while that screen owns
    // the route sounds.
    void setScreen(const void* screen) { soundContext_ = screen; }
    const void* screen() const { return soundContext_; }

    // Fills the point from scratch with the current position: the road
    // matcher's candidates when it has any, else the matched position, the
    // last known one, or the middle of the main map view.
    void fillCurrentPosition(app::RoutePlanPoint& point);

private:
    class DeferredRecalculation;

    void calculate();
    void setState(std::int32_t s);
    void settingsChanged(const os::List<os::Setting*>& settings) override;
    void onVariantsReady(RouteVariantsReadyEvent& event);
    void onVariantsFailed(RouteVariantsFailedEvent& event);
    // Stores the time the calculation took with the route manager.
    void storeBuildTime();

    app::Application& application_;
    RoadMatcher* roadMatcher_ = nullptr;
    RouteVariantsCalculator calculator_;
    app::RouteDescription plan_;
    std::int32_t startMode_ = kNoStart;
    os::Stopwatch stopwatch_;
    std::int32_t state_ = kIdle;
    bool busy_ = false;
    std::unique_ptr<os::EventConnections> connections_;
    os::EventDispatcher events_;
    // Handed to the route-calculated sound.
    const void* soundContext_ = nullptr;
    os::SettingsRegistry* registry_ = nullptr;
    // Deferred recalculations posted to the application hold it; they do
    // nothing once the module is gone.
    std::shared_ptr<RouteCalcModule*> self_;
};

}  // namespace guidance

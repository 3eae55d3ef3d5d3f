/*
 * Keeps a route plan, runs it through the variants calculator and announces its progress as state
 * events. The entry points edit or reuse the plan and meet in calculate, which snapshots the
 * settings into one option set and returns while the work is queued. The outcome comes back
 * through onVariantsReady or onVariantsFailed, which store the elapsed time before they set the
 * final state. A changed routing setting goes through the application's handler first, as a
 * functor holding a weak reference, and then takes the same road to calculate.
 */
#include "guidance/planning/RouteCalcModule.h"

#include <new>
#include <utility>
#include <vector>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapAccess.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/text/Units.h"
#include "base/threads/EventHandlers.h"
#include "guidance/matching/RoadMatcher.h"
#include "render/view/MapViewport.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

// The capability bits of the open atlas for the options; 0 without one.
std::uint32_t atlasCapabilities(const app::RouteOptions& options) {
    app::OpenedMap* atlas = app::currentMap();
    return atlas != nullptr ? atlas->routingCapabilities(options) : 0;
}

// Pedestrians and cyclists get neither alternatives nor recalculations
// on a change of the routing settings.
bool isSlowVehicle(std::int32_t vehicle) { return vehicle == 0 || vehicle == 1; }

}  // namespace

// One recalculation, run by the application after the change that posted
// it; nothing once the module is gone.
class RouteCalcModule::DeferredRecalculation final : public os::Functor {
public:
    explicit DeferredRecalculation(std::weak_ptr<RouteCalcModule*> module) : module_(std::move(module)) {}

    // The lock keeps alive the cell that holds the module's address, not the module itself, so the
    // functor has to run on the thread that destroys the module.
    void invoke(std::int32_t, std::intptr_t) override {
        if (std::shared_ptr<RouteCalcModule*> module = module_.lock()) (*module)->onRoutingSettingsChanged();
    }

private:
    std::weak_ptr<RouteCalcModule*> module_;
};

RouteCalcModule::RouteCalcModule(app::Application& application, RouteCalcService* service)
    : application_(application), calculator_(service), self_(std::make_shared<RouteCalcModule*>(this)) {
    stopwatch_.reset();
    connections_ = std::make_unique<os::EventConnections>(this);
    connections_->add(calculator_.events(), &RouteCalcModule::onVariantsReady);
    connections_->add(calculator_.events(), &RouteCalcModule::onVariantsFailed);
    registry_ = &os::SettingsRegistry::instance();
    for (os::Setting* setting : app::routeRecalculationSettings()) registry_->addListener(this, *setting);
}

RouteCalcModule::~RouteCalcModule() {
    // The connections go first: events_ is destroyed before calculator_, so a late calculator
    // event must no longer reach a handler that dispatches on it.
    connections_->clear();
    if (registry_ != nullptr) registry_->removeListenerFromAll(this);
    self_.reset();
}

// --- For the screens -------------------------------------------------------------------------

void RouteCalcModule::routeTo(const app::RoutePlanPoint& destination) {
    // Cuts a longer plan to two points and keeps the first, which may be the explicit start.
    if (!plan_.points.resize(2)) throw std::bad_alloc();
    plan_.points[1] = destination;
    if (startMode_ != kExplicitStart) {
        startMode_ = kStartAtPosition;
        fillCurrentPosition(plan_.points[0]);
    }
    settings::Settings& s = settings::Settings::instance();
    // Set before calculate, whose snapshot reads it. If the value differs, the setting's own
    // notice also posts a recalculation.
    s.AvoidCountries.set(s.AvoidCountriesPermanent.get());
    calculate();
}

void RouteCalcModule::setStartPoint(const app::RoutePlanPoint& start) {
    startMode_ = kExplicitStart;
    // Grows an empty plan only, so a destination that is already there stays.
    if (plan_.points.isEmpty() && !plan_.points.resize(1)) throw std::bad_alloc();
    plan_.points[0] = start;
    calculate();
}

std::int32_t RouteCalcModule::getStartPoint(app::RoutePlanPoint& out) const {
    // After a reset the mode can be kStartAtPosition with an empty plan, so a nonzero mode does
    // not prove that out was written.
    if (startMode_ != kNoStart && !plan_.points.isEmpty()) out = plan_.points[0];
    return startMode_;
}

void RouteCalcModule::recalculateFromPosition() {
    // Cleared before the size check: with fewer than two points the call still gives up an
    // explicit start, and the next reset drops that point.
    startMode_ = kNoStart;
    if (plan_.points.size() < 2) return;
    fillCurrentPosition(plan_.points[0]);
    startMode_ = kStartAtPosition;
    calculate();
}

void RouteCalcModule::reset() {
    calculator_.reset();
    // Comes after the calculator's reset, which may report a pending calculation as ready and so
    // set kCalculated; kIdle has to be the last word.
    setState(kIdle);
    const bool keepStart = startMode_ == kExplicitStart && !plan_.points.isEmpty();
    app::RoutePlanPoint start;
    if (keepStart) start = plan_.points[0];
    plan_.points.clearAndFree();
    plan_.name.release();
    plan_.firstDescription.release();
    plan_.secondDescription.release();
    plan_.followPoints = false;
    // Calculates nothing, since the plan now has a single point.
    if (keepStart) setStartPoint(start);
}

std::int32_t RouteCalcModule::getCommandState() const {
    const app::RouteOptions options = app::RouteOptions::fromSettings();
    const bool alternatives = (atlasCapabilities(options) & kAlternativesCapability) != 0;
    return settings::Settings::instance().RoutingStyle.get() != 1 && alternatives ? 3 : 1;
}

void RouteCalcModule::onRoutingSettingsChanged() {
    const auto vehicle = static_cast<std::int32_t>(settings::Settings::instance().RoutingVehicle.get());
    if (isSlowVehicle(vehicle)) return;
    if (plan_.points.size() >= 2) calculate();
}

// --- The calculation -------------------------------------------------------------------------

void RouteCalcModule::calculate() {
    if (busy_ || plan_.points.size() < 2) return;
    // The calculator may put the vehicle question in mid-call, and its answerer may call the
    // module again; busy_ turns that call away. The guard clears the flag on an exception too, or
    // no later calculation would start.
    struct BusyGuard {
        explicit BusyGuard(bool& busy) : busy_(busy) { busy_ = true; }
        ~BusyGuard() { busy_ = false; }
        bool& busy_;
    } guard(busy_);

    settings::Settings& s = settings::Settings::instance();
    app::RouteOptions options = app::RouteOptions::fromSettings();
    RouteOptionsList list;
    const std::uint32_t mask = atlasCapabilities(options);
    const std::int32_t optimization = s.RoutingOptimization.get();
    // With mask 0x88, vignettes avoided and optimization 3, the result is 2; with mask 0x80 the
    // other branch writes the plain 3 over whatever the snapshot held.
    if ((mask & kAlternativesCapability) != 0 && !isSlowVehicle(options.vehicleClass)) {
        options.extra = getCommandState() - 1;
        options.optimization =
            (mask & kVignetteCapability) != 0 && s.RoutingAvoidVignettes.get() ? 2 : optimization;
    } else {
        options.optimization = optimization;
    }
    list.pushBack(options);

    // Cancelling may run onVariantsReady, which sets kCalculated and stops the stopwatch, so the
    // restart and kCalculating must follow it.
    calculator_.reset();
    stopwatch_.reset();
    stopwatch_.start();
    setState(kCalculating);

    // Returns the vehicle class it was given when queued, kRefused, or another class: 1 in and 2
    // out means the bicycle became a car.
    const std::int32_t r = calculator_.calculate(plan_.points, list);
    // Queued: the outcome comes with the calculator's events.
    if (r == options.vehicleClass) return;
    if (r == RouteVariantsCalculator::kRefused) {
        reset();
        return;
    }
    // The user switched the vehicle: the change calculates again.
    s.RoutingVehicle.set(static_cast<std::uint32_t>(r));
}

void RouteCalcModule::setState(std::int32_t s) {
    // Stored before the dispatch, so a listener that reads state() sees the new value. A repeated
    // state is announced again.
    state_ = s;
    RouteCalcStateEvent event(s);
    events_.dispatch(event);
}

void RouteCalcModule::settingsChanged(const os::List<os::Setting*>& settings) {
    // One recalculation per change, each after the change has settled.
    for (std::uint32_t i = 0; i < settings.count(); ++i) {
        try {
            application_.postToHandler(new DeferredRecalculation(self_));
        } catch (const std::bad_alloc&) {
            // Out of memory, the remaining recalculations are dropped and the plan keeps its
            // present result.
            return;
        }
    }
}

void RouteCalcModule::storeBuildTime() {
    if (app::RouteManagerSeam* manager = application_.routeManager())
        manager->setLastBuildMs(static_cast<std::int32_t>(stopwatch_.elapsed()));
}

void RouteCalcModule::onVariantsReady(RouteVariantsReadyEvent&) {
    // Stored before the state goes out, so its listeners find the new time with the route manager.
    storeBuildTime();
    setState(kCalculated);
    stopwatch_.stop();
    // A cancelled calculation also ends here, without variants, and must stay silent.
    if (calculator_.variants().empty()) return;
    if (app::SoundModuleSeam* sound = application_.soundModule()) sound->playRouteCalculated(soundContext_);
}

void RouteCalcModule::onVariantsFailed(RouteVariantsFailedEvent&) {
    storeBuildTime();
    setState(kFailed);
    stopwatch_.stop();
}

void RouteCalcModule::fillCurrentPosition(app::RoutePlanPoint& point) {
    // From scratch: element ids or a node of an earlier fill would steer the
    // start onto roads the vehicle has left.
    point = app::RoutePlanPoint();
    os::Point position{0, 0};
    bool placed = false;
    if (RoadMatcher* matcher = roadMatcher_) {
        const std::vector<RoadCandidate>* candidates = matcher->candidates();
        if (candidates != nullptr && !candidates->empty()) {
            // The start offers the elements of all candidates, but its coordinates come from the
            // first one alone.
            for (const RoadCandidate& c : *candidates)
                point.elementIds.pushBack(static_cast<std::int32_t>(c.element.element));
            position = candidates->front().projected;
            placed = true;
        }
    }
    if (!placed) {
        bool matched = false;
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (app::VehiclePosition* history = application_.vehiclePosition()) {
            try {
                matched = history->matchedPosition(x, y);
            } catch (const os::Exception&) {
                matched = false;
            }
        }
        if (matched) {
            position = {x, y};
        } else {
            // Cleared because a failed match may have written to them; 0, 0 then stands for no
            // known position.
            x = y = 0;
            if (app::LastPositionAccess* last = application_.lastPositionAccess())
                last->lastKnownPosition(x, y);
            position = x == 0 && y == 0 ? render::MapViewport::main().center : os::Point{x, y};
        }
    }
    point.x = position.x;
    point.y = position.y;
    point.flags = 0;
    os::Units::formatPoint(point.name, position, os::Units::positionFormat);
    point.type = 0;
    point.tag = -1;
}

}  // namespace guidance

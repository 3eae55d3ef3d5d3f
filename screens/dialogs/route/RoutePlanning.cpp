/*
 * Answers the alternatives screen's questions by reading the route calculation module anew on each
 * call, so nothing here can go stale when a calculation adds or drops variants. Questions about
 * one alternative go through a common lookup that turns an index past the end into null, and each
 * then gives its own empty answer. The rest pass on the module's state, plan, start and events, or
 * ask the open atlas what it can do.
 */
#include "screens/dialogs/route/RoutePlanning.h"

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapAccess.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "guidance/planning/RouteCalcModule.h"
#include "guidance/planning/RouteVariantsCalculator.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "settings/Settings.h"

namespace screens {

namespace {

// Capability bit of the atlas: routes can keep off highways.
constexpr std::uint32_t kHighwayCapability = 0x40;

// The pointer is borrowed from the calculator's list, so it is looked up for each question and not
// kept. With two variants, index 2 gives null.
guidance::RouteVariant* variantAt(guidance::RouteCalcModule& module, std::uint32_t index) {
    const auto& variants = module.calculator().variants();
    return index < variants.size() ? variants[index].get() : nullptr;
}

}  // namespace

std::int32_t RouteCalcModulePlanning::planningState() { return module_.state(); }

// The value that getCommandState() returns is the limit itself, passed on unchanged.
std::int32_t RouteCalcModulePlanning::alternativeLimit() { return module_.getCommandState(); }

std::uint32_t RouteCalcModulePlanning::alternativeCount() {
    return static_cast<std::uint32_t>(module_.calculator().variants().size());
}

guidance::RouteBase* RouteCalcModulePlanning::alternativeRoute(std::uint32_t index) {
    guidance::RouteVariant* variant = variantAt(module_, index);
    return variant != nullptr ? &variant->route() : nullptr;
}

std::int32_t RouteCalcModulePlanning::alternativeLength(std::uint32_t index) {
    guidance::RouteVariant* variant = variantAt(module_, index);
    return variant != nullptr ? variant->length() : 0;
}

std::int32_t RouteCalcModulePlanning::alternativeSeconds(std::uint32_t index) {
    guidance::RouteVariant* variant = variantAt(module_, index);
    // Unknown is -1 here, because 0 would read as a real time.
    if (variant == nullptr) return -1;
    // A lone variant is never ranked, so its time may not be known yet.
    if (variant->cachedTime().seconds >= 0) return variant->cachedTime().seconds;
    // Reached only when no time is stored yet. Without an application or a fix processor the speed
    // counts as 0, and the time is still worked out.
    app::Application* application = app::Application::instance();
    app::FixProcessorAccess* processor = application != nullptr ? application->fixProcessorAccess() : nullptr;
    const float speed = processor != nullptr ? processor->currentSpeed() : 0.0f;
    return variant
        ->time(guidance::RouteVariantsCalculator::jamSourceFor(variant->options()), speed,
               settings::Settings::instance().RoutingOptimization.get())
        .seconds;
}

std::uint32_t RouteCalcModulePlanning::alternativeFeatures(std::uint32_t index) {
    guidance::RouteVariant* variant = variantAt(module_, index);
    return variant != nullptr ? variant->route().features(kTollRoad | kFerry | kUnpavedRoad | kVignette) : 0;
}

void RouteCalcModulePlanning::alternativeNodes(std::uint32_t index, std::vector<os::Point>& out) {
    // Cleared before the lookup, so an unknown index leaves an empty list and not the caller's old
    // points.
    out.clear();
    guidance::RouteVariant* variant = variantAt(module_, index);
    if (variant == nullptr) return;
    guidance::RouteIteratorHolder points(variant->route().createPointIterator(0));
    for (; points.isValid(); points->next()) {
        const os::Point3& at = points->currentConst().position;
        out.push_back(os::Point{at.x, at.y});
    }
}

bool RouteCalcModulePlanning::alternativeBounds(std::uint32_t index, os::Rect& out) {
    guidance::RouteVariant* variant = variantAt(module_, index);
    if (variant == nullptr) return false;
    out = variant->route().bounds();
    // A single point, with both corners equal, still counts as bounds; only reversed corners do
    // not. The rectangle has been written even when the answer is false.
    return out.x1 >= out.x0 && out.y1 >= out.y0;
}

void RouteCalcModulePlanning::planPoints(std::vector<os::Point>& out) {
    out.clear();
    const auto& points = module_.plan().points;
    for (std::uint32_t i = 0; i < points.size(); ++i) out.push_back(points[i].position());
}

bool RouteCalcModulePlanning::pendingStart(app::RoutePlanPoint& out) {
    // Only an explicit start counts; for any other kind the caller must go by the false and ignore
    // the point.
    return module_.getStartPoint(out) == guidance::RouteCalcModule::kExplicitStart;
}

os::EventDispatcher& RouteCalcModulePlanning::events() { return module_.events(); }

void RouteCalcModulePlanning::setScreen(const void* screen) { module_.setScreen(screen); }

bool RouteCalcModulePlanning::canAvoidHighways() {
    app::OpenedMap* atlas = app::currentMap();
    if (atlas == nullptr) return false;
    // Asked with the routing options of this moment, so the answer can change with the settings.
    return (atlas->routingCapabilities(app::RouteOptions::fromSettings()) & kHighwayCapability) != 0;
}

}  // namespace screens

/*
 * Answers the path-ahead module's questions out of the application and the route manager. Route
 * calls are passed straight on, while the GPS controller, fix dispatcher and fix processor are
 * looked up again at each call because any of them may be absent. Road shapes are the only thing
 * cached: atlas() fills the cache and the two map event handlers empty it. The two factories at
 * the end wrap the host in its module and build the jam runs beside it.
 */
#include "program/glue/PathAheadWiring.h"

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/CurrentMapModule.h"
#include "base/threads/EventHandlers.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/route/RouteJamRuns.h"
#include "map/formats/Map.h"
#include "routing/multimap/adapters/AtlasRoadShapes.h"

namespace program {

ProgramPathAheadHost::ProgramPathAheadHost(app::Application& application, guidance::RouteManager& routes,
                                           os::EventDispatcher* atlasEvents)
    : application_(application), routes_(routes) {
    connections_ = std::make_unique<os::EventConnections>(this);
    // Without a dispatcher neither handler runs, so shapes or a refusal, once recorded, last as
    // long as the host.
    if (atlasEvents != nullptr) {
        connections_->add(*atlasEvents, &ProgramPathAheadHost::onMapOpened);
        connections_->add(*atlasEvents, &ProgramPathAheadHost::onMapClosing);
    }
}

ProgramPathAheadHost::~ProgramPathAheadHost() {
    // The connections name this object as receiver, so they go before the shapes their handlers
    // touch.
    connections_.reset();
    shapes_.reset();
}

bool ProgramPathAheadHost::hasRoute() { return routes_.hasRoute(); }

const guidance::RoadCandidate* ProgramPathAheadHost::findRouteCandidate(bool fallback) {
    return routes_.findRouteCandidate(fallback);
}

void ProgramPathAheadHost::routeShapeIterator(guidance::RouteIteratorHolder& out, std::int32_t offset) {
    routes_.getRouteIterator4(out, offset);
}

void ProgramPathAheadHost::routeElementIterator(guidance::RouteIteratorHolder& out, std::int32_t skip) {
    routes_.getRouteIterator6(out, skip);
}

void ProgramPathAheadHost::routeContinuationIterator(guidance::RouteIteratorHolder& out, bool fromCurrent) {
    routes_.getRouteIterator7(out, fromCurrent);
}

bool ProgramPathAheadHost::routeBounds(os::Rect& out) { return routes_.getRouteBounds(out) != 0; }

void ProgramPathAheadHost::addRouteListener(app::RouteManagerListener* listener) {
    routes_.addListener(listener);
}

void ProgramPathAheadHost::removeRouteListener(app::RouteManagerListener* listener) {
    routes_.removeListener(listener);
}

os::EventDispatcher& ProgramPathAheadHost::routeEvents() { return routes_.dispatcher(); }

bool ProgramPathAheadHost::gpsOn() {
    app::GpsControllerSeam* gps = application_.gpsController();
    return gps != nullptr && gps->isHubRunning();
}

void ProgramPathAheadHost::subscribeFixes(app::FixListener* listener, float priority) {
    if (app::FixDispatcher* fixes = application_.fixDispatcher())
        fixes->subscribe(listener, priority, app::FixDispatcher::kCompleteStream, false);
}

void ProgramPathAheadHost::unsubscribeFixes(app::FixListener* listener) {
    if (app::FixDispatcher* fixes = application_.fixDispatcher()) fixes->unsubscribe(listener);
}

// Each call overwrites the one stored fix, so a pointer from an earlier call shows the newer
// values too. Null means there is no processor, not that the fix lacks a position.
const app::GpsFix* ProgramPathAheadHost::currentFix() {
    app::FixProcessorAccess* processor = application_.fixProcessorAccess();
    if (processor == nullptr) return nullptr;
    processor->publishedFix(fix_);
    return &fix_;
}

// With no map open it returns null and records nothing, so the next call tries again. A map that
// yields no shapes sets refused_, and later calls return null without another attempt until a map
// event clears it. The host keeps ownership: a returned pointer dies at the next opening or
// closing event.
guidance::RoadShapeQueries* ProgramPathAheadHost::atlas() {
    if (shapes_ == nullptr && !refused_) {
        map::Map* atlas = map::Map::currentMap();
        if (atlas == nullptr) return nullptr;
        shapes_ = routing::multimap::AtlasRoadShapes::forAtlas(*atlas);
        refused_ = shapes_ == nullptr;
    }
    return shapes_.get();
}

void ProgramPathAheadHost::onMapOpened(app::MapOpenedEvent&) {
    // A new atlas may stand where the old one stood.
    shapes_.reset();
    refused_ = false;
}

void ProgramPathAheadHost::onMapClosing(app::MapClosingEvent&) {
    shapes_.reset();
    refused_ = false;
}

std::unique_ptr<guidance::PathAheadModule> makePathAheadModule(app::Application& application,
                                                               guidance::RouteManager& routes,
                                                               app::CurrentMapModule* currentMap) {
    return std::make_unique<guidance::PathAheadModule>(
        std::make_unique<ProgramPathAheadHost>(application, routes,
                                               currentMap != nullptr ? &currentMap->events() : nullptr));
}

std::unique_ptr<guidance::RouteJamRuns> makeRouteJamRuns(app::Application& application,
                                                         guidance::RouteManager& routes) {
    // The window is asked for at each use instead of being stored, so the application must outlive
    // the jam runs.
    return std::make_unique<guidance::RouteJamRuns>(guidance::jamRunsRouteOf(routes), nullptr,
                                                    [&application] { return application.mapWindow(); });
}

}  // namespace program

// The path ahead and the route's jam runs as the program builds them: over
// the application's route manager, its GPS controller, fix dispatcher and
// fix processor, and the road shapes of the atlas the current map module
// holds.  The shapes follow that module as the position tracker's queries
// do: made on first need after an atlas opened, dropped while it closes, so
// that no road is traced on an atlas that is gone.
#pragma once

#include <memory>

#include "app/fixdispatch/GpsFix.h"
#include "guidance/ahead/PathAhead.h"

namespace app {
class Application;
class CurrentMapModule;
struct MapClosingEvent;
struct MapOpenedEvent;
}  // namespace app
namespace os {
class EventConnections;
class EventDispatcher;
}  // namespace os
namespace guidance {
class RouteJamRuns;
class RouteManager;
}  // namespace guidance
namespace routing::multimap {
class AtlasRoadShapes;
}

namespace program {

class ProgramPathAheadHost final : public guidance::PathAheadHost {
public:
    // application and routes must outlive the host; atlasEvents (the
    // current map module's dispatcher, which must outlive it too) may be
    // null: the host then only ever sees the atlas current when first asked.
    ProgramPathAheadHost(app::Application& application, guidance::RouteManager& routes,
                         os::EventDispatcher* atlasEvents);
    ~ProgramPathAheadHost() override;
    ProgramPathAheadHost(const ProgramPathAheadHost&) = delete;
    ProgramPathAheadHost& operator=(const ProgramPathAheadHost&) = delete;

    bool hasRoute() override;
    const guidance::RoadCandidate* findRouteCandidate(bool fallback) override;
    void routeShapeIterator(guidance::RouteIteratorHolder& out, std::int32_t offset) override;
    void routeElementIterator(guidance::RouteIteratorHolder& out, std::int32_t skip) override;
    void routeContinuationIterator(guidance::RouteIteratorHolder& out, bool fromCurrent) override;
    bool routeBounds(os::Rect& out) override;
    void addRouteListener(app::RouteManagerListener* listener) override;
    void removeRouteListener(app::RouteManagerListener* listener) override;
    os::EventDispatcher& routeEvents() override;
    bool gpsOn() override;
    // On the complete stream, as the route manager hears them.
    void subscribeFixes(app::FixListener* listener, float priority) override;
    void unsubscribeFixes(app::FixListener* listener) override;
    const app::GpsFix* currentFix() override;
    guidance::RoadShapeQueries* atlas() override;

private:
    void onMapOpened(app::MapOpenedEvent& event);
    void onMapClosing(app::MapClosingEvent& event);

    app::Application& application_;
    guidance::RouteManager& routes_;
    // The fix processor's fix, kept for the caller of currentFix.
    app::GpsFix fix_;
    std::unique_ptr<routing::multimap::AtlasRoadShapes> shapes_;
    // The current atlas gave no shapes; asked again once another opens.
    bool refused_ = false;
    std::unique_ptr<os::EventConnections> connections_;
};

// The path-ahead module over the program's host; currentMap may be null.
std::unique_ptr<guidance::PathAheadModule> makePathAheadModule(app::Application& application,
                                                               guidance::RouteManager& routes,
                                                               app::CurrentMapModule* currentMap);

// The jam runs of the route manager's route, told to the application's map
// window while there is one.  The application core has no traffic jam
// source yet, so the runs are built with none.
std::unique_ptr<guidance::RouteJamRuns> makeRouteJamRuns(app::Application& application,
                                                         guidance::RouteManager& routes);

}  // namespace program

// The runs of equal jam status along the active route, followed as the
// vehicle drives: on reaching the start of a jam the map window is told its
// delay and length.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/modules/Module.h"
#include "app/route/RouteManagerSeam.h"
#include "base/collections/Vector.h"
#include "guidance/route/Route.h"

namespace app {
class JamSource;
class MapWindowSeam;
}  // namespace app

namespace os {
class MainThreadQueue;
}

namespace guidance {

class RouteManager;

// What the runs read of the route manager.
class JamRunsRoute {
public:
    virtual ~JamRunsRoute() = default;
    virtual void addListener(app::RouteManagerListener* listener) = 0;
    virtual void removeListener(app::RouteManagerListener* listener) = 0;
    // The route's distance and the distance still ahead on it; their
    // difference is what has been driven.
    virtual std::uint32_t routeDistance() = 0;
    virtual std::uint32_t remainingDistance() = 0;
    // Appends the runs of the active route's legs, leg after leg.
    virtual void legJamRuns(os::Vector<JamRun>& runs, app::JamSource* jams) = 0;
};

// The route manager seen as a JamRunsRoute.
std::unique_ptr<JamRunsRoute> jamRunsRouteOf(RouteManager& manager);

class RouteJamRuns final : public app::ModuleOf<RouteJamRuns>, private app::RouteManagerListener {
public:
    // The map window as it is when a notification arrives: the window comes
    // and goes while the runs live on.
    using MapWindowSource = std::function<app::MapWindowSeam*()>;

    struct Run {
        std::int32_t status = 0;
        std::uint32_t length = 0;
        std::int32_t time = 0;
    };

    // Statuses with no jam in them.
    static constexpr std::int32_t kGreen = 3;
    static constexpr std::int32_t kNoInfo = 5;
    // The vehicle counts as inside the next run this far before it.
    static constexpr std::uint32_t kRunLead = 40;

    // route, jams (null: the traffic sources give none) and mapWindow must
    // outlive the module.  It listens to the route only when
    // ShowTrafficJamsRoutePenalty is on now.
    RouteJamRuns(JamRunsRoute& route, app::JamSource* jams, app::MapWindowSeam* mapWindow);
    // The same over a route of its own, which goes with the module.
    RouteJamRuns(std::unique_ptr<JamRunsRoute> route, app::JamSource* jams, MapWindowSource mapWindow);
    ~RouteJamRuns() override;
    RouteJamRuns(const RouteJamRuns&) = delete;
    RouteJamRuns& operator=(const RouteJamRuns&) = delete;

    const os::Vector<Run>& runs() const { return runs_; }
    std::int32_t currentRun() const { return currentRun_; }
    std::int32_t scannedRun() const { return scannedRun_; }
    // Where the map window's notifications wait for the application thread.
    os::MainThreadQueue& mainThread() { return *mainThread_; }

    void rebuild();
    void advance();
    // Seconds of the jam from the current run up to the next long green run;
    // 0 when that is too short a delay to tell.
    std::int32_t jamDelayAhead();
    // Metres of the jam from the current run up to the next long run
    // without a jam.
    std::uint32_t jamLengthAhead();

private:
    void listen();
    void onElementMismatch(std::int32_t routeElement, std::int32_t candidateElement) override;
    void onRouteChanged() override;
    void onJamsUpdated() override;

    // Declared first: the route outlives everything the module undoes.
    std::unique_ptr<JamRunsRoute> ownedRoute_;
    JamRunsRoute& route_;
    app::JamSource* jams_;
    MapWindowSource mapWindow_;
    bool listening_ = false;
    os::Vector<Run> runs_;
    std::int32_t currentRun_ = -1;
    std::int32_t scannedRun_ = -1;
    std::unique_ptr<os::MainThreadQueue> mainThread_;
};

}  // namespace guidance

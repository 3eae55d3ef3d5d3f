// The traffic pieces of the program: the traffic services through which the
// application core makes its traffic sources (the TMC source over the TMC
// receiver, when there is one), the replay receiver that stands in for an
// FM tuner, and the road events service over the talk connection.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/Services.h"
#include "app/route/RouteManagerSeam.h"
#include "services/traffic/ProgramTrafficServices.h"
#include "services/traffic/roadevents/RoadEventsService.h"
#include "services/traffic/tmc/TmcModule.h"

namespace screens {
class RoadEventMapAccess;
}  // namespace screens

namespace app {
class Module;
class TimerService;
}  // namespace app

namespace os {
class Path;
}  // namespace os

namespace program {

class Navigator;

// The installed app::TrafficServices for as long as the member is held.
class TrafficServicesHolder final : public app::Service {
public:
    explicit TrafficServicesHolder(Navigator& navigator);
    ~TrafficServicesHolder() override;
    TrafficServicesHolder(const TrafficServicesHolder&) = delete;
    TrafficServicesHolder& operator=(const TrafficServicesHolder&) = delete;

    services::traffic::ProgramTrafficServices& services() { return *services_; }

private:
    // The TMC source asks the navigator's route manager, which is built
    // after the traffic sources and goes before them.
    class RouteWatch final : public services::traffic::TmcRouteWatch {
    public:
        explicit RouteWatch(Navigator& navigator) : navigator_(navigator) {}
        std::int32_t routeState() override;
        bool routeAffectedBy(app::TrafficSource& source) override;
        void addListener(app::RouteManagerListener* listener) override;
        void removeListener(app::RouteManagerListener* listener) override;

    private:
        Navigator& navigator_;
    };

    std::unique_ptr<app::TrafficSource> makeTmcSource(app::Module& provider);

    Navigator& navigator_;
    RouteWatch routeWatch_;
    std::unique_ptr<services::traffic::ProgramTrafficServices> services_;
};

// The TMC receiver of the run: the replay of the RDS group file that path
// names, or null when path is empty or names no readable file.  A file
// that is not a replay file is refused with its error in the log.
std::unique_ptr<app::Module> makeTmcReceiver(const os::Path& path, app::TimerService& timers);

// The road events service with what it asks of the program: positions from
// the GPS and the map window, redraws through application message 10, and
// the TMC source of the navigator's traffic sources.  While it is held the
// map screen draws, picks and reports road events through it.
class ProgramRoadEvents final : public app::Service, private services::traffic::RoadEventsHost {
public:
    // The message that redraws the map.
    static constexpr std::int32_t kRedrawMessage = 10;

    ProgramRoadEvents(Navigator& navigator, services::TalkConnection& talk);
    ~ProgramRoadEvents() override;
    ProgramRoadEvents(const ProgramRoadEvents&) = delete;
    ProgramRoadEvents& operator=(const ProgramRoadEvents&) = delete;

    services::traffic::RoadEventsService& service() { return *service_; }
    screens::RoadEventMapAccess& mapAccess() { return *mapAccess_; }

private:
    os::Point updatePosition() override;
    void redrawMap() override;
    app::TrafficSource* tmcSource() override;

    Navigator& navigator_;
    std::unique_ptr<services::traffic::RoadEventsService> service_;
    // Over the service: goes before it.
    std::unique_ptr<screens::RoadEventMapAccess> mapAccess_;
};

// The TMC source of the navigator's traffic sources, or null.
app::TrafficSource* tmcSourceOf(Navigator& navigator);

}  // namespace program

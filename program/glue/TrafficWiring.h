// The traffic pieces of the program: the traffic services through which the
// application core makes its traffic sources (the TMC source over the TMC
// receiver, when there is one), the replay receiver that stands in for an
// FM tuner, and the road events service over the talk connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/Services.h"
#include "app/events/ApplicationEvents.h"
#include "app/route/RouteManagerSeam.h"
#include "base/threads/EventHandlers.h"
#include "services/traffic/ProgramTrafficServices.h"
#include "services/traffic/TrafficJamsService.h"
#include "services/traffic/UserJamStore.h"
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

    // What the jams client reads of the program: the current map set, the
    // positions, the application's messages and whether the map window has
    // been shown, and the position sharing stream.
    class JamsHost final : public services::traffic::JamsClientHost {
    public:
        explicit JamsHost(Navigator& navigator);
        std::uint32_t mapStamp() override;
        bool hasMap() override;
        std::vector<std::optional<services::traffic::JamMapDescription>> mapList() override;
        std::unique_ptr<map::JamsPacketReader> createJamReader(std::uint32_t mapNumber,
                                                               const os::Path& dataDirectory) override;
        bool gpsOn() override;
        bool lastKnownPosition(os::Point& out) override;
        os::Point mapAnchorPosition() override;
        void postMessage(std::int32_t id, std::intptr_t parameter) override;
        // The program is ready once the map window has been shown and the
        // splash has gone.
        bool mapWindowShown() override { return ready_.load(std::memory_order_acquire); }
        services::traffic::PositionSharingUsers* positionSharing() override;

    private:
        void onReady(app::ApplicationReadyEvent&) { ready_.store(true, std::memory_order_release); }

        Navigator& navigator_;
        // Asked on the client's threads: a copy of its own, so that the
        // answers never depend on the installed services' lifetime.
        services::traffic::ProgramTrafficServices positions_{{}};
        std::atomic<bool> ready_{false};
        os::EventConnections connections_{this};
    };

    std::unique_ptr<app::TrafficSource> makeJamsClient(const os::Path& folder);
    std::unique_ptr<app::TrafficSource> makeTmcSource(app::Module& provider);

    Navigator& navigator_;
    RouteWatch routeWatch_;
    JamsHost jamsHost_;
    // The user jams' store, the same for every opening.
    std::shared_ptr<services::traffic::UserJamStore> userJams_;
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
    // Asked on the talk connection's thread: a copy of its own.
    services::traffic::ProgramTrafficServices positions_{{}};
    std::unique_ptr<services::traffic::RoadEventsService> service_;
    // Over the service: goes before it.
    std::unique_ptr<screens::RoadEventMapAccess> mapAccess_;
};

// The TMC source of the navigator's traffic sources, or null.
app::TrafficSource* tmcSourceOf(Navigator& navigator);

}  // namespace program

// The program's own answers at the start-up door: the objects that exist in
// the program today, and for every subsystem still missing the answer that
// lets the start-up go on.
#pragma once

#include <memory>

#include "app/monitors/BatteryMonitor.h"
#include "app/monitors/GpsTimeListener.h"
#include "app/monitors/MemoryMonitor.h"
#include "app/uri/UriCommands.h"
#include "app/uri/UriQueueModule.h"
#include "device/network/DeviceConnectionChecker.h"
#include "device/time/TimeZoneDatabase.h"
#include "program/glue/GaugeWiring.h"
#include "program/glue/GpsWiring.h"
#include "program/glue/TripWiring.h"
#include "program/root/Subsystems.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"

namespace app {
class FmSoundSources;
}
namespace guidance {
class RouteManager;
}

namespace program {

class ProgramWaypoints;
class ProgramRoadEvents;

class LinkServices;
class ProgramSpeedcams;

class ProgramSubsystems final : public Subsystems {
public:
    ProgramSubsystems();
    // Reads the power supplies under powerSupplyRoot instead of the kernel's folder.
    explicit ProgramSubsystems(std::string powerSupplyRoot);
    ~ProgramSubsystems() override;

    // The GPS controller of the GPS subsystem.
    ApplicationFactories applicationFactories() override;
    Member service(ServiceId id, Navigator& navigator) override;
    // TalkConnectionClient: the program's talk connection over the holder's
    // ground.
    Member serviceWith(ServiceId id, Navigator& navigator, std::intptr_t argument) override;
    std::unique_ptr<app::Module> module(ModuleId id, Navigator& navigator) override;
    // Takes the member back from those it was handed to here.
    void releasing(ServiceId id, Navigator& navigator) override;
    void run(Step step) override;
    // QueueTrafficSource hands the traffic source of that kind to the route
    // calculation service when the source has jam data work for its worker.
    void runWith(Step step, std::intptr_t argument) override;
    std::int32_t query(Query query) override;
    std::int32_t ask(Dialog dialog) override;
    // AtlasBuilding: the atlas creation dialog over the folders, in the form
    // that indexes folders the program was asked to open.
    std::int32_t askWith(Dialog dialog, std::intptr_t argument) override;
    std::unique_ptr<app::Window> mapWindow(Navigator& navigator) override;

    // The route manager built here while its navigator holds it; null
    // before and after.
    guidance::RouteManager* routeManager() const;
    // The navigator's road events, null while there are none.
    ProgramRoadEvents* roadEvents() const;
    // The user's waypoints once the maps' start-up loaded them; null before.
    ProgramWaypoints* waypoints() const { return waypoints_.get(); }

private:
    // The steps of the sound output; false for any other step.
    bool runSoundStep(Step step);
    // The steps of the speed-camera data and the warning types; false for
    // any other step.
    bool runSpeedcamStep(Step step);
    // The steps of the trips store; false for any other step.
    bool runTripStep(Step step);
    // The steps of the waypoint store; false for any other step.
    bool runWaypointStep(Step step);
    // The steps of the talk connection; false for any other step.
    bool runTalkStep(Step step);
    // The cloud synchronisation's start and the online services' stop.
    bool runOnlineStep(Step step);
    ProgramSpeedcams* speedcamData() const;
    // The GPS time listener is built before the navigator's gpsTime member:
    // it writes through this to whichever holder the navigator has.
    class NavigatorFixTime final : public app::LastFixTime {
    public:
        void setLastFixTime(std::uint32_t seconds) override;
        Navigator* navigator = nullptr;
    };

    // What the built objects read; this object outlives the navigator and so
    // everything it built through it.
    app::SystemPowerReading power_;
    app::SystemMemoryFigures memory_;
    // The machine's network interfaces, as the online services' permission
    // asks them.
    device::DeviceConnectionStatus connection_;
    // The fix processor sets the zone from the position through it; closed
    // (no "timezones.tz" in the program folder) it leaves the system's zone.
    device::TimeZoneDatabaseService timeZones_;
    NavigatorFixTime fixTime_;
    std::unique_ptr<ProgramGpsControllerFactory> gpsControllerFactory_;
    // The navigator the GPS steps act on.
    Navigator* gpsNavigator_ = nullptr;
    // Where the FM transmitter module finds the sound and music events.
    std::unique_ptr<app::FmSoundSources> fmSources_;
    // The link queue posts through the live application; its commands act
    // on the navigator's map window, route calculation and vehicle position
    // as they are when a command runs.
    app::ApplicationUriMessages uriMessages_;
    std::unique_ptr<LinkServices> linkServices_;
    Navigator* uriNavigator_ = nullptr;
    // The navigator whose modules hold the trips store.
    Navigator* tripNavigator_ = nullptr;
    ProgramTripPlaceNames tripPlaceNames_;
    std::unique_ptr<ProgramTrackLayer> trackLayer_;
    // From the maps' start-up on.
    std::unique_ptr<ProgramWaypoints> waypoints_;
    // The navigator whose module table holds the route calculation service.
    Navigator* routingNavigator_ = nullptr;
    // What the route calculation service builds its routes with.
    routing::multimap::AtlasRouteEngine routeEngine_;
    // The navigator that holds the route manager built here.
    Navigator* routeNavigator_ = nullptr;
    // The navigator whose sound output the sound steps work on.
    Navigator* soundNavigator_ = nullptr;
    // The navigator whose members the dashboard's fields read: the one the
    // traffic counters were built for, just before the fields.
    Navigator* gaugeNavigator_ = nullptr;
    // The navigator whose holder keeps the talk connection built here.
    Navigator* talkNavigator_ = nullptr;
    // The navigator whose road events the steps start.
    Navigator* roadEventsNavigator_ = nullptr;
    // The navigator that holds the speed-camera data built here.
    Navigator* speedcamNavigator_ = nullptr;
    // The dashboard's fields from Step RegisterGauges to Step SaveGauges.
    std::unique_ptr<ProgramGauges> gauges_;
};

}  // namespace program

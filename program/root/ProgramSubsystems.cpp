#include "program/root/ProgramSubsystems.h"

#include "app/base/ApplicationBase.h"
#include "app/content/ContentFolders.h"
#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/events/HostConnectors.h"
#include "app/filetypes/MapFileTypes.h"
#include "app/host/ApplicationHost.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/DevCommandModule.h"
#include "app/modules/FmTransmitterModule.h"
#include "app/modules/Module.h"
#include "app/modules/ModuleSet.h"
#include "app/online/ConnectionPermission.h"
#include "app/online/TrafficCounters.h"
#include "app/route/TrafficWorkItem.h"
#include "app/sound/SoundItems.h"
#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "base/text/Translate.h"
#include "device/network/ConnectivityService.h"
#include "device/power/PowerMonitor.h"
#include "device/radio/RadioInterface.h"
#include "gps/controller/GpsController.h"
#include "gps/pipeline/FixHistory.h"
#include "gps/pipeline/GpsFixProcessor.h"
#include "gps/pipeline/LastPositionStore.h"
#include "guidance/calc/RouteCalcService.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/planning/RouteCalcModule.h"
#include "guidance/route/RouteJamRuns.h"
#include "net/http/PermissionResult.h"
#include "net/socket/NetworkServices.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "program/glue/AtlasIndexAccess.h"
#include "program/glue/ChatWiring.h"
#include "program/glue/FriendsWiring.h"
#include "program/glue/GpsTimeHolder.h"
#include "program/glue/HostProgramAdapter.h"
#include "program/glue/IndexFiles.h"
#include "program/glue/LinkServices.h"
#include "program/glue/MapPositionSettings.h"
#include "program/glue/OnlineServices.h"
#include "program/glue/PathAheadWiring.h"
#include "program/glue/PoiServices.h"
#include "program/glue/PositionSharingHolder.h"
#include "program/glue/PositionTracker.h"
#include "program/glue/SoundService.h"
#include "program/glue/TalkConnectionWiring.h"
#include "program/glue/TrafficWiring.h"
#include "program/glue/UnitPreferences.h"
#include "program/glue/UriLinks.h"
#include "program/glue/VoicePackServices.h"
#include "program/glue/VoiceScreensWiring.h"
#include "program/glue/WarningsWiring.h"
#include "program/glue/WaypointWiring.h"
#include "program/root/Navigator.h"
#include "program/root/NavigatorMapHost.h"
#include "program/root/ProgramSeams.h"
#include "render/draw/SkinHolder.h"
#include "render/frame/FrameSeams.h"
#include "screens/account/AccountLoginDlg.h"
#include "screens/agreement/AgreementScreen.h"
#include "screens/cloud/EnableCloudDlg.h"
#include "screens/device/ShutdownCountdownDlg.h"
#include "screens/dialogs/atlasscreens/AtlasCreationDlg.h"
#include "screens/dialogs/atlasscreens/MapNotOpenedDlg.h"
#include "screens/guidance/RouteAnswers.h"
#include "screens/mapscreen/mapcontrol/MapPointDlg.h"
#include "screens/settings/SafetyWarningDlg.h"
#include "screens/tracks/PositionSource.h"
#include "screens/tracks/WaypointListDlg.h"
#include "services/account/SettingsAccountSession.h"
#include "services/cloud/CloudSyncControl.h"
#include "services/friends/avatars/AvatarStoreService.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/service/FriendsService.h"
#include "settings/Settings.h"
#include "tracks/messages/TextMessageReceiver.h"
#include "tracks/trips/TripManager.h"
#include "tracks/trips/TripRecorder.h"
#include "ui/daynight/DayNight.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/menus/MenuStack.h"
#include "voice/packs/VoicePackRegistry.h"
#include "voice/sound/SoundModule.h"
#include "warnings/database/SpeedcamModule.h"
#include "warnings/types/SpeedcamTypes.h"

namespace program {

namespace {

// The messages that carry a position, for the chat service, which hands the
// receiver its sink (setSink); until then a message is dropped as it arrives
// and the old stores stay where they are.
class ReceivedMessagesService final : public app::Service {
public:
    // The chat service, built before the store and gone after it, takes the
    // messages.
    explicit ReceivedMessagesService(tracks::ReceivedMessageSink* sink)
        : receiver_(app::ContentFolders::root().text(), settings::Settings::instance().OrvalisMessageEnabled,
                    sink, nullptr) {}

private:
    tracks::TextMessageReceiver receiver_;
};

// The screens' answer to a route too long for its vehicle: it asks the user.
screens::LongRouteQuestion& longRouteQuestion() {
    static screens::LongRouteQuestion question;
    return question;
}

// The start-up's safety warning.  A run nobody sees says it on standard
// error instead: its Ok would wait for a tap nobody can give.  The start
// goes on however the warning ends.
std::int32_t showSafetyWarning() {
    if (questionsUnseen()) {
        tellUnseen(
            "WARNING: When used in a vehicle, it is the sole responsibility of the driver to operate "
            "the vehicle in a safe manner. It is unsafe to operate the controls of the application "
            "while you are driving.");
        return 1;
    }
    return screens::SafetyWarningDlg::run() ? 1 : 0;
}

// The first start's offer of the cloud synchronisation.  A run nobody sees
// leaves it off: synchronising would need a login that nobody can type.
std::int32_t offerCloud() {
    if (questionsUnseen()) {
        tellUnseen("Orvalis.Cloud: not synchronizing (nobody can answer the offer in this run).");
        return 0;
    }
    return screens::EnableCloudDlg::ask() ? 1 : 0;
}

// The first start's offer of the friends service.  A run nobody sees leaves
// it off: its login would be asked on a screen nobody sees.
std::int32_t offerFriends() {
    if (questionsUnseen()) {
        tellUnseen("Orvalis.Friends: not turned on (nobody can answer the offer in this run).");
        return 0;
    }
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->hideSplash();
    return ui::askYesNo(u"%ls", os::tr(u"Turn on Orvalis.Friends?")) ? 1 : 0;
}

// Whether a service that logs in on turning on may turn on now: a run nobody
// sees would wait for ever for a login asked on the screen, unless one is
// remembered.  What says so names the service.
bool mayAskLogin(const char* refused) {
    if (!questionsUnseen()) return true;
    Navigator* navigator = Navigator::instance();
    auto* session =
        navigator != nullptr ? dynamic_cast<services::AccountSession*>(navigator->accountSession()) : nullptr;
    if (session != nullptr && session->hasRememberedCredentials()) return true;
    tellUnseen(refused);
    return false;
}

}  // namespace

ProgramSubsystems::ProgramSubsystems() = default;
ProgramSubsystems::ProgramSubsystems(std::string powerSupplyRoot) : power_(std::move(powerSupplyRoot)) {}
ProgramSubsystems::~ProgramSubsystems() {
    if (&app::ConnectionStatus::current() == &connection_) app::ConnectionStatus::install(nullptr);
    if (trackLayer_ && render::TrackModule::installed() == trackLayer_.get())
        render::TrackModule::install(nullptr);
    if (waypoints_ && &screens::CursorWaypoints::current() == waypoints_.get()) {
        screens::CursorWaypoints::install(nullptr);
        screens::PositionSource::installWaypointPicker(nullptr);
    }
    gauges_.reset();
}

void ProgramSubsystems::NavigatorFixTime::setLastFixTime(std::uint32_t seconds) {
    if (navigator == nullptr) return;
    if (app::LastFixTime* holder = navigator->lastFixTime()) holder->setLastFixTime(seconds);
}

// The members whose subsystem is part of the program are built here; every
// other one stays empty, and the sequences test it before use.
ApplicationFactories ProgramSubsystems::applicationFactories() {
    if (gpsControllerFactory_ == nullptr)
        gpsControllerFactory_ = std::make_unique<ProgramGpsControllerFactory>();
    ApplicationFactories factories;
    factories.gpsController = gpsControllerFactory_.get();
    return factories;
}

Member ProgramSubsystems::service(ServiceId id, Navigator& navigator) {
    switch (id) {
    // The GPS sources in the hub's order after the system's GPS service,
    // which the controller's hub lists first.
    case ServiceId::SerialGpsSourceFactory:
        gpsNavigator_ = &navigator;
        return makeSerialSourceFactory();
    case ServiceId::DemoTrackSourceFactory:
        gpsNavigator_ = &navigator;
        return makeDemoTrackSourceFactory();
    case ServiceId::MenuStack:
        return std::make_unique<ui::MenuStack>();
    case ServiceId::DayNightSwitch:
        return render::makeDayNightSwitch(navigator);
    case ServiceId::Units:
        return std::make_unique<UnitPreferences>(navigator);
    case ServiceId::GpsTime:
        return std::make_unique<GpsTimeHolder>();
    case ServiceId::MapPositionSettings:
        return std::make_unique<MapPositionSettings>();
    case ServiceId::TrafficStats: {
        gaugeNavigator_ = &navigator;
        // The totals of all sessions go on from the settings.
        settings::Settings& settings = settings::Settings::instance();
        return std::make_unique<app::TrafficCounters>(settings.InetTrafficInbound,
                                                      settings.InetTrafficOutbound);
    }
    case ServiceId::InternetPolicy:
        // Every connection the online services open asks the same status,
        // and brings the device's connection up with the other network
        // services.
        app::ConnectionStatus::install(&connection_);
        net::NetworkServices::instance().append(std::make_unique<device::ConnectivityService>());
        return std::make_unique<net::ServicesPermission>(&connection_);
    case ServiceId::GpsTimeListener:
        fixTime_.navigator = &navigator;
        return std::make_unique<app::GpsTimeListener>(navigator.modules(), fixTime_);
    case ServiceId::Atlas:
        return std::make_unique<AtlasIndexAccess>(&navigator);
    // The fix pipeline: each asks the others through the navigator when a
    // fix arrives; the GPS controller, built before them, is handed them to
    // reset, and the fix history the tracker and the route manager as they
    // come.
    case ServiceId::GpsFixProcessor: {
        gps::FixProcessorEnvironment environment;
        environment.application = &navigator;
        environment.timeZone = &timeZones_;
        auto processor = std::make_unique<gps::GpsFixProcessor>(environment);
        handFixProcessor(navigator, processor.get());
        return processor;
    }
    case ServiceId::LastPositionStore: {
        gps::LastPositionEnvironment environment;
        environment.application = &navigator;
        auto store = std::make_unique<gps::LastPositionStore>(environment);
        handLastPositionStore(navigator, store.get());
        return store;
    }
    case ServiceId::FixHistory: {
        gps::FixHistoryEnvironment environment;
        environment.application = &navigator;
        auto history = std::make_unique<gps::FixHistory>(environment);
        history->setTracker(navigator.roadMatcher());
        history->setRouteManager(navigator.routes());
        handFixHistory(navigator, history.get());
        return history;
    }
    case ServiceId::PositionTracker: {
        // Its atlas follows the application's, as the route calculation's does.
        auto* maps = navigator.modules().find<app::CurrentMapModule>();
        auto tracker = std::make_unique<PositionTracker>(maps != nullptr ? &maps->events() : nullptr);
        if (gps::FixHistory* history = navigator.history()) history->setTracker(tracker.get());
        return tracker;
    }
    case ServiceId::AvatarStore:
        return std::make_unique<services::AvatarStoreService>();
    case ServiceId::SoundModule:
        soundNavigator_ = &navigator;
        return std::make_unique<SoundService>();
    case ServiceId::VoicePacks:
        soundNavigator_ = &navigator;
        return std::make_unique<VoicePacksService>();
    case ServiceId::VoicePackSetup: {
        auto* packs = dynamic_cast<VoicePacksService*>(navigator.voicePacks());
        return std::make_unique<VoicePackSetupService>(packs != nullptr ? &packs->registry() : nullptr);
    }
    case ServiceId::RouteManager:
        // Built after the calculation service and destroyed before it; the
        // steps below reach it through the navigator, which drops it first.
        routeNavigator_ = &navigator;
        {
            auto routes = std::make_unique<guidance::RouteManager>(
                navigator, navigator.modules().find<guidance::RouteCalcService>(),
                navigator.modules().find<app::CurrentMapModule>());
            // A route too long for the vehicle is the user's to decide.
            routes->setVehicleQuestion(&longRouteQuestion());
            // The tracker is built before the manager and goes after it.
            routes->setRoadMatcher(navigator.roadMatcher());
            // The lanes ahead are read from the atlas the fixes are matched on.
            routes->setLaneAtlas([&navigator]() -> guidance::LaneAtlas* {
                PositionTracker* tracker = navigator.tracker();
                return tracker != nullptr ? tracker->laneQueries() : nullptr;
            });
            // The fix history and the GPS controller's route demo are built
            // before it: they are handed it now, and releasing takes it back.
            if (gps::FixHistory* history = navigator.history()) history->setRouteManager(routes.get());
            handRouteManager(navigator, routes.get());
            return routes;
        }
    case ServiceId::SpeedcamDatabase:
        speedcamNavigator_ = &navigator;
        return std::make_unique<ProgramSpeedcams>(navigator.modules().find<app::CurrentMapModule>());
    case ServiceId::WarningProvider1:
    case ServiceId::WarningProvider2:
    case ServiceId::WarningProvider3:
    case ServiceId::WarningProvider4:
        return makeWarningSource(static_cast<int>(id) - static_cast<int>(ServiceId::WarningProvider1),
                                 navigator.routes(), navigator.modules().find<app::CurrentMapModule>());
    case ServiceId::PoiCategoryListener:
        return std::make_unique<PoiCategoryListener>(navigator);
    case ServiceId::IndexFiles:
        return makeIndexFiles();
    case ServiceId::BatteryMonitor:
        return std::make_unique<app::BatteryMonitor>(navigator.host(), power_,
                                                     [&navigator](std::int32_t value) {
                                                         navigator.playPowerSound(value);
                                                     });
    case ServiceId::MessageStore:
        return std::make_unique<ReceivedMessagesService>(currentChatService());
    case ServiceId::ChatService:
        // Over the friends service, built before it and gone after it.
        return makeChatService(navigator);
    case ServiceId::NetService:
        // Its connection asks the same internet policy as every online
        // service's.
        return std::make_unique<NetServiceHolder>(navigator,
                                                  std::make_unique<net::ServicesPermission>(&connection_));
    case ServiceId::CloudSync: {
        // Built before the maps open: the waypoint store it synchronises is
        // made now and read when they do.
        services::NetService* transport = netServiceOf(navigator);
        if (transport == nullptr) return nullptr;
        if (!waypoints_) waypoints_ = std::make_unique<ProgramWaypoints>();
        return std::make_unique<CloudSyncHolder>(*transport, waypoints_->store(),
                                                 app::ContentFolders::root());
    }
    case ServiceId::PositionSharing: {
        auto* talk = dynamic_cast<services::TalkConnection*>(navigator.talkConnection());
        if (talk == nullptr) return nullptr;
        return std::make_unique<PositionSharingHolder>(navigator, *talk);
    }
    case ServiceId::TrafficServices:
        return std::make_unique<TrafficServicesHolder>(navigator);
    case ServiceId::RoadEvents: {
        // Over the talk connection, which is built before it and goes after.
        auto* talk = dynamic_cast<services::TalkConnection*>(navigator.talkConnection());
        if (talk == nullptr) return nullptr;
        roadEventsNavigator_ = &navigator;
        return std::make_unique<ProgramRoadEvents>(navigator, *talk);
    }
    case ServiceId::AccountSession:
        // The friends service and the cloud transport log in through it; it
        // asks the user through the account screens.
        return std::make_unique<services::SettingsAccountSession>(
            settings::Settings::instance(), &screens::AccountSessionScreens::instance());
    case ServiceId::FriendsService:
        // Over the talk connection and the account session, both built before
        // it and gone after it.
        return makeFriendsService(navigator);
    case ServiceId::FriendsOnMap:
        // Over the friends service's managers, built before it and gone
        // after it.
        return makeFriendsOnMap(navigator);
    default:
        return nullptr;
    }
}

Member ProgramSubsystems::serviceWith(ServiceId id, Navigator& navigator, std::intptr_t argument) {
    if (id != ServiceId::TalkConnectionClient) return Subsystems::serviceWith(id, navigator, argument);
    const auto* ground = reinterpret_cast<const TalkConnectionGround*>(argument);
    if (ground == nullptr) return nullptr;
    talkNavigator_ = &navigator;
    return makeTalkConnection(*ground, navigator.trafficStats());
}

bool ProgramSubsystems::runOnlineStep(Step step) {
    if (step != Step::StartCloudSync && step != Step::StartFriendsService && step != Step::StopOnlineServices)
        return false;
    services::FriendsService* friends = currentFriendsService();
    services::CloudSyncControl* cloud = currentCloudSync();
    if (step == Step::StopOnlineServices) {
        // The friends service goes off first.
        if (friends != nullptr) friends->turnOff();
        if (cloud != nullptr) cloud->turnOff();
        return true;
    }
    // Turning on asks for the login at once, on the screen, unless one is
    // remembered.
    if (step == Step::StartFriendsService) {
        if (friends != nullptr &&
            mayAskLogin(
                "Orvalis.Friends: not turned on (the login is asked on the screen, which nobody sees in "
                "this run)."))
            friends->turnOn();
        return true;
    }
    if (cloud != nullptr &&
        mayAskLogin(
            "Orvalis.Cloud: not synchronizing (the login is asked on the screen, which nobody sees in "
            "this run)."))
        cloud->turnOn();
    return true;
}

bool ProgramSubsystems::runTalkStep(Step step) {
    if (step != Step::StartTalkConnection && step != Step::StopTalkConnection) return false;
    auto* talk = talkNavigator_ != nullptr
                     ? dynamic_cast<services::TalkConnection*>(talkNavigator_->talkConnection())
                     : nullptr;
    if (talk == nullptr) return true;
    if (step == Step::StartTalkConnection) {
        talk->enable();
    } else if (!talk->waitFor(0)) {
        // Each service's last packet, when a thread runs that can send it;
        // without one there is nothing to wait for.
        talk->stopGracefully();
    }
    return true;
}

std::unique_ptr<app::Module> ProgramSubsystems::module(ModuleId id, Navigator& navigator) {
    switch (id) {
    case ModuleId::MemoryMonitor:
        return std::make_unique<app::MemoryMonitor>(navigator.events(), navigator.host(), memory_);
    case ModuleId::DeveloperCommands:
        return std::make_unique<app::DevCommandModule>([&navigator] { navigator.endProcess(); });
    case ModuleId::FmTransmitter: {
        // Only where the platform window offers a transmitter; this one offers none.
        app::FmExtension* transmitter = app::FmExtension::find();
        if (transmitter == nullptr) return nullptr;
        fmSources_ =
            std::make_unique<app::ApplicationSoundSources>([&navigator] { return navigator.soundEvents(); },
                                                           navigator.modules());
        return std::make_unique<app::FmTransmitterModule>(navigator, navigator.events(), navigator.host(),
                                                          *transmitter, *fmSources_,
                                                          settings::Settings::instance().FMFrequency);
    }
    case ModuleId::TmcReceiver:
        // No tuner: the replay of a file of RDS groups stands in for one.
        return makeTmcReceiver(settings::Settings::instance().TMCDataPath.get(), navigator.host());
    case ModuleId::HostConnectors:
        // Only where an embedding host installed itself; this program never does.
        return app::HostConnectors::create(std::make_unique<HostProgramAdapter>(navigator));
    case ModuleId::RouteCalculationService: {
        // Its atlas follows the application's: it hears the current map
        // module's opened and closing events.
        auto* maps = navigator.modules().find<app::CurrentMapModule>();
        routingNavigator_ = &navigator;
        return std::make_unique<guidance::RouteCalcService>(routeEngine_,
                                                            std::make_unique<guidance::CurrentAtlasAccess>(),
                                                            maps != nullptr ? &maps->events() : nullptr);
    }
    case ModuleId::PathAhead:
    case ModuleId::RouteJamRuns: {
        // Over the route manager, which the navigator drops after them.
        guidance::RouteManager* routes = navigator.routes();
        if (routes == nullptr) return nullptr;
        if (id == ModuleId::RouteJamRuns) return makeRouteJamRuns(navigator, *routes);
        return makePathAheadModule(navigator, *routes, navigator.modules().find<app::CurrentMapModule>());
    }
    case ModuleId::WarningsEngine:
        return makeWarningsEngine(navigator.modules().find<guidance::PathAheadModule>(),
                                  navigator.speedcamDatabase(), navigator.warningProviders());
    case ModuleId::RouteCalculation: {
        // Entered after the calculation service, so it goes first at the end.
        auto planner = std::make_unique<guidance::RouteCalcModule>(
            navigator, navigator.modules().find<guidance::RouteCalcService>());
        planner->setVehicleQuestion(&longRouteQuestion());
        // Built after the tracker, and gone before it.
        planner->setRoadMatcher(navigator.roadMatcher());
        return planner;
    }
    case ModuleId::TrackWriter: {
        // The trips store stands where a track writer would: its recorder
        // takes the fixes on the application thread.
        tripNavigator_ = &navigator;
        tracks::TripServices services;
        services.timers = &navigator.host();
        services.fixes = navigator.fixDispatcher();
        services.fixProcessor = navigator.fixProcessorAccess();
        services.names = &tripPlaceNames_;
        return std::make_unique<tracks::TripManager>(services);
    }
    case ModuleId::UriQueue: {
        // Only where the platform delivers links; this one delivers none.
        app::PlatformUriSource* source = app::PlatformUriSource::find(app::PlatformWindow::instance());
        if (source == nullptr) return nullptr;
        uriNavigator_ = &navigator;
        linkServices_ = std::make_unique<LinkServices>(navigator);
        return makeUriQueue(navigator, uriMessages_, source, linkServices_->services());
    }
    default:
        return nullptr;
    }
}

bool ProgramSubsystems::runSoundStep(Step step) {
    SoundService* sound = soundNavigator_ != nullptr ? soundNavigator_->sound() : nullptr;
    auto* packs = soundNavigator_ != nullptr ? dynamic_cast<VoicePacksService*>(soundNavigator_->voicePacks())
                                             : nullptr;
    auto* setup = soundNavigator_ != nullptr
                      ? dynamic_cast<VoicePackSetupService*>(soundNavigator_->voicePackSetup())
                      : nullptr;
    switch (step) {
    case Step::TakeInstalledVoicePacks:
        if (packs != nullptr && setup != nullptr) packs->registry().mergeList(setup->list());
        return true;
    case Step::RefreshVoicePacks:
        if (packs != nullptr) packs->refresh(setup != nullptr ? &setup->list() : nullptr);
        return true;
    case Step::CheckVoicePack:
        if (packs != nullptr && packs->registry().currentNeedsUpdate()) {
            ui::showInfoBox(u"%ls", os::tr(voice::VoicePackRegistry::kIncompatibleNotice));
            openVoicePage(*soundNavigator_);
        }
        return true;
    case Step::PreparePlayer:
        if (sound != nullptr) sound->module().startPlayer();
        return true;
    case Step::WakeSoundPlayer:
        if (sound != nullptr) sound->module().wakePlayer();
        return true;
    case Step::PlayLaunchSound:
        if (sound != nullptr) sound->playLaunchSound();
        return true;
    case Step::PlayQuitSound:
        if (sound != nullptr) sound->playQuitSound();
        return true;
    case Step::PlayAcPowerOff:
        if (sound != nullptr) sound->playPowerSound(app::PowerSoundItem::kAcPowerOff);
        return true;
    case Step::PlayBatteryDischarged:
        if (sound != nullptr) sound->playPowerSound(app::PowerSoundItem::kBatteryDischarged);
        return true;
    case Step::ShutDownSound:
        if (sound != nullptr) sound->shutdown();
        soundNavigator_ = nullptr;
        return true;
    default:
        return false;
    }
}

ProgramSpeedcams* ProgramSubsystems::speedcamData() const {
    return speedcamNavigator_ != nullptr
               ? dynamic_cast<ProgramSpeedcams*>(speedcamNavigator_->speedcamDatabase())
               : nullptr;
}

bool ProgramSubsystems::runSpeedcamStep(Step step) {
    switch (step) {
    case Step::StartSpeedcamUpdate:
    case Step::ReevaluateSpeedcamsForVehicle:
    case Step::ApplyWarningTypes:
        break;
    default:
        return false;
    }
    ProgramSpeedcams* speedcams = speedcamData();
    if (speedcams == nullptr) return true;
    if (step == Step::StartSpeedcamUpdate)
        speedcams->files().requestIndex();
    else if (step == Step::ReevaluateSpeedcamsForVehicle)
        warnings::SpeedcamTypes::applyVehicleDefaults(speedcams->module());
    else
        warnings::SpeedcamTypes::reloadEnabledFlags(speedcams->module());
    return true;
}

bool ProgramSubsystems::runTripStep(Step step) {
    if (step != Step::StartTrackWriter && step != Step::ReloadTracks) return false;
    tracks::TripManager* trips =
        tripNavigator_ != nullptr ? tripNavigator_->modules().find<tracks::TripManager>() : nullptr;
    if (trips == nullptr) return true;
    if (step == Step::StartTrackWriter) {
        trips->start();
    } else {
        // The storage is back: the trips files are read again.
        trips->resume();
        trips->loadTrips();
    }
    return true;
}

bool ProgramSubsystems::runWaypointStep(Step step) {
    Navigator* navigator = Navigator::instance();
    if (step == Step::LoadWaypoints) {
        if (!waypoints_) waypoints_ = std::make_unique<ProgramWaypoints>();
        waypoints_->load();
        if (navigator != nullptr) navigator->setWaypointList(waypoints_.get());
        screens::CursorWaypoints::install(waypoints_.get());
        // The position source menu's "Waypoint" picks from the list.
        screens::WaypointListDlg::installAsPicker(waypoints_->store());
        if (!trackLayer_) {
            trackLayer_ = std::make_unique<ProgramTrackLayer>(
                [this] {
                    return tripNavigator_ != nullptr ? tripNavigator_->modules().find<tracks::TripManager>()
                                                     : nullptr;
                },
                waypoints_->store());
        }
        render::TrackModule::install(trackLayer_.get());
        return true;
    }
    if (step == Step::ReleaseWaypoints) {
        if (navigator != nullptr) navigator->setWaypointList(nullptr);
        screens::CursorWaypoints::install(nullptr);
        screens::PositionSource::installWaypointPicker(nullptr);
        render::TrackModule::install(nullptr);
        if (waypoints_) waypoints_->release();
        return true;
    }
    return false;
}

void ProgramSubsystems::run(Step step) {
    if (runSoundStep(step) || runSpeedcamStep(step) || runTripStep(step) || runWaypointStep(step) ||
        runTalkStep(step) || runOnlineStep(step))
        return;
    if (runPoiStep(step)) {
        // The warning types are read once the point-of-interest filters are,
        // and the speed-camera files then look for updates.
        if (step == Step::LoadPoiFilters) {
            if (auto* speedcams = speedcamData()) warnings::SpeedcamTypes::onMapsOpened(speedcams->files());
        }
        return;
    }
    switch (step) {
    case Step::RegisterGauges:
        if (gaugeNavigator_ != nullptr && !gauges_)
            gauges_ = std::make_unique<ProgramGauges>(*gaugeNavigator_);
        break;
    case Step::EnableGaugeDrawing:
        if (gauges_) gauges_->registry().setGaugesDrawable(true);
        break;
    case Step::DisableGaugeDrawing:
        if (gauges_) gauges_->registry().setGaugesDrawable(false);
        break;
    case Step::SaveGauges:
        gauges_.reset();
        break;
    case Step::ConnectGps:
        if (gpsNavigator_ != nullptr) connectGps(*gpsNavigator_);
        break;
    case Step::SwitchGps:
        if (gpsNavigator_ != nullptr) switchGps(*gpsNavigator_);
        break;
    case Step::DisconnectGps:
        if (gpsNavigator_ != nullptr) disconnectGps(*gpsNavigator_);
        gpsNavigator_ = nullptr;
        break;
    case Step::EvaluateDayNight:
        if (ui::DayNight* dayNight = ui::DayNight::current()) dayNight->update();
        break;
    case Step::CloseMenus:
        if (ui::MenuStack* menus = ui::MenuStack::current()) menus->closeAll();
        break;
    case Step::ShowPowerOffDialog: {
        // The device is shutting down: five seconds to choose sleep or
        // power-off, after which the command's handler ends the program
        // whatever was chosen.  The choices would switch the backlight off
        // first; this desktop has no backlight device, so they add nothing.
        screens::ShutdownCountdownDlg dialog(nullptr, nullptr);
        if (app::Application* application = app::Application::instance()) application->runModal(&dialog);
        break;
    }
    case Step::ApplyPowerSettings: {
        settings::Settings& s = settings::Settings::instance();
        device::PowerMonitor& monitor = device::PowerMonitor::instance();
        monitor.setKeepPowerOn(s.KeepPowerOn.get());
        monitor.setKeepBacklightOn(s.KeepBackLightOn.get());
        monitor.setDisablePhoneLock(s.DisablePhoneLock.value() != 0);
        break;
    }
    case Step::StartPowerMonitor:
        device::PowerMonitor::instance().start();
        break;
    case Step::StopPowerMonitor:
        device::PowerMonitor::instance().stop();
        break;
    case Step::ReleasePowerMonitor:
        device::PowerMonitor::destroy();
        break;
    case Step::StopResolver:
        // The gate closes for good: a later permission check finds no
        // network instead of starting the services again.
        net::NetworkServices::instance().shutdown();
        break;
    case Step::ReleaseBackgroundServices:
        net::NetworkServices::destroy();
        break;
    case Step::ReleaseRil:
        device::RadioInterface::destroy();
        break;
    case Step::LoadTimeZones:
        timeZones_.open(os::Path::applicationFolder().text());
        break;
    case Step::ReleaseTimeZones:
        timeZones_.close();
        break;
    case Step::ApplySceneSettings:
        applySceneSettings();
        break;
    case Step::ReleaseSceneContext:
        releaseSceneWindow();
        break;
    case Step::RegisterMapFileTypes:
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            app::registerMapFileTypes(application->programPath());
        break;
    case Step::StartUriQueue:
        if (uriNavigator_ != nullptr)
            if (auto* queue = uriNavigator_->modules().find<app::UriQueueModule>()) queue->start();
        break;
    case Step::StopUriQueue:
        if (uriNavigator_ != nullptr)
            if (auto* queue = uriNavigator_->modules().find<app::UriQueueModule>()) queue->stop();
        break;
    case Step::LoadRoute:
        if (guidance::RouteManager* routes = routeManager()) {
            if (routes->loadRoute() == guidance::RouteStoreLoad::kDamaged)
                screens::tellDamagedRouteStore(routes->storePath());
        }
        break;
    case Step::ReopenAtlas:
        // Command 14: the chosen maps folder is indexed again when its index
        // is out of date.
        screens::AtlasManager::reopen(true);
        break;
    case Step::ShowMapNotOpened:
        screens::MapNotOpenedDlg::run();
        break;
    case Step::StartRoadEvents:
        if (ProgramRoadEvents* events = roadEvents()) events->service().start();
        break;
    case Step::RefreshRouteDisplay:
        if (Navigator* navigator = Navigator::instance()) navigator->redrawMap();
        break;
    case Step::CheckRouteAlternatives:
        // The jams changed: the route planner's variants are calculated
        // again.
        if (routingNavigator_ != nullptr) {
            app::ModuleTable& modules = routingNavigator_->modules();
            auto* planner = modules.find<guidance::RouteCalcModule>();
            if (planner != nullptr && modules.find<guidance::RouteCalcService>() != nullptr)
                planner->onRoutingSettingsChanged();
        }
        break;
    default:
        break;
    }
}

ProgramRoadEvents* ProgramSubsystems::roadEvents() const {
    return roadEventsNavigator_ != nullptr
               ? dynamic_cast<ProgramRoadEvents*>(roadEventsNavigator_->roadEvents())
               : nullptr;
}

guidance::RouteManager* ProgramSubsystems::routeManager() const {
    return routeNavigator_ != nullptr ? routeNavigator_->routes() : nullptr;
}

void ProgramSubsystems::releasing(ServiceId id, Navigator& navigator) {
    gps::FixHistory* history = navigator.history();
    switch (id) {
    case ServiceId::RouteManager:
        if (history != nullptr) history->setRouteManager(nullptr);
        handRouteManager(navigator, nullptr);
        break;
    case ServiceId::PositionTracker:
        if (history != nullptr) history->setTracker(nullptr);
        if (guidance::RouteManager* routes = navigator.routes()) routes->setRoadMatcher(nullptr);
        if (auto* planner = navigator.modules().find<guidance::RouteCalcModule>())
            planner->setRoadMatcher(nullptr);
        break;
    case ServiceId::GpsFixProcessor:
        handFixProcessor(navigator, nullptr);
        break;

    case ServiceId::LastPositionStore:
        handLastPositionStore(navigator, nullptr);
        break;
    case ServiceId::FixHistory:
        handFixHistory(navigator, nullptr);
        break;
    default:
        break;
    }
}

void ProgramSubsystems::runWith(Step step, std::intptr_t argument) {
    switch (step) {
    case Step::StartRouteCalculation:
    case Step::RouteToPoint:
    case Step::AppendRoutePoint: {
        guidance::RouteManager* routes = routeManager();
        const auto* point = reinterpret_cast<const app::RoutePlanPoint*>(argument);
        if (routes == nullptr || point == nullptr) return;
        if (step == Step::StartRouteCalculation)
            routes->startCalculation(*point);
        else if (step == Step::RouteToPoint)
            routes->routeToPoint(*point);
        else
            routes->appendPoint(*point);
        return;
    }
    case Step::FinishRouteCalculation:
        // Bit 0: the traffic data changed; bit 1: the active route may be
        // affected, so it is checked against the jams.
        if (guidance::RouteManager* routes = routeManager())
            routes->onJamsUpdated((argument & 1) != 0, (argument & 2) != 0);
        return;
    case Step::QueueTrafficSource:
        break;
    case Step::ShowChatDialog:
        // Command 59's conversation.
        showChatConversation(reinterpret_cast<services::Conversation*>(argument));
        return;
    case Step::ShowMapPoint: {
        // A "geo:" link: the point in the map point dialog, 1 km around it.
        const auto* point = reinterpret_cast<const os::Point*>(argument);
        if (point == nullptr) return;
        os::Log::printf(u"showing the map point %d,%d", point->x, point->y);
        screens::mapcontrol::showPointOnMap(*point, 1000.0f, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    default:
        run(step);
        return;
    }
    if (routingNavigator_ == nullptr) return;
    app::ModuleTable& modules = routingNavigator_->modules();
    auto* service = modules.find<guidance::RouteCalcService>();
    auto* traffic = modules.find<app::ModuleSet>();
    if (service == nullptr || traffic == nullptr) return;
    // A source with jam data to process hands it over as a work item.
    if (auto* item = dynamic_cast<app::TrafficWorkItem*>(traffic->get(static_cast<std::int32_t>(argument))))
        service->postTrafficItem(item);
}

std::int32_t ProgramSubsystems::query(Query query) {
    switch (query) {
    case Query::SaveGpsLogCommand:
        return app::DevCommandFlags::saveGpsLog() ? 1 : 0;
    case Query::ChatServiceAvailable: {
        services::ChatService* chat = currentChatService();
        return chat != nullptr && chat->isChatAvailable() ? 1 : 0;
    }
    default:
        return 0;
    }
}

std::int32_t ProgramSubsystems::ask(Dialog dialog) {
    if (dialog == Dialog::Agreement) return askAgreement();
    if (dialog == Dialog::Language) return runLanguagePage(soundNavigator_);
    if (dialog == Dialog::QuitPrompt) return ui::askQuit();
    if (dialog == Dialog::SafetyWarning) return showSafetyWarning();
    if (dialog == Dialog::CloudOffer) return offerCloud();
    if (dialog == Dialog::FriendsOffer) return offerFriends();
    if (dialog == Dialog::GpsSource && gpsNavigator_ != nullptr) return askGpsSource(*gpsNavigator_);
    return unbuiltAnswer(dialog);
}

std::int32_t ProgramSubsystems::askWith(Dialog dialog, std::intptr_t argument) {
    if (dialog != Dialog::AtlasBuilding) return ask(dialog);
    auto* request = reinterpret_cast<AtlasBuildingRequest*>(argument);
    if (request == nullptr || request->folders == nullptr || request->folders->isEmpty()) return 0;
    const std::vector<os::String> folders(request->folders->begin(), request->folders->end());
    return screens::AtlasCreationDlg::run(folders, true, request->built) ? 1 : 0;
}

std::unique_ptr<app::Window> ProgramSubsystems::mapWindow(Navigator& navigator) {
    return makeMapWindow(navigator);
}

}  // namespace program

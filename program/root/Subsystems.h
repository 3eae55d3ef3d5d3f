// The door through which the start-up and shut-down sequences reach the
// subsystems that are not part of this program yet: the map window, GPS,
// routing, voice, warnings, the online services, the gauges and the
// dialogs of the first start.  The sequences ask for each object, call and
// question here in their order; the product answers with ProgramSubsystems,
// the order tests with testing::RecordingSubsystems.
//
// Each later subsystem fills its own cases; nothing else changes.  The
// answers of a subsystem that does not exist yet are those that let the start-up
// go on: no object, no action, and the answer a user who agrees would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "app/core/Services.h"
#include "app/position/VehiclePosition.h"
#include "base/text/String.h"

namespace gps {
class FixHistory;
class GpsFixProcessor;
class GpsSourceFactory;
class LastPositionStore;
}  // namespace gps
namespace guidance {
class RoadMatcher;
class RouteManager;
}  // namespace guidance

namespace app {
class BatteryMonitor;
class FixHistory;
class FixListener;
class GpsControllerSeam;
class LastFixTime;
class Module;
class RouteManagerSeam;
class SoundModuleSeam;
class TrafficCounters;
class Window;
}  // namespace app

namespace net {
class TalkEndpoint;
}  // namespace net

namespace program {

class Navigator;
class ProgramGpsControllerFactory;
class PositionTracker;
class SoundService;

// The members of the application object that a later subsystem builds.
enum class ServiceId {
    MenuStack,
    TrafficStats,
    Units,
    GpsTime,
    MapPositionSettings,
    PowerNotifications,
    RouteManager,
    SpeedcamDatabase,
    WarningProvider1,
    WarningProvider2,
    WarningProvider3,
    WarningProvider4,
    Weather,
    UpdaterClient,
    ProductPackages,
    DownloadManager,
    UpdateTasks,
    Market,
    TalkConnection,
    PositionSharing,
    NetService,
    RoadEvents,
    AccountSession,
    AvatarStore,
    FriendsService,
    FriendsOnMap,
    CloudSync,
    OnlinePoiService,
    ChatService,
    NewsService,
    MessageStore,
    ScriptEngine,
    GpsFixProcessor,
    LastPositionStore,
    FixHistory,
    PositionTracker,
    GpsTimeListener,
    SoundModule,
    TimeZones,
    VoicePacks,
    VoicePackSetup,
    DayNightSwitch,
    PoiCategoryListener,
    IndexFiles,
    KeyboardLayouts,
    InternetPolicy,
    // An app::AtlasAccess: the atlas of the maps folders.
    Atlas,
    // The GPS source factories handed to the GPS controller.
    SerialGpsSourceFactory,
    DemoTrackSourceFactory,
    // The server talk connection inside its holder (the holder is the
    // program's own); asked through serviceWith with a TalkConnectionGround.
    TalkConnectionClient,
    // The application's battery monitor; built when the navigator is.
    BatteryMonitor,
    // The traffic services of the application core (app::TrafficServices),
    // installed while the member is held: the traffic sources are made
    // through them.
    TrafficServices,
};

// The start-up modules of the module table that a later subsystem builds.
enum class ModuleId {
    HostConnectors,
    MemoryMonitor,
    DeveloperCommands,
    MusicPlayer,
    FmTransmitter,
    RouteCalculationService,
    // The road ahead and the route's jam runs: built over the route
    // manager after it, and gone before it.
    PathAhead,
    RouteJamRuns,
    RouteFollowing,
    WarningsEngine,
    RouteCalculation,
    News,
    DispatchClient,
    Route,
    TrackWriter,
    UriQueue,
    // The TMC receiver the TMC source reads, when one exists.
    TmcReceiver,
};

// Calls of the sequences into later subsystems that build nothing.
enum class Step {
    // Start-up, first stage.
    RegisterGauges,
    ReadAudioOutput,
    ApplySceneSettings,
    SetSkinDayFlag,
    CreateMapRenderer,
    // Start-up, second stage.
    StartPowerMonitor,
    BuildKeyNames,
    RegisterMapFileTypes,
    ApplyUnitFormats,
    EnableGaugeDrawing,
    ConnectGps,
    LoadTimeZones,
    TakeInstalledVoicePacks,
    PreparePlayer,
    LoadPoiFilters,
    StartUriQueue,
    LoadWaypoints,
    SwitchGps,
    StartMarket,
    LoadRoute,
    // Shut-down.
    StopNews,
    StopGuidance,
    StopTrafficSources,
    StopOnlineServices,
    RemovePoiCategoryLists,
    StopUriQueue,
    StopResolver,
    StopTalkConnection,
    StopRequestListener,
    ReleaseTimeZones,
    ReleaseWaypoints,
    DisconnectGps,
    PlayQuitSound,
    ShutDownSound,
    ReleaseSkin,
    StopWeather,
    DisableGaugeDrawing,
    StopPowerMonitor,
    ReleaseRil,
    SaveGauges,
    ReleaseLocale,
    ReleaseBackgroundServices,
    ReleasePowerMonitor,
    ReleaseMapRenderer,
    ReleaseSceneContext,
    // Quitting: the map centre kept through the map position settings.
    SaveMapCenter,
    // Built-in commands and the exit sequence.  Those that take an argument
    // get it through runWith; a record argument stays the command's, which
    // frees it after the call.
    EvaluateDayNight,
    ReloadTracks,
    WakeSoundPlayer,
    RefreshRouteDisplay,
    StartRouteCalculation,   // argument: const RoutePlanPoint*
    RouteToPoint,            // argument: const RoutePlanPoint*
    AppendRoutePoint,        // argument: const RoutePlanPoint*
    QueueTrafficSource,      // argument: the traffic kind
    FinishRouteCalculation,  // argument: the flags, nonzero
    CheckRouteAlternatives,
    Reroute,
    ReopenAtlas,
    CalculateRouteFromPlan,
    ApplyUserJams,
    ShowMapNotOpened,
    MarkMapDirty,
    RecalculateRoute,
    MarketCommand,  // argument: the command's parameter
    RefreshWeather,
    ShowMapOnTop,
    RunScript,
    ShowChatDialog,  // argument: the chat target record
    CloseMenus,
    ShowPowerOffDialog,
    StopMusic,
    StopAudioOutput,
    ShowMapPoint,  // argument: const os::Point* in map units
    // Application services.
    ApplyPowerSettings,
    StopMessageReceiver,
    StartSpeedcamUpdate,
    ReevaluateSpeedcamsForVehicle,
    ApplyWarningTypes,
    RefreshVoicePacks,
    RefreshHotelTypeFilter,
    PlayLaunchSound,
    PlayAcPowerOff,
    PlayBatteryDischarged,
    // The online start, after a map opened.
    StartFriendsService,
    StartCloudSync,
    StartOnlinePoiService,
    StartRoadEvents,
    StartNewsService,
    StartTrackWriter,
    CheckVoicePack,
    StartTalkConnection,
    // Opening the maps: the menus and dialogs over the map window close.
    CloseOverMapWindow,
    // Start-up, second stage: the power notification object is handed to
    // the power monitor before the power settings apply.
    HandPowerNotifications,
};

// The questions of the sequences.  Each answer's meaning is given here, and
// the answer of a dialog that does not exist yet.
enum class Dialog {
    // 1 a language chosen, 0 cancelled.  Unbuilt: 1 (the language kept).
    Language,
    // 1 accepted, 0 declined.  Unbuilt: 1.
    SafetyWarning,
    // 1 a source chosen or left, 0 cancelled.  Unbuilt: 1 (unchanged).
    GpsSource,
    // 1 yes, anything else no.  Unbuilt: 1.
    QuitPrompt,
    // 1 the atlas was built (and opened), 0 not.  Asked through askWith
    // with an AtlasBuildingRequest*.  Unbuilt: 0 (no atlas to open).
    AtlasBuilding,
    // The end-user agreement: screens::kAgreementAccepted, kAgreementDeclined,
    // kAgreementMissing, or kAgreementUnanswered (HeadlessQuestions.h) when
    // the terminal that asked it got no answer.  Unbuilt: accepted.
    Agreement,
    // The first-use offers of the online services: 1 yes, anything else
    // no.  Unbuilt: 0 (the service does not exist, so nothing is turned on).
    JamsOffer,
    FriendsOffer,
    CloudOffer,
};

// States the built-in commands and the exit sequence read of later
// subsystems.  Unbuilt: 0.
enum class Query {
    // The route manager's state; 4 and 5 while a route is calculated.
    RouteManagerState,
    // 1 while the map drawing context is busy.
    MapDrawingBusy,
    // 1 while the developer command that keeps the raw GPS log is active.
    SaveGpsLogCommand,
    // 1 when the chat service reports that it is available.
    ChatServiceAvailable,
};

// The answer of an unbuilt dialog, as above.
std::int32_t unbuiltAnswer(Dialog dialog);

// Names for logs and test tables: the enumerator's own name.
const char* nameOf(ServiceId id);
const char* nameOf(ModuleId id);
const char* nameOf(Step step);
const char* nameOf(Dialog dialog);
const char* nameOf(Query query);

// What the talk connection is built over (ServiceId::TalkConnectionClient
// through serviceWith, as its argument): the internet policy it asks before
// it connects and the endpoint it connects through.  The application's
// holder owns both and outlives the connection.
struct TalkConnectionGround {
    app::Service* policy = nullptr;
    net::TalkEndpoint* endpoint = nullptr;
};

// What Dialog::AtlasBuilding is asked with (askWith, as its argument): the
// folders whose index is to be built, not owned, and, once the answer is 1,
// the folder of the atlas built.
struct AtlasBuildingRequest {
    const os::Vector<os::String>* folders = nullptr;
    os::String built;
};

// The seams through which the navigator calls a member, each null where
// the member offers none.
struct Seams {
    app::FixListener* fixListener = nullptr;
    app::VehiclePosition* vehiclePosition = nullptr;
    // The fix history's matching to the route, which the fix dispatcher asks.
    app::FixHistory* routeMatching = nullptr;
    app::LastPositionAccess* lastPosition = nullptr;
    app::FixProcessorAccess* fixProcessor = nullptr;
    app::AtlasAccess* atlas = nullptr;
    app::BatteryMonitor* batteryMonitor = nullptr;
    app::LastFixTime* lastFixTime = nullptr;
    app::RouteManagerSeam* routeManager = nullptr;
    app::SoundModuleSeam* soundModule = nullptr;
    app::TrafficCounters* trafficCounters = nullptr;
    // The member by its own class, for those the program hands on to others
    // that need more than a seam.
    guidance::RouteManager* routes = nullptr;
    guidance::RoadMatcher* roadMatcher = nullptr;
    PositionTracker* tracker = nullptr;
    gps::GpsFixProcessor* processor = nullptr;
    gps::LastPositionStore* positionStore = nullptr;
    gps::FixHistory* history = nullptr;
    gps::GpsSourceFactory* sourceFactory = nullptr;
};

// A member as its subsystem made it: the object the application owns, and
// its seams, taken from the object's own class where it is made, so that
// nobody has to guess them back from app::Service later.
struct Member {
    Member() = default;
    Member(std::nullptr_t) {}
    template <class T>
    Member(std::unique_ptr<T> made) : seams(seamsOf(made.get())), object(std::move(made)) {}

    // The object alone, for a member called through none of its seams.
    operator std::unique_ptr<app::Service>() && { return std::move(object); }
    // Hands the object to owner; the seams stay valid while owner holds it.
    Seams into(std::unique_ptr<app::Service>& owner) && {
        owner = std::move(object);
        return seams;
    }

    Seams seams;
    std::unique_ptr<app::Service> object;

private:
    template <class T>
    static Seams seamsOf(T* made) {
        Seams seams;
        if (made == nullptr) return seams;
        if constexpr (std::is_base_of_v<app::FixListener, T>) seams.fixListener = made;
        if constexpr (std::is_base_of_v<app::VehiclePosition, T>) seams.vehiclePosition = made;
        if constexpr (std::is_base_of_v<app::FixHistory, T>) seams.routeMatching = made;
        if constexpr (std::is_base_of_v<app::LastPositionAccess, T>) seams.lastPosition = made;
        if constexpr (std::is_base_of_v<app::FixProcessorAccess, T>) seams.fixProcessor = made;
        if constexpr (std::is_base_of_v<app::AtlasAccess, T>) seams.atlas = made;
        if constexpr (std::is_base_of_v<app::BatteryMonitor, T>) seams.batteryMonitor = made;
        if constexpr (std::is_base_of_v<app::LastFixTime, T>) seams.lastFixTime = made;
        if constexpr (std::is_base_of_v<app::RouteManagerSeam, T>) seams.routeManager = made;
        if constexpr (std::is_base_of_v<SoundService, T>) seams.soundModule = &made->seam();
        if constexpr (std::is_base_of_v<app::TrafficCounters, T>) seams.trafficCounters = made;
        if constexpr (std::is_base_of_v<guidance::RouteManager, T>) seams.routes = made;
        if constexpr (std::is_base_of_v<guidance::RoadMatcher, T>) seams.roadMatcher = made;
        if constexpr (std::is_base_of_v<PositionTracker, T>) seams.tracker = made;
        if constexpr (std::is_base_of_v<gps::GpsFixProcessor, T>) seams.processor = made;
        if constexpr (std::is_base_of_v<gps::LastPositionStore, T>) seams.positionStore = made;
        if constexpr (std::is_base_of_v<gps::FixHistory, T>) seams.history = made;
        if constexpr (std::is_base_of_v<gps::GpsSourceFactory, T>) seams.sourceFactory = made;
        return seams;
    }
};

// What the navigator builds of other subsystems while it is built.  A
// missing factory, or one that builds nothing, leaves its member empty.
struct ApplicationFactories {
    app::ServiceFactory<>* batteryMonitor = nullptr;
    ProgramGpsControllerFactory* gpsController = nullptr;
};

class Subsystems {
public:
    virtual ~Subsystems() = default;

    // What the navigator builds of other subsystems while it is built (its
    // GPS controller); none by default.
    virtual ApplicationFactories applicationFactories();
    // The member, or null when its subsystem does not exist.
    virtual Member service(ServiceId id, Navigator& navigator) = 0;
    // The member built over what the argument points to (see ServiceId);
    // those without a use for it answer as service(id, navigator).
    virtual Member serviceWith(ServiceId id, Navigator& navigator, std::intptr_t argument);
    // The module, or null when its subsystem does not exist.
    virtual std::unique_ptr<app::Module> module(ModuleId id, Navigator& navigator) = 0;
    // The navigator lets go of the member next: what its subsystem handed
    // others of it is taken back first.  Nothing by default.
    virtual void releasing(ServiceId id, Navigator& navigator) {
        (void)id;
        (void)navigator;
    }
    virtual void run(Step step) = 0;
    // A call with an argument (see Step); those without a use for it run
    // as run(step).
    virtual void runWith(Step step, std::intptr_t argument) {
        (void)argument;
        run(step);
    }
    virtual std::int32_t query(Query query) {
        (void)query;
        return 0;
    }
    virtual std::int32_t ask(Dialog dialog) = 0;
    // A question with an argument (see Dialog); those without a use for it
    // are asked as ask(dialog).
    virtual std::int32_t askWith(Dialog dialog, std::intptr_t argument) {
        (void)argument;
        return ask(dialog);
    }
    // The main map window that start-up runs modally; never null.
    virtual std::unique_ptr<app::Window> mapWindow(Navigator& navigator) = 0;
};

}  // namespace program

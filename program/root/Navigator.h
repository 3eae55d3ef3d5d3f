// The navigator's concrete application object: the start-up and shut-down
// sequences, the built-in commands with the exit sequence, the skin loading,
// the opening of the maps and the services that other subsystems reach
// through the application.  What belongs to a subsystem that is not part of
// the program yet it asks for through its Subsystems.
//
// It owns the objects of the subsystems above the application core (the
// route manager, the GPS controller, which it builds as it is built, the
// online services, the sound module, ...), fills them in its start-up and
// empties them in its shut-down; app::Application and the lower areas reach
// them through the application's virtual accessors, which it answers.
//
// The operations are defined, group by group, in the files named in each
// group's heading.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/Application.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "program/root/Subsystems.h"

namespace app {
class InfoBox;
class MapButtonAvailability;
class Module;
class WaypointList;
class AtlasAccess;
class Window;
struct CloseRequestEvent;
}  // namespace app

namespace ui {
class KeyboardLayoutSet;
}  // namespace ui

namespace os {
class EventConnections;
class SingleInstance;
}  // namespace os

namespace voice {
class SoundVolume;
}  // namespace voice

namespace program {

class SoundService;
class TalkConnectionHolder;

class Navigator final : public app::Application {
    // The objects of the higher subsystems, empty until the start-up fills
    // them; every user tests a member before use.  Declared before every
    // other member, so that they outlive those, and the application's own
    // parts end between them (see endMembers).
    std::unique_ptr<app::Service> skinResources_;
    // The traffic services the traffic sources are made through: installed
    // while held, and held longer than the traffic sources.
    std::unique_ptr<app::Service> trafficServices_;
    std::unique_ptr<app::Service> units_;
    std::unique_ptr<app::Service> gpsTime_;
    std::unique_ptr<app::Service> mapPositionSettings_;
    std::unique_ptr<app::Service> indexFiles_;
    std::unique_ptr<app::Service> imageCache_;
    std::unique_ptr<app::Service> gpsFixProcessor_;
    std::unique_ptr<app::Service> lastPositionStore_;
    std::unique_ptr<app::Service> fixHistory_;
    std::unique_ptr<app::Service> positionTracker_;
    std::unique_ptr<app::Service> gpsTimeListener_;
    std::unique_ptr<app::RouteManagerSeam> routeManager_;
    std::unique_ptr<app::Service> talkConnection_;
    std::unique_ptr<app::Service> timeZones_;
    std::unique_ptr<app::Service> netService_;
    std::unique_ptr<app::Service> positionSharing_;
    std::unique_ptr<app::Service> roadEvents_;
    // The counters' object, and the counters in it (null when the object
    // is none); both set and cleared under serviceLock.
    std::unique_ptr<app::Service> trafficStats_;
    app::TrafficCounters* trafficCounters_ = nullptr;
    std::unique_ptr<app::Service> accountSession_;
    // Each of these uses those above it: the avatar store outlives the
    // friends service, which outlives the friends on the map and the chat,
    // which outlives the received messages it is given.
    std::unique_ptr<app::Service> avatarStore_;
    std::unique_ptr<app::Service> friendsService_;
    std::unique_ptr<app::Service> friendsOnMap_;
    std::unique_ptr<app::Service> chatService_;
    std::unique_ptr<app::Service> messageStore_;
    std::unique_ptr<app::Service> cloudSync_;
    std::unique_ptr<app::Service> onlinePoiService_;
    std::unique_ptr<app::Service> newsService_;
    std::unique_ptr<app::Service> voicePacks_;
    std::unique_ptr<app::Service> voicePackSetup_;
    std::unique_ptr<app::Service> batteryMonitor_;
    std::unique_ptr<app::Service> powerNotifications_;
    std::unique_ptr<app::Service> weather_;
    std::unique_ptr<app::Service> updaterClient_;
    std::unique_ptr<app::Service> productPackages_;
    std::unique_ptr<app::Service> downloadManager_;
    std::unique_ptr<app::Service> updateTasks_;
    std::unique_ptr<app::Service> market_;
    std::unique_ptr<app::Service> speedcamDatabase_;
    std::array<std::unique_ptr<app::Service>, 4> warningProviders_;
    std::unique_ptr<app::Service> scriptEngine_;
    std::vector<std::unique_ptr<app::Service>> ownedObjects_;
    std::unique_ptr<app::Service> keyboardLayouts_;
    std::unique_ptr<app::Service> dayNightSwitch_;
    std::unique_ptr<app::Service> poiCategoryListener_;
    std::unique_ptr<app::Service> soundModule_;
    std::unique_ptr<app::GpsControllerSeam> gpsController_;
    std::unique_ptr<app::Service> menuStack_;
    // Ends the application's own parts with the members above in their
    // places among them: the GPS controller after the fix dispatcher, the
    // owned objects, the battery monitor and the time zones after the
    // modules; the other members above go after the application's
    // live-instance pointer is cleared.  Run by memberEnd_.
    void endMembers();
    // Its end runs once every member declared after it is gone, and before
    // the members above go.
    class MemberEnd {
    public:
        explicit MemberEnd(Navigator& owner) : owner_(owner) {}
        ~MemberEnd() { owner_.endMembers(); }
        MemberEnd(const MemberEnd&) = delete;
        MemberEnd& operator=(const MemberEnd&) = delete;

    private:
        Navigator& owner_;
    };
    MemberEnd memberEnd_{*this};

public:
    // On the application thread.  subsystems answers for those that the
    // program does not hold yet; it must outlive the object.
    explicit Navigator(Subsystems& subsystems);
    ~Navigator() override;
    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;

    // The live navigator; null when none is built.  Any thread: the pointer
    // is atomic, but only the application thread may use the object freely;
    // other threads reach it through postToLive, which holds it alive.
    static Navigator* instance();
    // Posts the message to the live navigator from any thread; false when
    // there is none.  The navigator cannot go away during the post.
    static bool postToLive(std::int32_t id, std::intptr_t parameter);

    // The data of the hand-over records 54 (a map path) and 55 (a language
    // id), which another process sends; false for a record of any other
    // shape, which is then ignored.
    static bool readHandedPath(const os::ByteBuffer& data, os::String& path);
    static bool readHandedLanguage(const os::ByteBuffer& data, std::uint16_t& language);

    // What became of a request to quit without the question (signals).
    enum class QuitRequest {
        Posted,            // the live navigator will quit
        Pending,           // none exists yet: the next one built quits at once
        AlreadyRequested,  // a quit is under way already
    };
    // Any thread.  A request made before the navigator exists is kept, so
    // that a signal during the program's set-up is not lost.
    static QuitRequest requestQuitSilently();

    Subsystems& subsystems() { return subsystems_; }
    // The GpsTimeHolder while start-up has built it (between the first
    // stage and shut-down), else null.
    app::Service* gpsTime() const { return gpsTime_.get(); }
    // Where that holder keeps the time of the last fix; null with it.
    app::LastFixTime* lastFixTime() const { return memberSeams_.gpsTime.lastFixTime; }
    // The battery monitor the navigator built, null where its subsystem
    // built none.
    app::BatteryMonitor* battery() const { return memberSeams_.batteryMonitor.batteryMonitor; }
    app::VehiclePosition* vehiclePosition() const override { return memberSeams_.fixHistory.vehiclePosition; }
    app::LastPositionAccess* lastPositionAccess() const override {
        return memberSeams_.lastPositionStore.lastPosition;
    }
    app::FixProcessorAccess* fixProcessorAccess() const override {
        return memberSeams_.gpsFixProcessor.fixProcessor;
    }
    // Null when the member built is no module guidance can queue on.
    app::SoundModuleSeam* soundModule() const override { return memberSeams_.soundModule.soundModule; }
    app::GpsControllerSeam* gpsController() const override { return gpsController_.get(); }
    app::RouteManagerSeam* routeManager() const override { return routeManager_.get(); }
    app::Service* batteryMonitor() const { return batteryMonitor_.get(); }
    // Under serviceLock (NavigatorServices.cpp).
    app::TrafficCounters* trafficStats() override;
    // The members by their own class, as their subsystem made them; null
    // while not built, or where the member built is not of that class.
    guidance::RouteManager* routes() const { return memberSeams_.routeManager.routes; }
    guidance::RoadMatcher* roadMatcher() const { return memberSeams_.positionTracker.roadMatcher; }
    PositionTracker* tracker() const { return memberSeams_.positionTracker.tracker; }
    gps::GpsFixProcessor* processor() const { return memberSeams_.gpsFixProcessor.processor; }
    gps::LastPositionStore* positionStore() const { return memberSeams_.lastPositionStore.positionStore; }
    gps::FixHistory* history() const { return memberSeams_.fixHistory.history; }

    // --- Start-up and shut-down (Startup.cpp, Shutdown.cpp) ------------------
    // The application thread's body: parses the arguments, chooses the
    // personal data folder, hands the request to a running instance or runs
    // the program.  Returns 0, or kStartFailed when the start could not go
    // on; standard error then tells why.
    std::int32_t handleStartup(const os::String& programPath, const os::Vector<os::String>& arguments);
    // First stage: builds the modules and ends in the map window's modal
    // run; returns when the run has ended or the start-up failed.
    void initialize() override;
    // Second stage, run once by the map window when it first shows; false
    // when the user ended the start-up.
    bool initializeMaps();
    void shutdown() override;
    // A quit request: asks unless restart or silent is set; 1 when the exit
    // sequence was posted, 0 when the host refused the post, otherwise the
    // answer of the question.
    std::int32_t quit(bool restart, bool silent);
    // ApplicationQuittingEvent, on the first call of the run only.
    void notifyQuitting();
    // Deletes the list of open menus.
    void closeMenuStack() { menuStack_.reset(); }
    // handleStartup with the given single-instance guard in place of the
    // process's own: it tells whether another instance runs, and a restart
    // request goes to it.
    std::int32_t handleStartup(const os::String& programPath, const os::Vector<os::String>& arguments,
                               os::SingleInstance& guard);
    // The loader of the skin package during start-up, in place of loadSkin;
    // null puts loadSkin back.  Tests stand for a package that loads or not.
    void setSkinLoader(std::function<bool(bool first)> loader) { skinLoader_ = std::move(loader); }
    // The text checkInstallation shows, translated in the second stage
    // while the chosen language's catalogue is loaded.
    const os::String& missingInstallationText() const { return missingInstallationText_; }
    // The exit status of a start that failed.
    static constexpr std::int32_t kStartFailed = 1;
    // Why the start could not go on (what failed and where, by host paths),
    // the first reason given; empty while nothing failed.  A start the user
    // ended (a quit asked for first, a signal among them) is no failure.
    const std::string& startFailure() const { return startFailure_; }
    void failStart(const std::string& reason) {
        if (startFailure_.empty() && !quitWasRequested()) startFailure_ = reason;
    }
    // Whether a quit was asked for: by the user, a signal or the desktop.
    bool quitWasRequested() const;
    // How far the run got, for the line that tells of an error that ended
    // it: "during the start, after its stage \"skin\"", "during the start,
    // before its first stage", or "after the start".
    std::string runPhase() const;

    // --- Built-in commands and the exit sequence (Commands.cpp, ExitSequence.cpp)
    // The program's commands; a heap record passed as parameter is freed
    // here, also for ids that are not handled.
    void handleCommand(std::int32_t id, std::intptr_t parameter) override;
    // A command that will never run: the heap record it carries is freed
    // as handleCommand would free it.  Any thread.
    void discardMessage(std::int32_t id, std::intptr_t parameter) override;
    // Starts the exit sequence, or takes it one step on (command 29).
    void beginExit();

    // --- Home and Work routes (NamedRoutes.cpp) ---------------------------------
    // The map screen's "Go home" and "Go to work" actions: a route to the
    // user's waypoint named the translated "Home" or "Work".
    bool goHome();
    bool goToWork();
    // Posts the route calculation (command 4) to the first live waypoint
    // whose display name is name; true when it was posted.  Without one the
    // information box tells how to make it, unless function is empty.
    bool routeToNamedWaypoint(const os::String& name, const os::String& function);
    // The waypoint store, once its subsystem is built (null: none).
    void setWaypointList(app::WaypointList* waypoints) { waypoints_ = waypoints; }
    // The information box in place of the program's own (tests); null puts
    // the program's own back.
    void setInfoBox(app::InfoBox* infoBox) { infoBox_ = infoBox; }

    // --- Skin, screen mode and splash (SkinLoading.cpp) -----------------------
    // False when no skin package could be opened; the start-up then ends.
    bool loadSkin(bool first);
    bool openSkinPackage(bool first);
    void onScreenSizeChanged(const app::ScreenSize& size) override;
    // Shows the splash screen unless the run starts in the background or
    // without messages.
    void createSplash();

    // --- Opening the maps (MapOpening.cpp) ------------------------------------
    void openConfiguredMaps();
    void collectMapLocations(os::Vector<os::String>& locations);
    // Opens the first location of the list.
    bool openMaps(const os::Vector<os::String>& locations);
    bool openMapsAt(const os::String& path);
    bool openAtlasAt(const os::String& path, bool open);
    // Closes the open map and redraws the screens that show it.
    void closeAtlas();
    // The index (or map file) the open map was opened from; empty while
    // none is open.
    const os::String& openedMapPath() const { return openedMapPath_; }
    // The word that asks for the maps folder to be indexed again, which
    // the re-indexing clears.
    std::int32_t pendingReopen() const { return pendingReopen_; }
    void setPendingReopen(std::int32_t word) { pendingReopen_ = word; }
    void filterMapLocations(const os::Vector<os::String>& locations, os::Vector<os::String>& kept);
    // The work item that opens the configured maps again, posted to the
    // application thread after the settings or the maps folder were reset.
    // Posting hands over ownership, so each call makes a new one.
    std::unique_ptr<os::Functor> makeReopenJob();

    // --- Monitors and online start (NavigatorServices.cpp) ---------------------
    // Under serviceLock.
    void createTalkConnection();
    // After a map opened: the first-use offers and the online services.
    void startOnlineServices();
    // A reset of the settings: the next map opened starts them again.
    void forgetOnlineServicesStart() { onlineServicesStarted_ = false; }
    // The point of the "here" actions without a cursor: 1 a position, 2 the
    // map centre.
    std::int32_t hereLocation(os::Point& point, bool useMatchedPosition);
    static void defaultProfileName(os::String& name);

    // --- Services (NavigatorServices.cpp) --------------------------------------
    // Accessors: the member as it is, null while not built; no lock unless
    // said.
    // Built on first use under serviceLock.
    app::Service* indexFiles();
    app::Service* imageCache() const { return imageCache_.get(); }
    app::Service* gpsFixProcessor() const { return gpsFixProcessor_.get(); }
    app::Service* lastPositionStore() const { return lastPositionStore_.get(); }
    app::Service* fixHistory() const { return fixHistory_.get(); }
    // The speed-camera data and the warnings engine's further sources.
    app::Service* speedcamDatabase() const { return speedcamDatabase_.get(); }
    std::vector<app::Service*> warningProviders() const {
        std::vector<app::Service*> all;
        for (const std::unique_ptr<app::Service>& provider : warningProviders_) all.push_back(provider.get());
        return all;
    }
    app::Service* positionTracker() const { return positionTracker_.get(); }
    app::Service* voicePacks() const { return voicePacks_.get(); }
    app::Service* voicePackSetup() const { return voicePackSetup_.get(); }
    // The connection inside the holder (Monitors.cpp).
    app::Service* talkConnection() const;
    app::Service* netMessageService() const { return netService_.get(); }
    app::Service* accountSession() const { return accountSession_.get(); }
    app::Service* cloudSync() const { return cloudSync_.get(); }
    app::Service* avatarStore() const { return avatarStore_.get(); }
    app::Service* friendsService() const { return friendsService_.get(); }
    app::Service* friendsOnMap() const { return friendsOnMap_.get(); }
    app::Service* chatService() const { return chatService_.get(); }
    app::Service* roadEvents() const { return roadEvents_.get(); }
    app::Service* positionSharing() const { return positionSharing_.get(); }
    app::Service* downloadManager() const { return downloadManager_.get(); }
    // Built on first use, without a lock.
    app::Service* keyboardLayouts();
    // The sound output (null while it is not built), its volume and its
    // module, whose dispatcher tells when prompts start and end.
    SoundService* sound() const;
    voice::SoundVolume* soundOutput() const;
    app::Service* soundEvents() const;
    app::Service* menuStack() const { return menuStack_.get(); }
    app::Service* timeZones() const { return timeZones_.get(); }
    app::Service* skinResources() const { return skinResources_.get(); }

    // Service lifetimes, each under serviceLock.
    void createNetService();
    void destroyNetService();
    void destroyTalkConnection();
    void createDayNightSwitch();
    void destroyDayNightSwitch();
    void startPoiCategoryListener();
    void stopPoiCategoryListener();

    void redrawMap() override;
    void setContinuousRedraw(bool continuous);
    void refreshVoicePacks();
    std::int32_t tmcSourceState();
    void registerGpsSourceFactories();
    void createSettingListeners();
    void applyPowerSettings();
    static std::int32_t powerOffDialogCallback();
    bool loadTranslations(bool force) override;
    void refreshHotelTypeFilter() override;

    // Copies of the settings Skin, LastUsedOrvalisVersion and CurrentProfile.
    static void skinSetting(os::String& text);
    static void lastUsedVersion(os::String& text);
    static void currentProfile(os::String& text);

    // The first-use offers of the online start.
    void offerJams();
    bool offerFriends();
    bool offerCloud();
    std::unique_ptr<app::Service> makeInternetPolicy();
    // Exactly "ym3" or "ym7", letters in any case.
    static bool isYmFileExtension(const os::String& text);
    void playPowerSound(std::int32_t value);
    void playApplicationSound(std::int32_t value);
    void applyScreenOrientation();
    void endScreenOrientation();

    // The application base's operations this program gives bodies.
    bool isSoundOn() override;
    os::TrText productName() override;
    void reportOutOfMemory(std::int64_t requestedBytes, std::size_t availableBytes) override;
    void checkInstallation() override;
    // checkInstallation reports once per run; this lets it report again,
    // as in a new run (for tests).
    static void rearmInstallationCheck();
    void terminate(std::int32_t code) override;
    void redraw(bool force) override;
    void setSplashMode(std::int32_t mode, std::intptr_t argument) override;
    void hideSplash() override;
    void onExit() override;
    void onInstanceMessage(std::uint32_t command, const os::ByteBuffer& data) override;
    void reportException(const os::Exception& exception) override;
    void showException(const os::Exception& exception) override;
    void onScreenModeChanged(std::int32_t width, std::int32_t height, std::int32_t scale) override;

private:
    // The member the factory builds; null without a factory.
    template <class T>
    std::unique_ptr<T> make(app::ServiceFactory<T>* factory);

    Subsystems& subsystems_;
    // Installed for the map buttons while the navigator lives.
    std::unique_ptr<app::MapButtonAvailability> mapButtonOffers_;
    app::WaypointList* waypoints_ = nullptr;
    app::InfoBox* infoBox_ = nullptr;
    // The map window of the modal run; the window stack holds it while it
    // runs, this owns it.
    std::unique_ptr<app::Window> mapWindowObject_;
    // The seams of the members the navigator calls, kept as each member was
    // made and cleared where it goes.
    struct MemberSeams {
        Seams gpsFixProcessor;
        Seams lastPositionStore;
        Seams fixHistory;
        Seams positionTracker;
        Seams gpsTimeListener;
        Seams routeManager;
        Seams gpsTime;
        Seams batteryMonitor;
        Seams soundModule;
    } memberSeams_;
    // The program's own members, kept by their class as they are made.
    TalkConnectionHolder* talkHolder_ = nullptr;
    ui::KeyboardLayoutSet* keyboardLayoutSet_ = nullptr;

    // --- Start-up and shut-down: private helpers (Startup.cpp, Shutdown.cpp)
    bool loadSkinForStartup(bool first);
    // Builds the module through subsystems_ and enters it in the table; the
    // slot is kept so that shut-down deletes exactly that module.
    void buildModule(ModuleId id);
    app::Module* moduleOf(ModuleId id) const;
    void destroyModule(ModuleId id);
    void buildFixListeners();
    void subscribeFixListeners();
    void unsubscribeFixListeners();
    // The language dialog and the agreement of a first start; false when
    // the user ended the start-up (the exit sequence then runs).
    bool runFirstStartDialogs();
    // One line per start-up stage in the log, with the milliseconds since
    // the process started.
    static void logStage(const char16_t* stage);

    std::vector<std::pair<ModuleId, std::uint32_t>> moduleSlots_;
    os::SingleInstance* guard_ = nullptr;
    std::function<bool(bool)> skinLoader_;
    os::String missingInstallationText_;
    std::string startFailure_;
    bool quittingNotified_ = false;

    // --- Built-in commands and the exit sequence: private helpers
    //     (Commands.cpp, ExitSequence.cpp, LinkHandlers.cpp)
    // handleCommand with its result: true when the command was handled.
    bool runCommand(std::int32_t id, std::intptr_t parameter);
    // The inner command of a forwarded request (-36, -21).
    bool runForwarded(std::int32_t inner, const void* data, std::int32_t length);
    // The catalogue nearest to requested as the language of the program,
    // the map and the keyboards; the language is not applied.
    void storeLanguage(std::uint16_t requested);
    // Command 55: the language for the program and the map.
    void setLanguage(std::uint16_t language);
    // One step of the exit sequence (command 29).
    void exitStep();
    // While a route is calculated or the map drawn, the exit sequence looks
    // again after a short wait: one expiry of this timer starts its next
    // step.  -1 while none waits.
    class ExitWait final : public os::Functor {
    public:
        explicit ExitWait(Navigator& owner) : owner_(owner) {}
        void invoke(std::int32_t, std::intptr_t) override;

    private:
        Navigator& owner_;
    };
    ExitWait exitWait_{*this};
    std::int32_t exitWaitTimer_ = -1;
    // The window manager's close and the termination signals: a quit
    // without the question, once.
    void quitSilently();
    // Subscribes to the main window's close request (constructor).
    void watchDesktopClose();
    void onDesktopClose(app::CloseRequestEvent& event);
    std::unique_ptr<os::EventConnections> desktopClose_;
    bool desktopQuitRequested_ = false;
    // The quit without the question as a registered message: no built-in
    // command or window result can carry its id.
    class QuitSilentlyMessage final : public os::Functor {
    public:
        explicit QuitSilentlyMessage(Navigator& owner) : owner_(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner_.quitSilently(); }

    private:
        Navigator& owner_;
    };
    QuitSilentlyMessage quitSilentlyMessage_{*this};
    // Posts the quit asked for before the message loop ran; initialize
    // calls it first, once the host takes messages.
    void takePendingQuit();
    std::int32_t quitSilentlyId_ = 0;
    // Set under the lock of requestQuitSilently once a request was posted.
    bool quitSilentlyPosted_ = false;
    // Gives the command tests the map window that start-up would hold.
    friend struct CommandTestPeer;

    // --- Skin, screen mode and splash: private helpers (SkinLoading.cpp)
    // The screen the skin is chosen for: the mode's size and the colour
    // depth (16 or 32).
    void skinScreen(std::int32_t& width, std::int32_t& height, std::int32_t& depth);
    // The reaction to a change of the Skin setting; its listener is the
    // first of createSettingListeners.
    void onSkinSettingChanged();
    // Makes skinResources on first use, its keyboard reset going to the
    // keyboard layouts.
    void makeSkinHolder();

    // --- Opening the maps: private helpers (MapOpening.cpp)
    // The atlas of the maps folders; built on first use, null while its
    // subsystem is not part of the program (the location itself is then
    // the map to open).
    app::AtlasAccess* atlas();
    bool isMapLocation(const os::String& path);
    // The map-dependent screens after the open map changed.
    void refreshMapScreens();
    // Its object with the atlas seam.
    Member atlas_;
    bool atlasAsked_ = false;
    // The location of the open map, for the installation check.
    os::String openedMapPath_;
    // Milliseconds the last opening of an atlas took (a diagnostic gauge).
    std::uint32_t atlasOpeningMs_ = 0;
    std::int32_t pendingReopen_ = 0;

    // --- Monitors and online start, services: private helpers (NavigatorServices.cpp,
    //     Monitors.cpp)
    // The GPS source factory of the id, handed to the controller unless the
    // one made before is in its list already.
    void addGpsSourceFactory(app::Service*& made, ServiceId id);
    app::Service* serialGpsSourceFactory_ = nullptr;
    app::Service* demoTrackSourceFactory_ = nullptr;
    // Lets the tests of this group reach the members the start-up fills.
    friend struct NavigatorServicesAccess;
};

}  // namespace program

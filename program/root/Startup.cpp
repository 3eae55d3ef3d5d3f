#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/core/Services.h"
#include "app/events/ApplicationEvents.h"
#include "app/fixdispatch/FixListener.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapAccess.h"
#include "app/modules/KeyActionModule.h"
#include "app/modules/ModuleSet.h"
#include "app/monitors/BatteryMonitor.h"
#include "app/monitors/GpsTimeListener.h"
#include "app/route/RouteManagerSeam.h"
#include "app/uri/HandedLinks.h"
#include "app/window/Display.h"
#include "app/window/PlatformWindow.h"
#include "app/window/Window.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "base/memory/Memory.h"
#include "base/memory/MemoryPressure.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/Random.h"
#include "base/system/SingleInstance.h"
#include "base/system/VersionInfo.h"
#include "base/text/Encoding.h"
#include "base/text/Translate.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "program/glue/AtlasMapOpener.h"
#include "program/glue/OnlineIdentity.h"
#include "program/root/CommandLine.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSeams.h"
#include "program/root/Subsystems.h"
#include "screens/agreement/AgreementScreen.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "settings/Settings.h"

namespace program {

namespace {

// Taken while the program loads, before main: the zero of the stage lines.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

// Opens through the map format registry, whose classes the program's set-up
// installed before the first start.
AtlasMapOpener& mapOpener() {
    static AtlasMapOpener opener;
    return opener;
}

// The memory holder of the run: when memory runs short the heap gives what
// it keeps free back to the system.  It reports nothing released, so the
// other holders are still asked.
class HeapCompaction {
public:
    HeapCompaction()
        : handle_(os::MemoryPressure::instance().add(
              [](std::uint32_t) -> std::uint32_t {
                  os::Memory::compactHeap();
                  return 0;
              },
              0)) {}
    ~HeapCompaction() { os::MemoryPressure::instance().remove(handle_); }
    HeapCompaction(const HeapCompaction&) = delete;
    HeapCompaction& operator=(const HeapCompaction&) = delete;

private:
    os::MemoryPressure::Handle handle_;
};

}  // namespace

namespace {
// The stage the start reached last (a literal), null before the first.
std::atomic<const char16_t*> gLastStage{nullptr};
}  // namespace

std::string Navigator::runPhase() const {
    if (started_) return "after the start";
    const char16_t* stage = gLastStage.load(std::memory_order_acquire);
    if (stage == nullptr) return "during the start, before its first stage";
    return "during the start, after its stage \"" + os::toUtf8String(os::String(stage)) + "\"";
}

void Navigator::logStage(const char16_t* stage) {
    gLastStage.store(stage, std::memory_order_release);
    const auto elapsed = std::chrono::steady_clock::now() - kProcessStart;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    os::Log::printf(u"startup: %ls at %lld ms", stage, static_cast<long long>(ms));
}

std::int32_t Navigator::handleStartup(const os::String& programPath,
                                      const os::Vector<os::String>& arguments) {
    return handleStartup(programPath, arguments, os::SingleInstance::instance());
}

std::int32_t Navigator::handleStartup(const os::String& programPath, const os::Vector<os::String>& arguments,
                                      os::SingleInstance& guard) {
    guard_ = &guard;
    gLastStage.store(nullptr, std::memory_order_release);
    // A link the desktop started the program with is no option: it goes to
    // the link queue of this run, or of the running one.
    os::Vector<os::String> optionTokens;
    std::vector<os::String> links;
    for (std::uint32_t i = 0; i < arguments.size(); ++i) {
        if (app::isLinkArgument(arguments[i]))
            links.push_back(arguments[i]);
        else
            optionTokens.pushBack(arguments[i]);
    }
    parseCommandLine(optionTokens);
    const app::StartupOptions& options = *startupOptions();
    // The user named host files; the program reaches its own paths only.
    if (std::string error; !takeHostPaths(*startupOptions(), error)) {
        std::fprintf(stderr, "orvalis: %s\n", error.c_str());
        return kStartFailed;
    }
    // A folder of its own that cannot be made must not leave this run on
    // the shared folder, where another instance may be writing.
    const auto choosePersonalFolder = [this](const os::String& folder) {
        // A file in the folder's place would be taken as the folder.
        const os::Path path(folder);
        const bool blocked = os::File::exists(path) && !os::File::isDirectory(path);
        if (!blocked && os::Path::setDocumentsFolder(folder)) return true;
        showErrorBox(
            os::String::format(u"Cannot create the personal data folder %ls", folder.c_str()).c_str());
        std::fprintf(stderr, "orvalis: cannot create the personal data folder %s\n",
                     hostPathOf(folder).c_str());
        return false;
    };
    if (options.sandbox() &&
        !choosePersonalFolder(os::Path::applicationFolder().join(u"SandboxUserData").text()))
        return kStartFailed;
    if (options.personalDirGiven() && !choosePersonalFolder(options.personalDir())) return kStartFailed;

    if (options.sandbox() || options.personalDirGiven() || !guard.isAlreadyRunning()) {
        // The link queue is built over this source; links handed over by
        // later starts arrive through it too.
        if (app::HandedLinks* source = app::HandedLinks::installIn(app::PlatformWindow::instance()))
            for (const os::String& link : links) source->deliver(link);
        HeapCompaction holder;
        run(programPath);
        if (startFailure_.empty()) return 0;
        std::fprintf(stderr, "orvalis: %s\n", startFailure_.c_str());
        return kStartFailed;
    }

    // Another instance runs: it gets the request, and this one builds
    // nothing.  The channel bounds every send, so a running instance that
    // does not answer cannot hold this start.
    app::PlatformWindow* platform = app::PlatformWindow::instance();
    if (platform == nullptr) return 0;
    if (options.hideActive()) {
        platform->sendToOtherInstances(handover::kExitOrShow, nullptr, 0);
        return 0;
    }
    platform->sendToOtherInstances(handover::kShowWindow, nullptr, 0);
    for (const os::String& link : links) {
        // The text with its terminating zero, as a path goes.
        const std::u16string text(link.c_str(), link.length() + 1);
        platform->sendToOtherInstances(handover::kOpenLink, text.data(),
                                       static_cast<std::uint32_t>(text.size() * sizeof(char16_t)));
    }
    const os::String mapPath = options.mapPath();
    if (!mapPath.isEmpty()) {
        // The path with its terminating zero: (characters + 1) * 2 bytes.
        const std::u16string path(mapPath.c_str(), mapPath.length() + 1);
        platform->sendToOtherInstances(handover::kOpenMapPath, path.data(),
                                       static_cast<std::uint32_t>(path.size() * sizeof(char16_t)));
    }
    if (options.language() != app::StartupOptions::kNoLanguage) {
        const std::uint16_t language = options.language();
        platform->sendToOtherInstances(handover::kLanguage, &language, sizeof language);
    }
    return 0;
}

bool Navigator::loadSkinForStartup(bool first) { return skinLoader_ ? skinLoader_(first) : loadSkin(first); }

void Navigator::buildModule(ModuleId id) {
    app::Module* module = modules().enter(subsystems_.module(id, *this));
    if (module != nullptr) moduleSlots_.emplace_back(id, module->typeId());
}

app::Module* Navigator::moduleOf(ModuleId id) const {
    for (const auto& [slotOf, slot] : moduleSlots_)
        if (slotOf == id) return modules_.at(slot);
    return nullptr;
}

void Navigator::buildFixListeners() {
    MemberSeams& seams = memberSeams_;
    seams.gpsFixProcessor = subsystems_.service(ServiceId::GpsFixProcessor, *this).into(gpsFixProcessor_);
    seams.lastPositionStore =
        subsystems_.service(ServiceId::LastPositionStore, *this).into(lastPositionStore_);
    seams.fixHistory = subsystems_.service(ServiceId::FixHistory, *this).into(fixHistory_);
    seams.positionTracker = subsystems_.service(ServiceId::PositionTracker, *this).into(positionTracker_);
    seams.gpsTimeListener = subsystems_.service(ServiceId::GpsTimeListener, *this).into(gpsTimeListener_);
}

void Navigator::subscribeFixListeners() {
    app::FixDispatcher* dispatcher = fixDispatcher();
    if (dispatcher == nullptr) return;
    using Core = app::FixDispatcher::CoreSubscription;
    const struct {
        app::FixListener* listener;
        Core how;
    } table[] = {
        {memberSeams_.positionTracker.fixListener, app::FixDispatcher::kPositionTracker},
        {memberSeams_.gpsFixProcessor.fixListener, app::FixDispatcher::kFixProcessor},
        {memberSeams_.lastPositionStore.fixListener, app::FixDispatcher::kLastPositionStore},
        {memberSeams_.fixHistory.fixListener, app::FixDispatcher::kFixHistory},
        {memberSeams_.routeManager.fixListener, app::FixDispatcher::kRouteManager},
        {memberSeams_.gpsTimeListener.fixListener, app::FixDispatcher::kGpsTimeListener},
    };
    // A member that is not a listener (or not built) has nothing to hear;
    // the dispatcher ignores null.
    for (const auto& entry : table)
        dispatcher->subscribe(entry.listener, entry.how.priority, entry.how.stream, entry.how.sendNow);
    // The dispatcher holds fixes back while the history matches the
    // position to the route, and moves it along the route meanwhile.
    dispatcher->setFixHistory(memberSeams_.fixHistory.routeMatching);
}

void Navigator::initialize() {
    // A signal during the program's set-up is acted on now.
    takePendingQuit();
    installProgramSeams();
    settings::Settings& settings = settings::Settings::instance();
    const app::StartupOptions* options = startupOptions();
    const bool inBackground = options != nullptr && options->startInBackground();
    const bool suppressMessages = options != nullptr && options->suppressMessages();
    // serviceLock is held while a service member is made, so that accessors
    // on other threads never see one half-built.
    const auto buildLocked = [this](std::unique_ptr<app::Service>& member, ServiceId id) {
        os::MutexLock hold(serviceLock());
        member = subsystems_.service(id, *this);
    };

    // 1-3
    menuStack_ = subsystems_.service(ServiceId::MenuStack, *this);
    buildModule(ModuleId::HostConnectors);
    buildModule(ModuleId::MemoryMonitor);
    modules().enter(std::make_unique<app::CurrentMapModule>(mapOpener(), nullptr));
    modules().enter(std::make_unique<app::KeyActionModule>(*this));
    buildModule(ModuleId::DeveloperCommands);
    // The application base made the redraw request with itself: it lives
    // as long as the object, since any thread may ask for a redraw.
    // 4-5
    settings.openStore();
    // Beside the settings, in a file of its own: no profile or backup
    // carries it.  A store that could not be read keeps its folder as it
    // is; the start ends on its error.
    if (auto* store = dynamic_cast<os::SettingsFile*>(settings.registry().storage());
        store == nullptr || !store->isUnreadable())
        loadInstallationIdentity(settings.registry().folder());
    if (suppressMessages) settings.LoadActiveRoute.set(false);
    // 6-9
    {
        os::MutexLock hold(serviceLock());
        trafficCounters_ =
            subsystems_.service(ServiceId::TrafficStats, *this).into(trafficStats_).trafficCounters;
    }
    subsystems_.run(Step::RegisterGauges);
    subsystems_.run(Step::ReadAudioOutput);
    // Only a platform with these extensions has the modules; this one has none.
    buildModule(ModuleId::MusicPlayer);
    buildModule(ModuleId::FmTransmitter);
    // 10-11
    applyScreenOrientation();
    {
        app::ScreenSize size = screenSize();
        if (app::PlatformWindow* platform = app::PlatformWindow::instance();
            platform != nullptr && platform->display() != nullptr) {
            const app::Display::Metrics metrics = platform->display()->metrics();
            size = {metrics.width, metrics.height};
        }
        const bool large =
            (size.width >= 640 && size.height >= 480) || (size.width >= 480 && size.height >= 640);
        setScreenMode(size.width, size.height, large ? 2 : 1);
    }
    // 12-13: the image cache and the skin resources come with the skin
    // package (loadSkin).
    subsystems_.run(Step::SetSkinDayFlag);
    // 14-15
    if (options != nullptr && options->language() != app::StartupOptions::kNoLanguage)
        storeLanguage(options->language());
    loadTranslations(false);
    // 16
    if (settings.isGLViewAtStartup.get())
        enableRedraw();
    else
        disableRedraw();
    subsystems_.run(Step::ApplySceneSettings);
    memberSeams_.soundModule = subsystems_.service(ServiceId::SoundModule, *this).into(soundModule_);
    // 17
    if (!loadSkinForStartup(true)) {
        failStart("cannot start: the skin could not be loaded");
        notifyQuitting();
        return;
    }
    // 18
    presentMainWindow(inBackground);
    logStage(u"main window");
    subsystems_.run(Step::CreateMapRenderer);
    {
        app::MainWindowShownEvent shown;
        events().dispatch(shown);
    }
    // 19-22
    buildFixListeners();
    createSplash();
    logStage(u"splash");
    app::ContentFolders::createContentRoots();
    setSplashMode(1, 0);
    setSplashStatus(os::tr(u"Load skin..."), 0);
    // 23
    if (!loadSkinForStartup(false)) {
        failStart("cannot start: the skin could not be loaded");
        notifyQuitting();
        return;
    }
    setSplashMode(1, 0);
    logStage(u"skin");
    // 24-27
    const os::String version(os::VersionInfo::instance().versionText());
    if (settings.LastUsedOrvalisVersion.get() != version) settings.LastUsedOrvalisVersion.set(version);
    units_ = subsystems_.service(ServiceId::Units, *this);
    memberSeams_.gpsTime = subsystems_.service(ServiceId::GpsTime, *this).into(gpsTime_);
    mapPositionSettings_ = subsystems_.service(ServiceId::MapPositionSettings, *this);
    powerNotifications_ = subsystems_.service(ServiceId::PowerNotifications, *this);
    // 28-30
    buildModule(ModuleId::RouteCalculationService);
    {
        Member made = subsystems_.service(ServiceId::RouteManager, *this);
        if (made.seams.routeManager != nullptr) {
            // The route manager is the object itself, held by its own type.
            made.object.release();
            routeManager_.reset(made.seams.routeManager);
            memberSeams_.routeManager = made.seams;
        }
    }
    buildModule(ModuleId::PathAhead);
    buildModule(ModuleId::RouteJamRuns);
    buildModule(ModuleId::RouteFollowing);
    speedcamDatabase_ = subsystems_.service(ServiceId::SpeedcamDatabase, *this);
    warningProviders_[0] = subsystems_.service(ServiceId::WarningProvider1, *this);
    warningProviders_[1] = subsystems_.service(ServiceId::WarningProvider2, *this);
    warningProviders_[2] = subsystems_.service(ServiceId::WarningProvider3, *this);
    warningProviders_[3] = subsystems_.service(ServiceId::WarningProvider4, *this);
    buildModule(ModuleId::WarningsEngine);
    buildModule(ModuleId::RouteCalculation);
    // 31
    weather_ = subsystems_.service(ServiceId::Weather, *this);
    updaterClient_ = subsystems_.service(ServiceId::UpdaterClient, *this);
    productPackages_ = subsystems_.service(ServiceId::ProductPackages, *this);
    downloadManager_ = subsystems_.service(ServiceId::DownloadManager, *this);
    updateTasks_ = subsystems_.service(ServiceId::UpdateTasks, *this);
    market_ = subsystems_.service(ServiceId::Market, *this);
    // 32: each service under the lock on its own (the two operations take
    // it themselves).
    createTalkConnection();
    // Before the jams client, which may start it as soon as it is made.
    buildLocked(positionSharing_, ServiceId::PositionSharing);
    // The traffic sources are made through the traffic services: the jams
    // client over the talk connection, the TMC source over the TMC
    // receiver when there is one.  Everything that reads them finds them
    // when it asks, after the start.
    trafficServices_ = subsystems_.service(ServiceId::TrafficServices, *this);
    buildModule(ModuleId::TmcReceiver);
    if (auto* currentMap = modules().find<app::CurrentMapModule>()) {
        auto* sources = static_cast<app::ModuleSet*>(
            modules().enter(std::make_unique<app::ModuleSet>(*currentMap, moduleOf(ModuleId::TmcReceiver))));
        // The combination of every source is made now, so that it hears
        // the map opening that starts the sources while ShowJams or UseJams
        // is on; a map open already has been missed and starts them here.
        app::CombinedTrafficSource* all = sources->objectFor(app::TrafficKind::kAll);
        // The route line and the route bar colour the route by the jams of
        // every source.
        screens::TrafficJams::install(sources->jamSourceOf(app::TrafficKind::kAll));
        if (currentMap->map() != nullptr && all->active()) {
            try {
                all->start();
            } catch (const os::Exception& error) {
                os::Log::printf(u"traffic: the sources did not start: %ls", error.message());
            }
        }
    }
    createNetService();
    buildLocked(roadEvents_, ServiceId::RoadEvents);
    buildLocked(accountSession_, ServiceId::AccountSession);
    buildLocked(avatarStore_, ServiceId::AvatarStore);
    buildLocked(friendsService_, ServiceId::FriendsService);
    buildLocked(friendsOnMap_, ServiceId::FriendsOnMap);
    buildLocked(cloudSync_, ServiceId::CloudSync);
    buildLocked(onlinePoiService_, ServiceId::OnlinePoiService);
    buildLocked(chatService_, ServiceId::ChatService);
    buildLocked(newsService_, ServiceId::NewsService);
    // 33-35: the received-messages store only with a chat service that can fill it.
    buildModule(ModuleId::News);
    buildModule(ModuleId::DispatchClient);
    if (chatService_ != nullptr && subsystems_.query(Query::ChatServiceAvailable) != 0)
        messageStore_ = subsystems_.service(ServiceId::MessageStore, *this);
    scriptEngine_ = subsystems_.service(ServiceId::ScriptEngine, *this);
    // 36
    mapWindowObject_ = subsystems_.mapWindow(*this);
    if (app::LastFixTime* lastFix = lastFixTime()) lastFix->setLastFixTime(0);
    if (modules().find<app::ModuleSet>() != nullptr) buildModule(ModuleId::Route);
    buildModule(ModuleId::TrackWriter);
    // A quit that came before the map window (a signal during the set-up)
    // has run its exit sequence already: nothing would close the window.
    if (!exiting_) runModal(mapWindowObject_.get());
    // 37
    notifyQuitting();
}

bool Navigator::runFirstStartDialogs() {
    settings::Settings& settings = settings::Settings::instance();
    hideSplash();
    bool declined = false;
    for (;;) {
        loadTranslations(declined);
        // A quit asked for while a dialog was up (the desktop closing the
        // window, a signal) closes the dialog, whatever its answer then
        // says: asking again would meet the exit sequence, which closes
        // every new dialog at once, for ever.
        if (subsystems_.ask(Dialog::Language) != 1 || exiting_) {
            if (!exiting_) beginExit();
            return false;
        }
        if (!settings.ShowLicense.get()) break;
        logStage(u"agreement shown");
        const std::int32_t answer = subsystems_.ask(Dialog::Agreement);
        if (exiting_) return false;
        if (answer == screens::kAgreementAccepted) break;
        if (answer == kAgreementUnanswered) {
            // Nobody is left to answer: asking again would print the
            // agreement for ever.  Not accepted, so no use of the program;
            // a quit that cut the question short is the user's own end.
            failStart("the end-user agreement was not accepted: the terminal's input ended before an answer");
            beginExit();
            return false;
        }
        if (answer != screens::kAgreementDeclined) {
            // No agreement text: the program cannot be used.
            os::Path file;
            const char* problem = ui::languageTextFileProblem(os::String(screens::kAgreementFileBase), file);
            failStart("cannot start: the end-user agreement " + hostPathOf(file.text()) + " " +
                      (problem != nullptr ? problem : "cannot be shown") + "; reinstall the program's files");
            beginExit();
            return false;
        }
        declined = true;
    }
    settings.ShowLicense.set(false);
    settings.OptionPA_StreetAddressFormat.set(settings.SystemLanguage.get() == 1049 ? 1 : 0);
    showSplash(nullptr);
    return true;
}

bool Navigator::initializeMaps() {
    settings::Settings& settings = settings::Settings::instance();
    const app::StartupOptions* options = startupOptions();
    const bool inBackground = options != nullptr && options->startInBackground();
    const bool suppressMessages = options != nullptr && options->suppressMessages();
    logStage(u"first frame");

    // 1-3
    settings.KeepVisible.set(true);
    mapsStarting_ = true;
    os::seedRandom(os::getTickCount());
    subsystems_.run(Step::HandPowerNotifications);
    applyPowerSettings();
    subsystems_.run(Step::StartPowerMonitor);
    if (app::BatteryMonitor* monitor = battery()) monitor->start();
    // 4-9
    subsystems_.run(Step::BuildKeyNames);
    missingInstallationText_ = os::tr(
        u"Map files and executable module are missing. Please, check your memory-card and restart the "
        u"application.");
    settings.Path.set(programPath());
    subsystems_.run(Step::RegisterMapFileTypes);
    createDayNightSwitch();
    subsystems_.run(Step::ApplyUnitFormats);
    subsystems_.run(Step::EnableGaugeDrawing);
    registerGpsSourceFactories();
    // 10-11
    setSplashStatus(os::tr(u"Initializing GPS..."), 0);
    subsystems_.run(Step::ConnectGps);
    subscribeFixListeners();
    // 12-13
    timeZones_ = subsystems_.service(ServiceId::TimeZones, *this);
    subsystems_.run(Step::LoadTimeZones);
    voicePacks_ = subsystems_.service(ServiceId::VoicePacks, *this);
    voicePackSetup_ = subsystems_.service(ServiceId::VoicePackSetup, *this);
    subsystems_.run(Step::TakeInstalledVoicePacks);
    subsystems_.run(Step::PreparePlayer);
    // 14
    if ((languageNotChosen_ || settings.ShowLicense.get()) && !inBackground) {
        if (!runFirstStartDialogs()) return false;
    }
    // 15-17
    setSplashStatus(os::tr(u"Initializing POI filters..."), 0);
    subsystems_.run(Step::LoadPoiFilters);
    setSplashStatus(os::tr(u"Initializing models..."), 0);
    buildModule(ModuleId::UriQueue);
    if (moduleOf(ModuleId::UriQueue) != nullptr) subsystems_.run(Step::StartUriQueue);
    // 18
    if (!suppressMessages && settings.ShowSafetyWarning.get()) {
        hideSplash();
        if (subsystems_.ask(Dialog::SafetyWarning) != 1 || exiting_) {
            if (!exiting_) beginExit();
            return false;
        }
        showSplash(nullptr);
    }
    // 19-20
    setSplashStatus(os::tr(u"Load waypoints and routes..."), 0);
    subsystems_.run(Step::LoadWaypoints);
    // The raw GPS log stays on only while the developer command that keeps
    // it is active.
    settings.LogCOMPorts.set(settings.LogCOMPorts.get() && subsystems_.query(Query::SaveGpsLogCommand) != 0);
    settings.LogTMCData.set(false);
    // 21-22
    if (!inBackground && !suppressMessages && static_cast<std::int32_t>(settings.GpsSource.get()) == -1) {
        hideSplash();
        subsystems_.ask(Dialog::GpsSource);
        if (exiting_) return false;
        showSplash(nullptr);
    }
    subsystems_.run(Step::SwitchGps);
    // 23-25
    setSplashStatus(os::tr(u"Initializing maps..."), 0);
    openConfiguredMaps();
    subsystems_.run(Step::StartMarket);
    showSplash(nullptr);
    subsystems_.run(Step::LoadRoute);
    // 26
    startupDurationMs_ = static_cast<std::int32_t>(os::getTickCount() - startTick());
    if (os::SettingsStorage* storage = settings.registry().storage()) {
        storage->save();
        storage->backup();
    }
    started_ = true;
    completeStartup();
    logStage(u"ready");
    return true;
}

}  // namespace program

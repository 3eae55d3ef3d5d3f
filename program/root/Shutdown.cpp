/*
 * Ends the program in two stages: quit() may ask the user and then posts the command that begins
 * the exit, while shutdown() does the teardown itself. The teardown is one fixed sequence that
 * mixes subsystem steps with the release of the navigator's own members and modules, and several
 * services are stopped well before their objects are destroyed. quitConfirmed_ links the stages:
 * quit() sets it and shutdown() reads it for the quit sound. notifyQuitting() sends a separate
 * event, at most once, apart from the one that shutdown() dispatches near its end.
 */
#include "app/core/Services.h"
#include "app/events/ApplicationEvents.h"
#include "app/fixdispatch/FixListener.h"
#include "app/host/ApplicationHost.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/KeyActionModule.h"
#include "app/modules/ModuleSet.h"
#include "app/monitors/BatteryMonitor.h"
#include "app/route/RouteManagerSeam.h"
#include "app/window/Window.h"
#include "base/collections/Vector.h"
#include "base/system/SingleInstance.h"
#include "base/text/Translator.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "settings/Settings.h"

namespace program {

namespace {

// Resets the member with the lock held, so a thread that takes the same lock finds it either whole
// or empty. The lock is let go on return, so between two calls in a row another thread may get in.
template <class Member>
void deleteLocked(os::Mutex& lock, Member& member) {
    os::MutexLock hold(lock);
    member.reset();
}

}  // namespace

// Destroys the first module registered under the id. An id without a slot does nothing, so
// shutdown() can name modules that were never made.
void Navigator::destroyModule(ModuleId id) {
    for (auto it = moduleSlots_.begin(); it != moduleSlots_.end(); ++it) {
        if (it->first != id) continue;
        const std::uint32_t slot = it->second;
        // The slot number is copied first because erasing invalidates the iterator; the return
        // below keeps the loop from advancing it. The entry is gone before the module is, so a
        // lookup in moduleSlots_ during its destruction no longer finds it.
        moduleSlots_.erase(it);
        modules().destroy(slot);
        return;
    }
}

void Navigator::unsubscribeFixListeners() {
    app::FixDispatcher* dispatcher = fixDispatcher();
    if (dispatcher == nullptr) return;
    const MemberSeams& seams = memberSeams_;
    // Before the history goes: the dispatcher keeps only its pointer.
    if (seams.fixHistory.routeMatching != nullptr &&
        dispatcher->fixHistory() == seams.fixHistory.routeMatching)
        dispatcher->setFixHistory(nullptr);
    // Seams that were never filled, or are already emptied, hold null and are skipped.
    for (app::FixListener* listener : {seams.gpsTimeListener.fixListener, seams.routeManager.fixListener,
                                       seams.fixHistory.fixListener, seams.lastPositionStore.fixListener,
                                       seams.gpsFixProcessor.fixListener, seams.positionTracker.fixListener})
        if (listener != nullptr) dispatcher->unsubscribe(listener);
}

// Parts of the program may never have started, so steps that need a certain member or module test
// for it first.
void Navigator::shutdown() {
    settings::Settings& settings = settings::Settings::instance();

    // 1-3
    if (newsService_ != nullptr) subsystems_.run(Step::StopNews);
    if (routeManager_ != nullptr) subsystems_.run(Step::StopGuidance);
    // The combined source is only stopped here; the module set it comes from is destroyed in step
    // 14.
    if (auto* traffic = modules().find<app::ModuleSet>()) {
        if (app::CombinedTrafficSource* all = traffic->objectFor(63)) all->stop();
    }
    // One step stops all three services, so any one of them is reason enough to run it. The
    // objects themselves go in step 15.
    if (onlinePoiService_ != nullptr || cloudSync_ != nullptr || friendsService_ != nullptr)
        subsystems_.run(Step::StopOnlineServices);
    // 4-6
    destroyModule(ModuleId::Route);
    scriptEngine_.reset();
    destroyModule(ModuleId::MemoryMonitor);
    destroySplash();
    ownedObjects_.clear();
    destroyDayNightSwitch();
    stopPoiCategoryListener();
    subsystems_.run(Step::RemovePoiCategoryLists);
    // 7-10
    if (moduleOf(ModuleId::UriQueue) != nullptr) {
        subsystems_.run(Step::StopUriQueue);
        destroyModule(ModuleId::UriQueue);
    }
    subsystems_.run(Step::StopResolver);
    market_.reset();
    updateTasks_.reset();
    downloadManager_.reset();
    updaterClient_.reset();
    productPackages_.reset();
    powerNotifications_.reset();
    if (app::BatteryMonitor* monitor = battery()) monitor->stop();
    // 11-13
    deleteLocked(serviceLock(), indexFiles_);
    mapPositionSettings_.reset();
    imageCache_.reset();
    // The skin's keyboard reset callback tests this pointer before using it, and the skin outlives
    // the layouts. Cleared first, it turns a late callback into a no-op.
    keyboardLayoutSet_ = nullptr;
    keyboardLayouts_.reset();
    setMapWindow(nullptr);
    mapWindowObject_.reset();
    if (talkConnection_ != nullptr) subsystems_.run(Step::StopTalkConnection);
    // 14
    screens::TrafficJams::install(nullptr);
    modules().destroy<app::ModuleSet>();
    trafficServices_.reset();
    messageStore_.reset();
    destroyModule(ModuleId::DispatchClient);
    destroyModule(ModuleId::News);
    deleteLocked(serviceLock(), newsService_);
    modules().destroy<app::KeyActionModule>();
    deleteLocked(serviceLock(), chatService_);
    destroyModule(ModuleId::DeveloperCommands);
    destroyModule(ModuleId::TrackWriter);
    // 15: each under the lock on its own (the two operations take it
    // themselves).
    deleteLocked(serviceLock(), onlinePoiService_);
    deleteLocked(serviceLock(), cloudSync_);
    deleteLocked(serviceLock(), friendsOnMap_);
    deleteLocked(serviceLock(), friendsService_);
    deleteLocked(serviceLock(), avatarStore_);
    deleteLocked(serviceLock(), accountSession_);
    deleteLocked(serviceLock(), roadEvents_);
    destroyNetService();
    deleteLocked(serviceLock(), positionSharing_);
    destroyTalkConnection();
    // 16-18
    units_.reset();
    subsystems_.run(Step::StopRequestListener);
    subsystems_.run(Step::ReleaseTimeZones);
    subsystems_.run(Step::ReleaseWaypoints);
    subsystems_.run(Step::DisconnectGps);
    // Has to run before the seams are emptied below: it finds the listeners through them, and an
    // emptied seam would leave its listener subscribed.
    unsubscribeFixListeners();
    destroyModule(ModuleId::FmTransmitter);
    destroyModule(ModuleId::MusicPlayer);
    // 19: the "onQuit" sound only after a quit the user confirmed.
    if (soundModule_ != nullptr) {
        if (quitConfirmed_ && !settings.SoundMute.get()) subsystems_.run(Step::PlayQuitSound);
        subsystems_.run(Step::ShutDownSound);
        memberSeams_.soundModule = {};
        soundModule_.reset();
    }
    // 20-22
    voicePacks_.reset();
    voicePackSetup_.reset();
    memberSeams_.gpsTime = {};
    gpsTime_.reset();
    destroyModule(ModuleId::RouteCalculation);
    destroyModule(ModuleId::WarningsEngine);
    for (auto& provider : warningProviders_) provider.reset();
    speedcamDatabase_.reset();
    destroyModule(ModuleId::RouteFollowing);
    destroyModule(ModuleId::RouteJamRuns);
    destroyModule(ModuleId::PathAhead);
    // Each member is taken back from those it was handed to before it goes.
    if (routeManager_ != nullptr) subsystems_.releasing(ServiceId::RouteManager, *this);
    memberSeams_.routeManager = {};
    routeManager_.reset();
    destroyModule(ModuleId::RouteCalculationService);
    if (gpsFixProcessor_ != nullptr) subsystems_.releasing(ServiceId::GpsFixProcessor, *this);
    memberSeams_.gpsFixProcessor = {};
    gpsFixProcessor_.reset();
    if (lastPositionStore_ != nullptr) subsystems_.releasing(ServiceId::LastPositionStore, *this);
    memberSeams_.lastPositionStore = {};
    lastPositionStore_.reset();
    if (fixHistory_ != nullptr) subsystems_.releasing(ServiceId::FixHistory, *this);
    memberSeams_.fixHistory = {};
    fixHistory_.reset();
    if (positionTracker_ != nullptr) subsystems_.releasing(ServiceId::PositionTracker, *this);
    memberSeams_.positionTracker = {};
    positionTracker_.reset();
    memberSeams_.gpsTimeListener = {};
    gpsTimeListener_.reset();
    // 23-24
    subsystems_.run(Step::ReleaseSkin);
    // Destroying the holder also withdraws its image cache, skin provider and widget frames from
    // the toolkit and frame services.
    skinResources_.reset();
    if (weather_ != nullptr) {
        subsystems_.run(Step::StopWeather);
        weather_.reset();
    }
    subsystems_.run(Step::DisableGaugeDrawing);
    subsystems_.run(Step::StopPowerMonitor);
    subsystems_.run(Step::ReleaseRil);
    endScreenOrientation();
    subsystems_.run(Step::SaveGauges);
    // 25-26
    {
        // One lock spans both lines, so no other holder of it sees the counters cleared but the
        // statistics still there.
        os::MutexLock hold(serviceLock());
        trafficCounters_ = nullptr;
        trafficStats_.reset();
    }
    // Follows the mute check in step 19, which still reads a setting.
    settings.shutDown();
    subsystems_.run(Step::ReleaseLocale);
    subsystems_.run(Step::ReleaseBackgroundServices);
    subsystems_.run(Step::ReleasePowerMonitor);
    subsystems_.run(Step::ReleaseMapRenderer);
    subsystems_.run(Step::ReleaseSceneContext);
    suspendHost();
    // 27-28: the redraw request stays with the object, since any thread
    // may still ask for a redraw until the host has stopped.
    os::Translator::instance().unload();
    mapsStarting_ = false;
    closeMenuStack();
    // 29-30
    {
        // Listeners hear this after the services, skin and settings have been shut down, so they
        // cannot count on them.
        app::ApplicationShutdownEvent shutdownEvent;
        events().dispatch(shutdownEvent);
    }
    // The traffic message provider's slot: the TMC source is gone with the
    // traffic sources.
    destroyModule(ModuleId::TmcReceiver);
    destroyModule(ModuleId::HostConnectors);
    modules().destroy<app::CurrentMapModule>();
}

// Returns 1 once the exit command is posted and 0 when the host refuses it. Any prompt answer
// other than 1 is handed back unchanged, with nothing posted.
std::int32_t Navigator::quit(bool restart, bool silent) {
    // Saved before the prompt, so the centre is stored even if the user then declines.
    if (mapPositionSettings_ != nullptr) subsystems_.run(Step::SaveMapCenter);
    if (!restart && !silent) {
        if (!settings::Settings::instance().QuitPromptDontAsk.get()) {
            showMainWindow();
            const std::int32_t answer = subsystems_.ask(Dialog::QuitPrompt);
            if (answer != 1) return answer;
        }
        // Also reached when the prompt is switched off, so that quit counts as confirmed too. A
        // restart or silent quit does not set the flag.
        quitConfirmed_ = true;
    }
    if (restart && !silent) {
        // The guard starts the program again once it has let the lock go at
        // exit, so the new instance finds none running.
        os::Vector<os::String> arguments;
        // Without startup options the list stays empty and the restart is still requested.
        if (const app::StartupOptions* options = startupOptions()) options->restartArguments(arguments);
        os::SingleInstance& guard = guard_ != nullptr ? *guard_ : os::SingleInstance::instance();
        guard.requestRestart(arguments);
    }
    // A host that no longer takes messages never runs the exit sequence:
    // the caller must not take the quit for done.
    return host().postMessage(command::kBeginExit, 0) ? 1 : 0;
}

void Navigator::notifyQuitting() {
    if (quittingNotified_) return;
    // Set before the dispatch, so a listener that calls back in here returns at once instead of
    // sending the event again.
    quittingNotified_ = true;
    app::ApplicationQuittingEvent quitting;
    events().dispatch(quitting);
}

}  // namespace program

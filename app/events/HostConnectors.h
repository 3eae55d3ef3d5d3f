// The connectors that wire the program to an embedding host (see
// HostIntegration.h).  The start-up module HostConnectors builds them only
// when a host is installed.  Host events reach them through the
// application's message queue, so every callback runs on the application
// thread; the application's own milestones start and stop what they report.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/events/HostIntegration.h"
#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/modules/Module.h"
#include "app/route/RouteManagerSeam.h"
#include "base/files/Path.h"
#include "base/settingsfile/Setting.h"
#include "base/system/Functor.h"
#include "base/threads/EventHandlers.h"

namespace os {
class EventQueue;
}
namespace settings {
class Settings;
}

namespace app {

class CurrentMapModule;
class FixDispatcher;
class GpsControllerSeam;
class MapWindowSeam;
struct MainWindowShownEvent;
struct ApplicationReadyEvent;
struct ApplicationQuittingEvent;
struct ApplicationShutdownEvent;
struct ApplicationExitEvent;

// What the connectors reach of the program.  The program's adapter
// (program/glue/HostProgramAdapter) implements it; a member the program does not
// hold answers null.
class HostProgram {
public:
    virtual ~HostProgram() = default;
    // The application's dispatcher of its milestones.
    virtual os::EventDispatcher& events() = 0;
    // The application's message queue, pumped on the application thread.
    virtual os::EventQueue& eventQueue() = 0;
    virtual void postMessage(std::int32_t id, std::intptr_t parameter) = 0;
    virtual std::int32_t registerMessage(os::Functor* handler) = 0;
    virtual void unregisterMessage(std::int32_t& id) = 0;
    virtual void terminate(std::int32_t code) = 0;
    virtual void redraw(bool force) = 0;
    virtual void showMainWindow() = 0;
    virtual void hideMainWindow() = 0;
    virtual void setGesturesEnabled(bool enabled) = 0;
    // The step of the sound module that application command 3 runs.
    virtual void soundStep() = 0;
    virtual os::String versionText() = 0;
    virtual settings::Settings& settings() = 0;
    virtual FixDispatcher* fixDispatcher() = 0;
    virtual CurrentMapModule* currentMapModule() = 0;
    virtual RouteManagerSeam* routeManager() = 0;
    virtual GpsControllerSeam* gpsController() = 0;
    virtual MapWindowSeam* mapWindow() = 0;
};

// Application commands the connectors post.
namespace host_command {
inline constexpr std::int32_t kShowPage1 = 19;
inline constexpr std::int32_t kShowPage4 = 20;
// terminate(1).
inline constexpr std::int32_t kQuitNow = -30;
// The interface and map language, from the parameter.
inline constexpr std::int32_t kSetLanguage = -34;
}  // namespace host_command

// What every connector keeps.
class HostConnector {
public:
    virtual ~HostConnector() = default;
    HostConnector(const HostConnector&) = delete;
    HostConnector& operator=(const HostConnector&) = delete;
    std::uint32_t subscriptionCount() const { return connections_.count(); }

protected:
    HostConnector(HostProgram& program, HostIntegration& host)
        : program_(program), host_(host), connections_(this) {}

    // Host events through the application's queue.
    template <auto Method>
    void fromHost() {
        connections_.addQueued<Method>(host_.events(), program_.eventQueue());
    }
    // Application events as they are dispatched.
    template <class T, class Owner>
    void fromApplication(void (Owner::*method)(T&)) {
        connections_.add(program_.events(), method);
    }

    HostProgram& program_;
    HostIntegration& host_;
    os::EventConnections connections_;
};

class HostRouteCommandRelay final : public HostConnector {
public:
    HostRouteCommandRelay(HostProgram& program, HostIntegration& host);

    struct Pending {
        std::int32_t command;
        double x;
        double y;
    };
    const std::vector<Pending>& pending() const { return pending_; }
    bool isReady() const { return ready_; }

    void onReady(ApplicationReadyEvent&);
    void onStartRoute(HostStartRouteEvent& event);
    void onClearRoute(HostClearRouteEvent&);
    void onRouteToPoint(HostRouteToPointEvent& event);
    void onHostQuitting(ApplicationQuittingEvent&);

private:
    void request(const Pending& command);
    void execute(const Pending& command);

    bool ready_ = false;
    std::vector<Pending> pending_;
};

class HostRouteReporter final : public HostConnector, public RouteManagerListener {
public:
    HostRouteReporter(HostProgram& program, HostIntegration& host);
    ~HostRouteReporter() override;

    void onReady(ApplicationReadyEvent&);
    void onQuitting(ApplicationQuittingEvent&);

    void onRouteAdvanced(std::int32_t pointsPassed, std::int32_t) override;
    void onRouteChanged() override;
    void onRouteCleared(bool dropped) override;

private:
    void stopListening();

    RouteManagerSeam* listeningTo_ = nullptr;
};

class HostFixReporter final : public HostConnector, public FixListener {
public:
    HostFixReporter(HostProgram& program, HostIntegration& host);
    ~HostFixReporter() override;

    // A fix the host counts as a position: fix mode known, 3D or 3D
    // differential.
    static bool isValid(const GpsFix& fix);

    void onReady(ApplicationReadyEvent&);
    void onQuitting(ApplicationQuittingEvent&);
    void onPositionRequest(HostPositionRequestEvent&);
    void onFix(const GpsFix& fix) override;

private:
    void unsubscribe();

    GpsFix last_{};
    FixDispatcher* subscribedTo_ = nullptr;
};

class HostSoundBridge final : public HostConnector, public os::SettingListener {
public:
    HostSoundBridge(HostProgram& program, HostIntegration& host);
    ~HostSoundBridge() override;

    void onMute(HostMuteEvent& event);
    void onVolume(HostVolumeEvent& event);
    void onMainWindowShown(MainWindowShownEvent&);
    // SoundMute changed.
    void settingsChanged(const os::List<os::Setting*>& settings) override;

private:
    bool listening_ = false;
};

class HostCommandConnector final : public HostConnector {
public:
    HostCommandConnector(HostProgram& program, HostIntegration& host);
    ~HostCommandConnector() override;

    std::int32_t pageMessage() const { return pageMessage_; }

    void onReady(ApplicationReadyEvent&);
    void onQuitting(ApplicationQuittingEvent&);
    void onSoundStep(HostSoundStepEvent&);
    void onZoomIn(HostZoomInEvent&);
    void onZoomOut(HostZoomOutEvent&);
    void onShowPage(HostShowPageEvent& event);
    void onKeepVisible(HostKeepVisibleEvent&);
    void onLanguage(HostLanguageEvent& event);
    void onClockFormat(HostClockFormatEvent& event);
    void onGestures(HostGesturesEvent& event);
    void onRepeatPrompt(HostRepeatPromptEvent&);
    void onShowWindow(HostShowWindowEvent&);
    void onHideWindow(HostHideWindowEvent&);
    void onQuit(HostQuitEvent&);
    void onRedraw(HostRedrawEvent&);
    // The connector's own message: the page to show.
    void showPage(std::int32_t page);

private:
    class PageHandler final : public os::Functor {
    public:
        explicit PageHandler(HostCommandConnector& owner) : owner_(owner) {}
        void invoke(std::int32_t, std::intptr_t page) override {
            owner_.showPage(static_cast<std::int32_t>(page));
        }

    private:
        HostCommandConnector& owner_;
    };

    // The map window when it exists and a map is open.
    MapWindowSeam* mapWindowWithMap();
    // One scale level in, or out.
    void zoom(bool in);

    bool ready_ = false;
    CurrentMapModule* maps_ = nullptr;
    PageHandler pageHandler_{*this};
    std::int32_t pageMessage_ = -1;
};

class HostDataWipeConnector final : public HostConnector {
public:
    HostDataWipeConnector(HostProgram& program, HostIntegration& host);
    // Deletes the user's folders when a wipe was requested.
    ~HostDataWipeConnector() override;

    bool isWipeRequested() const { return wipeRequested_; }

    void onReady(ApplicationReadyEvent&);
    void onQuitting(ApplicationQuittingEvent&);
    void onWipe(HostWipeDataEvent&);

private:
    void quitWhenBoth();

    bool ready_ = false;
    bool wipeRequested_ = false;
    os::Path downloadFolder_;
};

class HostAppStateReporter final : public HostConnector {
public:
    HostAppStateReporter(HostProgram& program, HostIntegration& host);

    std::int32_t state() const { return state_; }

    void onReady(ApplicationReadyEvent&);
    void onQuitting(ApplicationQuittingEvent&);
    void onShutdown(ApplicationShutdownEvent&);
    void onExit(ApplicationExitEvent&);
    void onStateRequest(HostStateRequestEvent&);
    void onMapListRequest(HostMapListRequestEvent&);

private:
    void change(std::int32_t state);

    std::int32_t state_ = 0;
};

// The start-up module: the seven connectors while a host is installed.
class HostConnectors final : public ModuleOf<HostConnectors> {
public:
    // Reads HostIntegration::instance once; no host, no connectors.
    explicit HostConnectors(HostProgram& program);
    // The connectors go in the order they were built.
    ~HostConnectors() override;
    HostConnectors(const HostConnectors&) = delete;
    HostConnectors& operator=(const HostConnectors&) = delete;

    // Null while no host is installed.
    static std::unique_ptr<HostConnectors> create(HostProgram& program);
    // The same, with the module owning the program's side (which goes
    // after the connectors); the side is deleted when no host is installed.
    static std::unique_ptr<HostConnectors> create(std::unique_ptr<HostProgram> program);

    std::uint32_t connectorCount() const { return static_cast<std::uint32_t>(connectors_.size()); }
    HostConnector* connector(std::uint32_t index) const { return connectors_[index].get(); }

private:
    std::unique_ptr<HostProgram> ownedProgram_;
    std::vector<std::unique_ptr<HostConnector>> connectors_;
};

}  // namespace app

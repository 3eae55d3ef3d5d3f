// The one application object of the navigator.  On top of the application
// base it holds the table of start-up modules, the fix dispatcher, the two
// application locks, the status entries of long operations, the redraw
// pacer and the screen mode.
//
// The objects of subsystems above the application core (the route manager,
// the GPS controller, the online services, ...) are the concrete
// application's: it builds and owns them, and answers for them through the
// virtual accessors here, whose defaults answer null (no object).  Every
// user tests the answer before use.  The start-up and shut-down sequences,
// the built-in commands and the services other subsystems reach through
// accessors are the concrete application's too: the operations left
// abstract here.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/base/ApplicationBase.h"
#include "app/core/Services.h"
#include "app/core/StatusList.h"
#include "app/core/UpdateRequest.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/modules/ModuleTable.h"
#include "app/position/VehiclePosition.h"
#include "app/startup/StartupOptions.h"
#include "base/collections/Vector.h"
#include "base/memory/Memory.h"
#include "base/memory/RefObject.h"
#include "base/threads/Mutex.h"

namespace graphics {
class Surface;
}

namespace app {

class MapWindowSeam;
class SoundModuleSeam;
class VoicePackLock;
class RouteManagerSeam;
class TrafficCounters;

// The screen mode for code that has no application at hand: the platform
// code first (20: the system's major version is above 4; set as soon as the
// application is built), then the mode.
struct ScreenMode {
    std::int32_t platformCode = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t scale = 0;
};
ScreenMode screenMode();

class Application : public ApplicationBase {
public:
    // The platform code of the screen-mode record: this system's major
    // version is above 4.
    static constexpr std::int32_t kPlatformCode = 20;

    // The live application object; null before it is built and after it is
    // gone.
    static Application* instance();

    // The HTTP user agent of the online services (app/servertalk); needs no
    // application object.
    static os::String userAgent();
    // The installation's 32-byte identifier (app/servertalk), zero until
    // the program has read it at start-up.
    static std::array<std::uint8_t, 32> deviceIdentifier();
    // The current voice pack under its read lock (app/sound/VoicePack.h);
    // empty while none is installed.
    static VoicePackLock lockCurrentVoicePack();

    // --- Operations of the application base given bodies here -------------
    // Takes the newest status entry along to the window, and back to the
    // window beneath when it closes.
    void runModal(Window* window) override;
    // Brings a splash that stepped aside back, while the splash is enabled.
    // The argument is not used; a new splash passed in is deleted.
    void showSplash(Splash* splash) override;
    void onResume() override;
    void onSuspend() override;
    void reportOutOfMemoryAgain(std::int64_t requestedBytes, std::size_t availableBytes) override;
    // The key action module's answer; false while it is not built.
    bool dispatchKeyAction(std::uint8_t code, std::int32_t modifiers) override;
    ~Application() override;

    // --- Redraws -------------------------------------------------------------
    // A paced redraw when a window is on top; any thread.  Off the
    // application thread the window stack is not looked at: the request's
    // message checks for a top window when it arrives.
    void requestUpdate();
    static void requestUpdateOf(Application* application);
    UpdateRequest& updateRequest() { return *updateRequest_; }

    // --- Skin listeners ------------------------------------------------------
    // Every skin listener (AppListener) in the order made, then a redraw.
    void notifySkinChanged();

    // --- Messages kept until the map window shows -----------------------------
    void deferMessage(std::int32_t id, std::intptr_t parameter);
    // Posts the kept messages in order and forgets them.
    void postDeferredMessages();
    std::uint32_t deferredMessageCount() const { return deferredMessages_.size(); }

    // --- Modules ------------------------------------------------------------------
    ModuleTable& modules() { return modules_; }
    // Closes the map of the current map module, when there is one.
    void closeMap();

    // --- Language --------------------------------------------------------------------
    // After a change of the program's or the map's language: the
    // translations again, the map's and the route manager's names in
    // MapLanguage, and a redraw from scratch.  Members not built yet are
    // left out.
    void applyLanguage();

    // --- Main map window ---------------------------------------------------------------
    // The map window while it exists; null otherwise.  Not owned.
    void setMapWindow(MapWindowSeam* window) { mapWindow_ = window; }
    MapWindowSeam* mapWindow() const { return mapWindow_; }

    // --- Command line ----------------------------------------------------------------
    // Replaces the options of the run with those of the argument list
    // (program name excluded).
    void parseCommandLine(const os::Vector<os::String>& arguments);

    // --- Screen ------------------------------------------------------------------
    // A surface in the screen's pixel format, made on the first call.
    os::RefPtr<graphics::Surface> screenSurface();
    // Records the mode here and in the process-wide copy.
    void setScreenMode(std::int32_t width, std::int32_t height, std::int32_t scale);
    std::int32_t screenWidth() const { return screenWidth_; }
    std::int32_t screenHeight() const { return screenHeight_; }
    std::int32_t screenScale() const { return screenScale_; }

    // --- Status ------------------------------------------------------------------
    const StatusList& statusList() const { return statusList_; }

    // --- GPS in the background -----------------------------------------------------
    // Releases the GPS for the background when the platform's power policy
    // asks for it; this platform's policy keeps it.
    void suspendGps();
    // Reconnects a GPS released for the background, unless the user has
    // switched it off meanwhile.
    void resumeGps();

    // --- State ---------------------------------------------------------------------
    os::Mutex& lock() { return lock_; }
    os::Mutex& serviceLock() { return serviceLock_; }
    bool isSuspended() const { return suspended_ != 0; }
    std::uint32_t suspendTick() const { return suspendTick_; }
    bool splashEnabled() const { return splashEnabled_; }
    std::atomic<std::int32_t>& powerDialogCount() { return powerDialogCount_; }
    FixDispatcher* fixDispatcher() const { return fixDispatcher_.get(); }
    // Milliseconds from the start of the run to the end of the map
    // start-up; 0 until that has ended.
    std::int32_t initTime() const { return startupDurationMs_; }
    // Milliseconds the last whole-screen redraw took.
    std::int32_t lastRedrawTime() const { return static_cast<std::int32_t>(lastFrameTime()); }
    // The options of this run; null until parseCommandLine.
    StartupOptions* startupOptions() const { return startupOptions_.get(); }
    // The objects of higher subsystems, as the concrete application holds
    // them; each null while none is built.
    virtual GpsControllerSeam* gpsController() const { return nullptr; }
    virtual RouteManagerSeam* routeManager() const { return nullptr; }
    // The counters of the bytes the connections received and sent.  Any
    // thread: the answer is taken under serviceLock.
    virtual TrafficCounters* trafficStats() { return nullptr; }
    // The seams of the fix history and the last position store; null while
    // the member is missing or offers none.
    virtual VehiclePosition* vehiclePosition() const { return nullptr; }
    virtual LastPositionAccess* lastPositionAccess() const { return nullptr; }
    // The fix processor's seam; null while it is missing.
    virtual FixProcessorAccess* fixProcessorAccess() const { return nullptr; }
    // The sound module; null while none is built.
    virtual SoundModuleSeam* soundModule() const { return nullptr; }

    // GPS power policies: release the GPS in the background, release it
    // only while no route is set; anything else keeps it.
    static constexpr std::int32_t kReleaseGps = 1;
    static constexpr std::int32_t kReleaseGpsWithoutRoute = 2;

protected:
    // On the application thread.  Installs the fatal-error and out-of-memory
    // hooks, which lead to onExit and reportOutOfMemory.
    Application();

    // Ends the application's own parts, in the order the destructor ends
    // them, for a concrete application whose members must go between them:
    // afterFixDispatcher runs once the hooks and the fix dispatcher are gone
    // (the GPS controller goes there), afterModules once the start-up
    // options, the screen surface and the modules are (what the modules may
    // use goes there).  Then the kept messages, the redraw pacer and the
    // live-instance pointer go, so that members ending later find no
    // application through instance().  Once: the destructor then leaves
    // these parts alone.
    void endApplication(const std::function<void()>& afterFixDispatcher,
                        const std::function<void()>& afterModules);

    // The application-thread side of the status entries.
    void showStatus(std::int32_t id, const os::String& caption, const os::String& text,
                    const os::StatusFlagsRef& flags) override;
    void showStatusValue(std::int32_t id, std::int32_t value, const os::StatusFlagsRef& flags) override;
    void showStatusText(std::int32_t id, const os::String& text) override;
    void removeStatus(std::int32_t id) override;

    // Loads the program's translations in the chosen language; force loads
    // them even when that language is loaded already.  False when no
    // catalogue loads.
    virtual bool loadTranslations(bool force) = 0;
    // Takes the hotel types of the open map into the search filter again.
    virtual void refreshHotelTypeFilter() = 0;
    // Redraws the map window now.
    virtual void redrawMap() = 0;

    // The platform's answer on what to do with the GPS in the background;
    // this platform has no policy and answers 0 (keep it).
    virtual std::int32_t gpsPowerPolicy() { return 0; }

    // The state the start-up sequence sets, and the application's own parts.
    bool started_ = false;
    bool languageNotChosen_ = false;
    bool mapsStarting_ = false;
    std::int32_t startupDurationMs_ = 0;
    std::uint32_t suspendTick_ = 0;
    bool quitConfirmed_ = false;
    bool onlineServicesStarted_ = false;
    bool exiting_ = false;
    bool splashEnabled_ = true;
    std::unique_ptr<UpdateRequest> updateRequest_;
    MapWindowSeam* mapWindow_ = nullptr;
    StatusList statusList_;
    os::Mutex lock_;
    os::Mutex serviceLock_;
    struct DeferredMessage {
        std::int32_t id;
        std::intptr_t parameter;
    };
    os::Vector<DeferredMessage> deferredMessages_;
    std::unique_ptr<FixDispatcher> fixDispatcher_;
    bool gpsReleasedOnSuspend_ = false;
    std::int32_t suspended_ = 1;
    std::unique_ptr<StartupOptions> startupOptions_;
    ModuleTable modules_;
    os::RefPtr<graphics::Surface> screenSurface_;
    std::int32_t screenWidth_ = 0;
    std::int32_t screenHeight_ = 0;
    std::int32_t screenScale_ = 0;
    std::atomic<std::int32_t> powerDialogCount_{0};

private:
    void showStatusOn(Window* window);
    // The top window, when it can show a status.
    Window* statusWindow();

    using FatalHandler = void (*)(int);
    FatalHandler previousFatalHandler_ = nullptr;
    int (*previousOutOfMemoryHandler_)(os::OutOfMemoryInfo*) = nullptr;
    bool ended_ = false;
};

}  // namespace app

// The platform-neutral base of the application object.  It owns the window
// host, keeps the window stack on which every screen and dialog runs
// modally, and offers application messages, timers, the splash screen, error
// boxes and the two ways to end the process.  Exactly one exists, built on
// the application thread; it is reached through instance().
//
// The registered messages and status entries are the base library's
// (os::ApplicationBaseSeam); a message id of FirstRegisteredMessage or below goes
// to its registered handler, any other id is a built-in command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/base/ScreenSize.h"
#include "app/base/WindowStack.h"
#include "app/window/NativeWindow.h"
#include "base/collections/Vector.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/Mutex.h"

namespace graphics {
class Painter;
}
namespace os {
class ByteBuffer;
class EventQueue;
class Exception;
}  // namespace os

namespace app {

class ApplicationHost;
class PlatformExtension;
class SceneContext;
class Splash;
class Window;

class ApplicationBase : public os::ApplicationBaseSeam {
public:
    // The bytes that must be available for a screen capture: more than this.
    static constexpr std::size_t kCaptureReserve = 5242879;

    // The live application, or null.
    static ApplicationBase* instance();

    // --- Operations the application overrides, in table order -----------
    //
    // Runs the window on top of the stack until it is closed; the caller
    // reads its result.  Nothing for null.
    virtual void runModal(Window* window);
    virtual bool isSoundOn() { return false; }
    // Not translated; translatedProductName translates it.
    virtual os::TrText productName() = 0;
    virtual void reportOutOfMemory(std::int64_t requestedBytes, std::size_t availableBytes) = 0;
    virtual void checkInstallation() = 0;
    virtual void terminate(std::int32_t code) = 0;
    // (The status entries, beginStatus to endStatus, are the base library's:
    // their application-thread side is showStatus and its siblings.)
    //
    // Draws the splash while it is active, else the visible windows (those
    // that changed, or all when forced).
    virtual void redraw(bool force);
    // A given splash replaces the held one; a held splash is then shown and
    // sized to the screen.
    virtual void showSplash(Splash* splash);
    virtual void setSplashMode(std::int32_t mode, std::intptr_t argument);
    // Redraws while the splash is active.
    virtual void setSplashStatus(const os::String& text, std::intptr_t argument);
    // Only while the splash is active: it steps aside and the windows get
    // the screen again.
    virtual void hideSplash();
    virtual void initialize() = 0;
    // The orderly end of the run, after initialize returned.
    virtual void shutdown() = 0;
    virtual void onResume() {}
    virtual void onSuspend() {}
    // Runs before key and character input reaches the top window.
    virtual void onInput() {}
    // The last thing before the process ends the hard way.
    virtual void onExit() {}
    virtual void handleCommand(std::int32_t id, std::intptr_t parameter) = 0;
    // A posted message that will never be handled (still queued when the
    // host stops, or posted before it started or after it stopped): the
    // application frees what the parameter owns.  Any thread.
    virtual void discardMessage(std::int32_t, std::intptr_t) {}
    // A request another start of the program handed over.
    virtual void onInstanceMessage(std::uint32_t, const os::ByteBuffer&) {}
    // Runs the handler registered for the id, when there is one.
    virtual void dispatch(std::int32_t id, std::intptr_t parameter);
    virtual void onScreenSizeChanged(const ScreenSize&) {}
    virtual void reportOutOfMemoryAgain(std::int64_t requestedBytes, std::size_t availableBytes) = 0;
    virtual void reportException(const os::Exception& exception) = 0;
    virtual void showException(const os::Exception& exception) = 0;
    // The display's size and colour depth (16 or 32).
    virtual void onScreenModeChanged(std::int32_t, std::int32_t, std::int32_t) {}
    virtual ScreenSize screenSize();
    // True when the key was taken before any window sees it.
    virtual bool dispatchKeyAction(std::uint8_t, std::int32_t) { return false; }
    virtual os::String translatedProductName();
    ~ApplicationBase() override;

    // --- Messages ---------------------------------------------------------
    // Queues the message for the application thread; any thread.
    void postMessage(std::int32_t id, std::intptr_t parameter) final;
    // Registered ids to dispatch, others to handleCommand.
    void dispatchMessage(std::int32_t id, std::intptr_t parameter);
    // Runs the work item on the application thread and deletes it; an
    // exception it throws is shown.  Any thread.
    void postToHandler(os::Functor* functor);

    // --- Window stack -------------------------------------------------------
    Window* topWindow() const { return windows_.top(); }
    // Whether the window is among the visible ones.
    bool hasWindow(const Window* window) const { return windows_.hasWindow(window); }
    void closeAllWindows() { windows_.clear(); }
    WindowStack& windowStack() { return windows_; }
    std::int32_t overlayDepth() const { return overlayDepth_; }

    // --- Timers -------------------------------------------------------------
    // The target is invoked on the application thread with the timer id at
    // each expiry.  -1 when no timer can run.
    std::int32_t startTimer(std::uint32_t periodMs, os::Functor* target);
    // Nothing for -1; sets the variable to -1.
    void killTimer(std::int32_t& id);

    // --- Platform -----------------------------------------------------------
    void setWaitCursor(bool on);
    // Blocks until the box is closed.
    void showErrorBox(const os::String& caption, const os::String& text);
    os::EventQueue& eventQueue();
    os::EventDispatcher& events() { return events_; }
    PlatformExtension* platformExtension();
    void notifyPlatform(std::int32_t value);
    NativeWindow::Scale coordinateScale();

    // --- Run and end ----------------------------------------------------------
    // Starts the host, initialises, shuts down and stops the host.
    void run(const os::String& programPath);
    // The hard end: onExit (exceptions ignored), then the process ends with
    // exit code 3 after the single-instance guard is released.  Returns only
    // when an installed process end returns (tests).
    void endProcess();
    using ProcessEnd = void (*)();
    // Replaces the process end of endProcess; null puts the real one back.
    // Returns the previous one.
    static ProcessEnd setProcessEnd(ProcessEnd end);

    // --- Main window ----------------------------------------------------------
    void presentMainWindow(bool startHidden);
    void suspendHost();
    bool isMainWindowShown() const;
    void showMainWindow();
    void hideMainWindow();

    void setGesturesEnabled(bool enabled);
    bool gesturesEnabled() const { return gesturesEnabled_; }
    void enableRedraw() { redrawEnabled_ = true; }
    void disableRedraw() { redrawEnabled_ = false; }
    bool isRedrawEnabled() const { return redrawEnabled_; }
    bool* stateFlag() { return &stateFlag_; }
    bool hasPendingPointerInput();

    // A copy of the main window's back buffer, or null (no buffer, or too
    // little memory).
    std::unique_ptr<graphics::Painter> captureScreen();
    // The memory figures captureScreen goes by; tests replace them.  Null
    // puts the base library's back.
    struct MemoryProbe {
        bool (*isLow)();
        std::size_t (*availableBytes)();
    };
    static void setMemoryProbe(const MemoryProbe* probe);

    // --- Splash ---------------------------------------------------------------
    Splash* splash() const { return splash_.get(); }
    // A splash is held and not closed.
    bool isSplashActive() const;
    // Deletes a held splash and gives the screen back to the windows.
    void destroySplash();

    // --- 3D scene ---------------------------------------------------------------
    SceneContext* sceneContext() const { return scene_; }
    // Not owned; null draws in 2D only.
    void setSceneContext(SceneContext* scene) { scene_ = scene; }
    void bindSceneSurface();

    ApplicationHost& host() { return *host_; }
    const os::String& programPath() const { return programPath_; }
    std::uint32_t startTick() const { return startTick_; }
    std::uint32_t lastFrameTime() const { return lastFrameTime_; }

protected:
    // On the application thread.
    ApplicationBase();

    // The base library's error box: the platform window's, titled with the
    // product name.
    void showErrorBox(const char16_t* text) override;

private:
    // Runs the work items of postToHandler.  It keeps the items that are on
    // their way, so that items whose message is dropped or never delivered
    // are deleted with the application.
    class FunctorRunner final : public os::Functor {
    public:
        explicit FunctorRunner(ApplicationBase& owner) : owner_(owner) {}
        void invoke(std::int32_t messageId, std::intptr_t functor) override;
        void keep(os::Functor* functor);
        void deletePending();

        std::int32_t id = 0;

    private:
        bool take(os::Functor* functor);

        ApplicationBase& owner_;
        os::Mutex mutex_;
        os::Vector<os::Functor*> pending_;
    };

    void adjustOverlayDepth(bool push);
    void updateBackground();
    // After the splash leaves: the application and the visible windows get
    // the screen size, and the stack is redrawn.
    void returnScreenToWindows();

    os::EventDispatcher events_;
    std::unique_ptr<ApplicationHost> host_;
    FunctorRunner functorRunner_{*this};
    std::unique_ptr<Splash> splash_;
    os::String programPath_;
    std::uint32_t startTick_ = 0;
    std::uint32_t lastFrameTime_ = 0;
    WindowStack windows_;
    bool redrawEnabled_ = true;
    bool stateFlag_ = false;
    bool gesturesEnabled_ = true;
    std::int32_t overlayDepth_ = 0;
    SceneContext* scene_ = nullptr;
};

}  // namespace app

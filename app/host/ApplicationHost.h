// The application thread's end of the window layer.  The window thread only
// raises events; queued handlers copy them into the host's queues, and the
// application thread runs them one at a time in its pump.  Besides input the
// host carries application messages and timer expiries to the application
// thread, keeps the screen size, knows whether the main window's surface is
// ready, draws frames into it, and owns the touch trackers.
//
// The pump asks, in this order: the input queue, the main-window queue, the
// touch trackers, the message queue, the timer queue.  A burst of input is
// drained before the next application message, and timers run only when
// nothing else waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "app/base/ScreenSize.h"
#include "app/host/TimerService.h"
#include "app/window/NativeWindow.h"
#include "base/threads/EventPump.h"
#include "base/threads/EventQueue.h"
#include "base/threads/Mutex.h"

namespace os {
class EventConnections;
class String;
}  // namespace os

namespace app {

class ApplicationBase;
class Display;
class SceneContext;
class Splash;
class TimerEvent;
class TimerThread;
class TouchTracker;
class Window;
class WindowStack;
struct ApplicationMessageEvent;
struct CharEvent;
struct CloseRequestEvent;
struct DeviceRemovedEvent;
struct HelpRequestEvent;
struct InstanceCommandEvent;
struct KeyDownEvent;
struct KeyUpEvent;
struct SurfaceCreatedEvent;
struct SurfaceDestroyedEvent;
struct WheelEvent;
struct WindowActivatedEvent;
struct WindowDeactivatedEvent;
struct WindowResizedEvent;

class ApplicationHost : public TimerService {
public:
    // Queue priorities: input first, then messages, then timers.
    static constexpr std::int32_t kInputPriority = 0;
    static constexpr std::int32_t kMessagePriority = 1;
    static constexpr std::int32_t kTimerPriority = 2;
    // The key whose release on a lone window minimises the main window.
    static constexpr std::uint8_t kBackspace = 8;
    // Space, which the platform window passes as the accept key.
    static constexpr std::uint8_t kSpace = 2;
    // Commands the host hands to the application.
    static constexpr std::int32_t kHelpCommand = -19;
    static constexpr std::int32_t kDeviceRemovedCommand = -22;

    explicit ApplicationHost(ApplicationBase& application);
    // Stops the host if that has not happened yet.
    ~ApplicationHost() override;
    ApplicationHost(const ApplicationHost&) = delete;
    ApplicationHost& operator=(const ApplicationHost&) = delete;

    // Makes the message source and the timer thread, subscribes to the
    // platform window, and attaches its display.  On the application thread,
    // before the application initialises.
    virtual void start();
    // Undoes start; a second call finds nothing to do.
    virtual void stop();
    // Moves the main window to (x, y) - (x + width, y + height).
    virtual void setWindowRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    virtual NativeWindow::Bounds windowRect();
    virtual NativeWindow::Scale coordinateScale();
    // Applies the size (when it differs, or always when forced): the
    // application, the splash and the visible windows are told, the scene is
    // bound again and the stack redrawn.
    virtual void setScreenSize(const ScreenSize& size, bool force);
    virtual os::String windowTitle();
    // The application resumes: its onResume, the top window resumes,
    // ApplicationResumedEvent, and the scene is bound when redraws are on.
    virtual void resume();
    // Listens to the display's main window from now on and makes the
    // display's touch tracker the current one.
    virtual void attachDisplay(Display* display);
    // The first activation after start or a suspension resumes the
    // application; the size is taken when none is known yet.
    virtual void onWindowActivated(const ScreenSize& size);

    // Titles the main window; unless startHidden, shows it and pumps until
    // it has been activated.
    void showMainWindow(bool startHidden);
    // Hides the main window, forgets the screen size and suspends the
    // application (an exception of the application is shown).
    void hideMainWindow();

    // An application that subscribes to the main window's close request
    // itself calls this: the host then leaves the window stack alone, so
    // that the close goes only through the application's own way out.
    // Otherwise the top window gets the close command.
    void leaveCloseRequestToApplication() { closeLeftToApplication_.store(true, std::memory_order_release); }

    // Queues an application message for the application thread; any thread.
    // Before start and after stop the application discards it: false then.
    bool postMessage(std::int32_t id, std::intptr_t parameter);
    // -1 without a timer thread (before start, after stop).  Any thread.
    std::int32_t startTimer(std::uint32_t intervalMs, os::Functor* target) override;
    // Removes the timer and an expiry of it that waits in the timer queue.
    void killTimer(std::int32_t id) override;

    // Where modules queue the events their handlers must get on the
    // application thread (served with the priority of application messages).
    os::EventQueue& messageQueue() { return messageQueue_; }
    // A pointer move or release waits in the main-window queue.
    bool hasPendingPointerInput();

    ScreenSize screenSize() const { return screenSize_; }
    bool isMainWindowShown() const { return mainWindowShown_; }
    os::EventPump& pump() { return pump_; }
    Display* display() const { return display_; }
    // The display's main window; null without a display.
    NativeWindow* mainWindow() const;
    bool isSurfaceReady();

    // Pointer input follows the window on top of the stack.
    void setTopWindow(Window* window);
    void setGesturesEnabled(bool enabled);

    // Draws the visible windows into the main window's surface and hands
    // the frame over; nothing without a ready surface of the screen size, or
    // (unless forced) when no window needs a repaint.
    void drawFrame(SceneContext* scene, WindowStack& windows, bool force);
    // The same for the splash, which draws itself.
    void drawSplash(SceneContext* scene, Splash& splash);
    // Binds the scene context to the main window's surface when it has the
    // screen size and is not bound to it already.
    void bindSceneSurface();

    // Inspection: the source the message queue's handler is attached to
    // (null before start and after stop; postMessage queues straight into
    // the message queue in its name), and the queue of timer expiries.
    os::EventDispatcher* messageSource() { return messageSource_.get(); }
    os::EventQueue& timerQueue() { return timerQueue_; }

private:
    void onKeyDown(KeyDownEvent& event);
    void onKeyUp(KeyUpEvent& event);
    void onChar(CharEvent& event);
    void onHelpRequest(HelpRequestEvent& event);
    void onDeviceRemoved(DeviceRemovedEvent& event);
    void onInstanceCommand(InstanceCommandEvent& event);
    void onApplicationMessage(ApplicationMessageEvent& event);
    void onTimer(TimerEvent& event);
    void onActivated(WindowActivatedEvent& event);
    void onDeactivated(WindowDeactivatedEvent& event);
    // Pointer events only wait in the main-window queue, where
    // hasPendingPointerInput sees them.
    template <class PointerEventClass>
    void onPointer(PointerEventClass& event);
    // Each notch is one wheel call of the window then on top.
    void onWheel(WheelEvent& event);
    void onResized(WindowResizedEvent& event);
    void onCloseRequest(CloseRequestEvent& event);
    void onSurfaceCreated(SurfaceCreatedEvent& event);
    void onSurfaceDestroyed(SurfaceDestroyedEvent& event);

    // Makes the frame in the locked surface pending for the window thread.
    void present(SceneContext* scene, WindowSurface& surface);
    // Locks the surface of the screen size, or null (then nothing is locked).
    WindowSurface* lockScreenSurface(NativeWindow& window);
    void switchTracker(Display* display);

    ApplicationBase& application_;
    os::EventPump pump_;
    std::unique_ptr<os::EventConnections> hostConnections_;
    os::EventQueue inputQueue_;
    os::EventQueue mainWindowQueue_;
    os::EventQueue messageQueue_;
    os::EventQueue timerQueue_;
    std::unique_ptr<os::EventConnections> windowConnections_;
    // Guards the message source and the timer thread, which other threads
    // reach through postMessage, startTimer and killTimer.
    os::Mutex servicesLock_;
    std::unique_ptr<os::EventDispatcher> messageSource_;
    std::atomic<bool> closeLeftToApplication_{false};
    std::unique_ptr<TimerThread> timerThread_;
    bool mainWindowShown_ = false;
    std::map<Display*, std::unique_ptr<TouchTracker>> trackers_;
    TouchTracker* currentTracker_ = nullptr;
    Window* topWindow_ = nullptr;
    ScreenSize screenSize_;
    std::uint8_t pendingKey_ = 0;
    bool forceSize_ = true;
    Display* display_ = nullptr;
    os::Mutex surfaceLock_;
    bool surfaceReady_ = false;
};

}  // namespace app

/*
 * Connects the event sources of the window layer, the message source and the timer thread to
 * handlers that run from the pump's queues, and draws finished frames back into the main window's
 * surface. Subscriptions are made in start and attachDisplay. Key and wheel handlers pass input to
 * the top window, while activation, resize and surface handlers keep mainWindowShown_, screenSize_
 * and surfaceReady_ up to date. Binding and drawing rely on that state: both go ahead only with a
 * locked surface of exactly screenSize_. Posting messages and starting timers work only between
 * start and stop.
 */
#include "app/host/ApplicationHost.h"

#include "app/base/ApplicationBase.h"
#include "app/base/SceneContext.h"
#include "app/base/Splash.h"
#include "app/base/TimerThread.h"
#include "app/base/WindowStack.h"
#include "app/events/WindowEvents.h"
#include "app/host/TouchTracker.h"
#include "app/window/Display.h"
#include "app/window/PlatformWindow.h"
#include "app/window/Window.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/Event.h"
#include "base/threads/EventHandlers.h"

namespace app {
namespace {

// The pause after a splash frame, which leaves the window thread time to
// show it while start-up keeps the application thread busy.
constexpr std::uint32_t kSplashFramePauseMs = 10;

// Each format other than kFormat32 is reported as 16 bits.
std::int32_t colourDepth(std::int32_t pixelFormat) { return pixelFormat == Display::kFormat32 ? 32 : 16; }

// Releases the main window's surface lock on every way out.
class SurfaceLock {
public:
    // Takes over a lock the caller has already obtained and locks nothing itself. With a null
    // surface there is nothing to release, so callers can build the guard first and test for null
    // afterwards.
    SurfaceLock(NativeWindow& window, WindowSurface* surface) : window_(window), surface_(surface) {}
    ~SurfaceLock() {
        if (surface_ != nullptr) window_.unlockSurface();
    }
    // A copy would unlock the same surface a second time.
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

private:
    NativeWindow& window_;
    WindowSurface* surface_;
};

}  // namespace

// The queues take the pump's address, so pump_ has to stay declared ahead of them: it is then
// built before them and destroyed after them. No event source is connected until start.
ApplicationHost::ApplicationHost(ApplicationBase& application)
    : application_(application),
      inputQueue_(&pump_, kInputPriority),
      mainWindowQueue_(&pump_, kInputPriority),
      messageQueue_(&pump_, kMessagePriority),
      timerQueue_(&pump_, kTimerPriority) {}

// Within a destructor the virtual call runs this class's stop, not an override, so whatever a
// derived host adds to stop must have run before this point.
ApplicationHost::~ApplicationHost() { stop(); }

// --- Start and stop --------------------------------------------------------------------

void ApplicationHost::start() {
    {
        // postMessage, startTimer and killTimer test these pointers under the same lock, possibly
        // from other threads while start is running.
        os::MutexLock lock(servicesLock_);
        messageSource_ = std::make_unique<os::EventDispatcher>();
        timerThread_ = std::make_unique<TimerThread>();
    }

    hostConnections_ = std::make_unique<os::EventConnections>(this);
    PlatformWindow* platform = PlatformWindow::instance();
    // Without a platform window the host still serves messages and timers; only the window's input
    // and the display are left out.
    if (platform != nullptr) {
        os::EventDispatcher& source = platform->eventDispatcher();
        hostConnections_->addQueued<&ApplicationHost::onKeyDown>(source, inputQueue_);
        hostConnections_->addQueued<&ApplicationHost::onKeyUp>(source, inputQueue_);
        hostConnections_->addQueued<&ApplicationHost::onChar>(source, inputQueue_);
        hostConnections_->addQueued<&ApplicationHost::onHelpRequest>(source, inputQueue_);
        hostConnections_->addQueued<&ApplicationHost::onDeviceRemoved>(source, inputQueue_);
        hostConnections_->addQueued<&ApplicationHost::onInstanceCommand>(source, inputQueue_);
    }
    hostConnections_->addQueued<&ApplicationHost::onApplicationMessage>(*messageSource_, messageQueue_);
    hostConnections_->addQueued<&ApplicationHost::onTimer>(timerThread_->events(), timerQueue_);

    Display* display = platform != nullptr ? platform->display() : nullptr;
    // Comes before attachDisplay, which looks the tracker up in trackers_. A display without an
    // entry there leaves no tracker current.
    if (display != nullptr && display->mainWindow() != nullptr)
        trackers_[display] = std::make_unique<TouchTracker>(*display, pump_, *this);

    windowConnections_ = std::make_unique<os::EventConnections>(this);
    if (display != nullptr) attachDisplay(display);
}

void ApplicationHost::stop() {
    // Posts end first, so that nothing is queued for handlers that are about
    // to go (a message's record would wait, unowned, for the next run); then
    // the queued handlers go before the dispatchers they listen to.
    std::unique_ptr<TimerThread> timers;
    std::unique_ptr<os::EventDispatcher> source;
    {
        // Only the pointers move under the lock. From here on postMessage discards and startTimer
        // returns -1, while the objects are destroyed further down without the lock, so other
        // threads wait for the move alone and not for the timer thread's end.
        os::MutexLock lock(servicesLock_);
        timers = std::move(timerThread_);
        source = std::move(messageSource_);
    }
    hostConnections_.reset();
    timers.reset();
    source.reset();
    // Messages still waiting are never handled now: their records go back
    // to the application, which owns them from the moment they were posted.
    while (os::EventBase* queued = messageQueue_.takeQueued(ApplicationMessageEvent::staticClassId())) {
        // The event taken from the queue is deleted at the end of each pass, after its parameter
        // has gone back. The cast below holds because only this class id was asked for.
        std::unique_ptr<os::EventBase> owned(queued);
        const auto& message = static_cast<const ApplicationMessageEvent&>(*queued);
        application_.discardMessage(message.id, message.parameter);
    }
    // Points into trackers_, so it is cleared before the map destroys its target; a later
    // switchTracker would otherwise call the dead tracker.
    currentTracker_ = nullptr;
    trackers_.clear();
    windowConnections_.reset();
}

// --- Window operations -----------------------------------------------------------------

NativeWindow* ApplicationHost::mainWindow() const {
    // Looked up on each call because attachDisplay can change display_. Callers must be ready for
    // null.
    return display_ != nullptr ? display_->mainWindow() : nullptr;
}

void ApplicationHost::setWindowRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // For example x 10, y 20, width 300 and height 200 become the rectangle (10, 20, 310, 220).
    if (NativeWindow* window = mainWindow()) window->setBounds(os::Rect(x, y, x + width, y + height));
}

NativeWindow::Bounds ApplicationHost::windowRect() {
    NativeWindow* window = mainWindow();
    return window != nullptr ? window->screenBounds() : NativeWindow::Bounds{0, 0, 0, 0};
}

NativeWindow::Scale ApplicationHost::coordinateScale() {
    NativeWindow* window = mainWindow();
    // A scale of 1 leaves coordinates as they are and is valid as a divisor, so callers need no
    // special case for a missing window.
    return window != nullptr ? window->coordinateScale() : NativeWindow::Scale{1.0f, 1.0f};
}

os::String ApplicationHost::windowTitle() { return application_.translatedProductName(); }

void ApplicationHost::showMainWindow(bool startHidden) {
    NativeWindow* window = mainWindow();
    if (window == nullptr) return;
    window->setTitle(windowTitle());
    if (startHidden) return;
    // The activation arrives as a queued event, so mainWindowShown_ can change only while this
    // thread pumps. Other queued messages, input and timers are handled during the wait as well. A
    // window that is already active causes no wait.
    window->show();
    while (!mainWindowShown_) pump_.pumpOnce();
}

void ApplicationHost::hideMainWindow() {
    if (NativeWindow* window = mainWindow()) window->hide();
    // The default value stands for "no size known" in onWindowActivated, which then takes the size
    // from the activation event.
    screenSize_ = ScreenSize{};
    try {
        application_.onSuspend();
    } catch (const os::Exception& exception) {
        application_.showException(exception);
    }
}

// --- Displays --------------------------------------------------------------------------

void ApplicationHost::attachDisplay(Display* display) {
    // Set first, because mainWindow below reads it.
    display_ = display;
    if (windowConnections_ == nullptr) windowConnections_ = std::make_unique<os::EventConnections>(this);
    // Drops the subscriptions to the previous display's window, so that events of two windows do
    // not mix.
    windowConnections_->clear();
    if (NativeWindow* window = mainWindow()) {
        os::EventDispatcher& source = window->eventDispatcher();
        os::EventConnections& c = *windowConnections_;
        c.addQueued<&ApplicationHost::onActivated>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onDeactivated>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onPointer<PointerDownEvent>>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onPointer<PointerMoveEvent>>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onPointer<PointerUpEvent>>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onPointer<SecondaryDownEvent>>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onPointer<SecondaryMoveEvent>>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onPointer<SecondaryUpEvent>>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onWheel>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onResized>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onCloseRequest>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onSurfaceCreated>(source, mainWindowQueue_);
        c.addQueued<&ApplicationHost::onSurfaceDestroyed>(source, mainWindowQueue_);
    }
    // Also needed for a null display: the lookup then finds nothing and the old tracker is
    // deactivated.
    switchTracker(display);
    if (display != nullptr) {
        const Display::Metrics metrics = display->metrics();
        application_.onScreenModeChanged(metrics.width, metrics.height, colourDepth(display->pixelFormat()));
    }
}

void ApplicationHost::switchTracker(Display* display) {
    auto found = trackers_.find(display);
    TouchTracker* tracker = found != trackers_.end() ? found->second.get() : nullptr;
    if (tracker == currentTracker_) return;
    // The old tracker loses its window before the new one gets it, so the two are not active on
    // the same window at once.
    if (currentTracker_ != nullptr) currentTracker_->activate(nullptr);
    currentTracker_ = tracker;
    if (currentTracker_ != nullptr) currentTracker_->activate(topWindow_);
}

void ApplicationHost::setTopWindow(Window* window) {
    if (window == topWindow_) return;
    // Remembered even when no tracker is current, so that switchTracker can hand it to the next
    // one. The pointer is not owned.
    topWindow_ = window;
    if (currentTracker_ != nullptr) currentTracker_->activate(window);
}

void ApplicationHost::setGesturesEnabled(bool enabled) {
    // Covers the trackers of all displays, not just the current one, so the setting already holds
    // when attachDisplay switches to another.
    for (auto& entry : trackers_) {
        entry.second->setEnabled(enabled);
        if (!enabled) entry.second->finish();
    }
}

// --- Messages and timers ---------------------------------------------------------------

bool ApplicationHost::postMessage(std::int32_t id, std::intptr_t parameter) {
    {
        // Held across both the test and the post. stop clears the pointer under this lock before
        // it drains the queue, so a message is either queued in time to be drained or discarded
        // here, and its parameter is not left behind.
        os::MutexLock lock(servicesLock_);
        if (messageSource_ != nullptr) {
            // Queued as the source's forwarder would queue it, without the
            // walk of the source's observers (the forwarder is the only one)
            // under one more lock: messages are posted for every fix the
            // receiver reports.
            messageQueue_.post(new ApplicationMessageEvent(id, parameter), messageSource_.get());
            return true;
        }
    }
    // Outside the lock: the application may post again while it frees.
    application_.discardMessage(id, parameter);
    return false;
}

void ApplicationHost::onApplicationMessage(ApplicationMessageEvent& event) {
    // An os::Exception ends the handling of this one message, and the pump goes on with the next
    // event. Exceptions of other types still pass through.
    try {
        application_.dispatchMessage(event.id, event.parameter);
    } catch (const os::Exception&) {
    }
}

std::int32_t ApplicationHost::startTimer(std::uint32_t intervalMs, os::Functor* target) {
    os::MutexLock lock(servicesLock_);
    if (timerThread_ == nullptr) return -1;
    // Handed out signed so that -1 can mean failure; killTimer casts the id back.
    return static_cast<std::int32_t>(timerThread_->add(intervalMs, target));
}

void ApplicationHost::killTimer(std::int32_t id) {
    os::MutexLock lock(servicesLock_);
    if (timerThread_ == nullptr) return;
    // Must come before the queue is purged: in the other order, an expiry raised between the two
    // steps would stay queued.
    timerThread_->remove(static_cast<std::uint32_t>(id));
    // An expiry raised before the removal may still wait: the target must
    // not run for a timer its owner has killed.
    timerQueue_.removeQueued(TimerEvent::staticClassId(), static_cast<std::uint32_t>(id));
}

void ApplicationHost::onTimer(TimerEvent& event) {
    // The target runs without servicesLock_, so it may start or kill timers itself. It is given
    // the timer's id, which lets one functor serve several timers.
    os::Functor* target = event.timerTarget();
    if (target == nullptr) return;
    try {
        target->invoke(static_cast<std::int32_t>(event.timerId()), 0);
    } catch (const os::Exception&) {
    }
}

// --- Keys and characters ---------------------------------------------------------------

void ApplicationHost::onKeyDown(KeyDownEvent& event) {
    if (application_.isSplashActive()) return;
    try {
        // The application's key actions come before the windows. A press taken here is not noted
        // in pendingKey_.
        if (application_.dispatchKeyAction(event.code, event.modifiers)) return;
        // One key is remembered at a time: if code 66 is pressed while 65 is held, the release of
        // 65 is dropped and that of 66 goes through. Noted before the window is called, so the
        // release counts even if the window throws.
        pendingKey_ = event.code;
        application_.onInput();
        Window* top = application_.topWindow();
        if (top == nullptr) return;
        const std::uint16_t key = event.keyValue();
        // keyDown is the fallback for a key that no binding of the window has taken.
        if (!top->keyBinding(key, true, event.modifiers)) top->keyDown(key);
    } catch (const os::Exception&) {
    }
}

void ApplicationHost::onKeyUp(KeyUpEvent& event) {
    // Only the release of the key whose press reached the windows counts.
    if (pendingKey_ == 0 || event.code != pendingKey_) return;
    // Cleared before the window is called, so one press leads to at most one release even when the
    // window throws.
    pendingKey_ = 0;
    try {
        application_.onInput();
        Window* top = application_.topWindow();
        if (top == nullptr) return;
        const std::uint16_t key = event.keyValue();
        if (top->keyBinding(key, false, event.modifiers)) return;
        const bool taken = top->keyUp(key);
        // Reached only when neither a binding nor keyUp took the key. The stack is counted after
        // keyUp, so a window closed by that call no longer counts. With two windows left nothing
        // happens; with one the main window is minimised.
        if (!taken && event.code == kBackspace && application_.windowStack().count() <= 1) {
            if (NativeWindow* window = mainWindow()) window->minimize();
        }
    } catch (const os::Exception&) {
    }
}

void ApplicationHost::onChar(CharEvent& event) {
    if (application_.isSplashActive()) return;
    try {
        application_.onInput();
        Window* top = application_.topWindow();
        if (top == nullptr) return;
        // Kind 0 in the low byte, the character's low byte as the code.
        const auto key = static_cast<std::uint16_t>((event.character & 0xFF) << 8);
        // 'A' (0x41) is looked up as 0x4100, and so is 0x0141, whose high byte the mask drops.
        // charInput below gets the whole character.
        if (top->keyBinding(key, true, event.modifiers)) return;
        // Space typed a space into the window: its release is that typing,
        // not the accept key too, which would otherwise send a message or
        // close an entry after every word typed on a hardware keyboard.
        if (top->charInput(event.character) && event.character == u' ' && pendingKey_ == kSpace)
            pendingKey_ = 0;
    } catch (const os::Exception&) {
    }
}

// Goes to the application rather than the top window, and unlike a key press it is not held back
// by the splash.
void ApplicationHost::onHelpRequest(HelpRequestEvent&) {
    try {
        application_.handleCommand(kHelpCommand, 0);
    } catch (const os::Exception&) {
    }
}

void ApplicationHost::onDeviceRemoved(DeviceRemovedEvent&) {
    try {
        application_.handleCommand(kDeviceRemovedCommand, 1);
    } catch (const os::Exception&) {
    }
}

void ApplicationHost::onInstanceCommand(InstanceCommandEvent& event) {
    try {
        application_.onInstanceMessage(event.command, event.data);
    } catch (const os::Exception&) {
    }
}

// --- Main window events ----------------------------------------------------------------

void ApplicationHost::onActivated(WindowActivatedEvent& event) {
    // onWindowActivated lets exceptions out to its direct callers; for the queued event they end
    // here.
    try {
        onWindowActivated(ScreenSize{event.width, event.height});
    } catch (const os::Exception&) {
    }
}

void ApplicationHost::onWindowActivated(const ScreenSize& size) {
    // Repeated activations do nothing until onDeactivated has cleared the flag, which keeps resume
    // and suspend paired.
    if (mainWindowShown_) return;
    // Settled before resume, because binding the scene there compares the surface with
    // screenSize_.
    if (screenSize_ == ScreenSize{}) screenSize_ = size;
    resume();
    application_.onScreenSizeChanged(screenSize_);
    // Set last: it ends the wait in showMainWindow, which must not go on before the application
    // has resumed and knows its size. If a call above throws, the flag stays false and the next
    // activation tries again.
    mainWindowShown_ = true;
}

void ApplicationHost::resume() {
    application_.onResume();
    // The application resumes before its top window, and subscribers hear of it only when both are
    // done. onDeactivated keeps the same order.
    application_.windowStack().activateTop();
    ApplicationResumedEvent resumed;
    application_.events().dispatch(resumed);
    if (application_.isRedrawEnabled()) bindSceneSurface();
}

void ApplicationHost::onDeactivated(WindowDeactivatedEvent&) {
    if (!mainWindowShown_) return;
    try {
        application_.onSuspend();
        application_.windowStack().deactivateTop();
        ApplicationSuspendedEvent suspended;
        application_.events().dispatch(suspended);
    } catch (const os::Exception&) {
    }
    // Outside the try block, so that the next activation resumes the application even if an
    // exception cut the suspension short.
    mainWindowShown_ = false;
    // A release that arrives after this belongs to a press from before the suspension, and onKeyUp
    // then ignores it.
    pendingKey_ = 0;
}

// One body serves the six pointer event classes subscribed in attachDisplay. It reports activity
// to the application and leaves the event itself unread.
template <class PointerEventClass>
void ApplicationHost::onPointer(PointerEventClass&) {
    try {
        application_.onInput();
    } catch (const os::Exception&) {
    }
}

void ApplicationHost::onWheel(WheelEvent& event) {
    // As with keys: the splash hides the windows a wheel would act on.
    if (application_.isSplashActive()) return;
    // Has its own try block, so an exception from onInput does not cost the window its wheel
    // notches.
    try {
        application_.onInput();
    } catch (const os::Exception&) {
    }
    const std::int32_t delta = event.steps > 0 ? 1 : -1;
    // Widened before the sign changes, so that even the lowest 32-bit value can be negated without
    // overflow. Steps of -3 give a delta of -1 and three calls; steps of 0 give no call.
    const std::int64_t notches = event.steps > 0 ? std::int64_t{event.steps} : -std::int64_t{event.steps};
    for (std::int64_t i = 0; i < notches; ++i) {
        // Asked again for every notch: one of them may have opened or
        // closed a window.
        Window* top = application_.topWindow();
        if (top == nullptr) return;
        try {
            // An exception loses this notch only; the loop goes on with the next.
            top->wheel(delta);
        } catch (const os::Exception&) {
        }
    }
}

void ApplicationHost::onResized(WindowResizedEvent& event) {
    // True at first and again after each new surface, so the first resize that follows is applied
    // even when the size is unchanged. It is used up here, and later resizes count only if they
    // differ.
    const bool force = forceSize_;
    forceSize_ = false;
    setScreenSize(ScreenSize{event.width, event.height}, force);
}

void ApplicationHost::setScreenSize(const ScreenSize& size, bool force) {
    if (size == screenSize_ && !force) return;
    // Stored before the calls below, because binding and drawing accept only a surface of this
    // size. The windows are told ahead of the redraw, so that they paint for the new size.
    screenSize_ = size;
    try {
        application_.onScreenSizeChanged(size);
        if (Splash* splash = application_.splash()) splash->onResize(size.width, size.height);
        application_.windowStack().broadcastToWindows(size.width, size.height);
        bindSceneSurface();
        application_.redraw(false);
    } catch (const os::Exception&) {
    }
}

void ApplicationHost::onCloseRequest(CloseRequestEvent&) {
    // The acquire load pairs with the release store in leaveCloseRequestToApplication, so the flag
    // can be set from another thread.
    if (closeLeftToApplication_.load(std::memory_order_acquire)) return;
    Window* top = application_.topWindow();
    if (top == nullptr) return;
    try {
        top->onCommand(Window::kCloseCommand, 0);
    } catch (const os::Exception&) {
    }
}

// --- Surface ---------------------------------------------------------------------------

void ApplicationHost::onSurfaceCreated(SurfaceCreatedEvent&) {
    try {
        // bindSceneSurface does not look at surfaceReady_, so it can run before the flag is
        // raised. If the surface does not have the screen size yet, nothing is bound here and the
        // next resize, forced below, tries again.
        if (application_.isRedrawEnabled()) bindSceneSurface();
    } catch (const os::Exception&) {
    }
    forceSize_ = true;
    // Raised last, so frames are drawn only after the binding has been tried.
    os::MutexLock lock(surfaceLock_);
    surfaceReady_ = true;
}

void ApplicationHost::onSurfaceDestroyed(SurfaceDestroyedEvent&) {
    {
        // The flag drops before the scene lets go, so anyone who asks from now on is told not to
        // draw. The lock ends with this block and is not held during release.
        os::MutexLock lock(surfaceLock_);
        surfaceReady_ = false;
    }
    if (SceneContext* scene = application_.sceneContext()) {
        try {
            scene->release();
        } catch (const os::Exception&) {
        }
    }
}

bool ApplicationHost::isSurfaceReady() {
    // The answer holds only for the moment it is given, so the drawing methods still test the
    // surface they lock for null.
    os::MutexLock lock(surfaceLock_);
    return surfaceReady_;
}

bool ApplicationHost::hasPendingPointerInput() {
    return mainWindowQueue_.hasQueued(PointerMoveEvent::staticClassId(), PointerUpEvent::staticClassId());
}

void ApplicationHost::bindSceneSurface() {
    SceneContext* scene = application_.sceneContext();
    NativeWindow* window = mainWindow();
    if (scene == nullptr || window == nullptr) return;
    WindowSurface* surface = lockScreenSurface(*window);
    SurfaceLock unlock(*window, surface);
    if (surface == nullptr) return;
    // Already bound at this size: no new binding, and so no event to the subscribers.
    if (scene->isBoundTo(*surface, screenSize_.width, screenSize_.height)) return;
    if (!scene->bind(*surface, screenSize_.width, screenSize_.height)) return;
    // Sent only after a new binding has succeeded. The surface is still locked at this point,
    // since the guard lives to the end of the method, so subscribers run inside that lock.
    SceneSurfaceBoundEvent bound;
    application_.events().dispatch(bound);
}

// --- Drawing ---------------------------------------------------------------------------

WindowSurface* ApplicationHost::lockScreenSurface(NativeWindow& window) {
    WindowSurface* surface = window.lockSurface();
    if (surface == nullptr) return nullptr;
    const WindowSurface::Size size = surface->size();
    // The two can differ for a while, because a resize reaches screenSize_ only through the queue.
    // With a surface of 800 x 480 and a screen size still at 480 x 800, this frame is skipped.
    if (size.width == screenSize_.width && size.height == screenSize_.height) return surface;
    // Has to happen here: the caller's SurfaceLock gets null and would release nothing.
    window.unlockSurface();
    return nullptr;
}

void ApplicationHost::drawFrame(SceneContext* scene, WindowStack& windows, bool force) {
    if (!isSurfaceReady()) return;
    NativeWindow* window = mainWindow();
    if (window == nullptr) return;
    WindowSurface* surface = lockScreenSurface(*window);
    SurfaceLock unlock(*window, surface);
    if (surface == nullptr || windows.isEmpty()) return;
    graphics::Painter& painter = surface->painter();
    const os::Rect whole(0, 0, screenSize_.width, screenSize_.height);
    // When paint reports that nothing was drawn, the surface is not marked pending and no frame is
    // handed over.
    if (windows.paint(painter, whole, force)) present(scene, *surface);
}

void ApplicationHost::drawSplash(SceneContext* scene, Splash& splash) {
    if (!isSurfaceReady()) return;
    NativeWindow* window = mainWindow();
    if (window == nullptr) return;
    {
        WindowSurface* surface = lockScreenSurface(*window);
        SurfaceLock unlock(*window, surface);
        if (surface == nullptr) return;
        splash.paint(surface->painter());
        present(scene, *surface);
    }
    // Outside the block, because the frame is handed over only when its lock is released; sleeping
    // inside would hold back the very frame the pause is meant for.
    os::sleep(kSplashFramePauseMs);
}

void ApplicationHost::present(SceneContext* scene, WindowSurface& surface) {
    // Call with the surface locked, as the painter is used and the mark below takes effect at the
    // unlock. Without a scene only the finishing and the levels are skipped; the frame is still
    // handed over.
    if (scene != nullptr) {
        if (scene->isLit()) scene->finishFrame();
        // Neutral levels leave the pixels alone.
        surface.painter().adjustBrightnessContrast(scene->brightness(), scene->contrast());
    }
    // The window thread copies the frame to the screen when the surface is
    // unlocked.
    surface.pending = 1;
}

}  // namespace app

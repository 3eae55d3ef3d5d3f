/*
 * Turns the main window's messages into pointer, wheel, activation and size events, and puts the
 * application's drawing on the screen. The application thread locks the surface, draws, and
 * unlocks it; a pending frame is then handed over by a posted update, and the caller waits until
 * the window thread has painted or the time is up. The surface is replaced under the write side of
 * surfaceLock_ and painted under the read side, while drawing_ lets a paint step back instead of
 * waiting. A surface exists while the window is shown with a size that is not empty; hiding or
 * emptying the window drops it.
 */
#include "app/window/MainWindow.h"

#include "app/events/WindowEvents.h"
#include "app/window/Display.h"
#include "app/window/PlatformWindow.h"
#include "app/window/ScreenOutput.h"
#include "app/window/WindowClassInfo.h"
#include "app/window/WindowMessages.h"
#include "graphics/display/Screen.h"
#include "graphics/display/SdlDibPresenter.h"
#include "graphics/raster/core/Painter.h"

namespace app {

namespace {

// The mouse's pointer id, for both buttons. Fingers count from kFirstFingerPointer, and 0 means no
// pointer in fingerPointer.
constexpr std::int32_t kPointerId = 1;

}  // namespace

// The presenter is borrowed and may be null, in which case onCreate makes one for the window. The
// screen output is owned; a null one is replaced by what ScreenOutput::create gives, and its users
// still check for null.
MainWindow::MainWindow(WindowClassInfo& description, graphics::Presenter* presenter,
                       std::unique_ptr<ScreenOutput> screenOutput)
    : description_(description), presenter_(presenter) {
    description_.addHook(kMessagePaint, this, &MainWindow::onPaint);
    description_.addHook(kMessagePointerDown, this, &MainWindow::onPointerDown);
    description_.addHook(kMessagePointerMove, this, &MainWindow::onPointerMove);
    description_.addHook(kMessagePointerUp, this, &MainWindow::onPointerUp);
    description_.addHook(kMessageSecondaryDown, this, &MainWindow::onSecondaryDown);
    description_.addHook(kMessageSecondaryUp, this, &MainWindow::onSecondaryUp);
    description_.addHook(kMessageWheel, this, &MainWindow::onWheel);
    description_.addHook(kMessageTouchDown, this, &MainWindow::onTouchDown);
    description_.addHook(kMessageTouchMove, this, &MainWindow::onTouchMove);
    description_.addHook(kMessageTouchUp, this, &MainWindow::onTouchUp);
    description_.addHook(kMessageActivate, this, &MainWindow::onActivate);
    description_.addHook(kMessageClose, this, &MainWindow::onClose);
    description_.addHook(kMessageCreate, this, &MainWindow::onCreate);
    description_.addHook(kMessageDestroy, this, &MainWindow::onDestroy);
    description_.addHook(kMessageWindowPosChanged, this, &MainWindow::onWindowPosChanged);
    description_.addHook(kMessageNcActivate, this, &MainWindow::onNcActivate);
    description_.addHook(messages::showWindow(), this, &MainWindow::onShowWindow);
    description_.addHook(messages::updateWindow(), this, &MainWindow::onUpdateWindow);
    description_.addHook(kMessageSetBounds, this, &MainWindow::onSetBounds);
    // After the first activation hook, so that it runs second.
    description_.addHook(kMessageActivate, this, &MainWindow::onScreenOutputActivate);
    screenOutput_ = screenOutput != nullptr ? std::move(screenOutput) : ScreenOutput::create();
}

MainWindow::~MainWindow() {
    // The window is gone by now; a surface left over goes without an event.
    surface_.reset();
    windowPresenter_.reset();
}

// Null while no platform window exists or while it has no display; callers fall back to defaults
// of their own.
Display* MainWindow::display() {
    PlatformWindow* platformWindow = PlatformWindow::instance();
    return platformWindow != nullptr ? platformWindow->display() : nullptr;
}

std::int32_t MainWindow::pixelFormat() {
    Display* screen = display();
    return screen != nullptr ? screen->pixelFormat() : Display::kFormat32;
}

// The display's metrics win; without a display the size configured in the environment is used.
NativeWindow::Size MainWindow::desiredSize() {
    if (Display* screen = display()) {
        const Display::Metrics metrics = screen->metrics();
        return {metrics.width, metrics.height};
    }
    const graphics::ScreenMetrics configured = graphics::ConfiguredWindowHost::fromEnvironment().metrics();
    return {configured.width, configured.height};
}

// --- Operations for any thread ------------------------------------------------------

NativeWindow::Size MainWindow::clientSize() {
    // An empty size stands for no window, and the paint and activation handlers do nothing with
    // it.
    if (!description_.hasWindow()) return {0, 0};
    return {description_.window().width(), description_.window().height()};
}

NativeWindow::Bounds MainWindow::screenBounds() {
    if (!description_.hasWindow()) return {0, 0, 0, 0};
    const platform::SdlWindow& window = description_.window();
    return {window.x(), window.y(), window.width(), window.height()};
}

// May be called from any thread. Off the window thread the rectangle travels with a message and
// the call returns before the change; onSetBounds then calls this again on the right thread.
void MainWindow::setBounds(const os::Rect& rectangle) {
    if (!description_.isWindowThread()) {
        description_.postWith(kMessageSetBounds, 0, rectangle);
        return;
    }
    // A reversed rectangle gives 0 instead of a negative size: x0 = 10 and x1 = 4 make a width of
    // 0.
    const std::int32_t width = rectangle.x1 - rectangle.x0 > 0 ? rectangle.x1 - rectangle.x0 : 0;
    const std::int32_t height = rectangle.y1 - rectangle.y0 > 0 ? rectangle.y1 - rectangle.y0 : 0;
    const Size current = clientSize();
    // With the size unchanged the window is not moved, and the event is raised here because no
    // position message will follow.
    if (current.width == width && current.height == height) {
        WindowResizedEvent event(width, height);
        raise(event);
        return;
    }
    // SDL sizes the client area itself: no frame to add.
    moveWindow(rectangle.x0, rectangle.y0, width, height);
}

void MainWindow::setTitle(const os::String& text) { description_.setTitle(text); }

// Posted, like the two calls below, so that any thread may ask; onShowWindow does the work later
// on the window thread.
void MainWindow::hide() { description_.post(messages::showWindow(), kShowHide); }

void MainWindow::minimize() { description_.post(messages::showWindow(), kShowMinimize); }

void MainWindow::show() { description_.post(messages::showWindow(), kShowNormal); }

bool MainWindow::isForeground() { return description_.hasWindow() && description_.window().focused(); }

// On success returns with the write lock still held, so each non-null result needs one
// unlockSurface. A null result has already given the lock back and must not be unlocked.
WindowSurface* MainWindow::lockSurface() {
    surfaceLock_.lockWrite();
    // Tested under the lock, since the window thread may drop the surface until the lock is held.
    if (description_.hasWindow() && surface_ != nullptr) {
        // Tells onPaint to return at once instead of blocking the window thread on the read lock
        // for as long as the drawing lasts.
        drawing_.store(true, std::memory_order_release);
        return surface_.get();
    }
    surfaceLock_.unlockWrite();
    return nullptr;
}

void MainWindow::unlockSurface() { unlockAndHandOver(); }

// Releases what lockSurface took and, if a frame is pending, waits for it to be shown. On the
// window thread the wait would hold up the very loop that has to run the update, until the time is
// up.
MainWindow::HandOver MainWindow::unlockAndHandOver() {
    // Read before the unlock, while the window thread can neither drop the surface nor paint it.
    const std::int32_t pending = surface_ != nullptr ? surface_->pending : 0;
    surfaceLock_.unlockWrite();
    // Must be cleared before the update is posted: onPaint skips its work while this is set, and
    // onUpdateWindow would then signal a frame that was never painted.
    drawing_.store(false, std::memory_order_release);
    if (pending != 1) return HandOver::NotPending;
    // Reset before the post: a signal left from an earlier frame must not
    // pass for this one.
    frameShown_.reset();
    if (!description_.post(messages::updateWindow())) return HandOver::NoWindow;
    return frameShown_.wait(static_cast<std::int32_t>(kHandshakeTimeoutMs)) ? HandOver::Shown
                                                                            : HandOver::TimedOut;
}

// --- The window thread ----------------------------------------------------------------

void MainWindow::moveWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    description_.window().move(x, y, width, height);
    // The move is told at once, as the system tells it from inside the call.
    description_.dispatch(kMessageWindowPosChanged, 0);
}

// Does nothing if a surface exists; otherwise creates it and raises the created event, then the
// activated one, so that listeners know of the surface before they are told to draw. Called on the
// window thread only.
void MainWindow::ensureSurface(std::int32_t width, std::int32_t height) {
    if (surface_ != nullptr) return;
    // Since the lock is held until the end, a subscriber that tried to lock the surface from
    // within these events would block for good.
    os::WriteLock lock(surfaceLock_);
    surface_ = std::make_unique<WindowSurface>(pixelFormat(), width, height, description_.window().id());
    // Raised under the lock: subscribers only queue them.
    SurfaceCreatedEvent created;
    raise(created);
    WindowActivatedEvent activated(width, height);
    raise(activated);
}

// The event goes out while the surface still exists and before the lock is taken. The lock then
// waits for a drawing in progress, so the surface is not destroyed under the application thread.
void MainWindow::releaseSurface() {
    if (surface_ == nullptr) return;
    SurfaceDestroyedEvent destroyed;
    raise(destroyed);
    os::WriteLock lock(surfaceLock_);
    surface_.reset();
}

// The screen output is asked first, and a frame it accepts goes nowhere else. Otherwise the
// presenter given to the constructor is used, then the window's own; with neither, the frame is
// dropped.
void MainWindow::present(const graphics::Painter& frame) {
    if (screenOutput_ != nullptr && screenOutput_->present(frame, description_.window().id())) return;
    graphics::Presenter* target =
        presenter_ != nullptr ? presenter_ : static_cast<graphics::Presenter*>(windowPresenter_.get());
    if (target != nullptr) graphics::DibOutput::present(frame, *target);
}

void MainWindow::onPaint(std::uint32_t, std::uintptr_t, std::intptr_t) {
    // The application thread draws: the window stays invalid and is painted
    // again a little later, never waited for here.
    if (drawing_.load(std::memory_order_acquire)) return;
    description_.validate();
    os::ReadLock lock(surfaceLock_);
    // Before the first surface, or after it was dropped, the client area is filled with one
    // colour.
    if (surface_ == nullptr) {
        const Size client = clientSize();
        if (client.width <= 0 || client.height <= 0) return;
        graphics::Painter fill(pixelFormat(), client.width, client.height);
        fill.fillRect(os::Rect(0, 0, client.width, client.height), kNoSurfaceFill);
        present(fill);
        return;
    }
    // Anything but 1 means the application has handed over no new frame since the last paint.
    if (surface_->pending != 1) return;
    graphics::Painter& frame = surface_->painter();
    const WindowSurface::Size size = surface_->size();
    // The frame may be drawn at double size: a surface of 400 by 300 with a frame of 800 by 600 is
    // averaged down. The division drops a remainder, so 801 by 601 is taken as double size too.
    if (size.width == frame.width() / 2 && size.height == frame.height() / 2) {
        graphics::Painter half(pixelFormat(), size.width, size.height);
        graphics::Painter::downsampleHalf(frame, half);
        present(half);
    } else if (size.width == frame.width() && size.height == frame.height()) {
        present(frame);
    } else {
        // Any other ratio is stretched to the surface's size, for instance 600 by 450 onto 400 by
        // 300.
        graphics::Painter scaled(pixelFormat(), size.width, size.height);
        graphics::Painter::stretchBlit(frame, scaled, 0, 0, size.width, size.height, 0, 0, frame.width(),
                                       frame.height());
        present(scaled);
    }
    // A frame that could not be shown is not tried again.
    surface_->pending = 0;
}

void MainWindow::onPointerDown(std::uint32_t, std::uintptr_t, std::intptr_t lParam) {
    // With the mouse captured, moves and the release still arrive when the pointer leaves the
    // window during a drag.
    description_.window().captureMouse(true);
    PointerDownEvent event(kPointerId, pointX(lParam), pointY(lParam));
    raise(event);
}

// A move without a button held raises nothing; with both held it raises both events, the primary
// one first.
void MainWindow::onPointerMove(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam) {
    if (wParam & kPrimaryHeld) {
        PointerMoveEvent event(kPointerId, pointX(lParam), pointY(lParam));
        raise(event);
    }
    if (wParam & kSecondaryHeld) {
        SecondaryMoveEvent event(kPointerId, pointX(lParam), pointY(lParam));
        raise(event);
    }
}

void MainWindow::onPointerUp(std::uint32_t, std::uintptr_t, std::intptr_t lParam) {
    description_.window().captureMouse(false);
    PointerUpEvent event(kPointerId, pointX(lParam), pointY(lParam));
    raise(event);
}

void MainWindow::onSecondaryDown(std::uint32_t, std::uintptr_t, std::intptr_t lParam) {
    description_.window().captureMouse(true);
    SecondaryDownEvent event(kPointerId, pointX(lParam), pointY(lParam));
    raise(event);
}

void MainWindow::onSecondaryUp(std::uint32_t, std::uintptr_t, std::intptr_t lParam) {
    description_.window().captureMouse(false);
    SecondaryUpEvent event(kPointerId, pointX(lParam), pointY(lParam));
    raise(event);
}

void MainWindow::onWheel(std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
    const std::int32_t steps = wheelSteps(wParam);
    // A message that does not amount to a whole step is not told.
    if (steps == 0) return;
    WheelEvent event(steps);
    raise(event);
}

// The id is derived from the slot, so a finger keeps it for as long as it is down. A lifted finger
// leaves its number in the slot, which is why down is tested as well.
std::int32_t MainWindow::fingerPointer(std::uintptr_t finger) const {
    for (std::size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i].down && fingers_[i].finger == finger)
            return kFirstFingerPointer + static_cast<std::int32_t>(i);
    return 0;
}

void MainWindow::onTouchDown(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam) {
    // A touch told twice keeps its id.
    std::int32_t pointer = fingerPointer(wParam);
    // Takes the first free slot, and is skipped when the finger already has one. With slots 0 and
    // 1 taken, lifting the first finger frees slot 0, and the next touch gets kFirstFingerPointer
    // again.
    for (std::size_t i = 0; pointer == 0 && i < fingers_.size(); ++i) {
        if (fingers_[i].down) continue;
        fingers_[i] = {wParam, true};
        pointer = kFirstFingerPointer + static_cast<std::int32_t>(i);
    }
    // Every slot taken: this finger is not told at all.
    if (pointer == 0) return;
    PointerDownEvent event(pointer, pointX(lParam), pointY(lParam));
    raise(event);
}

void MainWindow::onTouchMove(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam) {
    const std::int32_t pointer = fingerPointer(wParam);
    // A finger that found no free slot at its touch stays ignored through its moves and its
    // release.
    if (pointer == 0) return;
    PointerMoveEvent event(pointer, pointX(lParam), pointY(lParam));
    raise(event);
}

void MainWindow::onTouchUp(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam) {
    const std::int32_t pointer = fingerPointer(wParam);
    if (pointer == 0) return;
    // Undoes the sum made in fingerPointer: id kFirstFingerPointer + 2 frees slot 2. The id was
    // fetched before, so the event below can still carry it.
    fingers_[static_cast<std::size_t>(pointer - kFirstFingerPointer)].down = false;
    PointerUpEvent event(pointer, pointX(lParam), pointY(lParam));
    raise(event);
}

void MainWindow::onActivate(std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
    // The activation state is in the low 16 bits; the rest is ignored.
    switch (wParam & 0xFFFF) {
    case kActive:
    case kClickActive: {
        const Size client = clientSize();
        nonClientInactive_ = false;
        if (client.width == 0 || client.height == 0) return;
        // Raises the activated event once either way: ensureSurface raises it itself when it
        // creates the surface.
        if (surface_ != nullptr) {
            WindowActivatedEvent event(client.width, client.height);
            raise(event);
        } else {
            ensureSurface(client.width, client.height);
        }
        break;
    }
    case kInactive: {
        // A deactivation announced by onNcActivate is swallowed once: the mark is cleared and no
        // event is raised.
        if (nonClientInactive_) {
            nonClientInactive_ = false;
            return;
        }
        description_.window().captureMouse(false);
        WindowDeactivatedEvent event;
        raise(event);
        break;
    }
    default:
        break;
    }
}

// A hook of its own, so that the screen output is released on every deactivation, even one for
// which onActivate returned early.
void MainWindow::onScreenOutputActivate(std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
    if ((wParam & 0xFFFF) == kInactive && screenOutput_ != nullptr) screenOutput_->release();
}

void MainWindow::onNcActivate(std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
    nonClientInactive_ = wParam == 0;
}

// Only passes the request on; the window stays open until a listener acts on it.
void MainWindow::onClose(std::uint32_t, std::uintptr_t, std::intptr_t) {
    CloseRequestEvent event;
    raise(event);
}

void MainWindow::onCreate(std::uint32_t, std::uintptr_t, std::intptr_t) {
    // Held over the moves below, whose position messages are dispatched from within this call.
    // They do not take the lock again because the window is still hidden and onWindowPosChanged
    // returns before it would create a surface.
    os::WriteLock lock(surfaceLock_);
    if (surface_ != nullptr) return;
    platform::SdlWindow& window = description_.window();
    if (presenter_ == nullptr)
        windowPresenter_ = std::make_unique<graphics::SdlDibPresenter>(window.handle());
    // Without caption or border (the window was made borderless).  It stays
    // hidden until the application shows it: the activation that showing
    // brings is what starts the application's drawing, and an activation at
    // creation would come before anyone on the application thread listens.
    moveWindow(0, 0, 100, 100);
    // The desired size in the middle of the screen.
    const Size desired = desiredSize();
    // Without a display the screen counts as large as the window, so both offsets become 0.
    Size screen = desired;
    if (Display* shown = display()) {
        const Display::Metrics metrics = shown->metrics();
        screen = {metrics.width, metrics.height};
    }
    const std::int32_t left = (screen.width - desired.width) / 2;
    const std::int32_t top = (screen.height - desired.height) / 2;
    setBounds(os::Rect(left, top, left + desired.width, top + desired.height));
}

void MainWindow::onDestroy(std::uint32_t, std::uintptr_t, std::intptr_t) {
    SurfaceDestroyedEvent event;
    raise(event);
    {
        // Waits for the application thread to finish its drawing before the surface goes, and is
        // released before the presenter is destroyed.
        os::WriteLock lock(surfaceLock_);
        surface_.reset();
    }
    // The renderer goes before the window it draws into.
    windowPresenter_.reset();
}

// Keeps surface and size in step with the window: hiding or an empty size drops the surface,
// showing creates it, and a visible window is resized when its size differs from the last one
// told.
void MainWindow::onWindowPosChanged(std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
    const Size client = clientSize();
    if (wParam & kHideWindowFlag) {
        releaseSurface();
    } else if (wParam & kShowWindowFlag) {
        // Remembered here so that a later move at the same size raises no second resize event.
        lastWidth_ = client.width;
        lastHeight_ = client.height;
        ensureSurface(client.width, client.height);
        WindowResizedEvent event(client.width, client.height);
        raise(event);
    } else if (client.width != 0 && client.height != 0) {
        // A hidden window gets no surface; the message with the show flag creates it later.
        if (!description_.window().visible()) return;
        ensureSurface(client.width, client.height);
        if (client.width == lastWidth_ && client.height == lastHeight_) return;
        {
            // The lock keeps the size from changing during a drawing, and is released before the
            // event is raised.
            os::WriteLock lock(surfaceLock_);
            surface_->resize(client.width, client.height);
        }
        lastWidth_ = client.width;
        lastHeight_ = client.height;
        WindowResizedEvent event(client.width, client.height);
        raise(event);
    } else {
        releaseSurface();
    }
}

void MainWindow::onShowWindow(std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
    platform::SdlWindow& window = description_.window();
    switch (wParam) {
    case kShowHide:
        window.hide();
        break;
    case kShowMinimize:
        window.minimize();
        break;
    case kShowNormal:
        // Shown, restored and brought to the front.
        window.show();
        break;
    default:
        break;
    }
}

void MainWindow::onUpdateWindow(std::uint32_t, std::uintptr_t, std::intptr_t) {
    // Invalidates and paints by a direct dispatch, so the painting is over when the signal below
    // is set; that signal wakes the thread waiting in unlockAndHandOver.
    description_.invalidate();
    description_.dispatch(kMessagePaint);
    frameShown_.set();
}

void MainWindow::onSetBounds(std::uint32_t, std::uintptr_t, std::intptr_t lParam) {
    // A message without a payload is ignored. This runs on the window thread, so setBounds acts
    // directly and does not post again.
    if (lParam != 0) setBounds(payloadOf<os::Rect>(lParam));
}

}  // namespace app

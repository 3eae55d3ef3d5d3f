// The program's one native window.  On the window thread it turns pointer,
// wheel, touch, activation, size and paint messages into events and screen
// updates (each finger on a touch screen a pointer of its own); to the
// application thread it offers the back buffer every frame is drawn into
// and the hand-over that puts a finished frame on the screen.
//
// A frame: the application thread locks the back buffer (the write lock),
// draws, marks the frame pending and unlocks; the unlock posts the update
// message and waits up to kHandshakeTimeoutMs for the window thread, which
// paints at once (directly through the screen output when there is one,
// else through the presenter) and signals the waiting thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "app/window/NativeWindow.h"
#include "app/window/ScreenOutput.h"
#include "base/threads/Event.h"
#include "base/threads/RWLock.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
class Presenter;
class SdlDibPresenter;
}  // namespace graphics

namespace app {

class Display;
class WindowClassInfo;

class MainWindow final : public NativeWindow {
public:
    static constexpr std::uint32_t kHandshakeTimeoutMs = 100;
    // What the window shows while it has no back buffer.
    static constexpr graphics::Color kNoSurfaceFill = graphics::color::make(0, 0, 0);

    // How a frame's hand-over ended.
    enum class HandOver {
        NotPending,  // no frame was marked pending: nothing posted, no wait
        Shown,       // the window thread painted it
        TimedOut,    // the window thread did not paint within the timeout
        NoWindow,    // there is no window to paint it
    };

    // Adds the hooks; build it after the platform window.  Frames go to the
    // presenter, or, without one, into the SDL window; the screen output is
    // tried first when there is one.
    explicit MainWindow(WindowClassInfo& description, graphics::Presenter* presenter = nullptr,
                        std::unique_ptr<ScreenOutput> screenOutput = nullptr);
    ~MainWindow() override;

    // Any thread.
    Size clientSize() override;
    Bounds screenBounds() override;
    // From another thread the window is moved on the window thread, later.
    void setBounds(const os::Rect& rectangle) override;
    void setTitle(const os::String& text) override;
    void hide() override;
    void minimize() override;
    void show() override;
    WindowSurface* lockSurface() override;
    // unlockAndHandOver without its result.
    void unlockSurface() override;
    bool isForeground() override;

    // Releases the lock taken by lockSurface; when the frame was marked
    // pending, posts the update message and waits for the paint, at most
    // kHandshakeTimeoutMs.
    HandOver unlockAndHandOver();

    // The window's own presenter, made with the window; null without a window
    // or when frames go to the presenter given at construction.
    graphics::SdlDibPresenter* windowPresenter() { return windowPresenter_.get(); }
    // The display's size: the window covers the screen.
    Size desiredSize();
    // On the window thread.
    bool hasSurface() const { return surface_ != nullptr; }

private:
    Display* display();
    std::int32_t pixelFormat();
    void moveWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void ensureSurface(std::int32_t width, std::int32_t height);
    void releaseSurface();
    void present(const graphics::Painter& frame);
    void raise(os::EventBase& event) { eventDispatcher().dispatch(event); }

    void onPaint(std::uint32_t, std::uintptr_t, std::intptr_t);
    void onPointerDown(std::uint32_t, std::uintptr_t, std::intptr_t lParam);
    void onPointerMove(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam);
    void onPointerUp(std::uint32_t, std::uintptr_t, std::intptr_t lParam);
    void onSecondaryDown(std::uint32_t, std::uintptr_t, std::intptr_t lParam);
    void onSecondaryUp(std::uint32_t, std::uintptr_t, std::intptr_t lParam);
    void onWheel(std::uint32_t, std::uintptr_t wParam, std::intptr_t);
    void onTouchDown(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam);
    void onTouchMove(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam);
    void onTouchUp(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam);
    // The pointer id of a finger on the screen; 0 for one not known.
    std::int32_t fingerPointer(std::uintptr_t finger) const;
    void onActivate(std::uint32_t, std::uintptr_t wParam, std::intptr_t);
    void onClose(std::uint32_t, std::uintptr_t, std::intptr_t);
    void onCreate(std::uint32_t, std::uintptr_t, std::intptr_t);
    void onDestroy(std::uint32_t, std::uintptr_t, std::intptr_t);
    void onWindowPosChanged(std::uint32_t, std::uintptr_t wParam, std::intptr_t);
    void onNcActivate(std::uint32_t, std::uintptr_t wParam, std::intptr_t);
    void onShowWindow(std::uint32_t, std::uintptr_t wParam, std::intptr_t);
    void onUpdateWindow(std::uint32_t, std::uintptr_t, std::intptr_t);
    void onSetBounds(std::uint32_t, std::uintptr_t, std::intptr_t lParam);
    void onScreenOutputActivate(std::uint32_t, std::uintptr_t wParam, std::intptr_t);

    WindowClassInfo& description_;
    graphics::Presenter* presenter_;
    std::unique_ptr<graphics::SdlDibPresenter> windowPresenter_;
    std::unique_ptr<WindowSurface> surface_;
    // Re-entrant for the writer: creation holds it while the window is
    // moved, and the move makes the surface under it again.
    os::RWLock surfaceLock_;
    std::int32_t lastWidth_ = 0;
    std::int32_t lastHeight_ = 0;
    std::atomic<bool> drawing_{false};
    bool nonClientInactive_ = false;
    std::unique_ptr<ScreenOutput> screenOutput_;
    os::Event frameShown_{false, false};

    // The fingers on the screen, by pointer id: slot i is pointer
    // kFirstFingerPointer + i.  A finger keeps its id from touch to lift,
    // and a lifted finger's id is free for the next touch.  The window
    // thread's own.
    struct FingerSlot {
        std::uintptr_t finger = 0;
        bool down = false;
    };
    static constexpr std::int32_t kFirstFingerPointer = 2;
    // More than a hand's worth; further fingers are not told at all.
    static constexpr std::size_t kFingerSlots = 10;
    std::array<FingerSlot, kFingerSlots> fingers_{};
};

}  // namespace app

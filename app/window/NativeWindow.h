// The program's native window, seen from the application thread: the
// events it raises (pointer, activation, size, surface, close), its back
// buffer and the hand-over of finished frames.
#pragma once

#include <cstdint>
#include <memory>

#include "app/base/ScreenSize.h"
#include "base/geometry/Geometry.h"
#include "base/threads/EventDispatcher.h"
#include "graphics/raster/core/Painter.h"

namespace os {
class String;
}

namespace app {

// The back buffer every frame is drawn into.
class WindowSurface {
public:
    WindowSurface(std::int32_t format, std::int32_t width, std::int32_t height, std::uintptr_t nativeHandle)
        : format_(format), width_(width), height_(height), window_(nativeHandle) {}
    virtual ~WindowSurface() = default;
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    using Size = ScreenSize;
    virtual Size size() const { return {width_, height_}; }
    // Made on first use with the surface's format and size.
    virtual graphics::Painter& painter();
    virtual std::uintptr_t nativeHandle() const { return window_; }

    // Resizes the painter too, when it exists.
    void resize(std::int32_t width, std::int32_t height);
    std::int32_t format() const { return format_; }
    bool hasPainter() const { return painter_ != nullptr; }

    // 1 while a finished frame waits to be copied to the screen.
    std::int32_t pending = 0;

private:
    std::int32_t format_;
    std::int32_t width_;
    std::int32_t height_;
    std::unique_ptr<graphics::Painter> painter_;
    std::uintptr_t window_;
};

class NativeWindow {
public:
    using Size = ScreenSize;
    struct Bounds {
        std::int32_t x;
        std::int32_t y;
        std::int32_t width;
        std::int32_t height;
    };
    struct Scale {
        float x;
        float y;
    };

    NativeWindow() = default;
    virtual ~NativeWindow() = default;
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    virtual os::EventDispatcher& eventDispatcher() { return events_; }
    virtual Size clientSize() = 0;
    virtual Bounds screenBounds() = 0;
    // {left, top, right, bottom}.
    virtual void setBounds(const os::Rect& rectangle) = 0;
    virtual void setTitle(const os::String&) {}
    virtual void setBackground(std::uint32_t) {}
    // The three ask the window thread and return at once; any thread.
    virtual void hide() = 0;
    virtual void minimize() = 0;
    virtual void show() = 0;
    // The back buffer with the write lock held, or null (no lock held then).
    virtual WindowSurface* lockSurface() = 0;
    // Releases the lock; a frame marked pending is handed to the window
    // thread, and the caller waits a bounded time for it to reach the screen.
    virtual void unlockSurface() = 0;
    virtual bool isForeground() = 0;
    virtual Scale coordinateScale() { return {1.0f, 1.0f}; }

private:
    os::EventDispatcher events_;
};

}  // namespace app

// The windows the application runs modally: the map screen at the bottom,
// dialogs and menus pushed on top.  An overlay leaves the window below it
// visible, so drawing, repaint checks and screen sizes concern the top window
// and every window below it down to and including the first that is not an
// overlay.  Closing a window can close the windows below it (see pop).
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"

namespace graphics {
class Painter;
}

namespace app {

class Window;

class WindowStack {
public:
    WindowStack() = default;
    WindowStack(const WindowStack&) = delete;
    WindowStack& operator=(const WindowStack&) = delete;

    bool isEmpty() const { return windows_.size() == 0; }
    std::uint32_t count() const { return windows_.size(); }

    // The top window, or with firstOpaque the first window from the top down
    // that is not an overlay (null when all are); null when empty.
    Window* windowAt(bool firstOpaque) const;
    Window* top() const { return windowAt(false); }

    // The new top.  The modal run suspends the old top before and resumes
    // the new one (activateTop) once it is created, sized and shown.
    void push(Window* window);
    // Marks the stack for a full repaint and resumes the top window.
    void activateTop();
    // Suspends the top window.
    void deactivateTop();

    // setScreenSize on every visible window, top first.
    void broadcastToWindows(std::int32_t width, std::int32_t height);
    bool hasWindow(const Window* window) const;
    // Whether the window is anywhere on the stack, hidden under others or not.
    bool contains(const Window* window) const;
    // Whether a repaint is due: the full-repaint mark, or a visible window
    // that needs one for the rectangle.  False when empty.
    bool anyVisibleIntersects(const os::Rect& damaged) const;
    // Paints the visible windows bottom first and clears the full-repaint mark.
    void drawVisible(graphics::Painter& painter);
    // drawVisible when forced or when a repaint is due; whether it painted.
    bool paint(graphics::Painter& painter, const os::Rect& damaged, bool force);

    // Takes the top window off: it is suspended and its timers killed.  When
    // it closed with kCloseWithParent or kCloseAll and the window now on top
    // closes with it, that window is marked closed, with result 0 or
    // kCloseAll, and its own modal run will pop it in turn.  Otherwise the
    // visible windows get the screen size and the new top is resumed.  False
    // when the stack was or became empty.
    bool pop(std::int32_t screenWidth, std::int32_t screenHeight);
    // Suspends, kills the timers of and removes every window, top first.
    void clear();
    // clear, each window marked closed with the result first, so that a
    // modal run over any of them ends with it.
    void closeAll(std::int32_t result);

    bool needsFullRepaint() const { return fullRepaint_; }

private:
    // Index of the lowest visible window; the stack is not empty.
    std::uint32_t lowestVisible() const;

    os::Vector<Window*> windows_;  // bottom first
    bool fullRepaint_ = false;
};

}  // namespace app

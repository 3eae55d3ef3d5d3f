/*
 * Holds the windows in order, the top one at the back, and runs their resizing, painting and
 * closing. Resizing, painting and damage checks cover one span, from the topmost window that is
 * not an overlay up to the back. Windows below it miss size changes, so pop sends the screen size
 * before it resumes the new top.
 */
#include "app/base/WindowStack.h"

#include <new>

#include "app/window/Window.h"

namespace app {

Window* WindowStack::windowAt(bool firstOpaque) const {
    if (isEmpty()) return nullptr;
    if (!firstOpaque) return windows_.back();
    for (std::uint32_t i = windows_.size(); i-- > 0;)
        if (!windows_[i]->isOverlay()) return windows_[i];
    return nullptr;
}

void WindowStack::push(Window* window) {
    if (!windows_.pushBack(window)) throw std::bad_alloc();
}

void WindowStack::activateTop() {
    if (isEmpty()) return;
    fullRepaint_ = true;
    windows_.back()->resume();
}

void WindowStack::deactivateTop() {
    if (!isEmpty()) windows_.back()->suspend();
}

// Walks down past overlays to the first window that is not one, or to index 0 if all are: for
// opaque, opaque, overlay, overlay it goes from 3 to 1. The stack must not be empty, or size() - 1
// wraps.
std::uint32_t WindowStack::lowestVisible() const {
    std::uint32_t i = windows_.size() - 1;
    while (i > 0 && windows_[i]->isOverlay()) --i;
    return i;
}

void WindowStack::broadcastToWindows(std::int32_t width, std::int32_t height) {
    if (isEmpty()) return;
    const std::uint32_t lowest = lowestVisible();
    for (std::uint32_t i = windows_.size(); i-- > lowest;) windows_[i]->setScreenSize(width, height);
}

bool WindowStack::contains(const Window* window) const {
    for (std::uint32_t i = 0; i < windows_.size(); ++i)
        if (windows_[i] == window) return true;
    return false;
}

bool WindowStack::hasWindow(const Window* window) const {
    if (isEmpty()) return false;
    const std::uint32_t lowest = lowestVisible();
    for (std::uint32_t i = windows_.size(); i-- > lowest;)
        if (windows_[i] == window) return true;
    return false;
}

bool WindowStack::anyVisibleIntersects(const os::Rect& damaged) const {
    if (isEmpty()) return false;
    if (fullRepaint_) return true;
    const std::uint32_t lowest = lowestVisible();
    for (std::uint32_t i = windows_.size(); i-- > lowest;)
        if (windows_[i]->needsRepaint(damaged)) return true;
    return false;
}

void WindowStack::drawVisible(graphics::Painter& painter) {
    // Cleared before painting, so an activateTop called from within a paint still forces the next
    // one.
    fullRepaint_ = false;
    if (isEmpty()) return;
    for (std::uint32_t i = lowestVisible(); i < windows_.size(); ++i) windows_[i]->paint(painter);
}

bool WindowStack::paint(graphics::Painter& painter, const os::Rect& damaged, bool force) {
    if (!force && !anyVisibleIntersects(damaged)) return false;
    drawVisible(painter);
    return true;
}

bool WindowStack::pop(std::int32_t screenWidth, std::int32_t screenHeight) {
    if (isEmpty()) return false;
    Window* closing = windows_.back();
    deactivateTop();
    closing->killTimers();
    windows_.popBack();
    if (isEmpty()) return false;

    Window* below = windows_.back();
    // kCloseAll travels down one window per pop while the window below agrees to closesWithChild;
    // kCloseWithParent is handed on as 0. The window below is only marked here, neither resized
    // nor resumed.
    if ((closing->result == Window::kCloseWithParent || closing->result == Window::kCloseAll) &&
        below->closesWithChild()) {
        below->closed = true;
        below->result = closing->result == Window::kCloseAll ? Window::kCloseAll : 0;
        return true;
    }
    broadcastToWindows(screenWidth, screenHeight);
    activateTop();
    return true;
}

void WindowStack::clear() {
    while (!isEmpty()) {
        Window* window = windows_.back();
        deactivateTop();
        window->killTimers();
        windows_.popBack();
    }
}

void WindowStack::closeAll(std::int32_t result) {
    // All windows are marked before clear suspends the first, so suspend finds closed and result
    // already set.
    for (std::uint32_t i = 0; i < windows_.size(); ++i) {
        windows_[i]->closed = true;
        windows_[i]->result = result;
    }
    clear();
}

}  // namespace app

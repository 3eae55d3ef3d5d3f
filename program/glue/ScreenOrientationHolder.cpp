/*
 * Holds the screen's orientation through a DisplayRotation and gives it back on release. The held_
 * flag pairs the two calls, while the window events keep active_, which decides whether hold()
 * asks the rotation at once.
 */
#include "program/glue/ScreenOrientationHolder.h"

#include "app/events/WindowEvents.h"
#include "app/window/Display.h"
#include "app/window/PlatformWindow.h"

namespace program {

DesktopRotation& DesktopRotation::instance() {
    static DesktopRotation rotation;
    return rotation;
}

std::int32_t DesktopRotation::current() {
    app::PlatformWindow* platform = app::PlatformWindow::instance();
    app::Display* display = platform != nullptr ? platform->display() : nullptr;
    return display != nullptr ? display->currentOrientation() : app::Display::kOrientationUnknown;
}

// The desktop does not turn its screen, so an active holder's hold() ends without being noted.
bool DesktopRotation::set(std::int32_t, bool) { return false; }

void DesktopRotation::restore() {}

// state is kept by reference and read at each hold, so the caller's flag must outlive the holder.
ScreenOrientationHolder::ScreenOrientationHolder(os::EventDispatcher& events, bool active, const bool& state,
                                                 DisplayRotation& rotation)
    : state_(state), rotation_(rotation), active_(active) {
    connections_.add(events, &ScreenOrientationHolder::onResumed);
    connections_.add(events, &ScreenOrientationHolder::onSuspended);
}

ScreenOrientationHolder::~ScreenOrientationHolder() {
    // Disconnected first, so no event can take a new hold during the release.
    connections_.clear();
    release();
}

void ScreenOrientationHolder::hold() {
    // The application has set an orientation of its own: that one stays.
    if (state_) return;
    if (active_ && !rotation_.set(rotation_.current(), state_)) return;
    // In the background the hold is only noted; resuming takes it.
    held_ = true;
}

void ScreenOrientationHolder::release() {
    // Without a hold there is nothing to restore, so a second release does nothing.
    if (!held_) return;
    rotation_.restore();
    held_ = false;
}

void ScreenOrientationHolder::onResumed(app::ApplicationResumedEvent&) {
    active_ = true;
    if (held_) hold();
}

void ScreenOrientationHolder::onSuspended(app::ApplicationSuspendedEvent&) {
    active_ = false;
    if (held_) release();
}

}  // namespace program

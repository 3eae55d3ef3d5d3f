// Keeps the display in the orientation it has while the splash screen
// covers the start-up, so that a turn of the device does not rebuild the
// skin half-way.  A hold asked for before the main window shows is only
// noted, and taken when the program first resumes; going to the background
// lets it go.
#pragma once

#include <cstdint>

#include "base/threads/EventHandlers.h"

namespace app {
struct ApplicationResumedEvent;
struct ApplicationSuspendedEvent;
}  // namespace app

namespace os {
class EventDispatcher;
}  // namespace os

namespace program {

// The platform's side of turning the display.
class DisplayRotation {
public:
    virtual ~DisplayRotation() = default;
    // The display's orientation now: 0, 1, 2 or 4, and
    // app::Display::kOrientationUnknown when it cannot be read.
    virtual std::int32_t current() = 0;
    // Sets and keeps the orientation; false when the platform refused.
    // state is the application base's orientation state.
    virtual bool set(std::int32_t orientation, bool state) = 0;
    // Gives the display back the orientation it had before.
    virtual void restore() = 0;
};

// The rotation of this port: the desktop turns the display, so a request to
// set one reports failure and there is nothing to give back.  The current
// orientation is the display's own answer.
class DesktopRotation final : public DisplayRotation {
public:
    static DesktopRotation& instance();
    std::int32_t current() override;
    bool set(std::int32_t orientation, bool state) override;
    void restore() override;
};

class ScreenOrientationHolder {
public:
    // events carries the application's resumed and suspended events;
    // active tells whether the main window has been shown; state is the
    // application base's orientation state, read on each hold.  All three
    // and rotation must outlive the holder.
    ScreenOrientationHolder(os::EventDispatcher& events, bool active, const bool& state,
                            DisplayRotation& rotation);
    ~ScreenOrientationHolder();
    ScreenOrientationHolder(const ScreenOrientationHolder&) = delete;
    ScreenOrientationHolder& operator=(const ScreenOrientationHolder&) = delete;

    void hold();
    void release();

    bool isHeld() const { return held_; }
    bool isActive() const { return active_; }

private:
    void onResumed(app::ApplicationResumedEvent& event);
    void onSuspended(app::ApplicationSuspendedEvent& event);

    const bool& state_;
    DisplayRotation& rotation_;
    bool held_ = false;
    bool active_ = false;
    os::EventConnections connections_{this};
};

}  // namespace program

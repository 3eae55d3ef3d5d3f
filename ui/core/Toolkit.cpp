/*
 * Passes widget requests on to the installed seams, and for timers and the window stack falls back
 * to the application object. Each timer call picks its source afresh, so an id means something
 * only to the source that was installed when it was started.
 */
#include "ui/core/Toolkit.h"

#include <climits>

#include "app/base/ApplicationBase.h"
#include "app/window/Window.h"

namespace ui {

void Toolkit::requestRepaint() {
    if (repaintRequest_) repaintRequest_();
}

void Toolkit::playKeyClick() {
    if (keyClick_) keyClick_();
}

std::int32_t Toolkit::startTimer(std::uint32_t periodMs, os::Functor* target) {
    if (timers_) return timers_->start(periodMs, target);
    app::ApplicationBase* application = app::ApplicationBase::instance();
    return application ? application->startTimer(periodMs, target) : -1;
}

void Toolkit::killTimer(std::int32_t& id) {
    if (id == -1) return;
    if (timers_) {
        timers_->kill(id);
    } else if (app::ApplicationBase* application = app::ApplicationBase::instance()) {
        application->killTimer(id);
    }
    id = -1;
}

app::Window* Toolkit::topWindow() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    return application ? application->topWindow() : nullptr;
}

void Toolkit::changeAnimationCount(std::int32_t delta) { changeAnimationCount(topWindow(), delta); }

bool Toolkit::changeAnimationCount(app::Window* window, std::int32_t delta) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    // Membership is settled first, because reading animations through a pointer to a deleted
    // window would be undefined.
    const bool held = window && application && application->windowStack().contains(window);
    if (held) {
        // Summed in 64 bits so that neither end overflows: count 1 with delta -3 gives -2 and is
        // stored as 0.
        const std::int64_t count = static_cast<std::int64_t>(window->animations) + delta;
        window->animations = count < 0 ? 0 : count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
    }
    if (delta < 0) requestRepaint();
    return held;
}

}  // namespace ui

/*
 * Moves a map view on timer ticks. A tick enters through invoke() and onTimer(), which runs the
 * subclass's step(), kills the timer once that step reports the end, and then tells the listener.
 * The constructors start no timer, so restart() or takeOver() has to follow. A fling pans by its
 * momentum, while a move eases the view towards a stored target and may correct each step to hold
 * a focus point still.
 */
#include "screens/mapscreen/MapAnimations.h"

#include "app/base/ApplicationBase.h"
#include "settings/Settings.h"

namespace screens {

namespace {

class ApplicationTimers final : public AnimationTimers {
public:
    std::int32_t start(std::uint32_t periodMs, os::Functor* target) override {
        app::ApplicationBase* application = app::ApplicationBase::instance();
        return application != nullptr ? application->startTimer(periodMs, target) : -1;
    }
    // Without an application the id is still cleared, so running() turns false.
    void kill(std::int32_t& id) override {
        app::ApplicationBase* application = app::ApplicationBase::instance();
        if (application != nullptr) {
            application->killTimer(id);
            return;
        }
        id = -1;
    }
};

// Above this level the orientation mode 4 turns the view.
constexpr std::int32_t kTurnedAboveLevel = 20;

}  // namespace

AnimationTimers& AnimationTimers::application() {
    static ApplicationTimers timers;
    return timers;
}

// Mode 4 compares strictly: level 20 is not rotated, level 21 is.
bool viewIsRotated(const render::MapViewport& view) {
    const std::int32_t mode = settings::Settings::instance().MapOrientation.get();
    return mode == 3 || (mode == 4 && view.scaleLevel() > kTurnedAboveLevel);
}

// --- ViewAnimation ------------------------------------------------------------------------------

ViewAnimation::ViewAnimation(render::MapViewport& view, AnimationListener* listener, AnimationArea& area,
                             AnimationTimers* timers)
    : view_(view),
      listener_(listener),
      area_(area),
      timers_(timers ? *timers : AnimationTimers::application()) {}

ViewAnimation::~ViewAnimation() { timers_.kill(timer_); }

void ViewAnimation::invoke(std::int32_t messageId, std::intptr_t) { onTimer(messageId); }

void ViewAnimation::onTimer(std::int32_t) {
    // The timer is killed before the listener is told, so the listener already finds running()
    // false on the last step.
    const bool finished = step();
    if (finished) timers_.kill(timer_);
    // Last: the listener may destroy a finished animation.
    if (listener_ != nullptr) listener_->animationStepped(*this, finished);
}

void ViewAnimation::takeOver(ViewAnimation* previous) {
    // This call may report a finish, and the listener may then destroy previous, so previous must
    // not be used after it. It also comes before restart(), so a move compares its target with the
    // view as the last step left it.
    if (previous != nullptr) previous->onTimer(previous->timer_);
    restart();
}

void ViewAnimation::restartTimer() {
    // Without this kill the old id would be overwritten and its timer could no longer be stopped.
    timers_.kill(timer_);
    timer_ = timers_.start(kPeriodMs, this);
}

// --- FlingAnimation -----------------------------------------------------------------------------

FlingAnimation::FlingAnimation(render::MapViewport& view, AnimationListener* listener, AnimationArea& area,
                               float vx, float vy, std::int32_t startX, std::int32_t startY,
                               AnimationTimers* timers)
    : ViewAnimation(view, listener, area, timers), start_{startX, startY} {
    momentum_.start(vx, vy, kDecay);
}

bool FlingAnimation::step() {
    if (momentum_.isRunning()) {
        const ui::ScrollDelta offset = momentum_.step();
        // With a start of (240, 200) and an offset of (18, -9), the map is dragged to (258, 191).
        const os::Point to{start_.x + offset.dx, start_.y + offset.dy};
        view_.panByScreenDelta(area_.positionStore(), start_, to);
        area_.setViewMoved();
    }
    // Asked again after the step, so the tick on which the momentum dies out already reports the
    // end.
    return !momentum_.isRunning();
}

bool FlingAnimation::stop() {
    if (!momentum_.isRunning()) return false;
    // The timer keeps running; the next tick pans nothing, reports the finish and kills it.
    momentum_.stop();
    return true;
}

// --- ViewMoveAnimation --------------------------------------------------------------------------

ViewMoveAnimation::ViewMoveAnimation(render::MapViewport& view, AnimationListener* listener,
                                     AnimationArea& area, const render::MapViewport& target,
                                     AnimationTimers* timers)
    : ViewAnimation(view, listener, area, timers), target_(target) {}

bool ViewMoveAnimation::step() { return moveTowards(settings::Settings::instance().SmoothZoom.get()); }

bool ViewMoveAnimation::moveTowards(bool smooth) {
    view_.animateTowards(target_, area_.size(), area_.units(), smooth);
    return !view_.differs(target_);
}

void ViewMoveAnimation::finish() {
    // The call is virtual, so a zoom around a point keeps its focus in place here too.
    moveTowards(false);
    timers_.kill(timer_);
}

void ViewMoveAnimation::restart() {
    // When nothing differs no tick comes and the listener hears nothing, so an owner should check
    // running() afterwards.
    if (view_.differs(target_)) restartTimer();
}

// --- ZoomAroundPointAnimation -------------------------------------------------------------------

ZoomAroundPointAnimation::ZoomAroundPointAnimation(render::MapViewport& view, AnimationListener* listener,
                                                   AnimationArea& area, const render::MapViewport& target,
                                                   const os::Point& focus, AnimationTimers* timers)
    : ViewMoveAnimation(view, listener, area, target, timers), focus_(focus) {}

bool ZoomAroundPointAnimation::moveTowards(bool smooth) {
    os::Rect visible;
    view_.visibleMapRect(area_.size(), visible);
    // Decided anew on every step, so a zoom can change to the plain move midway.
    if (viewIsRotated(view_) || !view_.isPointVisible(visible, focus_))
        return ViewMoveAnimation::moveTowards(smooth);

    os::Point before;
    view_.mapToScreenInt(focus_.x, focus_.y, before);
    // The result is taken before the pan below, which can shift the center off the target's;
    // comparing afterwards could keep the move from ever finishing.
    const bool finished = ViewMoveAnimation::moveTowards(smooth);
    os::Point after;
    view_.mapToScreenInt(focus_.x, focus_.y, after);
    // If the step moved the focus from (100, 80) to (104, 83), this drags the map back by (-4,
    // -3).
    view_.panByScreenDelta(area_.positionStore(), after, before);
    return finished;
}

}  // namespace screens

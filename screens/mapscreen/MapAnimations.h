// Animations of a map view driven by a timer: the fling that keeps a dragged
// map moving after the finger is lifted, the smooth move of a view towards a
// target view (zoom buttons and keys), and that move while one map point
// stays still on the screen.  Each step changes the view itself; the owner
// (a map control) hears after every step whether the animation finished and
// redraws on its own.
//
// A fling's steps catch up in 10 ms steps from its last one, so its speed
// does not depend on how punctual the 16 ms timer is.  Timers are served on
// the application thread, so steps and drawing never overlap.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/system/Functor.h"
#include "render/view/MapViewport.h"
#include "ui/lists/KineticScroller2D.h"

namespace os {
class UnitPreferences;
}

namespace screens {

class ViewAnimation;

// The timers an animation runs on; the application's unless a test hands
// its own.
class AnimationTimers {
public:
    virtual ~AnimationTimers() = default;
    // The target is invoked with the timer id at each expiry; -1 when no
    // timer can run.
    virtual std::int32_t start(std::uint32_t periodMs, os::Functor* target) = 0;
    // Nothing for -1; sets the id to -1.
    virtual void kill(std::int32_t& id) = 0;

    // The application's timers (none while there is no application).
    static AnimationTimers& application();
};

// Told after every step of the animation whether it finished; the owner
// redraws, and destroys a finished animation (also from inside this call).
class AnimationListener {
public:
    virtual ~AnimationListener() = default;
    virtual void animationStepped(ViewAnimation& animation, bool finished) = 0;
};

// The drawing area of the animated view.
class AnimationArea {
public:
    virtual ~AnimationArea() = default;
    // The screen size of the view in pixels.
    virtual os::Point size() const = 0;
    virtual const os::UnitPreferences& units() const = 0;
    // The view was moved by a pan: the next frame is drawn in full.
    virtual void setViewMoved() = 0;
    // Where a panned view's new center is kept (the application's map
    // position store); null for none.
    virtual render::MapViewportListener* positionStore() { return nullptr; }
};

class ViewAnimation : public os::Functor {
public:
    static constexpr std::uint32_t kPeriodMs = 16;

    // Kills the timer.
    ~ViewAnimation() override;
    ViewAnimation(const ViewAnimation&) = delete;
    ViewAnimation& operator=(const ViewAnimation&) = delete;

    // One step; the timer stops when it finished, and the listener hears
    // the result either way.
    virtual void onTimer(std::int32_t timerId);
    // One step of the view; true when finished.
    virtual bool step() = 0;
    // The previous animation (or null) finishes its current step with one
    // more timer call, then this one (re)starts.  The owner destroys the
    // previous one right after.
    virtual void takeOver(ViewAnimation* previous);
    // Ends the motion; true when there was one to end.
    virtual bool stop() { return false; }
    virtual void restart() = 0;

    std::int32_t timerId() const { return timer_; }
    bool running() const { return timer_ != -1; }

    // A timer expiry.
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

protected:
    // view, listener and area must outlive the animation; timers null: the
    // application's.
    ViewAnimation(render::MapViewport& view, AnimationListener* listener, AnimationArea& area,
                  AnimationTimers* timers);
    // Kills the running timer and starts a new one of kPeriodMs.
    void restartTimer();

    render::MapViewport& view_;
    AnimationListener* listener_;
    std::int32_t timer_ = -1;
    AnimationArea& area_;
    AnimationTimers& timers_;
};

class FlingAnimation : public ViewAnimation {
public:
    // Each 10 ms step keeps this much of the speed.
    static constexpr float kDecay = 0.94f;

    // Velocities in pixels per millisecond from the release; start in
    // screen pixels.
    FlingAnimation(render::MapViewport& view, AnimationListener* listener, AnimationArea& area, float vx,
                   float vy, std::int32_t startX, std::int32_t startY, AnimationTimers* timers = nullptr);

    bool step() override;
    bool stop() override;
    void restart() override { restartTimer(); }

    const ui::KineticScroller2D& momentum() const { return momentum_; }

private:
    ui::KineticScroller2D momentum_;
    os::Point start_;
};

class ViewMoveAnimation : public ViewAnimation {
public:
    ViewMoveAnimation(render::MapViewport& view, AnimationListener* listener, AnimationArea& area,
                      const render::MapViewport& target, AnimationTimers* timers = nullptr);

    // Towards the target by one step, with the "SmoothZoom" choice.
    bool step() override;
    // Only while the view differs from the target.
    void restart() override;
    // The view reaches the target at once and the timer stops, without a
    // word to the listener: for an owner that takes the view over in the
    // middle of the move (a press on the map).
    void finish();

    const render::MapViewport& target() const { return target_; }

protected:
    // One step towards the target; eased only when smooth.  True when the
    // view arrived.
    virtual bool moveTowards(bool smooth);

    render::MapViewport target_;
};

// The move of a zoom around a map point (a pinch, a double tap): the target
// is the current view at the wanted scale.
class ZoomAroundPointAnimation : public ViewMoveAnimation {
public:
    ZoomAroundPointAnimation(render::MapViewport& view, AnimationListener* listener, AnimationArea& area,
                             const render::MapViewport& target, const os::Point& focus,
                             AnimationTimers* timers = nullptr);

protected:
    // While the view is not rotated and the focus is in sight the focus
    // keeps its screen position; otherwise the plain move, around the
    // view's anchor.
    bool moveTowards(bool smooth) override;

private:
    os::Point focus_;
};

// The map orientation turns the view: mode 3, or mode 4 above level 20.
bool viewIsRotated(const render::MapViewport& view);

}  // namespace screens

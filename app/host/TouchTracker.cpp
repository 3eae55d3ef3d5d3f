#include "app/host/TouchTracker.h"

#include <cmath>

#include "app/events/WindowEvents.h"
#include "app/host/TimerService.h"
#include "app/window/Display.h"
#include "app/window/NativeWindow.h"
#include "app/window/Window.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"

namespace app {

namespace {

// How far apart two coordinates are, without overflow for any pair.
std::int64_t distance(std::int32_t a, std::int32_t b) {
    const std::int64_t d = static_cast<std::int64_t>(a) - b;
    return d < 0 ? -d : d;
}

}  // namespace

// --- The long-press detector ----------------------------------------------

TouchTracker::LongPressDetector::LongPressDetector(TimerService& timers, std::int32_t tolerance)
    : timers_(timers), tolerance_(tolerance), connections_(this) {}

// The timer service must not call a detector that is gone.
TouchTracker::LongPressDetector::~LongPressDetector() { killTimer(); }

void TouchTracker::LongPressDetector::connect(os::EventDispatcher& source, os::EventQueue& queue) {
    connections_.addQueued<&LongPressDetector::onPointerDown>(source, queue);
    connections_.addQueued<&LongPressDetector::onPointerMove>(source, queue);
    connections_.addQueued<&LongPressDetector::onPointerUp>(source, queue);
    connections_.addQueued<&LongPressDetector::onWindowResized>(source, queue);
}

void TouchTracker::LongPressDetector::setWindow(Window* window) {
    cancel();
    window_ = window;
}

void TouchTracker::LongPressDetector::invoke(std::int32_t, std::intptr_t) {
    cancel();
    if (window_ == nullptr) return;
    try {
        window_->pointerHold(pressX_, pressY_);
    } catch (const os::Exception&) {
        // The window's failure is its own; the tracker goes on.
    }
}

void TouchTracker::LongPressDetector::onPointerDown(PointerDownEvent& event) {
    // Another finger while one is watched: this is no long press any more.
    if (timerId_ != -1 || heldPointer_ != 0) {
        cancel();
        return;
    }
    heldPointer_ = event.pointerId();
    arm(event.x, event.y);
}

void TouchTracker::LongPressDetector::onPointerMove(PointerMoveEvent& event) {
    if (heldPointer_ == 0 || event.pointerId() != heldPointer_ || timerId_ == -1) return;
    if (distance(event.x, pressX_) < tolerance_ && distance(event.y, pressY_) < tolerance_) return;
    killTimer();
    arm(event.x, event.y);
}

void TouchTracker::LongPressDetector::onPointerUp(PointerUpEvent& event) {
    if (event.pointerId() == heldPointer_) cancel();
}

void TouchTracker::LongPressDetector::onWindowResized(WindowResizedEvent&) { cancel(); }

void TouchTracker::LongPressDetector::arm(std::int32_t x, std::int32_t y) {
    pressX_ = x;
    pressY_ = y;
    timerId_ = timers_.startTimer(kLongPressMs, this);
}

void TouchTracker::LongPressDetector::cancel() {
    killTimer();
    heldPointer_ = 0;
}

void TouchTracker::LongPressDetector::killTimer() {
    if (timerId_ == -1) return;
    timers_.killTimer(timerId_);
    timerId_ = -1;
}

// --- The tracker ------------------------------------------------------------

TouchTracker::TouchTracker(Display& display, os::EventPump& pump, TimerService& timers, os::TickSource* ticks)
    : EventQueue(&pump, 0),
      connections_(this),
      detector_(timers, display.metrics().dotsPerInch / 5),
      ticks_(ticks) {
    os::EventDispatcher& source = display.mainWindow()->eventDispatcher();
    connections_.addQueued<&TouchTracker::onPointerDown>(source, *this);
    connections_.addQueued<&TouchTracker::onPointerMove>(source, *this);
    connections_.addQueued<&TouchTracker::onPointerUp>(source, *this);
    connections_.addQueued<&TouchTracker::onWindowResized>(source, *this);
    connections_.addQueued<&TouchTracker::onSecondaryDown>(source, *this);
    connections_.addQueued<&TouchTracker::onSecondaryMove>(source, *this);
    connections_.addQueued<&TouchTracker::onSecondaryUp>(source, *this);
    // Subscribed after the tracker's own handlers, so that in each pump step
    // the detector sees an event after the tracker did.
    detector_.connect(source, *this);
}

TouchTracker::~TouchTracker() {
    leavePump();
    connections_.clear();
    detector_.disconnect();
}

void TouchTracker::activate(Window* window) {
    pointerCount_ = 0;
    window_ = window;
    ++generation_;
    detector_.setWindow(window);
}

void TouchTracker::finish() {
    Window* window = window_;
    if (pointerCount_ == 2) {
        pointerCount_ = 1;
        if (window != nullptr) {
            try {
                window->twoFingerUp(second_.x, second_.y);
            } catch (const os::Exception&) {
            }
        }
    }
    if (pointerCount_ == 1) {
        pointerCount_ = 0;
        if (window != nullptr) {
            try {
                window->pointerUp(first_.x, first_.y);
            } catch (const os::Exception&) {
            }
        }
    }
    pointerCount_ = 0;
}

void TouchTracker::onPointerDown(PointerDownEvent& event) {
    if (!accepting()) return;
    try {
        if (pointerCount_ == 0) {
            first_ = {event.x, event.y, event.pointerId()};
            firstNowX_ = event.x;
            firstNowY_ = event.y;
            pointerCount_ = 1;
            ++generation_;
            hadSecondPointer_ = false;
            sampleCount_ = 0;
            addSample(event.x, event.y);
            window_->pointerDown(event.x, event.y);
        } else if (pointerCount_ == 1) {
            second_ = {event.x, event.y, event.pointerId()};
            // The pinch starts from where the first finger is by now, not
            // where it went down.
            first_.x = firstNowX_;
            first_.y = firstNowY_;
            pointerCount_ = 2;
            hadSecondPointer_ = true;
            window_->twoFingerDown(first_.x, first_.y, second_.x, second_.y);
        }
    } catch (const os::Exception&) {
    }
}

void TouchTracker::onPointerMove(PointerMoveEvent& event) {
    if (!accepting() || pointerCount_ == 0) return;
    const std::int32_t id = event.pointerId();
    try {
        if (pointerCount_ == 1) {
            if (id != first_.id) return;
            addSample(event.x, event.y);
            firstNowX_ = event.x;
            firstNowY_ = event.y;
            // Compared with where the pointer went down, which stays stored:
            // a burst of moves that ends back there reports nothing.
            if (event.x == first_.x && event.y == first_.y) return;
            window_->pointerMove(event.x, event.y, Window::kPointerContact);
            return;
        }
        Pointer* moved = nullptr;
        if (id == first_.id)
            moved = &first_;
        else if (id == second_.id)
            moved = &second_;
        if (moved == nullptr) return;
        if (event.x == moved->x && event.y == moved->y) return;
        *moved = {event.x, event.y, id};
        window_->twoFingerMove(first_.x, first_.y, second_.x, second_.y);
    } catch (const os::Exception&) {
    }
}

void TouchTracker::onPointerUp(PointerUpEvent& event) {
    if (!accepting() || pointerCount_ == 0) return;
    const std::int32_t id = event.pointerId();
    try {
        if (pointerCount_ == 1) {
            if (id != first_.id) return;
            pointerCount_ = 0;
            // Measured before the window takes its time over the release.
            float vx = 0.0f;
            float vy = 0.0f;
            const bool flung = releaseVelocity(event.x, event.y, vx, vy);
            const std::uint32_t generation = generation_;
            window_->pointerUp(event.x, event.y);
            // The window may have run a modal window of its own in there;
            // then the tracker has moved on and this throw is stale.
            if (flung && generation == generation_ && accepting()) window_->fling(event.x, event.y, vx, vy);
            return;
        }
        if (id != first_.id && id != second_.id) return;
        const std::int32_t other = id == first_.id ? second_.id : first_.id;
        // The other finger left as well before this lift was handled: no
        // finger stays to carry on as a press, and its release is part of
        // this ending.
        if (removeQueued(PointerUpEvent::staticClassId(), static_cast<std::uint32_t>(other))) {
            pointerCount_ = 0;
            window_->twoFingerUp(kNoFingerLeft, kNoFingerLeft);
            return;
        }
        if (id == first_.id) first_ = second_;
        pointerCount_ = 1;
        window_->twoFingerUp(first_.x, first_.y);
    } catch (const os::Exception&) {
    }
}

void TouchTracker::onWindowResized(WindowResizedEvent&) {
    if (!accepting()) return;
    finish();
}

void TouchTracker::onSecondaryDown(SecondaryDownEvent& event) {
    if (!accepting()) return;
    try {
        window_->pointerSignal2(event.x, event.y);
    } catch (const os::Exception&) {
    }
}

void TouchTracker::onSecondaryMove(SecondaryMoveEvent& event) {
    if (!accepting()) return;
    try {
        window_->pointerMove(event.x, event.y, Window::kPointerNoContact);
    } catch (const os::Exception&) {
    }
}

void TouchTracker::onSecondaryUp(SecondaryUpEvent& event) {
    if (!accepting()) return;
    try {
        window_->pointerSignal1(event.x, event.y);
    } catch (const os::Exception&) {
    }
}

std::uint32_t TouchTracker::now() const { return ticks_ != nullptr ? ticks_->ticks() : os::getTickCount(); }

void TouchTracker::addSample(std::int32_t x, std::int32_t y) {
    samples_[head_] = {now(), x, y};
    head_ = (head_ + 1) % kSampleCapacity;
    if (sampleCount_ < kSampleCapacity) ++sampleCount_;
}

bool TouchTracker::releaseVelocity(std::int32_t x, std::int32_t y, float& vx, float& vy) {
    if (hadSecondPointer_) return false;
    addSample(x, y);
    const Sample& newest = samples_[(head_ + kSampleCapacity - 1) % kSampleCapacity];
    const Sample* oldest = &newest;
    for (std::uint32_t back = 1; back < sampleCount_; ++back) {
        const Sample& sample = samples_[(head_ + kSampleCapacity - 1 - back) % kSampleCapacity];
        // Tick differences are taken modulo 2^32, so the counter may wrap.
        if (newest.time - sample.time > kFlingSpanMs) break;
        oldest = &sample;
    }
    const std::uint32_t span = newest.time - oldest->time;
    if (span == 0) return false;
    const double dx = static_cast<double>(newest.x) - oldest->x;
    const double dy = static_cast<double>(newest.y) - oldest->y;
    if (std::hypot(dx, dy) / span < kMinFlingSpeed) return false;
    vx = static_cast<float>(dx / span);
    vy = static_cast<float>(dy / span);
    return true;
}

}  // namespace app

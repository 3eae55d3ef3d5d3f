// Turns the main window's pointer events into the pointer calls of the
// window on top of the window stack, on the application thread.
//
// The tracker is a queue of the host's pump: its handlers listen on the
// main window's dispatcher, so the events raised on the window thread are
// copied into it (consecutive moves of a pointer merged while they wait)
// and handled one per pump step.  It follows up to two pressed pointers:
// the first goes to pointerDown / pointerMove / pointerUp, a second turns
// the sequence into a two-finger one, a third is ignored.  Lifting one of
// two fingers ends the two-finger sequence with twoFingerUp at the finger
// that stays, which goes on as a single pointer (its release is a
// pointerUp); when both have been lifted by the time the tracker comes to
// the first lift, twoFingerUp gets (kNoFingerLeft, kNoFingerLeft) and
// nothing follows.  A pointer that
// stays within a fifth of an inch for a second is reported by pointerHold,
// and a single pointer released while moving is thrown on: fling follows
// its pointerUp, with the velocity of its last 100 ms.
//
// Only a single pointer's moves matter for the long press and the fling;
// what a movement means beyond that is the window's business.
#pragma once

#include <array>
#include <cstdint>

#include "base/system/Functor.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/EventQueue.h"

namespace os {
class EventPump;
class TickSource;
}  // namespace os

namespace app {

class Display;
class TimerService;
class Window;
struct PointerDownEvent;
struct PointerMoveEvent;
struct PointerUpEvent;
struct SecondaryDownEvent;
struct SecondaryMoveEvent;
struct SecondaryUpEvent;
struct WindowResizedEvent;

class TouchTracker : public os::EventQueue {
public:
    // How long a pointer must stay put to be held.
    static constexpr std::uint32_t kLongPressMs = 1000;
    // A release throws the pointer on when its moves of this last stretch
    // of time were at least kMinFlingSpeed fast (pixels per millisecond).
    static constexpr std::uint32_t kFlingSpanMs = 100;
    static constexpr double kMinFlingSpeed = 0.1;
    // twoFingerUp's point when no finger stays on the screen.
    static constexpr std::int32_t kNoFingerLeft = -1;

    // Joins the pump at priority 0 and listens on the display's main window,
    // which must exist.  Long-press timers run on the timer service.  The
    // move times come from the tick source, or from os::getTickCount when
    // it is null.  Every reference must outlive the tracker.
    TouchTracker(Display& display, os::EventPump& pump, TimerService& timers,
                 os::TickSource* ticks = nullptr);
    // Stops listening and kills a pending long-press timer before the queue
    // goes.
    ~TouchTracker() override;

    // Pointer input goes to the window from now on (null: nowhere).  A
    // sequence in progress is dropped without telling the old window, and a
    // pending long press with it.
    void activate(Window* window);
    // Ends a sequence in progress: a second pointer with twoFingerUp at its
    // position, then the first with pointerUp at its stored position.  The
    // long press is left alone.
    void finish();
    // A disabled tracker passes no pointer input on, except the long press.
    // Whoever disables it calls finish() as well.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    Window* window() const { return window_; }

private:
    struct Pointer {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t id = 0;
    };

    // Watches one pointer for a press held still; its handlers run on the
    // tracker's queue after the tracker's own, and ignore whether gestures
    // are enabled.
    class LongPressDetector final : public os::Functor {
    public:
        LongPressDetector(TimerService& timers, std::int32_t tolerance);
        ~LongPressDetector() override;

        void connect(os::EventDispatcher& source, os::EventQueue& queue);
        void disconnect() { connections_.clear(); }
        // The window gets the long presses from now on; a pending one is
        // dropped.
        void setWindow(Window* window);

        // The timer's expiry.
        void invoke(std::int32_t timerId, std::intptr_t flag) override;

    private:
        void onPointerDown(PointerDownEvent& event);
        void onPointerMove(PointerMoveEvent& event);
        void onPointerUp(PointerUpEvent& event);
        void onWindowResized(WindowResizedEvent& event);
        void arm(std::int32_t x, std::int32_t y);
        void cancel();
        void killTimer();

        TimerService& timers_;
        Window* window_ = nullptr;
        // 0 while none is held.
        std::int32_t heldPointer_ = 0;
        std::int32_t tolerance_;
        std::int32_t pressX_ = 0;
        std::int32_t pressY_ = 0;
        // -1 while no timer runs.
        std::int32_t timerId_ = -1;
        os::EventConnections connections_;
    };

    // Where the single pointer was when; the newest at head_ - 1.
    struct Sample {
        std::uint32_t time;
        std::int32_t x;
        std::int32_t y;
    };
    static constexpr std::uint32_t kSampleCapacity = 32;

    void onPointerDown(PointerDownEvent& event);
    void onPointerMove(PointerMoveEvent& event);
    void onPointerUp(PointerUpEvent& event);
    void onWindowResized(WindowResizedEvent& event);
    void onSecondaryDown(SecondaryDownEvent& event);
    void onSecondaryMove(SecondaryMoveEvent& event);
    void onSecondaryUp(SecondaryUpEvent& event);

    bool accepting() const { return window_ != nullptr && enabled_; }
    std::uint32_t now() const;
    void addSample(std::int32_t x, std::int32_t y);
    // Records the release at (x, y); true, with the velocity in pixels per
    // millisecond, when the single pointer was still moving fast.
    bool releaseVelocity(std::int32_t x, std::int32_t y, float& vx, float& vy);

    os::EventConnections connections_;
    LongPressDetector detector_;
    Window* window_ = nullptr;
    Pointer first_;
    // Where the single pointer is now; first_ keeps where it went down
    // until a second pointer joins it.
    std::int32_t firstNowX_ = 0;
    std::int32_t firstNowY_ = 0;
    Pointer second_;
    std::int32_t pointerCount_ = 0;
    bool enabled_ = true;

    os::TickSource* ticks_;
    std::array<Sample, kSampleCapacity> samples_{};
    std::uint32_t head_ = 0;
    std::uint32_t sampleCount_ = 0;
    // A sequence that had two pointers ends without a fling: lifting the
    // fingers of a pinch is not a throw.
    bool hadSecondPointer_ = false;
    // Changes with each new sequence and each new window: a window call that
    // pumped a nested modal run comes back to a tracker that has moved on.
    std::uint32_t generation_ = 0;
};

}  // namespace app

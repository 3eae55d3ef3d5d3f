// The decelerating motion of a fling in two axes, for the map screen's pans.
// Like the one-axis scroller it has no timer of its own: the painter calls
// step, which catches up in fixed 10 ms steps from the last step time.  There
// is no distance limit, and it leaves the window's animation count alone: the
// map screen drives its own redraws.
//
// Single-precision arithmetic throughout, and at most ten steps of work per
// call however long the pause.  Time comes from os::getTickCount, so a test
// drives it with a ManualTickSource.  Application thread only.
#pragma once

#include <cstdint>

namespace ui {

struct ScrollDelta {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    bool operator==(const ScrollDelta&) const = default;
};

class KineticScroller2D {
public:
    // Above this speed (pixels per millisecond, on either axis) friction is
    // applied once per step, below it twice: the single-precision value just below 0.1.
    static constexpr float kSlowSpeed = 0.099999994f;
    // The motion ends when both speeds fall below this.
    static constexpr float kStopSpeed = 0.01f;
    static constexpr std::uint32_t kStepMs = 10;
    // The most steps one call catches up; the rest of a longer pause is skipped.
    static constexpr std::uint32_t kMaxStepsPerCall = 10;

    // Velocities in pixels per millisecond, their signs the directions;
    // friction the factor per step.  A running motion takes the new velocity
    // and keeps its step time.  An endless or meaningless velocity gives no
    // motion on its axis.
    void start(float vx, float vy, float friction);
    void stop() { running_ = 0; }
    // The whole pixels to move now, signed by the directions; a distance past
    // what an int holds gives the farthest one.
    ScrollDelta step();

    bool isRunning() const { return running_ != 0; }
    float speedX() const { return speedX_; }
    float speedY() const { return speedY_; }
    float friction() const { return friction_; }
    bool isNegativeX() const { return negativeX_ != 0; }
    bool isNegativeY() const { return negativeY_ != 0; }
    std::uint32_t lastStep() const { return lastStep_; }

private:
    float speedX_ = 0.0f;
    float speedY_ = 0.0f;
    float friction_ = 1.0f;
    float fractionX_ = 0.0f;
    float fractionY_ = 0.0f;
    std::uint8_t negativeX_ = 0;
    std::uint8_t negativeY_ = 0;
    std::uint8_t running_ = 0;
    std::uint32_t lastStep_ = 0;
};

}  // namespace ui

// The one-dimensional motion of flings and spring-backs.  It has no timer of
// its own: whoever paints calls step, which catches up in fixed 10 ms steps
// from the last step time, so the motion is the same however often painting
// happens.  While it runs, the top window's animation count is raised by one,
// which keeps the window repainting.
//
// Time comes from os::getTickCount, so a test drives it with a
// ManualTickSource.  Application thread only.
#pragma once

#include <cstdint>

namespace app {
class Window;
}

namespace ui {

class KineticScroller {
public:
    // Below this speed (pixels per millisecond) friction is applied twice per
    // step: the single-precision value just below 0.1.
    static constexpr float kSlowSpeed = 0.099999994f;
    // The motion ends when the speed falls below this.
    static constexpr float kStopSpeed = 0.01f;
    static constexpr std::uint32_t kStepMs = 10;

    KineticScroller() = default;
    // A running scroller lowers the count it raised, if its window is still there.
    ~KineticScroller();
    KineticScroller(const KineticScroller&) = delete;
    KineticScroller& operator=(const KineticScroller&) = delete;

    // velocity in pixels per millisecond (its sign is the direction); limit the
    // pixels still allowed to move, 0 for none; friction the factor per step.
    // A running scroller takes the new motion and keeps its step time.
    void start(float velocity, std::uint32_t limit, float friction);
    // The whole pixels moved since the last call, signed by the direction.
    std::int32_t step();
    void stop();

    bool isRunning() const { return running_ != 0; }
    float velocity() const { return velocity_; }
    std::uint32_t limit() const { return limit_; }
    float friction() const { return friction_; }
    bool isNegative() const { return negative_ != 0; }

private:
    void finish();

    float velocity_ = 0.0f;
    std::uint32_t limit_ = 0;
    float friction_ = 1.0f;
    float fraction_ = 0.0f;
    std::uint8_t negative_ = 0;
    std::uint8_t running_ = 0;
    std::uint32_t lastStep_ = 0;
    // The window whose animation count this motion raised, while running.
    app::Window* window_ = nullptr;
};

}  // namespace ui

#include "ui/lists/KineticScroller.h"

#include <cmath>

#include "base/system/Clock.h"
#include "ui/core/Toolkit.h"

namespace ui {

KineticScroller::~KineticScroller() {
    try {
        stop();
    } catch (...) {
    }
}

void KineticScroller::start(float velocity, std::uint32_t limit, float friction) {
    velocity_ = static_cast<float>(std::fabs(static_cast<double>(velocity)));
    negative_ = velocity < 0.0f ? 1 : 0;
    limit_ = limit;
    friction_ = friction;
    fraction_ = 0.0f;
    if (running_) return;
    running_ = 1;
    lastStep_ = os::getTickCount();
    // The window on top now is the one whose redrawing the motion keeps going;
    // the count goes back to that same window however the stack changes meanwhile.
    window_ = Toolkit::topWindow();
    Toolkit::changeAnimationCount(window_, 1);
    Toolkit::requestRepaint();
}

std::int32_t KineticScroller::step() {
    if (!running_) return 0;
    const std::uint32_t now = os::getTickCount();
    // Differences modulo 2^32, so the tick counter's wrap does not stall the motion.
    if (static_cast<std::int32_t>(now - lastStep_) < static_cast<std::int32_t>(kStepMs)) return 0;
    while (static_cast<std::int32_t>(now - lastStep_) > 0) {
        if (velocity_ > kSlowSpeed)
            velocity_ = velocity_ * friction_;
        else
            velocity_ = velocity_ * friction_ * friction_;
        fraction_ = fraction_ + velocity_ * 10.0f;
        lastStep_ += kStepMs;
        // Past these points further steps change nothing that step reports, so a
        // paint after a long pause need not walk through them one by one.
        if (velocity_ == 0.0f || (limit_ != 0 && fraction_ >= static_cast<float>(limit_))) {
            lastStep_ = now;
            break;
        }
    }
    std::int32_t distance = static_cast<std::int32_t>(static_cast<double>(fraction_) + 0.5);
    fraction_ = fraction_ - static_cast<float>(distance);
    if (limit_ != 0) {
        if (static_cast<std::int64_t>(distance) < static_cast<std::int64_t>(limit_)) {
            limit_ -= static_cast<std::uint32_t>(distance);
        } else {
            distance = static_cast<std::int32_t>(limit_);
            limit_ = 0;
            velocity_ = 0.0f;
        }
    }
    if (velocity_ < kStopSpeed && running_) finish();
    return negative_ ? -distance : distance;
}

void KineticScroller::stop() {
    if (running_) finish();
}

void KineticScroller::finish() {
    running_ = 0;
    app::Window* window = window_;
    window_ = nullptr;
    Toolkit::changeAnimationCount(window, -1);
}

}  // namespace ui

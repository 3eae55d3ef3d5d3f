#include "ui/lists/KineticScroller2D.h"

#include <cmath>
#include <limits>

#include "base/system/Clock.h"

namespace ui {

namespace {

// The whole pixels of an accumulated distance, rounded half up; the rest stays behind.
// A distance past what a delta holds gives the farthest one (kept symmetric so that
// the direction can still negate it), and one that is no number moves nothing.
std::int32_t takeWhole(float& fraction) {
    constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max();
    const double rounded = static_cast<double>(fraction) + 0.5;
    if (std::isnan(rounded)) {
        fraction = 0.0f;
        return 0;
    }
    const std::int32_t whole = rounded >= static_cast<double>(kFar)    ? kFar
                               : rounded <= -static_cast<double>(kFar) ? -kFar
                                                                       : static_cast<std::int32_t>(rounded);
    fraction = fraction - static_cast<float>(whole);
    return whole;
}

// An endless or meaningless velocity gives no distance to move: no motion on that axis.
float speedOf(float velocity) {
    const double speed = std::fabs(static_cast<double>(velocity));
    return std::isfinite(speed) ? static_cast<float>(speed) : 0.0f;
}

}  // namespace

void KineticScroller2D::start(float vx, float vy, float friction) {
    speedX_ = speedOf(vx);
    speedY_ = speedOf(vy);
    negativeX_ = vx < 0.0f ? 1 : 0;
    negativeY_ = vy < 0.0f ? 1 : 0;
    friction_ = friction;
    fractionX_ = 0.0f;
    fractionY_ = 0.0f;
    if (running_) return;
    running_ = 1;
    lastStep_ = os::getTickCount();
}

ScrollDelta KineticScroller2D::step() {
    if (!running_) return {};
    const std::uint32_t now = os::getTickCount();
    // Differences modulo 2^32, so the tick counter's wrap does not stall the motion.
    if (static_cast<std::int32_t>(now - lastStep_) < static_cast<std::int32_t>(kStepMs)) return {};
    std::uint32_t steps = 0;
    for (; steps<kMaxStepsPerCall&& static_cast<std::int32_t>(now - lastStep_)> 0; ++steps) {
        if (speedX_ > kSlowSpeed || speedY_ > kSlowSpeed) {
            speedX_ = speedX_ * friction_;
            speedY_ = speedY_ * friction_;
        } else {
            const float twice = friction_ * friction_;
            speedX_ = speedX_ * twice;
            speedY_ = speedY_ * twice;
        }
        fractionX_ = fractionX_ + speedX_ * 10.0f;
        fractionY_ = fractionY_ + speedY_ * 10.0f;
        lastStep_ += kStepMs;
    }
    // The rest of a long pause is skipped rather than caught up.
    if (steps == kMaxStepsPerCall) lastStep_ = now;
    const std::int32_t ix = takeWhole(fractionX_);
    const std::int32_t iy = takeWhole(fractionY_);
    // Written so that a speed that became no number (from a friction that is none) ends the motion.
    if (!(speedX_ >= kStopSpeed) && !(speedY_ >= kStopSpeed)) running_ = 0;
    return {negativeX_ ? -ix : ix, negativeY_ ? -iy : iy};
}

}  // namespace ui

/*
 * Counts down from a stopwatch started at construction. The dialog's timer calls tick, which goes
 * through the same choose as a user's tap, so chosen_ alone ensures that one callback runs. The
 * button size is plain arithmetic apart from the count.
 */
#include "device/shutdown/ShutdownCountdown.h"

#include <utility>

#include "base/text/String.h"
#include "base/text/Translate.h"

namespace device {

namespace {

constexpr double kButtonShare = 0.18761726078799248;  // 1 / 5.33

// Adding a half and truncating rounds correctly for non-negative values only.
std::int32_t rounded(double value) { return static_cast<std::int32_t>(value + 0.5); }

}  // namespace

ShutdownCountdown::ShutdownCountdown(Callback sleep, Callback powerOff)
    : sleep_(std::move(sleep)), powerOff_(std::move(powerOff)) {}

std::uint32_t ShutdownCountdown::remainingMs() const {
    const std::uint32_t elapsed = stopwatch_.elapsed();
    return elapsed < kDurationMs ? kDurationMs - elapsed : 0;
}

os::String ShutdownCountdown::text() const { return text(remainingMs()); }

os::String ShutdownCountdown::text(std::uint32_t remainingMs) {
    // Widened to 64 bits so that adding 999 cannot wrap near the top of the range.
    const std::uint32_t seconds = static_cast<std::uint32_t>((std::uint64_t{remainingMs} + 999) / 1000);
    return os::String::format(os::tr(u"Shut down in %u seconds").c_str(), seconds);
}

bool ShutdownCountdown::tick() {
    if (chosen_) return false;
    if (remainingMs() > 0) return true;
    choose(kPowerOff);
    return false;
}

void ShutdownCountdown::choose(std::int32_t choice) {
    if (chosen_) return;
    // Set before the callback runs, so a callback that calls choose or tick again starts nothing
    // more.
    chosen_ = true;
    choice_ = choice;
    // Any choice other than kSleep runs the power-off callback.
    const Callback& callback = choice == kSleep ? sleep_ : powerOff_;
    if (callback) callback();
}

ShutdownCountdown::ButtonSize ShutdownCountdown::buttonSize(std::int32_t width, std::int32_t height) {
    const double w = width;
    const double h = height;
    // In this order of operations, so that a screen of exactly 18:7 falls
    // on the same side every time.
    if (w > h * 18.0 / 7.0) {
        const double buttonHeight = h * kButtonShare;
        return {rounded(buttonHeight * 18.0 / 7.0), rounded(buttonHeight)};
    }
    // For 480 x 272: 90.06 gives 90, and 90.06 * 7 / 18 = 35.02 gives 35.
    const double buttonWidth = w * kButtonShare;
    return {rounded(buttonWidth), rounded(buttonWidth * 7.0 / 18.0)};
}

}  // namespace device

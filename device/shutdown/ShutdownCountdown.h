// The five seconds between the device's request to shut down and the
// program's end: the user may choose sleep or power-off, and when nobody
// chooses, power-off is chosen for them.  Either way the choice's callback
// runs once and the program then ends; the choice itself is only recorded.
//
// Application thread; time from the tick counter (os::getTickCount), so a
// test decides it with a tick source of its own.
#pragma once

#include <cstdint>
#include <functional>

#include "base/system/Clock.h"

namespace os {
class String;
}

namespace device {

class ShutdownCountdown {
public:
    static constexpr std::uint32_t kDurationMs = 5000;
    static constexpr std::int32_t kSleep = 0;
    static constexpr std::int32_t kPowerOff = 1;

    using Callback = std::function<void()>;

    struct ButtonSize {
        std::int32_t width;
        std::int32_t height;
        bool operator==(const ButtonSize&) const = default;
    };

    // The count starts now.  Empty callbacks do nothing.
    ShutdownCountdown(Callback sleep, Callback powerOff);

    // Milliseconds left; 0 once the time is up.
    std::uint32_t remainingMs() const;
    // What the dialog shows now.
    os::String text() const;
    // The translated "Shut down in %u seconds" for the time left, in whole
    // seconds rounded up (5000 ms shows 5, 1 ms shows 1).
    static os::String text(std::uint32_t remainingMs);

    // A tick of the dialog's timer: true while the count goes on; once the
    // time is up, power-off is chosen and false returned.
    bool tick();
    // Records the choice and runs its callback.  Only the first choice
    // counts: a tick or a second tap after it runs nothing more.
    void choose(std::int32_t choice);

    // kPowerOff until something else is chosen.
    std::int32_t choice() const { return choice_; }
    bool chosen() const { return chosen_; }

    // The size of each of the two buttons on a screen of width x height:
    // 1/5.33 of the shorter way, kept at the picture's 18:7.
    static ButtonSize buttonSize(std::int32_t width, std::int32_t height);

private:
    os::Stopwatch stopwatch_{true};
    Callback sleep_;
    Callback powerOff_;
    std::int32_t choice_ = kPowerOff;
    bool chosen_ = false;
};

}  // namespace device

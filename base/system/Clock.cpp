/*
 * Supplies millisecond ticks from an installed source or else from the monotonic system clock, and
 * measures elapsed time with them. Stopwatch and ScopedTimer both read getTickCount, so a replaced
 * source drives them too. Swapping sources while one of them is running would mix unrelated start
 * and end values.
 */
#include "base/system/Clock.h"

#include <time.h>

namespace os {

namespace {

std::atomic<TickSource*> gTickSource{nullptr};

std::uint32_t systemTicks(clockid_t clock = CLOCK_MONOTONIC) {
    timespec now{};
    clock_gettime(clock, &now);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    // The count wraps about every 49.7 days. Unsigned subtraction still gives the right span
    // across one wrap: 0x10 - 0xFFFFFFF0 is 32.
    return static_cast<std::uint32_t>(ms);
}

}  // namespace

std::uint32_t getTickCount() {
    TickSource* source = gTickSource.load(std::memory_order_acquire);
    return source != nullptr ? source->ticks() : systemTicks();
}

std::uint32_t getCoarseTickCount() {
    TickSource* source = gTickSource.load(std::memory_order_acquire);
    return source != nullptr ? source->ticks() : systemTicks(CLOCK_MONOTONIC_COARSE);
}

// Returns the previous source so the caller can restore it; null selects the system clock.
TickSource* setTickSource(TickSource* source) {
    return gTickSource.exchange(source, std::memory_order_acq_rel);
}

Stopwatch::Stopwatch(bool startNow) {
    if (startNow) start();
}

void Stopwatch::start() {
    start_ = stop_ = getTickCount();
    running_ = true;
}

std::uint32_t Stopwatch::stop() {
    // A second stop gives 0 and keeps the earlier stop_, so elapsed still reports the measured
    // span.
    if (!running_) return 0;
    running_ = false;
    stop_ = getTickCount();
    return stop_ - start_;
}

std::uint32_t Stopwatch::elapsed() const { return (running_ ? getTickCount() : stop_) - start_; }

std::uint32_t Stopwatch::reset() {
    const std::uint32_t result = stop();
    start_ = stop_ = 0;
    return result;
}

ScopedTimer::ScopedTimer(std::int32_t& target) : target_(&target), start_(getTickCount()) {}

ScopedTimer::~ScopedTimer() { *target_ = static_cast<std::int32_t>(getTickCount() - start_); }

}  // namespace os

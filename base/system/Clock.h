// The millisecond tick counter, the stopwatch and the scope timer.  The tick
// source can be replaced, so that tests decide what time it is.
#pragma once

#include <atomic>
#include <cstdint>

namespace os {

// Where getTickCount reads the time: milliseconds on a 32-bit counter that
// wraps after about 49.7 days.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual std::uint32_t ticks() = 0;
};

// Milliseconds of the monotonic clock (or of the installed source), wrapping.
std::uint32_t getTickCount();

// The same counter as of the system's last scheduler tick: several times
// cheaper to read, and never ahead of getTickCount, but behind it by up to
// that tick's length (a few milliseconds).  For timings of seconds that are
// read many times a second.  Follows the installed source as getTickCount.
std::uint32_t getCoarseTickCount();

// Installs a source for getTickCount and returns the previous one; null puts
// the system clock back.  The source must outlive its installation.
TickSource* setTickSource(TickSource* source);

// A tick source that moves only when told to; safe to use from any thread.
class ManualTickSource final : public TickSource {
public:
    explicit ManualTickSource(std::uint32_t start = 0) : now_(start) {}
    std::uint32_t ticks() override { return now_.load(std::memory_order_acquire); }
    void set(std::uint32_t now) { now_.store(now, std::memory_order_release); }
    void advance(std::uint32_t milliseconds) { now_.fetch_add(milliseconds, std::memory_order_acq_rel); }

private:
    std::atomic<std::uint32_t> now_;
};

// Installs a source for its lifetime and puts the previous one back.
class ScopedTickSource {
public:
    explicit ScopedTickSource(TickSource& source) : previous_(setTickSource(&source)) {}
    ~ScopedTickSource() { setTickSource(previous_); }
    ScopedTickSource(const ScopedTickSource&) = delete;
    ScopedTickSource& operator=(const ScopedTickSource&) = delete;

private:
    TickSource* previous_;
};

// Measures milliseconds on the tick counter.  Differences are taken modulo
// 2^32, so a measurement across the counter's wrap stays right.
class Stopwatch {
public:
    // Stopped with both ticks 0 unless startNow is set.
    explicit Stopwatch(bool startNow = false);

    // Start and stop tick become now; running.
    void start();
    // 0 when not running; else stops and returns the time since start.
    std::uint32_t stop();
    // While running the time since start, else the time from start to stop.
    std::uint32_t elapsed() const;
    // The result of stop(); then both ticks become 0.
    std::uint32_t reset();

    bool isRunning() const { return running_; }

private:
    bool running_ = false;
    std::uint32_t start_ = 0;
    std::uint32_t stop_ = 0;
};

// Stores the milliseconds its scope took into the caller's variable when it
// ends, replacing what the variable held.
class ScopedTimer {
public:
    explicit ScopedTimer(std::int32_t& target);
    ~ScopedTimer();
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

private:
    std::int32_t* target_;
    std::uint32_t start_;
};

}  // namespace os

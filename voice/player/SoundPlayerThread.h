// The thread that plays what the sound module has queued.  It sleeps until
// the module wakes it; each step plays elements until the queue is empty
// (SoundModule::playerRun).
#pragma once

#include <atomic>
#include <cstdint>

#include "base/threads/Thread.h"

namespace voice {

class SoundModule;

class SoundPlayerThread final : public os::LoopThread {
public:
    // Above the normal 0 on the thread scale: speech must not stutter while
    // the map draws.
    static constexpr float kPriority = 0.5f;

    explicit SoundPlayerThread(SoundModule& module);
    ~SoundPlayerThread() override;

    // Milliseconds left in the message playing: those of the element the
    // player started last, 0 when idle.
    std::uint32_t remainingMs() const { return remaining_.load(std::memory_order_relaxed); }
    void setRemainingMs(std::uint32_t ms) { remaining_.store(ms, std::memory_order_relaxed); }

protected:
    void step() override;

private:
    SoundModule& module_;
    std::atomic<std::uint32_t> remaining_{0};
};

}  // namespace voice

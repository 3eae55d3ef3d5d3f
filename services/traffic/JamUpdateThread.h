// The jams client's update thread: applies a completed answer to the jam
// stores off the talk connection's thread and tells the application that
// the traffic changed.  The first application of the process waits until
// the main map window has been shown and then ten seconds more, so that
// applying jams does not compete with the program's start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "base/threads/Thread.h"

namespace services::traffic {

class JamUpdateThread final : public os::LoopThread {
public:
    // What the thread asks of the client.
    class Owner {
    public:
        virtual ~Owner() = default;
        // True when records were applied.
        virtual bool applyPendingData() = 0;
        virtual bool mapWindowShown() = 0;
        virtual void postMessage(std::int32_t id, std::intptr_t parameter) = 0;
    };

    // Waits the milliseconds unless stopped first; true when stopped.
    using Wait = std::function<bool(std::uint32_t milliseconds)>;

    static constexpr std::uint32_t kWindowPollMs = 5000;
    static constexpr std::uint32_t kStartDelayMs = 10000;
    static constexpr std::int32_t kTrafficChanged = 9;

    // wait empty: real waits, cut short by a stop.
    explicit JamUpdateThread(Owner& owner, Wait wait = {});
    ~JamUpdateThread() override;

    // The answer of request id is ready to be applied.
    void notify(std::uint32_t requestId);
    // Only the newest request's answer is applied.
    void setExpected(std::uint32_t requestId) { expected_.store(requestId); }
    std::uint32_t expected() const { return expected_.load(); }
    std::uint32_t pending() const { return pending_.load(); }

    // The process-wide start delay is still ahead (true) or done.
    static void setFirstRun(bool first);
    static bool firstRun();

    // One step, as the thread runs it; for tests.
    void stepNow() { step(); }

protected:
    void step() override;

private:
    bool waitOrStop(std::uint32_t milliseconds);

    Owner& owner_;
    Wait wait_;
    std::atomic<std::uint32_t> pending_{0};
    std::atomic<std::uint32_t> expected_{0};
};

}  // namespace services::traffic

// What a long operation and the screen that shows its status share: the
// user's Cancel and the screen going away.  The worker polls them while the
// application thread sets them, and status commands the worker posted can
// still be queued after the worker finished, so the flags are one shared
// object that lives as long as anyone holds it.
#pragma once

#include <atomic>
#include <memory>

namespace os {

class StatusFlags {
public:
    static std::shared_ptr<StatusFlags> make() { return std::make_shared<StatusFlags>(); }

    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // A fresh Cancel button must not inherit an earlier press; the closed mark stays.
    void clearCancel() { cancelled_.store(false, std::memory_order_relaxed); }
    // The screen that showed the status is gone.
    void markClosed() { closed_.store(true, std::memory_order_relaxed); }
    bool closed() const { return closed_.load(std::memory_order_relaxed); }
    // Either: the operation should stop.
    bool stopRequested() const { return cancelled() || closed(); }

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> closed_{false};
};

using StatusFlagsRef = std::shared_ptr<StatusFlags>;

}  // namespace os

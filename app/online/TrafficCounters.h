// The application's counts of the bytes its connections received and sent.
// Connections add to them from their worker threads, so the counters guard
// themselves.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/core/Services.h"

namespace app {

class TrafficCounters : public Service {
public:
    void add(std::uint64_t received, std::uint64_t sent) {
        received_.fetch_add(received, std::memory_order_relaxed);
        sent_.fetch_add(sent, std::memory_order_relaxed);
    }
    std::uint64_t received() const { return received_.load(std::memory_order_relaxed); }
    std::uint64_t sent() const { return sent_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> received_{0};
    std::atomic<std::uint64_t> sent_{0};
};

}  // namespace app

// The engine's one table of named 64-bit counters, meant for instrumenting
// route calculations, and the stage timer that the path search opens for
// each of its stages.  The engine increments none of the counters.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace routing {

class RoutingStatistics {
public:
    static constexpr std::uint32_t kCounterCount = 94;

    // Built on first use, destroyed at program exit.
    static RoutingStatistics& instance();

    std::uint64_t counter(std::uint32_t index) const { return counters_[index]; }
    const os::String& name(std::uint32_t index) const { return names_[index]; }

private:
    RoutingStatistics();

    std::uint64_t counters_[kCounterCount] = {};
    os::String names_[kCounterCount];
};

class RoutingStageTimer {
public:
    RoutingStageTimer(const os::String& label, std::int32_t counterIndex);
    ~RoutingStageTimer() = default;
    RoutingStageTimer(const RoutingStageTimer&) = delete;
    RoutingStageTimer& operator=(const RoutingStageTimer&) = delete;

    std::uint64_t startValue() const { return start_; }
    std::int32_t counterIndex() const { return index_; }
    const os::String& label() const { return label_; }

private:
    std::uint64_t start_;
    std::int32_t index_;
    os::String label_;
};

}  // namespace routing

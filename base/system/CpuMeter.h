// How busy the calling thread kept the processor between two readings.
#pragma once

#include <cstdint>

namespace os {

class CpuMeter {
public:
    // Kernel plus user time of the calling thread, in 100-nanosecond units.
    using ThreadTimeSource = std::uint64_t (*)();

    // Both remembered values start at 0, so the first reading measures the
    // thread's whole processor time against the whole tick count.
    CpuMeter();
    // For tests that decide how much processor time the thread has used.
    explicit CpuMeter(ThreadTimeSource source);

    // The whole percent, 0 to 100, of the time since the previous reading
    // that the calling thread spent on the processor; takes a new reading.
    int usagePercent();

private:
    ThreadTimeSource source_;
    std::uint64_t lastTotal_ = 0;
    std::uint32_t lastTick_ = 0;
};

}  // namespace os

#include "base/system/CpuMeter.h"

#include "base/system/Clock.h"
#include "platform/ThreadTimes.h"

namespace os {

CpuMeter::CpuMeter() : source_(&platform::threadCpuTime100ns) {}

CpuMeter::CpuMeter(ThreadTimeSource source) : source_(source) {}

int CpuMeter::usagePercent() {
    const std::uint64_t total = source_();
    const std::uint32_t now = getTickCount();
    const std::uint64_t usedMicroseconds = (total - lastTotal_) / 10;
    const std::uint32_t elapsed = now == lastTick_ ? 1 : now - lastTick_;
    std::uint64_t perMille = usedMicroseconds / elapsed;
    lastTotal_ = total;
    lastTick_ = now;
    if (perMille > 1000) perMille = 1000;
    // Below 3 % the figure is mostly the meter's own noise: under 1 % reads
    // 0, and 1 % to 3 % is spread over 0 to 2 %.
    if (perMille < 30) perMille = perMille < 10 ? 0 : (perMille - 10) * 3 / 2;
    return static_cast<int>(perMille / 10);
}

}  // namespace os

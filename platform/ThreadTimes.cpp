/*
 * Reads the calling thread's CPU clock and converts its seconds and nanoseconds into one
 * 100-nanosecond count.
 */
#include "platform/ThreadTimes.h"

#include <time.h>

namespace platform {

std::uint64_t threadCpuTime100ns() {
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 10000000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 100u;
}

}  // namespace platform

// The processor time of the calling thread, the stand-in for the device's
// thread-times query.
#pragma once

#include <cstdint>

namespace platform {

// Kernel plus user time the calling thread has used, in 100-nanosecond
// units, as the device reported it.  0 when the system cannot tell.
std::uint64_t threadCpuTime100ns();

}  // namespace platform

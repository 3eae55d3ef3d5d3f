// What the system reports about physical memory and address space, the
// stand-in for the device's global memory status.
#pragma once

#include <cstdint>

namespace platform {

struct MemoryStatus {
    std::uint64_t totalPhysical = 0;
    // Memory that can be handed to this process without swapping
    // (MemAvailable, or free RAM on kernels that lack it).
    std::uint64_t availablePhysical = 0;
    std::uint64_t totalVirtual = 0;
    // Address space this process may still take (its RLIMIT_AS less what it
    // maps now; the whole user address space when there is no limit).
    std::uint64_t availableVirtual = 0;
};

// Never fails: fields that cannot be read stay 0.
MemoryStatus queryMemoryStatus();

}  // namespace platform

// The two memory figures the rest of the memory layer builds on: what could
// still be had, and what the heap has handed out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

class MemoryStats {
public:
    // The smaller of free physical memory and free address space, plus the
    // bytes free inside the heap; the sum wraps at 32 bits.
    static std::uint32_t available();
    // The heap's allocated bytes, wrapping at 32 bits.
    static std::uint32_t used();

    // The same figures at full width.  A 64-bit system routinely has more
    // than 4 GB free, so os::Memory's answers and its low-memory test are
    // made from these rather than from the 32-bit forms.
    static std::size_t availableBytes();
    static std::size_t usedBytes();

    // The rule of available over given figures.
    static std::size_t availableFrom(std::uint64_t freePhysical, std::uint64_t freeVirtual,
                                     std::size_t heapFreeBytes);
};

}  // namespace os

#include "base/memory/MemoryStats.h"

#include <algorithm>

#include "base/memory/Heap.h"
#include "platform/MemoryStatus.h"

namespace os {

std::size_t MemoryStats::availableFrom(std::uint64_t freePhysical, std::uint64_t freeVirtual,
                                       std::size_t heapFreeBytes) {
    return static_cast<std::size_t>(std::min(freePhysical, freeVirtual)) + heapFreeBytes;
}

std::size_t MemoryStats::availableBytes() {
    const platform::MemoryStatus status = platform::queryMemoryStatus();
    return availableFrom(status.availablePhysical, status.availableVirtual,
                         Heap::current().statistics().freeBytes);
}

std::size_t MemoryStats::usedBytes() { return Heap::current().statistics().allocatedBytes; }

std::uint32_t MemoryStats::available() { return static_cast<std::uint32_t>(availableBytes()); }

std::uint32_t MemoryStats::used() { return static_cast<std::uint32_t>(usedBytes()); }

}  // namespace os

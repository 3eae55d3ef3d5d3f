// Decoded records of a map section kept in serialised form: byte blocks
// under 32-bit keys, bounded both by an entry count and by the bytes of the
// blocks, least recently used first out.  Its owner guards every call and
// registers releaseMemory with the memory-pressure registry.
#pragma once

#include <cstdint>

#include "base/collections/BudgetedBlockCache.h"

namespace map {

class SectionBlockCache : public os::BudgetedBlockCache<std::uint8_t> {
public:
    SectionBlockCache(std::uint32_t maxEntries, std::uint32_t byteLimit)
        : os::BudgetedBlockCache<std::uint8_t>(maxEntries, byteLimit, maxEntries) {}

    // Caches a copy of size bytes under key (see BudgetedBlockCache::insert);
    // null when the budget cannot hold it, which leaves nothing cached.
    const std::uint8_t* insertCopy(std::uint32_t key, const std::uint8_t* bytes, std::uint32_t size) {
        return insert(key, bytes, size);
    }
};

}  // namespace map

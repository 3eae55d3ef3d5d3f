// The least-recently-used map from a 32-bit key to a 32-bit value that route
// objects keep their derived values in: bounded by an entry capacity, its
// list and index nodes from pools, and answering memory pressure as every
// cache does (a release drops every entry it may, frees the recycled nodes
// and shrinks the index only when that freed less than asked).
#pragma once

#include <cstdint>

#include "base/memory/LruCache.h"

namespace routing {

class LruIntMap : public os::LruCache<std::uint32_t, std::uint32_t> {
public:
    // The route object's map: 4096 buckets, as many entries.
    static constexpr std::uint32_t kRouteBuckets = 4096;

    // An index of buckets buckets (at least 16); capacity entries, or
    // buckets entries when capacity is 0.
    LruIntMap(std::uint32_t buckets, std::uint32_t capacity);
    ~LruIntMap() override;

    // The memory-pressure release under its name here: bytes given back.
    std::uint32_t trim(std::uint32_t amount) { return release(amount); }
};

}  // namespace routing

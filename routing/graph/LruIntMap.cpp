/*
 * Hands both sizes to the cache base, with the capacity converted to signed.
 */
#include "routing/graph/LruIntMap.h"

namespace routing {

LruIntMap::LruIntMap(std::uint32_t buckets, std::uint32_t capacity)
    : os::LruCache<std::uint32_t, std::uint32_t>(buckets, static_cast<std::int32_t>(capacity)) {}

LruIntMap::~LruIntMap() = default;

}  // namespace routing

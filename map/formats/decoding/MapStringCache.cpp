#include "map/formats/decoding/MapStringCache.h"

#include "base/memory/MemoryPressure.h"
#include "base/system/IntMath.h"

namespace map {

MapStringCache::MapStringCache(os::CacheBase& holder) : holder_(holder) {}

MapStringCache::~MapStringCache() = default;

void MapStringCache::ensureBuckets() {
    // A release on another thread may empty the cache while the buckets are
    // made: both go through the holder's lock.
    os::CacheWork work(holder_);
    if (!buckets_.isEmpty()) return;
    const std::uint32_t count = std::uint32_t{1} << os::bitLength(kRequestedSize);
    if (!buckets_.resize(count)) return;
    for (std::int32_t& bucket : buckets_) bucket = -1;
    mask_ = count - 1;
}

bool MapStringCache::find(std::uint32_t reference, std::uint32_t language, os::String& text) {
    os::CacheWork work(holder_);
    if (buckets_.isEmpty()) return false;
    for (std::int32_t e = buckets_[reference & mask_]; e != -1;) {
        const MapStringCacheEntry& entry = entries_[static_cast<std::uint32_t>(e)];
        if (entry.reference == reference && entry.language == language) {
            // An empty text assigned would give the caller's buffer up, and
            // the next name found would ask the heap for it again.
            if (entry.text.isEmpty())
                text.setLength(0);
            else
                text = entry.text;
            return true;
        }
        e = entry.next;
    }
    return false;
}

bool MapStringCache::holds(std::uint32_t reference, std::uint32_t language, bool& empty) {
    os::CacheWork work(holder_);
    if (buckets_.isEmpty()) return false;
    for (std::int32_t e = buckets_[reference & mask_]; e != -1;) {
        const MapStringCacheEntry& entry = entries_[static_cast<std::uint32_t>(e)];
        if (entry.reference == reference && entry.language == language) {
            empty = entry.text.isEmpty();
            return true;
        }
        e = entry.next;
    }
    return false;
}

void MapStringCache::store(std::uint32_t reference, std::uint32_t language, const os::String& text) {
    os::CacheWork work(holder_);
    if (buckets_.isEmpty()) return;
    if (used_ >= kMaxEntries) clear();
    std::int32_t& head = buckets_[reference & mask_];
    const std::int32_t index = static_cast<std::int32_t>(used_);
    if (used_ < entries_.size()) {
        MapStringCacheEntry& spare = entries_[used_];
        spare.text = text;
        spare.reference = reference;
        spare.language = language;
        spare.next = head;
    } else if (!entries_.pushBack(MapStringCacheEntry{reference, language, text, head})) {
        return;
    }
    ++used_;
    head = index;
}

void MapStringCache::clear() {
    for (std::uint32_t i = 0; i < used_; ++i) {
        if (entries_[i].text.capacity() > kSpareTextUnits) entries_[i].text.release();
    }
    used_ = 0;
    for (std::int32_t& bucket : buckets_) bucket = -1;
}

std::uint32_t MapStringCache::releaseMemory() {
    if (buckets_.isEmpty()) return 0;
    // The registry weighs releases by what they really free: an entry with its text handle is 24 bytes.
    const std::uint32_t bytes = entries_.capacity() * static_cast<std::uint32_t>(sizeof(MapStringCacheEntry));
    clear();
    entries_.clearAndFree();
    return bytes;
}

}  // namespace map

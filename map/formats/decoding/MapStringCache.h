// Decoded texts of one vector map by (string reference, language), so that
// names asked for again and again while drawing and searching are decoded
// once.  Small and bounded: it is emptied whole when it would pass 1024
// texts, and it gives its memory back under memory pressure.
//
// Emptying keeps the entries' text buffers for the next texts stored: a map
// read object by object would otherwise free a thousand small blocks at
// every emptying, among the blocks its objects keep, and the heap would hand
// those holes out one by one to the objects read next.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace os {
class CacheBase;
}

namespace map {

struct MapStringCacheEntry {
    std::uint32_t reference;
    std::uint32_t language;
    os::String text;
    // The next entry of the same chain, -1 at its end.
    std::int32_t next;
};

class MapStringCache {
public:
    static constexpr std::uint32_t kRequestedSize = 1000;
    static constexpr std::uint32_t kMaxEntries = 1024;

    // holder: the map's registration with the memory-pressure registry,
    // whose lock and use count guard every lookup and store.
    explicit MapStringCache(os::CacheBase& holder);
    ~MapStringCache();
    MapStringCache(const MapStringCache&) = delete;
    MapStringCache& operator=(const MapStringCache&) = delete;

    // Creates the buckets once; lookups and stores before it find and keep
    // nothing.
    void ensureBuckets();
    // Copies a text found into the caller's buffer, which it keeps (also
    // for an empty text) while it is large enough.
    bool find(std::uint32_t reference, std::uint32_t language, os::String& text);
    // Whether a text is kept, and whether it is empty, copying nothing.
    bool holds(std::uint32_t reference, std::uint32_t language, bool& empty);
    void store(std::uint32_t reference, std::uint32_t language, const os::String& text);
    // Without the lock: runs inside store or under the registry's call.
    void clear();
    // Empties the cache and frees the entries' storage; returns the bytes
    // freed (0 without buckets).  The buckets stay.
    std::uint32_t releaseMemory();

    std::uint32_t bucketCount() const { return buckets_.size(); }
    std::uint32_t mask() const { return mask_; }
    std::uint32_t size() const { return used_; }

private:
    // Longer texts do not stay behind in a spare entry when the cache is
    // emptied: their buffers are freed then.
    static constexpr std::uint32_t kSpareTextUnits = 64;

    os::Vector<std::int32_t> buckets_;
    std::uint32_t mask_ = 0;
    // The first used_ entries are in the chains; the rest are spares whose
    // text buffers the next stores fill.
    os::Vector<MapStringCacheEntry> entries_;
    std::uint32_t used_ = 0;
    os::CacheBase& holder_;
};

}  // namespace map

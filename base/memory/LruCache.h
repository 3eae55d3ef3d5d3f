// Bounded caches that map a key to a value and drop the least recently used
// entry when they are full or when memory runs short.
//
// os::LruCache is a hash map from the key to a node of a recency list that
// holds a copy of the key and the value; the most recently used entry is at
// the front.  Nodes and map entries are recycled rather than freed, so a full
// cache that keeps replacing entries does not allocate.
//
// A cache takes no locks: its owner guards every call, lookups included
// (they reorder the list).  An owner that wants the cache emptied under
// memory pressure registers release() with os::MemoryPressure:
//     handle_ = MemoryPressure::instance().add(&cache_, &Cache::release, 0);
// and then works on the cache under that holder's mutex (os::CacheWork).
//
// Keys need an os::HashKey<K> (hash and equality) and must be copyable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/collections/HashMap.h"
#include "base/collections/List.h"

namespace os {

template <class K, class V>
class CacheInterface {
public:
    virtual ~CacheInterface() = default;
    // Stores copies of key and value and returns the stored value (null only
    // when out of memory).
    virtual V* insert(const K& key, const V& value) = 0;
    // The stored value, or null.
    virtual V* lookup(const K& key) = 0;
    // True when the entry was there and has been dropped.
    virtual bool remove(const K& key) = 0;
    // An estimate of the bytes the cache takes.
    virtual std::size_t memorySize() const = 0;
    // Gives memory back for the memory holders; returns the bytes freed.
    virtual std::uint32_t release(std::uint32_t bytes) = 0;
    virtual void clear() = 0;

protected:
    CacheInterface() = default;
    CacheInterface(const CacheInterface&) = delete;
    CacheInterface& operator=(const CacheInterface&) = delete;
};

template <class K, class V>
class LruCache : public CacheInterface<K, V> {
public:
    // At most maxEntries entries (capacityHint when maxEntries is 0); the key
    // map starts with room for max(16, capacityHint) entries.
    LruCache(std::uint32_t capacityHint, std::int32_t maxEntries)
        : map_(capacityHint),
          capacity_(maxEntries != 0 ? maxEntries : static_cast<std::int32_t>(capacityHint)) {}
    ~LruCache() override = default;

    // Drops least recently used entries while the cache is full, then puts
    // the new entry at the front.  A key already present keeps its node: the
    // value is replaced and the entry moves to the front.
    V* insert(const K& key, const V& value) override;
    // Moves the entry to the front.
    V* lookup(const K& key) override;
    // False when the key is absent or canEvict refuses it.
    bool remove(const K& key) override;
    std::size_t memorySize() const override;
    // 0 bytes frees nothing.  Any other amount drops every entry that
    // canEvict accepts (whatever the amount), frees the recycled nodes and,
    // when that was less than asked, shrinks the key map, down to 16 buckets
    // when it is empty.
    std::uint32_t release(std::uint32_t bytes) override;
    // Drops every entry, refused ones included, and frees the nodes and the
    // key map's table.
    void clear() override;

    // Drops the least recently used entry that canEvict accepts; false when
    // there is none.
    virtual bool evictOne();
    // Whether the entry may be dropped; instances refuse entries in use.
    virtual bool canEvict(const K& key, const V& value) {
        (void)key;
        (void)value;
        return true;
    }

    std::uint32_t count() const { return list_.count(); }
    std::int32_t capacity() const { return capacity_; }

    // Calls visit(key, value) for every entry, most recently used first,
    // without reordering them.  visit must not change the cache.
    template <class Visit>
    void forEach(Visit&& visit) {
        for (Position p = list_.firstPosition(); p != list_.endPosition(); p = p->next) {
            const Entry& e = List<Entry>::valueAt(p);
            visit(e.key, e.value);
        }
    }

private:
    struct Entry {
        K key;
        V value;
    };
    using Position = typename List<Entry>::Position;
    // The key map is never walked: how it orders the keys shows nowhere.
    using Map = HashMap<K, Position, SpreadHashKey<K>>;

    // The bytes of the key map: bucket slots, the page list, pool nodes.
    std::size_t mapBytes() const;
    void drop(Position position);

    Map map_;
    List<Entry> list_;
    std::int32_t capacity_;
};

template <class K, class V>
V* LruCache<K, V>::insert(const K& key, const V& value) {
    if (Position* found = map_.find(key)) {
        Position p = *found;
        List<Entry>::valueAt(p).value = value;
        list_.splice(list_.firstPosition(), list_, p, p->next);
        return &List<Entry>::valueAt(p).value;
    }
    while (static_cast<std::int64_t>(list_.count()) >= capacity_ && evictOne()) {
    }
    Position node = list_.insert(list_.firstPosition(), Entry{key, value});
    // A key that cannot be copied into the map (out of memory) must not
    // leave a node the map does not know.
    bool stored;
    try {
        stored = map_.insert(key, node) != nullptr;
    } catch (...) {
        list_.remove(node);
        throw;
    }
    if (!stored) {
        list_.remove(node);
        return nullptr;
    }
    return &List<Entry>::valueAt(node).value;
}

template <class K, class V>
V* LruCache<K, V>::lookup(const K& key) {
    // The entry used last is often asked for again at once (a search reads
    // one node's record for every edge it leaves by): at the front it needs
    // neither the map nor a move.
    if (list_.count() != 0) {
        Entry& front = list_.front();
        if (HashKey<K>::equal(front.key, key)) return &front.value;
    }
    Position* found = map_.find(key);
    if (!found) return nullptr;
    Position p = *found;
    list_.splice(list_.firstPosition(), list_, p, p->next);
    return &List<Entry>::valueAt(p).value;
}

template <class K, class V>
void LruCache<K, V>::drop(Position position) {
    // The map lets go of the key before the node's copy of it is destroyed.
    map_.erase(List<Entry>::valueAt(position).key);
    list_.remove(position);
}

template <class K, class V>
bool LruCache<K, V>::remove(const K& key) {
    Position* found = map_.find(key);
    if (!found) return false;
    Position p = *found;
    Entry& e = List<Entry>::valueAt(p);
    if (!canEvict(e.key, e.value)) return false;
    drop(p);
    return true;
}

template <class K, class V>
bool LruCache<K, V>::evictOne() {
    for (Position p = list_.lastPosition(); p != list_.endPosition(); p = p->prev) {
        Entry& e = List<Entry>::valueAt(p);
        if (canEvict(e.key, e.value)) {
            drop(p);
            return true;
        }
    }
    return false;
}

template <class K, class V>
void LruCache<K, V>::clear() {
    list_.clear();
    list_.releaseFreeNodes();
    map_.clear(true);
}

template <class K, class V>
std::size_t LruCache<K, V>::mapBytes() const {
    const std::size_t buckets = map_.bucketCount();
    const std::size_t pages = (buckets + PagedArray<void*>::kPageSlots - 1) / PagedArray<void*>::kPageSlots;
    return buckets * sizeof(void*) + pages * sizeof(void*) +
           static_cast<std::size_t>(map_.poolElements()) * sizeof(typename Map::Node);
}

template <class K, class V>
std::size_t LruCache<K, V>::memorySize() const {
    return static_cast<std::size_t>(list_.count()) * List<Entry>::NodeSize + mapBytes();
}

template <class K, class V>
std::uint32_t LruCache<K, V>::release(std::uint32_t bytes) {
    if (bytes == 0) return 0;
    for (Position p = list_.lastPosition(); p != list_.endPosition();) {
        Position previous = p->prev;
        Entry& e = List<Entry>::valueAt(p);
        if (canEvict(e.key, e.value)) drop(p);
        p = previous;
    }
    std::size_t freed = list_.releaseFreeNodes();
    if (freed < bytes && map_.bucketCount() != 0) {
        const std::size_t before = mapBytes();
        // Nodes can go back only when none is in use.
        if (map_.count() == 0) map_.clear(false);
        map_.setInitialCapacity(16);
        map_.rehash();
        const std::size_t after = mapBytes();
        if (before > after) freed += before - after;
    }
    return freed > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(freed);
}

}  // namespace os

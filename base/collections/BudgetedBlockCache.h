// Caches of small records under 32-bit keys in least-recently-used order,
// built on os::LruCache:
//
// - BudgetedBlockCache<T> keeps copies of arrays of T, bounded by the bytes
//   the arrays take (and, for owners that ask for it, by an entry count);
// - RecordCache keeps 16-byte records, bounded by an entry count.
//
// Neither locks: their owners serialise every call, lookups included (a hit
// reorders the list), and register releaseMemory with os::MemoryPressure
// when the cache should shrink under memory pressure.
//
// Once a cache is warm, lookups allocate nothing, and an insertion that
// replaces an evicted entry reuses its list and index nodes; a block cache
// also reuses the array of the last entry it evicted when the new one has
// the same size, and allocates a new array only otherwise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/memory/LruCache.h"
#include "base/memory/Memory.h"

namespace os {

// An array held by a BudgetedBlockCache.
template <class T>
struct CachedBlock {
    T* block = nullptr;
    std::uint32_t count = 0;
};

template <class T>
requires std::is_trivially_copyable_v<T>
class BudgetedBlockCache : private LruCache<std::uint32_t, CachedBlock<T>> {
    using Base = LruCache<std::uint32_t, CachedBlock<T>>;

public:
    using Block = CachedBlock<T>;

    static constexpr std::uint32_t kElementSize = sizeof(T);
    static constexpr std::uint32_t kNoEntryLimit = 0xFFFFFFFFu;

    // The index starts with max(16, bucketHint) buckets.  Only the byte
    // budget bounds the cache unless maxEntries is given (0 stands for the
    // bucket hint).
    BudgetedBlockCache(std::uint32_t bucketHint, std::uint32_t byteLimit,
                       std::uint32_t maxEntries = kNoEntryLimit)
        : Base(bucketHint, static_cast<std::int32_t>(std::min(maxEntries, 0x7FFFFFFFu))),
          byteLimit_(byteLimit) {}
    ~BudgetedBlockCache() override { freeEntries(); }

    // Copies count elements of source under key and returns the copy, the
    // most recently used entry.  Least recently used entries go until the
    // copy fits the budget (it may fill it exactly); when it is larger than
    // the whole budget every entry goes and the result is null, as it is
    // when memory runs out: the caller then keeps using its own data.
    //
    // The copy is made before anything is evicted, so source may point into
    // an entry of this cache, and an entry already under key is replaced.
    T* insert(std::uint32_t key, const T* source, std::uint32_t count);

    // lookup(key): the entry's array, now the most recently used; null when
    // absent.  remove(key): false when the key is absent.
    using Base::lookup;
    using Base::remove;
    // Drops the least recently used entry; false when the cache is empty.
    bool evictOne() override { return Base::evictOne(); }

    // The index and list estimate plus the bytes of the arrays.
    std::size_t memoryUsage() const { return Base::memorySize() + usedBytes_ + spareBytes_; }
    // For the memory-pressure registry: 0 frees nothing; any other amount
    // drops every entry, gives back the recycled nodes and, when that was
    // less than asked, shrinks the index.  Returns the bytes freed, the
    // arrays' included.
    std::uint32_t releaseMemory(std::uint32_t bytes) {
        const std::uint64_t before = usedBytes_;
        std::uint64_t freed = std::uint64_t{Base::release(bytes)} + (before - usedBytes_);
        if (bytes != 0) freed += freeSpare();
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(freed, 0xFFFFFFFFu));
    }
    // Frees every array and node and empties the index.
    // Allocates nothing: it runs in destructors, where the routing build's
    // out-of-memory handling would turn a refused allocation into a throw
    // (release would shrink the index afterwards, and that allocates).
    void freeEntries() {
        while (Base::evictOne()) {
        }
        Base::clear();
        usedBytes_ = 0;
        freeSpare();
    }

    std::uint32_t count() const { return Base::count(); }
    std::uint32_t usedBytes() const { return usedBytes_; }
    std::uint32_t byteLimit() const { return byteLimit_; }

private:
    // Entries come in only with their arrays, through the insert above.
    Block* insert(const std::uint32_t& key, const Block& value) override { return Base::insert(key, value); }
    // Every entry may go.  Its array is kept for the next insertion when no
    // other is: a full cache of same-sized arrays, as most are, then
    // replaces entries without going to the heap.
    bool releaseEntry(const std::uint32_t& key, const Block& value) {
        (void)key;
        if (spare_ == nullptr) {
            spare_ = value.block;
            spareBytes_ = std::max<std::uint32_t>(value.count * kElementSize, 1);
        } else {
            Memory::free(value.block);
        }
        usedBytes_ -= value.count * kElementSize;
        return true;
    }
    std::uint32_t freeSpare() {
        const std::uint32_t bytes = spareBytes_;
        Memory::free(spare_);
        spare_ = nullptr;
        spareBytes_ = 0;
        return bytes;
    }
    bool canEvict(const std::uint32_t& key, const Block& value) override { return releaseEntry(key, value); }

    std::uint32_t usedBytes_ = 0;
    std::uint32_t byteLimit_;
    T* spare_ = nullptr;
    std::uint32_t spareBytes_ = 0;
};

template <class T>
requires std::is_trivially_copyable_v<T> T* BudgetedBlockCache<T>::insert(std::uint32_t key, const T* source,
                                                                          std::uint32_t count) {
    // In 64 bits: count * size wraps 32 bits for the wider elements.
    const std::uint64_t need = std::uint64_t{count} * kElementSize;
    if (need > byteLimit_) {
        while (evictOne()) {
        }
        return nullptr;
    }
    // An empty array still gets a distinct block: null means "not cached".
    const std::uint64_t size = std::max<std::uint64_t>(need, 1);
    T* block = nullptr;
    if (spare_ != nullptr && spareBytes_ == size) {
        block = spare_;
        spare_ = nullptr;
        spareBytes_ = 0;
    } else {
        block = static_cast<T*>(Memory::allocate(size));
    }
    if (block == nullptr) return nullptr;
    if (need != 0) std::memcpy(block, source, need);
    remove(key);
    while (usedBytes_ + need > byteLimit_) {
        if (!evictOne()) {
            Memory::free(block);
            return nullptr;
        }
    }
    usedBytes_ += static_cast<std::uint32_t>(need);
    Block* stored = nullptr;
    try {
        stored = Base::insert(key, Block{block, count});
    } catch (...) {
        usedBytes_ -= static_cast<std::uint32_t>(need);
        Memory::free(block);
        throw;
    }
    if (stored == nullptr) {
        usedBytes_ -= static_cast<std::uint32_t>(need);
        Memory::free(block);
        return nullptr;
    }
    return block;
}

// 16 raw bytes, as a record file stores them.
struct CachedRecord {
    std::uint8_t bytes[16];
};

class RecordCache : public LruCache<std::uint32_t, CachedRecord> {
    using Base = LruCache<std::uint32_t, CachedRecord>;

public:
    // At most maxEntries records (the bucket hint when 0).
    RecordCache(std::uint32_t bucketHint, std::uint32_t maxEntries)
        : Base(bucketHint, static_cast<std::int32_t>(std::min(maxEntries, 0x7FFFFFFFu))) {}

    // Evicts the least recently used records while the cache is full, then
    // stores a copy of record as the most recently used; a key already
    // present has its record replaced.  Null only when out of memory.
    CachedRecord* insert(const std::uint32_t& key, const CachedRecord& record) override {
        return Base::insert(key, record);
    }
    std::size_t memoryUsage() const { return Base::memorySize(); }
    std::uint32_t releaseMemory(std::uint32_t bytes) { return Base::release(bytes); }
};

}  // namespace os

// The caches in which a route build keeps decoded graph data of the maps, so
// that a search decodes no element twice.  All are least-recently-used maps
// from a 32-bit key (a routing element id) to a value, bounded by an entry
// count, built on os::LruCache:
//
// - RecordBlockCache holds copies of fixed-size graph records;
// - ReferenceCache holds counted references, one reference per entry;
// - UnitArrayCache holds copies of arrays of 16-byte units, bounded by the
//   bytes the arrays take.
//
// None of them locks: the owner serialises every call (lookups reorder the
// list) and registers release() with os::MemoryPressure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/collections/BudgetedBlockCache.h"
#include "base/memory/LruCache.h"
#include "base/memory/RefObject.h"

namespace routing::multimap {

// The part of the cache interface that the route build's caches add to the
// least-recently-used map: what an entry may cost in the estimate, and the
// test that lets an entry go.
template <class V>
class BlockCache : public os::LruCache<std::uint32_t, V> {
    using Base = os::LruCache<std::uint32_t, V>;

public:
    // entryLimit 0 stands for the bucket count.
    BlockCache(std::uint32_t bucketCount, std::int32_t entryLimit) : Base(bucketCount, entryLimit) {}

    // Bytes the cache takes: its entries at the size the build budgets for
    // one, plus the index with its nodes.
    virtual std::size_t memoryEstimate() const = 0;
    // Whether the entry may be dropped, letting go of what it holds when so.
    virtual bool mayRelease(const std::uint32_t& key, const V& value) {
        (void)key;
        (void)value;
        return true;
    }
    // The list's own test is the cache's.
    bool canEvict(const std::uint32_t& key, const V& value) final { return mayRelease(key, value); }

protected:
    // The index's share of os::LruCache::memorySize().
    std::size_t indexBytes() const {
        return Base::memorySize() - static_cast<std::size_t>(Base::count()) * os::List<EntryShape>::NodeSize;
    }

private:
    // The list entry of os::LruCache: key and value.
    struct EntryShape {
        std::uint32_t key;
        V value;
    };
};

// Copies of fixed-size records; recordBytes is what one entry counts in the
// estimate (its key and record).
template <class Record, std::uint32_t recordBytes>
class RecordBlockCache final : public BlockCache<Record> {
public:
    static constexpr std::uint32_t kRecordBytes = recordBytes;

    RecordBlockCache(std::uint32_t bucketCount, std::int32_t entryLimit)
        : BlockCache<Record>(bucketCount, entryLimit) {}

    std::size_t memoryEstimate() const override {
        return static_cast<std::size_t>(this->count()) * kRecordBytes + this->indexBytes();
    }
};

// Counted references to T (an os::RefObject): the cache holds one
// reference per entry and lets it go when the entry is dropped, replaced or
// cleared.
template <class T>
class ReferenceCache final : public BlockCache<os::RefPtr<T>> {
    using Base = BlockCache<os::RefPtr<T>>;

public:
    static constexpr std::uint32_t kRecordBytes = 8;

    ReferenceCache(std::uint32_t bucketCount, std::int32_t entryLimit) : Base(bucketCount, entryLimit) {}

    // Stores one more reference to object under key; null only when out of
    // memory.
    T* insertReference(std::uint32_t key, T* object) {
        os::RefPtr<T>* stored = this->insert(key, os::RefPtr<T>(object));
        return stored != nullptr ? stored->get() : nullptr;
    }
    // The stored object, now the most recently used; null when absent.
    T* lookupReference(std::uint32_t key) {
        os::RefPtr<T>* stored = this->lookup(key);
        return stored != nullptr ? stored->get() : nullptr;
    }

    std::size_t memoryEstimate() const override {
        return static_cast<std::size_t>(this->count()) * kRecordBytes + this->indexBytes();
    }
};

// 16 bytes: the unit in which the unit array cache counts its arrays.
template <class Unit>
concept SixteenByteUnit = sizeof(Unit) == 16 && std::is_trivially_copyable_v<Unit>;

// Arrays of 16-byte units under a byte budget (16 bytes per unit), without
// an entry limit; inserting evicts least recently used arrays until the new
// one fits and fails when none is left to evict.
template <SixteenByteUnit Unit>
class UnitArrayCache final : public os::BudgetedBlockCache<Unit> {
    using Base = os::BudgetedBlockCache<Unit>;

public:
    UnitArrayCache(std::uint32_t bucketCount, std::uint32_t byteBudget) : Base(bucketCount, byteBudget) {}

    // The index and list estimate plus the bytes of the arrays.
    std::size_t memoryEstimate() const { return Base::memoryUsage(); }
    std::uint32_t release(std::uint32_t bytes) { return Base::releaseMemory(bytes); }
    void clear() { Base::freeEntries(); }
};

}  // namespace routing::multimap

// Caches under 64-bit keys in least-recently-used order, with an entry limit
// and, in the budgeted forms, a cost budget of 16 per entry.
//
// They are os::LruCache with a two-word key, whose hash (low XOR high) is the
// one the map code wants.  The operations keep base's names: lookup (a hit
// becomes the most recently used), remove, memorySize, release, clear,
// evictOne, and canEvict, which here does more than ask: it hands the entry's
// value back (a budgeted cache counts its cost down, ContentChildCache frees
// the children) and returns whether the entry may go.  os::LruCache calls it
// exactly once before each entry it drops through remove, evictOne and
// release, and never otherwise, which is what makes that safe.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/memory/LruCache.h"

namespace map {

// The two words of a 64-bit cache key: low word first.
inline os::PairKey cacheKey(std::uint64_t key) {
    return os::PairKey{static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32)};
}

template <class V>
class KeyedLruCache : public os::LruCache<os::PairKey, V> {
public:
    // The most buckets the index starts with; it doubles as entries come.
    static constexpr std::uint32_t kMaxInitialBuckets = 1u << 16;

    // At most capacity entries; 0 means bucketCount.  The index never has
    // fewer than 16 buckets, and starts with no more than
    // kMaxInitialBuckets whatever the count asked for.
    KeyedLruCache(std::uint32_t bucketCount, std::uint32_t capacity)
        : os::LruCache<os::PairKey, V>(std::min(bucketCount, kMaxInitialBuckets),
                                       clamped(capacity != 0 ? capacity : bucketCount)) {}

private:
    // The base counts in int32: a larger limit would turn negative and make
    // every insertion evict.  The 0 for "the bucket count" is resolved
    // before this, so a huge bucket count is clamped too.
    static std::int32_t clamped(std::uint32_t capacity) {
        return capacity > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(capacity);
    }
};

template <class V>
class BudgetedKeyedLruCache : public KeyedLruCache<V> {
public:
    static constexpr std::uint32_t kEntryCost = 16;

    // recount: release() first recomputes the cost in use from the entry
    // count, for owners whose entries can leave without canEvict (clear).
    BudgetedKeyedLruCache(std::uint32_t budget, std::uint32_t bucketCount, std::uint32_t capacity,
                          bool recount)
        : KeyedLruCache<V>(bucketCount, capacity), budget_(budget), recount_(recount) {}

    // Counts the new entry's cost first; going over the budget releases
    // every entry that agrees to go (not just enough of them), so a full
    // cache is flushed as a whole before the new entry is stored.
    V* insert(const os::PairKey& key, const V& value) override {
        if (this->lookup(key) != nullptr && !this->remove(key)) {
            // A present entry that refuses to go keeps its node and its cost;
            // only its value is replaced.
            return KeyedLruCache<V>::insert(key, value);
        }
        used_ += kEntryCost;
        if (used_ > budget_) this->release(used_ - budget_);
        V* stored = nullptr;
        try {
            stored = KeyedLruCache<V>::insert(key, value);
        } catch (...) {
            used_ -= kEntryCost;
            throw;
        }
        // Out of memory: no entry, so no cost.
        if (stored == nullptr) used_ -= kEntryCost;
        // release() recounted before the new entry was stored, which dropped
        // its cost: without this a full cache would hold one entry too many.
        else if (recount_)
            used_ = kEntryCost * this->count();
        return stored;
    }

    std::uint32_t release(std::uint32_t bytes) override {
        if (recount_) used_ = kEntryCost * this->count();
        return KeyedLruCache<V>::release(bytes);
    }

    void clear() override {
        KeyedLruCache<V>::clear();
        used_ = 0;
    }

    bool canEvict(const os::PairKey& key, const V& value) override {
        (void)key;
        (void)value;
        used_ = used_ >= kEntryCost ? used_ - kEntryCost : 0;
        return true;
    }

    std::uint32_t budget() const { return budget_; }
    std::uint32_t used() const { return used_; }

private:
    std::uint32_t budget_;
    std::uint32_t used_ = 0;
    bool recount_;
};

// The children vectors of name trie nodes, keyed by the node's child table
// offset.  The cache owns the vectors it holds.  At 16 per entry against a
// budget of 128 it holds at most 8 and empties itself whole on the 9th
// insertion, so its entry limit (32) is never reached.
template <class Child>
class ContentChildCache : public BudgetedKeyedLruCache<std::vector<Child>*> {
    using Base = BudgetedKeyedLruCache<std::vector<Child>*>;

public:
    ContentChildCache() : Base(128, 32, 0, false) {}
    ~ContentChildCache() override { ContentChildCache::clear(); }

    // Takes ownership of children, also when it cannot be stored (then it
    // is freed and the result is null).  Storing under a key that is present
    // frees the vector stored before, unless it is the same vector.
    std::vector<Child>** insert(const os::PairKey& key, std::vector<Child>* const& children) override {
        if (std::vector<Child>** stored = this->lookup(key); stored != nullptr && *stored == children)
            return stored;
        std::vector<Child>** stored = nullptr;
        try {
            stored = Base::insert(key, children);
        } catch (...) {
            delete children;
            throw;
        }
        if (stored == nullptr) delete children;
        return stored;
    }

    bool canEvict(const os::PairKey& key, std::vector<Child>* const& children) override {
        delete children;
        return Base::canEvict(key, children);
    }

    // Frees every vector before the lists and the index are emptied.
    void clear() override {
        this->release(0xFFFFFFFFu);
        Base::clear();
    }
};

}  // namespace map

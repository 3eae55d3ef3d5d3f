// The program's hash map: a chained table whose buckets lie in pages of 1024
// slots and whose nodes come from a chunked node pool.  Erased nodes wait on
// a free list and are reused before the pool grows; the pool gives memory
// back only as a whole (clear, destruction).
//
// Keys: 32-bit and 16-bit integers (hash = the key), pairs of 32-bit words
// (hash = k0 ^ k1) and os::String (include base/collections/StringHashMap.h).
//
// The table doubles when an insertion finds the count at 15/16 of the bucket
// count, and shrinks only through an explicit rehash().  Iteration runs in
// bucket order and, within a bucket, in chain order; since a rehash gathers
// the chains from the last bucket first and appends at the tails, that order
// is part of the map's behaviour.
#pragma once

#include <cstdint>

#include "base/collections/FixedSizeAllocator.h"
#include "base/collections/PagedArray.h"

namespace os {

// Two 32-bit words as one key (also 64-bit ids split in halves).
struct PairKey {
    std::uint32_t k0;
    std::uint32_t k1;
    bool operator==(const PairKey& o) const { return k0 == o.k0 && k1 == o.k1; }
};

// hash() and equal() of a key kind.  Other kinds are not supported.
template <class K>
struct HashKey;

template <>
struct HashKey<std::uint32_t> {
    static std::uint32_t hash(std::uint32_t k) { return k; }
    static bool equal(std::uint32_t a, std::uint32_t b) { return a == b; }
};

template <>
struct HashKey<std::uint16_t> {
    static std::uint32_t hash(std::uint16_t k) { return k; }
    static bool equal(std::uint16_t a, std::uint16_t b) { return a == b; }
};

template <>
struct HashKey<PairKey> {
    static std::uint32_t hash(const PairKey& k) { return k.k0 ^ k.k1; }
    static bool equal(const PairKey& a, const PairKey& b) { return a == b; }
};

template <class K, class V>
class HashMap {
public:
    struct Node {
        K key{};
        V value{};
        Node* next = nullptr;
    };

    // {map, at-start flag, bucket index, current node}; next() hands out the
    // entries' values one by one and null at the end.
    class Iterator {
    public:
        explicit Iterator(HashMap& map) : map_(&map) {}
        V* next();
        // The entry next() returned last (valid while it is not null).
        const K& key() const { return node_->key; }
        V* value() const { return &node_->value; }

    private:
        V* scanFrom(std::uint32_t bucket);

        HashMap* map_;
        bool atStart_ = true;
        std::uint32_t bucket_ = 0;
        Node* node_ = nullptr;
    };

    // No table is built until the first insertion.
    explicit HashMap(std::uint32_t capacity = 0) : initialCapacity_(capacity > 16 ? capacity : 16) {}
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;
    virtual ~HashMap() = default;

    std::uint32_t count() const { return count_; }
    std::uint32_t bucketCount() const { return bucketCount_; }
    std::uint32_t growthLimit() const { return growthLimit_; }
    std::uint32_t initialCapacity() const { return initialCapacity_; }
    // Nodes the pool holds, in use or free (for memory estimates).
    std::uint32_t poolElements() const { return pool_.total(); }
    // Memory holders set 16 before rehash() to let a map shrink fully.
    void setInitialCapacity(std::uint32_t n) { initialCapacity_ = n; }

    // Inserts or assigns; returns the value in the node so that the caller
    // can fill the rest of a larger record.  Null only when out of memory.
    V* insert(const K& key, const V& value);
    V* find(const K& key) const;
    bool erase(const K& key);
    // Drops every entry; with freeTable the bucket table goes too and the
    // next insertion builds a 16-bucket one.
    void clear(bool freeTable);
    // Grows or shrinks the table to fit the count.  False when the new table
    // could not be had; the map is then unchanged.
    bool rehash();

private:
    static std::uint32_t hashOf(const K& key) { return HashKey<K>::hash(key); }
    bool buildTable(std::uint32_t n, PagedArray<Node*>& table, std::uint32_t& buckets) const;

    std::uint32_t bucketCount_ = 0;
    std::uint32_t mask_ = 0;
    std::uint32_t growthLimit_ = 0;
    std::uint32_t count_ = 0;
    PagedArray<Node*> buckets_;
    Node* freeList_ = nullptr;
    // Typed, so that fresh nodes hold an empty key and a null value and the
    // keys still held are destroyed when the chunks go.
    TypedFixedSizeAllocator<Node> pool_{sizeof(Node), 4096};
    std::uint32_t initialCapacity_;
};

template <class K, class V>
bool HashMap<K, V>::buildTable(std::uint32_t n, PagedArray<Node*>& table, std::uint32_t& buckets) const {
    std::uint32_t b = 16;
    while (b < n) {
        if (b >= 0x80000000u) return false;
        b *= 2;
    }
    if (!table.resize(b)) return false;
    table.clear();
    buckets = b;
    return true;
}

template <class K, class V>
bool HashMap<K, V>::rehash() {
    const std::uint32_t a = bucketCount_;
    std::uint32_t target = initialCapacity_ > a ? initialCapacity_ : a;
    if (count_ >= growthLimit_) {
        if (a >= 0x80000000u) return false;
        if (target < 2 * a) target = 2 * a;
    } else {
        while (target >= 32 && count_ < (target / 2) * 15 / 16) target /= 2;
    }
    if (target == a) return true;

    // The new table is built before the old one is touched, so that running
    // out of memory leaves the map as it was.
    PagedArray<Node*> table;
    std::uint32_t b = 0;
    if (!buildTable(target, table, b)) return false;

    // Gather the chains, each whole and in order, in front of what was
    // gathered so far: the last non-empty bucket's nodes come first.
    Node* gathered = nullptr;
    for (std::uint32_t i = 0; i < a; ++i) {
        Node* head = buckets_[i];
        if (!head) continue;
        Node* tail = head;
        while (tail->next) tail = tail->next;
        tail->next = gathered;
        gathered = head;
    }

    buckets_.swap(table);
    bucketCount_ = b;
    mask_ = b - 1;
    growthLimit_ = b * 15 / 16;
    initialCapacity_ = 16;

    // Append every node at the tail of its new chain.  Tails are found by a
    // walk; chains are short at this load.
    while (gathered) {
        Node* node = gathered;
        gathered = node->next;
        node->next = nullptr;
        Node** link = &buckets_[hashOf(node->key) & mask_];
        while (*link) link = &(*link)->next;
        *link = node;
    }
    return true;
}

template <class K, class V>
V* HashMap<K, V>::insert(const K& key, const V& value) {
    // Checked before the lookup: assigning to an existing key at the limit
    // grows the table too.
    if (count_ >= growthLimit_ && !rehash() && bucketCount_ == 0) return nullptr;

    Node** link = &buckets_[hashOf(key) & mask_];
    for (; *link; link = &(*link)->next) {
        if (HashKey<K>::equal((*link)->key, key)) {
            (*link)->value = value;
            return &(*link)->value;
        }
    }
    Node* node = freeList_;
    if (node) {
        freeList_ = node->next;
    } else {
        node = static_cast<Node*>(pool_.allocate());
        if (!node) return nullptr;
    }
    // A string key may need a bigger buffer and fail with std::bad_alloc;
    // the node then goes to the free list and the map stays as it was.
    try {
        node->key = key;
        node->value = value;
    } catch (...) {
        node->next = freeList_;
        freeList_ = node;
        throw;
    }
    node->next = nullptr;
    *link = node;
    ++count_;
    return &node->value;
}

template <class K, class V>
V* HashMap<K, V>::find(const K& key) const {
    if (count_ == 0) return nullptr;
    for (Node* n = buckets_[hashOf(key) & mask_]; n; n = n->next) {
        if (HashKey<K>::equal(n->key, key)) return &n->value;
    }
    return nullptr;
}

template <class K, class V>
bool HashMap<K, V>::erase(const K& key) {
    if (count_ == 0) return false;
    for (Node** link = &buckets_[hashOf(key) & mask_]; *link; link = &(*link)->next) {
        Node* n = *link;
        if (HashKey<K>::equal(n->key, key)) {
            *link = n->next;
            // The key stays in the node until it is reused or the pool goes.
            n->next = freeList_;
            freeList_ = n;
            --count_;
            return true;
        }
    }
    return false;
}

template <class K, class V>
void HashMap<K, V>::clear(bool freeTable) {
    if (growthLimit_ == 0) return;
    pool_.freeAll();
    freeList_ = nullptr;
    count_ = 0;
    if (freeTable) {
        buckets_.clearAndFree();
        bucketCount_ = 0;
        mask_ = 0;
        growthLimit_ = 0;
    } else {
        buckets_.clear();
    }
}

template <class K, class V>
V* HashMap<K, V>::Iterator::next() {
    if (atStart_) {
        atStart_ = false;
        if (map_->bucketCount_ == 0) return nullptr;
        return scanFrom(0);
    }
    if (!node_) return nullptr;
    if (node_->next) {
        node_ = node_->next;
        return &node_->value;
    }
    return scanFrom(bucket_ + 1);
}

template <class K, class V>
V* HashMap<K, V>::Iterator::scanFrom(std::uint32_t bucket) {
    for (std::uint32_t b = bucket; b < map_->bucketCount_; ++b) {
        Node* head = map_->buckets_[b];
        if (head) {
            bucket_ = b;
            node_ = head;
            return &head->value;
        }
    }
    node_ = nullptr;
    return nullptr;
}

}  // namespace os

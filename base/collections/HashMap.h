// The program's hash map: a chained table whose buckets lie in pages of 1024
// slots and whose nodes come from a chunked node pool.  Erased nodes wait on
// a free list and are reused before the pool grows; the pool gives memory
// back only as a whole (clear, destruction).
//
// Keys: 32-bit and 16-bit integers (hash = the key), pairs of 32-bit words
// (hash = k0 ^ k1) and os::String (include base/collections/StringHashMap.h).
//
// The table (base/collections/HashChains.h) doubles when an insertion finds
// the count at 15/16 of the bucket count, and shrinks only through an
// explicit rehash().  Iteration runs in bucket order and, within a bucket, in
// chain order; since a rehash gathers the chains from the last bucket first
// and appends at the tails, that order is part of the map's behaviour.
#pragma once

#include <cstdint>

#include "base/collections/FixedSizeAllocator.h"
#include "base/collections/HashChains.h"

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

// HashKey<K> with its hash mixed: ids often keep a kind in their high bits
// (the map of a routing element, say) while the buckets take the low bits,
// so that ids of several kinds would share the buckets of one.  For maps
// whose walk order shows nowhere (the mixing changes it).
template <class K>
struct SpreadHashKey {
    static std::uint32_t hash(const K& key) {
        std::uint32_t h = HashKey<K>::hash(key);
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        return h ^ (h >> 16);
    }
    static bool equal(const K& a, const K& b) { return HashKey<K>::equal(a, b); }
};

// Key gives hash() and equal() of the keys: HashKey<K> unless the owner
// spreads its keys otherwise.
template <class K, class V, class Key = HashKey<K>>
class HashMap {
public:
    struct Node {
        K key{};
        V value{};
        Node* next = nullptr;
    };

    // {table, at-start flag, bucket index, current node}; next() hands out the
    // entries' values one by one and null at the end.
    class Iterator {
    public:
        explicit Iterator(HashMap& map) : walk_(map.table_) {}
        V* next() {
            Node* node = walk_.next();
            return node != nullptr ? &node->value : nullptr;
        }
        // The entry next() returned last (valid while it is not null).
        const K& key() const { return walk_.node()->key; }
        V* value() const { return &walk_.node()->value; }

    private:
        typename HashChains<Node>::Walk walk_;
    };

    // No table is built until the first insertion.
    explicit HashMap(std::uint32_t capacity = 0) : table_(capacity) {}
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;
    virtual ~HashMap() = default;

    std::uint32_t count() const { return count_; }
    std::uint32_t bucketCount() const { return table_.bucketCount(); }
    std::uint32_t growthLimit() const { return table_.growthLimit(); }
    std::uint32_t initialCapacity() const { return table_.initialCapacity(); }
    // Nodes the pool holds, in use or free (for memory estimates).
    std::uint32_t poolElements() const { return pool_.total(); }
    // Memory holders set 16 before rehash() to let a map shrink fully.
    void setInitialCapacity(std::uint32_t n) { table_.setInitialCapacity(n); }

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
    static std::uint32_t hashOf(const K& key) { return Key::hash(key); }
    static std::uint32_t nodeHash(const Node& node) { return hashOf(node.key); }

    HashChains<Node> table_;
    std::uint32_t count_ = 0;
    Node* freeList_ = nullptr;
    // Typed, so that fresh nodes hold an empty key and a null value and the
    // keys still held are destroyed when the chunks go.
    TypedFixedSizeAllocator<Node> pool_{sizeof(Node), 4096};
};

template <class K, class V, class Key>
bool HashMap<K, V, Key>::rehash() {
    return table_.template rehash<&HashMap::nodeHash>(count_);
}

// Declared inline: a loop of insertions is the map's hot path.
template <class K, class V, class Key>
inline V* HashMap<K, V, Key>::insert(const K& key, const V& value) {
    // Checked before the lookup: assigning to an existing key at the limit
    // grows the table too.
    if (count_ >= table_.growthLimit() && !rehash() && table_.bucketCount() == 0) return nullptr;

    Node** link = &table_.head(hashOf(key));
    for (; *link; link = &(*link)->next) {
        if (Key::equal((*link)->key, key)) {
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

template <class K, class V, class Key>
V* HashMap<K, V, Key>::find(const K& key) const {
    if (count_ == 0) return nullptr;
    for (Node* n = table_.head(hashOf(key)); n; n = n->next) {
        if (Key::equal(n->key, key)) return &n->value;
    }
    return nullptr;
}

template <class K, class V, class Key>
bool HashMap<K, V, Key>::erase(const K& key) {
    if (count_ == 0) return false;
    for (Node** link = &table_.head(hashOf(key)); *link; link = &(*link)->next) {
        Node* n = *link;
        if (Key::equal(n->key, key)) {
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

template <class K, class V, class Key>
void HashMap<K, V, Key>::clear(bool freeTable) {
    if (table_.growthLimit() == 0) return;
    pool_.freeAll();
    freeList_ = nullptr;
    count_ = 0;
    table_.clear(freeTable);
}

}  // namespace os

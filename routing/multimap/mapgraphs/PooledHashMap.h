// Hash maps of the routing engine with a node pool of their own: the table
// of os::HashMap (os::HashChains: power-of-two buckets in an os::PagedArray,
// growth at 15/16, re-linking at the chains' tails), recycled nodes reused
// first, over nodes from a TypedNodePool, which prepares each fresh node as
// its node kind prescribes.  Nodes are never destroyed one by one: the pool
// gives its chunks back together, and the owner of a map whose values hold
// references releases them itself before.
//
// A node kind is a plain struct {std::uint32_t key; value; next} with a
// static prepareFresh(Node&) (see NodePools.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/collections/FixedSizeAllocator.h"
#include "base/collections/HashChains.h"

namespace routing::multimap {

// A fixed-size allocator that prepares every element it hands out as a
// fresh node of kind Node -- when its element size is that of Node; an
// allocator of another element size hands out raw memory.
template <class Node>
class TypedNodePool final : public os::FixedSizeAllocator {
public:
    static constexpr std::uint32_t kMaxChunk = 4096;

    explicit TypedNodePool(std::uint32_t elementSize = sizeof(Node), std::uint32_t maxChunk = kMaxChunk)
        : FixedSizeAllocator(elementSize, maxChunk) {
        if (elementSize == sizeof(Node)) setElementFunctions(&prepare, nullptr);
    }
    ~TypedNodePool() override { freeAll(); }

    // The next element, null when a new chunk cannot be had.
    Node* allocateNode() { return static_cast<Node*>(allocate()); }

private:
    static void prepare(void* element) { Node::prepareFresh(*static_cast<Node*>(element)); }
};

template <class Node>
class PooledHashMap {
public:
    using Value = decltype(Node::value);
    static_assert(std::is_trivially_copyable_v<Node>, "nodes are plain records");

    // Walks the values in bucket order and, within a bucket, in chain order.
    class Iterator {
    public:
        explicit Iterator(const PooledHashMap& map) : walk_(map.table_) {}
        // The next value, null at the end (and from then on).
        Value* next() {
            Node* node = walk_.next();
            return node != nullptr ? &node->value : nullptr;
        }
        // The entry next() returned last, while it was not null.
        std::uint32_t key() const { return walk_.node()->key; }

    private:
        typename os::HashChains<Node>::Walk walk_;
    };

    // No table until the first insertion; it then has the smallest power of
    // two of buckets not below the wanted count (16 at least).
    explicit PooledHashMap(std::uint32_t wanted = 0) : table_(wanted) {}
    PooledHashMap(const PooledHashMap&) = delete;
    PooledHashMap& operator=(const PooledHashMap&) = delete;
    ~PooledHashMap() = default;

    std::uint32_t count() const { return count_; }
    std::uint32_t bucketCount() const { return table_.bucketCount(); }
    std::uint32_t growthLimit() const { return table_.growthLimit(); }
    const TypedNodePool<Node>& pool() const { return pool_; }

    // The value of the key's node, null when the map is empty or none has it.
    Value* findValue(std::uint32_t key) const {
        if (count_ == 0) return nullptr;
        for (Node* n = table_.head(key); n != nullptr; n = n->next) {
            if (n->key == key) return &n->value;
        }
        return nullptr;
    }

    // Inserts or assigns.  Null only when out of memory.
    Value* insert(std::uint32_t key, const Value& value) {
        bool added = false;
        Value* v = findOrInsert(key, &added);
        if (v != nullptr) *v = value;
        return v;
    }

    // The key's value; a key not yet in the map gets a fresh node, prepared
    // as its kind prescribes (a recycled node is prepared again), and
    // *added (when given) tells so.  Null only when out of memory.
    Value* findOrInsert(std::uint32_t key, bool* added = nullptr) {
        if (added != nullptr) *added = false;
        // Checked before the look-up, as the program's other maps do.
        if (count_ >= table_.growthLimit() && !rehash() && table_.bucketCount() == 0) return nullptr;
        Node** link = &table_.head(key);
        for (; *link != nullptr; link = &(*link)->next) {
            if ((*link)->key == key) return &(*link)->value;
        }
        Node* node = recycled_;
        if (node != nullptr) {
            recycled_ = node->next;
            if (pool_.elementSize() == sizeof(Node)) Node::prepareFresh(*node);
        } else {
            node = pool_.allocateNode();
            if (node == nullptr) return nullptr;
        }
        node->key = key;
        node->next = nullptr;
        *link = node;
        ++count_;
        if (added != nullptr) *added = true;
        return &node->value;
    }

    bool erase(std::uint32_t key) {
        if (count_ == 0) return false;
        for (Node** link = &table_.head(key); *link != nullptr; link = &(*link)->next) {
            Node* n = *link;
            if (n->key == key) {
                *link = n->next;
                n->next = recycled_;
                recycled_ = n;
                --count_;
                return true;
            }
        }
        return false;
    }

    // Every node whose first value word equals old gets now in it; returns
    // how many did.
    std::uint32_t replaceValue(std::uint32_t old, std::uint32_t now) {
        std::uint32_t replaced = 0;
        typename os::HashChains<Node>::Walk walk(table_);
        while (Node* n = walk.next()) {
            std::uint32_t first;
            std::memcpy(&first, &n->value, sizeof first);
            if (first != old) continue;
            std::memcpy(&n->value, &now, sizeof now);
            ++replaced;
        }
        return replaced;
    }

    // Drops every entry and frees the pool's chunks; with freeTable the
    // bucket pages go too and the next insertion builds a new table.
    void clear(bool freeTable) {
        pool_.freeAll();
        recycled_ = nullptr;
        count_ = 0;
        table_.clear(freeTable);
    }

    // Grows (at least doubling) when the count reached the growth limit,
    // else shrinks while half the size still holds the count; never below
    // the wanted count.  False, with the map unchanged, when the new table
    // cannot be had.
    bool rehash() { return table_.template rehash<&PooledHashMap::nodeKey>(count_); }

private:
    static std::uint32_t nodeKey(const Node& node) { return node.key; }

    os::HashChains<Node> table_;
    std::uint32_t count_ = 0;
    Node* recycled_ = nullptr;
    TypedNodePool<Node> pool_;
};

}  // namespace routing::multimap

// The bucket table of the program's chained hash maps (os::HashMap, and the
// maps that keep their nodes in a pool of their own): a power of two of at
// least 16 buckets in pages of an os::PagedArray, each bucket the head of a
// chain of nodes linked through their `next` member.  The map keeps its
// nodes, count and free list; the table keeps its sizes, grows and shrinks,
// and is walked here, once for every such map, because the growth points and
// the order of a walk are part of the maps' behaviour.
//
// The table doubles when an insertion finds the count at 15/16 of the
// bucket count, and shrinks only through an explicit rehash().  A rehash
// gathers the chains from the last bucket first and appends every node at
// the tail of its new chain.
#pragma once

#include <cstdint>

#include "base/collections/PagedArray.h"

namespace os {

template <class Node>
class HashChains {
public:
    // Walks the nodes in bucket order and, within a bucket, in chain order:
    // the first call starts at bucket 0, later ones follow the chain and then
    // the next non-empty bucket.
    class Walk {
    public:
        explicit Walk(const HashChains& table) : table_(&table) {}
        // The next node, null at the end (and from then on).
        Node* next() {
            if (atStart_) {
                atStart_ = false;
                return scanFrom(0);
            }
            if (node_ == nullptr) return nullptr;
            if (node_->next != nullptr) return node_ = node_->next;
            return scanFrom(bucket_ + 1);
        }
        // The node next() returned last.
        Node* node() const { return node_; }

    private:
        Node* scanFrom(std::uint32_t bucket) {
            for (std::uint32_t b = bucket; b < table_->bucketCount_; ++b) {
                if (Node* head = table_->buckets_[b]) {
                    bucket_ = b;
                    return node_ = head;
                }
            }
            return node_ = nullptr;
        }

        const HashChains* table_;
        bool atStart_ = true;
        std::uint32_t bucket_ = 0;
        Node* node_ = nullptr;
    };

    // No table until the first rehash(); it then gets the smallest power of
    // two of buckets not below the initial capacity (16 at least).
    explicit HashChains(std::uint32_t initialCapacity)
        : initialCapacity_(initialCapacity > 16 ? initialCapacity : 16) {}
    HashChains(const HashChains&) = delete;
    HashChains& operator=(const HashChains&) = delete;

    std::uint32_t bucketCount() const { return bucketCount_; }
    std::uint32_t growthLimit() const { return growthLimit_; }
    std::uint32_t initialCapacity() const { return initialCapacity_; }
    void setInitialCapacity(std::uint32_t n) { initialCapacity_ = n; }

    // The chain of a hash (no check: the table must exist).
    Node*& head(std::uint32_t hash) { return buckets_[hash & mask_]; }
    Node* head(std::uint32_t hash) const { return buckets_[hash & mask_]; }

    // Grows (at least doubling) when count reached the growth limit, else
    // shrinks while half the size still holds the count; never below the
    // initial capacity, which a rebuilt table sets back to 16.  hashOf(node)
    // gives a node's hash.  False, with the table unchanged, when the new
    // table cannot be had.
    template <std::uint32_t (*hashOf)(const Node&)>
    bool rehash(std::uint32_t count);

    // Empties every bucket; with freeTable the table goes too and the next
    // rehash() builds a new one.
    void clear(bool freeTable) {
        if (freeTable) {
            buckets_.clearAndFree();
            bucketCount_ = 0;
            mask_ = 0;
            growthLimit_ = 0;
        } else {
            buckets_.clear();
        }
    }

private:
    std::uint32_t bucketCount_ = 0;
    std::uint32_t mask_ = 0;
    std::uint32_t growthLimit_ = 0;
    PagedArray<Node*> buckets_;
    std::uint32_t initialCapacity_;
};

template <class Node>
template <std::uint32_t (*hashOf)(const Node&)>
bool HashChains<Node>::rehash(std::uint32_t count) {
    const std::uint32_t a = bucketCount_;
    std::uint32_t target = initialCapacity_ > a ? initialCapacity_ : a;
    if (count >= growthLimit_) {
        if (a >= 0x80000000u) return false;
        if (target < 2 * a) target = 2 * a;
    } else {
        while (target >= 32 && count < (target / 2) * 15 / 16) target /= 2;
    }
    if (target == a) return true;

    // The new table is built before the old one is touched, so that
    // running out of memory leaves the map as it was.
    std::uint32_t b = 16;
    while (b < target) {
        if (b >= 0x80000000u) return false;
        b *= 2;
    }
    PagedArray<Node*> table;
    if (!table.resize(b)) return false;
    table.clear();

    // Gather the chains, each whole and in order, in front of what was
    // gathered so far: the last non-empty bucket's nodes come first.
    Node* gathered = nullptr;
    for (std::uint32_t i = 0; i < a; ++i) {
        Node* chain = buckets_[i];
        if (chain == nullptr) continue;
        Node* tail = chain;
        while (tail->next != nullptr) tail = tail->next;
        tail->next = gathered;
        gathered = chain;
    }

    buckets_.swap(table);
    bucketCount_ = b;
    mask_ = b - 1;
    growthLimit_ = b / 16 * 15;  // 15/16 of b, which is a multiple of 16
    initialCapacity_ = 16;

    // Append every node at the tail of its new chain.  Tails are found by
    // a walk; chains are short at this load.
    while (gathered != nullptr) {
        Node* node = gathered;
        gathered = node->next;
        node->next = nullptr;
        Node** link = &head(hashOf(*node));
        while (*link != nullptr) link = &(*link)->next;
        *link = node;
    }
    return true;
}

}  // namespace os

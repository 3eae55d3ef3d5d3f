// Ordered sets and maps of one-word keys over the left-leaning red-black
// tree of RbTreeCore.h.
//
//   RbTree<Key, Less>  an ordered set of one-word keys (pointers or numbers)
//                      under the caller's ordering; erase hands the node to
//                      the caller.
//   RbTreeMap          an ordered map from unsigned 32-bit keys to 32-bit
//                      values; erase frees the node itself.
//
// Every node is a heap block of its own from os::Memory in its normal mode:
// running out of memory is the allocator's business (its handler decides),
// and an insertion refused that way leaves the tree as it was.  Neither
// class locks; owners that share one lock around it.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>

#include "base/collections/RbTreeCore.h"
#include "base/memory/Memory.h"

namespace os {

template <class Key, class Less = std::less<Key>>
class RbTree {
    static_assert(sizeof(Key) <= sizeof(void*) && std::is_trivially_copyable_v<Key>,
                  "the set holds one-word keys");

public:
    struct Node {
        Key key;
        Node* left;
        Node* right;
        Node* parent;
        std::uint8_t red;
    };

    RbTree() = default;
    explicit RbTree(Less less) : less_(less) {}
    RbTree(const RbTree&) = delete;
    RbTree& operator=(const RbTree&) = delete;
    ~RbTree() {
        tree_.clear([](Node* n) { Memory::free(n); });
    }

    // The node of an equal key when there is one (nothing changes); else the
    // key is inserted and the result is null.
    Node* insert(const Key& key) {
        bool inserted;
        Node* n = tree_.insert(
            comparer(key),
            [&key] {
                return ::new (Memory::allocate(sizeof(Node))) Node{key, nullptr, nullptr, nullptr, 0};
            },
            inserted);
        return inserted ? nullptr : n;
    }

    // Unlinks the node of the key and returns it, or null when there is none.
    // The caller frees it with freeNode.
    Node* erase(const Key& key) { return tree_.erase(comparer(key)); }
    // The node of an equal key, or null.
    Node* find(const Key& key) const { return tree_.find(comparer(key)); }
    static void freeNode(Node* node) { Memory::free(node); }

    Node* root() const { return tree_.root(); }
    std::uint32_t count() const { return tree_.count(); }
    // Iteration: the first node, then successor until null.
    Node* first() const { return tree_.first(); }
    static Node* successor(const Node* node) { return detail::RbTreeCore<Node>::successor(node); }

private:
    auto comparer(const Key& key) const {
        return [this, &key](const Node& n) { return less_(key, n.key) ? -1 : less_(n.key, key) ? 1 : 0; };
    }

    detail::RbTreeCore<Node> tree_;
    [[no_unique_address]] Less less_{};
};

class RbTreeMap {
public:
    struct Node {
        std::uint32_t key;
        std::uint32_t value;
        Node* left;
        Node* right;
        Node* parent;
        std::uint8_t red;
    };

    RbTreeMap() = default;
    RbTreeMap(const RbTreeMap&) = delete;
    RbTreeMap& operator=(const RbTreeMap&) = delete;
    ~RbTreeMap();

    // The node of the key; when it is absent, the pair is inserted first.
    // An existing value is left as it is.
    Node* findOrInsert(std::uint32_t key, std::uint32_t value);
    // Removes and frees the key's node; false when the key is absent (the
    // tree may still be rebalanced along the path searched).
    bool erase(std::uint32_t key);
    // The key's node, or null.
    Node* find(std::uint32_t key) const;

    Node* root() const { return tree_.root(); }
    std::uint32_t count() const { return tree_.count(); }
    Node* first() const { return tree_.first(); }
    static Node* successor(const Node* node) { return detail::RbTreeCore<Node>::successor(node); }

private:
    detail::RbTreeCore<Node> tree_;
};

}  // namespace os

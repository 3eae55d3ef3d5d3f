// An ordered set of values that owns its nodes, over the left-leaning
// red-black tree of the base library (insertion and the top-down deletion
// with the balance restored on the way back up).  Less orders the values; a
// value equal to one already held is not added again, and the held one
// stays.  The searches that keep their open work in such a tree take the
// smallest value out again and again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/collections/RbTreeCore.h"

namespace map {

template <class Value, class Less = std::less<Value>>
class LeftLeaningTree {
public:
    struct Node {
        Value value;
        Node* left;
        Node* right;
        Node* parent;
        std::uint8_t red;
    };

    LeftLeaningTree() = default;
    ~LeftLeaningTree() { clear(); }
    LeftLeaningTree(const LeftLeaningTree&) = delete;
    LeftLeaningTree& operator=(const LeftLeaningTree&) = delete;

    // False when an equal value is held already.
    bool insert(const Value& value) {
        bool inserted = false;
        const auto make = [&value] { return new Node{value, nullptr, nullptr, nullptr, 1}; };
        tree_.insert(comparer(value), make, inserted);
        return inserted;
    }

    // The held value equal to key, or null.
    const Value* find(const Value& key) const {
        const Node* n = tree_.find(comparer(key));
        return n != nullptr ? &n->value : nullptr;
    }
    bool contains(const Value& key) const { return find(key) != nullptr; }

    // False when no equal value was held.
    bool erase(const Value& key) {
        Node* n = tree_.erase(comparer(key));
        delete n;
        return n != nullptr;
    }

    // Null when the tree is empty.
    const Value* smallest() const {
        const Node* n = tree_.first();
        return n != nullptr ? &n->value : nullptr;
    }

    // False when the tree is empty.
    bool removeSmallest() {
        const Node* m = tree_.first();
        if (m == nullptr) return false;
        // Everything else sorts after the smallest node, so the node itself
        // is the key: no value comparison on the way down.
        delete tree_.erase([m](const Node& n) { return &n == m ? 0 : -1; });
        return true;
    }

    // The smallest value, taken out of the tree; the tree must not be empty.
    Value takeSmallest() {
        Value value = *smallest();
        removeSmallest();
        return value;
    }

    void clear() {
        tree_.clear([](Node* n) { delete n; });
    }
    std::size_t size() const { return tree_.count(); }
    bool empty() const { return tree_.root() == nullptr; }

    // The tree's rules hold: a black root, no right-leaning or doubled red
    // link, the same number of black links on every path, parent links that
    // match, the values strictly in order, and the count.
    bool isValid() const {
        const Node* root = tree_.root();
        if (root != nullptr && (root->red || root->parent != nullptr)) return false;
        std::size_t count = 0;
        return checkedBlackHeight(root, nullptr, nullptr, count) >= 0 && count == tree_.count();
    }

private:
    static bool isRed(const Node* n) { return n != nullptr && n->red; }

    auto comparer(const Value& key) const {
        return [this, &key](const Node& n) {
            if (less_(key, n.value)) return -1;
            return less_(n.value, key) ? 1 : 0;
        };
    }

    // The black height below h, or -1 when a rule is broken there.
    int checkedBlackHeight(const Node* h, const Value* low, const Value* high, std::size_t& count) const {
        if (h == nullptr) return 0;
        ++count;
        if (isRed(h->right) || (h->red && isRed(h->left))) return -1;
        if ((h->left != nullptr && h->left->parent != h) || (h->right != nullptr && h->right->parent != h))
            return -1;
        if ((low != nullptr && !less_(*low, h->value)) || (high != nullptr && !less_(h->value, *high)))
            return -1;
        const int left = checkedBlackHeight(h->left, low, &h->value, count);
        const int right = checkedBlackHeight(h->right, &h->value, high, count);
        if (left < 0 || left != right) return -1;
        return left + (h->red ? 0 : 1);
    }

    os::detail::RbTreeCore<Node> tree_;
    [[no_unique_address]] Less less_;
};

}  // namespace map

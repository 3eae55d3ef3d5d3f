/*
 * Gives the map of 32-bit keys its key order and its node allocation and release, and leaves
 * searching, linking and rebalancing to the tree core.
 */
#include "base/collections/RbTree.h"

namespace os {

RbTreeMap::~RbTreeMap() {
    tree_.clear([](Node* n) { Memory::free(n); });
}

namespace {

auto compareKey(std::uint32_t key) {
    // Compares twice rather than subtracting, since an unsigned difference wraps: 1 - 2 would come
    // out large and positive.
    return [key](const RbTreeMap::Node& n) { return key < n.key ? -1 : n.key < key ? 1 : 0; };
}

}  // namespace

RbTreeMap::Node* RbTreeMap::findOrInsert(std::uint32_t key, std::uint32_t value) {
    bool inserted;
    return tree_.insert(
        compareKey(key),
        [key, value] {
            return ::new (Memory::allocate(sizeof(Node))) Node{key, value, nullptr, nullptr, nullptr, 0};
        },
        inserted);
}

RbTreeMap::Node* RbTreeMap::find(std::uint32_t key) const { return tree_.find(compareKey(key)); }

bool RbTreeMap::erase(std::uint32_t key) {
    Node* node = tree_.erase(compareKey(key));
    Memory::free(node);
    return node != nullptr;
}

}  // namespace os

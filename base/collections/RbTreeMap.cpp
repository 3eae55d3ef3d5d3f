#include "base/collections/RbTree.h"

namespace os {

RbTreeMap::~RbTreeMap() {
    tree_.clear([](Node* n) { Memory::free(n); });
}

RbTreeMap::Node* RbTreeMap::findOrInsert(std::uint32_t key, std::uint32_t value) {
    bool inserted;
    return tree_.insert([key](const Node& n) { return key < n.key ? -1 : n.key < key ? 1 : 0; },
                        [key, value] {
                            return ::new (Memory::allocate(sizeof(Node))) Node{key, value, nullptr, nullptr, nullptr, 0};
                        },
                        inserted);
}

}  // namespace os

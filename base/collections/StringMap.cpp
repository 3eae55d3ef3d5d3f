/*
 * Implements an ordered map with string keys for three value types on top of the shared tree core.
 * Lookups, insertions and removals all use one comparison, and copying, set, findOrInsert and
 * merge go through insert. Nodes are constructed in place in blocks from Memory, so releasing one
 * means running its destructor and then freeing the block.
 */
#include "base/collections/StringMap.h"

#include <new>

#include "base/memory/Memory.h"

namespace os {

namespace {

// Three-way, from the one less-than relation of strings.
auto comparer(const String& key) {
    // Holds the key by reference, so the comparer may be used only while the caller's key exists.
    return [&key](const auto& node) { return key.less(node.key) ? -1 : node.key.less(key) ? 1 : 0; };
}

bool differ(const String& a, const String& b) { return a.notEquals(b); }
bool differ(std::uint32_t a, std::uint32_t b) { return a != b; }
// Compares the addresses, not what they point to.
bool differ(void* a, void* b) { return a != b; }

}  // namespace

template <class V>
StringMapOf<V>::StringMapOf(const StringMapOf& source) {
    try {
        for (const Node* n = source.first(); n; n = successor(n)) {
            bool inserted;
            insert(n->key, n->value, inserted);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the nodes copied
        // so far must be released here.
        destroyAll();
        throw;
    }
}

template <class V>
StringMapOf<V>::~StringMapOf() {
    destroyAll();
}

template <class V>
void StringMapOf<V>::destroyAll() {
    tree_.clear([](Node* n) { destroyNode(n); });
}

template <class V>
void StringMapOf<V>::destroyNode(Node* node) {
    if (!node) return;
    // Freeing the block alone would skip the destructors of the key and value.
    node->~Node();
    Memory::free(node);
}

template <class V>
typename StringMapOf<V>::Node* StringMapOf<V>::removeKey(const String& key) {
    // The node comes back unlinked but still constructed, and the caller must pass it to
    // destroyNode.
    return tree_.erase(comparer(key));
}

template <class V>
bool StringMapOf<V>::remove(const String& key) {
    Node* node = removeKey(key);
    destroyNode(node);
    return node != nullptr;
}

template <class V>
typename StringMapOf<V>::Node* StringMapOf<V>::insert(const String& key, const V& value, bool& inserted) {
    return tree_.insert(
        comparer(key),
        [&key, &value] {
            void* block = Memory::allocate(sizeof(Node));
            try {
                return ::new (block) Node{key, value, nullptr, nullptr, nullptr, 0};
            } catch (...) {
                // Copying the key or value may throw. The tree links the node only after this
                // function returns, so freeing the block leaves the map as it was.
                Memory::free(block);
                throw;
            }
        },
        inserted);
}

template <class V>
typename StringMapOf<V>::Node* StringMapOf<V>::find(const String& key) const {
    return tree_.find(comparer(key));
}

template <class V>
typename StringMapOf<V>::Node* StringMapOf<V>::findOrInsert(const String& key, const V& value) {
    bool inserted;
    return insert(key, value, inserted);
}

template <class V>
bool StringMapOf<V>::get(const String& key, V& out) const {
    const Node* n = find(key);
    // out keeps its old value when the key is absent.
    if (!n) return false;
    out = n->value;
    return true;
}

template <class V>
typename StringMapOf<V>::Node* StringMapOf<V>::set(const String& key, const V& value) {
    bool inserted;
    Node* n = insert(key, value, inserted);
    // insert leaves an existing node's value alone, so it is overwritten here; a new node already
    // has it.
    if (!inserted) n->value = value;
    return n;
}

template <class V>
bool StringMapOf<V>::merge(const StringMapOf& other, bool replace) {
    bool changed = false;
    for (const Node* n = other.first(); n; n = successor(n)) {
        bool inserted;
        Node* mine = insert(n->key, n->value, inserted);
        if (inserted) {
            // A new key counts as a change even without replace; an existing one counts only if
            // its value is really replaced.
            changed = true;
        } else if (replace && differ(mine->value, n->value)) {
            mine->value = n->value;
            changed = true;
        }
    }
    return changed;
}

template <class V>
void StringMapOf<V>::assign(const StringMapOf& source) {
    // Copying first means a failure leaves this map untouched. After the swap, copy holds the old
    // nodes and frees them on return, and assigning a map to itself also works.
    StringMapOf copy(source);
    tree_.swap(copy.tree_);
}

// The member templates are defined only in this source file, so a further value type needs its own
// line here and a differ that accepts it.
template class StringMapOf<String>;
template class StringMapOf<std::uint32_t>;
template class StringMapOf<void*>;

}  // namespace os

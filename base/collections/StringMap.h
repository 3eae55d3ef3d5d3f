// Ordered maps keyed by os::String over the left-leaning red-black tree of
// RbTreeCore.h: StringMap from strings to strings, StringUIntMap from
// strings to unsigned 32-bit numbers (the settings file lists its profiles
// with their highest versions in one), and StringPointerMap from strings to
// pointers the owner manages (the host-name cache keeps its entries in one).
//
// Keys are ordered by os::String::less; values are never compared for
// ordering.  Every node is a heap block of its own from os::Memory in its
// normal mode, and the map owns the key and value strings in it.  Running out
// of memory is the allocator's business (its handler decides); an operation
// refused that way leaves the map a valid tree, and an insertion leaves it as
// it was.  No locking; owners that share a map lock around it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/collections/RbTreeCore.h"
#include "base/text/String.h"

namespace os {

template <class V>
class StringMapOf {
public:
    struct Node {
        String key;
        V value;
        Node* left;
        Node* right;
        Node* parent;
        std::uint8_t red;
    };

    StringMapOf() = default;
    // Every pair of the source, inserted in key order.
    StringMapOf(const StringMapOf& source);
    StringMapOf& operator=(const StringMapOf& source) {
        assign(source);
        return *this;
    }
    ~StringMapOf();

    // The node of an equal key, or null.
    Node* find(const String& key) const;
    // The node of the key; when the key is absent the pair is inserted first.
    // An existing value is left as it is.
    Node* findOrInsert(const String& key, const V& value);
    // Copies the value of the key to out and returns true; false, with out
    // untouched, when the key is absent.
    bool get(const String& key, V& out) const;
    // Assigns the value of the key, inserting the pair when it is absent.
    Node* set(const String& key, const V& value);
    // The node that already holds the entry's key, with nothing changed (its
    // value is not replaced); or null once a copy of the entry is linked in.
    template <class W = V>
    requires std::is_same_v<W, String> Node* insertUnique(const StringPair& entry) {
        bool inserted;
        Node* node = insert(entry.first, entry.second, inserted);
        return inserted ? nullptr : node;
    }
    // Inserts every pair of other whose key is absent here; with replace set,
    // also takes the other's value where the values differ.  True when
    // anything was inserted or replaced.
    bool merge(const StringMapOf& other, bool replace);
    // Unlinks the node of the key and hands it to the caller, who frees it
    // with destroyNode; null, with nothing changed, when the key is absent.
    // The count already leaves the node out.
    Node* removeKey(const String& key);
    static void destroyNode(Node* node);
    // removeKey and destroyNode together; false when the key is absent.
    bool remove(const String& key);
    // Becomes a copy of source.  The copy is built before this map is
    // touched, so a failure while copying leaves it as it was.
    void assign(const StringMapOf& source);

    Node* root() const { return tree_.root(); }
    std::uint32_t count() const { return tree_.count(); }
    // Iteration in key order: the first node, then successor until null.
    Node* first() const { return tree_.first(); }
    static Node* successor(const Node* node) { return detail::RbTreeCore<Node>::successor(node); }

private:
    Node* insert(const String& key, const V& value, bool& inserted);
    void destroyAll();

    detail::RbTreeCore<Node> tree_;
};

using StringMap = StringMapOf<String>;
// One entry of a StringMap: key and value, then the links and the colour.
using StringMapNode = StringMap::Node;
using StringUIntMap = StringMapOf<std::uint32_t>;
// Values are pointers the map does not own: copies share them, and the
// owner frees what they point to before it removes or clears the entries.
using StringPointerMap = StringMapOf<void*>;

extern template class StringMapOf<String>;
extern template class StringMapOf<std::uint32_t>;
extern template class StringMapOf<void*>;

}  // namespace os

// An ordered set of texts (case counts, os::String order), over the ordered
// trees of the base library: the freshness checks keep the names they have
// met in it.
#pragma once

#include <cstdint>

#include "base/collections/RbTreeCore.h"
#include "base/text/String.h"

namespace map {

struct TextTreeNode {
    os::String text;
    TextTreeNode* left = nullptr;
    TextTreeNode* right = nullptr;
    TextTreeNode* parent = nullptr;
    std::uint8_t red = 1;
};

class TextTree {
public:
    TextTree() = default;
    TextTree(const TextTree&) = delete;
    TextTree& operator=(const TextTree&) = delete;
    ~TextTree() { clear(); }

    // False when an equal text is present already (nothing changes).
    bool insert(const os::String& text);
    bool contains(const os::String& text) const;
    // Unlinks and frees the text's node; false when it is absent.
    bool erase(const os::String& text);
    void clear();

    std::uint32_t count() const { return tree_.count(); }
    const TextTreeNode* root() const { return tree_.root(); }
    // In text order: the first node, then successor until null.
    const TextTreeNode* first() const { return tree_.first(); }
    static const TextTreeNode* successor(const TextTreeNode* node) {
        return os::detail::RbTreeCore<TextTreeNode>::successor(node);
    }

private:
    os::detail::RbTreeCore<TextTreeNode> tree_;
};

}  // namespace map

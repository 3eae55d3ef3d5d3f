/*
 * Adapts the base library's red-black tree to texts by supplying the comparison and the creation
 * and deletion of nodes.
 */
#include "map/atlas/TextTree.h"

namespace map {

namespace {

auto compareText(const os::String& text) {
    // Holds the text by reference, so the comparer must not outlive the call it is made for.
    return [&text](const TextTreeNode& node) { return text.compareRange(node.text); };
}

}  // namespace

bool TextTree::insert(const os::String& text) {
    bool inserted;
    tree_.insert(
        compareText(text), [&text] { return new TextTreeNode{text}; }, inserted);
    return inserted;
}

bool TextTree::contains(const os::String& text) const { return tree_.find(compareText(text)) != nullptr; }

bool TextTree::erase(const os::String& text) {
    TextTreeNode* node = tree_.erase(compareText(text));
    // For an absent text the node is null, and deleting null does nothing.
    delete node;
    return node != nullptr;
}

void TextTree::clear() {
    tree_.clear([](TextTreeNode* node) { delete node; });
}

}  // namespace map

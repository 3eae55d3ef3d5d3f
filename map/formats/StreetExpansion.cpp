/*
 * Keeps a set of expansion keys in a left-leaning red-black tree, so that insert, lookup, erase
 * and taking the cheapest key need logarithmic time. Insert and both removals walk down
 * recursively and repair the shape on the way back up through balance, which leaves red links on
 * the left. A removal also pushes a red link ahead of itself on the way down, so that the node
 * finally deleted can go without changing the black height. The public methods keep the root black
 * and the count right.
 */
#include "map/formats/StreetExpansion.h"

namespace map {

struct StreetExpansionTree::Node {
    explicit Node(const StreetExpansionKey& k) : key(k) {}
    StreetExpansionKey key;
    Node* left = nullptr;
    Node* right = nullptr;
    bool red = true;
};

StreetExpansionTree::~StreetExpansionTree() { destroy(root_); }

void StreetExpansionTree::clear() {
    destroy(root_);
    root_ = nullptr;
    size_ = 0;
}

void StreetExpansionTree::destroy(Node* n) {
    // The depth is logarithmic: recursion is safe.
    if (n == nullptr) return;
    destroy(n->left);
    destroy(n->right);
    delete n;
}

bool StreetExpansionTree::isRed(const Node* n) { return n != nullptr && n->red; }

// h->right must exist and be red. x takes over h's colour and h turns red, so the link from above
// looks the same and no path gains or loses a black node.
StreetExpansionTree::Node* StreetExpansionTree::rotateLeft(Node* h) {
    Node* x = h->right;
    h->right = x->left;
    x->left = h;
    x->red = h->red;
    h->red = true;
    return x;
}

StreetExpansionTree::Node* StreetExpansionTree::rotateRight(Node* h) {
    Node* x = h->left;
    h->left = x->right;
    x->right = h;
    x->red = h->red;
    h->red = true;
    return x;
}

void StreetExpansionTree::flipColours(Node* h) {
    h->red = !h->red;
    h->left->red = !h->left->red;
    h->right->red = !h->right->red;
}

// The order of the three steps matters: each may produce the case the next one resolves. Inserting
// 1, 2, 3 in turn lifts 2 above 1; then 3 arrives as a red right child beside the red 1, and the
// flip turns both black.
StreetExpansionTree::Node* StreetExpansionTree::balance(Node* h) {
    if (isRed(h->right) && !isRed(h->left)) h = rotateLeft(h);
    if (isRed(h->left) && isRed(h->left->left)) h = rotateRight(h);
    if (isRed(h->left) && isRed(h->right)) flipColours(h);
    return h;
}

StreetExpansionTree::Node* StreetExpansionTree::moveRedLeft(Node* h) {
    flipColours(h);
    if (isRed(h->right->left)) {
        h->right = rotateRight(h->right);
        h = rotateLeft(h);
        flipColours(h);
    }
    return h;
}

StreetExpansionTree::Node* StreetExpansionTree::moveRedRight(Node* h) {
    flipColours(h);
    if (isRed(h->left->left)) {
        h = rotateRight(h);
        flipColours(h);
    }
    return h;
}

StreetExpansionTree::Node* StreetExpansionTree::insert(Node* h, const StreetExpansionKey& key, bool& added) {
    if (h == nullptr) {
        added = true;
        return new Node(key);
    }
    // An equal key takes neither branch, so added stays false and no node is made.
    if (key < h->key) {
        h->left = insert(h->left, key, added);
    } else if (h->key < key) {
        h->right = insert(h->right, key, added);
    }
    return balance(h);
}

bool StreetExpansionTree::insert(const StreetExpansionKey& key) {
    bool added = false;
    root_ = insert(root_, key, added);
    root_->red = false;
    if (added) ++size_;
    return added;
}

bool StreetExpansionTree::contains(const StreetExpansionKey& key) const {
    for (const Node* n = root_; n != nullptr;) {
        if (key < n->key) {
            n = n->left;
        } else if (n->key < key) {
            n = n->right;
        } else {
            return true;
        }
    }
    return false;
}

StreetExpansionTree::Node* StreetExpansionTree::eraseSmallest(Node* h) {
    // Without a left child there is no right one either, since a lone right link would have been
    // rotated to the left; deleting h loses no subtree.
    if (h->left == nullptr) {
        delete h;
        return nullptr;
    }
    if (!isRed(h->left) && !isRed(h->left->left)) h = moveRedLeft(h);
    h->left = eraseSmallest(h->left);
    return balance(h);
}

StreetExpansionTree::Node* StreetExpansionTree::erase(Node* h, const StreetExpansionKey& key) {
    // The key is in the subtree: erase checks that first.
    if (key < h->key) {
        if (!isRed(h->left) && !isRed(h->left->left)) h = moveRedLeft(h);
        h->left = erase(h->left, key);
    } else {
        if (isRed(h->left)) h = rotateRight(h);
        if (key == h->key && h->right == nullptr) {
            delete h;
            return nullptr;
        }
        if (!isRed(h->right) && !isRed(h->right->left)) h = moveRedRight(h);
        if (key == h->key) {
            Node* smallest = h->right;
            while (smallest->left != nullptr) smallest = smallest->left;
            // The node stays and takes its successor's key; the successor's own node is then
            // removed from the right subtree.
            h->key = smallest->key;
            h->right = eraseSmallest(h->right);
        } else {
            h->right = erase(h->right, key);
        }
    }
    return balance(h);
}

bool StreetExpansionTree::erase(const StreetExpansionKey& key) {
    if (!contains(key)) return false;
    // With two black children the root lends the red link that the descent has to push down.
    if (!isRed(root_->left) && !isRed(root_->right)) root_->red = true;
    root_ = erase(root_, key);
    if (root_ != nullptr) root_->red = false;
    --size_;
    return true;
}

// The tree must not be empty: the root is read without a check.
StreetExpansionKey StreetExpansionTree::takeSmallest() {
    Node* n = root_;
    while (n->left != nullptr) n = n->left;
    const StreetExpansionKey key = n->key;
    if (!isRed(root_->left) && !isRed(root_->right)) root_->red = true;
    root_ = eraseSmallest(root_);
    if (root_ != nullptr) root_->red = false;
    --size_;
    return key;
}

}  // namespace map

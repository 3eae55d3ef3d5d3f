// The balanced search tree behind the ordered maps and sets: a left-leaning
// red-black tree whose nodes also keep a parent link, so that iteration and
// the bottom-up repairs need no stack.
//
// A node type provides the members left, right, parent (pointers to the node
// type) and red (8-bit, 1 = red) besides its key and value.  Lookups take a
// three-way comparison cmp(node): negative when the sought key sorts before
// the node's key, positive after it, 0 when equal.  Nodes are allocated and
// freed by the owning map; the core only links them.
#pragma once

#include <cstdint>

namespace os::detail {

template <class Node>
class RbTreeCore {
public:
    RbTreeCore() = default;
    RbTreeCore(const RbTreeCore&) = delete;
    RbTreeCore& operator=(const RbTreeCore&) = delete;

    Node* root() const { return root_; }
    std::uint32_t count() const { return count_; }

    void swap(RbTreeCore& other) noexcept {
        Node* r = root_;
        root_ = other.root_;
        other.root_ = r;
        const std::uint32_t c = count_;
        count_ = other.count_;
        other.count_ = c;
    }

    template <class Cmp>
    Node* find(Cmp cmp) const {
        Node* n = root_;
        while (n) {
            const int c = cmp(*n);
            if (c == 0) return n;
            n = c < 0 ? n->left : n->right;
        }
        return nullptr;
    }

    // The node of an equal key (nothing changes), or the node that make()
    // returns, linked in as a red leaf with inserted set.  make() runs before
    // anything changes, so a failure there leaves the tree as it was.
    template <class Cmp, class Make>
    Node* insert(Cmp cmp, Make make, bool& inserted) {
        inserted = false;
        Node** link = &root_;
        Node* parent = nullptr;
        while (Node* h = *link) {
            const int c = cmp(*h);
            if (c == 0) return h;
            parent = h;
            link = c < 0 ? &h->left : &h->right;
        }
        Node* node = make();
        node->left = nullptr;
        node->right = nullptr;
        node->parent = parent;
        node->red = 1;
        *link = node;
        ++count_;
        inserted = true;
        // Repair upwards while a node has a red child; above the first one
        // without, nothing has changed.
        for (Node* p = parent; p && (isRed(p->left) || isRed(p->right));) {
            Node** l = linkOf(p);
            Node* up = p->parent;
            fixUp(l);
            p = up;
        }
        root_->red = 0;
        return node;
    }

    // Unlinks the node of an equal key and returns it, or null when there is
    // none.  Either way the tree is rebalanced along the path searched.
    template <class Cmp>
    Node* erase(Cmp cmp) {
        Node** link = &root_;
        Node* start = nullptr;  // lowest node whose link needs repair
        Node* removed = nullptr;
        while (Node* h = *link) {
            if (cmp(*h) < 0) {
                if (h->left && !isRed(h->left) && !isRed(h->left->left)) moveRedLeft(link);
                start = *link;
                link = &start->left;
                continue;
            }
            if (isRed(h->left)) {
                rotateRight(link);
                h = *link;
            }
            int c = cmp(*h);
            if (c == 0 && !h->right) {
                *link = nullptr;
                removed = h;
                start = h->parent;
                break;
            }
            if (h->right && !isRed(h->right) && !isRed(h->right->left)) {
                moveRedRight(link);
                h = *link;
                c = cmp(*h);
            }
            if (c == 0) {
                Node* m = removeMin(&h->right);
                m->red = h->red;
                m->parent = h->parent;
                m->left = h->left;
                m->right = h->right;
                if (m->left) m->left->parent = m;
                if (m->right) m->right->parent = m;
                *link = m;
                removed = h;
                start = m;
                break;
            }
            start = h;
            link = &h->right;
        }
        for (Node* p = start; p;) {
            Node** l = linkOf(p);
            Node* up = p->parent;
            fixUp(l);
            p = up;
        }
        if (root_) root_->red = 0;
        if (removed) {
            --count_;
            removed->left = removed->right = removed->parent = nullptr;
        }
        return removed;
    }

    // Hands every node to destroy in post-order (left subtree, right subtree,
    // node) and leaves the tree empty.
    template <class Destroy>
    void clear(Destroy destroy) {
        Node* n = root_;
        while (n) {
            if (n->left) {
                n = n->left;
            } else if (n->right) {
                n = n->right;
            } else {
                Node* up = n->parent;
                if (up) (up->left == n ? up->left : up->right) = nullptr;
                destroy(n);
                n = up;
            }
        }
        root_ = nullptr;
        count_ = 0;
    }

    static Node* leftmost(Node* n) {
        if (n)
            while (n->left) n = n->left;
        return n;
    }

    Node* first() const { return leftmost(root_); }

    // In-order successor, or null after the last node.
    static Node* successor(const Node* n) {
        if (n->right) return leftmost(n->right);
        while (n->parent && n == n->parent->right) n = n->parent;
        return n->parent;
    }

private:
    static bool isRed(const Node* n) { return n && n->red; }

    // The field that holds h: the root pointer or a left or right member of
    // its parent.
    Node** linkOf(Node* h) {
        Node* p = h->parent;
        if (!p) return &root_;
        return p->left == h ? &p->left : &p->right;
    }

    static void rotateLeft(Node** link) {
        Node* h = *link;
        Node* x = h->right;
        h->right = x->left;
        if (x->left) x->left->parent = h;
        x->left = h;
        x->red = h->red;
        h->red = 1;
        x->parent = h->parent;
        h->parent = x;
        *link = x;
    }

    static void rotateRight(Node** link) {
        Node* h = *link;
        Node* x = h->left;
        h->left = x->right;
        if (x->right) x->right->parent = h;
        x->right = h;
        x->red = h->red;
        h->red = 1;
        x->parent = h->parent;
        h->parent = x;
        *link = x;
    }

    static void flipColours(Node* h) {
        h->red ^= 1;
        if (h->left) h->left->red ^= 1;
        if (h->right) h->right->red ^= 1;
    }

    static void fixUp(Node** link) {
        if (isRed((*link)->right) && !isRed((*link)->left)) rotateLeft(link);
        if (isRed((*link)->left) && isRed((*link)->left->left)) rotateRight(link);
        if (isRed((*link)->left) && isRed((*link)->right)) flipColours(*link);
    }

    static void moveRedLeft(Node** link) {
        Node* h = *link;
        flipColours(h);
        if (isRed(h->right->left)) {
            rotateRight(&h->right);
            rotateLeft(link);
            flipColours(*link);
        }
    }

    static void moveRedRight(Node** link) {
        Node* h = *link;
        flipColours(h);
        if (isRed(h->left->left)) {
            rotateRight(link);
            flipColours(*link);
        }
    }

    // Unlinks the smallest node below start (which holds a node) and repairs
    // the links from its parent up to start.
    Node* removeMin(Node** start) {
        Node** link = start;
        while ((*link)->left) {
            Node* h = *link;
            if (!isRed(h->left) && !isRed(h->left->left)) moveRedLeft(link);
            link = &(*link)->left;
        }
        Node* m = *link;
        *link = nullptr;
        if (link != start) {
            for (Node* p = m->parent;;) {
                Node** l = linkOf(p);
                Node* up = p->parent;
                fixUp(l);
                if (l == start) break;
                p = up;
            }
        }
        return m;
    }

    Node* root_ = nullptr;
    std::uint32_t count_ = 0;
};

}  // namespace os::detail

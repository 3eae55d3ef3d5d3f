// What the street geometry of a routing map keeps between calls: the nodes
// still to expand, ordered by cost, the nodes reached with how, and the
// edge details already looked at.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace map {

struct StreetExpansionKey {
    std::uint32_t cost = 0;
    std::uint32_t node = 0;
    std::uint64_t detailsOffset = 0;

    auto operator<=>(const StreetExpansionKey&) const = default;
};

// A left-leaning red-black tree of keys, smallest first.  A key is held
// once: inserting it again changes nothing.
class StreetExpansionTree {
public:
    StreetExpansionTree() = default;
    ~StreetExpansionTree();
    StreetExpansionTree(const StreetExpansionTree&) = delete;
    StreetExpansionTree& operator=(const StreetExpansionTree&) = delete;

    // False when the key was there already.
    bool insert(const StreetExpansionKey& key);
    // False when the key was not there.
    bool erase(const StreetExpansionKey& key);
    bool contains(const StreetExpansionKey& key) const;
    bool empty() const { return root_ == nullptr; }
    std::size_t size() const { return size_; }
    // The smallest key, taken out of the tree; the tree must not be empty.
    StreetExpansionKey takeSmallest();
    void clear();

private:
    struct Node;

    static bool isRed(const Node* n);
    static Node* rotateLeft(Node* h);
    static Node* rotateRight(Node* h);
    static void flipColours(Node* h);
    static Node* balance(Node* h);
    static Node* moveRedLeft(Node* h);
    static Node* moveRedRight(Node* h);
    static Node* insert(Node* h, const StreetExpansionKey& key, bool& added);
    static Node* eraseSmallest(Node* h);
    static Node* erase(Node* h, const StreetExpansionKey& key);
    static void destroy(Node* n);

    Node* root_ = nullptr;
    std::size_t size_ = 0;
};

// How a node of the street was reached: from predecessor (-1 for a node
// the street itself gave), at cost, over the edge details at detailsOffset.
struct StreetNodeEntry {
    std::int64_t predecessor = -1;
    std::uint32_t cost = 0;
    std::uint64_t detailsOffset = 0;
};

// The caller's record of a street's collection.  mode 0 starts from the
// street object; any other value expands from the nodes the tree holds,
// within the limit, toward further pieces of the same street.  Marks of the
// visited details: 1 drawn, 0 passed over.
struct StreetSeeds {
    std::uint32_t mode = 0;
    StreetExpansionTree tree;
    std::unordered_map<std::uint32_t, StreetNodeEntry> nodes;
    std::unordered_map<std::uint64_t, std::uint8_t> visited;
};

}  // namespace map

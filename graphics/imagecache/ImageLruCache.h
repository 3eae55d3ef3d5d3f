// A least-recently-used map from image descriptors to counted bitmaps or
// images, with an entry limit and a byte budget.  It takes no locks: the image
// cache that owns it guards every call, lookups included (they reorder).
//
// Entries are counted at their value's size plus kEntryBytes.  A value's size
// is the bitmap's rows (height x stride), or what an image answers to
// drawableQuery; images whose size may change are kept with the recount flag,
// so that the total is summed afresh before memory is released.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/collections/HashMap.h"
#include "base/memory/LruCache.h"
#include "base/memory/ObjectPool.h"
#include "base/memory/RefObject.h"
#include "graphics/skin/ImageSpec.h"

namespace os {

// Descriptors are keys by value: the hash and equality of their kind.
template <>
struct HashKey<graphics::ImageSpec> {
    static std::uint32_t hash(const graphics::ImageSpec& key) { return graphics::ImageSpec::hash(key); }
    static bool equal(const graphics::ImageSpec& a, const graphics::ImageSpec& b) {
        return graphics::ImageSpec::equals(a, b);
    }
};

}  // namespace os

namespace graphics {

class Bitmap;
class SharedImage;

// V is Bitmap or SharedImage.
template <class V>
class ImageLruCache final : public os::CacheInterface<ImageSpec, os::RefPtr<V>> {
public:
    using Value = os::RefPtr<V>;

    // What an entry costs beyond its value, and what a list node given back is worth.
    static constexpr std::uint32_t kEntryBytes = 52;
    static constexpr std::uint32_t kNodeBytes = 60;

    ImageLruCache(std::uint32_t byteBudget, std::int32_t entryLimit, bool recount);
    ~ImageLruCache() override;

    // Stores a new entry at the front with one more reference to value and returns the
    // stored value (null when memory ran out).  Over the budget, entries are released
    // first; at the entry limit, the least recently used go.  A key already present is
    // replaced: its old value is let go and its bytes are no longer counted.
    Value* put(const ImageSpec& key, const Value& value);
    // The stored value, moved to the front; null when absent.
    Value* find(const ImageSpec& key);
    // True when the entry was there and onRemove let it go.
    bool remove(const ImageSpec& key) override;
    // The entries' bytes and the index's buckets and nodes.
    std::size_t memorySize() const override;
    // Gives back at least amount bytes if it can, least recently used entries first, then
    // the spare list nodes, then the index's spare buckets.  Returns the bytes released.
    std::uint32_t releaseBytes(std::uint32_t amount);
    // Drops every entry and frees the index's table; the used bytes become 0.
    void clear() override;
    // Drops the least recently used entry that onRemove lets go; false when none did.
    bool evictOne();
    // Called for every entry about to leave: uncounts it and lets its value go.
    virtual bool onRemove(const ImageSpec& key, Value* value);

    // The abstract cache's names for the same operations.
    Value* insert(const ImageSpec& key, const Value& value) override { return put(key, value); }
    Value* lookup(const ImageSpec& key) override { return find(key); }
    std::uint32_t release(std::uint32_t bytes) override { return releaseBytes(bytes); }

    std::uint32_t count() const { return count_; }
    std::uint32_t usedBytes() const { return usedBytes_; }
    std::uint32_t byteBudget() const { return byteBudget_; }
    void setByteBudget(std::uint32_t budget) { byteBudget_ = budget; }
    std::int32_t entryLimit() const { return entryLimit_; }
    bool recounts() const { return recount_; }
    // Spare list nodes waiting for reuse, and the pool they come from.
    std::uint32_t recycledCount() const { return recycledCount_; }
    const os::ObjectPool& nodePool() const { return pool_; }

    // Keys from the most recently used to the least, for whoever must look at the order.
    template <class Visit>
    void forEachKey(Visit visit) const {
        for (const Node* n = head_.next; n != &head_; n = n->next) visit(n->key);
    }

    // The bytes a value counts for under a key.
    static std::uint32_t sizeOf(const ImageSpec& key, const Value& value);

private:
    struct Node {
        Node* prev;
        Node* next;
        ImageSpec key;
        Value value;
    };

    Node* newNode(const ImageSpec& key, const Value& value);
    void unlink(Node* node);
    void linkFront(Node* node);
    // Takes the entry out of the index and the list; its node waits for reuse.
    void drop(Node* node);
    std::uint32_t giveBackRecycled();
    std::size_t indexBytes() const;

    os::HashMap<ImageSpec, Node*> index_;
    // The ring of entries, most recently used first; head_ is its sentinel (no key, no value).
    Node head_;
    // Storage of nodes that left the list, waiting for reuse.
    struct Spare {
        Spare* next;
    };
    Spare* recycled_ = nullptr;
    std::uint32_t recycledCount_ = 0;
    os::ObjectPool pool_;
    std::int32_t entryLimit_;
    std::uint32_t byteBudget_;
    std::uint32_t usedBytes_ = 0;
    std::uint32_t count_ = 0;
    bool recount_;
};

extern template class ImageLruCache<Bitmap>;
extern template class ImageLruCache<SharedImage>;

}  // namespace graphics

/*
 * Keeps counted bitmaps or images under descriptor keys and gives up the least recently used when
 * an entry limit or a byte budget is reached. A hash index finds a node by key, while a ring
 * through a sentinel holds the same nodes in order of use, so an entry must enter and leave both
 * together. Entries leave through onRemove, which uncounts and releases the value, and then drop,
 * which takes the node out of both structures; clear skips onRemove and zeroes the total itself.
 * Dropped nodes wait on a spare list, where the next put looks before asking the pool.
 */
#include "graphics/imagecache/ImageLruCache.h"

#include <new>

#include "base/collections/PagedArray.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

std::uint32_t bitmapBytes(const Bitmap* bitmap) {
    if (!bitmap || !bitmap->target) return 0;
    const Surface& s = *bitmap->target;
    // Tested while still signed: a negative height or stride would turn into a huge count in the
    // casts below.
    if (s.height <= 0 || s.stride <= 0) return 0;
    return static_cast<std::uint32_t>(s.height) * static_cast<std::uint32_t>(s.stride);
}

std::uint32_t imageBytes(const ImageSpec& key, SharedImage* image) {
    if (!image) return 0;
    // The query takes a word; the key's hash is the word that names the entry.
    const std::int32_t answer = image->drawableQuery(static_cast<std::int32_t>(ImageSpec::hash(key)));
    return answer > 0 ? static_cast<std::uint32_t>(answer) : 0;
}

// Overload resolution on the value's pointer type picks the way of measuring, so sizeOf stays the
// same for both instantiations.
std::uint32_t sizeOfValue(const ImageSpec&, const os::RefPtr<Bitmap>& value) {
    return bitmapBytes(value.get());
}

std::uint32_t sizeOfValue(const ImageSpec& key, const os::RefPtr<SharedImage>& value) {
    return imageBytes(key, value.get());
}

// Stops at the largest word instead of wrapping. With a = 0xFFFFFFF0 and b = 0x20, the room left
// is 0xF, less than b, so the result is 0xFFFFFFFF; a wrapped sum of 0x10 would look well under
// the budget.
std::uint32_t saturatingAdd(std::uint32_t a, std::uint32_t b) {
    return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b;
}

}  // namespace

template <class V>
std::uint32_t ImageLruCache<V>::sizeOf(const ImageSpec& key, const Value& value) {
    return sizeOfValue(key, value);
}

template <class V>
ImageLruCache<V>::ImageLruCache(std::uint32_t byteBudget, std::int32_t entryLimit, bool recount)
    : index_(entryLimit > 16 ? static_cast<std::uint32_t>(entryLimit) : 16u),
      entryLimit_(entryLimit),
      byteBudget_(byteBudget),
      recount_(recount) {
    // An empty ring is the sentinel pointing at itself, which lets unlink and linkFront work
    // without null checks.
    head_.prev = &head_;
    head_.next = &head_;
}

template <class V>
ImageLruCache<V>::~ImageLruCache() {
    clear();
    // The pool frees its blocks as it goes.
}

template <class V>
void ImageLruCache<V>::unlink(Node* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

template <class V>
void ImageLruCache<V>::linkFront(Node* node) {
    // The old first node is reached through head_.next, so that link is overwritten last.
    node->prev = &head_;
    node->next = head_.next;
    head_.next->prev = node;
    head_.next = node;
}

template <class V>
typename ImageLruCache<V>::Node* ImageLruCache<V>::newNode(const ImageSpec& key, const Value& value) {
    void* memory;
    if (recycled_) {
        Spare* spare = recycled_;
        // The next link lives inside the storage about to be reused, so it is read before the
        // Spare ends and a Node is built over it.
        recycled_ = spare->next;
        spare->~Spare();
        memory = spare;
        --recycledCount_;
    } else {
        memory = pool_.alloc(sizeof(Node), true);
        if (!memory) return nullptr;
    }
    return ::new (memory) Node{nullptr, nullptr, key, value};
}

template <class V>
void ImageLruCache<V>::drop(Node* node) {
    // The index is told first because the key it needs sits in the node destroyed below.
    // usedBytes_ is not touched here: callers settle it through onRemove or, in clear, by a reset.
    index_.erase(node->key);
    unlink(node);
    --count_;
    node->~Node();
    recycled_ = ::new (static_cast<void*>(node)) Spare{recycled_};
    ++recycledCount_;
}

template <class V>
std::uint32_t ImageLruCache<V>::giveBackRecycled() {
    std::uint32_t nodes = 0;
    while (recycled_) {
        Spare* next = recycled_->next;
        recycled_->~Spare();
        pool_.giveBack(recycled_);
        recycled_ = next;
        ++nodes;
    }
    recycledCount_ = 0;
    return nodes;
}

template <class V>
bool ImageLruCache<V>::onRemove(const ImageSpec& key, Value* value) {
    // Measured before the release, while the value can still be asked for its size.
    const std::uint32_t bytes = sizeOf(key, *value) + kEntryBytes;
    // A recounted cache may hold values that grew or shrank since they were counted.
    usedBytes_ = usedBytes_ > bytes ? usedBytes_ - bytes : 0;
    value->release();
    return true;
}

template <class V>
typename ImageLruCache<V>::Value* ImageLruCache<V>::put(const ImageSpec& key, const Value& value) {
    // A key that does not equal itself (a kind no producer knows, a NaN scale or angle) could
    // never be found or removed again: its index node would stay behind on every put.
    if (!ImageSpec::equals(key, key)) return nullptr;
    // Two stores of one key (a loader thread and the application at once) leave one entry:
    // the newer value.
    if (Node** existing = index_.find(key)) {
        // The node pointer is copied out of the index, since drop erases the slot that existing
        // points to.
        Node* old = *existing;
        onRemove(old->key, &old->value);
        drop(old);
    }

    const std::uint32_t bytes = sizeOf(key, value) + kEntryBytes;
    const std::uint32_t total = saturatingAdd(usedBytes_, bytes);
    // The release runs before the new entry is counted: a recounting release sums the
    // entries in the list, and the new one is not there yet.
    if (total > byteBudget_) releaseBytes(total - byteBudget_);
    // The comparison is signed and 64 bits wide, so a negative limit is not taken for a huge one.
    // With a limit of 0 or less the loop ends when evictOne finds nothing left, and the new entry
    // still goes in alone.
    while (static_cast<std::int64_t>(count_) >= entryLimit_ && evictOne()) {
    }

    Node* node = newNode(key, value);
    if (!node) return nullptr;
    Node** slot = index_.insert(node->key, node);
    if (!slot) {
        // This node was never linked and its neighbours are null, so it goes straight back to the
        // pool; drop would follow those null pointers.
        node->~Node();
        pool_.giveBack(node);
        return nullptr;
    }
    linkFront(node);
    ++count_;
    usedBytes_ = saturatingAdd(usedBytes_, bytes);
    return &node->value;
}

template <class V>
typename ImageLruCache<V>::Value* ImageLruCache<V>::find(const ImageSpec& key) {
    Node** found = index_.find(key);
    if (!found) return nullptr;
    Node* node = *found;
    if (head_.next != node) {
        unlink(node);
        linkFront(node);
    }
    return &node->value;
}

template <class V>
bool ImageLruCache<V>::remove(const ImageSpec& key) {
    Node** found = index_.find(key);
    if (!found) return false;
    Node* node = *found;
    if (!onRemove(node->key, &node->value)) return false;
    drop(node);
    return true;
}

template <class V>
bool ImageLruCache<V>::evictOne() {
    for (Node* node = head_.prev; node != &head_; node = node->prev) {
        if (onRemove(node->key, &node->value)) {
            drop(node);
            // Returns at once because the node's storage now holds a Spare, and the loop's step to
            // node->prev would read a dead object.
            return true;
        }
    }
    return false;
}

template <class V>
std::size_t ImageLruCache<V>::indexBytes() const {
    const std::size_t buckets = index_.bucketCount();
    const std::size_t pages =
        (buckets + os::PagedArray<void*>::kPageSlots - 1) / os::PagedArray<void*>::kPageSlots;
    return buckets * sizeof(void*) + pages * sizeof(void*) +
           static_cast<std::size_t>(index_.poolElements()) *
               sizeof(typename os::HashMap<ImageSpec, Node*>::Node);
}

template <class V>
std::size_t ImageLruCache<V>::memorySize() const {
    std::size_t bytes = indexBytes();
    // Values are measured afresh, so the result can differ from usedBytes_ when images have
    // changed size.
    for (const Node* n = head_.next; n != &head_; n = n->next)
        bytes += static_cast<std::size_t>(sizeOf(n->key, n->value)) + kEntryBytes;
    return bytes;
}

template <class V>
std::uint32_t ImageLruCache<V>::releaseBytes(std::uint32_t amount) {
    if (recount_) {
        std::uint32_t used = 0;
        for (const Node* n = head_.next; n != &head_; n = n->next)
            used = saturatingAdd(used, sizeOf(n->key, n->value) + kEntryBytes);
        usedBytes_ = used;
    }

    std::uint32_t released = 0;
    for (Node* node = head_.prev; node != &head_ && released < amount;) {
        // Saved before drop ends the node's life. The walk runs from the oldest entry towards the
        // front.
        Node* newer = node->prev;
        // Only the value's bytes count towards the request, though onRemove also takes kEntryBytes
        // off the total. Asked for 152 with values of 100, the loop drops two entries, returns 200
        // and lowers usedBytes_ by 304.
        const std::uint32_t bytes = sizeOf(node->key, node->value);
        if (onRemove(node->key, &node->value)) {
            drop(node);
            released = saturatingAdd(released, bytes);
        }
        node = newer;
    }

    if (released < amount) {
        // Includes the nodes the loop above has just dropped. They return to the pool before
        // releaseUnused, which can then find their blocks empty.
        const std::uint32_t nodes = giveBackRecycled();
        pool_.releaseUnused();
        released = saturatingAdd(released, nodes * kNodeBytes);
    }

    if (released < amount && index_.count() > 0) {
        const std::size_t before = indexBytes();
        index_.setInitialCapacity(16);
        index_.rehash();
        const std::size_t after = indexBytes();
        if (before > after) released = saturatingAdd(released, static_cast<std::uint32_t>(before - after));
    }
    return released;
}

template <class V>
void ImageLruCache<V>::clear() {
    while (head_.next != &head_) {
        Node* node = head_.next;
        node->value.release();
        drop(node);
    }
    giveBackRecycled();
    index_.clear(true);
    usedBytes_ = 0;
}

// The member bodies are visible only here and the header declares these instantiations extern, so
// another value type needs its own line here and a sizeOfValue overload.
template class ImageLruCache<Bitmap>;
template class ImageLruCache<SharedImage>;

}  // namespace graphics

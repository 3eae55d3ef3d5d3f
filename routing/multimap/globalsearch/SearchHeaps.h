// Binary min-heaps whose entries know their own heap position, so that a
// node whose cost drops is moved up in place and the search never looks
// for it in the heap.  Keys compare as unsigned 32-bit numbers and always
// strictly: equal keys never pass each other, and between two children of
// equal key the left one moves up.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/memory/Memory.h"
#include "routing/multimap/globalsearch/NodeStores.h"

namespace routing::multimap {

// A 0-based heap of record pointers.  A record's third 32-bit word is its
// key and its fourth word its heap position; the record type is any plain
// record of at least four words laid out so.
template <class R>
class IndexedHeap {
    static_assert(std::is_trivially_copyable_v<R> && sizeof(R) >= 16, "a record of at least four words");

public:
    static constexpr std::int32_t kMaxItems = 0x3FFFFFFF;

    IndexedHeap() = default;
    IndexedHeap(const IndexedHeap&) = delete;
    IndexedHeap& operator=(const IndexedHeap&) = delete;
    ~IndexedHeap() { os::Memory::free(items_); }

    std::int32_t count() const { return count_; }
    std::int32_t capacity() const { return capacity_; }
    R* item(std::int32_t position) const { return items_[position]; }

    static std::uint32_t keyOf(const R* r) { return readWord(r, 2); }
    static std::uint32_t positionOf(const R* r) { return readWord(r, 3); }

    // Room for one more item: 2 for an empty heap, then twice the capacity.
    // False when the array cannot be had (or would pass kMaxItems).
    bool reserve() {
        if (count_ < capacity_) return true;
        const std::int64_t wanted = capacity_ == 0 ? 2 : 2 * static_cast<std::int64_t>(capacity_);
        if (wanted > kMaxItems) return false;
        auto* items = static_cast<R**>(os::Memory::allocate(static_cast<std::size_t>(wanted) * sizeof(R*)));
        if (items == nullptr) return false;
        if (count_ > 0) std::memcpy(items, items_, static_cast<std::size_t>(count_) * sizeof(R*));
        os::Memory::free(items_);
        items_ = items;
        capacity_ = static_cast<std::int32_t>(wanted);
        return true;
    }

    // False, and nothing inserted, when the room cannot be made.
    bool push(R* r) {
        if (!reserve()) return false;
        const std::uint32_t key = keyOf(r);
        std::int32_t i = count_;
        while (i > 0) {
            const std::int32_t parent = (i - 1) / 2;
            if (!(key < keyOf(items_[parent]))) break;
            place(i, items_[parent]);
            i = parent;
        }
        place(i, r);
        ++count_;
        return true;
    }

    void siftDown(std::int32_t i) {
        for (;;) {
            const std::int32_t l = 2 * i + 1;
            const std::int32_t r = 2 * i + 2;
            std::int32_t best = i;
            if (l < count_ && keyOf(items_[l]) < keyOf(items_[best])) best = l;
            if (r < count_ && keyOf(items_[r]) < keyOf(items_[best])) best = r;
            if (best == i) return;
            R* moved = items_[i];
            place(i, items_[best]);
            place(best, moved);
            i = best;
        }
    }

    // The record with the smallest key, null when empty.  The popped record
    // keeps the position it last had.
    R* pop() {
        if (count_ < 1) return nullptr;
        R* result = items_[0];
        --count_;
        place(0, items_[count_]);
        items_[count_] = nullptr;
        siftDown(0);
        return result;
    }

private:
    static std::uint32_t readWord(const R* r, std::size_t word) {
        std::uint32_t v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(r) + 4 * word, 4);
        return v;
    }
    void place(std::int32_t i, R* r) {
        items_[i] = r;
        const auto position = static_cast<std::uint32_t>(i);
        std::memcpy(reinterpret_cast<unsigned char*>(r) + 12, &position, 4);
    }

    R** items_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
};

// A 1-based heap of {node index, key} entries, 512 to a 4096-byte page,
// bound to one paged node store, into whose records (their last word) it
// writes every node's slot; 0 means not in the heap.  Slot 0 holds a
// sentinel whose key is 0, so a sift up stops at slot 1 at the latest.
template <class Store>
class PagedNodeHeap {
public:
    struct Entry {
        std::uint32_t node;
        std::uint32_t key;
    };
    static constexpr std::uint32_t kEntriesPerPage = 512;
    static constexpr std::uint32_t kPositionWord = Store::kPositionWord;
    static_assert(PagedRecordArray<Entry, kEntriesPerPage>::kPageBytes == 4096, "entry pages of 4 KB");

    explicit PagedNodeHeap(Store& store) : store_(store) {}

    // Slots in use, the sentinel's included.
    std::uint32_t slotCount() const { return entries_.count(); }
    // Entries behind the sentinel.
    std::uint32_t size() const { return slotCount() > 1 ? slotCount() - 1 : 0; }
    bool isEmpty() const { return slotCount() <= 1; }
    std::uint32_t pageCount() const { return entries_.pageCount(); }

    Entry& entry(std::uint32_t slot) { return entries_[slot]; }
    const Entry& entry(std::uint32_t slot) const { return entries_[slot]; }

    // Drops every slot (the pages stay) and adds the sentinel with key 0.
    // False when its page cannot be had.
    bool reset() {
        entries_.clear();
        if (!entries_.add()) return false;
        entries_[0] = Entry{0, 0};
        return true;
    }

    // Room for one more entry in the last slot; a new page when the last
    // one is full or there is none.  False when the page cannot be had.
    bool addSlot() { return entries_.add(); }

    // Appends {node, key} and sifts it up: addSlot, the write and siftUp.
    // False, with the heap unchanged, when the slot cannot be had.
    bool push(std::uint32_t node, std::uint32_t key) {
        if (slotCount() == 0 && !reset()) return false;
        if (!addSlot()) return false;
        const std::uint32_t slot = slotCount() - 1;
        entries_[slot] = Entry{node, key};
        siftUp(slot);
        return true;
    }

    // A queued node whose key dropped: the new key into its slot, then up.
    void lowerKey(std::uint32_t node, std::uint32_t key) {
        const std::uint32_t slot = position(node);
        entries_[slot].key = key;
        siftUp(slot);
    }

    // Moves the entry at the slot towards the root.
    void siftUp(std::uint32_t s) {
        Entry* hole = &entries_[s];
        const Entry moving = *hole;
        for (;;) {
            Entry* parent = &entries_[s >> 1];
            if (!(moving.key < parent->key)) break;
            *hole = *parent;
            setPosition(parent->node, s);
            hole = parent;
            s >>= 1;
        }
        *hole = moving;
        setPosition(moving.node, s);
    }

    // Removes and returns the node at the root.  The heap must not be empty.
    std::uint32_t popMin() {
        Entry* root = &entries_[1];
        const std::uint32_t result = root->node;
        const std::uint32_t last = slotCount() - 1;
        if (last > 1) *root = entries_[last];
        dropLastSlot();
        // Whenever an entry remains, the one moved to the root sifts down and
        // records its slot -- also when it is the only one left, or its
        // position would still name the slot just removed.
        if (last > 1) {
            const std::uint32_t slots = last;
            const Entry moving = *root;
            Entry* hole = root;
            std::uint32_t s = 1;
            std::uint32_t c = 2;
            while (c < slots) {
                // c is even, so c and c + 1 share a page.
                Entry* child = &entries_[c];
                if (c + 1 < slots && child[0].key > child[1].key) {
                    ++c;
                    ++child;
                }
                if (moving.key <= child->key) break;
                *hole = *child;
                setPosition(child->node, s);
                hole = child;
                s = c;
                c = 2 * c;
            }
            *hole = moving;
            setPosition(moving.node, s);
        }
        setPosition(result, 0);
        return result;
    }

    // Removes and returns the node in the last slot, without reordering.
    // The heap must not be empty.
    std::uint32_t takeLast() {
        const std::uint32_t result = entries_[slotCount() - 1].node;
        dropLastSlot();
        setPosition(result, 0);
        return result;
    }

    std::uint32_t position(std::uint32_t node) const { return store_.record(node)[kPositionWord]; }

private:
    void setPosition(std::uint32_t node, std::uint32_t slot) { store_.record(node)[kPositionWord] = slot; }
    void dropLastSlot() { entries_.removeLast(); }

    Store& store_;
    PagedRecordArray<Entry, kEntriesPerPage> entries_;
};

}  // namespace routing::multimap

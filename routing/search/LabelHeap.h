// The min-heap of queued labels that the searches share: 1-based entries
// of {label index, key} in pages, each label keeping its own position in
// the heap (0 while it is not queued) so that a lowered key can be sifted
// up in place.  Comparisons are strict, so entries of equal keys keep
// their places.  The labels live in the caller's paged store; every
// operation that moves entries is handed that store.
#pragma once

#include <cstdint>

#include "routing/search/PagedStore.h"

namespace routing {

class LabelHeap {
public:
    struct Entry {
        std::uint32_t label = 0;
        std::uint32_t key = 0;
    };

    LabelHeap() { clear(); }
    LabelHeap(const LabelHeap&) = delete;
    LabelHeap& operator=(const LabelHeap&) = delete;

    // Empties the heap; false when even the first page could not be had
    // (every push then fails too).
    bool clear() {
        entries_.clear();
        return entries_.push(Entry{});
    }
    bool empty() const { return entries_.size() <= 1; }
    std::uint32_t size() const { return entries_.size() <= 1 ? 0 : entries_.size() - 1; }
    std::uint32_t topKey() const { return empty() ? 0xFFFFFFFFu : entries_[1].key; }
    std::uint32_t topLabel() const { return empty() ? 0 : entries_[1].label; }

    // False, and nothing queued, when the heap could not grow.
    template <class Labels>
    bool push(Labels& labels, std::uint32_t label, std::uint32_t key) {
        if (entries_.size() == 0 || !entries_.push(Entry{label, key})) return false;
        const std::uint32_t pos = entries_.size() - 1;
        labels[label].heapPosition = pos;
        siftUp(labels, pos);
        return true;
    }

    template <class Labels>
    std::uint32_t popMin(Labels& labels) {
        const std::uint32_t top = entries_[1].label;
        const Entry last = entries_.back();
        entries_.popBack();
        if (entries_.size() > 1) {
            entries_[1] = last;
            siftDown(labels, 1);
        }
        labels[top].heapPosition = 0;
        return top;
    }

    // The last entry, without sifting: for draining a heap in any order.
    template <class Labels>
    std::uint32_t popLast(Labels& labels) {
        const std::uint32_t label = entries_.back().label;
        entries_.popBack();
        labels[label].heapPosition = 0;
        return label;
    }

    // The label must be queued and key no larger than its key.
    template <class Labels>
    void decreaseKey(Labels& labels, std::uint32_t label, std::uint32_t key) {
        const std::uint32_t pos = labels[label].heapPosition;
        entries_[pos].key = key;
        siftUp(labels, pos);
    }

private:
    template <class Labels>
    void siftUp(Labels& labels, std::uint32_t pos) {
        const Entry moving = entries_[pos];
        while (pos > 1) {
            const std::uint32_t parent = pos / 2;
            if (!(moving.key < entries_[parent].key)) break;
            entries_[pos] = entries_[parent];
            labels[entries_[pos].label].heapPosition = pos;
            pos = parent;
        }
        entries_[pos] = moving;
        labels[moving.label].heapPosition = pos;
    }

    template <class Labels>
    void siftDown(Labels& labels, std::uint32_t pos) {
        const std::uint32_t size = entries_.size();
        const Entry moving = entries_[pos];
        for (;;) {
            const std::uint32_t left = 2 * pos;
            if (left >= size) break;
            std::uint32_t child = left;
            if (left + 1 < size && entries_[left + 1].key < entries_[left].key) child = left + 1;
            if (!(entries_[child].key < moving.key)) break;
            entries_[pos] = entries_[child];
            labels[entries_[pos].label].heapPosition = pos;
            pos = child;
        }
        entries_[pos] = moving;
        labels[moving.label].heapPosition = pos;
    }

    PagedStore<Entry, 512> entries_;
};

}  // namespace routing

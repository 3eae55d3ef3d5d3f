// The labels of a search by node and arrival class.  Most nodes arrive in
// a handful of classes: for the graph's own nodes and classes below
// kDirectClasses the value sits in an array by node id, in pages of 1024
// nodes, each group of 64 nodes cleared when a request first touches it.
// The rest (extra nodes, high classes) go to a FlatIndex.  The array holds
// four bytes a key where the hash held sixteen, and keeps the nodes that a
// search reaches together in the same lines and pages.
// Values are label indexes, never 0: 0 is the empty entry.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "base/memory/Memory.h"
#include "routing/search/FlatIndex.h"

namespace routing {

class ClassIndex {
public:
    static constexpr std::uint32_t kDirectClasses = 8;

    ClassIndex() = default;
    ClassIndex(const ClassIndex&) = delete;
    ClassIndex& operator=(const ClassIndex&) = delete;
    ~ClassIndex() {
        for (Page* page : pages_) os::Memory::free(page);
    }

    // Nodes below count are kept in the array; set once, before any insert.
    void setDirectNodes(std::uint32_t count) { directNodes_ = count; }

    // Null when the key holds no label.
    std::uint32_t* find(std::uint32_t node, std::uint32_t arrivalClass) {
        if (!direct(node, arrivalClass)) return hashed_.find(FlatIndex::keyOf(node, arrivalClass));
        Page* page = pageOf(node);
        if (page == nullptr || page->stamps[groupOf(node)] != stamp_) return nullptr;
        std::uint32_t& value = page->values[entryOf(node, arrivalClass)];
        return value != 0 ? &value : nullptr;
    }

    // Asks the cache for the key's entry ahead of a look-up.
    void prefetch(std::uint32_t node, std::uint32_t arrivalClass) const {
        if (!direct(node, arrivalClass)) return;
        const Page* page = pageOf(node);
        if (page != nullptr) __builtin_prefetch(&page->values[entryOf(node, arrivalClass)]);
    }

    // Where a key is looked up and then perhaps stored: one probe for both.
    struct Place {
        std::uint32_t* value = nullptr;
        std::uint32_t hole = 0;
    };
    // The key's label (null when none), and place set for insertAt.
    std::uint32_t* findForInsert(std::uint32_t node, std::uint32_t arrivalClass, Place& place) {
        if (!direct(node, arrivalClass)) {
            place.value = hashed_.findOrHole(FlatIndex::keyOf(node, arrivalClass), place.hole);
            return place.value;
        }
        place.value = nullptr;
        Page* page = pageOf(node);
        if (page == nullptr || page->stamps[groupOf(node)] != stamp_) return nullptr;
        std::uint32_t& value = page->values[entryOf(node, arrivalClass)];
        place.value = &value;
        return value != 0 ? &value : nullptr;
    }

    // Stores value (not 0) for the key that findForInsert gave place for,
    // with nothing inserted between; null when out of memory.
    std::uint32_t* insertAt(std::uint32_t node, std::uint32_t arrivalClass, const Place& place,
                            std::uint32_t value) {
        if (!direct(node, arrivalClass))
            return hashed_.insertAt(FlatIndex::keyOf(node, arrivalClass), place.value, place.hole, value);
        if (place.value != nullptr) {
            *place.value = value;
            return place.value;
        }
        return insert(node, arrivalClass, value);
    }

    std::uint32_t* insert(std::uint32_t node, std::uint32_t arrivalClass, std::uint32_t value) {
        if (!direct(node, arrivalClass)) return hashed_.insert(FlatIndex::keyOf(node, arrivalClass), value);
        Page* page = currentPage(node);
        if (page == nullptr) return nullptr;
        std::uint32_t& entry = page->values[entryOf(node, arrivalClass)];
        entry = value;
        return &entry;
    }

    // Forgets every key; the pages stay for the next request.
    void clear() {
        hashed_.clear();
        if (++stamp_ == 0) {
            // After four billion requests the stamps start again from one.
            for (Page* page : pages_) {
                if (page != nullptr) std::memset(page->stamps, 0, sizeof(page->stamps));
            }
            stamp_ = 1;
        }
    }

private:
    static constexpr std::uint32_t kNodesPerPage = 1024;
    static constexpr std::uint32_t kNodesPerGroup = 64;
    static constexpr std::uint32_t kGroups = kNodesPerPage / kNodesPerGroup;
    struct Page {
        std::uint32_t stamps[kGroups];
        std::uint32_t values[kNodesPerPage * kDirectClasses];
    };

    bool direct(std::uint32_t node, std::uint32_t arrivalClass) const {
        return node < directNodes_ && arrivalClass < kDirectClasses;
    }
    static std::uint32_t groupOf(std::uint32_t node) { return (node % kNodesPerPage) / kNodesPerGroup; }
    static std::uint32_t entryOf(std::uint32_t node, std::uint32_t arrivalClass) {
        return (node % kNodesPerPage) * kDirectClasses + arrivalClass;
    }
    Page* pageOf(std::uint32_t node) const {
        const std::uint32_t p = node / kNodesPerPage;
        return p < pages_.size() ? pages_[p] : nullptr;
    }

    // The node's page with its group current; null when out of memory.
    Page* currentPage(std::uint32_t node) {
        const std::uint32_t p = node / kNodesPerPage;
        if (p >= pages_.size()) {
            try {
                pages_.resize((directNodes_ + kNodesPerPage - 1) / kNodesPerPage, nullptr);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
        Page*& page = pages_[p];
        if (page == nullptr) {
            page = static_cast<Page*>(os::Memory::allocate(sizeof(Page)));
            if (page == nullptr) return nullptr;
            std::memset(page->stamps, 0, sizeof(page->stamps));
        }
        const std::uint32_t group = groupOf(node);
        if (page->stamps[group] != stamp_) {
            std::memset(page->values + group * kNodesPerGroup * kDirectClasses, 0,
                        sizeof(std::uint32_t) * kNodesPerGroup * kDirectClasses);
            page->stamps[group] = stamp_;
        }
        return page;
    }

    std::uint32_t directNodes_ = 0;
    std::uint32_t stamp_ = 1;
    std::vector<Page*> pages_;
    FlatIndex hashed_;
};

}  // namespace routing

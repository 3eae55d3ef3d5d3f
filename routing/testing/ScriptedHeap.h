// A heap for the tests of the search stores: it fills every block it hands
// out with a marker byte (so a test sees which bytes a store prepared and
// which it left as allocated), records the sizes asked for, and refuses the
// requests a test's rule names.  It stands in front of the heap that was
// current when it was made and installs itself for its lifetime.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "base/memory/Heap.h"

namespace routing::testing {

class ScriptedHeap final : public os::Heap {
public:
    static constexpr unsigned char kMarker = 0xAB;

    ScriptedHeap() : backing_(&os::Heap::current()) { os::Heap::install(this); }
    ~ScriptedHeap() { os::Heap::install(backing_); }
    ScriptedHeap(const ScriptedHeap&) = delete;
    ScriptedHeap& operator=(const ScriptedHeap&) = delete;

    // Requests for which the rule answers true are refused (null).
    void refuseWhen(std::function<bool(std::size_t size)> rule) { rule_ = std::move(rule); }
    void refuseNone() { rule_ = nullptr; }
    // The sizes of the requests served since the last clearSizes.
    const std::vector<std::size_t>& sizes() const { return sizes_; }
    void clearSizes() { sizes_.clear(); }

    void* allocate(std::size_t size) override {
        if (rule_ && rule_(size)) return nullptr;
        void* p = backing_->allocate(size);
        if (p != nullptr) {
            std::memset(p, kMarker, size);
            sizes_.push_back(size);
        }
        return p;
    }
    void free(void* p) override { backing_->free(p); }
    void* reallocate(void* p, std::size_t size) override {
        if (rule_ && rule_(size)) return nullptr;
        void* q = backing_->reallocate(p, size);
        if (q != nullptr) sizes_.push_back(size);
        return q;
    }
    void trim(std::size_t pad) override { backing_->trim(pad); }
    os::HeapStatistics statistics() const override { return backing_->statistics(); }

private:
    os::Heap* backing_;
    std::function<bool(std::size_t)> rule_;
    std::vector<std::size_t> sizes_;
};

}  // namespace routing::testing

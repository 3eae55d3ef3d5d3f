// A heap for tests that refuses requests on demand.  It stands in front of
// the heap that was current when it was made, passes everything else to it,
// and installs itself for its lifetime.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/memory/Heap.h"

namespace os::testing {

class RefusingHeap final : public Heap {
public:
    RefusingHeap();
    ~RefusingHeap();
    RefusingHeap(const RefusingHeap&) = delete;
    RefusingHeap& operator=(const RefusingHeap&) = delete;

    // Refuse every allocation and reallocation while set.
    void refuseAll(bool on) { refuseAll_.store(on); }
    // Refuse the next count requests, then serve again.
    void refuseNext(std::uint32_t count) { refuseNext_.store(count); }
    // Refuse requests of more than size bytes (0: no limit).
    void refuseAbove(std::size_t size) { refuseAbove_.store(size); }

    // Allocation and reallocation requests seen, and how many were refused.
    std::uint32_t requests() const { return requests_.load(); }
    std::uint32_t refusals() const { return refusals_.load(); }

    void* allocate(std::size_t size) override;
    void free(void* p) override;
    void* reallocate(void* p, std::size_t size) override;
    void trim(std::size_t pad) override;
    HeapStatistics statistics() const override;

    // Trims asked of this heap.
    std::uint32_t trims() const { return trims_.load(); }
    // Reports these figures from now on instead of the backing heap's.
    void setStatistics(const HeapStatistics& statistics);

private:
    bool refuses(std::size_t size);

    Heap* backing_;
    std::atomic<bool> refuseAll_{false};
    std::atomic<std::uint32_t> refuseNext_{0};
    std::atomic<std::size_t> refuseAbove_{0};
    std::atomic<std::uint32_t> requests_{0};
    std::atomic<std::uint32_t> refusals_{0};
    std::atomic<std::uint32_t> trims_{0};
    bool fixedStatistics_ = false;
    HeapStatistics statistics_;
};

}  // namespace os::testing

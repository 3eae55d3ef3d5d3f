/*
 * Puts itself in front of the current heap and asks refuses() before each allocation or
 * reallocation; a refused one returns null, the rest go to the backing heap.
 */
#include "base/testing/RefusingHeap.h"

namespace os::testing {

RefusingHeap::RefusingHeap() : backing_(&Heap::current()) { Heap::install(this); }

RefusingHeap::~RefusingHeap() { Heap::install(backing_); }

bool RefusingHeap::refuses(std::size_t size) {
    requests_.fetch_add(1);
    bool refuse = refuseAll_.load();
    const std::size_t limit = refuseAbove_.load();
    if (limit != 0 && size > limit) refuse = true;
    // A request already refused by the other two rules does not use up the refuseNext count.
    if (!refuse) {
        std::uint32_t next = refuseNext_.load();
        // A failed exchange reloads next, so concurrent requests each take one refusal. On success
        // next keeps the value before the decrement: 1 means this request is refused and 0 are
        // left.
        while (next > 0 && !refuseNext_.compare_exchange_weak(next, next - 1)) {
        }
        refuse = next > 0;
    }
    if (refuse) refusals_.fetch_add(1);
    return refuse;
}

void* RefusingHeap::allocate(std::size_t size) { return refuses(size) ? nullptr : backing_->allocate(size); }

void RefusingHeap::free(void* p) { backing_->free(p); }

void* RefusingHeap::reallocate(void* p, std::size_t size) {
    return refuses(size) ? nullptr : backing_->reallocate(p, size);
}

void RefusingHeap::trim(std::size_t pad) {
    trims_.fetch_add(1);
    backing_->trim(pad);
}

void RefusingHeap::setStatistics(const HeapStatistics& statistics) {
    statistics_ = statistics;
    fixedStatistics_ = true;
}

HeapStatistics RefusingHeap::statistics() const {
    return fixedStatistics_ ? statistics_ : backing_->statistics();
}

}  // namespace os::testing

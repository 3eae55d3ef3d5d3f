// The general-purpose heap beneath os::Memory.  It is pluggable so that tests
// can put a heap in front of the default one that refuses on demand.
#pragma once

#include <cstddef>

namespace os {

struct HeapStatistics {
    std::size_t allocatedBytes = 0;
    std::size_t freeBytes = 0;         // free inside the heap, not yet returned
    std::size_t highestFootprint = 0;  // the most ever allocated at one time
};

class Heap {
public:
    // Null when the heap has nothing for the request.
    virtual void* allocate(std::size_t size) = 0;
    virtual void free(void* p) = 0;
    // Null on failure, p then stays valid and unchanged.
    virtual void* reallocate(void* p, std::size_t size) = 0;
    // Gives free memory back to the system, keeping pad bytes.
    virtual void trim(std::size_t pad) = 0;
    virtual HeapStatistics statistics() const = 0;

    // The heap os::Memory works on.
    static Heap& current();
    // Null puts the default heap back.  Returns the previous heap.  A heap
    // installed over another must be able to free what the other handed out.
    static Heap* install(Heap* heap);
    static Heap& defaultHeap();

protected:
    // Heaps are never deleted through this interface; the default one lives
    // until the process ends.
    ~Heap() = default;
};

}  // namespace os

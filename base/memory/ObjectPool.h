// Small objects of one size from blocks of our own: a free list for what comes
// back, a pointer bump for what is new, and whole blocks handed back to the
// heap only when the owner asks (when memory runs short).  A pool belongs to
// one list or map and is used under its owner's lock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

class ObjectPool {
public:
    ObjectPool() = default;
    ~ObjectPool();  // frees every block
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // An object of max(size, 8) bytes; one pool serves one size.  Blocks start at 16 objects
    // and double, at most 4084 bytes of objects (4096 with the block's header).  With
    // noThrow a refused block gives null; otherwise the allocator's out-of-memory handling
    // acts (its holders first).
    void* alloc(std::size_t size, bool noThrow);
    // Gives an object back to the free list.
    void giveBack(void* object);
    // Frees every block none of whose objects is handed out.  A freed current block makes
    // the next older one current, counted as full.
    void releaseUnused();
    // Frees every block and starts again empty.
    void freeAll();

    std::uint32_t objectSize() const { return objectSize_; }
    std::uint32_t blockCount() const { return blockCount_; }
    std::uint32_t liveCount() const { return liveCount_; }
    // Capacity in bytes of the current block's objects, 0 without blocks.
    std::uint32_t currentCapacity() const;

private:
    struct Block;

    // A free object caches its block in its second word when it has room for
    // one (objects of two pointers or more); smaller ones are looked up.
    bool cachesBlock() const;
    Block* blockOf(void* object);
    void unlinkFreeObjectsOf(Block* block);

    std::uint32_t objectSize_ = 0;
    Block* blocks_ = nullptr;  // the current block, chained to older ones
    std::uint32_t used_ = 0;   // bytes handed out of the current block by bumping
    void* freeList_ = nullptr;
    std::uint32_t blockCount_ = 0;
    std::uint32_t liveCount_ = 0;
};

}  // namespace os

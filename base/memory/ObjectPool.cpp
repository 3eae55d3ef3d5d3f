#include "base/memory/ObjectPool.h"

#include <algorithm>
#include <cstring>

#include "base/memory/Memory.h"

namespace os {

// The header in front of a block's objects.
struct ObjectPool::Block {
    Block* next;             // the older block
    std::uint32_t capacity;  // bytes of objects
    std::uint32_t counter;   // objects still handed out, while releaseUnused runs

    char* data() { return reinterpret_cast<char*>(this + 1); }
    bool holds(const void* object) {
        const char* p = static_cast<const char*>(object);
        return p >= data() && p < data() + capacity;
    }
};

namespace {

constexpr std::uint32_t kMinimumObjectSize = 8;
constexpr std::uint32_t kFirstBlockObjects = 16;
// With a 12-byte header a block filled one 4 KB page on 32-bit systems.
constexpr std::uint32_t kMaximumBlockCapacity = 4084;

// Objects need not be pointer-aligned (their size is the caller's), so the
// words of a free object are copied, never dereferenced in place.
void* readWord(const void* object, std::size_t index) {
    void* word;
    std::memcpy(&word, static_cast<const char*>(object) + index * sizeof(void*), sizeof word);
    return word;
}

void writeWord(void* object, std::size_t index, const void* word) {
    std::memcpy(static_cast<char*>(object) + index * sizeof(void*), &word, sizeof word);
}

}  // namespace

ObjectPool::~ObjectPool() { freeAll(); }

std::uint32_t ObjectPool::currentCapacity() const { return blocks_ ? blocks_->capacity : 0; }

bool ObjectPool::cachesBlock() const { return objectSize_ >= 2 * sizeof(void*); }

void* ObjectPool::alloc(std::size_t size, bool noThrow) {
    objectSize_ = static_cast<std::uint32_t>(std::max<std::size_t>(size, kMinimumObjectSize));
    void* object;
    if (freeList_) {
        object = freeList_;
        freeList_ = readWord(object, 0);
    } else if (blocks_ && used_ + objectSize_ <= blocks_->capacity) {
        object = blocks_->data() + used_;
        used_ += objectSize_;
    } else {
        std::uint32_t capacity = blocks_ ? 2 * blocks_->capacity : kFirstBlockObjects * objectSize_;
        capacity = std::min(capacity, kMaximumBlockCapacity);
        // Objects beyond the cap still get a block of their own.
        capacity = std::max(capacity, objectSize_);
        void* memory = Memory::allocate(sizeof(Block) + capacity, noThrow);
        if (!memory) return nullptr;
        Block* block = static_cast<Block*>(memory);
        block->next = blocks_;
        block->capacity = capacity;
        block->counter = 0;
        blocks_ = block;
        ++blockCount_;
        object = block->data();
        used_ = objectSize_;
    }
    ++liveCount_;
    return object;
}

void ObjectPool::giveBack(void* object) {
    writeWord(object, 0, freeList_);
    if (cachesBlock()) writeWord(object, 1, nullptr);
    freeList_ = object;
    --liveCount_;
}

ObjectPool::Block* ObjectPool::blockOf(void* object) {
    if (cachesBlock()) {
        if (void* cached = readWord(object, 1)) return static_cast<Block*>(cached);
    }
    for (Block* block = blocks_; block; block = block->next) {
        if (block->holds(object)) {
            if (cachesBlock()) writeWord(object, 1, block);
            return block;
        }
    }
    return nullptr;
}

void ObjectPool::releaseUnused() {
    if (!blocks_) return;
    // Count what each block ever handed out, then take off what came back:
    // the blocks left at zero have nothing in use.
    for (Block* block = blocks_; block; block = block->next) {
        block->counter = (block == blocks_ ? used_ : block->capacity) / objectSize_;
    }
    for (void* object = freeList_; object; object = readWord(object, 0)) {
        if (Block* block = blockOf(object)) --block->counter;
    }

    Block** link = &blocks_;
    while (Block* block = *link) {
        if (block->counter != 0) {
            link = &block->next;
            continue;
        }
        unlinkFreeObjectsOf(block);
        *link = block->next;
        if (link == &blocks_) {
            // Its bump space is gone with it; the older block has none left.
            used_ = blocks_ ? blocks_->capacity : 0;
        }
        Memory::free(block);
        --blockCount_;
    }
}

void ObjectPool::unlinkFreeObjectsOf(Block* block) {
    while (freeList_ && block->holds(freeList_)) freeList_ = readWord(freeList_, 0);
    void* previous = freeList_;
    while (previous) {
        void* next = readWord(previous, 0);
        if (next && block->holds(next)) {
            writeWord(previous, 0, readWord(next, 0));
        } else {
            previous = next;
        }
    }
}

void ObjectPool::freeAll() {
    Block* block = blocks_;
    while (block) {
        Block* next = block->next;
        Memory::free(block);
        block = next;
    }
    objectSize_ = 0;
    blocks_ = nullptr;
    used_ = 0;
    freeList_ = nullptr;
    blockCount_ = 0;
    liveCount_ = 0;
}

}  // namespace os

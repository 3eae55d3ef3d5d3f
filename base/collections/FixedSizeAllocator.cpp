#include "base/collections/FixedSizeAllocator.h"

#include <algorithm>

#include "base/memory/Memory.h"

namespace os {

FixedSizeAllocator::FixedSizeAllocator(std::uint32_t elementSize, std::uint32_t maxChunkCapacity)
    : elementSize_(elementSize), maxChunkCapacity_(maxChunkCapacity) {}

FixedSizeAllocator::~FixedSizeAllocator() { freeAll(); }

void* FixedSizeAllocator::allocate() {
    if (fill_ >= chunkCapacity_) {
        // The new capacity takes effect only with its chunk: were it kept
        // after a refusal, fill would fall below it and the next request
        // would be served past the end of the old chunk.
        const std::uint32_t capacity = std::min(2 * chunkCapacity_, maxChunkCapacity_);
        auto* chunk = static_cast<Chunk*>(Memory::allocate(sizeof(Chunk)));
        if (!chunk) return nullptr;
        const std::size_t bytes = static_cast<std::size_t>(capacity) * elementSize_;
        try {
            chunk->data = static_cast<unsigned char*>(Memory::allocate(bytes));
        } catch (...) {
            Memory::free(chunk);
            throw;
        }
        if (!chunk->data) {
            Memory::free(chunk);
            return nullptr;
        }
        chunk->next = chunks_;
        chunk->used = 0;
        chunks_ = chunk;
        chunkCapacity_ = capacity;
        fill_ = 0;
        total_ += capacity;
    }
    void* slot = chunks_->data + static_cast<std::size_t>(fill_) * elementSize_;
    if (construct_) construct_(slot);
    ++fill_;
    ++chunks_->used;
    return slot;
}

void FixedSizeAllocator::freeAll() {
    while (Chunk* chunk = chunks_) {
        chunks_ = chunk->next;
        if (destroy_) {
            for (std::uint32_t i = 0; i < chunk->used; ++i)
                destroy_(chunk->data + static_cast<std::size_t>(i) * elementSize_);
        }
        Memory::free(chunk->data);
        Memory::free(chunk);
    }
    chunkCapacity_ = kInitialCapacity;
    fill_ = kInitialCapacity;
    total_ = 0;
}

}  // namespace os

#include "base/collections/ChunkAllocator.h"

#include <cstring>

#include "base/memory/Memory.h"

namespace os {

ChunkAllocator::ChunkAllocator(std::uint32_t itemSize)
    : current_(&first_), last_(&first_), itemSize_(itemSize) {}

ChunkAllocator::~ChunkAllocator() { freePages(); }

void* ChunkAllocator::allocate() {
    handedOut_ += itemSize_;
    if (freeList_) {
        void* item = freeList_;
        std::memcpy(&freeList_, item, sizeof freeList_);
        return item;
    }
    if (fill_ + itemSize_ > PageItemBytes) {
        if (current_->next) {
            current_ = current_->next;
        } else {
            auto* page = static_cast<Page*>(Memory::allocate(sizeof(Page)));
            std::memset(page, 0, sizeof(Page));
            owned_ += PageBytes;
            last_->next = page;
            last_ = page;
            current_ = page;
        }
        fill_ = 0;
    }
    void* item = current_->items + fill_;
    fill_ += itemSize_;
    return item;
}

void ChunkAllocator::free(void* item) {
    // An item too small to hold the link stays unused until reset().
    if (!item || itemSize_ < sizeof(void*)) return;
    std::memcpy(item, &freeList_, sizeof freeList_);
    freeList_ = item;
}

std::size_t ChunkAllocator::reset() {
    const std::size_t released = owned_ - PageBytes;
    freePages();
    current_ = &first_;
    last_ = &first_;
    fill_ = 0;
    freeList_ = nullptr;
    return released;
}

void ChunkAllocator::freePages() {
    Page* page = first_.next;
    while (page) {
        Page* next = page->next;
        Memory::free(page);
        page = next;
    }
    first_.next = nullptr;
    handedOut_ = 0;
    owned_ = PageBytes;
}

}  // namespace os
